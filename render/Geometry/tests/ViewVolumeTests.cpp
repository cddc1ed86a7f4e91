#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/Geometry/REViewPyramid.h"

namespace {

constexpr float kViewVolumeInf = __builtin_huge_valf();

void ViewVolumeExpectNear(const TEVector3& p, const TEVector3& q, float eps = 1e-4f) {
  EXPECT_NEAR(p.x, q.x, eps);
  EXPECT_NEAR(p.y, q.y, eps);
  EXPECT_NEAR(p.z, q.z, eps);
}

// The render camera's defaults: from the origin along -z, near 0.2, far 1000.
TREViewFrustum DefaultFrustum() {
  TREViewFrustum f{};
  ViewFrustumFromCamera({{0, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, 0.9484119f, 1.0f, 0.2f, 1000.0f}, &f);
  return f;
}

TREOrientedBox ViewVolumeCube(float e, TEVector3 centre) { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {e, e, e}, centre}; }

}  // namespace

// ---- View frustum -----------------------------------------------------------------

TEST(ViewFrustum, DefaultCameraPlanesFaceOut) {
  const TREViewFrustum f = DefaultFrustum();
  EXPECT_EQ(f.fromCamera, 1);
  ViewVolumeExpectNear(f.planes[0].normal, {0, 0, 1});
  EXPECT_NEAR(f.planes[0].d, 0.2f, 1e-6f);  // z = -0.2
  ViewVolumeExpectNear(f.planes[1].normal, {0, 0, -1});
  EXPECT_NEAR(f.planes[1].d, -1000.0f, 1e-3f);  // z = -1000
  EXPECT_GT(f.planes[2].normal.y, 0);  // top
  EXPECT_LT(f.planes[3].normal.y, 0);  // bottom
  EXPECT_LT(f.planes[4].normal.x, 0);  // left
  EXPECT_GT(f.planes[5].normal.x, 0);  // right
  // Nearest corners: the minimum where the normal is not negative, ties to
  // the lower index (near: +z normal, so minimum x, y and z; far: maximum z).
  EXPECT_EQ(f.nearestCorner[0], 0);
  EXPECT_EQ(f.farthestCorner[0], 4);
  EXPECT_EQ(f.nearestCorner[1], 4);
  EXPECT_EQ(f.farthestCorner[1], 0);
  // In general the nearest corner takes the maximum exactly where the normal
  // component is negative, the minimum where it is zero.
  for (int p = 0; p < 6; ++p) {
    const TEVector3& n = f.planes[p].normal;
    EXPECT_EQ(f.nearestCorner[p], (n.x < 0 ? 1 : 0) | (n.y < 0 ? 2 : 0) | (n.z < 0 ? 4 : 0)) << p;
  }
}

TEST(ViewFrustum, PointsSpheresAndBoxesOnTheBoundaryPass) {
  const TREViewFrustum f = DefaultFrustum();
  EXPECT_TRUE(ViewFrustumTestPoint(f, {0, 0, -0.2f}));  // on the near plane
  EXPECT_FALSE(ViewFrustumTestPoint(f, {0, 0, -0.1f}));
  EXPECT_TRUE(ViewFrustumTestPoint(f, {0, 0, -500}));
  EXPECT_TRUE(ViewFrustumTestSphere(f, {0, 0, 1.8f}, 2.0f));  // touches the near plane from outside
  EXPECT_FALSE(ViewFrustumTestSphere(f, {0, 0, 1.81f}, 2.0f));
  EXPECT_TRUE(ViewFrustumTestBox(f, {1, 1, -5}, {-1, -1, -6}));
  EXPECT_FALSE(ViewFrustumTestBox(f, {1, 1, 5}, {-1, -1, 4}));
  TREAABBox bounds;
  AABoxFromFrustum(&bounds, f);
  TEVector3 maximum, minimum;
  ViewFrustumGetBounds(f, &maximum, &minimum);
  ViewVolumeExpectNear(bounds.maximum_, maximum, 0);
  ViewVolumeExpectNear(bounds.minimum_, minimum, 0);
  EXPECT_FLOAT_EQ(maximum.z, -0.2f);
  EXPECT_FLOAT_EQ(minimum.z, -1000.0f);
}

