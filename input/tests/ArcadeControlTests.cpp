/*
 * Exercises the custom pad mapping against a fake DirectInput, a fake clock and a temporary game
 * folder. Helpers build configuration files byte by byte; a test then starts the module, feeds
 * joystick states and keys, scans and checks the roles. The cases go from decoding one record,
 * through whole and damaged files, late controllers, the language word and start failures, to the
 * sticks and buttons of a TPCInputManager. Module and platform state is global, so the fixture
 * resets it around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Text/EDictionary.h"
#include "input/ArcadeControl.h"
#include "input/PCInputManager.h"
#include "kz/Core/KZLanguageLoad.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "testsupport/TempGameFolder.h"

namespace {

// The configuration records, the fake controller and the injected failure share this guid, which
// is what ties a binding to the device.
const plat::Guid kPad = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr const char* kConfigFolder = "C:\\My Games\\Vorthane II\\";
constexpr const char* kConfigPath = "C:\\My Games\\Vorthane II\\GamePadConf.dat";
// The text ends after the colon and space because a decoding error carries no further detail; the
// tests compare it whole.
constexpr const char* kDecodeError =
    "Error in Arcade_Control::Read_Config_Memory(): Could not decode configuration!: ";

// Little-endian pieces of "GamePadConf.dat", laid out from its field table.
void Put32(std::string& out, int32_t value) {
  // The unsigned cast keeps the shift well defined for negative lengths: -1 becomes four 0xFF
  // bytes, 0x11 becomes 11 00 00 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}
// Sixteen bytes: the three leading numbers are little-endian, and the last eight bytes go out as
// they stand.
void PutGuid(std::string& out, const plat::Guid& guid) {
  Put32(out, static_cast<int32_t>(guid.data1));
  out += static_cast<char>(guid.data2 & 0xFF);
  out += static_cast<char>(guid.data2 >> 8);
  out += static_cast<char>(guid.data3 & 0xFF);
  out += static_cast<char>(guid.data3 >> 8);
  out.append(reinterpret_cast<const char*>(guid.data4), 8);
}
// One record's bytes after its length.
std::string Body(int32_t flags, int32_t key = 0, int32_t object = 0, int32_t button = -1) {
  // Bit 0 of the flags adds a 4-byte key, bit 1 a 16-byte guid and an object byte. The whole sizes
  // are therefore 1 when unbound, 5 for a key, 18 for an axis or hat, 19 for a button and 23 for a
  // key with a button.
  std::string body(1, static_cast<char>(flags));
  if (flags & 1) Put32(body, key);
  if (flags & 2) {
    PutGuid(body, kPad);
    body += static_cast<char>(object);
    // Object 1 is the one kind followed by a button number, which makes its record a byte longer
    // than an axis record.
    if (object == 1) body += static_cast<char>(button);
  }
  return body;
}
// The length counts the body alone, not its own four bytes, so an unbound record takes five bytes
// in the file.
std::string Record(const std::string& body) {
  std::string out;
  Put32(out, static_cast<int32_t>(body.size()));
  return out + body;
}
// A whole file: the given records for player 1's first roles, the rest
// unbound (flags 0).
std::string File(const std::vector<std::string>& first) {
  std::string out;
  // The reader expects exactly 46 records, so short lists are filled up; a file that ends earlier
  // is an error of its own.
  for (int i = 0; i < 46; ++i) out += i < static_cast<int>(first.size()) ? first[i] : Record(Body(0));
  return out;
}

// A raw joystick state: 4-byte axes from offset 0, four 4-byte hats from 32 and one byte per
// button from 48, where 0x80 means down.
struct JoystickState {
  uint8_t bytes[plat::kDiJoystickStateSize] = {};
  void Field(int32_t offset, int32_t value) { std::memcpy(bytes + offset, &value, 4); }
  // A hat reading of 0 means up, so hats left at zero would press every role bound to that
  // direction.
  JoystickState() { std::memset(bytes + 32, 0xFF, 16); }  // hats centred
};

class ArcadeControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetInput();
    plat::InstallFakeClock(&clock_);
    // The count runs at a million per second, as Advance assumes, so the clock starts at ten
    // seconds.
    clock_.count = 10'000'000;
    folder_.MakeFolder("My Games/Vorthane II");
  }
  void TearDown() override {
    // The module is stopped while the fake clock and devices it uses are still in place.
    ShutdownArcadeControl();
    plat::InstallFakeClock(nullptr);
    plat::ResetInput();
  }
  void WriteConfig(const std::string& bytes) {
    folder_.MakeFile("My Games/Vorthane II/GamePadConf.dat", bytes);
  }
  const char* Start() { return InitCustomPads(nullptr, kConfigPath); }
  // The default of 500 doubles as "no dead zone reported": hasDeadZone is set for other values
  // only.
  void AddPad(bool attached = true, int32_t deadZone = 500) {
    plat::DiControllerInfo info;
    info.instance = kPad;
    info.attached = attached;
    info.hasDeadZone = deadZone != 500;
    info.deadZone = deadZone;
    plat::AddDiController(info);
  }
  void Advance(double seconds) { clock_.count += static_cast<int64_t>(seconds * 1e6); }

  testsupport::TempGameFolder folder_;
  plat::FakeClock clock_;
};

TEST_F(ArcadeControlTest, RecordsBindKeysAndObjectsOnlyWhenWhole) {
  AddPad();
  ASSERT_EQ(Start(), nullptr);  // no file: every role unbound, the mapping runs
  EXPECT_TRUE(IsArcadeControlRunning());
  Arcade_Control* control = GetArcadeControl(0, kRoleButtonA);
  // All cases decode into the same control, so each one also shows what happens to the binding
  // left by the one before. A null result means success and is turned into an empty text, since a
  // std::string cannot be built from null.
  const auto decode = [&](const std::string& body, int32_t length) {
    const char* error = Read_Config_Memory(control, reinterpret_cast<const uint8_t*>(body.data()), length);
    return std::string(error ? error : "");
  };
  const std::string key = Body(1, 0x11);
  const std::string button = Body(2, 0, 1, 3);
  const std::string axis = Body(2, 0, 2);
  // The length is passed apart from the body. "key of 4 bytes" hands over the whole 5-byte record
  // but admits four of them, and must be refused rather than read past the stated length.
  const struct {
    const char* name;
    std::string body;
    int32_t length;
    int32_t flags;  // -1: refused
  } cases[] = {
      {"key of 5 bytes", key, 5, 1},
      {"key of 4 bytes", key, 4, -1},
      {"button of 19 bytes", button, 19, 2},
      {"button of 18 bytes", button, 18, -1},
      {"axis of 18 bytes", axis, 18, 2},
      {"axis of 17 bytes", axis, 17, -1},
      {"key 255", Body(1, 255), 5, 1},
      {"key 256", Body(1, 256), 5, -1},
      {"key -1", Body(1, -1), 5, -1},
      {"button 127", Body(2, 0, 1, 127), 19, 2},
      {"button 128", Body(2, 0, 1, 128), 19, -1},
      {"both parts", Body(3, 0x1E, 1, 0), 23, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = decode(c.body, c.length);
    if (c.flags < 0) {
      EXPECT_EQ(error, kDecodeError);
      // A refused record also drops the earlier binding: the key of 5 bytes sets flags to 1, and
      // the key of 4 bytes after it must bring them back to 0.
      EXPECT_EQ(control->mappingFlags, 0);
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(control->mappingFlags, c.flags);
    }
  }
  // Called directly, a length of 0 is an internal error; in a file the same length is reported as
  // a decoding error.
  EXPECT_EQ(decode(key, 0), "Error in Arcade_Control::Read_Config_Memory(): Internal error!: ");
  // The controller node lives while a control uses it.
  decode(button, 19);
  EXPECT_EQ(ArcadeDeviceCount(), 1);
  // Binding the control to a key gives up its controller, and as no other control uses that node,
  // the count falls to 0.
  decode(key, 5);
  EXPECT_EQ(ArcadeDeviceCount(), 0);
}

TEST_F(ArcadeControlTest, TheFileBindsKeysButtonsAxesAndHatsThatTheScanReads) {
  AddPad(true, 500);
  WriteConfig(File({Record(Body(1, 0x11)),   // move forward: W
                    Record(Body(2, 0, 2)),   // move right: x axis, positive half
                    Record(Body(0)),         //
                    Record(Body(2, 0, 3)),   // move left: x axis, negative half
                    Record(Body(2, 0, 40)),  // sweep forward: hat 0 up
                    Record(Body(2, 0, 38)),  // sweep right: hat 0 right
                    Record(Body(0)), Record(Body(0)), Record(Body(2, 0, 1, 3))}));  // A: button 3
  ASSERT_EQ(Start(), nullptr);
  ASSERT_TRUE(IsArcadeControlRunning());
  EXPECT_EQ(ArcadeDeviceCount(), 1);

  JoystickState state;
  // Axis values are in thousandths, so 600 reads as 0.6 and lies beyond the dead zone of 500.
  state.Field(0, 600);
  // Hats count in hundredths of a degree clockwise from up: 4500 is 45 degrees, halfway between up
  // and right.
  state.Field(32, 4500);
  state.bytes[48 + 3] = 0x80;
  plat::SetDiJoystickState(kPad, state.bytes);
  plat::QueueDiKey(0x11, true);
  ASSERT_EQ(Scan_All_Devices(), nullptr);
  EXPECT_TRUE(IsCustomRolePressed(0, kRoleMoveForward));
  EXPECT_TRUE(IsCustomRolePressed(0, kRoleButtonA));
  EXPECT_TRUE(IsCustomRolePressed(0, kRoleMoveRight));
  EXPECT_FLOAT_EQ(GetArcadeControl(0, kRoleMoveRight)->value, 0.6f);
  EXPECT_FALSE(IsCustomRolePressed(0, kRoleMoveLeft));
  EXPECT_TRUE(IsCustomRolePressed(0, kRoleSweepForward)) << "4500 counts as up and as right";
  EXPECT_TRUE(IsCustomRolePressed(0, kRoleSweepRight));
  // The file binds roles of player index 0 alone; index 1 is unbound, and index 2 must answer
  // false as well.
  EXPECT_FALSE(IsCustomRolePressed(1, kRoleButtonA));
  EXPECT_FALSE(IsCustomRolePressed(2, kRoleButtonA));

  state.Field(0, -400);  // inside the dead zone: a value, no press
  plat::SetDiJoystickState(kPad, state.bytes);
  ASSERT_EQ(Scan_All_Devices(), nullptr);
  EXPECT_FALSE(IsCustomRolePressed(0, kRoleMoveLeft));
  EXPECT_FLOAT_EQ(GetArcadeControl(0, kRoleMoveLeft)->value, 0.4f);
  // The axis is the first role's value less the second's, here 0 - 0.4, and it is reported
  // although neither role counts as pressed.
  EXPECT_FLOAT_EQ(GetCustomAxis(0, kRoleMoveRight, kRoleMoveLeft), -0.4f);
}

TEST_F(ArcadeControlTest, DamagedFilesStopAtTheBadRecordAndTheMappingDoesNotRun) {
  const std::string good = Record(Body(1, 0x11));
  // Writes a length that need not agree with the body, which Record cannot do.
  auto withLength = [](int32_t length, const std::string& body) {
    std::string out;
    Put32(out, length);
    return out + body;
  };
  // The largest valid body has 23 bytes. The case of length 24 supplies all 24, so the length
  // itself is what gets refused. 0x7FFFFFFF must give the decoding error and not the end-of-file
  // one, so the length is judged before that many bytes are asked for.
  const struct {
    const char* name;
    std::string second;
    const char* error;
  } cases[] = {
      {"length -1", withLength(-1, Body(1, 0x11)), kDecodeError},
      {"length 0", withLength(0, ""), kDecodeError},
      {"length 24", withLength(24, Body(3, 0x11, 1, 1) + "x"), kDecodeError},
      {"length 0x7FFFFFFF", withLength(0x7FFFFFFF, Body(1, 0x11)), kDecodeError},
      {"key 256", Record(Body(1, 256)), kDecodeError},
      {"button 128", Record(Body(2, 0, 1, 128)), kDecodeError},
      {"flags 1 with 4 bytes", withLength(4, Body(1, 0x11).substr(0, 4)), kDecodeError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The good record goes to role 0 and the damaged one to role 1, so role 0 stays bound and role
    // 2 lies behind the stop.
    WriteConfig(File({good, c.second}));
    const char* error = Start();
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, c.error);
    EXPECT_FALSE(IsArcadeControlRunning());
    EXPECT_EQ(GetArcadeControl(0, 0)->mappingFlags, 1) << "earlier records stay bound";
    EXPECT_EQ(GetArcadeControl(0, 2)->mappingFlags, 0) << "later ones are not read";
    // With the mapping not running an axis reads 0, even though role 0 is still bound.
    EXPECT_FLOAT_EQ(GetCustomAxis(0, 0, 2), 0.0f);
  }
  // Cut inside a length and inside a body.
  for (size_t cut : {good.size() + 2, good.size() + 4}) {
    // The good record takes 9 bytes. A cut at 11 leaves half of the next length; a cut at 13
    // leaves that length whole but its one-byte body missing.
    WriteConfig(File({good}).substr(0, cut));
    const char* error = Start();
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "Error in Arcade_Control::ReadPadConfigFile(): Unexpected end of file!: ");
  }
  // Bytes after the 46th record are ignored.
  WriteConfig(File({good}) + "trailing");
  EXPECT_EQ(Start(), nullptr);
}

TEST_F(ArcadeControlTest, AControllerPluggedInLaterIsCreatedWithinASecond) {
  // The controller is known but not attached, so the start succeeds and keeps a node for it that
  // has no device yet.
  AddPad(false);
  // Eight unbound records come first because button A is the ninth role.
  WriteConfig(File({Record(Body(0)), Record(Body(0)), Record(Body(0)), Record(Body(0)), Record(Body(0)),
                    Record(Body(0)), Record(Body(0)), Record(Body(0)), Record(Body(2, 0, 1, 0))}));
  ASSERT_EQ(Start(), nullptr);
  EXPECT_EQ(ArcadeDeviceCount(), 1) << "a node without a device";
  JoystickState state;
  state.bytes[48] = 0x80;
  plat::SetDiJoystickState(kPad, state.bytes);
  plat::SetDiControllerAttached(kPad, true);
  Advance(0.5);
  ASSERT_EQ(Scan_All_Devices(), nullptr);
  EXPECT_FALSE(IsCustomRolePressed(0, kRoleButtonA)) << "too early";
  // This makes exactly one second since the start, so the retry is due at the full interval and
  // not just after it.
  Advance(0.5);
  ASSERT_EQ(Scan_All_Devices(), nullptr);
  EXPECT_TRUE(IsCustomRolePressed(0, kRoleButtonA));
  // Pulled out: released, then back after the interval.
  plat::SetDiControllerAttached(kPad, false);
  // The scan that finds the controller gone is no error; it releases the role and begins the wait
  // for the next attempt.
  ASSERT_EQ(Scan_All_Devices(), nullptr);
  EXPECT_FALSE(IsCustomRolePressed(0, kRoleButtonA));
  plat::SetDiControllerAttached(kPad, true);
  Advance(1.0);
  ASSERT_EQ(Scan_All_Devices(), nullptr);
  EXPECT_TRUE(IsCustomRolePressed(0, kRoleButtonA));
  // An acquire failure other than the expected ones ends the scan.
  plat::InjectDiResult("DiAcquire", plat::kDiErrGeneric, 1, &kPad);
  const char* error = Scan_All_Devices();
  ASSERT_NE(error, nullptr);
  // The text is searched for its fixed part, as the whole message may hold more around it.
  EXPECT_NE(std::string(error).find("Failed to acquire joy-stick device"), std::string::npos);
}

TEST_F(ArcadeControlTest, TheLanguageWordIsMadeFitToNameAFolder) {
  // A leading space or a path falls back to ENGLISH, a known name is put in capitals without its
  // line end, and an unknown but harmless word is kept as written.
  const struct {
    const char* file;
    const char* language;
  } cases[] = {{" GERMAN", "ENGLISH"}, {"german\r\n", "GERMAN"}, {"Klingon", "Klingon"}, {"../x", "ENGLISH"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    folder_.MakeFile("Language.dat", c.file);
    // FRENCH is none of the expected results, so a start that left the language alone would fail
    // every case.
    GetCoreDictionaryManager()->SetLanguage(TEString("FRENCH"));
    Start();
    EXPECT_STREQ(GetCoreDictionaryManager()->GetLanguage().CStr(), c.language);
    ShutdownArcadeControl();
  }
  // The dictionary manager outlives the test, so later tests get the language back that they
  // expect.
  GetCoreDictionaryManager()->SetLanguage(TEString("ENGLISH"));
}

TEST_F(ArcadeControlTest, StartFailuresAreTextsAndLeaveTheModuleStopped) {
  plat::InjectDiResult("DiCreate", plat::kDiErrGeneric);
  const char* error = Start();
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(
      error,
      "Error in Arcade_Control::Global_Init(): Failed to create DirectInput COM interface object: An "
      "undetermined error occurred.");
  EXPECT_FALSE(IsArcadeControlRunning());
  // After a failed start a scan reports that nothing is initialized, without touching any device.
  EXPECT_STREQ(Scan_All_Devices(),
               "Error in Arcade_Control::Scan_All_Devices(): Not globally initialized!: ");
  // This failure comes later in the start, once the interface exists. The second Start also shows
  // that a failed one can be followed by another without a shutdown between them.
  plat::InjectDiResult("DiSetCooperativeLevel", plat::kDiErrGeneric);
  error = Start();
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error).find("Set_Coop_Level(): Failed to set cooperative level for system keyboard"),
            std::string::npos);
}

// The custom pads of the DirectInput manager read the mapping.
TEST_F(ArcadeControlTest, CustomPadsTurnRolesIntoSticksAndButtons) {
  AddPad();
  // Each role takes one half of an axis, so opposite roles may sit on different axes: forward is
  // on y and backward on z, which lets both be held at once below.
  WriteConfig(
      File({Record(Body(2, 0, 5)),   // move forward: y axis, negative half
            Record(Body(2, 0, 8)),   // move right: x rotation, positive half
            Record(Body(2, 0, 6)),   // move backward: z axis, positive half
            Record(Body(1, 0x1E)),   // move left: A key
            Record(Body(2, 0, 10)),  // sweep forward: y rotation, positive
            Record(Body(2, 0, 12)),  // sweep right: z rotation, positive
            Record(Body(0)), Record(Body(0)), Record(Body(2, 0, 1, 0)),                   // A
            Record(Body(0)), Record(Body(0)), Record(Body(0)), Record(Body(1, 0x10))}));  // left trigger: Q
  TPCInputManager manager;
  // Set before Initialize, so that the folder and the players with custom pads are known when the
  // devices are created.
  manager.SetCustomPadConfig(kConfigFolder, true, false);
  ASSERT_EQ(manager.Initialize(nullptr, true, true), 0);
  TGamepad* pad = manager.GetGamepad(0);
  ASSERT_NE(pad, nullptr);
  ASSERT_TRUE(pad->IsCustomMapped());
  int32_t presses = 0;
  // Mode 1 hears presses only and mask 0x01 admits the first pad. The listener is registered with
  // both managers, yet one press must be counted once.
  manager.AddListener(
      &presses, [](void* c, TInputEvent*) { ++*static_cast<int32_t*>(c); }, kCodePadA, 0x01, 1);

  JoystickState state;
  // Offsets follow the axis order: y at 4, z at 8, then the x, y and z rotations at 12, 16 and 20.
  state.Field(4, -300);   // forward 0.3
  state.Field(8, 800);    // backward 0.8
  state.Field(12, 1000);  // right 1.0
  state.Field(16, 1000);  // sweep forward 1.0
  state.Field(20, 1000);  // sweep right 1.0
  state.bytes[48] = 0x80;
  plat::SetDiJoystickState(kPad, state.bytes);
  plat::QueueDiKey(0x10, true);
  manager.Update(16000, true);
  // Right 1.0 and forward 0.3 make a vector of length sqrt(1.09), about 1.044, which is scaled
  // back to length 1. Forward is negative y, and the backward 0.8 plays no part.
  EXPECT_FLOAT_EQ(pad->LeftStick().x, 1.0f / std::sqrt(1.09f));
  EXPECT_FLOAT_EQ(pad->LeftStick().y, -0.3f / std::sqrt(1.09f));
  // Two full deflections have length sqrt(2), so each comes out as 1 / sqrt(2), about 0.7071.
  EXPECT_NEAR(pad->RightStick().x, 0.7071f, 1e-4f);
  EXPECT_NEAR(pad->RightStick().y, -0.7071f, 1e-4f);
  EXPECT_TRUE(pad->Button(kCodePadA)->pressed);
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(pad->Button(kCodePadLeftTrigger)->pressed);
  // The trigger is bound to a key, which has no partial travel and so gives the full 1.0.
  EXPECT_FLOAT_EQ(pad->LeftTrigger().value, 1.0f);
  // Forward 0.3 against backward 0.8: the positive control wins.
  state.Field(12, 0);
  plat::SetDiJoystickState(kPad, state.bytes);
  manager.Update(16000, true);
  // With x at rest the vector is 0.3 long, within the unit circle, and is therefore not scaled.
  EXPECT_FLOAT_EQ(pad->LeftStick().y, -0.3f);
  EXPECT_FLOAT_EQ(pad->LeftStick().x, 0.0f);
  // Player 2 has no custom pad: it would take the first XInput pad.
  EXPECT_EQ(manager.GetGamepad(1), nullptr);
  EXPECT_FALSE(manager.DirectInput().CustomPad(1)->IsEnabled());
}

}  // namespace
