// The sample game the pack tool writes, its documents and runtime folders,
// and the PC display started on it as the program starts it (desktop, GL
// executor, the display's initialisation), driven frame by frame on the
// fixed clock; screenshots against the reference pictures of
// game/PC/tests/display/data. One run at a time: the desktop, the fixed clock
// and the adapter's settings are the process's.
#pragma once
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "base/Math/ERandom.h"
#include "base/System/EBaseLibrary.h"
#include "game/App/Client/Client.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/LoadState.h"
#include "game/App/States/PlayState.h"
#include "game/App/States/ScreenStates.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/ManualCameras.h"
#include "game/Components/PressurePlate.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/View/CharacterImage.h"
#include "game/Objects/CustomObject.h"
#include "game/Objects/States/DamageObject.h"
#include "game/PC/tests/SampleBrazier.h"
#include "game/PC/tests/SampleFire.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/PlayerSpell.h"
#include "game/World/World.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/Entity/KZDebugRender.h"
#include "kz/Entity/KZImage.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorldTickHook.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Graphics/GfxImage.h"
#include "platform/InputScript.h"
#include "kz/World/KZWorld.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "render/D3D9/PCDXDevice.h"
#include "render/Materials/REArtistCustom.h"
#include "render/Materials/RETreeMaterial.h"
#include "render/Materials/REWindMaterials.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelResource.h"
#include "render/Scene/RECamera.h"
#include "game/Behaviors/Combat/AttachBehavior.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/ReferencePicture.h"
#include "testsupport/SampleArtist.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleFlight.h"
#include "testsupport/SampleFormation.h"
#include "testsupport/SampleGates.h"
#include "testsupport/SampleHazards.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/CheckBox.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/ModelControl.h"
#include "testsupport/SampleProps.h"
#include "testsupport/SampleHealer.h"
#include "testsupport/SampleAttach.h"
#include "testsupport/SamplePursuit.h"
#include "testsupport/SampleStates.h"
#include "testsupport/SampleSurfaces.h"
#include "testsupport/SampleSwaying.h"
#include "testsupport/SampleTerrain.h"

namespace displaytest {

inline std::string Reference(const char* name) { return std::string(VT_DISPLAY_TEST_DATA) + "/" + name + ".png"; }

// An online run's back-end account: the sign-in makes a fresh name for a
// profile without one, and the lobby shows the player's name, so a picture
// run signs in under this one (its account made on the service first).
constexpr const char* kOnlineLogin = "Hrodgar";
constexpr const char* kOnlinePassword = "Display7Run3Pass";

// The sample game, its documents and runtime folders, and the display on
// it, for the suite's tests in turn.
class SampleRun {
 public:
  // What the display starts: the sample map, the boot without a start map
  // (as a player's), or the developer's start-debug screen.
  enum class Start { kSampleMap, kBoot, kDeveloper };
  // A lobby service's port, when given, goes to the settings ("OnlinePort");
  // qaCheats turns the setting "QACheats" on. A map, when given, is
  // started in place of the sample map; padControl turns the setting
  // "MouseControl" off, so that the first player plays on the pad.
  explicit SampleRun(Start start = Start::kSampleMap, int64_t frameStep = 100000, int32_t onlinePort = 0,
                     bool qaCheats = false, const char* map = nullptr, bool padControl = false);
  ~SampleRun();
  SampleRun(const SampleRun&) = delete;
  SampleRun& operator=(const SampleRun&) = delete;

  const std::string& Failure() const { return failure_; }
  TPCRenderDisplay& Display() { return *display_; }

  // One frame of the program's loop. The clouds turn with every frame the
  // scene runs, the load's among them, whose count follows the machine's
  // speed: each frame starts them unturned, so that pictures do not.
  void Frame() {
    TKZClient* client = display_->GetClient(0);
    if (auto* scene = dynamic_cast<TKZScene*>(client ? client->GetScene() : nullptr)) {
      TKZSkydome& sky = scene->GetSkydome();
      sky.farCloudsRotation = sky.nearCloudsRotation = 0.0f;
    }
    display_->RunFrame(false);
    // Frame-locked ticks: without them how many ticks a frame shows, and how
    // long each lasts, follows the threads' timing on the machine, and so
    // the characters' places.
    EXPECT_TRUE(display_->HoldTheFrameToItsTick()) << "the frame's tick did not end within ten seconds";
    DispatchWindowMessages();
    // The scenes' clock counts every frame since the core began, the load's
    // among them, whose count follows the machine's speed: once play comes,
    // it restarts at a fixed time, so that the water's waves, ripples and
    // other clocked shading in a picture follow only the frames of play.
    // The grass's sway, the markers' blinking and this thread's generator
    // likewise start afresh.
    if (!playClockSet_ && display_->GetCurrentPlay()) {
      if (TCore* core = display_->GetCore()) {
        EXPECT_LT(core->GetSimulatedTime(), kPlayClock) << "the load's frames ran past the play clock";
        core->SetSimulatedTime(kPlayClock);
      }
      TKZClient* playing = display_->GetClient(0);
      if (auto* scene = dynamic_cast<TKZScene*>(playing ? playing->GetScene() : nullptr))
        scene->GetSoilCover().windTime = 0.0f;
      if (auto* scene = dynamic_cast<TScene*>(playing ? playing->GetScene() : nullptr)) {
        scene->blink = 1;
        scene->blinkTimer = scene->blinkPeriod;
      }
      SeedRandom(kPlaySeed);
      playClockSet_ = true;
    }
  }
  // Frames until the condition holds (two minutes at most); whether it holds.
  template <class Condition>
  bool FramesUntil(Condition condition, std::chrono::seconds limit = std::chrono::minutes(2)) {
    const auto start = std::chrono::steady_clock::now();
    while (!condition() && std::chrono::steady_clock::now() - start < limit) Frame();
    return condition();
  }
  // The shown frame: the device's screenshot, read back.
  bool Screenshot(const char* name, plat::gfx::Image* out) {
    auto* device = dynamic_cast<TPCDXDevice*>(display_->GetDevice());
    if (!device || device->SaveScreenshot(name) < 0) return false;
    const std::string file = game_ + "/" + name + " 0000.bmp";
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    return plat::gfx::DecodeImage(bytes.data(), bytes.size(), out) == plat::gfx::kOk && !out->levels.empty();
  }
  // The screenshot against the reference picture of that name; the
  // picture is also told to have more than one colour when asked.
  void Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Frame();
  }
  void ExpectPicture(const char* name, bool severalColours = true, double beyondShare = 0.001) {
    plat::gfx::Image shot;
    ASSERT_TRUE(Screenshot(name, &shot));
    const plat::gfx::SurfaceView view = shot.levels[0].View(shot.format);
    if (severalColours) {
      EXPECT_TRUE(testsupport::HasMoreThanOneColour(view)) << name;
    }
    // Pictures blitted at their size: a tighter share than a scene's edges
    // need, so that a changed line of text shows.
    testsupport::PictureTolerance tolerance;
    tolerance.beyondShare = beyondShare;
    EXPECT_TRUE(testsupport::MatchesReference(view, Reference(name), tolerance));
  }

