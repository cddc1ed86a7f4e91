// Picking the focus target: priority first, then the score by angle and
// distance, the earlier candidate on equal scores; the sides of modes 1 and
// 2; and repeated best picks stepping through the candidates and starting
// over.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Player/PlayerFocus.h"
#include "kz/Entity/KZEntity.h"

namespace {

class PlayerFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    frame.frustum.position = {0.0f, 1.0f, 0.0f};
    frame.frustum.forward = {0.0f, 0.0f, 1.0f};
    frame.frustum.up = {0.0f, 1.0f, 0.0f};
    frame.frustum.right = {1.0f, 0.0f, 0.0f};
    frame.frustum.fieldOfView = 1.2f;
    frame.frustum.aspect = 1.5f;
    frame.frustum.nearDistance = 0.1f;
    frame.frustum.farDistance = 25.0f;
    frame.frustum.valid = true;
  }
  // An active targetable candidate at (x, 0, z) with the base priority.
  TFocusCandidate& Add(float x, float z, int32_t priority, const void* description = nullptr) {
    held.emplace_back();
    held.back().Adopt(new TKZEntity);
    held.back().As<TKZEntity>()->flags |= TKZEntity::kFlagActive;
    TFocusCandidate c;
    c.entity = held.back().As<TKZEntity>();
    c.position = c.centre = {x, 0.0f, z};
    c.interaction.kind = 4;
    c.interaction.targetable = true;
    c.interaction.basePriority = priority;
    c.interaction.description = description;
    candidates.push_back(c);
    return candidates.back();
  }
  int32_t Pick(const TPickRequest& request = {}) {
    return PickBestCandidate(candidates, request, frame, settings, &history, descriptions);
  }

  std::vector<TERef> held;
  std::vector<TFocusCandidate> candidates;
  TFocusFrame frame;
  TFocusSettings settings;
  TFocusHateList history;
  std::vector<const void*> descriptions;
};

TEST_F(PlayerFocusTest, PriorityFirstThenTheHigherScoreAndEqualScoresKeepTheFirst) {
  Add(0.0f, 12.0f, 1);   // straight ahead, far
  Add(0.0f, 6.0f, 1);    // straight ahead, nearer: the better score
  Add(-3.0f, 6.0f, 1);   // nearer than the first but off the axis
  EXPECT_EQ(Pick(), 1);
  Add(0.0f, 6.0f, 1);    // the same score as the second
  EXPECT_EQ(Pick(), 1) << "equal scores keep the earlier";
  Add(0.0f, 20.0f, 2);
  EXPECT_EQ(Pick(), 4) << "a higher priority wins whatever its score";

  // Colour priorities count only for the enabled colours; below 1 nothing.
  candidates.clear();
  Add(0.0f, 12.0f, 0).interaction.colourPriorities[2] = 3;  // green
  Add(0.0f, 6.0f, 2);
  TPickRequest red;
  red.colourMask = 2;
  EXPECT_EQ(Pick(red), 1);
  TPickRequest green;
  green.colourMask = 4;
  EXPECT_EQ(Pick(green), 0);
  TPickRequest none;
  none.colourMask = 0;
  EXPECT_EQ(Pick(none), -1);
  candidates[1].interaction.basePriority = 0;
  EXPECT_EQ(Pick(red), -1) << "a priority below 1 is never picked";
}

TEST_F(PlayerFocusTest, CandidatesBehindOutsideTheViewOrUntargetableAreSkipped) {
  Add(0.0f, -5.0f, 5);                                 // behind
  Add(0.0f, 40.0f, 5);                                 // beyond the frustum's far distance
  Add(20.0f, 3.0f, 5);                                 // outside the view's side
  Add(0.0f, 8.0f, 5).interaction.targetable = false;  // not targetable
  Add(0.0f, 8.0f, 5).entity->flags &= ~TKZEntity::kFlagActive;
  EXPECT_EQ(Pick(), -1);
  Add(1.0f, 9.0f, 1);
  EXPECT_EQ(Pick(), 5);
  // Only below the largest angle: one exactly at it is skipped.
  TPickRequest narrow;
  narrow.maxAngle = std::atan2(1.0f, 9.0f);
  EXPECT_EQ(Pick(narrow), -1);
  narrow.maxAngle = std::nextafter(narrow.maxAngle, 1.0f);
  EXPECT_EQ(Pick(narrow), 5);
}

