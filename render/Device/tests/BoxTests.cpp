/*
 * Checks the geometric queries on oriented boxes, triangles and projected points against
 * hand-worked numbers. Each box test builds its boxes as axes, half extents and centre, calls the
 * free query functions and compares the results; no state passes from one test to the next. Ray
 * distances and projections come back as multiples of the given direction or axis, which need not
 * have unit length. Results without an answer have their own values: false for a ray that misses,
 * index -1 when no point qualifies.
 */
#include <gtest/gtest.h>

#include "render/Device/REBoxTests.h"

namespace {

// The axis-aligned box from (-1, -1, -1) to (1, 1, 1), moved by the centre.
TREOrientedBox UnitBox(TEVector3 centre = {0, 0, 0}) {
  return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, centre};
}

TEST(OrientedBox, RayStartingInside) {
  const TREOrientedBox box = UnitBox();
  EXPECT_TRUE(OrientedBoxRayTest({0.5f, 0, 0}, box, {1, 0, 0}));
  float distance = 0;
  // A ray that starts inside gets the distance to its exit: 0.5 remains to the face at x = 1, and
  // the direction has length 2, so the answer is 0.5 / 2 = 0.25.
  ASSERT_TRUE(OrientedBoxRayDistance(box, {0.5f, 0, 0}, {2, 0, 0}, &distance));
  EXPECT_FLOAT_EQ(distance, 0.25f);  // in units of the direction
}

TEST(OrientedBox, RayFromOutside) {
  const TREOrientedBox box = UnitBox();
  float distance = 0;
  // Towards the box: the entry.
  EXPECT_TRUE(OrientedBoxRayTest({-5, 0, 0}, box, {1, 0, 0}));
  ASSERT_TRUE(OrientedBoxRayDistance(box, {-5, 0, 0}, {1, 0, 0}, &distance));
  EXPECT_FLOAT_EQ(distance, 4.0f);
  // Away from it.
  EXPECT_FALSE(OrientedBoxRayTest({-5, 0, 0}, box, {-1, 0, 0}));
  EXPECT_FALSE(OrientedBoxRayDistance(box, {-5, 0, 0}, {-1, 0, 0}, &distance));
  // Passing beside it.
  EXPECT_FALSE(OrientedBoxRayTest({-5, 3, 0}, box, {1, 0.1f, 0}));
  // Parallel to a face, outside its slab.
  EXPECT_FALSE(OrientedBoxRayDistance(box, {-5, 2, 0}, {1, 0, 0}, &distance));
  // Still parallel to the y and z faces, but y = 0.5 lies within the slab, so a zero direction
  // component alone must not reject the ray.
  EXPECT_TRUE(OrientedBoxRayDistance(box, {-5, 0.5f, 0}, {1, 0, 0}, &distance));
}

TEST(OrientedBox, PointsOnTheSurfaceAreInside) {
  const TREOrientedBox box = UnitBox({10, 0, 0});
  EXPECT_TRUE(OrientedBoxContainsPoint(box, {11, 0, 0}));
  EXPECT_EQ(OrientedBoxDistanceSquared(box, {11, 0, 0}), 0.0f);
  EXPECT_FALSE(OrientedBoxContainsPoint(box, {12, 0, 0}));
  // The point lies 3 from the centre along both x and y, hence 2 outside the half extent on each:
  // 2 * 2 + 2 * 2 = 8.
  EXPECT_EQ(OrientedBoxDistanceSquared(box, {13, -3, 0}), 8.0f);
}

TEST(OrientedBox, Overlap) {
  // The centres are 1.5 apart on x and y, less than the summed half extents of 2.
  EXPECT_TRUE(OrientedBoxOverlap(UnitBox(), UnitBox({1.5f, 1.5f, 0})));
  EXPECT_FALSE(OrientedBoxOverlap(UnitBox(), UnitBox({2.5f, 0, 0})));
  // Turned 45 degrees about z: its corner reaches 1.414 along x.
  const float c = 0.70710677f;
  TREOrientedBox turned = {{{c, c, 0}, {-c, c, 0}, {0, 0, 1}}, {1, 1, 1}, {2.3f, 0, 0}};
  // Along x the reaches add up to 1 + 1.414 = 2.414: a centre at 2.3 overlaps, one at 2.5 does
  // not.
  EXPECT_TRUE(OrientedBoxOverlap(UnitBox(), turned));
  turned.centre = {2.5f, 0, 0};
  EXPECT_FALSE(OrientedBoxOverlap(UnitBox(), turned));
  // Separated along an axis of the second box only, not along the first's.
  const TREOrientedBox tilted = {{{c, c, 0}, {-c, c, 0}, {0, 0, 1}}, {1, 1, 1}, {2.4f, 2.4f, 0}};
  // On x and y the centres are 2.4 apart, below 2.414, so those axes show no gap. Along the
  // diagonal (c, c, 0) they are 3.394 apart while the reaches are 1.414 + 1, so the gap shows only
  // there.
  EXPECT_FALSE(OrientedBoxOverlap(UnitBox(), tilted));
}

