// Fifty characters on a generated 64 x 64 map tick 300 times through the
// game world's own tick, headless: the behaviour steps alternate by group,
// the events the update raises reach the world's script manager, and the
// views the update queues reach the images of a scene through the view
// hand-off the core runs after each tick.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <vector>

#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/View/CharacterImage.h"
#include "game/Player/Player.h"
#include "game/World/tests/GameWorldDoubles.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZViewManager.h"
#include "game/Entity/Values/WornItems.h"
#include "kz/Grid/KZMotionCurve.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "kz/Grid/tests/OpenMotionGround.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorldClock.h"
#include "render/Models/REModelResource.h"

using namespace gameworldtest;

namespace {

constexpr int32_t kFiftyTerrain = 127;

// The game world's script manager, noting the event id on top of its list
// each time a script runs.
class FiftyEventScripts : public TWorldScriptManager {
 public:
  int32_t ExecuteScript(TKZEntity* entity, TKZScriptData* script, uint8_t* result, TKZEntity* other,
                        const TKZScriptOrigin* origin) override {
    events.push_back(GetEvent());
    return TWorldScriptManager::ExecuteScript(entity, script, result, other, origin);
  }
  std::vector<int32_t> events;
};

class FiftyWorld : public TWorld {
 public:
  HRESULT CreateScriptManager(TERef& out) override {
    out.Adopt(new FiftyEventScripts);
    return S_OK;
  }
  FiftyEventScripts* Scripts() { return static_cast<FiftyEventScripts*>(GetScriptManager()); }
};

// Counts the behaviour steps and the ticks they came on.
class CountedCharacter : public TCharacterE {
 public:
  std::vector<int32_t> stepTicks;

 protected:
  void UpdateBehaviors(int64_t stepElapsed, int64_t time) override {
    TKZWorld* world = GetEntityWorld();
    stepTicks.push_back(world ? world->GetTickCount() : -1);
    TCharacterE::UpdateBehaviors(stepElapsed, time);
  }
};

class FiftyCharacters : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameWorldTestClasses();
    map.Create(64, 64);
    TKZWorldAttachRecord record;
    record.map = &map;
    record.views = &simulation;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
    move_grid::Floor(*world.GetNodeManagerObject().GetMoveSystem(), 0, 0, 63, 63, kFiftyTerrain);
    kind.globalOnEventScript.name = "global";
    ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));

    scene.ownerId = 0;
    ASSERT_EQ(application.AddPlayerView(&scene, true), 0);
    const float radii[4] = {100.0f, 100.0f, 100.0f, 100.0f};
    shared.SetPlayerViewRadii(0, radii);
    shared.SetViewCentre(0, {16.0f, 0.0f, 16.0f});
    scene.GetImageManager().InitOctree({0, 0, 0}, {64, 64, 64});
    scene.GetImageManager().Activate(&scene);
  }
  void TearDown() override {
    map.Deactivate();
    {
      TECriticalSectionGuard guard(simulation.GetLock());
      simulation.UpdatePlayerViews();
      simulation.PublishViews();
    }
    application.HandOff();
    application.RemovePlayerViews();
    if (scene.GetImageManager().IsActive()) scene.GetImageManager().Deactivate();
  }

  CountedCharacter* Place(int32_t x, int32_t z) {
    auto* c = new CountedCharacter;
    held.emplace_back(c);
    c->Release();
    EXPECT_EQ(c->BindResource(&kind), 0);
    c->nodeX = x;
    c->nodeZ = z;
    c->nodeLayer = kFiftyTerrain;
    TEVector3 p;
    EXPECT_GE(world.GetNodeManagerObject().GetNodePosition({x, z, kFiftyTerrain}, &p), 0);
    c->SetWorldTransform({p, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    c->layerTransform.position = p;
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    c->lifeTracker.Bind(&kind.lifeValues);
    c->lifeTracker.life = 10.0f;
    return c;
  }

  // The world's tick, then what the core does after it: the views
  // published under the exchange's lock and handed to the scene.
  void Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = 33333;
    ASSERT_EQ(world.RunWorldTick(data.As<TKZSimulationData>()), 0);
    {
      TECriticalSectionGuard guard(simulation.GetLock());
      simulation.UpdatePlayerViews();
      simulation.PublishViews();
    }
    application.HandOff();
  }

  TKZSharedViewManager shared;
  TKZSimulationViewManager simulation{&shared};
  TKZApplicationViewManager application{&shared};
  TKZScene scene;
  FiftyWorld world;
  TMap map;
  TCharacterR kind;
  std::vector<TERef> held;
};

}  // namespace

