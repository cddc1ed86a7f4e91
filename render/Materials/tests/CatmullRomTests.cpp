// Catmull-Rom segments: setting with extrapolated ends, evaluation, the
// tessellation and its table, and moving along a segment.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/Materials/RECurve.h"

namespace {

// Plus infinity is the mark for a point that is not set; minus infinity and NaN are plain errors
// and are refused.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The straight segment from (0, 0, 0) to (10, 0, 0), ends extrapolated.
TRECatmullRomSegment Straight() {
  TRECatmullRomSegment s;
  InitCatmullRomSegment(&s);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns one. The extrapolated ends are (-10, 0, 0) and (20, 0, 0).
  EXPECT_EQ(SetCatmullRomSegment(nullptr, &s, {0, 0, 0}, {10, 0, 0}, nullptr), 0);
  return s;
}

TEST(CatmullRom, SettingExtrapolatesUnsetNeighboursAndRefusesBadPoints) {
  TRECatmullRomSegment s;
  InitCatmullRomSegment(&s);
  EXPECT_FALSE(IsCatmullRomSegmentSet(s));
  const TEVector3 previous = {kInf, 0, 0};  // one +infinity marks it unset
  ASSERT_EQ(SetCatmullRomSegment(&previous, &s, {1, 2, 3}, {3, 2, 1}, nullptr), 0);
  EXPECT_TRUE(IsCatmullRomSegmentSet(s));
  // A missing neighbour mirrors the far point: P0 = 2*P1 - P2 = (2-3, 4-2, 6-1) = (-1, 2, 5), and
  // P3 = 2*P2 - P1 = (5, 2, -1). Both forms of missing are used here, a marked point before and a
  // null pointer after.
  const float expected[4][3] = {{-1, 2, 5}, {1, 2, 3}, {3, 2, 1}, {5, 2, -1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.points[i].x, expected[i][0]) << i;
    EXPECT_EQ(s.points[i].y, expected[i][1]) << i;
    EXPECT_EQ(s.points[i].z, expected[i][2]) << i;
  }
  // Neighbours that are set go in unchanged. The 7s also serve as the marker that shows the
  // refused calls below leave the segment alone.
  const TEVector3 kept = {7, 7, 7};
  ASSERT_EQ(SetCatmullRomSegment(&kept, &s, {1, 2, 3}, {3, 2, 1}, &kept), 0);
  EXPECT_EQ(s.points[0].x, 7.0f);
  EXPECT_EQ(s.points[3].z, 7.0f);

  // An unset end point, a NaN or -infinity anywhere: refused, untouched.
  const float nan = std::nanf("");
  const TEVector3 bad[] = {{kInf, 0, 0}, {nan, 0, 0}, {0, -kInf, 0}};
  for (const TEVector3& b : bad) {
    EXPECT_EQ(SetCatmullRomSegment(nullptr, &s, b, {0, 0, 0}, nullptr), -1);
    EXPECT_EQ(SetCatmullRomSegment(nullptr, &s, {0, 0, 0}, b, nullptr), -1);
    EXPECT_EQ(s.points[0].x, 7.0f);
  }
  // A NaN neighbour is refused, unlike one with +infinity, which would be extrapolated.
  EXPECT_EQ(SetCatmullRomSegment(&bad[1], &s, {0, 0, 0}, {1, 1, 1}, nullptr), -1);
  TRECatmullRomSegment nanSegment = Straight();
  // Written straight into the record, past the setter's checks: the table builder and the
  // tessellation must each find the NaN themselves.
  nanSegment.points[3].y = nan;
  TRECatmullRomTable table;
  TEVectorList3 points;
  EXPECT_EQ(BuildCatmullRomTableDefault(&table, nanSegment), -1);
  EXPECT_EQ(TessellateCatmullRomSegment(&points, nanSegment), -1);
}

TEST(CatmullRom, ASegmentIsSetByItsFirstPointAlone) {
  // A record filled in place: one +infinity coordinate of P0, any of the
  // three, leaves it unset (the default tessellation) whatever P1 to P3
  // hold; P0 set is enough, though P1 is not.
  const TEVector3 marks[] = {{kInf, 0, 0}, {0, kInf, 0}, {0, 0, kInf}};
  for (const TEVector3& mark : marks) {
    TRECatmullRomSegment open = Straight();
    open.points[0] = mark;
    EXPECT_FALSE(IsCatmullRomSegmentSet(open)) << mark.x << " " << mark.y << " " << mark.z;
    // The straight segment gives 15 steps while it is set, so 10 shows that the default was taken.
    EXPECT_EQ(GetCatmullRomTessellation(open).steps, 10);
  }
  TRECatmullRomSegment firstOnly;
  InitCatmullRomSegment(&firstOnly);
  firstOnly.points[0] = {0, 0, 0};
  EXPECT_TRUE(IsCatmullRomSegmentSet(firstOnly));
}

TEST(CatmullRom, EvaluationRunsFromP1ToP2) {
  TRECatmullRomSegment s;
  // With extrapolated ends both tangents equal P2 - P1, which reduces the cubic to a straight line
  // run at even speed. At 0.25 that gives x = 1 + 0.25 * 3 = 1.75.
  ASSERT_EQ(SetCatmullRomSegment(nullptr, &s, {1, 2, 3}, {4, -2, 0}, nullptr), 0);
  TEVector3 p;
  EvaluateCatmullRomSegment(s, 0.0f, &p);
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_FLOAT_EQ(p.y, 2.0f);
  EvaluateCatmullRomSegment(s, 1.0f, &p);
  EXPECT_FLOAT_EQ(p.x, 4.0f);
  EXPECT_FLOAT_EQ(p.z, 0.0f);
  // Extrapolated ends keep the segment on the straight line P1-P2.
  EvaluateCatmullRomSegment(s, 0.25f, &p);
  EXPECT_FLOAT_EQ(p.x, 1.75f);
  EXPECT_FLOAT_EQ(p.y, 1.0f);
  EXPECT_FLOAT_EQ(p.z, 2.25f);
}

TEST(CatmullRom, TessellationParametersFollowThePointsBox) {
  TRECatmullRomSegment unset;
  InitCatmullRomSegment(&unset);
  EXPECT_EQ(GetCatmullRomTessellation(unset).steps, 10);
  EXPECT_FLOAT_EQ(GetCatmullRomTessellation(unset).tolerance, 0.1f);
  // x spans -10..20: 15 steps; flat in y and z: the widest tolerance.
  const TRECatmullRomParameters straight = GetCatmullRomTessellation(Straight());
  EXPECT_EQ(straight.steps, 15);
  EXPECT_FLOAT_EQ(straight.tolerance, 0.15707963f);
  TRECatmullRomSegment point;
  ASSERT_EQ(SetCatmullRomSegment(nullptr, &point, {1, 1, 1}, {1, 1, 1}, nullptr), 0);
  // A box without extent still gets one step, so the count never falls to 0, which the table
  // builder refuses.
  EXPECT_EQ(GetCatmullRomTessellation(point).steps, 1);
  EXPECT_FLOAT_EQ(GetCatmullRomTessellation(point).tolerance, 0.15707963f);
  TRECatmullRomSegment cube;
  // The box is 2 wide on each axis and again gives half its side, 1 step. With equal sides the
  // tolerance is 0.01, far tighter than for the flat boxes above.
  const TEVector3 far = {-1, -1, -1}, near = {1, 1, 1};
  ASSERT_EQ(SetCatmullRomSegment(&far, &cube, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, &near), 0);
  EXPECT_EQ(GetCatmullRomTessellation(cube).steps, 1);
  EXPECT_FLOAT_EQ(GetCatmullRomTessellation(cube).tolerance, 0.01f);
}

TEST(CatmullRom, AStraightSegmentTessellatesToItsStepPoints) {
  TEVectorList3 points;
  ASSERT_EQ(TessellateCatmullRomSegment(&points, Straight()), 0);
  ASSERT_EQ(points.GetCount(), 16);  // 15 step starts and P2
  // The points are evenly spaced, 10/15 apart, so number 3 lies at x = 2. P2 is added after the
  // last step start, hence one point more than steps.
  for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(points.GetItems()[i].x, 10.0f * i / 15.0f, 1e-4f) << i;

  TRECatmullRomTable table;
  ASSERT_EQ(BuildCatmullRomTableDefault(&table, Straight()), 0);
  // The default table takes 10 steps whatever the segment's own tessellation says, 15 here, so
  // record i has t = i / 10.
  ASSERT_EQ(table.size(), 11u);
  EXPECT_EQ(table.front().t, 0.0f);
  EXPECT_EQ(table.back().t, 1.0f);
  EXPECT_NEAR(table[3].t, 0.3f, 1e-6f);
  TRECatmullRomParameters none;
  none.steps = 0;
  EXPECT_EQ(BuildCatmullRomTable(Straight(), &points, &table, &none), -1);
  EXPECT_EQ(BuildCatmullRomTable(Straight(), nullptr, nullptr, &none), -1);
  EXPECT_EQ(BuildCatmullRomTable(Straight(), &points, nullptr, nullptr), -1);
  EXPECT_EQ(TessellateCatmullRomSegment(nullptr, Straight()), -1);
}

TEST(CatmullRom, ABendIsSubdividedAndFarOutPointsStopAtTheDepthLimit) {
  TRECatmullRomSegment bend;
  const TEVector3 before = {0, 0, 10}, after = {10, 0, 10};  // a U
  ASSERT_EQ(SetCatmullRomSegment(&before, &bend, {0, 0, 0}, {10, 0, 0}, &after), 0);
  TRECatmullRomParameters one;
  // A single step would leave just the two end records, so any more come from subdivision. The
  // point list is null here, which is allowed when a table is given.
  one.steps = 1;
  one.tolerance = 0.01f;
  TRECatmullRomTable table;
  ASSERT_EQ(BuildCatmullRomTable(bend, nullptr, &table, &one), 0);
  EXPECT_GT(table.size(), 3u);
  // Strictly rising, so subdivision must insert its records in order and may not repeat the point
  // shared by two halves.
  for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].t, table[i].t) << i;

  // An unset neighbour is refused; finite points so far out that the
  // curve overflows never straighten, and the subdivision stops 8 levels
  // down.
  TRECatmullRomSegment open = bend;
  // The builder does not extrapolate; that happens only when the segment is set.
  open.points[0] = {kInf, kInf, kInf};
  EXPECT_EQ(BuildCatmullRomTable(open, nullptr, &table, &one), -1);
  TRECatmullRomSegment huge = bend;
  // Finite, but close to the largest float, about 3.4e38: the points pass the check for bad
  // values, and their differences overflow.
  huge.points[0] = {-3e38f, 3e38f, -3e38f};
  huge.points[3] = {3e38f, -3e38f, 3e38f};
  ASSERT_EQ(BuildCatmullRomTable(huge, nullptr, &table, &one), 0);
  // Eight halvings of one step give at most 2^8 = 256 pieces; the 2 leaves room for the end
  // records.
  EXPECT_LE(table.size(), 256u + 2u);
  // The box's width overflows as well, and the step count is held to 1024 instead of following it.
  EXPECT_EQ(GetCatmullRomTessellation(huge).steps, 1024);
}

