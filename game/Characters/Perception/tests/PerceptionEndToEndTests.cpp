// Perception through the world's ticks on a generated map: a character's
// interaction manager queues its refresh on the world's deferred jobs at
// most twice a second, the world runs it, and an enemy group that appears in
// its view becomes its partners within half a second; a run-and-gun
// character walking past an enemy it perceives fires at it while it walks.
// No player sees these characters, so they perceive with their resource's
// cheap eye point, set up when the resource's links are resolved.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/Characters/Skills/RangedSkills.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Combat/RunAndGun.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Core/KZSimulation.h"
#include "testsupport/MakeObject.h"

namespace {

constexpr int64_t kPerceptionEndToEndTick = 33333;

struct Shot {
  TEVector3 from;
  TKZEntity* target;
};
std::vector<Shot>* g_shots = nullptr;

int32_t RecordShot(TCSkill* skill, const TCSkillUseRequest& request) {
  (void)skill;
  if (g_shots) g_shots->push_back({request.launchPoint, request.target.entity.As<TKZEntity>()});
  return 0;
}

class PerceptionWorld : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterSideClasses();
    for (int32_t i = 0; i < 2; ++i) {
      sides[i].Adopt(new TSideE);
      sides[i].As<TSideE>()->id = i + 1;
      groups[i].Adopt(new TGroupE);
      groups[i].As<TGroupE>()->side = sides[i];
    }
    // Eyes 1.5 m up looking ahead through a 90 degree cone; a small
    // omniscient sphere; characters seen by a sphere round their middle.
    TCPerceptionR& perception = kind.perception;
    perception.lookDirectionMode = 0;
    perception.fixedEyePoint = {0.0f, 1.5f, 0.0f};
    perception.fixedLookDirection = {0.0f, 0.0f, 1.0f};
    perception.fieldOfView = 90.0f;
    perception.omniscientVolumeMode = 1;
    perception.omniscientRadius = 1.0f;
    perception.lineOfSightMode = 0;
    kind.detection.visibilityVolumeMode = 1;
    kind.detection.fixedSphereRadius = 0.5f;
    kind.detection.fixedSphereCentre = {0.0f, 0.8f, 0.0f};
    kind.contactRadius = 15.0f;
    // As the game does once the resource is loaded.
    ASSERT_EQ(kind.ResolveLinks(), 0);
    g_shots = &shots;
    TCRunAndGunServices services;
    services.useSkill = &RecordShot;
    SetRunAndGunServices(services);
  }
  void TearDown() override {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->DestroyRunAndGunTracker();
      c->interactionManager.Clear();
      c->group.ReleaseRef();
    }
    for (TERef& g : groups) g.As<TGroupE>()->side.ReleaseRef();
    SetRunAndGunServices(TCRunAndGunServices());
    g_shots = nullptr;
    LocomotionFixture::TearDown();
  }
  TCharacterE* Member(int32_t side, int32_t x, int32_t z) {
    TCharacterE* c = Place(x, z);
    c->group = groups[side];
    return c;
  }
  // A character carrying a bolt (range 0..10) and the run-and-gun skill.
  TCharacterE* Gunner(int32_t x, int32_t z) {
    auto* c = new TCharacterE;
    held.emplace_back(c);
    c->Release();
    EXPECT_EQ(c->BindResource(&kind), 0);
    c->lifeTracker.Bind(&kind.lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    // Entering play rebuilds the skills from the kind (which lists none):
    // these join after it, and the tracker comes as activation makes it.
    TERef bolt;
    bolt.Adopt(new TCBoltS);
    bolt.As<TCSkill>()->maximumRange = 10.0f;
    c->skillManager.list.Add(TERef(bolt).Get());
    TERef gun;
    gun.Adopt(new TCRunAndGunS);
    gun.As<TCRunAndGunS>()->skillResource = gunSettings.As<TCRunAndGunSR>();
    gunSettings.As<TCRunAndGunSR>()->deformation.configuration = aimConfig.Get();
    c->skillManager.list.Add(TERef(gun).Get());
    BindSkillOwner(&c->skillManager, c);
    EXPECT_EQ(c->EnsureRunAndGunTracker(), 0);
    MoveTo(c, x, z);
    c->lifeTracker.life = 10.0f;
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    if (c->octreeNode)
      octree.MoveEntity(c);
    else
      octree.InsertEntity(c);
    c->group = groups[0];
    return c;
  }
  int32_t Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = kPerceptionEndToEndTick;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }
  static bool IsPartner(TCharacterE* c, const TKZEntity* other) { return c->interactionManager.FindPartner(other) >= 0; }

  TERef sides[2];
  TERef groups[2];
  TERef aimConfig = testsupport::Make<TAimAtConfiguration>();
  TERef gunSettings = testsupport::Make<TCRunAndGunSR>();
  std::vector<Shot> shots;
};

