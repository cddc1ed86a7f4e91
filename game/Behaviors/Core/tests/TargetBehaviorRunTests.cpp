// The target behaviour base on characters in a world: the choice among the
// perceived entities and the forced target, the stop range, the failure
// list, the walk's re-planning threshold, the hostility links and the stop.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"

#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Items/Mounting.h"

namespace targetrun {

using behaviorworld::BehaviorWorldFixture;

// Walks start at once and never end by themselves.
class StillStarters : public TMovementStarters {
 public:
  // Both starters hand out a fresh non-negative id, which counts as a started action. No end is
  // reported afterwards, so a walk lasts until the test or the behaviour ends it.
  int32_t StartMoveAction(TCharacterE*, const TKZMoveSearchRecord&) override { return nextId++; }
  int32_t StartDirectMove(TCharacterE*, const TCDirectMoveDescription&) override { return nextId++; }
  int32_t nextId = 100;
};

// A chase: binds its hostility links to the targets; the walk can be refused.
class Chase : public TTargetB {
 public:
  // Answering true makes Start register the behaviour with its target, which the hostility checks
  // below depend on.
  bool TracksTargetLinks() override { return true; }
  int32_t MoveToTarget(const TMoveTarget& target, TMovementController* controller) override {
    // The -1 makes the walk fail before any path is planned, so a test can have an unreachable
    // target without building obstacles.
    return refuseWalk ? -1 : TTargetB::MoveToTarget(target, controller);
  }
  bool refuseWalk = false;
};

// The behaviour is held by the fixture and bound to the seeker by Reset, not created by the
// seeker's manager. Tests fill the perceived list by hand and call the behaviour directly.
class TargetBehaviorRun : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    resource.maxRange = 10.0f;
    // With no spread the reach does not vary between resets, so the distances in the tests have
    // fixed outcomes.
    resource.maxRangeSpread = 0.0f;
    resource.stopRanges.SetAll(1.0f);
    seeker = PlaceKind(&seekerKind, 20, 20);
    behavior.Adopt(new Chase);
    Behavior()->resource = &resource;
    Behavior()->Reset(seeker);
  }
  void TearDown() override {
    // The behaviour refers to characters of the world, so it is released before the base teardown
    // removes them.
    behavior = nullptr;
    BehaviorWorldFixture::TearDown();
  }
  Chase* Behavior() { return behavior.As<Chase>(); }

  // A character of the resource on node (x, z), in play.
  void Perceive(TCharacterE* entity) { seeker->interactionManager.partners.push_back({TERef(entity), 0}); }
  // The straight-line distance, height included. Tests measure it because places are given as
  // nodes, while stop ranges and reaches are distances.
  float Distance(TCharacterE* a, TCharacterE* b) {
    const TEVector3 p = a->GetWorldTransform().position, q = b->GetWorldTransform().position;
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
  }
  // Gives null both when nothing is found and when the target is only a point. The found target is
  // cleared before returning, so no link to the entity is left behind, and the world keeps the
  // entity itself.
  TKZEntity* Found() {
    TMoveTarget found;
    Behavior()->FindTarget(&found);
    auto* entity = found.entity.As<TKZEntity>();
    ClearMoveTarget(&found);
    return entity;
  }

  TCharacterR seekerKind;
  TCharacterR enemyKind;
  TCharacterR immuneKind, red, brown;  // outlive the world's characters
  TTargetBR resource;
  TCharacterE* seeker = nullptr;
  TERef behavior;
};

// West and east are both four nodes from the seeker at 20, so their scores are equal and only the
// order of perception decides. Swapping the order must swap the winner.
TEST_F(TargetBehaviorRun, OfEqualScoresTheFirstPerceivedWinsAndCloserScoresHigher) {
  auto* west = PlaceKind(&enemyKind, 16, 20);
  auto* east = PlaceKind(&enemyKind, 24, 20);
  auto* near = PlaceKind(&enemyKind, 22, 20);
  Perceive(west);
  Perceive(east);
  EXPECT_EQ(Found(), west);
  seeker->interactionManager.partners.clear();
  Perceive(east);
  Perceive(west);
  EXPECT_EQ(Found(), east);
  // An empty entry is skipped; the nearer one scores higher.
  seeker->interactionManager.partners.push_back({TERef(), 0});
  // The nearer enemy is added last and still wins, which shows that order counts only between
  // equal scores.
  Perceive(near);
  EXPECT_EQ(Found(), near);
  EXPECT_GT(Behavior()->ScoreTarget(near), Behavior()->ScoreTarget(east));
  // Nothing perceived, nothing found.
  seeker->interactionManager.partners.clear();
  EXPECT_EQ(Found(), nullptr);
}