TEST_F(FiftyCharacters, TickThreeHundredTimesThroughTheGameWorld) {
  std::vector<CountedCharacter*> characters;
  for (int32_t i = 0; i < 50; ++i) characters.push_back(Place(4 + (i % 10) * 12, 4 + (i / 10) * 24));
  // The first player watches from the first character; those within 20 m
  // of it are seen, the rest are not.
  ASSERT_GE(world.GetPlayerCount(), 1) << "the map's players";
  TPlayerE* watcher = world.GetPlayer(0);
  ASSERT_NE(watcher, nullptr);
  watcher->SetLeader(characters[0]);
  watcher->defaultViewEntity = characters[0];
  // The world hands its players the map's view ranges each tick.
  for (float& range : map.activation) range = 20.0f;
  for (TREPlane& plane : watcher->frustum.planes) plane = {{0, 0, 0}, -1.0f};
  // Five of them burn until tick 150.
  std::vector<TERef> burns;
  for (int32_t i = 10; i < 15; ++i) {
    burns.emplace_back();
    burns.back().Adopt(new TCBurningDE);
    characters[static_cast<size_t>(i)]->ApplyStatusEffect(burns.back().As<TCEffect>(), nullptr, -1.0f);
    burns.back().As<TCBurningDE>()->counter = 1e6f;  // a pool that outlasts the run
  }

  std::map<int32_t, int32_t> firstEventTick;
  for (int32_t tick = 0; tick < 300; ++tick) {
    if (tick == 150)
      for (TERef& burn : burns) burn.As<TCBurningDE>()->activated = 0;
    const size_t before = world.Scripts()->events.size();
    Tick();
    if (HasFatalFailure()) return;
    for (size_t i = before; i < world.Scripts()->events.size(); ++i)
      firstEventTick.emplace(world.Scripts()->events[i], world.GetTickCount());
  }

  // Groups alternate: the halves step on ticks of opposite parity after
  // the forced first step, each about every second tick.
  int32_t groupOne = 0, groupTwo = 0;
  for (CountedCharacter* c : characters) {
    ASSERT_GE(c->stepTicks.size(), 149u);
    ASSERT_LE(c->stepTicks.size(), 151u);
    const int32_t parity = c->stepTicks.back() % 2;
    for (size_t i = 1; i < c->stepTicks.size(); ++i) ASSERT_EQ(c->stepTicks[i] % 2, parity);
    (c->updateGroup == 1 ? groupOne : groupTwo) += 1;
    EXPECT_EQ(parity, c->updateGroup == 1 ? 0 : 1);
  }
  EXPECT_EQ(groupOne, 25);
  EXPECT_EQ(groupTwo, 25);

  // The burning events reached the world's script manager from the tick.
  ASSERT_EQ(std::count(world.Scripts()->events.begin(), world.Scripts()->events.end(), 23), 5);
  ASSERT_EQ(std::count(world.Scripts()->events.begin(), world.Scripts()->events.end(), 24), 5);
  EXPECT_LT(firstEventTick[23], firstEventTick[24]);

  // Views reached images: the seen characters' images stand where their
  // characters stand; unseen ones were never refreshed after entering.
  int32_t seen = 0;
  for (CountedCharacter* c : characters) {
    auto* image = dynamic_cast<TCharacterI*>(scene.GetImageManager().FindImageById(c->id));
    ASSERT_NE(image, nullptr) << c->id;
    if (c->visibilityState != 1) continue;
    ++seen;
    EXPECT_EQ(image->transform.position.x, c->GetWorldTransform().position.x);
    EXPECT_EQ(image->transform.position.z, c->GetWorldTransform().position.z);
    EXPECT_NE(image->lastSnapshotTime, -1);
    EXPECT_NE(c->hostileToPlayer, 0) << "known toward the first player's character";
    EXPECT_EQ(image->relation, c->hostileToPlayer);
  }
  EXPECT_GT(seen, 1);
  EXPECT_LT(seen, 50);
}

// The world's AI switch holds every character's behaviour step, whatever its
// group; the clocks keep running and the steps resume once it is back on.
TEST_F(FiftyCharacters, TheWorldsAiSwitchHoldsTheBehaviourSteps) {
  CountedCharacter* one = Place(10, 10);
  CountedCharacter* two = Place(12, 10);
  world.aiEnabled = 0;
  for (int i = 0; i < 6; ++i) Tick();
  EXPECT_TRUE(one->stepTicks.empty());
  EXPECT_TRUE(two->stepTicks.empty());
  EXPECT_EQ(one->behaviorStepRan, 0);
  EXPECT_GT(one->localTime, 0);
  world.aiEnabled = 1;
  for (int i = 0; i < 4; ++i) Tick();
  EXPECT_EQ(one->stepTicks.size(), 2u);
  EXPECT_EQ(two->stepTicks.size(), 2u);
}

