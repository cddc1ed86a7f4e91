// Polyline walking, the pull-into motion and the signed random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include "base/Object/EList.h"
#include "game/Camera/PathMotion.h"
#include "game/Entity/Core/AttachTracker.h"
#include "kz/Entity/KZLocalEntity.h"
#include "render/Models/REAttachPoint.h"

namespace {

// NaN fails every ordered comparison, so a range check written as "t < 0 or t > max" would let it
// pass. The cases that use it expect -1 and an untouched output.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// (0,0,0) - (2,0,0) - (2,0,4) - (2,0,5): segments of 2, 4 and 1.
void MakePath(TEVectorList3* list) {
  for (const TEVector3& p : {TEVector3{0, 0, 0}, TEVector3{2, 0, 0}, TEVector3{2, 0, 4}, TEVector3{2, 0, 5}})
    list->Add(p);
}

// The whole part of a parameter picks the segment and the fraction is the share of that segment.
// 1.25 is a quarter of segment 1, which is 4 long, so z is 1. Four points accept 0 to 4 inclusive:
// the last point sits at 3, and 3 to 4 still gives that point.
TEST(Polyline, PointAtCoversTheWholeParameterRange) {
  TEVectorList3 list;
  MakePath(&list);
  struct Case {
    float t;
    int32_t result;
    TEVector3 point;
  } cases[] = {
      {0.0f, 0, {0, 0, 0}},  {0.5f, 0, {1, 0, 0}},   {1.25f, 0, {2, 0, 1}}, {3.0f, 0, {2, 0, 5}},
      {3.5f, 0, {2, 0, 5}},  {4.0f, 0, {2, 0, 5}},   {4.1f, -1, {9, 9, 9}}, {-0.01f, -1, {9, 9, 9}},
      {kNaN, -1, {9, 9, 9}},
  };
  for (const Case& c : cases) {
    // The 9s are a marker. The refused parameters expect them back, which proves that a failure
    // writes nothing.
    TEVector3 out = {9, 9, 9};
    EXPECT_EQ(c.result, PolylinePointAt(&out, list, c.t)) << c.t;
    EXPECT_FLOAT_EQ(c.point.x, out.x) << c.t;
    EXPECT_FLOAT_EQ(c.point.z, out.z) << c.t;
  }
  TEVectorList3 one, none;
  one.Add({1, 2, 3});
  TEVector3 out = {9, 9, 9};
  // One point accepts 0.7 and answers with that point, while an empty list fails even at 0.
  EXPECT_EQ(0, PolylinePointAt(&out, one, 0.7f));
  EXPECT_FLOAT_EQ(2.0f, out.y);
  EXPECT_EQ(-1, PolylinePointAt(&out, none, 0.0f));
}

// The distance is measured along the path, not in parameter units, so the same distance moves the
// parameter by different amounts. From 0.5, a distance of 3 spends 1 on the rest of segment 0 and
// the other 2 on half of segment 1, giving 1.5. From 1.5, going back 3 spends 2 to reach 1.0 and 1
// on half of segment 0, giving 0.5.
TEST(Polyline, AdvanceWalksAlongTheSegments) {
  TEVectorList3 list;
  MakePath(&list);
  struct Case {
    float t, distance;
    int32_t result;
    float out;
  } cases[] = {
      {0.5f, 1.0f, 0, 1.0f},     // the rest of segment 0 exactly
      {0.5f, 3.0f, 0, 1.5f},     // on into segment 1
      {0.0f, 100.0f, 0, 3.0f},   // stops at the end
      {1.5f, -2.0f, 0, 1.0f},    // back by half of segment 1
      {1.5f, -3.0f, 0, 0.5f},
      {1.5f, -100.0f, 0, 0.0f},  // beyond the start
      {2.0f, 0.0f, 0, 2.0f},
      {3.5f, -1.0f, 0, 2.0f},    // past the last point counts as the last point
      {kNaN, 1.0f, -1, 9.0f},
      {4.5f, 1.0f, -1, 9.0f},
      {-1.0f, 1.0f, -1, 9.0f},
  };
  for (const Case& c : cases) {
    float out = 9.0f;
    EXPECT_EQ(c.result, PolylineAdvance(list, c.t, c.distance, &out)) << c.t << " " << c.distance;
    EXPECT_FLOAT_EQ(c.out, out) << c.t << " " << c.distance;
  }
  // No points fails and writes nothing; one point gives 0.
  TEVectorList3 none, one;
  one.Add({1, 1, 1});
  float out = 9.0f;
  EXPECT_EQ(-1, PolylineAdvance(none, 0.0f, 1.0f, &out));
  EXPECT_EQ(9.0f, out);
  EXPECT_EQ(0, PolylineAdvance(one, 0.0f, 1.0f, &out));
  EXPECT_EQ(0.0f, out);
}

// The segments are 1, 0 and 2 long. Two units forward from 0 use up segment 0, cross segment 1 for
// free and take half of segment 2, giving 2.5. Dividing by the length of segment 1 would spoil the
// result, so it has to be stepped over in both directions.
TEST(Polyline, ZeroLengthSegmentsConsumeNothing) {
  TEVectorList3 list;
  for (const TEVector3& p : {TEVector3{0, 0, 0}, TEVector3{1, 0, 0}, TEVector3{1, 0, 0}, TEVector3{3, 0, 0}})
    list.Add(p);
  float out = 0.0f;
  ASSERT_EQ(0, PolylineAdvance(list, 0.0f, 2.0f, &out));
  EXPECT_FLOAT_EQ(2.5f, out);
  ASSERT_EQ(0, PolylineAdvance(list, 3.0f, -2.5f, &out));
  EXPECT_FLOAT_EQ(0.5f, out);
  ASSERT_EQ(0, PolylineNearestParameter(list, {1, 5, 0}, &out));
  EXPECT_FLOAT_EQ(1.0f, out);  // segments 0, 1 and 2 tie: segment 0's end
}

// The two parameters are the start and the limit, and the limit may lie on either side. From 1
// towards 2 there are 4 units of path: a distance of 10 stops at 2, a distance of 2 gives 1.5.
// Equal start and limit return that value whatever the distance.
TEST(Polyline, AdvanceTowardsNeverPassesTheLimit) {
  TEVectorList3 list;
  MakePath(&list);
  float out = 9.0f;
  ASSERT_EQ(0, PolylineAdvanceTowards(list, &out, 1.0f, 2.0f, 10.0f));
  EXPECT_FLOAT_EQ(2.0f, out);
  ASSERT_EQ(0, PolylineAdvanceTowards(list, &out, 1.0f, 2.0f, 2.0f));
  EXPECT_FLOAT_EQ(1.5f, out);
  ASSERT_EQ(0, PolylineAdvanceTowards(list, &out, 2.5f, 1.5f, 100.0f));
  EXPECT_FLOAT_EQ(1.5f, out);
  ASSERT_EQ(0, PolylineAdvanceTowards(list, &out, 2.5f, 2.5f, 1.0f));
  EXPECT_FLOAT_EQ(2.5f, out);
  // The marker is set again because the successful calls above have overwritten it.
  out = 9.0f;
  EXPECT_EQ(-1, PolylineAdvanceTowards(list, &out, 1.0f, kNaN, 1.0f));
  EXPECT_EQ(-1, PolylineAdvanceTowards(list, &out, kNaN, 2.0f, 1.0f));
  EXPECT_EQ(9.0f, out);
}

// The result is a parameter, not a point. (5, 0, 2) projects onto z = 2 of segment 1, half of its
// 4 units, hence 1.5. Points beyond either end give the end parameters 0 and 3.
TEST(Polyline, NearestParameterKeepsTheEarlierSegmentOnATie) {
  TEVectorList3 list;
  MakePath(&list);
  struct Case {
    TEVector3 point;
    float out;
  } cases[] = {
      {{1.0f, 3.0f, -1.0f}, 0.5f},
      {{5.0f, 0.0f, 2.0f}, 1.5f},
      {{3.0f, 0.0f, -1.0f}, 1.0f},  // nearest to point 1: segment 0's end wins
      {{2.0f, 0.0f, 9.0f}, 3.0f},
      {{-5.0f, 0.0f, 0.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    float out = 9.0f;
    ASSERT_EQ(0, PolylineNearestParameter(list, c.point, &out));
    EXPECT_FLOAT_EQ(c.out, out) << c.point.x << " " << c.point.z;
  }
  // A point at equal distance from two segments: the earlier one.
  TEVectorList3 corner;
  // (3, 0, 1) is 1 away from segment 0 at x = 3 and 1 away from segment 1 at z = 1. The answers
  // 0.75 and 1.25 are equally near, and the smaller one is kept.
  for (const TEVector3& p : {TEVector3{0, 0, 0}, TEVector3{4, 0, 0}, TEVector3{4, 0, 4}}) corner.Add(p);
  float out = 9.0f;
  ASSERT_EQ(0, PolylineNearestParameter(corner, {3, 0, 1}, &out));
  EXPECT_FLOAT_EQ(0.75f, out);
  TEVectorList3 none, one;
  one.Add({1, 1, 1});
  out = 9.0f;
  EXPECT_EQ(-1, PolylineNearestParameter(none, {0, 0, 0}, &out));
  EXPECT_EQ(-1, PolylineNearestParameter(list, {kNaN, 0, 0}, &out));
  EXPECT_EQ(9.0f, out);
  EXPECT_EQ(0, PolylineNearestParameter(one, {5, 5, 5}, &out));
  EXPECT_EQ(0.0f, out);
}

// --- Pull-into --------------------------------------------------------------------------

class PullInto : public ::testing::Test {
 protected:
  // The object and the start pose are at the origin and the one attach point is 10 ahead on z with
  // an identity rotation, so the initial distance is 10.
  void SetUp() override {
    object_.Adopt(new TKZLocalEntity);
    Object()->worldTransform.position = {0.0f, 0.0f, 0.0f};
    tracker_.Adopt(new TAttachTrackerParentE);
    TERef point;
    point.Adopt(new TAttachPoint);
    point.As<TAttachPoint>()->position = {0.0f, 0.0f, 10.0f};
    point.As<TAttachPoint>()->rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    tracker_.As<TAttachTrackerParentE>()->points.Add(point.Get());
    parameters_.attachment.poseSource = tracker_;
    parameters_.attachment.index = 0;
    parameters_.startPose.position = {0.0f, 0.0f, 0.0f};
  }
  TKZLocalEntity* Object() { return object_.As<TKZLocalEntity>(); }

  TERef object_, tracker_;
  TPullIntoParameters parameters_;
};

// The cases share one motion, and the first case succeeds. The refused case after it therefore
// also shows that a failed start drops the object taken by an earlier one.
TEST_F(PullInto, StartRefusesBadParametersAndKeepsNoObject) {
  TPullIntoMotion motion;
  struct Case {
    float startSpeed, maxSpeed, acceleration;
    int32_t result;
  } cases[] = {
      {0.0f, 5.0f, 10.0f, 0}, {-1.0f, 5.0f, 10.0f, -1}, {0.0f, 5.0f, 0.0f, -1},
      {0.0f, 5.0f, -1.0f, -1}, {0.0f, 0.0f, 10.0f, -1}, {0.0f, kNaN, 10.0f, -1},
  };
  for (const Case& c : cases) {
    TPullIntoParameters p = parameters_;
    p.startSpeed = c.startSpeed;
    p.maxSpeed = c.maxSpeed;
    p.acceleration = c.acceleration;
    EXPECT_EQ(c.result, PullIntoStart(&motion, p, Object()));
    EXPECT_EQ(c.result == 0, motion.object.Get() != nullptr);
  }
  // With no object held after this refusal, beginning the motion has to fail too.
  EXPECT_EQ(-1, PullIntoStart(&motion, parameters_, nullptr));
  EXPECT_EQ(-1, PullIntoBegin(&motion));
}

TEST_F(PullInto, EndsExactlyOnTheTargetAndStaysThere) {
  TPullIntoMotion motion;
  ASSERT_EQ(0, PullIntoStart(&motion, parameters_, Object()));
  ASSERT_EQ(0, PullIntoBegin(&motion));
  EXPECT_FLOAT_EQ(10.0f, motion.initialDistance);
  TREPositionRotation out;
  float previous = -1.0f;
  int steps = 0;
  // Accelerating at 10 m/s²: 10 m take about 1.4 s.
  for (; steps < 200 && motion.remaining > 0.0f; ++steps) {
    // The elapsed time is in microseconds, so a step is 50 ms.
    ASSERT_EQ(0, PullIntoUpdate(&motion, &out, 50000));
    EXPECT_GE(out.position.z, previous);  // closes in monotonically
    previous = out.position.z;
  }
  // 1.4 s are about 29 steps. The bound of 40 steps, or 2 s, leaves some room but catches a motion
  // that only creeps up to its target.
  EXPECT_LT(steps, 40);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, PullIntoUpdate(&motion, &out, 50000));
    // The comparisons are exact on purpose: after arrival the pose has to be the target itself,
    // not a smoothed value close to it.
    EXPECT_EQ(0.0f, out.position.x);
    EXPECT_EQ(10.0f, out.position.z);
    EXPECT_EQ(1.0f, out.rotation.w);
  }
}

TEST_F(PullInto, RotationShareZeroUsesTheTargetUnsmoothed) {
  TPullIntoMotion motion;
  parameters_.rotationShare = 0.0f;
  // The low top speed keeps the 10 m pull far from finished after two updates of 0.1 s, so the
  // blend between start and target is still visible.
  parameters_.maxSpeed = 1.0f;
  ASSERT_EQ(0, PullIntoStart(&motion, parameters_, Object()));
  ASSERT_EQ(0, PullIntoBegin(&motion));
  TREPositionRotation out;
  ASSERT_EQ(0, PullIntoUpdate(&motion, &out, 100000));
  // The target moves: with share 0 the next pose follows it at once.
  tracker_.As<TAttachTrackerParentE>()->points.GetPoint(0)->position = {4.0f, 0.0f, 10.0f};
  ASSERT_EQ(0, PullIntoUpdate(&motion, &out, 100000));
  const float u = motion.remaining / motion.initialDistance;
  // P = target lifted by the remaining distance; out = P (1 - u) + start u.
  EXPECT_NEAR(4.0f * (1.0f - u), out.position.x, 1e-5f);
  EXPECT_NEAR(motion.remaining * (1.0f - u), out.position.y, 1e-5f);
  // With the default share the smoothed pose lags behind the moved target.
  TPullIntoMotion smoothed;
  parameters_.rotationShare = 0.9f;
  // The attach point goes back to its first place so that the second motion starts under the same
  // conditions as the first.
  tracker_.As<TAttachTrackerParentE>()->points.GetPoint(0)->position = {0.0f, 0.0f, 10.0f};
  ASSERT_EQ(0, PullIntoStart(&smoothed, parameters_, Object()));
  ASSERT_EQ(0, PullIntoBegin(&smoothed));
  ASSERT_EQ(0, PullIntoUpdate(&smoothed, &out, 100000));
  tracker_.As<TAttachTrackerParentE>()->points.GetPoint(0)->position = {4.0f, 0.0f, 10.0f};
  ASSERT_EQ(0, PullIntoUpdate(&smoothed, &out, 100000));
  // The bound is half of the x that the unsmoothed blend would give for the same remaining
  // distance.
  EXPECT_LT(out.position.x, 4.0f * (1.0f - smoothed.remaining / smoothed.initialDistance) * 0.5f);
}

// The tracker holds just point 0. Starting does not look at the attachment, so index 3 is first
// noticed when the motion begins.
TEST_F(PullInto, AMissingAttachPointIsAnError) {
  TPullIntoMotion motion;
  parameters_.attachment.index = 3;
  ASSERT_EQ(0, PullIntoStart(&motion, parameters_, Object()));
  EXPECT_EQ(-1, PullIntoBegin(&motion));
  TREPositionRotation out;
  out.position = {5, 5, 5};
  EXPECT_EQ(-1, PullIntoTargetPose(&motion, &out));
  // Unlike the polyline functions, a failed target pose does write its output: the 5s are replaced
  // by the identity pose.
  EXPECT_EQ(0.0f, out.position.x);
  EXPECT_EQ(1.0f, out.rotation.w);
}

// --- Signed random ------------------------------------------------------------------------

TEST(SignedRandomNumbers, FollowTheRecurrenceFromItsStartState) {
  // The generator keeps one state between calls, so the expected numbers hold only right after a
  // reset. The reset at the end leaves the start state to later tests.
  ResetSignedRandom();
  EXPECT_FLOAT_EQ(-0.32690907f, SignedRandom());  // state 78,320,620
  // From state 2,074,667,764.
  EXPECT_FLOAT_EQ(-0.3606596f, SignedRandom());
  for (int i = 0; i < 10000; ++i) {
    const float v = SignedRandom();
    // The range includes -1 and excludes 1.
    ASSERT_GE(v, -1.0f);
    ASSERT_LT(v, 1.0f);
  }
  ResetSignedRandom();
}

// Both threads draw from the shared state in an order that is not fixed, so the test checks the
// range of the values and not their sequence.
TEST(ThreadedSignedRandom, TwoThreadsDrawWithoutARace) {
  ResetSignedRandom();
  auto draw = [] {
    for (int i = 0; i < 20000; ++i) {
      const float v = SignedRandom();
      // The negated condition also catches NaN, which would slip through a test for "below -1 or
      // at least 1".
      if (!(v >= -1.0f && v < 1.0f)) std::abort();
    }
  };
  std::thread a(draw), b(draw);
  a.join();
  b.join();
  ResetSignedRandom();
}

}  // namespace
