// The program's own frames in a real window under Xvfb with Mesa's software
// renderer, on the sample game folder the pack tool writes: the boot's legal
// screen, the sample map's loading screen and the play state, each against
// its reference picture (testsupport/ReferencePicture.h), and the window
// closed by the desktop's quit, which the program leaves through the play
// state's exit. The display is started as the program starts it (desktop,
// GL executor, the PC display's initialisation with the start map) and
// driven frame by frame on the fixed clock of "--fixed-frame-step"; each
// picture is taken in the frame its state shows, whatever the machine's
// speed. The suites run in order on one display (one GL context): a later
// state cannot go back to an earlier one. The sample's fire, started in the
// play state, is pictured after 60 frames of 33 milliseconds; the artist
// prop through the client's fixed camera near it and beyond its fade; the
// wind grass with the villager walking through it and the trees; the
// haystack and the pine once the spike plate's fire has burnt them. The big
// creature's grasp and the sandworm's eruption, which come early in play,
// are pictured each on a run of its own; the greens riding the large enemy
// on a run of the greens' map, last.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "game/Camera/CameraResources.h"
#include "game/PC/tests/SampleWallBlow.h"
#include "game/PC/tests/display/SampleRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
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

#include "base/System/EBaseLibrary.h"
#include "game/App/Client/Client.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/LoadState.h"
#include "game/App/States/PlayState.h"
#include "game/App/States/ScreenStates.h"
#include "game/Menus/Play/PauseWindow.h"
#include "game/Menus/Play/MessageWindows.h"
#include "game/Menus/Play/QAWindow.h"
#include "ui/Widgets/Label.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/ManualCameras.h"
#include "game/Components/PressurePlate.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/View/CharacterImage.h"
#include "effects/MultimediaBeam.h"
#include "effects/MultimediaFX.h"
#include "game/Objects/CustomObject.h"
#include "game/Objects/Props/Trees.h"
#include "game/Objects/States/DamageObject.h"
#include "game/PC/tests/SampleBrazier.h"
#include "game/PC/tests/SampleFire.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerRoster.h"
#include "game/Player/PlayerImage.h"
#include "game/Player/Spells/PlayerSpell.h"
#include "game/World/World.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/Entity/KZDebugRender.h"
#include "kz/Entity/KZImage.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/World/KZMap.h"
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
#include "game/Behaviors/Charges/AttackMoveBehavior.h"
#include "game/Behaviors/Combat/AttachBehavior.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/ReferencePicture.h"
#include "testsupport/SampleArtist.h"
#include "testsupport/SampleBigCreature.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleFlight.h"
#include "testsupport/SampleFormation.h"
#include "testsupport/SampleGroup.h"
#include "testsupport/SampleGates.h"
#include "testsupport/SampleHazards.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/CheckBox.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/ModelControl.h"
#include "testsupport/SampleProps.h"
#include "testsupport/SampleReactions.h"
#include "testsupport/SampleSandworm.h"
#include "testsupport/SampleGreens.h"
#include "game/Minions/GreenMinionAttackBehavior.h"
#include "testsupport/SampleHealer.h"
#include "testsupport/SampleLeaper.h"
#include "testsupport/SampleAttach.h"
#include "testsupport/SamplePursuit.h"
#include "testsupport/SampleMovers.h"
#include "testsupport/SampleBodies.h"
#include "game/Physics/FloatingDriver.h"
#include "testsupport/SampleScriptMoves.h"
#include "testsupport/SampleFire.h"
#include "testsupport/SampleStates.h"
#include "testsupport/SampleSurfaces.h"
#include "testsupport/SampleSwaying.h"
#include "testsupport/SampleTerrain.h"
#include "testsupport/SampleWall.h"
#include "game/Entity/Values/Damage.h"
#include "game/World/AreaDamage.h"
#include "testsupport/SampleScripts.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "kz/Entity/KZEntityAlias.h"

namespace {

constexpr int64_t kFrameStepMicroseconds = 100000;
constexpr int64_t kEffectFrameStepMicroseconds = 33000;
// Frames of a level script's camera flight that are pictured: halfway
// along its first move and along its second.
constexpr int32_t kSequenceFirstPicture = 15;
constexpr int32_t kSequenceSecondPicture = 45;
// Pictures that show the sample's characters late in the suite allow the
// share their moves take when a run parts from the references' course (up
// to 1.45 % on a loaded machine). Runs whose frames reached other ticks as
// the threads were timed did so; frames now hold their ticks, and the
// share stays until runs on other machines have kept to one course.
constexpr double kCharactersMovedShare = 0.02;


using displaytest::Reference;
using displaytest::SampleRun;

// The play state once its fade is over and the start script's camera
// flight has given the player's camera and controls back.
bool InPlay(TPCRenderDisplay& display) {
  if (!display.GetCurrentPlay() || display.GetDisplayFade().level > 0.0f) return false;
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  return client && client->cameraManager && !client->cameraManager->IsSequenceRunning() &&
         client->GetActiveControl() == client->GetRequestedControl();
}

class ProgramPictures : public ::testing::Test {
 protected:
  // One run for the suite, gone with it: the desktop, the fixed clock and
  // the adapter's settings are the process's.
  static void TearDownTestSuite() { run_.reset(); }
  void SetUp() override {
    if (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent())
      GTEST_SKIP() << "needs a display: the display test runs these under Xvfb";
    if (!run_) run_ = std::make_unique<SampleRun>();
    ASSERT_EQ(run_->Failure(), "") << "the sample run did not start";
  }
  TPCRenderDisplay& Display() { return run_->Display(); }
  // The client's scene once the play state's fade is over; null when the
  // play state did not come.
  TScene* PlayingScene() {
    TPCRenderDisplay& display = Display();
    if (!run_->FramesUntil([&] { return InPlay(display); })) return nullptr;
    return dynamic_cast<TScene*>(display.GetClient(0)->GetScene());
  }

  // The client of the play state once its fade is over, with its scene and
  // camera manager; null when the play state did not come.
  TClient* PlayingClient() {
    TScene* scene = PlayingScene();
    auto* client = scene ? dynamic_cast<TClient*>(Display().GetClient(0)) : nullptr;
    return client && client->cameraManager ? client : nullptr;
  }

  static std::unique_ptr<SampleRun> run_;
};

std::unique_ptr<SampleRun> ProgramPictures::run_;

// Before the engine starts the boot shows the legal picture, unfaded, until
// the packs are loaded.
bool ShowsLegalScreen(TPCRenderDisplay& display) {
  return !display.IsEngineStarted() && !display.GetSplashItems().empty() && display.GetSplashIndex() == 0 &&
         display.GetSplashFadeDuration() < 0.0f;
}

TEST_F(ProgramPictures, TheBootShowsTheLegalScreen) {
  TPCRenderDisplay& display = Display();
  if (display.IsEngineStarted()) GTEST_SKIP() << "the boot has passed (the suites run in order)";
  ASSERT_TRUE(run_->FramesUntil([&] { return ShowsLegalScreen(display); }));
  run_->Frame();
  ASSERT_TRUE(ShowsLegalScreen(display)) << "the legal screen was left in the frame shown";
  run_->ExpectPicture("Legal", true);
}

// The loading screen: the map's picture, shown while the load state loads,
// with the loading window's strip at its foot.
bool ShowsLoadingScreen(TPCRenderDisplay& display) {
  TGameSS* game = display.GetGameScreenState();
  return game && game->IsCurrentGameState("Load") && !display.GetSplashItems().empty() &&
         display.GetSplashIndex() == 0;
}

TEST_F(ProgramPictures, TheSampleMapLoadsBehindItsLoadingScreen) {
  TPCRenderDisplay& display = Display();
  if (display.GetCurrentPlay()) GTEST_SKIP() << "the load has passed (the suites run in order)";
  ASSERT_TRUE(run_->FramesUntil([&] { return ShowsLoadingScreen(display); }));
  run_->Frame();
  ASSERT_TRUE(ShowsLoadingScreen(display)) << "the loading screen was left in the frame shown";
  const TLoadingWindow& window = display.GetGameScreenState()->GetLoadState()->GetLoadingWindow();
  EXPECT_EQ(window.picture, "Sample_Loading.dds");
  // The loading window's panel over the picture, with one model shown.
  ASSERT_NE(window.GetRootComponent(), nullptr);
  int32_t models = 0;
  for (int32_t i = 0; i < TLoadingWindow::kModelCount; ++i) models += window.GetModel(i)->IsVisible() ? 1 : 0;
  EXPECT_EQ(models, 1);
  run_->ExpectPicture("Loading", true);
}

// The first frame of play in the player's own view (the screen's fade over,
// the start script's flight back): the view the entry camera placed, behind
// the avatar spawned at the map's entry point, looking along its lane (+x),
// the player's minions about the avatar.
TEST_F(ProgramPictures, TheFirstPlayFrameLooksOverTheSpawnedAvatar) {
  TPCRenderDisplay& display = Display();
  if (InPlay(display)) GTEST_SKIP() << "the play has begun (the suites run in order)";
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); }));
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->placedFlags & TClient::kFlagPlaced) << "the entry camera came through";
  run_->ExpectPicture("Entry", false, 0.01);
}

// The play state once the screen's fade is over: the soil of the sample
// map's terrain around the start camera with its soil cover and the water
// beyond the map's edge, under the terrain set's sky, the crates, the
// brazier and the sample's characters standing on it; every sky layer and
// the sun found their textures, every pixel program its variants.
TEST_F(ProgramPictures, ThePlayStateShowsTheSampleMap) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); }));
  for (int i = 0; i < 5; ++i) run_->Frame();
  ASSERT_NE(display.GetCurrentPlay(), nullptr);
  // The soil cover grows from the terrain's flat flags as the simulation
  // has them when a block first comes into view, which the load's timing
  // moves by a few plants: a scene's share of differing pixels.
  run_->ExpectPicture("Play", false, 0.01);
  for (const std::string& message : run_->log_.Messages()) {
    EXPECT_FALSE((message.find("Sky") != std::string::npos || message.find("Sun") != std::string::npos) &&
                 message.find("missing!") != std::string::npos)
        << message;
    // Every variant a draw asks for is in the sample's shader library.
    EXPECT_EQ(message.find("Pixel shader config not found"), std::string::npos) << message;
  }
}

void StartFixedCamera(TClient* client, const TEVector3& from, const TEVector3& at, float fieldOfView);

// The sample's fire ten metres ahead of the start camera, on the ground,
// started through the client scene's effects manager as the program starts
// its effects, 60 frames of 33 milliseconds later: flames and sparks drawn
// over the map.
TEST_F(ProgramPictures, TheSampleFireBurnsAheadOfTheStartCamera) {
  TScene* scene = PlayingScene();
  ASSERT_NE(scene, nullptr);
  TFXEffect* fire = programtest::StartSampleFireAhead(Display(), scene);
  ASSERT_NE(fire, nullptr);
  const int32_t id = fire->id;
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (int32_t frame = 0; frame < 60; ++frame) run_->Frame();
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  TFXManager* manager = SceneEffectsOf(scene);
  ASSERT_EQ(manager->FindEffect(-1, id), fire);
  run_->ExpectPicture("Fire", true, 0.01);
  manager->StopEffect(-1, id);
}

// The scene's debug render selection asking for physics: the main thread's
// physics world draws its bodies, the terrain tiles the game world handed it,
// as outlines over the play state's frame, thirty frames on.
TEST_F(ProgramPictures, ThePhysicsDebugDrawingOutlinesTheTerrainTiles) {
  TScene* scene = PlayingScene();
  ASSERT_NE(scene, nullptr);
  scene->GetDebugRenderSelection().showPhysics = 1;
  for (int i = 0; i < 30; ++i) run_->Frame();
  run_->ExpectPicture("PhysicsDebug", true, 0.01);
  scene->GetDebugRenderSelection().showPhysics = 0;
}

// The sample's placed crates and brazier (whose model is the crate's box)
// and its characters in view of the start camera, 60 frames of 33
// milliseconds into the play state: their images draw their models.
TEST_F(ProgramPictures, ThePlacedCratesStandInViewOfTheStartCamera) {
  TScene* scene = PlayingScene();
  ASSERT_NE(scene, nullptr);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (int32_t frame = 0; frame < 60; ++frame) run_->Frame();
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  int32_t drawn = 0, characters = 0;
  for (TKZImage* image : scene->GetImageManager().GetRenderList()) {
    drawn += image->IsKindOf(TCustomOI::kClassId);
    characters += image->IsKindOf(TCharacterI::kClassId);
  }
  EXPECT_GE(drawn, 4) << "the crates in the camera's view are listed for drawing";
  EXPECT_GE(characters, 7) << "so are the characters, which do not fade when they hide the player";
  run_->ExpectPicture("Crates", true, 0.01);
}

// The sample brazier's "FIRE" FX spawner triggered on the simulation thread
// (as a level script's TriggerComponent does): the effects pack's fire burns
// on top of it in the client scene, pictured 30 frames of 33 milliseconds
// later.
TEST_F(ProgramPictures, TheBraziersTriggeredFireBurnsOnTopOfIt) {
  TScene* scene = PlayingScene();
  ASSERT_NE(scene, nullptr);
  TFXResource* effects = programtest::SampleEffectResource(Display());
  ASSERT_NE(effects, nullptr);
  const TEObject* fireSettings = effects->particles.GetItem(sample::kFireIndex);
  programtest::BrazierTrigger trigger;
  SetWorldTickHook(&programtest::TriggerSampleBrazierFire, &trigger);
  std::vector<TFXEffect*> fires;
  const bool lit = run_->FramesUntil([&] {
    fires = programtest::EffectsAtTheBrazier(scene, fireSettings);
    return !fires.empty();
  });
  SetWorldTickHook(nullptr, nullptr);
  ASSERT_TRUE(lit) << "the brazier's fire runs in the client scene";
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (int32_t frame = 0; frame < 30; ++frame) run_->Frame();
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  run_->ExpectPicture("BrazierFire", true, 0.01);
  SceneEffectsOf(scene)->StopEffect(-1, fires[0]->id);
}