TEST(CatmullRom, TableLookupsAndParameterInterpolation) {
  TRECatmullRomTable table;
  // An empty table has no record for any parameter, so the answer is -1 and not 0.
  EXPECT_EQ(FindCatmullRomTableIndex(table, 0.0f), -1);
  ASSERT_EQ(BuildCatmullRomTableDefault(&table, Straight()), 0);
  EXPECT_EQ(FindCatmullRomTableIndex(table, 0.0f), 0);
  // The result is the record at or before the parameter: 0.35 lies between 0.3 and 0.4, so 3.
  // Exactly 1 gives the last record, 10, although no interval starts there.
  EXPECT_EQ(FindCatmullRomTableIndex(table, 0.35f), 3);
  EXPECT_EQ(FindCatmullRomTableIndex(table, 1.0f), 10);
  EXPECT_EQ(FindCatmullRomTableIndex(table, -0.01f), -1);
  EXPECT_EQ(FindCatmullRomTableIndex(table, 1.01f), -1);
  EXPECT_EQ(FindCatmullRomTableIndex(table, std::nanf("")), -1);

  // The fourth number is the parameter. The records are 4 apart, so a distance of 1 gives 0.2 +
  // 0.4 * 1/4 = 0.3, and distances past the second record stop at its parameter.
  const TRECatmullRomRecord a = {0, 0, 0, 0.2f}, b = {4, 0, 0, 0.6f};
  EXPECT_EQ(InterpolateCatmullRomParameter(a, b, 0.0f), 0.2f);
  EXPECT_EQ(InterpolateCatmullRomParameter(a, b, 5.0f), 0.6f);
  EXPECT_FLOAT_EQ(InterpolateCatmullRomParameter(a, b, 1.0f), 0.3f);
  const TRECatmullRomRecord high = {4, 0, 0, 1.5f};
  EXPECT_EQ(InterpolateCatmullRomParameter(a, high, 10.0f), 1.0f) << "held to 0..1";
  // Records whose distance is not a number (a walk of far-out points
  // overflows): the lower parameter, never a NaN.
  const TRECatmullRomRecord left = {std::nanf(""), 0, 0, 0.2f}, right = {kInf, 0, 0, 0.6f};
  // The record with the higher parameter comes first here, so the expected 0.2 is really the lower
  // of the two and not simply the first argument's.
  EXPECT_EQ(InterpolateCatmullRomParameter(right, left, 1.0f), 0.2f);
}

