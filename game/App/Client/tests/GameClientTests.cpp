// The game client's frame: the frustum hand-over, the countdowns, the
// teleport, the end-game fade and the map paths.
#include <gtest/gtest.h>

#include "game/Settings/Records/TutorialItems.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "effects/FXEvents.h"
#include "effects/FXModule.h"
#include "effects/FXSoundResource.h"
#include "game/App/Client/Client.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Client/GamepadInputControl.h"
#include "game/App/Client/tests/InputControlFixture.h"
#include "effects/MultimediaFeedback.h"
#include "game/World/MultimediaFeedbackServices.h"
#include "testsupport/DebugCapture.h"
#include "game/Camera/Camera.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/CameraResources.h"
#include "game/Camera/CameraShake.h"
#include "game/Settings/Records/CameraProfiles.h"
#include "game/Camera/FollowCamera.h"
#include "game/Camera/ScriptedCameras.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Player/PlayerImage.h"
#include "game/Settings/Maps/Map.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/World/World.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Sound/KZSoundRecords.h"
#include "render/Scene/RECamera.h"
#include "sound/SoundResources.h"
#include "testsupport/QuietSoundEngine.h"
#include "testsupport/TempGameFolder.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Memo.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/Appearance.h"
#include "testsupport/MakeObject.h"

namespace {

constexpr int32_t kFull = 11;  // TFrustumCommand
int32_t UpdateId() { return TFrustumUpdateCommand().typeId; }
int32_t FovId() { return TFrustumFOVUpdateCommand().typeId; }
int32_t TeleportId() { return TTeleportToGateCommand().typeId; }

class GameClient : public InputControlFixture {
 protected:
  void SetUp() override {
    InputControlFixture::SetUp();
    TECreateObject<TRECamera>(cameraRef);
    camera = cameraRef.As<TRECamera>();
    camera->SetNear(1.0f);
    camera->SetFar(500.0f);
    camera->SetAspect(16.0f / 9.0f);
    camera->SetPosition({10.0f, 5.0f, 10.0f});
    camera->SetDirection({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    scene.camera = cameraRef;
    client.SetScene(&scene);
    SetNetworkGameFlags(false, false);
  }
  void TearDown() override {
    SetNetworkGameFlags(false, false);
    client.SetScene(nullptr);
    InputControlFixture::TearDown();
  }
  void Frame(int64_t micros = 16666) {
    client.UpdateFrustum();
    // The throttle step of Update, without the scene's frame.
    if (IsNetworkGame() && client.frustumThrottle > 0)
      client.frustumThrottle = std::max<int64_t>(0, client.frustumThrottle - micros);
  }
  // Moves the camera on, so the next update differs from the last.
  void Nudge() {
    TEVector3 position = camera->GetPosition();
    position.x += 1.0f;
    camera->SetPosition(position);
  }
  void Started() {
    TKZCoreMessage message(kCoreStatusSimulationStarted);
    client.HandleCoreMessage(&message);
  }

  TScene scene;
  TERef cameraRef;
  TRECamera* camera = nullptr;
};

}  // namespace

TEST_F(GameClient, EveryFrameSendsAFullFrustumUntilTheSimulationStarts) {
  Frame();
  Frame();
  EXPECT_EQ(Sent(), (std::vector<int32_t>{kFull, kFull}));
  TFrustumCommand* full = nullptr;
  Frame();
  Sent();
  full = At<TFrustumCommand>(0);
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->frustum.valid);
  EXPECT_FLOAT_EQ(full->frustum.aspect, 16.0f / 9.0f);
  EXPECT_FLOAT_EQ(full->frustum.position.x, 10.0f);

  Started();
  camera->SetPosition({11.0f, 5.0f, 10.0f});
  Frame();
  EXPECT_EQ(Sent(), std::vector<int32_t>{UpdateId()});
  auto* update = At<TFrustumUpdateCommand>(0);
  EXPECT_FLOAT_EQ(update->position.x, 11.0f);
  EXPECT_FLOAT_EQ(update->direction.z, 1.0f);
  // An unmoved camera repeats that update exactly: the collector would drop
  // it, so none is made.
  Frame();
  EXPECT_TRUE(Sent().empty());
  Nudge();
  Frame();
  EXPECT_EQ(Sent(), std::vector<int32_t>{UpdateId()});