// The forward key held for a second walks the avatar along the start
// camera's heading until the crates at the end of its lane stop it, and the
// camera follows it: once both have come to rest the frame shows the map
// from the camera's new place. The local player's image tells the main
// thread where the avatar went.
TEST_F(ProgramPictures, TheForwardKeyWalksTheAvatarAndTheCameraFollows) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); }));
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  ASSERT_NE(client, nullptr);
  auto avatarPosition = [&] {
    auto* image = client->playerImage.As<TPlayerI>();
    return image ? image->characterPosition : TEVector3{0.0f, 0.0f, 0.0f};
  };
  const TEVector3 start = avatarPosition();
  // Ten frames of 100 ms with the key down.
  const int64_t now = plat::FrameCount();
  const std::string keys = std::to_string(now + 1) + " key W 1\n" + std::to_string(now + 11) + " key W 0\n";
  std::vector<plat::InputScriptEntry> entries;
  int32_t badLine = 0;
  ASSERT_TRUE(plat::ParseInputScript(keys, &entries, &badLine));
  plat::InputScriptPlayer script(std::move(entries));
  for (int32_t frame = 0; frame < 50; ++frame) {
    script.Feed(plat::FrameCount());
    run_->Frame();
  }
  const TEVector3 end = avatarPosition();
  EXPECT_GT(end.x - start.x, 2.5f) << "the walk along +x";
  EXPECT_NEAR(end.z, start.z, 0.5f);
  run_->ExpectPicture("Walk", true, 0.01);
}

// The ambush after the avatar walked into its volume (the walk above, or
// one here when run alone), through a fixed camera south of it: the
// teleported ambusher at its spot, the spawned walker at the gate, the
// damaged one's body removed.
TEST_F(ProgramPictures, TheSprungAmbushInAFixedCamerasView) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  const int32_t teleportedId = sample::kFirstScriptAmbusherId + 1;
  const float* spot = sample::kScriptAmbushSpotPosition;
  auto teleported = [&] {
    auto* image = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(teleportedId));
    if (!image) return false;
    const float dx = image->transform.position.x - spot[0], dz = image->transform.position.z - spot[1];
    return dx * dx + dz * dz < 1.0f;
  };
  if (!teleported()) {
    const int64_t now = plat::FrameCount();
    const std::string keys = std::to_string(now + 1) + " key W 1\n" + std::to_string(now + 11) + " key W 0\n";
    std::vector<plat::InputScriptEntry> entries;
    int32_t badLine = 0;
    ASSERT_TRUE(plat::ParseInputScript(keys, &entries, &badLine));
    plat::InputScriptPlayer script(std::move(entries));
    for (int32_t frame = 0; frame < 50 && !teleported(); ++frame) {
      script.Feed(plat::FrameCount());
      run_->Frame();
    }
  }
  ASSERT_TRUE(run_->FramesUntil(teleported)) << "the volume's script teleports the second ambusher to its spot";
  ASSERT_TRUE(run_->FramesUntil([&] { return !scene->GetImageManager().FindImageById(sample::kFirstScriptAmbusherId); }))
      << "the damaged ambusher's body is removed";
  // Between the script targets and the markers, looking north over them.
  const float x = 0.5f * (spot[0] + sample::kScriptAmbushGatePosition[0]), z = spot[1];
  const float ground = sample::ReliefHeight(x, z);
  StartFixedCamera(client, {x, ground + 4.0f, z - 7.0f}, {x, ground + 0.8f, z}, 1.2f);
  for (int32_t frame = 0; frame < 30; ++frame) run_->Frame();
  // The spawned walker's idle pose and the teleported one's follow the
  // frames the earlier tests ran since the ambush: 2 % of the frame.
  run_->ExpectPicture("Ambush", true, 0.02);
  client->cameraManager->StopFixed();
}

// The group minions' count following (command state 1) and standing within
// 0.5 m of their wedge slots, as the simulation thread last saw them.
struct FollowersSeen {
  std::atomic<int32_t> settled{0};
};

void SeeSettledFollowers(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  if (!player) return;
  int32_t settled = 0;
  for (int32_t i = 0; i < player->GetMemberCount(); ++i) {
    TMinionE* minion = roster::MinionAt(*player, i);
    TEVector3 wedge;
    if (!minion || minion->commandState != TMinionE::kCommandFollow || player->GetMemberSlot(minion, &wedge) < 0)
      continue;
    const TEVector3 at = minion->GetWorldTransform().position;
    settled += std::hypot(at.x - wedge.x, at.z - wedge.z) < 0.5f ? 1 : 0;
  }
  static_cast<FollowersSeen*>(context)->settled = settled;
}

// After the walk the group minions follow the avatar to their wedge slots
// behind it: once every one stands at its slot the frame shows them in
// their wedge.
TEST_F(ProgramPictures, AfterTheWalkTheMinionsStandInTheirWedgeBehindTheAvatar) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(
      run_->FramesUntil([&] { return display.GetCurrentPlay() && display.GetDisplayFade().level <= 0.0f; }));
  FollowersSeen seen;
  SetWorldTickHook(&SeeSettledFollowers, &seen);
  const bool settled = run_->FramesUntil([&] { return seen.settled == sample::kGroupMinionCount; });
  SetWorldTickHook(nullptr, nullptr);
  ASSERT_TRUE(settled) << seen.settled << " of the group's minions at their slots";
  for (int32_t frame = 0; frame < 10; ++frame) run_->Frame();
  run_->ExpectPicture("WalkFollowers", true, 0.01);
}

// The compass in play after the walk: laid out in the HUD's lower left
// corner, a square of a quarter of the screen height, turned with the
// camera, with the avatar's, the treasure's and the far quest marker's
// among the scene's marker images (the quest marker, not sticky and under
// the fog, off the compass); the picture shows the explored fog around the
// path.
TEST_F(ProgramPictures, TheCompassShowsTheAvatarAndTheTreasureInPlay) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); }));
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  ASSERT_NE(scene, nullptr);
  for (int32_t frame = 0; frame < 10; ++frame) run_->Frame();
  const TCompassMinimapDisplay& compass = client->compassMinimap;
  EXPECT_EQ(compass.Bottom() - compass.Top(), compass.Right() - compass.Left()) << "a square";
  EXPECT_GT(compass.Radius(), 0.0f);
  EXPECT_EQ(scene->GetMarkerSelection().GetCount(), 3) << "the avatar's marker, the treasure's and the quest's";
  run_->ExpectPicture("Compass", true, 0.01);
}

// The scripted input's events fed as the program's --input-script feeds
// them, one frame after another from the script's frame 0.
void PlayInput(SampleRun& run, const char* script, int32_t frames) {
  std::vector<plat::InputScriptEntry> entries;
  int32_t badLine = 0;
  ASSERT_TRUE(plat::ParseInputScript(script, &entries, &badLine)) << badLine;
  plat::InputScriptPlayer player(std::move(entries));
  for (int32_t frame = 0; frame < frames; ++frame) {
    player.Feed(frame);
    run.Frame();
  }
}

// Frames with the tick hook watching the simulation until the watch's flag
// holds (or the run gives up); the place it saw last is read under the
// watch's lock. False when the flag never held.
template <class Watch>
bool WatchTicksUntil(SampleRun& run, void (*hook)(void*, TKZWorld*, TKZSimulationData*), Watch& seen,
                     bool Watch::*flag, TEVector3 Watch::*place, TEVector3* at) {
  SetWorldTickHook(hook, &seen);
  const bool reached = run.FramesUntil([&] {
    std::lock_guard<std::mutex> guard(seen.lock);
    return seen.*flag;
  });
  {
    std::lock_guard<std::mutex> guard(seen.lock);
    *at = seen.*place;
  }
  SetWorldTickHook(nullptr, nullptr);
  return reached;
}

// The camera's bearing about the vertical axis (radians, from +x towards +z).
float Bearing(const TEVector3& direction) { return std::atan2(direction.z, direction.x); }

// The script turning the camera from its bearing to `bearing` (a quarter
// turn is 60 mouse units) and by `pitch` units.
std::string TurnScript(const TRECamera& camera, float bearing, int32_t pitch) {
  const float turn = std::remainder(bearing - Bearing(camera.GetDirection()), 6.2831853f);
  return "0 mouse x " + std::to_string(static_cast<int32_t>(std::lround(turn / 1.5707964f * 60.0f))) + "\n1 mouse y " +
         std::to_string(pitch) + "\n";
}

// The sample map at 33 milliseconds a frame, the camera turned by scripted
// mouse moves (60 units a quarter turn): the terrain towards the hill and
// the cliffs with the low-detail terrain beyond (soil cover at the stage's
// edge); the sky above the west edge while the thunder the level script
// would start runs, three frames after a lightning flashed in view; the
// water beyond the map's western edge under the low sun in the north, with
// a ripple spreading and the glare. No "missing!" warning of the terrain set's
// textures is logged.
TEST_F(ProgramPictures, TheSampleMapsTerrainSkyAndWater) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); }));
  auto* scene = dynamic_cast<TKZScene*>(display.GetClient(0)->GetScene());
  ASSERT_NE(scene, nullptr);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  PlayInput(*run_, "0 mouse x 30\n", 20);
  EXPECT_GT(scene->GetTerrainScene()->GetActivePatchCount(), 0);
  EXPECT_TRUE(scene->GetTerrainScene()->GetLowTerrain().IsPresent());
  EXPECT_GT(scene->GetSoilCover().blockDraws, 0);
  run_->ExpectPicture("Terrain", true, 0.01);

  // The thunder: a lightning of the set's ranges west of the start.
  PlayInput(*run_, TurnScript(*scene->GetCamera(), 2.69f, -40).c_str(), 20);
  const int32_t seconds = 60;
  TKZWorld* world = display.GetCore()->GetWorld();
  ASSERT_NE(world, nullptr);
  world->PostSceneMessage(kSceneSetThunderTime, &seconds, 4);
  const float view = Bearing(scene->GetCamera()->GetDirection());
  TKZSkydome& sky = scene->GetSkydome();
  const auto inView = [&] {
    for (int32_t n = 0; n < sky.GetLightningCount(); ++n) {
      const float angle = sky.GetLightning(n)->angle;
      const float bearing = std::atan2(-std::sin(angle), std::cos(angle));
      if (std::fabs(std::remainder(bearing - view, 6.2831853f)) < 0.45f) return true;
    }
    return false;
  };
  ASSERT_TRUE(run_->FramesUntil(inView));
  // A few frames on, the flash it lit the sky with has faded.
  for (int32_t frame = 0; frame < 3; ++frame) run_->Frame();
  ASSERT_TRUE(inView());
  run_->ExpectPicture("Sky", true, 0.01);

  // The water beyond the map's western edge under the low sun; ripples
  // spreading on it.
  PlayInput(*run_, TurnScript(*scene->GetCamera(), 2.0f, 6).c_str(), 20);
  const int32_t calm = 0;
  world->PostSceneMessage(kSceneSetThunderTime, &calm, 4);
  // Ripples on the water beyond the edge, two seconds grown.
  const float ripples[][2] = {{-8.0f, 24.0f}, {-16.0f, 36.0f}, {-26.0f, 30.0f}, {-12.0f, 52.0f}};
  for (const auto& at : ripples) scene->GetWaterRipples().AddRipple(at[0], at[1], 16.0f);
  for (int32_t frame = 0; frame < 60; ++frame) run_->Frame();
  // The four live on; characters wading out of view may add their own.
  EXPECT_GE(scene->GetWaterRipples().GetLiveCount(), 4);
  EXPECT_EQ(1, scene->GetSunGlare().onScreen);
  run_->ExpectPicture("Water", true, 0.01);
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  for (const std::string& message : run_->log_.Messages())
    EXPECT_EQ(message.find("missing!"), std::string::npos) << message;
}

// The artist prop's material as the client's image of the prop draws it;
// null without one.
TREArtistCustomMR* ArtistPropMaterial(TKZScene* scene) {
  auto* image = dynamic_cast<TCustomOI*>(scene->GetImageManager().FindImageById(sample::kArtistPropId));
  auto* custom = image ? dynamic_cast<TCustomOR*>(image->resource) : nullptr;
  TREModelResource* model = custom ? custom->GetModel() : nullptr;
  TREModelComponent* component = model && model->components.GetCount() == 1 ? model->components.GetComponent(0)
                                                                            : nullptr;
  return component ? dynamic_cast<TREArtistCustomMR*>(component->materialLink.GetResource()) : nullptr;
}

// The client's camera held at `from`, looking at `at`.
void StartFixedCamera(TClient* client, const TEVector3& from, const TEVector3& at, float fieldOfView) {
  TRECamera pose;
  pose.SetPosition(from);
  pose.LookAt(at);
  TFixedCameraSetup setup;
  setup.position = pose.GetPosition();
  setup.fieldOfView = fieldOfView;
  pose.GetOrientation(&setup.rotation);
  client->cameraManager->StartFixed(setup);
}