TEST_F(TargetBehaviorRun, EnemiesInsideTheStopRangeScoreNothingAndRefuseTheStart) {
  auto* enemy = PlaceKind(&enemyKind, 22, 20);
  Perceive(enemy);
  const float d = Distance(seeker, enemy);
  // Half a metre more than the measured distance puts the enemy inside the stop range, where there
  // is nothing left to walk.
  resource.stopRanges.SetAll(d + 0.5f);
  EXPECT_EQ(Behavior()->ScoreTarget(enemy), 0.0f);
  // The refusal comes before the priority check on purpose: a behaviour that could not start drops
  // to 48, and its delay is 100000 µs, a tenth of a second.
  EXPECT_FALSE(Behavior()->CanStart());
  EXPECT_EQ(Behavior()->GetIdlePriority(), 48);
  EXPECT_EQ(Behavior()->delay, 100000);
  // Re-armed, it waits at 64 again.
  Behavior()->ArmActivateDelay();
  EXPECT_EQ(Behavior()->GetIdlePriority(), 64);
  // Out of the stop range but beyond the reach: nothing either.
  resource.stopRanges.SetAll(d - 0.5f);
  EXPECT_GT(Behavior()->ScoreTarget(enemy), 0.0f);
  EXPECT_TRUE(Behavior()->CanStart());
  EXPECT_EQ(Behavior()->phase, TCBehavior::kPhaseReady);
  // A reach far below zero puts any distance beyond it, so the score falls to 0 although the enemy
  // is outside the stop range.
  Behavior()->effectiveMaxRange = -100.0f;
  EXPECT_EQ(Behavior()->ScoreTarget(enemy), 0.0f);
}

TEST_F(TargetBehaviorRun, AForcedTargetIsTakenAloneHoweverFarAndAnInvalidOneLeavesNone) {
  auto* near = PlaceKind(&enemyKind, 22, 20);
  auto* far = PlaceKind(&enemyKind, 60, 60);
  Perceive(near);
  // Shows first that the far enemy is out of reach and would not be chosen by score. Being forced
  // is then the only reason it is found.
  ASSERT_EQ(Behavior()->ScoreTarget(far), 0.0f);
  SetMoveTargetEntity(far, &seeker->forcedTarget);
  EXPECT_EQ(Found(), far);
  far->stateFlags |= TCharacterE::kStateNotTargetable;
  EXPECT_EQ(Found(), nullptr) << "the perceived ones are not searched";
  // The flag is cleared before the failure is recorded, so each of the two causes is tested by
  // itself.
  far->stateFlags &= ~TCharacterE::kStateNotTargetable;
  RecordEntityFailure(far, &seeker->behaviorManager.failures);
  EXPECT_EQ(Found(), nullptr) << "a failed forced target is skipped";
  // Once the forced target is gone the perceived list is searched again, and the near enemy,
  // hidden until now, is found.
  ClearMoveTarget(&seeker->forcedTarget);
  EXPECT_EQ(Found(), near);
}