  // After Deactivate the frames send full frustums again.
  client.Deactivate();
  client.Activate();
  Frame();
  EXPECT_EQ(Sent(), std::vector<int32_t>{kFull});
  Frame();
  EXPECT_EQ(Sent(), std::vector<int32_t>{kFull});
}

TEST_F(GameClient, AspectAndFieldOfViewChangesWaitForTheThrottleInNetworkGamesOnly) {
  Started();
  Frame();
  Sent();
  // Outside network games: at once.
  camera->SetAspect(4.0f / 3.0f);
  Frame();
  EXPECT_EQ(Sent(), std::vector<int32_t>{kFull});
  camera->SetFieldOfView(1.2f);
  Frame();
  EXPECT_EQ(Sent(), std::vector<int32_t>{FovId()});
  EXPECT_FLOAT_EQ(At<TFrustumFOVUpdateCommand>(0)->fieldOfView, 1.2f);
  Nudge();
  Frame();
  EXPECT_EQ(Sent(), std::vector<int32_t>{UpdateId()});

  SetNetworkGameFlags(true, false);
  ASSERT_TRUE(IsNetworkGame());
  camera->SetAspect(16.0f / 9.0f);
  // The throttle from the last field-of-view update runs: 500,000 left.
  Nudge();
  Frame(250000);
  EXPECT_EQ(Sent(), std::vector<int32_t>{UpdateId()});
  EXPECT_TRUE(client.aspectPending);
  Nudge();
  Frame(250000);
  EXPECT_EQ(Sent(), std::vector<int32_t>{UpdateId()});
  Frame();  // the period is over
  EXPECT_EQ(Sent(), std::vector<int32_t>{kFull});
  EXPECT_FALSE(client.aspectPending);
  // A field-of-view change within the period goes as an update and waits.
  camera->SetFieldOfView(0.9f);
  Nudge();
  Frame(300000);
  EXPECT_EQ(Sent(), std::vector<int32_t>{UpdateId()});
  EXPECT_TRUE(client.fieldOfViewPending);
  Nudge();
  Frame(300000);
  EXPECT_EQ(Sent(), std::vector<int32_t>{UpdateId()});
  Frame();
  EXPECT_EQ(Sent(), std::vector<int32_t>{FovId()});
  EXPECT_FALSE(client.fieldOfViewPending);
}

TEST_F(GameClient, NoCameraNoFrustum) {
  scene.camera.ReleaseRef();
  Frame();
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(client.lastFrustumValid);
}

TEST(GameClientPaths, MapPathsBecomeLowerCaseNamesBelowTheMapsFolder) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\Game\\Expansion\\Pack1\\Maps\\Spree.VMP", "spree.vmp"},
      {"c:\\game\\EXPANSION\\dungeons\\MAPS\\Sub\\Keep.vmp", "sub\\keep.vmp"},
      {"C:\\Game\\Maps\\Spree.vmp", "spree.vmp"},
      {"C:\\Other\\Maps\\Spree.vmp", "c:\\other\\maps\\spree.vmp"},
      {"\\expansion\\x\\maps\\a.vmp", "\\expansion\\x\\maps\\a.vmp"},  // not after the start
      {"Spree.vmp", "spree.vmp"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(TClient::NormalizeMapPathIn("C:\\Game\\", c.path).CStr(), c.name) << c.path;
}

namespace {
int64_t g_fadeNow = 0;
int64_t FadeNow() { return g_fadeNow; }
}  // namespace

TEST_F(GameClient, TeleportFadeAndDeathCountdown) {
  TERef padRef;
  client.SetActiveControl(nullptr);
  TGamepadInputControl* pad = Activate<TGamepadInputControl>(padRef);
  client.SetScene(nullptr);
  pad->EnableInput();
  TKZClientFrameRecord half;
  half.frameDuration = 500000;

  client.promptShown = true;
  client.StartTeleport(3);
  EXPECT_EQ(client.teleportCountdown, 0.0f);
  EXPECT_TRUE(pad->IsInputEnabled());
  client.promptShown = false;
  client.StartTeleport(3);
  EXPECT_FALSE(pad->IsInputEnabled());
  Sent();  // the control's neutral move and sweep
  client.Update(half);
  EXPECT_TRUE(Sent().empty());
  client.Update(half);
  EXPECT_EQ(Sent(), std::vector<int32_t>{TeleportId()});
  EXPECT_EQ(At<TTeleportToGateCommand>(0)->gate, 3);
  EXPECT_TRUE(pad->IsInputEnabled());
  EXPECT_EQ(client.transitionFade, 1.0f);

  client.fadeClock = &FadeNow;
  client.fadeStartTime = 1000;
  g_fadeNow = 1000 + 250000;
  client.Update(TKZClientFrameRecord());
  EXPECT_FLOAT_EQ(client.fadeProgress, 0.5f);
  g_fadeNow = 1000 + 600000;
  client.Update(TKZClientFrameRecord());
  EXPECT_FLOAT_EQ(client.fadeProgress, 1.0f);
  EXPECT_EQ(client.endGameWindow.opens, 0);
  g_fadeNow = 1000 + 600001;
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(client.endGameWindow.opens, 1);
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(client.endGameWindow.opens, 1) << "once until hidden";
  client.endGameWindow.Hide();
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(client.endGameWindow.opens, 2);

  client.ArmDeathCountdown(0.75f);
  client.Update(half);
  EXPECT_TRUE(client.TakePlayEvents().empty());
  client.Update(half);
  EXPECT_EQ(client.TakePlayEvents(), std::vector<int32_t>{TClient::kRequestDeath});
  client.Update(half);
  EXPECT_TRUE(client.TakePlayEvents().empty());
}

// The tutorial manager takes the client at Activate, is timed on each
// update only while its window is shown, and lets the client go at
// Deactivate; the compass minimap is reset, cleared and given the client's
// device objects.
TEST_F(GameClient, TheTutorialIsTimedWhileItsWindowIsShownAndTheMinimapFollowsTheClient) {
  client.SetScene(nullptr);
  client.Deactivate();
  const int32_t resets = client.compassMinimap.resets;
  client.Activate();
  EXPECT_EQ(client.tutorialManager.GetClient(), &client);
  EXPECT_EQ(client.tutorialManager.GetWindow(), &client.tutorialMessageWindow);
  EXPECT_EQ(client.compassMinimap.resets, resets + 1);
  TTutorialItemR item;
  item.messageText = TELocalizedString::FromUtf8("Walk to the marker");
  client.questState = 0;
  client.tutorialManager.ShowTutorial(&item);
  client.tutorialManager.SetDisplaySeconds(1.0f);
  ASSERT_TRUE(client.tutorialMessageWindow.IsShown());
  TKZClientFrameRecord frame;
  frame.simulatedTime = 1000;
  client.Update(frame);
  EXPECT_EQ(client.tutorialManager.GetDeadline(), 1001000);
  frame.simulatedTime = 1001001;
  client.Update(frame);
  EXPECT_FALSE(client.tutorialMessageWindow.IsShown()) << "timed out";
  EXPECT_EQ(client.tutorialManager.GetEntries()[0].state, TTutorialManager::kShown);
  // A hidden window is not timed.
  client.tutorialManager.ShowTutorial(&item);
  client.tutorialManager.SetDisplaySeconds(1.0f);
  client.tutorialMessageWindow.Hide();
  client.Update(frame);
  EXPECT_EQ(client.tutorialManager.GetDeadline(), 0);
  const int32_t restores = client.compassMinimap.restores;
  client.RestoreDeviceObjects(nullptr);
  EXPECT_EQ(client.compassMinimap.restores, restores + 1);
  const int32_t clears = client.compassMinimap.clears;
  client.Deactivate();
  EXPECT_EQ(client.tutorialManager.GetClient(), nullptr);
  EXPECT_EQ(client.compassMinimap.clears, clears + 1);
  client.Activate();
}

class ThreadedGameClient : public GameClient {};

// A core whose resource manager is the game's.
class TutorialCore : public TKZCore {
 public:
  ~TutorialCore() override { Shutdown(); }
  HRESULT CreateResourceManager(TERef& out) override {
    out.Adopt(new TResourceManager);
    return S_OK;
  }
};

// The player image raises its tutorial requests (events 7 and 8) on the
// thread that updates the images; the manager and its window belong to the
// main thread, which takes the requests in its next update.
TEST_F(ThreadedGameClient, TheImagesTutorialRequestsReachTheManagerInTheMainThreadsNextUpdate) {
  testsupport::TempGameFolder folder;
  TutorialCore core;
  TKZCoreSettings settings;
  settings.basePath = "C:\\";
  settings.openNow = 0;
  core.Initialize(settings);
  ASSERT_NE(core.GetResourceManager(), nullptr);
  constexpr int32_t kItemId = 4242;
  TERef held;
  held.Adopt(new TTutorialItemR);
  auto* item = held.As<TTutorialItemR>();
  item->messageText = TELocalizedString::FromUtf8("Walk to the marker");
  ASSERT_EQ(core.GetResourceManager()->RegisterResource(item, "TUTORIAL", kItemId), 0);
  client.Attach(&core, TKZClientSettings());
  client.SetScene(&scene);
  const auto raise = [&](int32_t event, const uint8_t (&record)[8]) {
    std::thread images([&] {
      TClient::ImageEvent data;
      data.data = record;
      data.length = 8;
      data.value = kItemId;
      client.OnPlayerImageEvent(event, data);
    });
    images.join();
  };
  client.questState = 0;
  uint8_t show[8] = {};
  const float seconds = 2.5f;
  std::memcpy(show + 4, &seconds, 4);
  raise(7, show);
  EXPECT_TRUE(client.tutorialManager.GetEntries().empty()) << "not on the images' thread";
  EXPECT_FALSE(client.tutorialMessageWindow.IsShown());
  TKZClientFrameRecord frame;
  frame.simulatedTime = 1000;
  client.Update(frame);
  ASSERT_EQ(client.tutorialManager.GetEntries().size(), 1u);
  EXPECT_EQ(client.tutorialManager.GetEntries()[0].item, item);
  EXPECT_TRUE(client.tutorialMessageWindow.IsShown());
  EXPECT_EQ(client.tutorialManager.GetDisplaySeconds(), seconds);

  const uint8_t completed[8] = {0, 0, 0, 0, 1, 0, 0, 0};
  raise(8, completed);
  EXPECT_EQ(client.tutorialManager.GetEntries()[0].state, TTutorialManager::kPending);
  client.Update(frame);
  EXPECT_EQ(client.tutorialManager.GetEntries()[0].state, TTutorialManager::kDone);
  EXPECT_FALSE(client.tutorialMessageWindow.IsShown());
  client.Attach(nullptr, TKZClientSettings());
}

// The end-game fade shows on the scene: its screen effect at the fade's
// progress and its fade record (100000, 100001, the progress twice, mode 2)
// with the fade flag; the hidden interface shows it at full strength and its
// restoring switches it off, as does Deactivate.
TEST_F(GameClient, TheFadeAndTheHiddenInterfaceShowOnTheScenesScreenEffect) {
  client.fadeClock = &FadeNow;
  client.fadeStartTime = 1000;
  g_fadeNow = 1000 + 125000;
  client.Update(TKZClientFrameRecord());
  EXPECT_TRUE(scene.screenEffect.on);
  EXPECT_FLOAT_EQ(scene.screenEffect.strength, 0.25f);
  const float values[4] = {100000.0f, 100001.0f, 0.25f, 0.25f};
  for (int32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(scene.depthOfFieldValues[i], values[i]) << i;
  EXPECT_EQ(scene.depthOfFieldMode, 2);
  EXPECT_EQ(scene.depthOfField, 1);
  client.fadeStartTime = 0;

  client.RestoreInterface();
  EXPECT_FALSE(scene.screenEffect.on);
  EXPECT_EQ(scene.depthOfField, 0);
  client.HideInterface();
  EXPECT_TRUE(scene.screenEffect.on);
  EXPECT_FLOAT_EQ(scene.screenEffect.strength, 1.0f);
  EXPECT_EQ(scene.depthOfField, 1);
  client.Deactivate();
  EXPECT_FALSE(scene.screenEffect.on);
  client.Activate();
}

TEST_F(GameClient, PlacingThePlayerCameraSetsTheFlagFollowCameraSequenceAndRail) {
  scene.screenEffect.colour = 0x123456;
  scene.screenEffect.effects[1] = cameraRef;
  TClient::CameraPlacement placement;
  placement.point = {4.0f, 0.0f, 8.0f};
  placement.direction = {1.0f, 0.0f};
  client.PlacePlayerCamera(placement);
  EXPECT_EQ(client.placedFlags & TClient::kFlagPlaced, TClient::kFlagPlaced);
  EXPECT_EQ(cameras.GetActiveCamera(), static_cast<TCamera*>(cameras.GetFollowCamera()));
  // The follow camera sits behind the point, looking along the heading.
  const TEVector3 view = cameras.GetFollowCamera()->GetDirection();
  EXPECT_GT(view.x, 0.5f);
  EXPECT_LT(cameras.GetFollowCamera()->GetPosition().x, 4.0f);
  EXPECT_EQ(scene.screenEffect.colour, 0xFFFFFFu);
  EXPECT_FALSE(scene.screenEffect.effects[1]);

  // A skipped sequence does not start; a named rail does.
  TCameraSequenceRequest sequence;
  TCameraRailRequest rail;
  placement.sequence = &sequence;
  placement.skipSequence = true;
  client.PlacePlayerCamera(placement);
  EXPECT_EQ(cameras.GetActiveCamera(), static_cast<TCamera*>(cameras.GetFollowCamera()));
  placement.rail = &rail;
  client.PlacePlayerCamera(placement);
  EXPECT_EQ(cameras.GetActiveCamera(), static_cast<TCamera*>(cameras.GetRailCamera()));
  placement.skipSequence = false;
  client.PlacePlayerCamera(placement);
  EXPECT_TRUE(cameras.IsSequenceRunning());
}

TEST_F(GameClient, ViewDistanceSetsTheFarPlaneAndSendsTheCornerRadius) {
  auto* profiles = dynamic_cast<TRERenderProfileList*>(client.GetRenderProfiles());
  ASSERT_NE(profiles, nullptr);
  for (float distance : {60.0f, 120.0f}) {
    TERef profile;
    profile.Adopt(new TRERenderProfile);
    profile.As<TRERenderProfile>()->renderDistance = distance;
    profiles->Add(profile.Get());
  }
  const float fov = cameras.GetOutputCamera()->GetFieldOfView();
  client.SetViewDistance(1, false);
  EXPECT_EQ(cameras.GetOutputCamera()->GetFar(), 120.0f);
  ASSERT_EQ(Sent(), std::vector<int32_t>{TChangeViewRadiusCommand().typeId});
  const float t = std::tan(fov * 0.5f);
  EXPECT_FLOAT_EQ(At<TChangeViewRadiusCommand>(0)->radius, 120.0f * std::sqrt(1.0f + t * t));

  // The same index again only when forced.
  client.SetViewDistance(1, false);
  EXPECT_TRUE(Sent().empty());
  client.SetViewDistance(1, true);
  EXPECT_EQ(Sent().size(), 1u);

  // The field-of-view scale enters the radius.
  cameras.SetFovScale(0.5f);
  client.SetViewDistance(0, false);
  ASSERT_EQ(Sent().size(), 1u);
  const float half = std::tan(cameras.GetOutputCamera()->GetFieldOfView() * 0.5f);
  EXPECT_FLOAT_EQ(At<TChangeViewRadiusCommand>(0)->radius, 60.0f * std::sqrt(1.0f + half * half));

  // An index without an entry is kept but changes nothing.
  client.SetViewDistance(5, false);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(cameras.GetOutputCamera()->GetFar(), 60.0f);
  EXPECT_EQ(client.viewDistanceIndex, 5);

  // Selecting a render profile is the view distance's path: the player's
  // image selects without force, the activation forces.
  client.SelectRenderProfile(1, 0);
  EXPECT_EQ(client.GetCurrentRenderProfile(), 1);
  EXPECT_EQ(cameras.GetOutputCamera()->GetFar(), 120.0f);
  EXPECT_EQ(Sent().size(), 1u);
  client.SelectRenderProfile(1, 0);
  EXPECT_TRUE(Sent().empty());
  client.SelectRenderProfile(1, 1);
  EXPECT_EQ(Sent().size(), 1u);
}

// The player's image message 0x2071 selects the profile the renderer reads
// every frame; an index outside the client's copy selects nothing.
TEST_F(GameClient, TheRenderProfileMessageSelectsTheClientsProfile) {
  auto* profiles = dynamic_cast<TRERenderProfileList*>(client.GetRenderProfiles());
  ASSERT_NE(profiles, nullptr);
  for (float distance : {400.0f, 120.0f, 40.0f}) {
    TERef profile;
    profile.Adopt(new TRERenderProfile);
    profile.As<TRERenderProfile>()->renderDistance = distance;
    profiles->Add(profile.Get());
  }
  const int32_t indices[] = {2, 7, -3, 1};
  const int32_t selected[] = {2, 2, 2, 1};
  const float far[] = {40.0f, 40.0f, 40.0f, 120.0f};
  for (int32_t i = 0; i < 4; ++i) {
    uint8_t data[4];
    std::memcpy(data, &indices[i], 4);
    client.HandlePlayerCameraCommand(0x2071, data, 4);
    EXPECT_EQ(client.GetCurrentRenderProfile(), selected[i]) << indices[i];
    EXPECT_EQ(cameras.GetOutputCamera()->GetFar(), far[i]) << indices[i];
  }
  client.HandlePlayerCameraCommand(0x2071, nullptr, 0);
  EXPECT_EQ(client.GetCurrentRenderProfile(), 1) << "a short message changes nothing";
}

TEST(GameClientParts, TheClientOwnsItsCameraManagerAndDeactivateUnbindsIt) {
  StartupBaseLibrary();
  TClient client;
  ASSERT_NE(client.cameraManager, nullptr);
  EXPECT_EQ(client.cameraManager->GetActiveCamera(), static_cast<TCamera*>(client.cameraManager->GetFollowCamera()));
  TScene scene;
  TCameraInitRecord setup;
  setup.scene = &scene;
  client.cameraManager->Initialize(setup);
  EXPECT_EQ(client.cameraManager->GetScene(), &scene);
  client.Activate();
  client.Deactivate();
  EXPECT_EQ(client.cameraManager->GetScene(), nullptr);
}

// The list's windows take the window option 1; the client's windows attach
// to a window manager, which updates them, and leave it with the client.
TEST(GameClientParts, TheListsWindowsTakeOptionOneAndLeaveTheManagerWithTheClient) {
  StartupBaseLibrary();
  TWindowManager manager;
  {
    TClient client;
    TGameWindow* windows[TClient::kWindowListSize];
    client.GetWindowList(windows);
    for (TGameWindow* window : windows) EXPECT_EQ(window->windowOption, TClient::kListWindowOption);
    EXPECT_EQ(client.transitionWindow.windowOption, 0) << "not a window of the list";
    client.AttachWindows(&manager);
    // The list, the transition text, the frame rate counter, the HUD's
    // minion, information and two chat windows and the message box.
    EXPECT_EQ(manager.GetWindowCount(), TClient::kWindowListSize + 7);
    EXPECT_EQ(client.frameRateWindow.GetManager(), &manager);
    EXPECT_EQ(client.hud.info.GetManager(), &manager);
    EXPECT_EQ(client.hud.chatInput.GetManager(), &manager);
    EXPECT_EQ(client.hud.chatOutput.GetManager(), &manager);
    EXPECT_EQ(client.questMessageWindow.GetManager(), &manager);
    EXPECT_EQ(client.messageBox.GetManager(), &manager);
    client.AttachWindows(nullptr);
    EXPECT_EQ(manager.GetWindowCount(), 0);
    client.AttachWindows(&manager);
  }
  EXPECT_EQ(manager.GetWindowCount(), 0);
}

// The scene's activation binds the client's cameras to the scene with the
// field of view in degrees (one outside 0-180 keeps the cameras' own) and
// the clip planes of the camera settings (the built-in ones without a
// world).
TEST(GameClientParts, BindingTheCamerasTakesTheFieldOfViewInDegreesAndTheSettingsClipPlanes) {
  StartupBaseLibrary();
  TClient client;
  TScene scene;
  client.SetScene(&scene);
  const struct {
    float degrees, radians;
  } cases[] = {{70.0f, 70.0f * 0.017453292f},
               {180.0f, TCameraInitRecord().fieldOfView},
               {0.0f, TCameraInitRecord().fieldOfView}};
  for (const auto& c : cases) {
    client.BindCameras(nullptr, c.degrees);
    EXPECT_EQ(client.cameraManager->GetScene(), &scene);
    EXPECT_FLOAT_EQ(client.cameraManager->GetBaseFieldOfView(), c.radians) << c.degrees;
    const TCameraRS* settings = client.cameraManager->GetCameraSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_GT(settings->nearPlane, 0.0f);
    ASSERT_NE(settings->nearPlane, 0.5f) << "the settings' planes differ from the fall-back";
    EXPECT_FLOAT_EQ(client.cameraManager->GetOutputCamera()->GetNear(), settings->nearPlane);
    EXPECT_FLOAT_EQ(client.cameraManager->GetOutputCamera()->GetFar(), settings->farPlane);
  }
  client.cameraManager->Shutdown();
  client.SetScene(nullptr);
}

TEST(GameClientParts, DeactivateHidesTheWindowListInOrderAndDropsThePrompt) {
  StartupBaseLibrary();
  TClient client;
  TGameWindow* windows[TClient::kWindowListSize];
  client.GetWindowList(windows);
  const TGameWindow* expected[] = {&client.dungeonWindow,      &client.itemRackWindow,     &client.spawningPitWindow,
                                   &client.spellUpgradeWindow, &client.worldStoneWindow,   &client.buyableWindow,
                                   &client.qaWindow,           &client.announceWindow,     &client.tutorialMessageWindow,
                                   &client.questMessageWindow, &client.minionInfoWindow};
  for (int32_t i = 0; i < TClient::kWindowListSize; ++i) {
    EXPECT_EQ(windows[i], expected[i]) << i;
    windows[i]->TGameWindow::Show();
  }
  client.promptWindow = &client.buyableWindow;
  client.Activate();
  client.hud.Show(client.locationKind, 0.0f, true);  // the world stone window shows: ShowHud would not
  client.announceWindow.frameShown = true;
  ASSERT_TRUE(client.hud.shown);
  ASSERT_TRUE(client.hud.chatOutput.IsShown());
  client.Deactivate();
  for (TGameWindow* window : windows) EXPECT_FALSE(window->IsShown());
  EXPECT_EQ(client.promptWindow, nullptr);
  EXPECT_FALSE(client.hud.shown) << "the HUD group goes with the map";
  EXPECT_FALSE(client.hud.chatOutput.IsShown());
  EXPECT_FALSE(client.announceWindow.frameShown);
}

// The client holds the player image of its own player (the last one listed
// wins), listens to it, binds the HUD to it and follows the character it
// controls; another player number or Deactivate lets it go.
TEST_F(GameClient, TheClientHoldsItsPlayersImageListensAndFollowsItsCharacter) {
  ASSERT_TRUE(scene.GetImageManager().InitOctree({0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 64.0f}));
  struct Made {
    int32_t entity;
    int32_t player;
  } made[] = {{1, 0}, {2, 1}, {3, 0}, {7, 5}};
  std::vector<TERef> refs;
  for (const Made& m : made) {
    refs.emplace_back();
    TECreateObject<TPlayerI>(refs.back());
    auto* image = refs.back().As<TPlayerI>();
    image->entityId = m.entity;
    image->playerId = m.player;
    scene.GetImageManager().AddImage(image);
  }
  auto* first = refs[0].As<TPlayerI>();
  auto* last = refs[2].As<TPlayerI>();
  last->avatarId = 7;
  last->controlledId = 2;
  last->characterPosition = {5.0f, 1.0f, 6.0f};
  client.playerImage.ReleaseRef();
  TEVector3 focus;
  EXPECT_FALSE(client.GetFocusPoint(&focus)) << "nothing copied yet";

  client.Update(TKZClientFrameRecord());
  ASSERT_EQ(client.playerImage.Get(), last);
  EXPECT_EQ(last->GetListenerCount(), 1);
  EXPECT_EQ(client.hud.image, last);
  // The next frame finds the images the bound one names.
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(client.avatarImage.Get(), refs[3].Get());
  EXPECT_EQ(client.controlledImage.Get(), refs[1].Get());
  ASSERT_TRUE(client.GetFocusPoint(&focus));
  EXPECT_EQ(focus.z, 6.0f);
  EXPECT_EQ(last->GetListenerCount(), 1) << "bound once";
  last->NotifyListeners(13, TPlayerImageEvent());
  EXPECT_EQ(client.TakePlayEvents(), std::vector<int32_t>{TClient::kRequestEndDemo});

  // The image changes players: the client lets it go and takes the other.
  last->playerId = 4;
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(last->GetListenerCount(), 0);
  EXPECT_EQ(client.playerImage.Get(), first);
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(client.avatarImage.Get(), nullptr) << "the first image names no avatar";

  client.Deactivate();
  EXPECT_EQ(client.playerImage.Get(), nullptr);
  EXPECT_EQ(first->GetListenerCount(), 0);
  EXPECT_EQ(client.hud.image, nullptr);
  EXPECT_FALSE(client.GetFocusPoint(&focus));
  for (TERef& ref : refs) scene.GetImageManager().RemoveImage(ref.As<TPlayerI>());
}

// The player entity's camera commands reach the client through its image:
// the map's sequence and rail by their ids start on the client's cameras,
// the stop ends them, the controls switch; unknown ids and short data do
// nothing.
TEST_F(GameClient, ThePlayerImagesCameraCommandsDriveTheClientsCameras) {
  TERef worldHeld;
  worldHeld.Adopt(new TWorld);
  auto* world = worldHeld.As<TWorld>();
  TMap map;
  map.Create(16, 16);
  TResourceManager resources;
  TKZWorldAttachRecord record;
  record.map = &map;
  record.resources = &resources;
  ASSERT_EQ(world->AttachMap(record), 0);
  TCameraInitRecord init;
  init.world = world;
  init.scene = &scene;
  cameras.Initialize(init);
  TERef sequenceRef, railRef, controlRef;
  sequenceRef.Adopt(new TCameraSequenceMR);
  sequenceRef.As<TCameraSequenceMR>()->id = 104;
  RegisterObjectClass<TSimpleCameraMoveI>();
  TERef move;
  move.Adopt(new TSimpleCameraMoveMR);
  // Starting and ending where the player's camera is, it plays out its time.
  move.As<TSimpleCameraMoveMR>()->useOriginalPosition = true;
  move.As<TSimpleCameraMoveMR>()->snapBack = true;
  sequenceRef.As<TCameraSequenceMR>()->items.Add(move.Get());
  railRef.Adopt(new TCameraRailMR);
  railRef.As<TCameraRailMR>()->id = 105;
  map.cameraResources.Add(sequenceRef.Get());
  map.cameraResources.Add(railRef.Get());
  ASSERT_EQ(client.FindMapCameraResource(104, TCameraSequenceMR::kClassId), sequenceRef.Get());
  EXPECT_EQ(client.FindMapCameraResource(104, TCameraRailMR::kClassId), nullptr);
  auto* control = Activate<TGamepadInputControl>(controlRef);
  client.Update(TKZClientFrameRecord());
  ASSERT_EQ(client.playerImage.Get(), image) << "the fixture's image is the client's";

  const uint8_t unknown[8] = {103, 0, 0, 0, 0, 1, 0, 0};
  image->HandleCommand(0x2021, unknown, 8);
  image->HandleCommand(0x2021, unknown, 4);
  uint8_t tooLong[sizeof(TPlayerI::CameraCommand::data) + 1] = {104};
  image->HandleCommand(0x2021, tooLong, static_cast<int32_t>(sizeof tooLong));
  client.Update(TKZClientFrameRecord());
  EXPECT_FALSE(cameras.IsSequenceRunning()) << "no sequence 103, short and long data dropped";
  const uint8_t play[8] = {104, 0, 0, 0, 0, 1, 0, 0};
  image->HandleCommand(0x2021, play, 8);
  client.Update(TKZClientFrameRecord());
  EXPECT_TRUE(cameras.IsSequenceRunning());
  EXPECT_EQ(cameras.GetSequenceCamera()->player.GetSequence(), sequenceRef.Get());
  image->HandleCommand(0x200B, nullptr, 0);
  client.Update(TKZClientFrameRecord());
  EXPECT_FALSE(cameras.IsSequenceRunning());

  const float rate = 0.5f, height = 2.0f;
  const int32_t rail[2] = {105, -1};
  uint8_t railData[16];
  std::memcpy(railData, rail, 8);
  std::memcpy(railData + 8, &rate, 4);
  std::memcpy(railData + 12, &height, 4);
  image->HandleCommand(0x2026, railData, 16);
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(cameras.GetModeFlags() & TCameraManager::kModeRail, TCameraManager::kModeRail);
  const float now = 0.0f;
  image->HandleCommand(0x2027, &now, 4);
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(cameras.GetModeFlags() & TCameraManager::kModeRail, 0);

  const uint8_t off = 0, on = 1;
  image->HandleCommand(0x2045, &off, 1);
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(control->inputEnabled, 0);
  image->HandleCommand(0x2045, &on, 1);
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(control->inputEnabled, 1);

  // Another station's player image keeps only the latest commands.
  for (size_t i = 0; i < TPlayerI::kKeptCameraCommands + 5; ++i) image->HandleCommand(0x200B, nullptr, 0);
  std::vector<TPlayerI::CameraCommand> kept;
  image->TakeCameraCommands(&kept);
  EXPECT_EQ(kept.size(), TPlayerI::kKeptCameraCommands);
  client.SetActiveControl(nullptr);
  cameras.Shutdown();
  map.cameraResources.SetCount(0);
}

// The local player's image tells the scene where its character stands and
// plays the sound set meant for it at its point; another player's image
// does neither, and a hidden scene plays nothing.
TEST_F(GameClient, TheLocalPlayersImagePublishesItsFocusAndPlaysItsPositionalSound) {
  struct Plays : TQuietSoundEngine {
    int32_t QueuePlaySample(const TSESamplePlayInfo& record) override {
      played.push_back(record);
      return NextPlayId();
    }
    std::vector<TSESamplePlayInfo> played;
  } engine;
  RegisterEffectsClasses();
  TEResourceManager resources;
  TERef sample, set, item;
  sample.Adopt(new TSESFXResource);
  ASSERT_EQ(resources.RegisterResource(sample.As<TEResource>(), "Chime", -1), 0);
  set.Adopt(new TSFXResource);
  auto& events = set.As<TSFXResource>()->events;
  events.CreateItem(item);
  item.As<TFXEventSettings>()->sample.SetTargetByName("Chime");
  events.Add(item.Get());
  events.ResolveLinks(&resources, nullptr);

  TERef otherRef;
  TECreateObject<TPlayerI>(otherRef);
  auto* other = otherRef.As<TPlayerI>();
  other->playerId = 1;
  image->entityId = 40;
  other->entityId = 41;
  scene.client = &client;
  ASSERT_EQ(scene.GetImageManager().Activate(&scene), 0);
  for (TPlayerI* each : {image, other}) {
    each->AttachToManager(&scene.GetImageManager());
    scene.GetImageManager().AddImage(each);
  }
  image->characterPosition = {3.0f, 1.0f, 4.0f};
  other->characterPosition = {9.0f, 9.0f, 9.0f};
  for (TPlayerI* each : {image, other}) {
    each->pendingSound.set = set;
    each->pendingSound.playerId = each->playerId;
    each->pendingSound.position = {5.0f, 0.0f, 6.0f};
  }
  other->UpdateFrame(TKZImageFrameRecord());
  EXPECT_TRUE(engine.played.empty()) << "not this station's player";
  image->UpdateFrame(TKZImageFrameRecord());
  EXPECT_EQ(scene.localPlayerFocus.z, 4.0f);
  EXPECT_EQ(scene.localPlayerFocusRadius, 10.0f);
  ASSERT_EQ(engine.played.size(), 1u);
  EXPECT_EQ(engine.played[0].sample, sample.Get());
  EXPECT_EQ(engine.played[0].position[2], 6.0f);
  EXPECT_EQ(image->pendingSound.set.Get(), nullptr) << "cleared once played";

  image->pendingSound.set = set;
  image->pendingSound.playerId = 0;
  scene.flags |= TScene::kFlagHidden;
  image->UpdateFrame(TKZImageFrameRecord());
  EXPECT_EQ(engine.played.size(), 1u) << "a hidden scene keeps quiet";
  EXPECT_EQ(image->pendingSound.set.Get(), nullptr);
  scene.flags &= ~TScene::kFlagHidden;
  scene.GetImageManager().RemoveImage(other);
  scene.GetImageManager().RemoveImage(image);
  scene.GetImageManager().Deactivate();
  scene.client = nullptr;
  events.DetachContext();
  resources.UnregisterResource(sample.As<TEResource>());
}

// The entry camera (0x2025) places the player's camera behind the leader
// along its facing and marks the client placed; short data, and the
// message on another player's image, do nothing.
TEST_F(GameClient, TheEntryCameraPlacesTheFollowCameraBehindTheLeader) {
  TCameraInitRecord init;
  init.scene = &scene;
  cameras.Initialize(init);
  TERef controlRef;
  Activate<TGamepadInputControl>(controlRef);
  client.Update(TKZClientFrameRecord());
  ASSERT_EQ(client.playerImage.Get(), image);
  TERef otherRef;
  TECreateObject<TPlayerI>(otherRef);
  auto* other = otherRef.As<TPlayerI>();
  other->playerId = 1;
  uint8_t entry[TClient::kEntryCameraBytes] = {};
  const int32_t none[4] = {-1, -1, -1, -1};
  const float leader[5] = {7.0f, 0.5f, 2.5f, 0.0f, 1.0f};  // position, facing (x, z)
  std::memcpy(entry, none, sizeof none);
  std::memcpy(entry + 24, leader, sizeof leader);
  other->HandleCommand(0x2025, entry, sizeof entry);
  image->HandleCommand(0x2025, entry, sizeof entry - 1);
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(client.placedFlags & TClient::kFlagPlaced, 0) << "short data, and another player's message";
  image->HandleCommand(0x2025, entry, sizeof entry);
  client.Update(TKZClientFrameRecord());
  EXPECT_NE(client.placedFlags & TClient::kFlagPlaced, 0);
  const TEVector3 at = cameras.GetFollowCamera()->GetPosition();
  EXPECT_NEAR(at.x, 7.0f, 0.01f);
  EXPECT_LT(at.z, 2.5f) << "behind a leader facing +z";
  client.SetActiveControl(nullptr);
  cameras.Shutdown();
}

// A shake item's record reaching the player's image shakes the client's
// camera with the link's values (as the game's services give them) and is
// logged; a short record does nothing.
TEST_F(GameClient, AShakeRecordOnThePlayersImageShakesTheCameraAndIsLogged) {
  TCameraInitRecord init;
  init.scene = &scene;
  cameras.Initialize(init);
  TERef controlRef;
  Activate<TGamepadInputControl>(controlRef);
  client.Update(TKZClientFrameRecord());
  ASSERT_EQ(client.playerImage.Get(), image);
  InstallMultimediaFeedbackServices();
  TMultimediaShakeItem item;
  if (!item.shake) item.shake.Adopt(new TCameraShakeLink);  // the program's class table makes it
  auto* link = item.shake.As<TCameraShakeLink>();
  ASSERT_NE(link, nullptr);
  link->iterations = 3;
  link->minAmplitude = link->maxAmplitude = 0.25f;
  const TMultimediaShakeRecord record = item.MakeRecord();
  testsupport::DebugCapture log;
  image->HandleCommand(TMultimediaShakeItem::kImageShake, &record, 39);
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(cameras.GetShakeManager().GetSlot(0).active, 0) << "a short record";
  image->HandleCommand(TMultimediaShakeItem::kImageShake, &record, sizeof record);
  client.Update(TKZClientFrameRecord());
  const TCameraShakeManager& shakes = cameras.GetShakeManager();
  for (int32_t i = 0; i < TCameraShakeManager::kSlotCount; ++i) EXPECT_EQ(shakes.GetSlot(i).active, i < 3 ? 1 : 0) << i;
  EXPECT_EQ(shakes.GetSlot(0).amplitude, 0.25f);
  EXPECT_TRUE(log.Contains(kDebugProgress, "Camera shake reached the player's image"));
  client.SetActiveControl(nullptr);
  cameras.Shutdown();
}

// The client's own cameras report to it: a finished sequence goes to the
// simulation with its entity's id, a cut-scene camera takes the input.
TEST_F(GameClient, TheClientsCameraHooksReportToIt) {
  TClient other;
  other.BindLocalPlayer(0);
  other.Activate();
  const TCameraClientHooks& hooks = other.cameraManager->GetClientHooks();
  ASSERT_EQ(hooks.user, &other);
  TERef sequence;
  TECreateObject<TCameraSequenceMR>(sequence);
  sequence.As<TCameraSequenceMR>()->id = 41;
  hooks.sequenceCompleted(hooks.user, sequence.Get());
  hooks.sequenceCompleted(hooks.user, nullptr);
  const int32_t completed = TCameraSequenceCompleteCommand().typeId;
  ASSERT_EQ(Sent(), (std::vector<int32_t>{completed, completed}));
  EXPECT_EQ(At<TCameraSequenceCompleteCommand>(0)->sequence, 41);
  EXPECT_EQ(At<TCameraSequenceCompleteCommand>(1)->sequence, -1);
  other.cameraManager->EnterCutScene(nullptr);
  EXPECT_EQ(other.keptControlSwitches, 1);
  other.UnbindLocalPlayer();
}

// The message box's pending callback: the first frame after an answer hides
// the box and ends the callback once with the answer word (cleared before it
// runs); RunPendingCallback ends it with 1.
TEST_F(GameClient, AnAnsweredMessageBoxEndsThePendingCallbackOnce) {
  struct Heard {
    std::vector<int32_t> results;
  } heard;
  auto callback = [](void* datum, int32_t result) {
    static_cast<Heard*>(datum)->results.push_back(result);
    return result + 10;
  };
  client.SetScene(nullptr);
  client.ShowMessageBox("question", 2, callback, &heard);
  client.Update(TKZClientFrameRecord());
  EXPECT_TRUE(heard.results.empty()) << "not answered yet";
  EXPECT_TRUE(client.messageBox.IsWaiting());
  client.messageBox.Answer(2);
  EXPECT_TRUE(client.messageBox.IsShown()) << "the box waits for its owner";
  client.Update(TKZClientFrameRecord());
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(heard.results, std::vector<int32_t>{2});
  EXPECT_FALSE(client.HasPendingCallback());
  EXPECT_FALSE(client.messageBox.IsShown()) << "the client hid the box";

  EXPECT_EQ(client.RunPendingCallback(), 0) << "none pending";
  client.SetPendingCallback(callback, &heard);
  EXPECT_EQ(client.RunPendingCallback(), 11);
  EXPECT_EQ(client.RunPendingCallback(), 0);
  EXPECT_EQ(heard.results, (std::vector<int32_t>{2, 1}));
}

// Player image event 20 names an entity and a name number: only a minion's
// image fills the minion information window (state 4), which fades in from
// its opacity over (1 - opacity) x 0.5 seconds, with the minion's line: its
// colour's name, its appearance's screen name and level, or the name alone
// when the resource lacks the appearance. Any other entity changes nothing.
TEST_F(GameClient, OnlyAMinionsImageFillsTheMinionInformationWindow) {
  ASSERT_GE(RegisterWidgetClasses(), 0);
  ASSERT_TRUE(scene.GetImageManager().InitOctree({0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 64.0f}));
  {
    TintManager widgets;
    widgets.AddRef();
    TERef panel;
    panel.Adopt(new TintImage);
    panel.As<TintComponent>()->SetName("MinionInfoPnl");
    auto* memo = new TintMemo;
    memo->SetName("InfoMemo");
    memo->SetOwner(panel.As<TintComponent>());
    memo->Release();
    TEObjectList trees;
    trees.Add(panel.Get());
    widgets.Bind(&trees, nullptr);
    ASSERT_EQ(client.minionInfoWindow.BindComponents(&widgets), 0);
    ASSERT_EQ(client.minionInfoWindow.GetMemo(), memo);

    TMinionR kind;
    kind.minionColour = 2;  // red
    TERef look = testsupport::Make<TCAppearance>();
    look.As<TCAppearance>()->id = 5;
    look.As<TCAppearance>()->screenName = "Scout";
    look.As<TCAppearance>()->minionLevel = 3;
    kind.appearances.list.Add(look.Get());
    TERef minionRef, otherRef;
    TECreateObject<TMinionI>(minionRef);
    TECreateObject<TCharacterI>(otherRef);
    auto* minion = minionRef.As<TMinionI>();
    minion->entityId = 21;
    minion->resource = &kind;
    otherRef.As<TCharacterI>()->entityId = 22;
    scene.GetImageManager().AddImage(minion);
    scene.GetImageManager().AddImage(otherRef.As<TCharacterI>());
    auto line = [&] {
      if (memo->text.GetCount() != 1) return std::to_string(memo->text.GetCount()) + " lines";
      return std::string(memo->text.GetString(0)->GetText().CStr());
    };
    // The simulation's message: the entity and the name number, two words.
    auto send = [&](int32_t entity, int32_t number) {
      const int32_t words[2] = {entity, number};
      TClient::ImageEvent event;
      event.entity = event.value = entity;
      event.data = words;
      event.length = sizeof words;
      client.OnPlayerImageEvent(20, event);
    };
    for (const int32_t entity : {22, 99}) {
      send(entity, 7);
      EXPECT_EQ(client.questState, 0) << entity;
      EXPECT_FALSE(client.minionInfoWindow.IsShown()) << entity;
      EXPECT_EQ(line(), "0 lines") << entity;
    }
    client.minionInfoWindow.opacity = 0.5f;
    minion->appearanceId = 5;
    send(21, 7);
    EXPECT_EQ(client.questState, 4);
    EXPECT_TRUE(client.minionInfoWindow.IsShown());
    EXPECT_FLOAT_EQ(client.minionInfoWindow.fadeSeconds, 0.25f);
    EXPECT_EQ(client.minionInfoWindow.minion.Get(), minionRef.Get());
    EXPECT_EQ(line(), "MINION_NAMES@RED@7 Scout (3)");
    minion->appearanceId = 6;
    kind.minionColour = 8;
    send(21, 12);
    EXPECT_EQ(line(), "MINION_NAMES@BLUE@12") << "no appearance 6: the name alone";
    // The number is a whole word; a message of the entity alone names 0.
    send(21, 0x01000002);
    EXPECT_EQ(line(), "MINION_NAMES@BLUE@16777218");
    {
      const int32_t entityOnly = 21;
      TClient::ImageEvent event;
      event.entity = event.value = entityOnly;
      event.data = &entityOnly;
      event.length = sizeof entityOnly;
      client.OnPlayerImageEvent(20, event);
      EXPECT_EQ(line(), "MINION_NAMES@BLUE@0");
    }

    scene.GetImageManager().RemoveImage(minion);
    scene.GetImageManager().RemoveImage(otherRef.As<TCharacterI>());
    minion->resource = nullptr;
    client.minionInfoWindow.minion.ReleaseRef();
    client.minionInfoWindow.UnbindComponents();
    client.minionInfoWindow.SetRootComponent(nullptr);
    panel.As<TintComponent>()->DetachAll();
  }
  ShutdownWidgetClasses();
}

// Bound to its panel, the box's root takes the opening's ignore-fade option
// (drawn in the interface's pass over the screen fade) or loses it.
TEST_F(GameClient, TheBoxIgnoresTheFadeOnlyWhenOpenedSo) {
  ASSERT_GE(RegisterWidgetClasses(), 0);
  {
    TintManager widgets;
    widgets.AddRef();
    TERef panel;
    panel.Adopt(new TintImage);
    panel.As<TintComponent>()->SetName("MessageBoxPnl");
    TEObjectList trees;
    trees.Add(panel.Get());
    widgets.Bind(&trees, nullptr);
    client.SetScene(nullptr);
    ASSERT_EQ(client.messageBox.BindComponents(&widgets), 0);
    ASSERT_EQ(client.messageBox.GetRootComponent(), panel.Get());
    for (const bool ignores : {true, false, true}) {
      client.ShowMessageBox("fade", 1, nullptr, nullptr, ignores ? TClient::kBoxIgnoresFade : 0);
      EXPECT_EQ(panel.As<TintComponent>()->IgnoresFade(), ignores);
      EXPECT_TRUE(panel.As<TintComponent>()->IsVisible());
    }
    client.messageBox.UnbindComponents();
    client.messageBox.SetRootComponent(nullptr);
    panel.As<TintComponent>()->DetachAll();
  }
  ShutdownWidgetClasses();
}

// A new message box first ends the callback of a box still shown: with 3
// when it is unanswered and was opened cancellable, not at all when it was
// not, and with its answer when it was answered but not yet polled; the new
// callback gets only the new box's answer.
TEST_F(GameClient, ANewMessageBoxFirstEndsThePreviousBoxsCallback) {
  struct Heard {
    std::vector<int32_t> results;
  } first, second;
  auto callback = [](void* datum, int32_t result) {
    static_cast<Heard*>(datum)->results.push_back(result);
    return 0;
  };
  client.SetScene(nullptr);
  client.ShowMessageBox("one", 2, callback, &first, TClient::kBoxCancellable);
  client.ShowMessageBox("two", 2, callback, &second);
  EXPECT_EQ(first.results, std::vector<int32_t>{3}) << "shown, unanswered and cancellable";
  EXPECT_STREQ(client.messageBox.GetText().GetKey().CStr(), "two");
  client.ShowMessageBox("two again", 2, callback, &second);
  EXPECT_TRUE(second.results.empty()) << "unanswered and not cancellable: dropped without a call";
  client.messageBox.Answer(1);
  client.ShowMessageBox("three", 1, callback, &first);
  EXPECT_EQ(second.results, std::vector<int32_t>{1}) << "answered before the poll";
  EXPECT_TRUE(client.messageBox.IsWaiting());
  client.messageBox.Answer(2);
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(first.results, (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(second.results, std::vector<int32_t>{1});
  client.ShowMessageBox("four", 1, callback, &second, TClient::kBoxCancellable);
  EXPECT_EQ(second.results, std::vector<int32_t>{1}) << "no box shown: nothing to end";
}

// The simulation's start refreshes the console actions' kind buttons from
// the player image.
TEST_F(GameClient, TheSimulationsStartShowsTheSelectableKindsOnTheConsoleButtons) {
  const uint8_t available[4] = {1, 0, 1, 0};
  std::copy(std::begin(available), std::end(available), image->kindAvailable);
  Started();
  EXPECT_EQ(client.consoleActions.kindRefreshes, 1);
  EXPECT_TRUE(std::equal(std::begin(available), std::end(available), client.consoleActions.kindButtons));
}