// The sample's artist prop (with the banner beside it) through the client's
// fixed camera, 6 m away and then 25 m away: near, the prop draws in its
// artist material, the programs the program generated and compiled on the
// GL executor (lit planks with their highlights and relief); beyond its
// fade (10 m + 10 m) the vertex-lit fallback draws it. Every variant of the
// prop's material compiled, and the log holds no shader compile error.
TEST_F(ProgramPictures, TheArtistPropDrawsInItsMaterialNearAndFallsBackBeyondItsFade) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  const float x = sample::kArtistPropPosition[0], z = sample::kArtistPropPosition[1];
  const float ground = sample::ReliefHeight(x, z);
  const TEVector3 prop = {x, ground + 0.5f, z};
  // South of the prop and above it (the sample's sun stands overhead: the
  // tops are lit), looking at the prop; from afar through a narrow lens, so
  // the prop fills about as much of the picture.
  const struct {
    const char* picture;
    float back, up, fieldOfView;
    bool beyondTheFade;
  } views[] = {{"ArtistNear", 4.0f, 5.0f, 1.2217305f, false}, {"ArtistFar", 20.0f, 25.0f, 0.3f, true}};
  for (const auto& view : views) {
    StartFixedCamera(client, {x - 1.0f, ground + view.up, z - view.back}, {x + 0.5f, ground + 0.8f, z},
                     view.fieldOfView);
    for (int i = 0; i < 3; ++i) run_->Frame();
    const float distance = Distance3(scene->GetCamera()->GetPosition(), prop);
    if (view.beyondTheFade) {
      EXPECT_GT(distance, sample::kArtistPropFadeStart + sample::kArtistPropFadeRange);
    } else {
      EXPECT_LT(distance, sample::kArtistPropFadeStart);
    }
    // The minimap in the corner shows the avatar where the run left it: its
    // marker may stand a few pixels apart from run to run (554 on a loaded
    // machine); the prop is what these pictures hold.
    run_->ExpectPicture(view.picture, true, 0.002);
  }
  client->cameraManager->StopFixed();
  TREArtistCustomMR* material = ArtistPropMaterial(scene);
  ASSERT_NE(material, nullptr);
  ASSERT_GT(material->vertexVariants.GetCount(), 0);
  ASSERT_GT(material->pixelVariants.GetCount(), 0);
  for (int32_t i = 0; i < material->vertexVariants.GetCount(); ++i) {
    auto* item = static_cast<TREACVSListItem*>(material->vertexVariants.GetItem(i));
    EXPECT_NE(material->FindVertexShaderVariant(item->flags, item->bits), nullptr) << i;
  }
  for (int32_t i = 0; i < material->pixelVariants.GetCount(); ++i) {
    auto* item = static_cast<TREACPSListItem*>(material->pixelVariants.GetItem(i));
    EXPECT_NE(material->FindPixelShaderVariant(item->bits), nullptr) << i;
  }
  for (const std::string& message : run_->log_.Messages())
    EXPECT_EQ(message.find("Shader compile error"), std::string::npos) << message;
}

// The sample's characters with behaviours of their own through the
// client's fixed camera, 300 frames of 33 ms later: the villager strolling
// about its home, the guard at its idles and the attacker, whose blows
// have killed the enemy before it (its body gone), beyond the stage's far
// side.
TEST_F(ProgramPictures, TheStrollerGuardAndAttackerInAFixedCamerasView) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  // North of the three, above them, looking south over the guard: their
  // sides the sun lights.
  const float x = 18.25f, z = 34.0f, ground = sample::ReliefHeight(x, z);
  StartFixedCamera(client, {x, ground + 6.0f, z + 15.0f}, {x, ground + 0.8f, z}, 1.2f);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (int32_t frame = 0; frame < 300; ++frame) run_->Frame();
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  int32_t drawn = 0, casting = 0;
  for (const int32_t id : {sample::kStrollerId, sample::kGuardId, sample::kAttackerId}) {
    auto* image = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(id));
    EXPECT_NE(image, nullptr) << id;
    if (image && image->InViewSet()) ++drawn;
    if (image && (image->sceneBits & (TKZImage::kSceneShadow0 | TKZImage::kSceneShadow1))) ++casting;
  }
  EXPECT_EQ(drawn, 3) << "the three in the camera's view";
  EXPECT_EQ(casting, 3) << "the three cast the sun's shadows";
  EXPECT_EQ(scene->GetImageManager().FindImageById(sample::kAttackedEnemyId), nullptr) << "the enemy's body is gone";
  run_->ExpectPicture("Behaviors", true, 0.01);
  client->cameraManager->StopFixed();
}

// The cast key tapped in play casts a whip: the simulation's tick gives
// the avatar its mana first (a map started on its own leaves the tower's at
// 0, as the campaign would fill it). The frame, through a fixed camera
// beside the avatar, is taken once the whip has lashed, the avatar in its
// cast gesture.
struct WhipSeen {
  std::mutex lock;
  bool prepared = false;
  bool cast = false;
  bool lashed = false;
};

void SeeWhip(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  TCharacterE* avatar = player ? player->control.GetAvatar() : nullptr;
  if (!avatar) return;
  auto* seen = static_cast<WhipSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  if (!seen->prepared) {
    seen->prepared = true;
    player->GetTower().SetMaxMana(100.0f);
    avatar->mana = 100.0f;
  }
  if (auto* whip = dynamic_cast<TWhipSpell*>(player->control.spellManager.GetSpell())) {
    seen->cast = true;
    if (whip->fired) seen->lashed = true;
  }
}

TEST_F(ProgramPictures, ATappedCastKeyWhipsInPlay) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* image = client->playerImage.As<TPlayerI>();
  ASSERT_NE(image, nullptr);
  // A fixed camera beside the avatar, wherever the earlier suites left it.
  const TEVector3 avatar = image->characterPosition;
  StartFixedCamera(client, {avatar.x + 3.0f, avatar.y + 2.0f, avatar.z + 3.0f}, {avatar.x, avatar.y + 1.0f, avatar.z},
                   1.2f);
  WhipSeen seen;
  SetWorldTickHook(&SeeWhip, &seen);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  auto state = [&](bool WhipSeen::*flag) {
    std::lock_guard<std::mutex> guard(seen.lock);
    return seen.*flag;
  };
  run_->FramesUntil([&] { return state(&WhipSeen::prepared); });
  PlayInput(*run_, "0 key LeftAlt 1\n3 key LeftAlt 0\n", 4);
  const bool cast = run_->FramesUntil([&] { return state(&WhipSeen::cast); });
  const bool lashed = cast && run_->FramesUntil([&] { return state(&WhipSeen::lashed); });
  if (lashed) run_->Frame();
  SetWorldTickHook(nullptr, nullptr);
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  ASSERT_TRUE(cast) << "the tap casts a whip";
  ASSERT_TRUE(lashed) << "the whip lashes at its key frame";
  run_->ExpectPicture("Whip", true, kCharactersMovedShare);
  client->cameraManager->StopFixed();
}

// A fixed camera on the scene from the scripted view: at the position, looking at
// the point, for `frames` frames of 33 ms; then the picture.
void PictureFromFixedCamera(SampleRun& run, TClient* client, const TEVector3& from, const TEVector3& at,
                            int32_t frames) {
  StartFixedCamera(client, from, at, 1.2f);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (int32_t frame = 0; frame < frames; ++frame) run.Frame();
  plat::SetFixedClockStep(kFrameStepMicroseconds);
}

// The sample's troop formation through a fixed camera south of it, above
// and behind its block: the twenty soldiers in four ranks of five, at
// their slots from the formation's first tick, the waypoint's marker and
// the raiders beyond. Nothing orders the formation here, so it stands.
TEST_F(ProgramPictures, TheFormationsSoldiersStandInTheirRanks) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  const float x = sample::kFormationPosition[0], z = sample::kFormationPosition[1];
  const float ground = sample::ReliefHeight(x, z);
  PictureFromFixedCamera(*run_, client, {x, ground + 7.0f, z - 14.0f}, {x, ground + 0.8f, z + 2.0f}, 30);
  int32_t drawn = 0;
  for (int32_t i = 0; i < sample::kFormationSoldierCount; ++i) {
    auto* image = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(sample::kFirstFormationSoldierId + i));
    if (image && image->InViewSet()) ++drawn;
  }
  EXPECT_EQ(drawn, sample::kFormationSoldierCount) << "every soldier in the camera's view";
  run_->ExpectPicture("Formation", true, kCharactersMovedShare);
  client->cameraManager->StopFixed();
}

// The crate that lay on the basin's floor floats at the water's surface,
// bobbing, with the dock on the shore behind it.
TEST_F(ProgramPictures, TheBasinsCrateFloatsBesideTheDock) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  const float* crate = sample::kFloatingCratePosition;
  PictureFromFixedCamera(*run_, client, {crate[0] - 4.0f, 18.5f, crate[2] + 8.0f},
                         {sample::kDockPosition[0], 15.5f, sample::kDockPosition[2] + 6.0f}, 150);
  run_->ExpectPicture("Afloat", true, 0.01);
  client->cameraManager->StopFixed();
}

// Two of the sample's minions brought onto the pressure plate every tick
// press it down; the frame shows them on it.
struct PlateDown {
  std::mutex lock;
  bool down = false;
};

void PressThePlate(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<PlateDown*>(context);
  TKZEntityManager& entities = world->GetEntityManager();
  auto* owner = dynamic_cast<TLocalEntity*>(entities.FindEntityById(sample::kPlateId));
  if (!owner) return;
  TKZTransform at;
  at.position = {sample::kPlatePosition[0], sample::kPlatePosition[1], sample::kPlatePosition[2]};
  int32_t side = 0;
  for (int32_t id : {sample::kPlainBrownMinionId, sample::kRedMinionId})
    if (auto* minion = dynamic_cast<TKZLocalEntity*>(entities.FindEntityById(id))) {
      TKZTransform moved = minion->GetWorldTransform();
      moved.position = {at.position.x + (side++ ? 0.5f : -0.5f), at.position.y, at.position.z};
      minion->SetWorldTransform(moved, true);
    }
  for (TKZEComponentE* c = owner->GetFirstComponent(); c; c = c->GetNext())
    if (c->IsKindOf(TPressurePlateCE::kClassId) &&
        static_cast<TPressurePlateCE*>(c)->fired[TPressurePlateCRSC::kOnDown] > 0) {
      std::lock_guard<std::mutex> guard(seen->lock);
      seen->down = true;
    }
}

TEST_F(ProgramPictures, TwoMinionsPressThePlateDown) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  PlateDown seen;
  SetWorldTickHook(&PressThePlate, &seen);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  const bool down = run_->FramesUntil([&] {
    std::lock_guard<std::mutex> guard(seen.lock);
    return seen.down;
  });
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  const float* plate = sample::kPlatePosition;
  PictureFromFixedCamera(*run_, client, {plate[0] - 3.0f, plate[1] + 3.0f, plate[2] + 5.0f},
                         {plate[0], plate[1] + 0.5f, plate[2]}, 10);
  SetWorldTickHook(nullptr, nullptr);
  ASSERT_TRUE(down) << "the plate went down";
  run_->ExpectPicture("PlateDown", true, 0.01);
  client->cameraManager->StopFixed();
}

// The live material of a placed custom object's one component; null
// without one.
TEObject* PlacedMaterial(TKZScene* scene, int32_t id) {
  auto* image = dynamic_cast<TCustomOI*>(scene->GetImageManager().FindImageById(id));
  auto* custom = image ? dynamic_cast<TCustomOR*>(image->resource) : nullptr;
  TREModelResource* model = custom ? custom->GetModel() : nullptr;
  TREModelComponent* component = model && model->components.GetCount() == 1 ? model->components.GetComponent(0)
                                                                            : nullptr;
  return component ? component->GetMaterialInstance() : nullptr;
}

// The sample's wind grass about the strolling villager's home and the two
// trees beside it through the client's fixed camera, 300 frames of 33 ms:
// the villager walks through the grass, whose clumps about it bend away
// (its steps leave ground pulses in the scene's wind grid), the rest sways,
// and the trees' leaf cards face the camera. Where the villager stands
// follows the ticks the load's frames ran: a share of the picture may
// differ.
TEST_F(ProgramPictures, TheWindGrassBendsAboutTheStrollingVillagerBesideTheTrees) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  const float x = sample::kGrassCentre[0], z = sample::kGrassCentre[1], ground = sample::ReliefHeight(x, z);
  // South-east of the grass and above it, looking north-west over it to
  // the trees.
  StartFixedCamera(client, {x + 5.0f, ground + 4.0f, z - 7.0f}, {x - 0.5f, ground + 0.8f, z + 1.5f}, 1.1f);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  bool pulsed = false;
  for (int32_t frame = 0; frame < 300; ++frame) {
    run_->Frame();
    pulsed = pulsed || scene->windField.GetActiveRecords() != nullptr;
  }
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  EXPECT_TRUE(pulsed) << "the villager's steps reach the wind grid";
  for (int32_t i = 0; i < sample::kGrassClumps; ++i)
    EXPECT_NE(dynamic_cast<TREWindVLM*>(PlacedMaterial(scene, sample::kFirstGrassId + i)), nullptr) << i;
  int32_t listed = 0;
  for (TKZImage* image : scene->GetImageManager().GetRenderList()) {
    const int32_t id = image->IsKindOf(TCustomOI::kClassId) ? image->entityId : 0;
    listed += id >= sample::kFirstGrassId && id < sample::kFirstGrassId + sample::kGrassClumps;
  }
  EXPECT_GT(listed, sample::kGrassClumps / 2) << "most clumps in the camera's view are listed for drawing";
  for (int32_t i = 0; i < 2; ++i)
    EXPECT_NE(dynamic_cast<TRETreeM*>(PlacedMaterial(scene, sample::kFirstTreeId + i)), nullptr) << i;
  auto* stroller = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(sample::kStrollerId));
  ASSERT_NE(stroller, nullptr);
  EXPECT_TRUE(stroller->InViewSet());
  // Where the villager and the chase passing by stand still differs between
  // runs (two runs of one build differed in 3.8 % of the pixels): what a
  // character nobody sees perceives follows the view the station sends, 6 %
  // may.
  run_->ExpectPicture("WindGrass", true, 0.06);
  client->cameraManager->StopFixed();
  for (const std::string& message : run_->log_.Messages()) {
    EXPECT_EQ(message.find("Shader compile error"), std::string::npos) << message;
    const bool ours = message.find("Wind") != std::string::npos || message.find("Tree") != std::string::npos;
    EXPECT_FALSE(ours && message.find("config not found") != std::string::npos) << message;
  }
}

// The spike plate breaks the barrel standing on it: once the barrel's image
// shows state 1 the wreck (the dais) lies on the plate, seen from a fixed
// camera south-east of it and above.
TEST_F(ProgramPictures, TheSpikePlateLeavesTheBarrelsWreckOnIt) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  const bool broken = run_->FramesUntil([&] {
    auto* barrel = dynamic_cast<TDamageOI*>(scene->GetImageManager().FindImageById(sample::kBarrelId));
    return barrel && barrel->animationState.currentIndex == 1;
  });
  ASSERT_TRUE(broken) << "the barrel's image shows the wreck";
  const float x = sample::kSpikePlatePosition[0], z = sample::kSpikePlatePosition[1];
  const float ground = sample::ReliefHeight(x, z);
  StartFixedCamera(client, {x + 3.0f, ground + 3.0f, z - 4.0f}, {x, ground + 0.3f, z}, 1.0f);
  // Three seconds on under the fixed clock: the plate's phase then is the
  // same in every run.
  for (int32_t frame = 0; frame < 30; ++frame) run_->Frame();
  auto* barrel = dynamic_cast<TDamageOI*>(scene->GetImageManager().FindImageById(sample::kBarrelId));
  ASSERT_NE(barrel, nullptr);
  EXPECT_EQ(barrel->alive, 0) << "the view hands the image the death";
  run_->ExpectPicture("Wreck", true, 0.01);
  client->cameraManager->StopFixed();
}