// Mode 1 takes the nearest candidate on the negative side of the current
// one, mode 2 on the positive side; none there: nothing.
TEST_F(PlayerFocusTest, SideModesTakeTheNextCandidateToThatSide) {
  Add(-4.0f, 10.0f, 1);
  Add(-1.0f, 10.0f, 1);
  Add(0.0f, 10.0f, 1);
  Add(3.0f, 10.0f, 1);
  TPickRequest request;
  request.current = candidates[2].entity;
  request.mode = TPickRequest::kNegativeSide;
  EXPECT_EQ(Pick(request), 1);
  request.mode = TPickRequest::kPositiveSide;
  EXPECT_EQ(Pick(request), 3);
  request.current = candidates[3].entity;
  EXPECT_EQ(Pick(request), -1);
}

// Lock (0) pressed again and again: each best pick joins the history and
// weighs less next time, so the presses step through the candidates; once
// all were picked the history starts over.
TEST_F(PlayerFocusTest, RepeatedBestPicksStepThroughTheCandidatesAndStartOver) {
  Add(0.0f, 5.0f, 1);
  Add(0.0f, 10.0f, 1);
  Add(0.0f, 15.0f, 1);
  int64_t stamp = 0;
  std::vector<int32_t> picks;
  for (int32_t press = 0; press < 5; ++press) {
    const int32_t best = Pick();
    ASSERT_GE(best, 0);
    picks.push_back(best);
    NoteBestPick(&history, &stamp, candidates[static_cast<size_t>(best)].entity, 100 + press);
  }
  EXPECT_EQ(picks, (std::vector<int32_t>{0, 1, 2, 0, 1}));
  EXPECT_EQ(history.GetCount(), 2);
  EXPECT_EQ(stamp, 104);

  // A candidate sharing a description with a history entry weighs less too.
  history.SetCount(0);
  static const int32_t kOneDescription = 0;
  candidates.clear();
  Add(0.0f, 5.0f, 1, &kOneDescription);
  Add(0.0f, 12.0f, 1);
  descriptions.push_back(&kOneDescription);
  EXPECT_EQ(Pick(), 1);
}

}  // namespace

namespace {

// The automatic focus takes only auto-focusable candidates within the box
// ahead; the best score wins.
TEST_F(PlayerFocusTest, AutomaticFocusTakesTheBestAutoFocusableCandidateAhead) {
  Add(0.0f, 4.0f, 1);                                         // not auto-focusable
  Add(0.5f, 3.0f, 1).interaction.autoFocusable = true;
  Add(0.0f, 2.0f, 1).interaction.autoFocusable = true;        // nearer and on the axis: best
  Add(0.0f, 7.0f, 1).interaction.autoFocusable = true;        // beyond the box
  Add(2.5f, 2.0f, 1).interaction.autoFocusable = true;        // beside the box
  EXPECT_EQ(PickAutoFocusCandidate(candidates, frame, settings), 2);
  candidates[2].interaction.autoFocusable = false;
  EXPECT_EQ(PickAutoFocusCandidate(candidates, frame, settings), 1);
  // Only below the focus angle: one exactly at it is skipped.
  const float angle = std::fabs(std::atan2(0.5f, 3.0f));
  float degrees = angle * 180.0f / kPi;
  for (int32_t i = 0; i < 16 && degrees * kPi / 180.0f != angle; ++i)
    degrees = std::nextafter(degrees, degrees * kPi / 180.0f < angle ? 90.0f : 0.0f);
  ASSERT_EQ(degrees * kPi / 180.0f, angle);
  settings.angleDegrees = degrees;
  EXPECT_EQ(PickAutoFocusCandidate(candidates, frame, settings), -1);
  settings.angleDegrees = std::nextafter(degrees, 90.0f);
  EXPECT_EQ(PickAutoFocusCandidate(candidates, frame, settings), 1);
  frame.forward = {0.0f, 0.0f};
  EXPECT_EQ(PickAutoFocusCandidate(candidates, frame, settings), -1) << "no reference direction: no focus";
}

}  // namespace