TEST_F(TargetBehaviorRun, AForcedPointIsNoTargetAndNothingIsInRangeOrPlannedWithoutOne) {
  auto* near = PlaceKind(&enemyKind, 22, 20);
  Perceive(near);
  SetMoveTargetPosition({30.0f, 0.0f, 30.0f}, &seeker->forcedTarget);
  EXPECT_EQ(Found(), nullptr) << "a forced point is taken alone and is nothing to go for";
  ClearMoveTarget(&seeker->forcedTarget);
  seeker->interactionManager.partners.clear();
  // Planning finds its target by itself, so an empty perceived list with no forced target ends in
  // this separate error code.
  EXPECT_EQ(Behavior()->PlanMove(), -5) << "no target found";
  EXPECT_FALSE(Behavior()->InStopRange(TMoveTarget{})) << "an unset target";
  TMoveTarget onNear;
  SetMoveTargetEntity(near, &onNear);
  TERef loose;
  loose.Adopt(new Chase);
  // This behaviour has a resource but was not given to Reset, so it has no character to measure a
  // distance from.
  loose.As<Chase>()->resource = &resource;
  EXPECT_FALSE(loose.As<Chase>()->InStopRange(onNear)) << "a behaviour of no character";
  ClearMoveTarget(&onNear);
}

TEST_F(TargetBehaviorRun, ARedSeekerTestsWithFireABrownOneWithPhysical) {
  // Full resistance to fire and none set for other channels. It is set on the kind before a
  // character of it is placed.
  immuneKind.lifeValues.resists.values[kChannelFire] = 1.0f;
  auto* immune = PlaceKind(&immuneKind, 22, 20);
  red.minionColour = 2;
  brown.minionColour = 1;
  resource.attackImmuneTargets = 0;
  for (TCharacterR* colour : {&red, &brown}) {
    auto* minion = PlaceKind<TMinionE>(colour, 20, 22);
    // Perceive fills only the seeker's list, so the minion's own list is filled directly, and the
    // Reset below ties the behaviour to that minion.
    minion->interactionManager.partners.push_back({TERef(immune), 0});
    Behavior()->Reset(minion);
    // The two comparisons must agree: only the brown minion may find the fire-immune enemy while
    // immune targets are not allowed.
    EXPECT_EQ(Found() == immune, colour == &brown) << colour->minionColour;
  }
  // Immune targets allowed: the red one takes it too.
  resource.attackImmuneTargets = 1;
  EXPECT_EQ(Found(), immune);
}

// The reach's share of "dMaxRange (+-)" is drawn at each reset from the
// simulation's generator: the same seed draws the same reaches, each within
// the spread about "MaxRange (m)".
TEST_F(TargetBehaviorRun, TheReachIsDrawnFromTheSimulationsGenerator) {
  // The spread is the full width of the range: 4 about a maximum of 10 gives 8 to 12, two to each
  // side.
  resource.maxRangeSpread = 4.0f;
  std::vector<float> first;
  // The first pass records eight draws, and the second, from the same seed, must repeat them one
  // by one.
  for (int32_t pass = 0; pass < 2; ++pass) {
    SeedRandom(9);
    for (size_t i = 0; i < 8; ++i) {
      Behavior()->Reset(seeker);
      const float reach = Behavior()->effectiveMaxRange;
      EXPECT_GE(reach, 8.0f);
      EXPECT_LE(reach, 12.0f);
      if (pass == 0)
        first.push_back(reach);
      else
        EXPECT_EQ(reach, first[i]) << i;
    }
  }
  EXPECT_NE(first.front(), first.back()) << "drawn, not fixed";
}

TEST_F(TargetBehaviorRun, AnUnreachableTargetIsSkippedWhileItsFailureLasts) {
  auto* enemy = PlaceKind(&enemyKind, 24, 20);
  Perceive(enemy);
  Behavior()->refuseWalk = true;
  // The enemy is found and chosen, but the refused walk makes Start fail. That failure puts the
  // enemy on the manager's list, and both hostility links must be gone again.
  EXPECT_EQ(Behavior()->Start(seeker), -1);
  EXPECT_EQ(Behavior()->moveHostility.registered, 0) << "a refused start keeps no link";
  EXPECT_EQ(Behavior()->targetHostility.registered, 0);
  EXPECT_EQ(Behavior()->GetIdlePriority(), 48);
  ASSERT_GE(FindFailure(&seeker->behaviorManager.failures, enemy), 0);
  EXPECT_EQ(Found(), nullptr);
  // The entry lasts 2500000 µs in all. At 2499999 the enemy is still skipped, and one more
  // microsecond lets it be found again.
  seeker->behaviorManager.failures.Age(2499999);
  EXPECT_EQ(Found(), nullptr);
  seeker->behaviorManager.failures.Age(1);
  EXPECT_EQ(Found(), enemy);
}