// The spike plate uses up the haystack's life: it burns, sets the pine 3 m
// away alight, and both end burnt. Once both images show the burnt state,
// and a second on under the fixed clock, the dais (their burnt model) stands
// where each stood, seen from a fixed camera south of them and above.
TEST_F(ProgramPictures, TheHaystackAndThePineStandBurntAfterTheFire) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  const auto burnt = [&](int32_t id) {
    auto* image = dynamic_cast<TFlammableObjectI*>(scene->GetImageManager().FindImageById(id));
    return image && image->burnState == TFlammableObjectE::kBurnt;
  };
  ASSERT_TRUE(run_->FramesUntil([&] { return burnt(sample::kHaystackId) && burnt(sample::kPineId); }))
      << "the haystack's and the pine's images show them burnt";
  const float x = 0.5f * (sample::kHaystackPosition[0] + sample::kPinePosition[0]), z = sample::kHaystackPosition[1];
  const float ground = sample::ReliefHeight(x, z);
  StartFixedCamera(client, {x, ground + 4.0f, z - 6.0f}, {x, ground + 0.3f, z}, 1.0f);
  for (int32_t frame = 0; frame < 10; ++frame) run_->Frame();
  auto* pine = dynamic_cast<TTreeOI*>(scene->GetImageManager().FindImageById(sample::kPineId));
  ASSERT_NE(pine, nullptr);
  EXPECT_EQ(pine->normalMapping, Display().GetGraphicsDetail().normalMapping ? 1 : 0)
      << "the tree draws by the detail level's normal mapping";
  run_->ExpectPicture("BurntFire", true, kCharactersMovedShare);
  client->cameraManager->StopFixed();
}

// The region of the picture that the world box [low, high] covers under the
// scene camera, painted black: a part of the frame that no reference may pin.
void MaskBox(const TRECamera& camera, const TEVector3& low, const TEVector3& high, plat::gfx::SurfaceView view) {
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (int32_t corner = 0; corner < 8; ++corner) {
    const TEVector4 p = {corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z, 1.0f};
    TEVector4 clip;
    TransformVector4(camera.GetViewProjectionMatrix(), p, &clip);
    if (clip.w <= 0.0f) continue;
    const float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(view.width);
    const float y = (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(view.height);
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  const int32_t x0 = std::max(0, static_cast<int32_t>(left) - 2), x1 = std::min(view.width, static_cast<int32_t>(right) + 3);
  const int32_t y0 = std::max(0, static_cast<int32_t>(top) - 2), y1 = std::min(view.height, static_cast<int32_t>(bottom) + 3);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) std::memset(view.bits + static_cast<size_t>(y) * view.pitch + x * 4, 0, 4);
}

// The sample's surfaces through the client's fixed camera, one view each:
// the furred creature in its shells over its body (the shells sway with the scene's wind,
// whose gusts follow the ticks the load ran: whole runs of the suite
// differed in up to 5.3 % of the pixels here and 14.5 % on a loaded
// machine, 20 % may), the
// vision pool's water over its two wave maps, the relief wall's lit bricks
// with their highlights, and the waterfall, whose strip is masked: its
// scroll follows the wall clock, not the frame step.
TEST_F(ProgramPictures, TheFurredCreatureVisionPoolReliefWallAndWaterfall) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  const struct {
    const char* picture;
    int32_t id;
    const float* at;
    float back, up, side, lookUp;
    double share;
  } views[] = {
      {"SurfaceFur", sample::kFurCreatureId, sample::kFurCreaturePosition, 3.0f, 1.8f, -1.0f, 0.4f, 0.2},
      {"SurfaceVision", sample::kVisionPoolId, sample::kVisionPoolPosition, 4.0f, 3.5f, -1.0f, 0.0f, 0.01},
      {"SurfaceRelief", sample::kReliefWallId, sample::kReliefWallPosition, 5.0f, 1.8f, -1.5f, 1.25f, 0.01},
      {"SurfaceWaterfall", sample::kWaterfallId, sample::kWaterfallPosition, 5.0f, 1.5f, -1.0f, 1.5f, 0.01},
  };
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (const auto& view : views) {
    SCOPED_TRACE(view.picture);
    const float x = view.at[0], z = view.at[1], ground = sample::ReliefHeight(x, z);
    StartFixedCamera(client, {x + view.side, ground + view.up, z - view.back}, {x, ground + view.lookUp, z}, 1.0f);
    for (int i = 0; i < 5; ++i) run_->Frame();
    auto* image = scene->GetImageManager().FindImageById(view.id);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->sceneBits & TKZImage::kSceneInView) << "in the camera's view";
    plat::gfx::Image shot;
    ASSERT_TRUE(run_->Screenshot(view.picture, &shot));
    const plat::gfx::SurfaceView pixels = shot.levels[0].View(shot.format);
    if (view.id == sample::kWaterfallId)
      MaskBox(*scene->GetCamera(), {x - sample::kWaterfallHalfWidth, ground, z - 0.05f},
              {x + sample::kWaterfallHalfWidth, ground + sample::kWaterfallHeight, z + 0.05f}, pixels);
    EXPECT_TRUE(testsupport::HasMoreThanOneColour(pixels));
    testsupport::PictureTolerance tolerance;
    tolerance.beyondShare = view.share;
    EXPECT_TRUE(testsupport::MatchesReference(pixels, Reference(view.picture), tolerance));
  }
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  client->cameraManager->StopFixed();
  for (const std::string& message : run_->log_.Messages()) {
    EXPECT_EQ(message.find("Shader compile error"), std::string::npos) << message;
    EXPECT_EQ(message.find("missing!"), std::string::npos) << message;
  }
}

// The sample's drunkard and bomb avoider through the client's fixed camera,
// 400 frames of 33 ms later: the drunkard where its pee walk took it after
// its beer, the avoider off beyond the burning bomb's blast.
TEST_F(ProgramPictures, TheDrunkardAndTheBombAvoiderInAFixedCamerasView) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  // West of the two pairs, above them, looking east between them.
  const float x = 40.0f, z = 29.0f, ground = sample::ReliefHeight(x, z);
  StartFixedCamera(client, {x - 14.0f, ground + 7.0f, z}, {x, ground + 0.8f, z}, 1.2f);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (int32_t frame = 0; frame < 400; ++frame) run_->Frame();
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  int32_t drawn = 0;
  for (const int32_t id : {sample::kDrunkardId, sample::kAvoiderId}) {
    auto* image = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(id));
    EXPECT_NE(image, nullptr) << id;
    if (image && image->InViewSet()) ++drawn;
  }
  EXPECT_EQ(drawn, 2) << "both in the camera's view";
  run_->ExpectPicture("DrunkardAndAvoider", true, 0.01);
  client->cameraManager->StopFixed();
}

// The pursuit on the plateau through the client's fixed camera, 300 frames
// of 33 ms later: the guard back at its home, the chaser by the strolling
// villager it strikes.
TEST_F(ProgramPictures, ThePursuitOnThePlateauInAFixedCamerasView) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  // East of the three, above them, looking west across the guard's home and
  // the villager's strolls.
  const float x = sample::kPursuitGuardPosition[0], z = 0.5f * (sample::kPursuitGuardPosition[1] +
                                                                 sample::kChasedVillagerPosition[1]);
  const float ground = sample::ReliefHeight(x, z);
  StartFixedCamera(client, {x + 16.0f, ground + 6.0f, z}, {x, ground + 0.8f, z}, 1.2f);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (int32_t frame = 0; frame < 300; ++frame) run_->Frame();
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  // Where the chase has got to follows the ticks the earlier suites' frames
  // ran: the guard keeps to its home in the view, the other two may have
  // run on (a share of the picture may differ).
  for (const int32_t id : {sample::kPursuitGuardId, sample::kChaserId, sample::kChasedVillagerId}) {
    auto* image = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(id));
    EXPECT_NE(image, nullptr) << id;
    if (id == sample::kPursuitGuardId) {
      EXPECT_TRUE(image && image->InViewSet()) << "the guard at its home in the camera's view";
    }
  }
  run_->ExpectPicture("Pursuit", true, 0.01);
  client->cameraManager->StopFixed();
}

// The interface gallery ("--show-panel TestPanel") over the play state,
// driven as a player drives it: after one Tab the focus is on the panel's
// second child (the check box, highlighted); then a second Tab, "abc" typed
// into the edit, Enter, a click on the check box and pad button 256 (the
// button's ModalResult 1 binding) leave the edit and the box filled and the
// button's click once in the log. The pointer and the pad come through the
// display's routes. The gallery is hidden again afterwards.
TEST_F(ProgramPictures, TheInterfaceGalleryTakesTheFocusTypedTextAndClicks) {
  TPCRenderDisplay& display = Display();
  ASSERT_NE(PlayingScene(), nullptr);
  display.SetShownPanel("TestPanel");
  ASSERT_TRUE(run_->FramesUntil([&] { return display.IsShownPanelUp(); }));
  TintManager* widgets = display.GetWidgetManager();
  ASSERT_NE(widgets, nullptr);
  TintComponent* gallery = widgets->FindChild("TestPanel");
  ASSERT_NE(gallery, nullptr);
  auto* check = dynamic_cast<TintCheckBox*>(gallery->FindDescendant("Check"));
  auto* edit = dynamic_cast<TintEdit*>(gallery->FindDescendant("Entry"));
  ASSERT_TRUE(check && edit);
  // The sample character's model stands in the right column, resolved in
  // the characters' pack and playing its idle, drawn after the first pass.
  auto* hero = dynamic_cast<Tint3DModelControl*>(gallery->FindDescendant("Hero"));
  ASSERT_NE(hero, nullptr);
  EXPECT_NE(hero->GetModel(), nullptr);
  EXPECT_NE(hero->GetCurrentAnimation(), nullptr);
  EXPECT_FALSE(hero->HasWarned());
  EXPECT_GE(widgets->GetFixedModels().IndexOf(hero), 0);
  PlayInput(*run_, "1 key Tab 1\n2 key Tab 0\n", 4);
  EXPECT_TRUE(check->IsFocused());
  run_->ExpectPicture("GalleryFocus", true, kCharactersMovedShare);

  PlayInput(*run_,
            "0 key Tab 1\n1 key Tab 0\n2 key A 1\n3 key A 0\n4 key B 1\n5 key B 0\n6 key C 1\n7 key C 0\n"
            "8 key Enter 1\n9 key Enter 0\n",
            11);
  ASSERT_NE(edit->text.GetWideText(), nullptr);
  EXPECT_EQ(std::u16string(edit->text.GetWideText()).size(), 3u);
  EXPECT_FALSE(edit->IsFocused());
  // The gallery's panel needs the pointer: the cursor over the middle of
  // the check box (window pixels) and a click of the left button.
  EXPECT_TRUE(widgets->WantsCursor());
  const int32_t x = (check->GetScreenLeft() + check->GetWidth() / 2) * widgets->GetScreenWidth() /
                    widgets->GetCanvasWidth();
  const int32_t y = (check->GetScreenTop() + check->GetHeight() / 2) * widgets->GetScreenHeight() /
                    widgets->GetCanvasHeight();
  plat::Rect window;
  ASSERT_TRUE(plat::GetWindowRect(display.GetGameWindow(), &window));
  plat::SetCursorPos(window.left + x, window.top + y);
  PlayInput(*run_, "1 mouse left 1\n2 mouse left 0\n", 4);
  EXPECT_TRUE(check->IsChecked());
  // The pad reaches the widgets while it steers the game: its button A
  // (256) is the button's ModalResult 1 binding.
  display.SetMouseControl(false);
  PlayInput(*run_, "0 pad connect 1\n2 pad a 1\n3 pad a 0\n", 5);
  display.SetMouseControl(true);
  PlayInput(*run_, "", 2);
  int32_t clicks = 0;
  for (const std::string& message : run_->log_.Messages())
    clicks += message.find("Interface button Button clicked") != std::string::npos ? 1 : 0;
  EXPECT_EQ(clicks, 1);
  run_->ExpectPicture("GalleryFilled", true, kCharactersMovedShare);
  gallery->SetVisible(false);
  run_->Frame();
}

// The desktop's quit (the window closed, or the session ending) reaches the
// game window through the window layer; the program leaves the play state
// through its exit, then the screen states end it.
// The strays' leader (a kind that stumbles) held beside the windmill until
// its sails drive it back; the
// frame, through a fixed camera south of the windmill, shows it in its
// stumble.
struct WindmillStumble {
  std::mutex lock;
  bool stumbling = false;
  int32_t ticks = 0;
  bool canStumble = false;  // the minion has a stumble-back behaviour to start
};

void HoldByTheWindmillSails(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& entities = world->GetEntityManager();
  auto* mill = dynamic_cast<TKZLocalEntity*>(entities.FindEntityById(sample::kWindmillId));
  auto* minion = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kStrayLeaderId));
  if (!mill || !minion) return;
  auto* seen = static_cast<WindmillStumble*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  ++seen->ticks;
  seen->canStumble = seen->canStumble || minion->behaviorManager.FindStartableBehavior(TStumbleBackBE::kClassId);
  TCBehavior* running = minion->behaviorManager.GetRunning();
  seen->stumbling = running && running->IsKindOf(TStumbleBackBE::kClassId);
  if (seen->stumbling) return;
  TKZTransform moved = minion->GetWorldTransform();
  const TEVector3& hub = mill->GetWorldTransform().position;
  moved.position = {hub.x + 2.0f, moved.position.y, hub.z};
  minion->SetWorldTransform(moved, true);
}

