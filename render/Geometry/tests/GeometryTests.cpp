/*
 * Checks the sphere, capsule, plane, box, ray, segment and triangle functions of REGeometry.h,
 * largely against values that can be worked out by hand. Many inputs sit exactly on a boundary or
 * just past it, which pins down whether touching counts. The triangle test and the second
 * segment-pair test compare with a brute-force grid search instead. ExpectPoint compares points by
 * coordinate, and IsInfinitePoint recognises the all-infinite point that several functions give
 * when they have no point to report. The tests share no changing state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/Geometry/REGeometry.h"

namespace {

constexpr float kInf = __builtin_huge_valf();

// EXPECT_FLOAT_EQ allows four units in the last place, which near zero is next to nothing, so an
// expected 0 has to come out practically exact. A mismatch is reported but does not end the test.
void ExpectPoint(const TEVector3& p, float x, float y, float z) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
  EXPECT_FLOAT_EQ(p.z, z);
}

// Exact comparison is right here because infinity equals itself; a NaN or a negative infinity in
// one coordinate fails.
bool IsInfinitePoint(const TEVector3& p) { return p.x == kInf && p.y == kInf && p.z == kInf; }

// ---- Spheres ---------------------------------------------------------------

TEST(Sphere, BoundaryCountsAsTouching) {
  const Sphere unit = {{0, 0, 0}, 1};
  EXPECT_TRUE(SphereContainsPoint(unit, {1, 0, 0}));
  EXPECT_FALSE(SphereContainsPoint(unit, {1.0001f, 0, 0}));
  // The centres are 3 apart and the radii add up to 1 + 2 = 3, so the spheres just touch; at 3.01
  // they no longer do.
  EXPECT_TRUE(SpheresOverlap(unit, {{3, 0, 0}, 2}));
  EXPECT_FALSE(SpheresOverlap(unit, {{3.01f, 0, 0}, 2}));
  EXPECT_TRUE(SphereOverlapsRadius(unit, {0, 4, 0}, 3));
  // The nearest box point to (0, 0, 3) is (0, 0, 1), exactly one radius of 2 away.
  EXPECT_TRUE(SphereIntersectsBoxAt({0, 0, 3}, {-1, -1, -1}, {1, 1, 1}, 2));
  EXPECT_FALSE(SphereIntersectsBoxAt({0, 0, 3.01f}, {-1, -1, -1}, {1, 1, 1}, 2));
  EXPECT_TRUE(SpheresEqual(unit, {{0, 0, 0}, 1}));
  EXPECT_FALSE(SpheresEqual(unit, {{0, 0, 0}, 1.0001f}));
}

// The expected codes are 0 for apart, 1 for wholly inside the box and 2 for crossing its surface.
TEST(Sphere, ClassifyBox) {
  const TEVector3 lo = {-10, -10, -10}, hi = {10, 10, 10};
  EXPECT_EQ(SphereClassifyBox({{0, 0, 0}, 1}, lo, hi), 1);
  // The centre is inside, but 9.5 + 1 = 10.5 passes the face at 10.
  EXPECT_EQ(SphereClassifyBox({{9.5f, 0, 0}, 1}, lo, hi), 2);
  // The sphere's top reaches only y = -11, short of the face at -10.
  EXPECT_EQ(SphereClassifyBox({{0, -12, 0}, 1}, lo, hi), 0);
  EXPECT_EQ(SphereClassifyBox({{9, 0, 0}, 1}, lo, hi), 1);  // touching the face from inside
}

TEST(Sphere, ClosestPoint) {
  const Sphere sphere = {{1, 2, 3}, 2};
  ClosestPointResult result;
  // Strictly inside: touching.
  ASSERT_TRUE(SphereClosestPoint({1.5f, 2, 3}, sphere, &result));
  // A point strictly inside has distance 0 and no closest points, so both come back infinite. The
  // centre is a separate case below, with a negative distance.
  EXPECT_EQ(result.distance, 0.0f);
  EXPECT_TRUE(IsInfinitePoint(result.first));
  EXPECT_TRUE(IsInfinitePoint(result.second));
  // On the surface: the point itself.
  ASSERT_TRUE(SphereClosestPoint({1, 2, 5}, sphere, &result));
  EXPECT_EQ(result.distance, 0.0f);
  ExpectPoint(result.second, 1, 2, 5);
  // At the centre.
  ASSERT_TRUE(SphereClosestPoint({1, 2, 3}, sphere, &result));
  EXPECT_EQ(result.distance, -2.0f);
  ExpectPoint(result.first, 1, 2, 3);
  // The centre offers no direction to the surface, so +x is expected: 1 + 2 = 3.
  ExpectPoint(result.second, 3, 2, 3);
  // Outside.
  ASSERT_TRUE(SphereClosestPoint({1, 7, 3}, sphere, &result));
  // The point is 5 from the centre, less the radius 2, and the surface point lies at y = 2 + 2 =
  // 4.
  EXPECT_FLOAT_EQ(result.distance, 3.0f);
  ExpectPoint(result.first, 1, 7, 3);
  ExpectPoint(result.second, 1, 4, 3);
}

TEST(Sphere, SurfacePoint) {
  const Sphere sphere = {{1, 0, 0}, 2};
  SurfacePoint result;
  ASSERT_TRUE(SphereSurfacePoint({1, 0, 0}, &result, sphere));
  // Queried at the centre, the normal falls back to +x, which puts the surface point at x = 1 + 2
  // = 3.
  ExpectPoint(result.normal, 1, 0, 0);
  ExpectPoint(result.point, 3, 0, 0);
  EXPECT_EQ(result.distance, -2.0f);
  // Inside: negative, on the side facing the query point.
  ASSERT_TRUE(SphereSurfacePoint({1, -0.5f, 0}, &result, sphere));
  // Half a unit from the centre minus the radius 2 gives -1.5.
  EXPECT_FLOAT_EQ(result.distance, -1.5f);
  ExpectPoint(result.point, 1, -2, 0);
  ExpectPoint(result.normal, 0, -1, 0);
  EXPECT_FLOAT_EQ(SphereSurfaceDistance({1, 0, 5}, sphere), 3.0f);
  // SphereSurfaceDistance stops at 0 for an inside point, where SphereSurfacePoint goes negative.
  EXPECT_EQ(SphereSurfaceDistance({1, 0.5f, 0}, sphere), 0.0f);
}

TEST(Sphere, RayDistanceAndHit) {
  const Sphere sphere = {{0, 0, 10}, 2};
  const TEVector3 forward = {0, 0, 1};
  // The centre is 10 ahead and the near surface one radius sooner, at 8.
  EXPECT_FLOAT_EQ(RaySphereDistance(sphere, {0, 0, 0}, forward), 8.0f);
  EXPECT_EQ(RaySphereDistance(sphere, {0, 0, 9}, forward), 0.0f);    // from inside
  EXPECT_EQ(RaySphereDistance(sphere, {0, 0, 20}, forward), kInf);   // behind
  EXPECT_EQ(RaySphereDistance(sphere, {3, 0, 0}, forward), kInf);    // beside
  EXPECT_TRUE(RayHitsSphere(forward, {0, 0, 0}, sphere.centre, 2));
  EXPECT_TRUE(RayHitsSphere(forward, {0, 0, 11}, sphere.centre, 2));  // inside, centre behind
  // The sphere ends at z = 12, so from 13 it lies wholly behind the ray.
  EXPECT_FALSE(RayHitsSphere(forward, {0, 0, 13}, sphere.centre, 2));
  EXPECT_TRUE(RayHitsSphere(forward, {2, 0, 0}, sphere.centre, 2));   // grazing
  EXPECT_FALSE(RayHitsSphere(forward, {2.01f, 0, 0}, sphere.centre, 2));
}

TEST(Sphere, EncloseGrowAndTransform) {
  Sphere s = {{0, 0, 0}, 1};
  SphereEnclose(&s, {{0, 0, 0}, 3});
  EXPECT_EQ(s.radius, 3.0f);
  SphereEnclose(&s, {{1, 0, 0}, 1});  // already inside
  EXPECT_TRUE(SpheresEqual(s, {{0, 0, 0}, 3}));
  // Along x the two spheres reach from -3 to 6, so the smallest sphere around both has its centre
  // at 1.5 and radius 4.5.
  SphereEnclose(&s, {{5, 0, 0}, 1});
  ExpectPoint(s.centre, 1.5f, 0, 0);
  EXPECT_FLOAT_EQ(s.radius, 4.5f);
  s = {{0, 0, 0}, 1};
  SphereEnclose(&s, {{1, 0, 0}, 5});  // the other holds it
  EXPECT_TRUE(SpheresEqual(s, {{1, 0, 0}, 5}));

  s = {{0, 0, 0}, 1};
  // Growing keeps the centre and only raises the radius, here to the length of (0, 3, 4), which is
  // 5. The nearer point after it must not shrink the sphere again.
  SphereGrowToPoint(&s, {0, 3, 4});
  EXPECT_FLOAT_EQ(s.radius, 5.0f);
  SphereGrowToPoint(&s, {1, 0, 0});
  EXPECT_FLOAT_EQ(s.radius, 5.0f);
  ExpectPoint(s.centre, 0, 0, 0);

  s = {{1, 2, 3}, 4};
  // A null matrix counts as no transform, not as an error.
  SphereTransform(&s, nullptr);
  EXPECT_TRUE(SpheresEqual(s, {{1, 2, 3}, 4}));
  TEMatrix4x4 m;
  MatrixIdentity(&m);
  m.m[0][0] = m.m[1][1] = m.m[2][2] = 2;
  // The translation sits in row 3, the row-vector layout: x becomes 1 * 2 + 10 = 12. The scale of
  // 2 also doubles the radius.
  m.m[3][0] = 10;
  SphereTransform(&s, &m);
  ExpectPoint(s.centre, 12, 4, 6);
  EXPECT_FLOAT_EQ(s.radius, 8.0f);
  // SphereScale multiplies the centre as well as the radius.
  SphereScale(&s, 0.5f);
  ExpectPoint(s.centre, 6, 2, 3);
  EXPECT_FLOAT_EQ(s.radius, 4.0f);

  s = {{0, 0, 0}, 1};
  // The farthest point of the capsule is the top of its cap, 3 + 1 = 4 from the sphere's centre.
  SphereEncloseCapsule(&s, {{0, 0, 0}, {0, 3, 0}, 1});
  EXPECT_FLOAT_EQ(s.radius, 4.0f);
}

// ---- Capsules --------------------------------------------------------------

TEST(Capsule, SphereAndPointTests) {
  const Capsule point = {{1, 1, 1}, {0, 0, 0}, 1};
  // A zero half axis behaves like a sphere at the centre.
  EXPECT_TRUE(CapsuleIntersectsSphere(point, {1, 1, 3.5f}, 1.5f));
  // The reach is 1 + 1.5 = 2.5, and z = 3.6 is 2.6 from the centre.
  EXPECT_FALSE(CapsuleIntersectsSphere(point, {1, 1, 3.6f}, 1.5f));
  // halfAxis runs from the centre to one end of the core, so the core spans y from -2 to 2 and the
  // caps reach -3 and 3.
  const Capsule upright = {{0, 0, 0}, {0, 2, 0}, 1};
  EXPECT_TRUE(CapsuleContainsPoint({0, 3, 0}, upright));
  EXPECT_TRUE(CapsuleContainsPoint({1, 1.5f, 0}, upright));
  EXPECT_FALSE(CapsuleContainsPoint({0, 3.01f, 0}, upright));
  // The two cores cross at right angles 3 apart, equal to the radii 1 + 2.
  EXPECT_TRUE(CapsulesOverlap(upright, {{3, 0, 0}, {0, 0, 5}, 2}));
  EXPECT_FALSE(CapsulesOverlap(upright, {{3.01f, 0, 0}, {0, 0, 5}, 2}));
  EXPECT_TRUE(CapsulesOverlap(upright, {{2, 1, 0}, {0, 3, 0}, 1}));  // parallel, side by side
}

TEST(Capsule, ClosestAndSurfacePoints) {
  const Capsule upright = {{0, 0, 0}, {0, 2, 0}, 1};
  ClosestPointResult result;
  ASSERT_TRUE(CapsuleClosestPoint({4, 1, 0}, upright, &result));
  // The nearest core point is (0, 1, 0), 4 away; one radius towards the query leaves (1, 1, 0) and
  // a distance of 3.
  ExpectPoint(result.second, 1, 1, 0);
  EXPECT_FLOAT_EQ(result.distance, 3.0f);
  ASSERT_TRUE(CapsuleClosestPoint({0.5f, 0, 0}, upright, &result));  // inside: positive too
  EXPECT_FLOAT_EQ(result.distance, 0.5f);
  ASSERT_TRUE(CapsuleClosestPoint({0, 5, 0}, upright, &result));  // past the end
  ExpectPoint(result.second, 0, 3, 0);
  SurfacePoint surface;
  ASSERT_TRUE(CapsuleSurfacePoint(upright, {0, 0, -0.25f}, &surface));
  // CapsuleSurfacePoint is signed, unlike CapsuleClosestPoint above: 0.25 from the core minus the
  // radius 1 is -0.75.
  EXPECT_FLOAT_EQ(surface.distance, -0.75f);
  ExpectPoint(surface.normal, 0, 0, -1);
}

TEST(Capsule, BoundsTipLengthAndFrames) {
  const Capsule c = {{1, 2, 3}, {2, -1, 0}, 0.5f};
  TEVector3 maximum, minimum;
  // The maximum is the first output. A negative half-axis component must count by its size: on y
  // the box is 2 ± (1 + 0.5), from 0.5 to 3.5.
  CapsuleGetBounds(c, &maximum, &minimum);
  ExpectPoint(maximum, 3.5f, 3.5f, 3.5f);
  ExpectPoint(minimum, -1.5f, 0.5f, 2.5f);
  Capsule tipCapsule = {{0, 0, 0}, {0, 3, 0}, 1};
  TEVector3 tip;
  CapsuleTip(tipCapsule, &tip);
  // The tip is the end against the half axis, cap included: -(3 + 1) = -4.
  ExpectPoint(tip, 0, -4, 0);
  // Twice the half axis plus two caps: 6 + 2 = 8.
  EXPECT_FLOAT_EQ(CapsuleLength(tipCapsule), 8.0f);
  tipCapsule.halfAxis = {0, 0, 0};
  CapsuleTip(tipCapsule, &tip);
  // Without an axis there is no end to go to, so the tip is the centre itself and not a point on
  // the surface.
  ExpectPoint(tip, 0, 0, 0);
  CapsuleReset(&tipCapsule);
  EXPECT_TRUE(IsInfinitePoint(tipCapsule.centre) && IsInfinitePoint(tipCapsule.halfAxis));
  EXPECT_EQ(tipCapsule.radius, 0.0f);

  // A quarter turn about z and a move: to local and back.
  TEMatrix4x4 m;
  MatrixIdentity(&m);
  // Rows hold the images of the axes: x turns to +y and y to -x, with the move in row 3.
  m.m[0][0] = 0; m.m[0][1] = 1;
  m.m[1][0] = -1; m.m[1][1] = 0;
  m.m[3][0] = 5; m.m[3][1] = 6; m.m[3][2] = 7;
  Capsule local;
  CapsuleToLocal(c, m, &local);
  Capsule back = local;
  CapsuleTransform(&back, m);
  ExpectPoint(back.centre, 1, 2, 3);
  ExpectPoint(back.halfAxis, 2, -1, 0);
  EXPECT_EQ(back.radius, 0.5f);

  Plane plane = {{0, 1, 0}, -2};  // y = 2
  Plane localPlane;
  PlaneToLocal(m, plane, &localPlane);
  TEVector3 onPlane, localPoint;
  // (9, 2, -4) lies on y = 2, so once taken to local space it must satisfy the local plane's
  // equation. This checks the plane without fixing its exact normal.
  InverseTransformPoint(m, {9, 2, -4}, &localPoint);
  onPlane = localPoint;
  EXPECT_NEAR(localPlane.normal.x * onPlane.x + localPlane.normal.y * onPlane.y + localPlane.normal.z * onPlane.z +
                  localPlane.d,
              0.0f, 1e-5f);
}

// ---- Planes ------------------------------------------------------------------

TEST(Plane, BuildProjectAndRays) {
  Plane plane;
  PlaneFromPointNormal({0, 3, 0}, {0, 2, 0}, &plane);  // not normalised
  ExpectPoint(plane.normal, 0, 2, 0);
  // d is -(n . p) with the normal as given: -(2 * 3) = -6.
  EXPECT_EQ(plane.d, -6.0f);
  // The output stands between the points. From the last point the others lie along +x and +z, and
  // the upward normal fixes the winding that ViewPyramidBuild counts on.
  EXPECT_EQ(PlaneFromPoints({1, 1, 0}, {0, 1, 1}, &plane, {0, 1, 0}), 0);
  ExpectPoint(plane.normal, 0, 1, 0);
  EXPECT_EQ(plane.d, -1.0f);

  TEVector3 out = {9, 9, 9};
  // False means the point was on the plane already, yet the output is still written.
  EXPECT_FALSE(ProjectPointOnPlane({4, 1, 5}, plane, &out));
  ExpectPoint(out, 4, 1, 5);
  EXPECT_TRUE(ProjectPointOnPlane({4, 3, 5}, plane, &out));
  ExpectPoint(out, 4, 1, 5);

  ClosestPointResult result;
  PlaneSphereClosestPoints(plane, &result, {{0, 5, 0}, 1});
  ExpectPoint(result.first, 0, 1, 0);
  ExpectPoint(result.second, 0, 4, 0);
  // The sphere's lowest point is at y = 5 - 1 = 4 and the plane at y = 1.
  EXPECT_FLOAT_EQ(result.distance, 3.0f);
  // At y = 2 the sphere just touches the plane, which already counts as distance 0 with no closest
  // points.
  PlaneSphereClosestPoints(plane, &result, {{0, 2, 0}, 1});
  EXPECT_EQ(result.distance, 0.0f);
  EXPECT_TRUE(IsInfinitePoint(result.second));

  EXPECT_TRUE(RayPlaneHit(plane, {0, -1, 0}, {2, 5, 0}, &out));
  ExpectPoint(out, 2, 1, 0);
  EXPECT_TRUE(RayPlaneHit(plane, {0, -1, 0}, {2, 5, 0}, nullptr));
  // This direction runs parallel to the plane, so there is no hit.
  EXPECT_FALSE(RayPlaneHit(plane, {1, 0, 0}, {2, 5, 0}, &out));

  const Plane ground = {{0, 1, 0}, 0};
  float t = 0;
  EXPECT_TRUE(RayPlaneDistance({0, -2, 0}, ground, {1, 4, 1}, &t));
  // The distance is in units of the direction, which is not normalised: a drop of 4 at 2 per unit
  // gives 2.
  EXPECT_FLOAT_EQ(t, 2.0f);
  EXPECT_TRUE(RayPlaneIntersection(ground, {1, 4, 1}, {0, -2, 0}, &out));
  ExpectPoint(out, 1, 0, 1);
  EXPECT_FALSE(RayPlaneIntersection(ground, {1, 4, 1}, {1, 0, 0}, &out));
}

TEST(Plane, VectorsAndBases) {
  EXPECT_FALSE(IsNonZeroVector({0, -0.0f, 0}));
  // 1e-30 squared underflows to 0 in a float, so a check by squared length would wrongly call this
  // vector zero.
  EXPECT_TRUE(IsNonZeroVector({0, 0, 1e-30f}));
  TEVector3 a, b, c;
  EXPECT_GE(OrthonormalBasisFromDirection({0, 0, 1}, &a, &b, &c), 0);
  ExpectPoint(a, 0, 0, 1);
  EXPECT_NEAR(b.x * a.x + b.y * a.y + b.z * a.z, 0.0f, 1e-6f);
  EXPECT_NEAR(c.x * c.x + c.y * c.y + c.z * c.z, 1.0f, 1e-5f);
  // A zero direction has no basis: the result is negative and the third output is cleared.
  EXPECT_LT(OrthonormalBasisFromDirection({0, 0, 0}, &a, &b, &c), 0);
  ExpectPoint(c, 0, 0, 0);
  // A null pointer for the second axis is accepted.
  EXPECT_EQ(OrthonormalBasisFromDirection({1, 0, 0}, &a, nullptr, &c), 0);
}

// ---- Axis-aligned boxes ----------------------------------------------------------

TEST(AABox, ContainmentCountsTheBoundary) {
  const TREAABBox box({0, 0, 0}, {1, 2, 3});
  const TREAABBox* asBase = &box;
  EXPECT_TRUE(asBase->ContainsPoint({1, 2, 3}));
  EXPECT_TRUE(asBase->ContainsPoint({0, 0, 0}));
  EXPECT_FALSE(asBase->ContainsPoint({1.0001f, 1, 1}));
  const TREAABox b = {{0, 0, 0}, {1, 2, 3}};
  // A box contains itself, since equal faces count as inside.
  EXPECT_TRUE(AABoxContainsBox(b, {0, 0, 0}, {1, 2, 3}));
  EXPECT_FALSE(AABoxContainsBox(b, {0, -0.001f, 0}, {1, 2, 3}));
}

TEST(AABox, Intersect) {
  TREAABox box = {{0, 0, 0}, {1, 1, 1}};
  AABoxIntersect(&box, {{1, 0, 0}, {2, 1, 1}});  // sharing a face: flat
  ExpectPoint(box.minimum, 1, 0, 0);
  ExpectPoint(box.maximum, 1, 1, 1);
  box = {{0, 0, 0}, {1, 1, 1}};
  // The boxes are already apart on x, where 2 is above 1, so the NaNs on y must not change the
  // answer.
  AABoxIntersect(&box, {{2, std::nanf(""), 0}, {3, std::nanf(""), 1}});  // apart on x; y never looked at
  EXPECT_TRUE(IsInfinitePoint(box.minimum));
  EXPECT_TRUE(IsInfinitePoint(box.maximum));
  box = {{0, 0, 0}, {4, 4, 4}};
  AABoxIntersect(&box, {{1, -1, 2}, {5, 3, 3}});
  // The overlap takes the larger minimum and the smaller maximum on each axis.
  ExpectPoint(box.minimum, 1, 0, 2);
  ExpectPoint(box.maximum, 4, 3, 3);
}

TEST(AABox, BuildExtendMergeInflate) {
  TREAABox box;
  AABoxSetEmpty(&box);
  AABoxExtendPoint(&box, {1, 2, 3});
  ExpectPoint(box.minimum, 1, 2, 3);
  // Extending keeps the larger maximum, and nothing exceeds infinity, so a new box has to start
  // from AABoxFromCorners or from real values.
  EXPECT_TRUE(IsInfinitePoint(box.maximum));  // the empty box does not start a box

  const TEVector3 corners[8] = {{1, 1, 1}, {-1, 2, 0}, {0, 0, 5}, {3, -2, 1},
                                {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  AABoxFromCorners(corners, &box);
  ExpectPoint(box.minimum, -1, -2, 0);
  ExpectPoint(box.maximum, 3, 2, 5);

  AABoxExtendSphere(&box, {0, 0, 0}, 4);
  // The sphere reaches from -4 to 4 on each axis; only the z maximum stays, because 5 was already
  // larger.
  ExpectPoint(box.minimum, -4, -4, -4);
  ExpectPoint(box.maximum, 4, 4, 5);

  TREAABox target = {{0, 0, 0}, {1, 1, 1}};
  // The source comes first and the target, which is changed, second.
  AABoxMerge({{-1, 0.5f, 0.5f}, {0.5f, 3, 0.5f}}, &target);
  ExpectPoint(target.minimum, -1, 0, 0);
  ExpectPoint(target.maximum, 1, 3, 1);

  box = {{0, 0, 0}, {2, 2, 2}};
  AABoxInflate(&box);
  EXPECT_NEAR(box.minimum.x, -0.01f, 1e-6f);
  EXPECT_NEAR(box.minimum.z, -0.01f, 1e-6f);
  EXPECT_NEAR(box.maximum.y, 2.01f, 1e-6f);
}

// ---- Rays ------------------------------------------------------------------------

TEST(Ray, Init) {
  Ray ray;
  InitRay({2, 0, -4}, {1, 2, 3}, &ray);
  EXPECT_EQ(ray.anyZero, 1);
  // The direction is the first argument. Its zero y inverts to +infinity and sets anyZero, while
  // sign is 1 only for the negative z.
  ExpectPoint(ray.inverse, 0.5f, kInf, -0.25f);
  EXPECT_EQ(ray.sign[0], 0);
  EXPECT_EQ(ray.sign[1], 0);
  EXPECT_EQ(ray.sign[2], 1);
  InitRay({1, 1, 1}, {0, 0, 0}, &ray);
  // The origin is all zeros here, so this shows that anyZero looks at the direction alone.
  EXPECT_EQ(ray.anyZero, 0);
  TEVector3 maximum, minimum;
  InitRay({1, -2, 0}, {1, 1, 1}, &ray);
  // The segment runs from (1, 1, 1) to (1, 1, 1) + 2 * (1, -2, 0) = (3, -3, 1), and the bounds
  // cover both ends.
  RaySegmentBounds(ray, &maximum, &minimum, 2);
  ExpectPoint(maximum, 3, 1, 1);
  ExpectPoint(minimum, 1, -3, 1);
}

TEST(Ray, IntersectsBox) {
  const TEVector3 lo = {-1, -1, -1}, hi = {1, 1, 1};
  // In the diagonal cases the ray enters at the later of its x and y entries. From (-5, -4, 0)
  // these are 4 and 3, so the distance is 4; from (-5, -2, 0) it leaves y = 1 at 3, before
  // reaching x = -1 at 4, and misses.
  struct Case {
    TEVector3 origin, direction;
    bool hit;
    float distance;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, true, 0},          // from inside
      {{-5, 0, 0}, {1, 0, 0}, true, 4},
      {{5, 0, 0}, {1, 0, 0}, false, 0},         // behind
      {{0.5f, 0.5f, -7}, {0, 0, 1}, true, 6},   // through a z face
      {{0.2f, 0.3f, 9}, {0, 0, -2}, true, 4},   // unnormalised: in units of the direction
      {{0, 1, 0}, {1, 0, 0}, true, 0},          // in a slab's boundary plane
      {{0.5f, 1, 1}, {-1, 0, 0}, true, 0},      // along an edge
      {{0.5f, -1, 0.5f}, {0, 0, -3}, true, 0},
      {{-5, 1.01f, 0}, {1, 0, 0}, false, 0},
      {{-5, -5, 0}, {1, 1, 0}, true, 4},
      {{-5, -4, 0}, {1, 1, 0}, true, 4},        // the later entry, through x = -1
      {{-5, -2, 0}, {1, 1, 0}, false, 0},
  };
  for (const Case& c : cases) {
    Ray ray;
    InitRay(c.direction, c.origin, &ray);
    float distance = -1;
    SCOPED_TRACE(testing::Message() << c.origin.x << "," << c.origin.y << "," << c.origin.z);
    ASSERT_EQ(RayIntersectsBox(lo, hi, &distance, ray), c.hit);
    if (c.hit) {
      // An origin in a face's plane with a zero direction component can give 0 times infinity, a
      // NaN, which must not reach the distance.
      EXPECT_FALSE(std::isnan(distance));
      EXPECT_FLOAT_EQ(distance, c.distance);
    }
  }
}

// ---- Segments, lines and clipping ------------------------------------------------

TEST(Segment, PointDistances) {
  float t = -1;
  // The arguments are the point, the direction and then the start. A zero direction makes the
  // segment a point and t has to be 0, not 0 / 0.
  EXPECT_FLOAT_EQ(SegmentPointDistanceSquared({3, 4, 0}, {0, 0, 0}, {0, 0, 0}, &t), 25.0f);
  EXPECT_EQ(t, 0.0f);
  // x = 5 lies past the end at 4, so t stops at 1 and the squared distance is 1 + 1 = 2.
  EXPECT_FLOAT_EQ(SegmentPointDistanceSquared({5, 1, 0}, {4, 0, 0}, {0, 0, 0}, &t), 2.0f);
  EXPECT_EQ(t, 1.0f);
  EXPECT_FLOAT_EQ(SegmentPointDistanceSquared({1, 1, 0}, {4, 0, 0}, {0, 0, 0}, &t), 1.0f);
  EXPECT_FLOAT_EQ(t, 0.25f);

  ClosestPointResult result;
  ASSERT_TRUE(SegmentClosestPoint({{1, 2, 3}, {0, 0, 0}}, {1, 2, 5}, &result));
  ExpectPoint(result.second, 1, 2, 3);
  EXPECT_FLOAT_EQ(result.distance, 2.0f);
  ASSERT_TRUE(SegmentClosestPoint({{0, 0, 0}, {2, 0, 0}}, {3, 4, 0}, &result));
  ExpectPoint(result.first, 3, 4, 0);
  // The projection falls beyond the end, so the end point itself is the answer.
  ExpectPoint(result.second, 2, 0, 0);
  ASSERT_TRUE(SegmentClosestPoint({{0, 0, 0}, {2, 0, 0}}, {1, 0, 0}, &result));
  EXPECT_EQ(result.distance, 0.0f);

  EXPECT_TRUE(PointWithinSegmentDistance({2, 1, 0}, {2, 0, 0}, {0, 0, 0}, 1));
  // Being beyond the end is allowed as long as the end is within the distance, so the region is a
  // capsule and not a flat-ended tube.
  EXPECT_TRUE(PointWithinSegmentDistance({3, 0, 0}, {2, 0, 0}, {0, 0, 0}, 1));
  EXPECT_FALSE(PointWithinSegmentDistance({-1.01f, 0, 0}, {2, 0, 0}, {0, 0, 0}, 1));

  LineClosestPoint2DResult line;
  ASSERT_TRUE(LineClosestPoint2D({2, 0}, {0, 1}, {7, 4}, &line));
  // A line has no ends: the foot at x = 7 lies far beyond one length of the direction (2, 0) and
  // is not clamped.
  EXPECT_FLOAT_EQ(line.closest.x, 7.0f);
  EXPECT_FLOAT_EQ(line.closest.y, 1.0f);
  EXPECT_FLOAT_EQ(line.distance, 3.0f);
  ASSERT_TRUE(LineClosestPoint2D({0, 0}, {0, 1}, {3, 5}, &line));  // no direction: the line's point
  EXPECT_EQ(line.closest.x, 0.0f);
  EXPECT_EQ(line.closest.y, 1.0f);
  EXPECT_FLOAT_EQ(line.distance, 5.0f);
}

TEST(Segment, SegmentDistance) {
  // The order is direction and start of the first, start and direction of the second, then t2
  // before t1. Swapping the last two would still compile.
  float t1 = -1, t2 = -1;
  // Crossing above one another.
  EXPECT_FLOAT_EQ(SegmentSegmentDistanceSquared({2, 0, 0}, {-1, 0, 0}, {0, -1, 3}, {0, 2, 0}, &t2, &t1), 9.0f);
  EXPECT_FLOAT_EQ(t1, 0.5f);
  EXPECT_FLOAT_EQ(t2, 0.5f);
  // End to end.
  EXPECT_FLOAT_EQ(SegmentSegmentDistanceSquared({1, 0, 0}, {0, 0, 0}, {3, 0, 0}, {1, 0, 0}, &t2, &t1), 4.0f);
  // The first segment ends at x = 1 and the second starts at 3, so the closest points are these
  // two ends.
  EXPECT_EQ(t1, 1.0f);
  EXPECT_EQ(t2, 0.0f);
  // Parallel, overlapping.
  EXPECT_FLOAT_EQ(SegmentSegmentDistanceSquared({4, 0, 0}, {0, 0, 0}, {1, 2, 0}, {1, 0, 0}, &t2, &t1), 4.0f);
  // Points.
  EXPECT_FLOAT_EQ(SegmentSegmentDistanceSquared({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, &t2, &t1), 3.0f);
  // A point against a segment, either way round.
  EXPECT_FLOAT_EQ(SegmentSegmentDistanceSquared({0, 0, 0}, {1, 1, 0}, {0, 0, 0}, {4, 0, 0}, &t2, &t1), 1.0f);
  // The point sits above x = 1 on a segment of length 4, hence 0.25; the mirrored call below moves
  // the same value to t1.
  EXPECT_FLOAT_EQ(t2, 0.25f);
  EXPECT_FLOAT_EQ(SegmentSegmentDistanceSquared({4, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 0, 0}, &t2, &t1), 1.0f);
  EXPECT_FLOAT_EQ(t1, 0.25f);
}

TEST(Segment, ClipToPlanes) {
  // The unit cube as six outward planes.
  const Plane cube[6] = {{{1, 0, 0}, -1}, {{-1, 0, 0}, -1}, {{0, 1, 0}, -1},
                         {{0, -1, 0}, -1}, {{0, 0, 1}, -1}, {{0, 0, -1}, -1}};
  float tMin = 0, tMax = 1;
  ASSERT_TRUE(ClipSegmentToPlanes(6, cube, {-3, 0, 0}, {4, 0, 0}, &tMin, &tMax));
  // Starting at x = -3 and moving 4, the segment meets x = -1 at t = 2 / 4 and reaches x = 1 only
  // at its end.
  EXPECT_FLOAT_EQ(tMin, 0.5f);
  EXPECT_FLOAT_EQ(tMax, 1.0f);
  // Lying in the plane of a face (k == 0, v == 0) goes on.
  tMin = 0, tMax = 1;
  ASSERT_TRUE(ClipSegmentToPlanes(6, cube, {-3, 1, 0}, {6, 0, 0}, &tMin, &tMax));
  // Over a length of 6 the cube takes up the part from 2 / 6 to 4 / 6.
  EXPECT_FLOAT_EQ(tMin, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(tMax, 2.0f / 3.0f);
  // Parallel outside, or too short to reach: nothing written.
  tMin = 0, tMax = 1;
  EXPECT_FALSE(ClipSegmentToPlanes(6, cube, {-3, 1.5f, 0}, {6, 0, 0}, &tMin, &tMax));
  EXPECT_FALSE(ClipSegmentToPlanes(6, cube, {-3, 0, 0}, {1, 0, 0}, &tMin, &tMax));
  EXPECT_FALSE(ClipSegmentToPlanes(6, cube, {3, 0, 0}, {1, 0, 0}, &tMin, &tMax));
  // The three failed calls share one pair of parameters, which works only because a miss leaves
  // them as they were.
  EXPECT_EQ(tMin, 0.0f);
  EXPECT_EQ(tMax, 1.0f);
}

TEST(Capsule, TheDrawnOutlineIsThreeRingsOnTheSurface) {
  auto sub = [](const TEVector3& a, const TEVector3& b) { return TEVector3{a.x - b.x, a.y - b.y, a.z - b.z}; };
  auto dot = [](const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  auto cross = [](const TEVector3& a, const TEVector3& b) {
    return TEVector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  const Capsule capsule = {{1, 2, 3}, {0, 1, 0}, 0.5f};
  // Distance to the core segment from (1, 1, 3) to (1, 3, 3).
  auto coreDistance = [&](const TEVector3& p) {
    // Clamping y to the core's span gives the nearest core point, so the distance also holds over
    // the caps.
    const float y = std::fmax(1.0f, std::fmin(3.0f, p.y));
    return std::sqrt((p.x - 1) * (p.x - 1) + (p.y - y) * (p.y - y) + (p.z - 3) * (p.z - 3));
  };
  TEVector3 rings[3][kCapsuleOutlinePoints];
  ASSERT_TRUE(CapsuleOutline(capsule, rings));
  const TEVector3 start = sub(rings[1][0], capsule.centre);
  const TEVector3 other = sub(rings[2][0], capsule.centre);
  // A first point square to the axis lies on the side of the capsule, so start and axis together
  // span the ring's plane and their cross product is a usable normal.
  EXPECT_NEAR(dot(start, capsule.halfAxis), 0.0f, 1e-5f);
  EXPECT_NEAR(dot(start, other), 0.0f, 1e-5f) << "the two rings through the axis are perpendicular";
  const TEVector3 normals[3] = {capsule.halfAxis, cross(start, capsule.halfAxis), cross(other, capsule.halfAxis)};
  float lowest = kInf, highest = -kInf;
  for (int ring = 0; ring < 3; ++ring) {
    for (int i = 0; i < kCapsuleOutlinePoints; ++i) {
      SCOPED_TRACE(testing::Message() << "ring " << ring << " point " << i);
      const TEVector3& p = rings[ring][i];
      EXPECT_NEAR(coreDistance(p), 0.5f, 1e-4f) << "on the surface";
      EXPECT_NEAR(dot(sub(p, capsule.centre), normals[ring]), 0.0f, 1e-4f) << "in the ring's plane";
      // Ring 0 lies in the plane across the axis at the centre, so it cannot reach the caps and is
      // left out of the extremes.
      if (ring > 0) {
        lowest = std::fmin(lowest, p.y);
        highest = std::fmax(highest, p.y);
      }
    }
  }
  // The rings through the axis go over both caps.
  EXPECT_NEAR(highest, 3.5f, 0.01f);
  // The core ends at y = 1 and the cap goes one radius below it. The looser tolerance allows for
  // no ring point landing exactly on the pole.
  EXPECT_NEAR(lowest, 0.5f, 0.01f);

  // A marker value that shows whether the refused call wrote any points.
  rings[0][0] = {7, 7, 7};
  EXPECT_FALSE(CapsuleOutline({{0, 0, 0}, {0, 0.00001f, 0}, 0.5f}, rings)) << "too short: no points";
  EXPECT_EQ(rings[0][0].x, 7.0f);
  DrawCapsule(capsule);
}

}  // namespace

namespace {

// Brute force: the best of a fine grid over the triangle and its edges.
float GridTriangleDistance(const TEVector3& a, const TEVector3& b, const TEVector3& c, const TEVector3& p) {
  float best = kInf;
  constexpr int kSteps = 200;
  for (int i = 0; i <= kSteps; ++i) {
    // i + j <= kSteps keeps s + t at most 1, so each sample c + s * (a - c) + t * (b - c) lies in
    // the triangle.
    for (int j = 0; i + j <= kSteps; ++j) {
      const float s = static_cast<float>(i) / kSteps, t = static_cast<float>(j) / kSteps;
      const TEVector3 q = {c.x + s * (a.x - c.x) + t * (b.x - c.x), c.y + s * (a.y - c.y) + t * (b.y - c.y),
                           c.z + s * (a.z - c.z) + t * (b.z - c.z)};
      const float d = Distance3(q, p);
      if (d < best) best = d;
    }
  }
  return best;
}

TEST(Triangle, ClosestPointInEveryRegion) {
  const TEVector3 a = {4, 0, 0}, b = {0, 3, 0}, c = {0, 0, 0};
  const TEVector3 queries[] = {
      {1, 1, 2},     // region 0: above the face
      {3, 3, 0},     // region 1: beyond the hypotenuse
      {-1, 5, 1},    // region 2: beyond B
      {-2, 1, 0},    // region 3: beside edge CB
      {-1, -1, 0},   // region 4: beyond C
      {2, -2, -1},   // region 5: beside edge CA
      {6, -1, 0},    // region 6: beyond A
      {4, 0, 0},     // a vertex
      {2, 1.5f, 0},  // on the hypotenuse
  };
  for (const TEVector3& p : queries) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
    ClosestPointResult result;
    ASSERT_TRUE(TriangleClosestPoint(a, b, c, p, &result));
    ExpectPoint(result.first, p.x, p.y, p.z);
    // The grid's steps are 4 / 200 = 0.02 and 3 / 200 = 0.015 along the two legs, which sets the
    // tolerance.
    EXPECT_NEAR(result.distance, GridTriangleDistance(a, b, c, p), 0.02f);
    EXPECT_NEAR(Distance3(result.second, p), result.distance, 1e-4f);
    // The whole triangle lies in z = 0, so its closest point must too, however far off the plane
    // the query is.
    EXPECT_NEAR(result.second.z, 0.0f, 1e-6f);
  }
  // No area: a line of three points, and a single point.
  ClosestPointResult result;
  ASSERT_TRUE(TriangleClosestPoint({2, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1.5f, 1, 0}, &result));
  // With no area, a division by the triangle's determinant would give NaN, so that is checked
  // before the value.
  EXPECT_FALSE(std::isnan(result.distance));
  EXPECT_FLOAT_EQ(result.distance, 1.0f);
  ASSERT_TRUE(TriangleClosestPoint({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 3}, &result));
  EXPECT_FLOAT_EQ(result.distance, 2.0f);
  ExpectPoint(result.second, 1, 1, 1);
}

}  // namespace

namespace {

TEST(Segment, SegmentDistanceMatchesASampledSearch) {
  // Fixed pseudo-random segments, parallel and short ones among them.
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly; dividing by 2^24 gives [0, 1), which is then spread
    // to [-2, 2).
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 4.0f - 2.0f;
  };
  for (int round = 0; round < 60; ++round) {
    const TEVector3 s1 = {next(), next(), next()}, s2 = {next(), next(), next()};
    const TEVector3 w1 = {next(), next(), next()};
    TEVector3 w2 = {next(), next(), next()};
    if (round % 5 == 0) w2 = {w1.x * 0.5f, w1.y * 0.5f, w1.z * 0.5f};  // parallel
    // Runs after the parallel case and wins where both apply, in rounds 0 and 35. A zero direction
    // turns the second segment into a point.
    if (round % 7 == 0) w2 = {0, 0, 0};
    float t1 = -1, t2 = -1;
    const float squared = SegmentSegmentDistanceSquared(w1, s1, s2, w2, &t2, &t1);
    float best = kInf;
    for (int i = 0; i <= 400; ++i) {
      for (int j = 0; j <= 400; ++j) {
        const float u = i / 400.0f, v = j / 400.0f;
        const float d = DistanceSquared3({s1.x + u * w1.x, s1.y + u * w1.y, s1.z + u * w1.z},
                                         {s2.x + v * w2.x, s2.y + v * w2.y, s2.z + v * w2.z});
        if (d < best) best = d;
      }
    }
    SCOPED_TRACE(round);
    // No sample can be nearer than the true minimum, so the result may exceed the best sample only
    // by rounding.
    EXPECT_LE(squared, best + 1e-4f);
    // A direction is at most about 3.47 long, so a step of 1 / 400 is under 0.009 and the closest
    // sample falls within the tolerance.
    EXPECT_NEAR(FloatSqrt(squared), FloatSqrt(best), 0.02f);
    // The parameters name the closest points.
    ASSERT_GE(t1, 0.0f);
    ASSERT_LE(t1, 1.0f);
    ASSERT_GE(t2, 0.0f);
    ASSERT_LE(t2, 1.0f);
    // The distance is recomputed from t1 and t2 rather than comparing them with the best samples,
    // because parallel segments can have many closest pairs.
    EXPECT_NEAR(DistanceSquared3({s1.x + t1 * w1.x, s1.y + t1 * w1.y, s1.z + t1 * w1.z},
                                 {s2.x + t2 * w2.x, s2.y + t2 * w2.y, s2.z + t2 * w2.z}),
                squared, 1e-4f);
  }
}

}  // namespace