// The opacity commands a character posts cross the entity command ring and
// reach its image on the main thread's next hand-off.
TEST_F(FiftyCharacters, OpacityCommandsCrossTheRingToTheCharactersImage) {
  // The command ring's entry, as the core installs it; the hooks as they
  // were afterwards.
  struct HooksBack {
    TKZWorldClockHooks before = GetWorldClockHooks();
    ~HooksBack() { SetWorldClockHooks(&before); }
  } back;
  InstallViewHooks();
  kind.helper.viewRegionKind = 2;  // a large kind
  CountedCharacter* c = Place(16, 16);
  Tick();
  Tick();
  auto* image = dynamic_cast<TCharacterI*>(scene.GetImageManager().FindImageById(c->id));
  ASSERT_NE(image, nullptr);
  // The size class activation recorded picks the image's draw distance.
  EXPECT_EQ(image->drawDistanceClass, 2);
  ASSERT_EQ(c->FadeImageOpacity(0.5f, 0.2f, -1.0f, 0.6f), 0);
  EXPECT_EQ(image->fadeEnd.values[0], 1.0f) << "not before the hand-off";
  Tick();
  EXPECT_EQ(image->fadeEnd.values[0], 0.2f);
  EXPECT_EQ(image->fadeEnd.values[1], 0.2f) << "-1 stands for the friendly value";
  EXPECT_EQ(image->fadeEnd.values[2], 0.6f);
  EXPECT_EQ(image->fadeEnd.time - image->fadeStart.time, 500000);
  ASSERT_EQ(c->HideFromObservers(), 0);
  Tick();
  for (float value : image->observerAlpha.values) EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(image->fadeEnd.values[1], 0.0f) << "no fade after hiding";
}

namespace {

TREModelResource* g_thrownPicture = nullptr;

}  // namespace

// A carried item thrown away: its picture crosses the command ring as record
// 8222 and the character's image starts it in the scene's motion manager,
// drawn by the scene's motion renderer: it hops 4 m along the direction from
// where the character stands and stays a second after landing.
TEST_F(FiftyCharacters, AThrownItemsPictureFliesInTheScenesMotionManager) {
  struct Restore {
    TKZWorldClockHooks hooks = GetWorldClockHooks();
    TCarriedItemOperations items = GetCarriedItemOperations();
    ~Restore() {
      SetWorldClockHooks(&hooks);
      SetCarriedItemOperations(items);
      g_thrownPicture = nullptr;
    }
  } restore;
  InstallViewHooks();
  TREModelResource picture;
  g_thrownPicture = &picture;
  TCarriedItemOperations items = GetCarriedItemOperations();
  items.getMotionModel = [](TKZEntity* item) { return item->id == 901 ? g_thrownPicture : nullptr; };
  SetCarriedItemOperations(items);
  TKZMotionManager& motions = scene.GetMotionManager();
  motions.Init(&scene, 600);
  motiontest::OpenMotionGround ground(&world.GetNodeManagerObject());
  motions.SetGroundAccess(&ground);

  CountedCharacter* c = Place(16, 16);
  Tick();
  Tick();
  auto* image = dynamic_cast<TCharacterI*>(scene.GetImageManager().FindImageById(c->id));
  ASSERT_NE(image, nullptr);
  TERef flask(new TKZEntity), plain(new TKZEntity);
  flask->Release();
  plain->Release();
  flask.As<TKZEntity>()->id = 901;
  plain.As<TKZEntity>()->id = 902;
  c->items.AddItem(flask.As<TKZEntity>());
  c->items.AddItem(plain.As<TKZEntity>());
  // The right-hand item bone.
  c->mixer.poseMatrices.SetCount(2);
  for (int32_t i = 0; i < 3; ++i) c->mixer.boneTable.Add(1);

  const float direction[2] = {1.0f, 0.0f};
  EXPECT_EQ(c->ThrowCarriedItem(902, direction), -1) << "no model to show";
  EXPECT_EQ(c->items.IndexOfItem(plain.As<TKZEntity>()), 1) << "kept";
  const TEVector3 start = c->GetWorldTransform().position;
  const int64_t thrownAt = c->localTime;
  ASSERT_EQ(c->ThrowCarriedItem(901, direction), 0);
  EXPECT_EQ(c->items.IndexOfItem(flask.As<TKZEntity>()), -1);
  EXPECT_EQ(motions.GetFlying().GetCount(), 0) << "not before the hand-off";
  Tick();
  ASSERT_EQ(motions.GetFlying().GetCount(), 1);
  const TKZMotionObject* flying = motions.GetFlying().GetObject(0);
  EXPECT_EQ(flying->model, &picture);
  EXPECT_EQ(flying->renderObject, scene.GetMotionRenderer());
  EXPECT_EQ(flying->holdTime, 1000000);
  EXPECT_EQ(flying->scale, 1.0f);
  // One hop of the bounce (mode 2): start, apex, landing.
  ASSERT_EQ(flying->curve.keyCount, 3);
  const TKZMotionKey& first = flying->curve.keys[0];
  EXPECT_EQ(first.time, thrownAt);
  EXPECT_EQ(first.position.x, start.x);
  EXPECT_EQ(first.position.z, start.z);
  EXPECT_EQ(first.rotation.w, 1.0f) << "the character's rotation";
  const TKZMotionKey& landing = flying->curve.keys[2];
  EXPECT_NEAR(landing.position.x, start.x + 4.0f, 1.0f) << "on the node nearest 4 m along +x";
  EXPECT_NEAR(landing.position.z, start.z, 1.0f);

  // A record shorter than the motion info is ignored.
  TKZModelMotionInfo record;
  record.model = &picture;
  image->HandleCommand(TCharacterI::kCommandModelMotion, &record, static_cast<int32_t>(sizeof(record)) - 1);
  EXPECT_EQ(motions.GetFlying().GetCount(), 1);
  motions.ResetAll();
  motions.SetGroundAccess(nullptr);
}