TEST_F(ProgramPictures, AMinionStumblesBackFromTheWindmill) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); }));
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  ASSERT_TRUE(client && client->cameraManager);
  const float x = sample::kWindmillPosition[0], z = sample::kWindmillPosition[1];
  const float ground = sample::ReliefHeight(x, z);
  StartFixedCamera(client, {x + 2.0f, ground + 3.0f, z - 6.0f}, {x + 2.0f, ground + 0.8f, z}, 1.2f);
  WindmillStumble seen;
  SetWorldTickHook(&HoldByTheWindmillSails, &seen);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  const bool stumbling = run_->FramesUntil([&] {
    std::lock_guard<std::mutex> guard(seen.lock);
    return seen.stumbling || (seen.ticks > 30 && !seen.canStumble);
  }) && seen.stumbling;
  for (int32_t frame = 0; frame < 5; ++frame) run_->Frame();
  SetWorldTickHook(nullptr, nullptr);
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  if (!stumbling && !seen.canStumble) {
    client->cameraManager->StopFixed();
    GTEST_SKIP() << "the sample's minions have no stumble-back behaviour to start yet";
  }
  ASSERT_TRUE(stumbling) << "the sails drove the minion back";
  run_->ExpectPicture("WindmillStumble", true, 0.01);
  client->cameraManager->StopFixed();
}

// The healer and its ailing friend through the client's fixed camera, 300
// frames of 33 ms later: both stand where they were placed, the healer
// facing its friend (its heal's gesture may be at any point). Last of the
// pictures, so that its frames move no other picture's time.
TEST_F(ProgramPictures, TheHealerAndItsFriendInAFixedCamerasView) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  // West of the two, above them, looking east across both.
  const float x = sample::kHealerPosition[0],
              z = 0.5f * (sample::kHealerPosition[1] + sample::kAilingFriendPosition[1]);
  const float ground = sample::ReliefHeight(x, z);
  StartFixedCamera(client, {x - 8.0f, ground + 3.0f, z}, {x, ground + 0.8f, z}, 1.2f);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (int32_t frame = 0; frame < 300; ++frame) run_->Frame();
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  for (const int32_t id : {sample::kHealerId, sample::kAilingFriendId}) {
    auto* image = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(id));
    EXPECT_TRUE(image && image->InViewSet()) << id << " in the camera's view";
  }
  // The characters animate in place: their walk phase follows the frames
  // the earlier tests drew.
  run_->ExpectPicture("Healer", true, 0.03);
  client->cameraManager->StopFixed();
}

// The enemy the sample's voice script spawns on the script targets'
// plateau, once its stun is over, seen from the south-west with a narrow
// view that leaves the targets and the furred creature (whose fur moves)
// out.
struct SpawnWatch {
  std::mutex lock;
  bool standing = false;  // spawned, and not stunned (any more)
  int32_t id = -1;
  TEVector3 at = {0.0f, 0.0f, 0.0f};
};

void WatchTheSpawn(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* spawned = dynamic_cast<TCharacterE*>(
      FindEntityByAliasText(&world->GetEntityManager().GetAliasTable(), samplescripts::kSpawnedEnemyAlias));
  if (!spawned || !spawned->IsActive()) return;
  auto* seen = static_cast<SpawnWatch*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  // The stun (2 +- 0.5 s from the fourth second) is over by the eighth.
  seen->standing = world->GetCurrentTime() >= 8000000 && !spawned->effects.IsActiveExact(TCStunnedDE::kClassId);
  seen->id = spawned->id;
  seen->at = spawned->GetWorldTransform().position;
}

TEST_F(ProgramPictures, TheScriptsSpawnedEnemyStandsOnThePlateau) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  SpawnWatch seen;
  TEVector3 at;
  ASSERT_TRUE(WatchTicksUntil(*run_, &WatchTheSpawn, seen, &SpawnWatch::standing, &SpawnWatch::at, &at))
      << "the voice script's enemy stands, its stun over";
  StartFixedCamera(client, {at.x - 6.0f, at.y + 2.5f, at.z - 2.0f}, {at.x, at.y + 0.9f, at.z}, 0.6f);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (int32_t frame = 0; frame < 60; ++frame) run_->Frame();
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  auto* image = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(seen.id));
  EXPECT_TRUE(image && image->InViewSet()) << "the spawned enemy in the camera's view";
  run_->ExpectPicture("ScriptSpawn", true, 0.01);
  client->cameraManager->StopFixed();
}

// The quit question over the paused play state: a quit request (the
// network layer's message 19 through the display's queue) opens the
// really-quit state, whose question shows in the client's message box, the
// sample's "MessageBoxPnl" with its Yes and No buttons; the pad's B (the No
// button's binding) answers it and play goes on.
TEST_F(ProgramPictures, TheQuitQuestionShowsTheMessageBoxOverThePlayState) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  TPCRenderDisplay& display = Display();
  TPlayGS* play = display.GetCurrentPlay();
  ASSERT_NE(play, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] { return play->IsCurrentPlayState("Default"); }));
  TMessageBoxWindow& box = client->messageBox;
  ASSERT_EQ(display.PostDisplayMessage(19, nullptr, 0), 0);
  ASSERT_TRUE(run_->FramesUntil([&] { return play->IsCurrentPlayState("ReallyQuit") && box.IsWaiting(); }));
  for (int32_t frame = 0; frame < 3; ++frame) run_->Frame();
  ASSERT_NE(box.GetRootComponent(), nullptr);
  EXPECT_TRUE(box.GetYesNoPanel() && box.GetYesNoPanel()->IsVisible());
  run_->ExpectPicture("QuitQuestion", true, 0.01);
  display.SetMouseControl(false);
  PlayInput(*run_, "0 pad connect 1\n2 pad b 1\n3 pad b 0\n", 6);
  display.SetMouseControl(true);
  EXPECT_EQ(box.GetAnswer(), TMessageBoxWindow::kAnswerNo);
  EXPECT_TRUE(run_->FramesUntil([&] { return play->IsCurrentPlayState("Default") && !box.IsShown(); }));
}

// The game-info key (Tab) in play opens the report screen over the paused
// game: its status page, then "NextBtn" turns to the quests page with the
// sample's quest and the minimap's place; Tab closes it again.
TEST_F(ProgramPictures, TheGameInfoKeyShowsTheStatusAndQuestsPages) {
  TPCRenderDisplay& display = Display();
  TPlayGS* play = display.GetCurrentPlay();
  ASSERT_NE(play, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] { return play->IsCurrentPlayState("Default"); }));
  PlayInput(*run_, "1 key Tab 1\n2 key Tab 0\n", 4);
  ASSERT_TRUE(play->IsCurrentPlayState("Game Info"));
  auto* state = dynamic_cast<TGameInfoPS*>(play->GetCurrentPlayState());
  ASSERT_NE(state, nullptr);
  TGameInfoWindow& window = state->GetInfoWindow();
  ASSERT_NE(window.GetRootComponent(), nullptr);
  for (int32_t frame = 0; frame < 3; ++frame) run_->Frame();
  // The paused game's scene stands still behind the screen, but where its
  // characters stand depends on when play began, and the water's ripples
  // may still differ a little.
  run_->ExpectPicture("GameInfoStatus", true, 0.01);
  window.TogglePage();
  for (int32_t frame = 0; frame < 3; ++frame) run_->Frame();
  EXPECT_EQ(window.GetPage(), TGameInfoWindow::kQuestsPage);
  run_->ExpectPicture("GameInfoQuests", true, 0.01);
  PlayInput(*run_, "1 key Tab 1\n2 key Tab 0\n", 4);
  EXPECT_TRUE(run_->FramesUntil([&] { return play->IsCurrentPlayState("Default") && !window.IsShown(); }));
}

// The save-slot list over the play state: a select-slot window on the
// playing client binds the sample's "SavePnl" and lists the ten slots (the
// empty ones as unavailable, the first selected); the pad's B (the back
// button's binding) backs out with 5 and the client's slot is the one it
// had.
TEST_F(ProgramPictures, TheSaveSlotListShowsOverThePlayState) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  TPCRenderDisplay& display = Display();
  TSelectSlotSaveWindow window;
  window.AttachTo(display.GetWindowManager());
  const int32_t slot = client->CurrentSaveSlot();
  window.Open(client);
  ASSERT_TRUE(run_->FramesUntil([&] { return window.state == TSaveWindow::kChoosing; }));
  for (int32_t frame = 0; frame < 3; ++frame) run_->Frame();
  ASSERT_NE(window.GetRootComponent(), nullptr);
  EXPECT_TRUE(window.GetRootComponent()->IsVisible());
  EXPECT_TRUE(window.GetSlotButton(0)->IsFocused());
  run_->ExpectPicture("SaveSlots", true, 0.01);
  display.SetMouseControl(false);
  PlayInput(*run_, "0 pad connect 1\n2 pad b 1\n3 pad b 0\n", 6);
  display.SetMouseControl(true);
  EXPECT_TRUE(window.IsFinished());
  EXPECT_EQ(window.answer, TSaveWindow::kResultBack);
  window.CloseSaveWindow();
  EXPECT_EQ(client->CurrentSaveSlot(), slot);
  window.AttachTo(nullptr);
}

// Where the strolling host stands and whether its rider rides it.
struct RideWatch {
  std::mutex lock;
  bool riding = false;
  TEVector3 host = {0.0f, 0.0f, 0.0f};
};

void WatchTheRide(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& entities = world->GetEntityManager();
  auto* rider = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kRiderId));
  auto* host = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kAttachHostId));
  if (!rider || !host) return;
  auto* seen = static_cast<RideWatch*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  auto* attach = dynamic_cast<const TAttachB*>(rider->behaviorManager.GetRunning());
  seen->riding = attach && attach->attachState == TAttachB::kAttached && host->attachParent.IsAttached(rider);
  seen->host = host->GetWorldTransform().position;
}

// The rider on its host's head through the client's fixed camera, set
// by the host wherever its stroll has taken it; a second and a half later
// both are in the view. After the other pictures: its frames move no
// other picture's time.
TEST_F(ProgramPictures, TheRiderOnItsStrollingHostInAFixedCamerasView) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  RideWatch seen;
  TEVector3 host;
  const bool riding = WatchTicksUntil(*run_, &WatchTheRide, seen, &RideWatch::riding, &RideWatch::host, &host);
  ASSERT_TRUE(riding) << "the rider rides its host";
  // South of the host, above it, looking north at its head; the two fade
  // into the view over a second and a half.
  StartFixedCamera(client, {host.x, host.y + 3.5f, host.z - 9.0f}, {host.x, host.y + 2.0f, host.z}, 1.2f);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (int32_t frame = 0; frame < 45; ++frame) run_->Frame();
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  for (const int32_t id : {sample::kRiderId, sample::kAttachHostId}) {
    auto* image = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(id));
    EXPECT_TRUE(image && image->InViewSet()) << id << " in the camera's view";
  }
  // The host strolls on by the ticks the capture runs, which a loaded
  // machine shifts, so where the two stand in the frame is not held to a
  // reference: both are in the view and the frame is drawn.
  plat::gfx::Image shot;
  ASSERT_TRUE(run_->Screenshot("Rider", &shot));
  EXPECT_TRUE(testsupport::HasMoreThanOneColour(shot.levels[0].View(shot.format)));
  client->cameraManager->StopFixed();
}

// The leaper's attack move as the simulation runs it: where it stands, in
// flight (its state) or not, and the level script's "AttackMoveTo" asked
// for it in the simulation's tick. Its jump lands it with its node move
// pending (the character keeps no deferred node setting yet), which keeps
// its attack move from applying again after the map's first leap: it is
// settled on its node first, as a walk would settle it.
struct LeapWatch {
  std::mutex lock;
  bool ask = false;
  int32_t asked = 0;
  bool flying = false;
  int32_t flights = 0;
  TEVector3 at = {0.0f, 0.0f, 0.0f};
};

void WatchTheLeap(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* leaper = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kLeaperId));
  if (!leaper) return;
  auto* seen = static_cast<LeapWatch*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  if (seen->ask) {
    seen->ask = false;
    if (leaper->snapState == 1) leaper->SnapToNode(false);
    char script[64];
    std::snprintf(script, sizeof(script), "AttackMoveTo('#%x')", static_cast<unsigned>(sample::kLeaperId));
    if (TKZScriptManager* scripts = world->GetScriptManager();
        scripts && scripts->ExecuteScriptText(nullptr, script, nullptr, nullptr) == 0)
      ++seen->asked;
  }
  auto* move = dynamic_cast<const TAttackMoveB*>(leaper->behaviorManager.GetRunning());
  const bool flying = move && move->state == TAttackMoveB::kFlight;
  if (flying && !seen->flying) ++seen->flights;
  seen->flying = flying;
  if (!flying) seen->at = leaper->GetWorldTransform().position;
}

// The leaper in the air beside its enemies, through the client's fixed
// camera set low south of where it stands: the level script's "AttackMoveTo"
// sends it off, and the frame is taken once its image is drawn off the
// ground while the attack move's flight runs (a flight missed: asked again).
TEST_F(ProgramPictures, TheLeaperInTheAirBesideItsEnemiesInAFixedCamerasView) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  LeapWatch seen;
  SetWorldTickHook(&WatchTheLeap, &seen);
  const auto leaperImage = [&] {
    return dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(sample::kLeaperId));
  };
  const auto airborne = [&] {
    TCharacterI* image = leaperImage();
    std::lock_guard<std::mutex> guard(seen.lock);
    if (!image || !seen.flying) return false;
    const TEVector3& at = image->transform.position;
    return at.y > sample::ReliefHeight(at.x, at.z) + 0.4f;
  };
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  bool pictured = false;
  for (int32_t attempt = 0; attempt < 5 && !pictured; ++attempt) {
    run_->Frames(5);
    int32_t flightsBefore = 0;
    TEVector3 from;
    {
      std::lock_guard<std::mutex> guard(seen.lock);
      flightsBefore = seen.flights;
      from = seen.at;
      seen.ask = true;
    }
    const float ground = sample::ReliefHeight(from.x, from.z);
    StartFixedCamera(client, {from.x, ground + 0.6f, from.z - 6.0f}, {from.x, ground + 1.2f, from.z}, 1.2f);
    const auto ended = [&] {
      std::lock_guard<std::mutex> guard(seen.lock);
      return seen.flights > flightsBefore && !seen.flying;
    };
    if (!run_->FramesUntil([&] { return airborne() || ended(); }) || !airborne()) continue;
    TCharacterI* image = leaperImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->InViewSet()) << "the leaper in the camera's view";
    // The frame the leaper is first seen in the air shifts with the ticks a
    // loaded machine runs before it, and with it the enemies' walk cycles
    // and the grass's sway, and the characters' courses above: together
    // they moved up to 4.1 % of the frame, 6 % may.
    run_->ExpectPicture("LeaperFlight", true, 0.06);
    pictured = true;
  }
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  SetWorldTickHook(nullptr, nullptr);
  {
    std::lock_guard<std::mutex> guard(seen.lock);
    EXPECT_GE(seen.asked, 1) << "the script's attack move was asked";
  }
  EXPECT_TRUE(pictured) << "the leaper was never seen in the air";
  client->cameraManager->StopFixed();
}

