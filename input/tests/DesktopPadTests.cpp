// Pads of the desktop back end (SDL's display-less video driver, virtual
// devices plugged in while the program runs) through the input managers and
// the custom pad mapping.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "input/ArcadeControl.h"
#include "input/PCInputManager.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/TempGameFolder.h"

namespace {

// The rumble callback reports through these globals. The count is zeroed by the test before it
// rumbles, and g_low holds the latest low-frequency speed.
int g_rumbles = 0;
uint16_t g_low = 0;
int Rumble(void*, Uint16 low, Uint16) {
  ++g_rumbles;
  g_low = low;
  // SDL takes 0 as success.
  return 0;
}

// Runs the desktop back end without a display and keeps track of the virtual devices a test
// attaches, so that they are gone before the next test.
class DesktopPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be set before the back end starts, since SDL picks its video driver at
    // initialisation.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    plat::ResetInput();
    plat::ResetWindowing();
    ASSERT_TRUE(plat::StartDesktop());
  }
  void TearDown() override {
    // Detaching takes a device index, and indexes shift as devices come and go. The stable
    // instance ids are kept instead and looked up here, while the back end is still running.
    for (SDL_JoystickID id : attached_)
      for (int index = 0; index < SDL_NumJoysticks(); ++index)
        if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
    plat::StopDesktop();
    plat::ResetInput();
    plat::ResetWindowing();
    unsetenv("SDL_VIDEODRIVER");
  }
  // Attaches a virtual device; its joystick instance id.
  SDL_JoystickID Attach(SDL_JoystickType type) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<Uint16>(type);
    // A game controller gets SDL's full set of axes and buttons and no hat. Other types get two
    // axes, eight buttons and one hat, enough for the axis, button 3 and hat 0 that the mapping
    // test binds.
    desc.naxes = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? SDL_CONTROLLER_AXIS_MAX : 2;
    desc.nbuttons = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? SDL_CONTROLLER_BUTTON_MAX : 8;
    desc.nhats = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? 0 : 1;
    desc.vendor_id = 0x1234;
    desc.product_id = 0x5678;
    desc.name = "Virtual Device";
    desc.Rumble = &Rumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    attached_.push_back(id);
    // Lets the back end process the arrival before the caller uses the device.
    Pump();
    return id;
  }
  static void Pump() { plat::PumpDesktopEvents(); }

  std::vector<SDL_JoystickID> attached_;
};

TEST_F(DesktopPadTest, APadPluggedInWhileRunningIsFoundByTheNextRescanAndRumbles) {
  TPCInputManager manager;
  ASSERT_EQ(manager.Initialize(nullptr, true, true), 0);
  EXPECT_EQ(manager.GetGamepadCount(), 0);

  // Attached after Initialize, so only the rescan below can bring the pad into the count.
  const SDL_JoystickID id = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
  manager.RescanPads();
  ASSERT_EQ(manager.GetGamepadCount(), 1);
  TGamepad* pad = manager.GetGamepad(0);
  ASSERT_NE(pad, nullptr);

  SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(id), SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
  // SDL applies virtual button, axis and hat values at its next joystick update, so a pump must
  // come between setting them and reading them through the manager.
  Pump();
  pad->SetEnabled(true);
  g_rumbles = 0;
  pad->AddRumble(0, 0.5f, 1.0f);
  manager.Update(16000, true);
  EXPECT_TRUE(pad->Button(kCodePadB)->pressed);
  EXPECT_GE(g_rumbles, 1) << "the motor speeds reach the device";
  // 0.5 x 65535 is 32767.5, truncated.
  EXPECT_EQ(g_low, 32767);
}