TEST(CatmullRom, MovingAlongWalksTheTableBothWays) {
  // The segment is 10 long and runs evenly, so x is 10 times the parameter. Starting at 0.25 (x =
  // 2.5) and moving 2 ends at x = 4.5, parameter 0.45. The remainder is not negative even when
  // moving back: from x = 5, a move of -20 uses 5 and leaves 15.
  const TRECatmullRomSegment s = Straight();
  struct {
    float start, distance;
    float x, parameter, remaining;
  } cases[] = {
      {0.0f, 5.0f, 5.0f, 0.5f, 0.0f},    // halfway
      {0.25f, 2.0f, 4.5f, 0.45f, 0.0f},  // from between two records
      {0.0f, 25.0f, 10.0f, 1.0f, 15.0f}, // past the end: the rest remains
      {1.0f, 3.0f, 10.0f, 1.0f, 3.0f},   // at the last record only parameter 1 moves
      {1.0f, -4.0f, 6.0f, 0.6f, 0.0f},   // backward
      {0.25f, -1.0f, 1.5f, 0.15f, 0.0f},
      {0.5f, -20.0f, 0.0f, 0.0f, 15.0f},
  };
  for (const auto& c : cases) {
    TRECatmullRomMoveResult result;
    const TRECatmullRomMoveRequest request = {c.start, c.distance, 1.0f};
    ASSERT_EQ(MoveAlongCatmullRomSegment(&result, &request, &s), 0) << c.start << " " << c.distance;
    EXPECT_NEAR(result.point.x, c.x, 1e-4f) << c.start << " " << c.distance;
    EXPECT_NEAR(result.parameter, c.parameter, 1e-5f) << c.start << " " << c.distance;
    EXPECT_NEAR(result.remaining, c.remaining, 1e-4f) << c.start << " " << c.distance;
  }
  TRECatmullRomMoveResult result;
  // A limit of 0 is refused. The result then holds an unset point and parameter 0, so it cannot be
  // mistaken for a position on the segment.
  TRECatmullRomMoveRequest request = {0.0f, 1.0f, 0.0f};
  EXPECT_EQ(MoveAlongCatmullRomSegment(&result, &request, &s), -1);
  EXPECT_EQ(result.point.x, kInf);
  EXPECT_EQ(result.parameter, 0.0f);
  // Made valid again, so that the start outside 0..1 is the only reason for the next refusal.
  request.limit = 1.0f;
  request.start = 2.0f;
  EXPECT_EQ(MoveAlongCatmullRomSegment(&result, &request, &s), -1);
  EXPECT_EQ(MoveAlongCatmullRomSegment(&result, nullptr, &s), -1);
}

}  // namespace