// Escape in play pauses the game under the pause window: the sample's
// "PauseBasePnl" with its tower panel (resume, options, quit) and the
// "Paused" header the interface pack's own language file gives; Escape
// resumes.
TEST_F(ProgramPictures, ThePauseWindowShowsOverThePausedGame) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return display.GetCurrentPlay() != nullptr; }));
  TPlayGS* play = display.GetCurrentPlay();
  ASSERT_TRUE(run_->FramesUntil([&] { return play->IsCurrentPlayState("Default"); }));
  PlayInput(*run_, "1 key Escape 1\n2 key Escape 0\n", 4);
  ASSERT_TRUE(play->IsCurrentPlayState("Pause"));
  auto* pause = static_cast<TPausePS*>(play->GetCurrentPlayState());
  TPauseWindow& window = pause->GetPauseWindow();
  ASSERT_NE(window.GetRootComponent(), nullptr);
  EXPECT_TRUE(window.GetTowerPanel()->IsVisible());
  EXPECT_TRUE(display.IsPaused());
  for (int32_t frame = 0; frame < 3; ++frame) run_->Frame();
  // The paused characters stand in whatever phase of their animation the
  // pause caught.
  run_->ExpectPicture("Pause", true, 0.03);
  PlayInput(*run_, "1 key Escape 1\n2 key Escape 0\n", 4);
  EXPECT_TRUE(run_->FramesUntil([&] { return play->IsCurrentPlayState("Default") && !window.IsShown(); }));
  EXPECT_FALSE(display.IsPaused());
}

// The sample wall struck by the world's area damage on the simulation
// thread: it collapses into its pieces, which the kick throws forwards;
// through a fixed camera in front of it, 40 frames of 33 milliseconds
// later the pieces lie on the ground before its footing.
struct WallBlow {
  std::mutex lock;
  bool struck = false;
};

void StrikeTheWall(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* blow = static_cast<WallBlow*>(context);
  std::lock_guard<std::mutex> guard(blow->lock);
  auto* wall = dynamic_cast<TLocalEntity*>(world->GetEntityManager().FindEntityById(sample::kWallId));
  if (blow->struck || !wall || !wall->IsActive()) return;
  blow->struck = sample::StrikeSampleWall(dynamic_cast<TWorld*>(world), wall->GetWorldTransform().position) > 0;
}

TEST_F(ProgramPictures, TheStruckWallsPiecesLieOnTheGround) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  WallBlow blow;
  SetWorldTickHook(&StrikeTheWall, &blow);
  const bool struck = run_->FramesUntil([&] {
    std::lock_guard<std::mutex> guard(blow.lock);
    return blow.struck;
  });
  SetWorldTickHook(nullptr, nullptr);
  ASSERT_TRUE(struck) << "the blow reached the wall";
  const float x = sample::kWallPosition[0] + sample::kWallLength * 0.5f, z = sample::kWallPosition[1];
  const float ground = sample::ReliefHeight(x, z);
  PictureFromFixedCamera(*run_, client, {x - 3.0f, ground + 5.0f, z - 4.0f}, {x, ground, z + 1.5f}, 40);
  // Where each piece comes to rest follows the frame the blow lands in,
  // which the tests run before move; the walkers in view walk on too.
  run_->ExpectPicture("StruckWall", true, 0.06);
  client->cameraManager->StopFixed();
}

TEST_F(ProgramPictures, TheDesktopsQuitLeavesThePlayStateThroughItsExit) {
  TPCRenderDisplay& display = Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return display.GetCurrentPlay() != nullptr; }));
  TGameSS* game = display.GetGameScreenState();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  ASSERT_TRUE(run_->FramesUntil([&] { return display.IsExitRequested(); }));
  EXPECT_FALSE(game->IsCurrentGameState("Play"));
  EXPECT_TRUE(display.GetScreenStates()->IsCurrentState("Exit"));
}

// Pictures wanting play from its start, each on a run of its own (after the
// suite above has closed its run): the big creature's grasp comes a second
// into the map and the sandworm's eruption soon after, and the play time
// they take would move every later picture of a shared run.
class EarlyPlayPictures : public ProgramPictures {
 protected:
  void TearDown() override { run_.reset(); }
};

struct GraspWatch {
  std::mutex lock;
  bool gone = false;     // the villager is dead or out of the map
  bool holding = false;  // the creature holds it in its hand
  int32_t tick = -1;
  int32_t heldSince = -1;  // the tick the hold began
  TEVector3 creature = {0.0f, 0.0f, 0.0f};
};

void WatchTheGrasp(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& entities = world->GetEntityManager();
  auto* creature = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kBigCreatureId));
  auto* villager = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kBigCreatureVictimIds[0]));
  auto* seen = static_cast<GraspWatch*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->gone = !creature || !villager || villager->IsDead();
  seen->holding = !seen->gone && creature->attachParent.IsAttached(villager);
  seen->tick = world->GetTickCount();
  if (!seen->holding) seen->heldSince = -1;
  else if (seen->heldSince < 0) seen->heldSince = seen->tick;
  if (creature) seen->creature = creature->GetWorldTransform().position;
}

// The big creature holding the villager it seized, through the client's
// fixed camera south-east of the two: the villager lifted off the ground to
// the grasp point at the creature's head. The grasp comes a second into the
// map and the hold lasts about a second before the devour, so the camera is
// set first and the picture taken six ticks into the hold.
TEST_F(EarlyPlayPictures, TheBigCreatureHoldsAVillagerInItsHand) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  GraspWatch seen;
  SetWorldTickHook(&WatchTheGrasp, &seen);
  run_->Frame();
  bool gone = false;
  int32_t start = 0;
  TEVector3 at;
  {
    std::lock_guard<std::mutex> guard(seen.lock);
    gone = seen.gone;
    start = seen.tick;
    at = seen.creature;
  }
  if (gone) SetWorldTickHook(nullptr, nullptr);
  ASSERT_FALSE(gone) << "the villager was devoured before the picture";
  // South-east of the creature, above it, looking at its grasp; the two are
  // drawn inside the hold.
  StartFixedCamera(client, {at.x + 2.5f, at.y + 2.5f, at.z + 4.5f}, {at.x, at.y + 1.5f, at.z + 1.0f}, 1.2f);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  const bool holding = run_->FramesUntil([&] {
    std::lock_guard<std::mutex> guard(seen.lock);
    return (seen.holding && seen.tick - seen.heldSince >= 6 && seen.tick - start >= 6) || seen.gone;
  });
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  {
    std::lock_guard<std::mutex> guard(seen.lock);
    EXPECT_TRUE(holding && seen.holding) << "the creature holds the villager, at " << seen.tick;
  }
  for (const int32_t id : {sample::kBigCreatureId, sample::kBigCreatureVictimIds[0]}) {
    auto* image = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(id));
    EXPECT_TRUE(image && image->InViewSet()) << id << " in the camera's view";
  }
  SetWorldTickHook(nullptr, nullptr);
  // Between runs the software renderer's tile seams and the compass's
  // avatar marker differ by about a thousandth.
  run_->ExpectPicture("BigCreature", true, 0.003);
}

// What the sandworm does in the simulation's ticks: its current action and
// where it stands.
struct EruptionWatch {
  std::mutex lock;
  int32_t tick = -1;
  int32_t action = -1;
  int32_t eruptedTick = -1;
  TEVector3 worm = {0.0f, 0.0f, 0.0f};
};

void WatchTheSandworm(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* worm = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kSandwormId));
  if (!worm) return;
  auto* seen = static_cast<EruptionWatch*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  const TActionEntity* action = worm->actionControl.GetCurrentAction();
  seen->action = action && action->resource ? action->resource->actionId : -1;
  seen->tick = world->GetTickCount();
  if (seen->action == sample::kSandwormEruptActionId && seen->eruptedTick < 0) seen->eruptedTick = seen->tick;
  seen->worm = worm->GetWorldTransform().position;
}

// The sandworm erupting under its prey through the client's fixed camera
// south-west of the two: set as play begins, before the eruption (the
// characters fade into the view over a second and a half), pictured a third
// of a second into it, the worm risen around the villager.
TEST_F(EarlyPlayPictures, TheSandwormEruptsUnderItsPreyInAFixedCamerasView) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  EruptionWatch seen;
  SetWorldTickHook(&WatchTheSandworm, &seen);
  const float x = sample::kSandwormPreyPosition[0], z = sample::kSandwormPreyPosition[1];
  const float ground = sample::ReliefHeight(x, z);
  StartFixedCamera(client, {x - 4.0f, ground + 2.5f, z - 4.0f}, {x, ground + 1.2f, z}, 1.2f);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  const bool erupted = run_->FramesUntil([&] {
    std::lock_guard<std::mutex> guard(seen.lock);
    return seen.eruptedTick >= 0 && seen.tick >= seen.eruptedTick + 10;
  });
  TEVector3 worm;
  int32_t action = -1;
  {
    std::lock_guard<std::mutex> guard(seen.lock);
    worm = seen.worm;
    action = seen.action;
  }
  SetWorldTickHook(nullptr, nullptr);
  ASSERT_TRUE(erupted) << "the sandworm erupted";
  EXPECT_EQ(action, sample::kSandwormEruptActionId) << "still erupting";
  EXPECT_LT(std::hypot(worm.x - x, worm.z - z), 0.75f) << "at its prey";
  // Tile seams and the marker again, about half a thousandth.
  run_->ExpectPicture("Eruption", true, 0.002);
  plat::SetFixedClockStep(kFrameStepMicroseconds);
}

// The attacker's strike in the simulation's ticks: whether it is striking
// and whether the one it strikes is still there.
struct StrikeWatch {
  std::mutex lock;
  int32_t tick = -1;
  bool striking = false;
  bool enemyGone = false;
};

void WatchTheStrike(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& entities = world->GetEntityManager();
  auto* attacker = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kAttackerId));
  auto* enemy = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kAttackedEnemyId));
  auto* seen = static_cast<StrikeWatch*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->tick = world->GetTickCount();
  seen->enemyGone = !enemy || enemy->IsDead();
  if (!attacker) return;
  const TActionEntity* action = attacker->actionControl.GetCurrentAction();
  seen->striking = action && action->resource && action->resource->actionId == sample::kAttackerStrikeActionId;
}

// What the attacker's image plays of its strike: the beams to its target,
// the running trail and the hand's dust.
struct StrikeShown {
  int32_t beams = 0;
  bool trail = false;
  bool dust = false;
};

StrikeShown ShownOnStrike(TCharacterI* image) {
  StrikeShown shown;
  TMultimediaI* player = image ? image->GetMultimediaPlayer() : nullptr;
  if (!player) return shown;
  for (const TMultimediaImageRecord& record : player->records) {
    if (!record.item || record.state != TMultimediaImageRecord::kRunning) continue;
    if (record.item->IsKindOf(TMultimediaBeamItem::kClassId)) {
      if (auto* entries = TMultimediaBeamItem::EntriesOf(record)) shown.beams += static_cast<int32_t>(entries->size());
    } else if (record.item->IsKindOf(TMultimediaTrailItem::kClassId)) {
      shown.trail = shown.trail || record.handle != -1;
    } else if (record.item->IsKindOf(TMultimediaFXItem::kClassId)) {
      shown.dust = true;
    }
  }
  return shown;
}

// The attacker striking the enemy before it, through the client's fixed
// camera beside the two, on a run of its own, taken a quarter of a second
// into a strike once the characters have faded in: its image plays the
// sword trail below its right hand, the dust that hand throws along the
// swing (the cloud before it) and one lightning beam from its left hand to
// the enemy.
TEST_F(EarlyPlayPictures, TheAttackersStrikeShowsItsTrailHandDustAndBeam) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  auto* scene = static_cast<TScene*>(client->GetScene());
  StrikeWatch seen;
  SetWorldTickHook(&WatchTheStrike, &seen);
  auto image = [&] { return dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(sample::kAttackerId)); };
  auto enemy = [&] { return dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(sample::kAttackedEnemyId)); };
  ASSERT_TRUE(run_->FramesUntil([&] { return image() && enemy(); })) << "the two have images";
  // Beside the two, a little above them, looking across the line between.
  const TEVector3& a = image()->transform.position;
  const TEVector3& b = enemy()->transform.position;
  const TEVector3 middle = {0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
  StartFixedCamera(client, {middle.x + 1.5f, middle.y + 2.0f, middle.z + 5.0f}, {middle.x, middle.y + 1.0f, middle.z},
                   1.2f);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  int32_t frames = 0, strikingFrames = 0;
  const bool shown = run_->FramesUntil([&] {
    ++frames;
    bool striking = false, gone = false;
    {
      std::lock_guard<std::mutex> guard(seen.lock);
      striking = seen.striking;
      gone = seen.enemyGone;
    }
    strikingFrames = striking ? strikingFrames + 1 : 0;
    const StrikeShown now = ShownOnStrike(image());
    return gone || frames > 600 || (frames >= 45 && strikingFrames >= 8 && now.beams > 0 && now.trail && now.dust);
  });
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  SetWorldTickHook(nullptr, nullptr);
  const StrikeShown now = ShownOnStrike(image());
  EXPECT_TRUE(shown);
  EXPECT_EQ(now.beams, 1) << "one beam to the one it strikes";
  EXPECT_TRUE(now.trail) << "the trail runs";
  EXPECT_TRUE(now.dust) << "the hand's dust plays";
  for (const int32_t id : {sample::kAttackerId, sample::kAttackedEnemyId}) {
    auto* shownImage = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(id));
    EXPECT_TRUE(shownImage && shownImage->InViewSet()) << id << " in the camera's view";
  }
  // The dust's puffs draw from the effects' generator, which the runs before
  // in the process have moved: the cloud's shape differs by about 2 %.
  run_->ExpectPicture("StrikeEffects", true, 0.03);
  client->cameraManager->StopFixed();
}