TEST_F(DesktopPadTest, AJoystickServesTheCustomMappingAndForeignBindingsAreDropped) {
  const SDL_JoystickID id = Attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
  plat::Guid guid;
  ASSERT_TRUE(plat::DesktopJoystickGuid(id, &guid));
  EXPECT_TRUE(plat::IsDesktopControllerGuid(guid));
  const plat::Guid foreign = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_FALSE(plat::IsDesktopControllerGuid(foreign));

  // "GamePadConf.dat": move right on the x axis's positive half, sweep right
  // on hat 0 right and A on button 3 of the desktop's joystick; B on a
  // controller of another platform.
  auto record = [](const plat::Guid& g, uint8_t object, int button) {
    std::string body(1, '\x02');
    for (int i = 0; i < 4; ++i) body += static_cast<char>(g.data1 >> (8 * i));
    body += static_cast<char>(g.data2);
    body += static_cast<char>(g.data2 >> 8);
    body += static_cast<char>(g.data3);
    body += static_cast<char>(g.data3 >> 8);
    body.append(reinterpret_cast<const char*>(g.data4), 8);
    body += static_cast<char>(object);
    if (object == 1) body += static_cast<char>(button);
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(body.size() >> (8 * i));
    return out + body;
  };
  // The explicit length keeps the zero bytes, at which a plain C string would end. It is a record
  // with a one-byte body.
  const std::string unbound("\x01\x00\x00\x00\x00", 5);
  std::string file;
  // A record does not name its role; its place in the file does. Every role therefore needs one,
  // in order, even when unbound.
  for (int role = 0; role < 46; ++role) {
    if (role == kRoleMoveRight) file += record(guid, 2, -1);
    else if (role == kRoleSweepRight) file += record(guid, 38, -1);
    else if (role == kRoleButtonA) file += record(guid, 1, 3);
    else if (role == kRoleButtonB) file += record(foreign, 1, 0);
    else file += unbound;
  }
  testsupport::TempGameFolder folder;
  folder.MakeFolder("My Games/Vorthane II");
  folder.MakeFile("My Games/Vorthane II/GamePadConf.dat", file);
  plat::FakeClock clock;
  clock.count = 10'000'000;
  plat::InstallFakeClock(&clock);
  // Must exist before the mapping is loaded in order to catch the warning.
  testsupport::DebugCapture log;
  ASSERT_EQ(InitCustomPads(nullptr, "C:\\My Games\\Vorthane II\\GamePadConf.dat"), nullptr);
  EXPECT_TRUE(log.Contains(kDebugWarning, "1 controller binding(s) name devices of another platform"));
  EXPECT_EQ(ArcadeDeviceCount(), 1) << "only the desktop's joystick";

  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
  SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
  SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_RIGHT);
  SDL_JoystickSetVirtualButton(joystick, 3, SDL_PRESSED);
  Pump();
  ASSERT_EQ(Scan_All_Devices(), nullptr);
  EXPECT_TRUE(IsCustomRolePressed(0, kRoleMoveRight));
  // The full deflection of 32767 becomes exactly 1.
  EXPECT_FLOAT_EQ(GetArcadeControl(0, kRoleMoveRight)->value, 1.0f) << "the axis in the mapping's range";
  EXPECT_TRUE(IsCustomRolePressed(0, kRoleSweepRight)) << "hat right: 9000";
  EXPECT_TRUE(IsCustomRolePressed(0, kRoleButtonA));
  EXPECT_FALSE(IsCustomRolePressed(0, kRoleButtonB));

  // Centring the axis and the hat must release both roles at the next scan, so no press is left
  // over from the previous one.
  SDL_JoystickSetVirtualAxis(joystick, 0, 0);
  SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_CENTERED);
  Pump();
  ASSERT_EQ(Scan_All_Devices(), nullptr);
  EXPECT_FALSE(IsCustomRolePressed(0, kRoleMoveRight));
  EXPECT_FALSE(IsCustomRolePressed(0, kRoleSweepRight));
  ShutdownArcadeControl();
  // The clock is a local object, so it is uninstalled before it goes out of scope.
  plat::InstallFakeClock(nullptr);
}

}  // namespace