TEST_F(TargetBehaviorRun, AChaseRegistersWithItsTargetWhileItRunsAndStopsAtOnceWhenAsked) {
  auto* enemy = PlaceKind(&enemyKind, 26, 20);
  Perceive(enemy);
  StillStarters starters;
  // The controller keeps a plain pointer to this local, so the test sets it back to null before
  // the local goes out of scope.
  seeker->GetMovementController()->starters = &starters;
  ASSERT_EQ(Behavior()->Start(seeker), 0);
  EXPECT_EQ(Behavior()->moveTarget.entity.Get(), enemy);
  EXPECT_EQ(Behavior()->targetHostility.target.Get(), enemy);
  EXPECT_EQ(Behavior()->targetHostility.registered, 1);
  EXPECT_EQ(Behavior()->moveHostility.registered, 1);
  EXPECT_FALSE(seeker->IsMovementIdle()) << "the walk is under way";
  EXPECT_FLOAT_EQ(Behavior()->aimPosition.x, enemy->GetWorldTransform().position.x);
  // The first step plans at once, the next no sooner than 10 ms later.
  Behavior()->Update(0, 5000);
  // The first step plans and sets the timer to 10000 µs. The second takes its 5000 off without
  // planning again, which leaves 5000.
  EXPECT_EQ(Behavior()->replanTimer, 10000);
  Behavior()->Update(0, 5000);
  EXPECT_EQ(Behavior()->replanTimer, 5000);
  EXPECT_EQ(Behavior()->flags & TCBehavior::kFlagFinished, 0u);
  // A stop request finishes it in the same call.
  TCBehaviorEvent stop;
  stop.kind = TCBehaviorEvent::kStopRequest;
  Behavior()->HandleEvent(stop);
  // The request only marks the behaviour as finished. The links and the target are checked after
  // Stop, which lets them go.
  EXPECT_NE(Behavior()->flags & TCBehavior::kFlagFinished, 0u);
  Behavior()->Stop();
  EXPECT_EQ(Behavior()->targetHostility.registered, 0);
  EXPECT_EQ(Behavior()->moveHostility.registered, 0);
  EXPECT_EQ(Behavior()->targetHostility.target.Get(), nullptr);
  seeker->GetMovementController()->starters = nullptr;
}

// A map restart deactivates the character: the chase it runs stops, letting
// go of its target's hostility.
TEST_F(TargetBehaviorRun, DeactivationDropsARunningChasesHostility) {
  auto* enemy = PlaceKind(&enemyKind, 26, 20);
  Perceive(enemy);
  StillStarters starters;
  seeker->GetMovementController()->starters = &starters;
  ASSERT_EQ(Behavior()->Start(seeker), 0);
  ASSERT_EQ(Behavior()->targetHostility.registered, 1);
  // Start was called by hand, so the manager does not know of the behaviour. It is entered as the
  // running one here, since otherwise Deactivate would find nothing to stop.
  seeker->behaviorManager.running = behavior;
  seeker->Deactivate();
  EXPECT_EQ(seeker->behaviorManager.GetRunning(), nullptr);
  // The fixture's own reference keeps the behaviour alive after the manager lets go of it, so its
  // links can still be read.
  EXPECT_EQ(Behavior()->targetHostility.registered, 0);
  EXPECT_EQ(Behavior()->moveHostility.registered, 0);
  EXPECT_EQ(Behavior()->targetHostility.target.Get(), nullptr);
  seeker->GetMovementController()->starters = nullptr;
}

