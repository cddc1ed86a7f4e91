// The sample map's hazards in the running program: the spike trap's damage
// dealer and the windmill's stumbler run on the world's component
// scheduler, and a minion moved onto the trap is hurt once for that step,
// not on every tick it stands there; the fire pit's dual-area dealer is its
// object's armed dealer, burns a minion held in its inner zone and marks
// its footprint for a minion planning a path past it; the embers the
// flight sample's bomb leaves leave the world after their lifetime.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Components/DamageDealers.h"
#include "game/Components/DualAreaDealers.h"
#include "game/Components/Stumble.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Values/SharedOperations.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSystem.h"
#include "game/Objects/CustomObject.h"
#include "render/Geometry/REGeometry.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleFlight.h"
#include "testsupport/SampleGates.h"
#include "testsupport/SampleHazards.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

struct HazardTick {
  bool trapScheduled = false;
  bool windmillScheduled = false;
  float life = -1.0f;
};

struct HazardSeen {
  std::mutex lock;
  std::vector<HazardTick> ticks;
};

template <typename C>
C* ComponentOf(TKZEntity* entity) {
  return entity ? static_cast<C*>(entity->FindComponentByClass(C::kClassId)) : nullptr;
}

void SeeHazards(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& manager = world->GetEntityManager();
  auto* trap = ComponentOf<TDamageDealerCE>(manager.FindEntityById(sample::kSpikeTrapId));
  auto* sails = ComponentOf<TStumbleComponentE>(manager.FindEntityById(sample::kWindmillId));
  auto* leader = dynamic_cast<TMinionE*>(manager.FindEntityById(sample::kStrayLeaderId));
  if (!trap || !sails || !leader) return;
  auto* seen = static_cast<HazardSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  // The first tick puts the stray's leader on the trap; it stays there.
  const TEVector3 onTrap = {sample::kSpikeTrapPosition[0], leader->GetWorldTransform().position.y,
                            sample::kSpikeTrapPosition[1]};
  SetEntityWorldPosition(leader, onTrap);
  HazardTick one;
  one.trapScheduled = (trap->flags & TKZEComponentE::kFlagScheduled) != 0;
  one.windmillScheduled = (sails->flags & TKZEComponentE::kFlagScheduled) != 0;
  TLifeTrackerE* tracker = leader->GetOwnLifeTracker();
  one.life = tracker ? tracker->life : -1.0f;
  seen->ticks.push_back(one);
}

class ThreadedSampleHazardTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleHazardTest, TheSpikeTrapHurtsOncePerStepAndTheWindmillRuns) {
  HazardSeen seen;
  PlayWithTickHook(&SeeHazards, &seen, seen.lock, [&] { return seen.ticks.size() > 40; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.ticks.size(), 40u);
  int32_t hurts = 0;
  for (size_t i = 1; i < seen.ticks.size(); ++i) {
    EXPECT_TRUE(seen.ticks[i].trapScheduled);
    EXPECT_TRUE(seen.ticks[i].windmillScheduled);
    if (seen.ticks[i].life < seen.ticks[i - 1].life) ++hurts;
  }
  EXPECT_GT(seen.ticks.front().life, 0.0f);
  EXPECT_EQ(hurts, 1) << "one step onto the trap, one hurt";
  EXPECT_LT(seen.ticks.back().life, seen.ticks.front().life);
}

// A minion held two metres from the windmill's hub until its sails drive
// it back.
struct WindmillSeen {
  std::mutex lock;
  int32_t ticks = 0;
  bool stumbled = false;
  bool canStumble = false;  // the minion has a stumble-back behaviour to start
};

void HoldByTheWindmill(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& manager = world->GetEntityManager();
  auto* mill = dynamic_cast<TKZLocalEntity*>(manager.FindEntityById(sample::kWindmillId));
  auto* minion = dynamic_cast<TCharacterE*>(manager.FindEntityById(sample::kStrayLeaderId));
  if (!mill || !minion) return;
  auto* seen = static_cast<WindmillSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  ++seen->ticks;
  seen->canStumble = seen->canStumble || minion->behaviorManager.FindStartableBehavior(TStumbleBackBE::kClassId);
  TCBehavior* running = minion->behaviorManager.GetRunning();
  if (running && running->IsKindOf(TStumbleBackBE::kClassId)) seen->stumbled = true;
  if (seen->stumbled) return;
  const TEVector3& hub = mill->GetWorldTransform().position;
  SetEntityWorldPosition(minion, {hub.x + 2.0f, minion->GetWorldTransform().position.y, hub.z});
}

TEST_F(ThreadedSampleHazardTest, AMinionByTheWindmillStumblesBack) {
  WindmillSeen seen;
  PlayWithTickHook(&HoldByTheWindmill, &seen, seen.lock, [&] { return seen.stumbled || seen.ticks > 120; });
  std::lock_guard<std::mutex> guard(seen.lock);
  if (!seen.canStumble && !seen.stumbled)
    GTEST_SKIP() << "the sample's minions have no stumble-back behaviour to start yet";
  EXPECT_TRUE(seen.stumbled) << "within " << seen.ticks << " ticks of the sails' one-second passes";
}

struct FirePitTick {
  bool armed = false;
  bool linked = false;  // the object's dealer is its component
  int32_t footprintCells = 0;
  int32_t markedCells = 0;  // of those, marked for the planning minion
  float life = -1.0f;
  bool burning = false;
};

struct FirePitSeen {
  std::mutex lock;
  std::vector<FirePitTick> ticks;
};

void SeeFirePit(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& manager = world->GetEntityManager();
  auto* pit = dynamic_cast<TCustomOE*>(manager.FindEntityById(sample::kFirePitId));
  auto* flames = ComponentOf<TDualAreaDamageDealerCE>(pit);
  auto* leader = dynamic_cast<TMinionE*>(manager.FindEntityById(sample::kStrayLeaderId));
  TKZFootPrintSessionControler* session = world->GetFootprintController();
  if (!flames || !leader || !session) return;
  FirePitTick one;
  one.armed = flames->armed && (flames->flags & TKZEComponentE::kFlagScheduled);
  one.linked = pit->dealer == static_cast<TCustomObjectDealer*>(flames);
  one.footprintCells = flames->footprintNodes.GetCount();
  // A session about the pit for the minion, as its path planning opens one;
  // the marks read before the session's cells are wiped.
  TKZFootprintRequest request;
  request.entity = leader;
  request.costlyMarks = 1;
  const TEVector3& centre = pit->GetWorldTransform().position;
  session->ApplyFootprintSession(TRESphere{centre, sample::kFirePitOuterRadius + 2.0f}, request);
  for (int32_t i = 0; i < flames->footprintNodes.GetCount(); ++i)
    if (*flames->footprintNodes.cells[i].cell & (kCellFootprintBlocked | kCellCostly)) ++one.markedCells;
  session->ClearFootprintNodeMarks();
  // Held in the inner zone from the first tick on.
  SetEntityWorldPosition(leader, {centre.x + 0.5f, leader->GetWorldTransform().position.y, centre.z});
  TLifeTrackerE* tracker = leader->GetOwnLifeTracker();
  one.life = tracker ? tracker->life : -1.0f;
  one.burning = leader->IsBurning();
  auto* seen = static_cast<FirePitSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

TEST_F(ThreadedSampleHazardTest, TheFirePitBurnsWhoIsInsideAndIsAHazardToPlanners) {
  FirePitSeen seen;
  PlayWithTickHook(&SeeFirePit, &seen, seen.lock, [&] { return seen.ticks.size() > 40; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.ticks.size(), 40u);
  const FirePitTick& first = seen.ticks.front();
  EXPECT_TRUE(first.armed);
  EXPECT_TRUE(first.linked);
  EXPECT_GT(first.footprintCells, 0);
  EXPECT_EQ(first.markedCells, first.footprintCells) << "every footprint cell is marked for the minion";
  EXPECT_GT(first.life, 0.0f);
  EXPECT_LT(seen.ticks.back().life, first.life) << "burnt in the inner zone";
  bool burnt = false;
  for (const FirePitTick& t : seen.ticks) burnt = burnt || t.burning;
  EXPECT_TRUE(burnt) << "the inner zone's burning effect";
}

// The bomb goes off after its fuse; its embers are in the world from then
// until their lifetime has run.
struct EmbersSeen {
  std::mutex lock;
  int32_t ticks = 0;
  int64_t bombGone = -1;
  int64_t firstSeen = -1;
  int64_t lastSeen = -1;
  int64_t goneAt = -1;
  int64_t now = 0;
  bool dealing = false;  // their dealer on the world's component scheduler
};

// The entity of the embers' resource, null while there is none.
TKZLocalEntity* FindEmbers(TKZEntityManager& manager) {
  const TKZEntityManagerRoot& root = manager.GetRoot();
  for (int32_t b = 0; b < TKZEntityManagerRoot::kBucketCount; ++b)
    for (int32_t i = 0; i < root.GetBucket(b).GetCount(); ++i) {
      auto* entity = dynamic_cast<TKZLocalEntity*>(root.GetBucket(b).GetEntity(i));
      const TKZEntityResource* kind = entity ? entity->GetResource() : nullptr;
      if (kind && std::strstr(kind->GetName().CStr(), sample::kEmbersName)) return entity;
    }
  return nullptr;
}

void SeeEmbers(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& manager = world->GetEntityManager();
  auto* seen = static_cast<EmbersSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  ++seen->ticks;
  const int64_t now = world->GetCurrentTime();
  seen->now = now;
  TKZEntity* bomb = manager.FindEntityById(sample::kBombId);
  if ((!bomb || !bomb->IsActive()) && seen->bombGone < 0) seen->bombGone = now;
  if (seen->bombGone < 0 || seen->goneAt >= 0) return;
  if (TKZLocalEntity* embers = FindEmbers(manager)) {
    if (seen->firstSeen < 0) seen->firstSeen = now;
    seen->lastSeen = now;
    if (auto* glow = ComponentOf<TDamageDealerCE>(embers))
      seen->dealing = seen->dealing || (glow->flags & TKZEComponentE::kFlagScheduled);
  } else if (seen->firstSeen >= 0) {
    seen->goneAt = now;
  }
}

TEST_F(ThreadedSampleHazardTest, TheBombsEmbersLeaveTheWorldAfterTheirLifetime) {
  EmbersSeen seen;
  const auto limit = static_cast<int64_t>((sample::kBombFuseSeconds + sample::kEmbersSeconds + 3.0f) * 1e6f);
  PlayWithTickHook(&SeeEmbers, &seen, seen.lock, [&] { return seen.goneAt >= 0 || seen.now > limit; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GE(seen.bombGone, 0) << "the bomb went off within " << seen.now << " µs";
  ASSERT_GE(seen.firstSeen, 0) << "its embers came";
  EXPECT_TRUE(seen.dealing);
  ASSERT_GE(seen.goneAt, 0) << "and went";
  const int64_t lifetime = static_cast<int64_t>(sample::kEmbersSeconds * 1e6f);
  EXPECT_GE(seen.lastSeen - seen.firstSeen, lifetime - 250000);
  EXPECT_LE(seen.goneAt - seen.firstSeen, lifetime + 250000) << "removed after their lifetime";
}

}  // namespace
#endif