TEST_F(PerceptionWorld, AnEnemyGroupAppearingInViewIsPerceivedWithinHalfASecond) {
  TCharacterE* watcher = Member(0, 30, 20);  // faces +z
  // Two seconds in the world first: the refreshes keep their half-second
  // rhythm (refresh times are the local times they were queued at).
  std::set<int64_t> refreshes;
  for (int32_t i = 0; i < 60; ++i) {
    ASSERT_EQ(Tick(), 0);
    if (watcher->interactionManager.lastRefreshTime != 0) refreshes.insert(watcher->interactionManager.lastRefreshTime);
  }
  EXPECT_GE(refreshes.size(), 2u);
  EXPECT_LE(refreshes.size(), 4u) << "two seconds of ticks queue at most four refreshes";
  const std::vector<int64_t> times(refreshes.begin(), refreshes.end());
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i] - times[i - 1], 500000);
  EXPECT_EQ(watcher->stance, 0);

  TCharacterE* enemies[] = {Member(1, 28, 34), Member(1, 30, 36), Member(1, 32, 34)};
  TCharacterE* behind = Member(1, 30, 4);  // 8 m behind: outside the cone
  ASSERT_EQ(watcher->GetHostility(enemies[0]), TCharacterE::kHostile);
  int64_t waited = 0;
  bool all = false;
  while (!all && waited < 2000000) {
    ASSERT_EQ(Tick(), 0);
    waited += kPerceptionEndToEndTick;
    all = true;
    for (TCharacterE* e : enemies) all = all && IsPartner(watcher, e);
  }
  EXPECT_TRUE(all);
  EXPECT_LE(waited, 500000 + kPerceptionEndToEndTick) << "one refresh interval and the tick that runs the job";
  EXPECT_FALSE(IsPartner(watcher, behind)) << "behind the eyes and beyond the omniscient sphere";
  EXPECT_EQ(watcher->stance, 2) << "the refresh's enemy-spotted step";
  // The enemies, facing +z as well, never see the watcher behind them.
  for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(Tick(), 0);
  EXPECT_FALSE(IsPartner(enemies[1], watcher));
}

TEST_F(PerceptionWorld, ARunAndGunCharacterFiresWhileItWalks) {
  TCharacterE* gunner = Gunner(20, 20);
  ASSERT_NE(gunner->runAndGunTracker.Get(), nullptr);
  TCharacterE* enemy = Member(1, 26, 30);  // beside its path, 5.8 m away
  kind.perception.fieldOfView = 180.0f;
  // A walk along +x, node by node.
  kind.walkSpeed = 2.0f;
  TCMoveTrack track;
  for (int32_t x = 21; x <= 40; ++x) {
    TEVector3 at;
    ASSERT_GE(Nodes().GetNodePosition({x, 20, locomotiontest::kTerrain}, &at), 0);
    track.AppendPoint(at, {x, 20, locomotiontest::kTerrain}, 1);
  }
  TCMoveMotionParams walk;
  walk.moveKind = 1;
  ASSERT_EQ(BeginMoveMotion(track, gunner, walk), 0);

  const float startX = gunner->worldTransform.position.x;
  for (int32_t i = 0; i < 60 && shots.size() < 3; ++i) ASSERT_EQ(Tick(), 0);
  ASSERT_GE(shots.size(), 3u);
  EXPECT_EQ(shots[0].target, enemy) << "found among its perceived partners";
  EXPECT_EQ(gunner->motion.mode, kMotionTrack) << "still walking";
  EXPECT_GT(gunner->worldTransform.position.x, startX + 0.5f);
  EXPECT_GT(shots.back().from.x, shots.front().from.x) << "each shot leaves from where it has walked to";
}

}  // namespace
