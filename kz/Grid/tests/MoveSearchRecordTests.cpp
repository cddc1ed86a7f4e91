// The move search record: its defaults after construction, what a reset
// keeps and what a copy leaves at the destination's values.
#include <gtest/gtest.h>

#include <cmath>

#include "kz/Grid/KZMoveSearchRecord.h"

namespace {

// Only x varies, so it alone tells one test point from another.
TKZMoveTargetPoint Point(int32_t x) {
  TKZMoveTargetPoint p;
  p.node = {x, 2, 127};
  return p;
}

// Every field away from its default.
void Scribble(TKZMoveSearchRecord* r) {
  // Adds to the list without emptying it, so the record must start with no targets for the counts
  // of 2 below to hold.
  r->targets.Add(Point(1));
  r->targets.Add(Point(2));
  r->lookAt = {1.0f, 2.0f, 3.0f};
  r->actionNodes[0] = {1, 1, 1};
  r->actionNodes[1] = {2, 2, 2};
  r->actionValue = 5.0f;
  r->stopReference = {4.0f, 5.0f, 6.0f};
  r->stopDistance = 1.5f;
  // Serves only as a pointer that is not null, to be told apart from the nullptr of a fresh
  // record.
  r->actionSet = &r->targets;
  r->acceleration = 2.0f;
  r->speed = 3.0f;
  r->turnSpeed = 4.0f;
  r->farSpeedMultiplier = 2.0f;
  r->farDistanceStart = 3.0f;
  r->farDistanceRange = 4.0f;
  r->spare = 7.0f;
  r->moveKind = kMoveKindSprint;
  TKZMoveSearchSettings& s = r->search;
  s.heuristic = {9, 9, 127};
  s.nodeBudget = 99;
  s.maximumCost = 99;
  s.costlyStep = 2;
  s.primaryGoalLimit = 3;
  s.primaryGoalPenalty = 1;
  s.otherGoalLimit = 7;
  s.otherGoalPenalty = 8;
  s.costWeight = -1.0f;
  s.distanceWeight = -2.0f;
}

}  // namespace

TEST(MoveSearchRecord, ANewRecordHasTheResetSettingsNotTheConstructorsFirstValues) {
  TKZMoveSearchRecord r;
  Scribble(&r);
  // Runs on a record already filled with other values, so a field that construction skipped would
  // keep its scribbled value and fail below.
  ConstructMoveSearch(&r);
  EXPECT_EQ(r.targets.GetCount(), 0);
  EXPECT_EQ(r.targets.GetRefCount(), 1);
  EXPECT_EQ(r.search.heuristic, TKZNode());
  EXPECT_EQ(r.search.nodeBudget, 1024);
  EXPECT_EQ(r.search.maximumCost, 128);
  EXPECT_EQ(r.search.costlyStep, 6);
  EXPECT_EQ(r.search.primaryGoalLimit, 16);
  // InitSearchSettings alone leaves 4 here and 128 for otherGoalLimit. Construction ends on the
  // reset's 16 and 512, so the two ways of preparing settings are not interchangeable.
  EXPECT_EQ(r.search.primaryGoalPenalty, 16) << "target bonus";
  EXPECT_EQ(r.search.otherGoalLimit, 512) << "other-node limit";
  EXPECT_EQ(r.search.otherGoalPenalty, 32);
  EXPECT_EQ(r.search.costWeight, -0.125f);
  EXPECT_EQ(r.search.distanceWeight, -0.25f);
  // Infinity marks a position that is not set, as -1 does for the speeds below; zero would be a
  // real place.
  EXPECT_TRUE(std::isinf(r.lookAt.x) && std::isinf(r.stopReference.z));
  EXPECT_EQ(r.actionNodes[1], TKZNode());
  EXPECT_EQ(r.stopDistance, 0.0f);
  EXPECT_EQ(r.actionSet, nullptr);
  EXPECT_EQ(r.acceleration, -1.0f);
  EXPECT_EQ(r.speed, -1.0f);
  EXPECT_EQ(r.turnSpeed, -1.0f);
  EXPECT_EQ(r.farSpeedMultiplier, 1.0f);
  EXPECT_EQ(r.farDistanceStart, 1.0f);
  EXPECT_EQ(r.farDistanceRange, 8.0f);
  EXPECT_EQ(r.moveKind, kMoveKindRun);
}

// A reset is not a fresh start. The targets, the heuristic node, costlyStep and both weights
// survive, while budget, goal limits, speeds and move kind return to their defaults. Whoever
// reuses a record for other targets has to empty the list first.
TEST(MoveSearchRecord, ResetKeepsTargetsOriginMarkedCostAndFactors) {
  TKZMoveSearchRecord r;
  ConstructMoveSearch(&r);
  Scribble(&r);
  ResetMoveSearch(&r);
  EXPECT_EQ(r.targets.GetCount(), 2);
  EXPECT_EQ(r.search.heuristic, (TKZNode{9, 9, 127}));
  EXPECT_EQ(r.search.costlyStep, 2);
  EXPECT_EQ(r.search.costWeight, -1.0f);
  EXPECT_EQ(r.search.distanceWeight, -2.0f);
  EXPECT_EQ(r.search.nodeBudget, 1024);
  EXPECT_EQ(r.search.primaryGoalPenalty, 16);
  EXPECT_EQ(r.search.otherGoalLimit, 512);
  EXPECT_EQ(r.moveKind, kMoveKindRun);
  EXPECT_EQ(r.speed, -1.0f);
  EXPECT_EQ(r.farDistanceRange, 8.0f);
  EXPECT_TRUE(std::isinf(r.lookAt.y));
}

TEST(MoveSearchRecord, ACopyKeepsTheDestinationsFarSpeedSettings) {
  TKZMoveSearchRecord source, destination;
  ConstructMoveSearch(&source);
  ConstructMoveSearch(&destination);
  Scribble(&source);
  // One target of its own beforehand shows that the copy replaces the list: the count afterwards
  // is 2, not 3.
  destination.targets.Add(Point(7));
  CopyMoveSearch(&destination, source);
  ASSERT_EQ(destination.targets.GetCount(), 2);
  EXPECT_EQ(destination.targets.points[1].node, Point(2).node);
  // The source holds 2, 3 and 4 in these three fields, yet the destination stays at its
  // constructed 1, 1 and 8. A caller that wants them carried over must set them itself.
  EXPECT_EQ(destination.farSpeedMultiplier, 1.0f);
  EXPECT_EQ(destination.farDistanceStart, 1.0f);
  EXPECT_EQ(destination.farDistanceRange, 8.0f);
  EXPECT_EQ(destination.speed, 3.0f);
  EXPECT_EQ(destination.stopDistance, 1.5f);
  EXPECT_EQ(destination.moveKind, kMoveKindSprint);
  EXPECT_EQ(destination.actionNodes[1], (TKZNode{2, 2, 2}));
  EXPECT_EQ(destination.search.otherGoalLimit, 7);
  EXPECT_EQ(destination.search.heuristic, (TKZNode{9, 9, 127}));
  // Source and destination share one target list here, so emptying the destination before reading
  // the source would lose both targets.
  CopyMoveSearch(&destination, destination);
  EXPECT_EQ(destination.targets.GetCount(), 2) << "a copy onto itself changes nothing";
}