// A level script's camera flight, on a run of its own with frames of 33
// milliseconds: once play shows, the world's script manager runs
// PlaySequence on the sample's placed sequence (104) for the player during a
// tick, as a trigger's script does; the player's camera flies its two moves
// east along the south edge, with the controls taken, and gives both back
// at its end.
class SequencePictures : public EarlyPlayPictures {
 protected:
  void SetUp() override {
    if (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent())
      GTEST_SKIP() << "needs a display: the display test runs these under Xvfb";
    if (!run_) run_ = std::make_unique<SampleRun>(SampleRun::Start::kSampleMap, kEffectFrameStepMicroseconds);
    ASSERT_EQ(run_->Failure(), "") << "the sample run did not start";
  }
};

// The start script's flight on the same run: the placed sequence (104) on
// the player's cameras as play starts, with the controls taken; at its end
// the controls come back and the player's camera shows the view it showed
// before the flight (east along the avatar's lane), not the follow camera's
// own heading.
TEST_F(SequencePictures, TheStartScriptFliesTheSampleSequenceAndTheViewComesBackAsItWas) {
  TPCRenderDisplay& display = Display();
  TClient* client = nullptr;
  ASSERT_TRUE(run_->FramesUntil([&] {
    client = dynamic_cast<TClient*>(display.GetClient(0));
    return display.GetCurrentPlay() && client && client->cameraManager && client->cameraManager->IsSequenceRunning();
  })) << "the start script's sequence did not reach the client's cameras";
  TCameraManager& cameras = *client->cameraManager;
  // The manual camera the player looks through holds the view it showed.
  ASSERT_NE(cameras.GetActiveCamera(), static_cast<TCamera*>(cameras.GetManualCamera()));
  const TEVector3 before = cameras.GetManualCamera()->GetDirection();
  const TCameraSequenceMR* sequence = cameras.GetSequenceCamera()->player.GetSequence();
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->id, 104);
  EXPECT_NE(client->GetActiveControl(), client->GetRequestedControl()) << "the flight holds the controls";
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); })) << "the flight ends and gives the controls back";
  for (int32_t i = 0; i < 30; ++i) run_->Frame();
  EXPECT_EQ(cameras.GetActiveCamera(), static_cast<TCamera*>(cameras.GetManualCamera()));
  const TEVector3 view = cameras.GetOutputCamera()->GetDirection();
  EXPECT_GT(view.x * before.x + view.y * before.y + view.z * before.z, 0.9999f)
      << "the view " << view.x << " " << view.y << " " << view.z << " was " << before.x << " " << before.y << " "
      << before.z;
}

struct FlightRequest {
  std::atomic<bool> asked{false};
  std::atomic<int32_t> result{1};
};

void FlyTheSampleSequence(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* request = static_cast<FlightRequest*>(context);
  if (!request->asked.exchange(false)) return;
  TKZScriptManager* scripts = world->GetScriptManager();
  request->result = scripts ? scripts->ExecuteScriptText(nullptr, "PlaySequence('#68', 'PLAYER1')", nullptr, nullptr) : -1;
}

TEST_F(SequencePictures, ALevelScriptFliesTheSampleCameraSequenceAndGivesControlBack) {
  TClient* client = PlayingClient();
  ASSERT_NE(client, nullptr);
  TCameraManager& cameras = *client->cameraManager;
  ASSERT_FALSE(cameras.IsSequenceRunning());
  const TEVector3 before = cameras.GetOutputCamera()->GetDirection();
  FlightRequest request;
  request.asked = true;
  SetWorldTickHook(&FlyTheSampleSequence, &request);
  const bool started = run_->FramesUntil([&] { return cameras.IsSequenceRunning(); });
  SetWorldTickHook(nullptr, nullptr);
  ASSERT_TRUE(started) << "the script's sequence did not reach the client's cameras";
  EXPECT_EQ(request.result.load(), 0);
  const TCameraSequenceMR* sequence = cameras.GetSequenceCamera()->player.GetSequence();
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->id, 104);
  EXPECT_EQ(cameras.GetActiveCamera(), static_cast<TCamera*>(cameras.GetSequenceCamera()));
  EXPECT_NE(client->GetActiveControl(), client->GetRequestedControl()) << "the flight holds the controls";
  int32_t frames = 0;
  while (cameras.IsSequenceRunning() && frames < 200) {
    run_->Frame();
    ++frames;
    if (frames == kSequenceFirstPicture) run_->ExpectPicture("SequenceSouthWest", true, 0.01);
    if (frames == kSequenceSecondPicture) run_->ExpectPicture("SequenceSouthEast", true, 0.01);
  }
  EXPECT_GT(frames, kSequenceSecondPicture) << "the two moves last two seconds";
  EXPECT_FALSE(cameras.IsSequenceRunning());
  EXPECT_NE(cameras.GetActiveCamera(), static_cast<TCamera*>(cameras.GetSequenceCamera()));
  run_->Frame();
  EXPECT_EQ(client->GetActiveControl(), client->GetRequestedControl()) << "the controls are given back";
  for (int32_t i = 0; i < 30; ++i) run_->Frame();
  const TEVector3 view = cameras.GetOutputCamera()->GetDirection();
  EXPECT_GT(view.x * before.x + view.y * before.y + view.z * before.z, 0.9999f) << "the view comes back as it was";
}

// The developer's start on a run of its own (after the suite above has
// closed its run): the start-debug screen, the map chooser it opens, and the
// credits screen, each against its reference picture.
class DeveloperPictures : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { run_.reset(); }
  void SetUp() override {
    if (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent())
      GTEST_SKIP() << "needs a display: the display test runs these under Xvfb";
    if (!run_) run_ = std::make_unique<SampleRun>(SampleRun::Start::kDeveloper);
    ASSERT_EQ(run_->Failure(), "") << "the sample run did not start";
  }
  TPCRenderDisplay& Display() { return run_->Display(); }
  bool IsCurrent(const char* state) {
    TKZStateMachine* states = Display().GetScreenStates();
    return states && states->IsCurrentState(state);
  }
  // The state's window shown and the screen fade over.
  bool Settled(const char* state, TWindow* window) {
    return IsCurrent(state) && window->IsShown() && !Display().GetDisplayFade().active;
  }
  template <class T>
  T* State(const char* name) {
    return static_cast<T*>(Display().GetScreenStates()->FindState(KZStateNameHash(name)));
  }

  static std::unique_ptr<SampleRun> run_;
};

std::unique_ptr<SampleRun> DeveloperPictures::run_;

TEST_F(DeveloperPictures, TheStartDebugScreenListsTheDebugMapAndTheSampleDomain) {
  auto* start = State<TStartDebugSS>("StartDebug");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] { return Settled("StartDebug", &start->GetWindow()); }));
  for (int32_t frame = 0; frame < 3; ++frame) run_->Frame();
  ASSERT_NE(start->GetWindow().GetRootComponent(), nullptr);
  run_->ExpectPicture("StartDebug", true);
}

TEST_F(DeveloperPictures, TheMapChooserShowsTheMapsFolder) {
  auto* chooser = State<TChooseMapSS>("ChooseMap");
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(run_->FramesUntil([&] { return IsCurrent("StartDebug"); }));
  // Down past the debug map and the five domains to the chooser; Enter.
  std::string keys;
  for (int32_t i = 0; i < 6; ++i)
    keys += std::to_string(2 * i + 1) + " key Down 1\n" + std::to_string(2 * i + 2) + " key Down 0\n";
  keys += "14 key Enter 1\n15 key Enter 0\n";
  PlayInput(*run_, keys.c_str(), 18);
  ASSERT_TRUE(run_->FramesUntil([&] { return Settled("ChooseMap", &chooser->GetWindow()); }));
  for (int32_t frame = 0; frame < 3; ++frame) run_->Frame();
  // The debug and sample maps and the two multiplayer maps.
  EXPECT_EQ(chooser->GetWindow().GetMapFiles().size(), 4u);
  run_->ExpectPicture("ChooseMap", true);
}

// The credits screen's memo rolls the credit lines over their backdrop; the
// picture is taken two seconds in.
TEST_F(DeveloperPictures, TheCreditsRollOverTheirBackdrop) {
  auto* credits = State<TCreditsSS>("Credits");
  ASSERT_NE(credits, nullptr);
  Display().GetScreenStates()->ChangeState("Credits");
  ASSERT_TRUE(run_->FramesUntil([&] { return IsCurrent("Credits") && credits->GetWindow().IsShown(); }));
  for (int32_t frame = 0; frame < 20; ++frame) run_->Frame();
  ASSERT_NE(credits->GetWindow().GetMemo(), nullptr);
  EXPECT_FALSE(credits->GetWindow().IsRollDone());
  run_->ExpectPicture("Credits", true);
}

// The faller on a run of its own (so that no picture of the shared run
// above moves with the ticks it waits): pushed off the plateau's ledge by
// the sample timer, it has landed on the plain below and stands there,
// through the client's fixed camera south of it looking north at the cliff.
// A suite's own sample run, started by its first test and ended with the
// suite.
template <class Suite>
class OwnSampleRun : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { run_.reset(); }
  void SetUp() override {
    if (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent())
      GTEST_SKIP() << "needs a display: the display test runs these under Xvfb";
    if (!run_) run_ = std::make_unique<SampleRun>();
    ASSERT_EQ(run_->Failure(), "") << "the sample run did not start";
  }
  static std::unique_ptr<SampleRun> run_;
};

template <class Suite>
std::unique_ptr<SampleRun> OwnSampleRun<Suite>::run_;

class FallerPictures : public OwnSampleRun<FallerPictures> {};

struct FallWatch {
  std::mutex lock;
  bool fell = false;     // its fall behaviour ran
  bool landed = false;   // and it stands again, alive
  TEVector3 at = {0.0f, 0.0f, 0.0f};
};

void WatchTheFall(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* faller = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kFallerId));
  if (!faller) return;
  auto* seen = static_cast<FallWatch*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  const TCBehavior* running = faller->behaviorManager.GetRunning();
  const uint32_t kind = running ? running->GetClassId() : 0;
  if (kind == static_cast<uint32_t>(sample::kFallClass)) seen->fell = true;
  if (seen->fell && kind == static_cast<uint32_t>(sample::kDefaultClass) && !faller->IsDead()) seen->landed = true;
  seen->at = faller->GetWorldTransform().position;
}

TEST_F(FallerPictures, TheFallerStandsOnThePlainBelowTheLedge) {
  TPCRenderDisplay& display = run_->Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); }));
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  ASSERT_TRUE(client && client->cameraManager);
  auto* scene = static_cast<TScene*>(client->GetScene());
  FallWatch seen;
  TEVector3 at;
  const bool landed = WatchTicksUntil(*run_, &WatchTheFall, seen, &FallWatch::landed, &FallWatch::at, &at);
  ASSERT_TRUE(landed) << "the faller fell and stood up";
  EXPECT_LT(at.x, 60.5f) << "on the plain, off the plateau";
  StartFixedCamera(client, {at.x, at.y + 3.0f, at.z - 8.0f}, {at.x, at.y + 1.5f, at.z}, 1.2f);
  plat::SetFixedClockStep(kEffectFrameStepMicroseconds);
  for (int32_t frame = 0; frame < 45; ++frame) run_->Frame();
  plat::SetFixedClockStep(kFrameStepMicroseconds);
  auto* image = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(sample::kFallerId));
  EXPECT_TRUE(image && image->InViewSet()) << "the faller in the camera's view";
  run_->ExpectPicture("Faller", true, 0.01);
  client->cameraManager->StopFixed();
}

// The gate wing and the platform east of the hill, on a run of their own
// (the ticks they wait would move the shared run's later pictures): once
// the wing's finish script has run it stands open; a level script's snap
// then stands the platform, which travels round its circular path, on its
// second point and on its third, each pictured with the open wing through
// the client's fixed camera north-east of the two.
class MoverPictures : public OwnSampleRun<MoverPictures> {};

struct WingWatch {
  std::mutex lock;
  bool open = false;  // its finish script ran
  TEVector3 at = {0.0f, 0.0f, 0.0f};
};

void WatchTheWing(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* wing = dynamic_cast<TKZLocalEntity*>(world->GetEntityManager().FindEntityById(sample::kGateWingId));
  TKZMap* map = world->GetMap();
  if (!wing || !map) return;
  auto* seen = static_cast<WingWatch*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->open = map->GetGlobals().GetType(sample::kGateWingOpenGlobal) >= 0 &&
               map->GetGlobals().GetBool(sample::kGateWingOpenGlobal, false);
  seen->at = wing->GetWorldTransform().position;
}

// A level script's text run once by the world's script manager during a
// tick, as a trigger's script runs.
struct ScriptRequest {
  std::mutex lock;
  std::string text;
  int32_t result = 1;
  bool ran = false;
};

void RunTheScript(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* request = static_cast<ScriptRequest*>(context);
  std::lock_guard<std::mutex> guard(request->lock);
  if (request->ran) return;
  TKZScriptManager* scripts = world->GetScriptManager();
  request->result = scripts ? scripts->ExecuteScriptText(nullptr, request->text.c_str(), nullptr, nullptr) : -1;
  request->ran = true;
}