TEST_F(TargetBehaviorRun, TheSameTargetIsWalkedToAgainOnlyPastAQuarterMetre) {
  auto* enemy = PlaceKind(&enemyKind, 26, 20);
  auto* other = PlaceKind(&enemyKind, 27, 20);
  // A stop range of 0.1 is below a quarter metre, so the quarter metre decides: a shift of 0.2
  // needs no new walk and one of 0.3 does.
  resource.stopRanges.SetAll(0.1f);
  // The target and aim are set directly, as if a walk to them were under way, without calling
  // Start.
  SetMoveTargetEntity(enemy, &Behavior()->moveTarget);
  Behavior()->aimPosition = {1.0f, 2.0f, 3.0f};
  TMoveTarget same;
  SetMoveTargetEntity(enemy, &same);
  EXPECT_FALSE(Behavior()->NeedsNewMove(same, {1.2f, 2.0f, 3.0f}));
  EXPECT_TRUE(Behavior()->NeedsNewMove(same, {1.3f, 2.0f, 3.0f}));
  // A larger stop range is the threshold.
  resource.stopRanges.SetAll(0.5f);
  // The threshold is the larger of the two, now 0.5, so a shift of 0.4 that was past the quarter
  // metre is no longer enough.
  EXPECT_FALSE(Behavior()->NeedsNewMove(same, {1.4f, 2.0f, 3.0f}));
  TMoveTarget another;
  SetMoveTargetEntity(other, &another);
  // The position equals the aim exactly, so only the change of target can ask for a new walk.
  EXPECT_TRUE(Behavior()->NeedsNewMove(another, {1.0f, 2.0f, 3.0f}));
  ClearMoveTarget(&same);
  ClearMoveTarget(&another);
  ClearMoveTarget(&Behavior()->moveTarget);
}

}  // namespace targetrun

namespace targetrun {

TEST_F(TargetBehaviorRun, AWalkThatFailsIsRememberedAndAMinionForgetsItsForcedTarget) {
  auto* minion = PlaceKind<TMinionE>(&enemyKind, 20, 22);
  auto* enemy = PlaceKind(&enemyKind, 26, 22);
  // The forced target stands in for perception here: nothing is added to the minion's list, so the
  // chase can have no other target.
  SetMoveTargetEntity(enemy, &minion->forcedTarget);
  Behavior()->Reset(minion);
  StillStarters starters;
  minion->GetMovementController()->starters = &starters;
  ASSERT_EQ(Behavior()->Start(minion), 0);
  // The walk gave up: the controller is idle without arriving.
  minion->ResetMovementToIdle();
  // The minion is still about six nodes from the enemy, outside the stop range of 1, so an idle
  // controller means the walk failed rather than arrived.
  Behavior()->Update(0, 1000);
  EXPECT_GE(FindFailure(&minion->behaviorManager.failures, enemy), 0);
  // Along with the recorded failure, the forced target is dropped, so the minion is free to choose
  // among what it perceives.
  EXPECT_EQ(minion->forcedTarget.entity.Get(), nullptr);
  EXPECT_EQ(Behavior()->phase, TCBehavior::kPhaseFailed);
  EXPECT_NE(Behavior()->flags & TCBehavior::kFlagFinished, 0u);
  Behavior()->Stop();
  minion->GetMovementController()->starters = nullptr;
}

TEST_F(TargetBehaviorRun, ReachingTheStopRangeEndsTheWalk) {
  auto* enemy = PlaceKind(&enemyKind, 26, 20);
  Perceive(enemy);
  StillStarters starters;
  seeker->GetMovementController()->starters = &starters;
  ASSERT_EQ(Behavior()->Start(seeker), 0);
  Behavior()->Update(0, 10000);
  EXPECT_EQ(Behavior()->flags & TCBehavior::kFlagFinished, 0u);
  MoveTo(seeker, 25, 20);  // arrived beside it
  // The stop range is set just above the measured distance after the move, so the seeker counts as
  // arrived whatever the spacing of the nodes.
  resource.stopRanges.SetAll(Distance(seeker, enemy) + 0.1f);
  Behavior()->Update(0, 10000);
  // Arriving ends in the same phase as a walk that gave up, so the phase alone does not tell the
  // two apart.
  EXPECT_EQ(Behavior()->phase, TCBehavior::kPhaseFailed);
  EXPECT_NE(Behavior()->flags & TCBehavior::kFlagFinished, 0u);
  // The starters end no walk by themselves, so the controller is idle only because the behaviour
  // stopped it on arrival.
  EXPECT_TRUE(seeker->IsMovementIdle());
  Behavior()->Stop();
  seeker->GetMovementController()->starters = nullptr;
}

}  // namespace targetrun