TEST(ViewFrustum, SetFarDistanceMovesTheFarCornersAlongTheEdges) {
  TREViewFrustum f = DefaultFrustum();
  const TREViewFrustum before = f;
  const float current = Distance3(f.farCentre, f.nearCentre);
  ViewFrustumSetFarDistance(&f, current);
  EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0);
  ViewFrustumSetFarDistance(&f, 2 * current);
  for (int i = 0; i < 4; ++i) {
    const TEVector3& n = before.nearCorners[i];
    const TEVector3& a = before.farCorners[i];
    ViewVolumeExpectNear(f.farCorners[i], {n.x + 2 * (a.x - n.x), n.y + 2 * (a.y - n.y), n.z + 2 * (a.z - n.z)}, 1e-2f);
  }
  EXPECT_NEAR(f.farCentre.z, -0.2f - 2 * current, 1e-2f);
  EXPECT_EQ(f.farWidth, before.farWidth);
  EXPECT_NEAR(f.planes[1].d, -(0.2f + 2 * current), 1e-2f);

  // Coincident centres: no division by zero, nothing changes.
  TEVector3 corners[8];
  for (int i = 0; i < 8; ++i) corners[i] = {static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), -1};
  TREViewFrustum flat{};
  ViewFrustumFromCorners(&flat, corners);
  const TREViewFrustum flatBefore = flat;
  ViewFrustumSetFarDistance(&flat, 10);
  EXPECT_EQ(std::memcmp(&flat, &flatBefore, sizeof flat), 0);
}

TEST(ViewFrustum, FromCornersMatchesTheCameraBuild) {
  const TREViewFrustum f = DefaultFrustum();
  TEVector3 corners[8];
  ViewFrustumGetCorners(f, corners);
  TREViewFrustum g{};
  ViewFrustumFromCorners(&g, corners);
  EXPECT_EQ(g.fromCamera, 0);
  EXPECT_NEAR(g.nearWidth, f.nearWidth, 1e-5f);
  EXPECT_NEAR(g.farHeight, f.farHeight, 1e-2f);
  for (int p = 0; p < 6; ++p) {
    ViewVolumeExpectNear(g.planes[p].normal, f.planes[p].normal, 1e-5f);
    EXPECT_EQ(g.nearestCorner[p], f.nearestCorner[p]);
  }
  TRESphere sphere;
  ViewFrustumBoundingSphere(f, &sphere);
  for (const TEVector3& c : corners) EXPECT_LE(Distance3(c, sphere.centre), sphere.radius * 1.0001f);
}

// ---- View pyramid -------------------------------------------------------------------

TEST(ViewPyramid, BuildAndBounds) {
  ViewPyramid p;
  p.depth = p.width = p.height = 7;
  ASSERT_EQ(ViewPyramidBuild({0, 1, 0}, {0, 0, 0}, &p, {0, 0, -1}, 10, 4, 2), 0);
  ViewVolumeExpectNear(p.side, {-1, 0, 0}, 0);
  ViewVolumeExpectNear(p.farCorners[0], {2, 1, -10}, 0);
  ViewVolumeExpectNear(p.farCorners[2], {-2, -1, -10}, 0);
  ViewVolumeExpectNear(p.boundingSphere.centre, {0, 0, -5}, 0);
  EXPECT_FLOAT_EQ(p.boundingSphere.radius, std::sqrt(1.0f + 4.0f + 25.0f));
  // Every plane faces out: the axis point is inside, points beyond are not.
  for (const Plane& plane : p.planes) {
    const TEVector3& n = plane.normal;
    EXPECT_LT(n.x * 0 + n.y * 0 + n.z * -5 + plane.d, 0);
  }
  const Sphere tiny = {{0, 0, -5}, 0};
  EXPECT_TRUE(ViewPyramidIntersectsSphere(p, &tiny));
  const Sphere above = {{0, 3, -5}, 0.1f};
  EXPECT_FALSE(ViewPyramidIntersectsSphere(p, &above));
  EXPECT_FALSE(ViewPyramidIntersectsSphere(p, nullptr));

  EXPECT_EQ(ViewPyramidBuild({0, 1, 0}, {0, 0, 0}, &p, {0, 0, -1}, 0, 4, 2), 0);  // degenerate, no error
  EXPECT_EQ(ViewPyramidBuild({0, 1, 0}, {0, 0, 0}, &p, {0, 0, -1}, 10, -4, 2), -1);
  EXPECT_EQ(p.apex.x, kViewVolumeInf);
  EXPECT_EQ(p.farCorners[3].z, kViewVolumeInf);
  EXPECT_EQ(p.planes[2].d, 0);
  EXPECT_EQ(p.width, 4);  // the failed build stores nothing: the earlier value stays
  Sphere out;
  EXPECT_EQ(ViewPyramidBoundingSphere(p, nullptr), -1);
  EXPECT_EQ(ViewPyramidBoundingSphere(p, &out), 0);
}