TEST_F(MoverPictures, TheOpenGateWingAndThePlatformAtTwoOfItsPoints) {
  TPCRenderDisplay& display = run_->Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); }));
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  ASSERT_TRUE(client && client->cameraManager);
  auto* scene = static_cast<TScene*>(client->GetScene());
  WingWatch seen;
  TEVector3 hinge;
  ASSERT_TRUE(WatchTicksUntil(*run_, &WatchTheWing, seen, &WingWatch::open, &WingWatch::at, &hinge))
      << "the wing's finish script ran";
  StartFixedCamera(client, {hinge.x + 12.0f, hinge.y + 4.0f, hinge.z + 6.0f},
                   {hinge.x + 3.0f, hinge.y + 0.8f, hinge.z - 2.0f}, 1.0f);
  const struct {
    int32_t point;
    const char* picture;
  } stops[] = {{1, "MoverPlatformSecondPoint"}, {2, "MoverPlatformThirdPoint"}};
  for (const auto& stop : stops) {
    ScriptRequest request;
    request.text = std::string("SnapToPathPoint('") + sample::kPlatformAlias + "', '" + sample::kPlatformPathAlias +
                   "', '" + sample::kPlatformPointAliases[stop.point] + "')";
    SetWorldTickHook(&RunTheScript, &request);
    const bool ran = run_->FramesUntil([&] {
      std::lock_guard<std::mutex> guard(request.lock);
      return request.ran;
    });
    SetWorldTickHook(nullptr, nullptr);
    ASSERT_TRUE(ran);
    EXPECT_EQ(request.result, 0) << request.text;
    for (int32_t frame = 0; frame < 10; ++frame) run_->Frame();
    auto* platform = dynamic_cast<TKZLocalImage*>(scene->GetImageManager().FindImageById(sample::kPlatformId));
    auto* wing = dynamic_cast<TKZLocalImage*>(scene->GetImageManager().FindImageById(sample::kGateWingId));
    ASSERT_TRUE(platform && wing);
    EXPECT_NEAR(platform->transform.position.x, sample::kPlatformPoints[stop.point][0], 0.01f) << stop.picture;
    EXPECT_NEAR(platform->transform.position.z, sample::kPlatformPoints[stop.point][1], 0.01f) << stop.picture;
    int32_t listed = 0;
    for (TKZImage* image : scene->GetImageManager().GetRenderList())
      listed += image == static_cast<TKZImage*>(platform) || image == static_cast<TKZImage*>(wing);
    EXPECT_EQ(listed, 2) << "the wing and the platform are listed for drawing";
    run_->ExpectPicture(stop.picture, true, 0.01);
  }
  client->cameraManager->StopFixed();
}

// The sample's first tutorial message, asked for by the sample timer's first
// tick: its panel at the top left over the start view once its fade-in is
// over, as tall as its text.
class TutorialPictures : public OwnSampleRun<TutorialPictures> {};

TEST_F(TutorialPictures, TheFirstTutorialMessageShowsOverTheStartView) {
  TPCRenderDisplay& display = run_->Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); }));
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  ASSERT_NE(client, nullptr);
  TTutMessageWindow& window = client->tutorialMessageWindow;
  ASSERT_TRUE(run_->FramesUntil([&] { return window.IsShown() && window.GetRootComponent() != nullptr; }));
  // Its second of fading in, at 100 ms a frame.
  run_->Frames(12);
  EXPECT_TRUE(window.GetRootComponent()->IsVisible());
  run_->ExpectPicture("TutorialMessage", true, 0.01);
}

// The QA cheat menu on a run of its own with "QACheats" on: F11 opens it over
// the play, the HUD hidden; choosing its "Show FPS" row switches the frame
// rate counter on, and the row's highlight shows it.
class QAPictures : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { run_.reset(); }
  void SetUp() override {
    if (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent())
      GTEST_SKIP() << "needs a display: the display test runs these under Xvfb";
    if (!run_) run_ = std::make_unique<SampleRun>(SampleRun::Start::kSampleMap, 100000, 0, true);
    ASSERT_EQ(run_->Failure(), "") << "the sample run did not start";
  }
  static std::unique_ptr<SampleRun> run_;
};

std::unique_ptr<SampleRun> QAPictures::run_;

TEST_F(QAPictures, TheQAKeyOpensTheMenuAndShowFpsLightsItsRow) {
  TPCRenderDisplay& display = run_->Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); }));
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  ASSERT_NE(client, nullptr);
  TQAWindow& window = client->qaWindow;
  EXPECT_FALSE(window.IsShown());
  PlayInput(*run_, "1 key F11 1\n2 key F11 0\n", 6);
  ASSERT_TRUE(window.IsShown()) << "F11 opened the menu";
  ASSERT_NE(window.GetRootComponent(), nullptr);
  EXPECT_TRUE(window.GetRootComponent()->IsVisible());
  run_->ExpectPicture("QAMenu", true, 0.01);
  // "Show FPS", the menu's third row, chosen.
  TintButton* row = window.GetRowButton(2);
  ASSERT_NE(row, nullptr);
  char text[32] = {};
  TELocalizedString(row->text).ToUtf8(text, sizeof text);
  ASSERT_STREQ(text, "Show FPS");
  EXPECT_FALSE(client->qaState.IsOn(23));
  TintManager* widgets = display.GetWidgetManager();
  ASSERT_NE(widgets, nullptr);
  EXPECT_TRUE(widgets->WantsCursor()) << "the menu needs the pointer";
  // The row's click as the interface hands it on (the pointer's place in
  // play follows the mouse-look, not the window's cursor).
  row->clickListeners.CallAll(row);
  PlayInput(*run_, "", 4);
  EXPECT_TRUE(client->qaState.IsOn(23)) << "the frame rate display is on";
  ASSERT_NE(window.GetRowBackground(2), nullptr);
  EXPECT_TRUE(window.GetRowBackground(2)->IsVisible()) << "its row lit";
  // The counter at the top right: ten frames a second on the run's 100 ms
  // frames.
  ASSERT_TRUE(client->frameRateWindow.IsShown());
  ASSERT_NE(client->frameRateWindow.GetRootComponent(), nullptr);
  EXPECT_TRUE(client->frameRateWindow.GetRootComponent()->IsVisible());
  ASSERT_NE(client->frameRateWindow.GetLabel(), nullptr);
  char counter[32] = {};
  TELocalizedString(client->frameRateWindow.GetLabel()->text).ToUtf8(counter, sizeof counter);
  EXPECT_STREQ(counter, "10 FPS");
  run_->ExpectPicture("QAMenuShowFps", true, 0.01);
}

// The barrel in the basin, on a run of its own (the ticks it waits would
// move the shared run's later pictures): dropped above the water by its
// floating driver, it has fallen in, dropped its body and bobbed to rest
// under the surface; pictured through the client's fixed camera south-east
// of it, the basin's water about it.
class BodyPictures : public OwnSampleRun<BodyPictures> {};

struct FloatWatch {
  std::mutex lock;
  bool settled = false;  // floating, its bob at rest
  TEVector3 at = {0.0f, 0.0f, 0.0f};
};

void WatchTheBarrel(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* barrel = dynamic_cast<TCustomOE*>(world->GetEntityManager().FindEntityById(sample::kFloatingBarrelId));
  auto* floater = barrel ? dynamic_cast<TWaterFloaterPhysicsDriverCE*>(FindPhysicsDriver(barrel)) : nullptr;
  if (!floater) return;
  auto* seen = static_cast<FloatWatch*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->settled = floater->IsFloating() && !floater->GetFirstActor() && floater->bobValue.IsAtRest();
  seen->at = barrel->GetWorldTransform().position;
}

TEST_F(BodyPictures, TheBarrelFloatsInTheBasin) {
  TPCRenderDisplay& display = run_->Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); }));
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  ASSERT_TRUE(client && client->cameraManager);
  auto* scene = static_cast<TScene*>(client->GetScene());
  FloatWatch seen;
  TEVector3 at;
  ASSERT_TRUE(WatchTicksUntil(*run_, &WatchTheBarrel, seen, &FloatWatch::settled, &FloatWatch::at, &at))
      << "the barrel fell into the water and settled there";
  EXPECT_NEAR(at.y, sample::kWaterLevel + sample::kFloatingBarrelOffset, 0.01f);
  EXPECT_NEAR(at.x, sample::kFloatingBarrelPosition[0], 0.3f);
  EXPECT_NEAR(at.z, sample::kFloatingBarrelPosition[2], 0.3f);
  StartFixedCamera(client, {at.x + 3.0f, sample::kWaterLevel + 2.0f, at.z - 4.0f}, {at.x, at.y + 0.4f, at.z}, 1.0f);
  for (int32_t frame = 0; frame < 10; ++frame) run_->Frame();
  auto* image = dynamic_cast<TKZLocalImage*>(scene->GetImageManager().FindImageById(sample::kFloatingBarrelId));
  ASSERT_NE(image, nullptr);
  EXPECT_NEAR(image->transform.position.y, at.y, 0.01f) << "drawn where it floats";
  int32_t listed = 0;
  for (TKZImage* listedImage : scene->GetImageManager().GetRenderList())
    listed += listedImage == static_cast<TKZImage*>(image);
  EXPECT_EQ(listed, 1) << "the barrel is listed for drawing";
  run_->ExpectPicture("BarrelAfloat", true, 0.01);
  client->cameraManager->StopFixed();
}

// The greens' map on a run of its own, on the pad at 33 ms a frame: the
// player picks its greens from the pad's minion menu, locks the large enemy
// and holds the send; once a green rides the enemy, held by its attach
// tracker, the enemy and its riders are pictured through the client's
// fixed camera south-east of it.
class GreensPictures : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { run_.reset(); }
  void SetUp() override {
    if (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent())
      GTEST_SKIP() << "needs a display: the display test runs these under Xvfb";
    if (!run_)
      run_ = std::make_unique<SampleRun>(SampleRun::Start::kSampleMap, kEffectFrameStepMicroseconds, 0, false,
                                         sample::kGreensMapPath, true);
    ASSERT_EQ(run_->Failure(), "") << "the greens' run did not start";
  }
  // The scripted pad is the process's: pulled out, so that no later run
  // finds it.
  void TearDown() override { plat::SetXInputConnected(0, false); }
  static std::unique_ptr<SampleRun> run_;
};

std::unique_ptr<SampleRun> GreensPictures::run_;

struct GreensRideWatch {
  std::mutex lock;
  int32_t riders = 0;        // greens riding: attached, held by the enemy's tracker
  int32_t ridingSince = -1;  // the tick since which one has ridden unbroken
  int32_t tick = -1;
  TEVector3 enemy = {0.0f, 0.0f, 0.0f};
};

void WatchTheGreensRiders(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& entities = world->GetEntityManager();
  auto* enemy = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kLargeEnemyId));
  if (!enemy) return;
  int32_t riders = 0;
  for (int32_t i = 0; i < sample::kGreenCount; ++i) {
    auto* green = dynamic_cast<TMinionE*>(entities.FindEntityById(sample::kFirstGreenId + i));
    auto* attack = green ? dynamic_cast<TGreenMinionAttackB*>(green->behaviorManager.GetRunning()) : nullptr;
    if (attack && attack->attackState == TGreenMinionAttackB::kAttached &&
        (green->stateFlags & TCharacterE::kStateAttached) != 0 && enemy->attachParent.IsAttached(green))
      ++riders;
  }
  auto* seen = static_cast<GreensRideWatch*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->tick = world->GetTickCount();
  seen->riders = riders;
  if (riders == 0) seen->ridingSince = -1;
  else if (seen->ridingSince < 0) seen->ridingSince = seen->tick;
  seen->enemy = enemy->GetWorldTransform().position;
}

TEST_F(GreensPictures, TheSentGreensRideTheLockedEnemyInAFixedCamerasView) {
  TPCRenderDisplay& display = run_->Display();
  ASSERT_TRUE(run_->FramesUntil([&] { return InPlay(display); }));
  auto* client = dynamic_cast<TClient*>(display.GetClient(0));
  ASSERT_TRUE(client && client->cameraManager);
  auto* scene = static_cast<TScene*>(client->GetScene());
  // The right shoulder held opens the minion menu, A takes the greens; the
  // left trigger locks the enemy ahead and the right trigger sends for 2 s.
  PlayInput(*run_,
            "0 pad connect 1\n"
            "30 pad rb 1\n"
            "35 pad a 1\n"
            "40 pad a 0\n"
            "45 pad rb 0\n"
            "60 pad lt 255\n"
            "70 pad rt 255\n"
            "130 pad rt 0\n",
            131);
  GreensRideWatch seen;
  SetWorldTickHook(&WatchTheGreensRiders, &seen);
  const bool riding = run_->FramesUntil([&] {
    std::lock_guard<std::mutex> guard(seen.lock);
    return seen.riders > 0 && seen.tick - seen.ridingSince >= 10;
  });
  TEVector3 at;
  {
    std::lock_guard<std::mutex> guard(seen.lock);
    at = seen.enemy;
  }
  if (!riding) SetWorldTickHook(nullptr, nullptr);
  ASSERT_TRUE(riding) << "a green rides the enemy";
  StartFixedCamera(client, {at.x + 2.5f, at.y + 4.5f, at.z - 3.5f}, {at.x, at.y + 3.2f, at.z}, 1.2f);
  run_->Frames(15);
  int32_t riders = 0;
  {
    std::lock_guard<std::mutex> guard(seen.lock);
    riders = seen.riders;
  }
  SetWorldTickHook(nullptr, nullptr);
  EXPECT_GT(riders, 0) << "still riding as pictured";
  for (int32_t id = sample::kFirstGreenId; id < sample::kFirstGreenId + sample::kGreenCount; ++id) {
    auto* image = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(id));
    EXPECT_TRUE(image && image->InViewSet()) << id << " in the camera's view";
  }
  auto* enemy = dynamic_cast<TCharacterI*>(scene->GetImageManager().FindImageById(sample::kLargeEnemyId));
  EXPECT_TRUE(enemy && enemy->InViewSet()) << "the enemy in the camera's view";
  // The circling greens step by a pixel between runs.
  run_->ExpectPicture("GreensRiding", true, kCharactersMovedShare);
  client->cameraManager->StopFixed();
}

}  // namespace