  // An hour: beyond any load's frames, so that the clock only moves on.
  static constexpr int64_t kPlayClock = int64_t{3600} * 1000000;
  static constexpr uint32_t kPlaySeed = 4660;
  bool playClockSet_ = false;
  std::string root_, game_, failure_;
  // The program's log from the start (before the display).
  testsupport::DebugCapture log_;
  std::unique_ptr<TPCRenderDisplay> display_;
};

inline SampleRun::~SampleRun() {
  if (display_) {
    if (!display_->IsExitRequested()) {
      plat::SetCloseAfterFrames(1);
      FramesUntil([&] { return display_->IsExitRequested(); });
    }
    display_->TRenderDisplay::StopGame();
    display_->TRenderDisplay::Shutdown();
    display_.reset();
  }
  plat::StopFixedClock();
  plat::StopDesktop();
  plat::gfx::ResetAdapterConfig();
  plat::ReleaseSingleInstance(kSingleInstanceName);
  plat::SetDocumentsFolderOverride(nullptr);
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

inline SampleRun::SampleRun(Start start, int64_t frameStep, int32_t onlinePort, bool qaCheats,
                            const char* map, bool padControl) {
  char pattern[] = "/tmp/vt-display-XXXXXX";
  if (!mkdtemp(pattern)) {
    failure_ = "mkdtemp";
    return;
  }
  root_ = pattern;
  game_ = root_ + "/game";
  const std::string documents = root_ + "/Documents";
  std::filesystem::create_directories(documents + "/My Games/Vorthane II");
  std::filesystem::create_directories(root_ + "/run");
  plat::ProcessRun write;
  write.program = VT_VTPACK_PROGRAM;
  write.args = {"--game", game_, "sample"};
  write.standardOutput = "/dev/null";
  write.timeoutMs = 300000;
  int32_t exitCode = -1;
  if (plat::RunHostProcess(write, &exitCode) != plat::ProcessResult::kExited || exitCode != 0) {
    failure_ = "the pack tool did not write the sample";
    return;
  }
  setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
  plat::SetDocumentsFolderOverride(documents.c_str());
  std::string documentsPath;
  TKZRegistry settings;
  if (!plat::SetDriveMapping('C', game_.c_str()) || !plat::SetCurrentDirectory("C:\\") ||
      !plat::GetDocumentsFolder(&documentsPath) ||
      WriteDefaultSettingsFile("U:\\My Games\\Vorthane II\\Settings.dat", "ENGLISH") != 0 ||
      LoadSettingsFile("U:\\My Games\\Vorthane II\\Settings.dat", &settings) != 0) {
    failure_ = "the settings";
    return;
  }
  settings.SetBool("DisplayWindowed", true);
  if (qaCheats) settings.SetBool("QACheats", true);
  if (padControl) settings.SetBool("MouseControl", false);
  if (onlinePort != 0) {
    settings.SetInt("OnlinePort", onlinePort);
    settings.SetString("OnlinePassword", kOnlinePassword);
  }
  if (SaveSettingsFile("U:\\My Games\\Vorthane II\\", &settings) != 0) {
    failure_ = "the settings";
    return;
  }
  // As the program starts: the desktop, the GL executor, then the display
  // on the fixed clock.
  plat::ResetWindowing();
  if (!plat::StartDesktop()) {
    failure_ = "the desktop";
    return;
  }
  plat::gfx::AdapterConfig config = plat::gfx::GetAdapterConfig();
  config.executor = plat::gfx::kExecutorGl;
  plat::gfx::SetAdapterConfig(config);
  plat::StartFixedClock(frameStep);
  display_ = std::make_unique<TPCRenderDisplay>();
  display_->SetFrameYield([](void*) { plat::StepFixedClock(); }, nullptr);
  display_->SetStartMapText(start != Start::kSampleMap ? "" : map ? map : "Sample.vmp");
  display_->SetDeveloperStart(start == Start::kDeveloper);
  if (display_->Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr) != 0)
    failure_ = "the display";
}

}  // namespace displaytest