TEST(ViewPyramid, SphereOutsideTwoPlanesWithinTheSummedExcess) {
  // An axis-aligned "pyramid" far face and sides at x, y = +-1 (apex far
  // away), so the corner region is easy to reason about.
  ViewPyramid p;
  ASSERT_EQ(ViewPyramidBuild({0, 1, 0}, {0, 0, 0}, &p, {0, 0, -1}, 10, 20, 20), 0);
  p.planes[1] = {{0, 1, 0}, -1};
  p.planes[2] = {{0, -1, 0}, -1};
  p.planes[3] = {{1, 0, 0}, -1};
  p.planes[4] = {{-1, 0, 0}, -1};
  const Sphere corner = {{1.5f, 1.5f, -5}, 0.75f};  // 0.5 outside two planes: 0.25 + 0.25 <= r^2 = 0.5625
  EXPECT_TRUE(ViewPyramidIntersectsSphere(p, &corner));
  const Sphere apart = {{1.5f, 1.5f, -5}, 0.7f};  // 0.5 > r^2 = 0.49
  EXPECT_FALSE(ViewPyramidIntersectsSphere(p, &apart));
  const Sphere far = {{3, 0, -5}, 1.9f};  // one excess of 2 beyond r: at once
  EXPECT_FALSE(ViewPyramidIntersectsSphere(p, &far));
}

TEST(ViewPyramid, CapsulesAndBoxes) {
  ViewPyramid p;
  ASSERT_EQ(ViewPyramidBuild({0, 1, 0}, {0, 0, 0}, &p, {0, 0, -1}, 10, 4, 4), 0);
  const Capsule across = {{0, 0, -5}, {5, 0, 0}, 0.1f};
  EXPECT_TRUE(ViewPyramidIntersectsCapsule(p, &across));
  const Capsule beyond = {{0, 0, -12}, {5, 0, 0}, 1.5f};  // 2 past the far face
  EXPECT_FALSE(ViewPyramidIntersectsCapsule(p, &beyond));
  const Capsule reaching = {{0, 0, -12}, {5, 0, 0}, 2.0f};
  EXPECT_TRUE(ViewPyramidIntersectsCapsule(p, &reaching));
  EXPECT_FALSE(ViewPyramidIntersectsCapsule(p, nullptr));

  // Wholly inside: six faces survive five clips, and no cut face is made.
  ConvexPolyhedron shape;
  ConvexPolyhedronFromBox(ViewVolumeCube(0.2f, {0, 0, -8}), &shape);
  for (const Plane& plane : p.planes) {
    ConvexPolyhedronClip(&shape, plane);
    EXPECT_EQ(shape.visibleFaces, 6);
  }
  EXPECT_EQ(shape.faces.size(), 6u);
  // Cut by the far face: the outside face goes, a cut face comes.
  ConvexPolyhedronFromBox(ViewVolumeCube(1, {0, 0, -10}), &shape);
  ConvexPolyhedronClip(&shape, p.planes[0]);
  EXPECT_EQ(shape.visibleFaces, 6);
  EXPECT_FALSE(shape.faces[0].visible && shape.faces[1].visible);
  EXPECT_TRUE(shape.faces.back().visible);
  EXPECT_EQ(shape.faces.back().edges.size(), 4u);

  const TREOrientedBox inside = ViewVolumeCube(0.2f, {0, 0, -8});
  const TREOrientedBox behind = ViewVolumeCube(1, {0, 0, 5});
  const TREOrientedBox straddling = ViewVolumeCube(1, {2.5f, 0, -9});
  EXPECT_TRUE(ViewPyramidIntersectsOrientedBox(&inside, p.planes));
  EXPECT_FALSE(ViewPyramidIntersectsOrientedBox(&behind, p.planes));
  EXPECT_TRUE(ViewPyramidIntersectsOrientedBox(&straddling, p.planes));
  EXPECT_FALSE(ViewPyramidIntersectsOrientedBox(nullptr, p.planes));
}