TEST(RayTriangle, BehindTheOriginAndEdgeOn) {
  TRERayTriangle ray = {{0.25f, 0.25f, 5}, {0, 0, 1}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
  TRERayTriangleHit hit;
  // The plane z = 0 lies behind the origin, yet this counts as a hit with a negative t. A caller
  // that wants only hits ahead must test the sign itself.
  ASSERT_TRUE(RayTriangleIntersect(ray, &hit));
  EXPECT_FLOAT_EQ(hit.t, -5.0f);
  EXPECT_FLOAT_EQ(hit.u, 0.25f);
  EXPECT_FLOAT_EQ(hit.v, 0.25f);
  // Here u and v would both be 2, beyond the triangle's limit u + v <= 1.
  ray.origin = {2, 2, -1};
  EXPECT_FALSE(RayTriangleIntersect(ray, &hit));
  // Edge-on: the direction lies in the triangle's plane.
  ray = {{-1, 0.25f, 0}, {1, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
  EXPECT_FALSE(RayTriangleIntersect(ray, &hit));
}

TEST(Projection, ExtremesAlongAnAxis) {
  const TEVector3 points[] = {{1, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 5, 0}};
  int32_t maxIndex, minIndex;
  float minimum, maximum;
  // Values are dot(point, axis) / dot(axis, axis): x = 1 gives 2 / 4 = 0.5 and x = 3 gives 6 / 4 =
  // 1.5. Points 0 and 3 tie for the minimum.
  ProjectPointsOnAxis({2, 0, 0}, points, 4, {0, 0, 0}, &maxIndex, &minIndex, &minimum, &maximum);
  EXPECT_EQ(minimum, 0.5f);
  EXPECT_EQ(minIndex, 0);  // the first of equal extremes
  EXPECT_EQ(maximum, 1.5f);
  EXPECT_EQ(maxIndex, 1);
  // With no points the indices are -1 and the maximum keeps its starting value of minus infinity,
  // so test the index before using the extremes.
  ProjectPointsOnAxis({2, 0, 0}, points, 0, {0, 0, 0}, &maxIndex, &minIndex, &minimum, &maximum);
  EXPECT_EQ(minIndex, -1);
  EXPECT_EQ(maximum, -__builtin_huge_valf());

  const TEVector2 flat[] = {{1, 1}, {-2, 1}, {4, 1}};
  // The output arguments come in another order than in the 3D function. The x values 1, -2 and 4
  // are taken relative to 1, giving 0, -3 and 3.
  ProjectPointsOnAxis2D({1, 0}, &minimum, flat, 3, {1, 0}, &minIndex, &maxIndex, &maximum);
  EXPECT_EQ(minimum, -3.0f);
  EXPECT_EQ(minIndex, 1);
  EXPECT_EQ(maximum, 3.0f);
  EXPECT_EQ(maxIndex, 2);
}

TEST(Projection, BestDirection) {
  const TEVector2 points[] = {{0, 0}, {0, 3}, {2, 2}, {5, 0.1f}};
  // Point 0 equals the origin and so has no direction; it must be passed over, not chosen.
  EXPECT_EQ(BestDirectionIndex2D(points, 4, {0, 0}, {1, 0}), 3);
  EXPECT_EQ(BestDirectionIndex2D(points, 4, {0, 0}, {0, 1}), 1);
  EXPECT_EQ(BestDirectionIndex2D(points, 1, {0, 0}, {0, 1}), -1);  // only the origin itself
  EXPECT_EQ(BestDirectionIndex2D(points, 0, {0, 0}, {0, 1}), -1);
}

}  // namespace
