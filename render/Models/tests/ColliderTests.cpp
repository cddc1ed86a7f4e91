/*
 * Exercises the collider's queries against a few oriented boxes, with a placement matrix and a
 * uniform scale. Queries take world positions, which are brought into collider space, tested first
 * against a bounding sphere and then against the boxes, and distances are scaled back. The
 * expected values are mostly worked out by hand, with pairs of inputs lying just inside and just
 * outside a face. Further tests cover storage, including data without a sphere, and queries from
 * two threads at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "render/Models/REColliderResource.h"

namespace {

constexpr float kInf = __builtin_huge_valf();

// Builds an axis-aligned box. The extents are half sizes: {1, 1, 1} around the origin spans -1 to
// 1 on each axis.
TREOrientedBox Box(TEVector3 extents, TEVector3 centre) {
  return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {extents.x, extents.y, extents.z}, centre};
}

// Turned a quarter about y, then moved to (10, 0, 5).
TEMatrix4x4 Placement() {
  // Vectors are rows, with the translation in row 3. Collider x turns into world -z and collider z
  // into world x, so (0, 0, 4) at scale 2 becomes (0, 0, 8) and lands at (18, 0, 5).
  TEMatrix4x4 m = {};
  m.m[0][2] = -1;
  m.m[1][1] = 1;
  m.m[2][0] = 1;
  m.m[3][0] = 10;
  m.m[3][2] = 5;
  m.m[3][3] = 1;
  return m;
}

TEMatrix4x4 Identity() {
  TEMatrix4x4 m = {};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  return m;
}

void ExpectNear(const TEVector3& p, const TEVector3& q, float eps = 1e-4f) {
  EXPECT_NEAR(p.x, q.x, eps);
  EXPECT_NEAR(p.y, q.y, eps);
  EXPECT_NEAR(p.z, q.z, eps);
}

}  // namespace

TEST(Collider, BoundingSphereOnlyRejects) {
  TREColliderResource collider;
  const TREOrientedBox flat = Box({3, 4, 0}, {0, 0, 0});  // corners exactly on the bounding sphere
  collider.SetBoxes(&flat, 1);
  // The square root of 3² + 4² + 0² is 5.
  EXPECT_EQ(collider.GetBoundingSphere().radius, 5.0f);
  EXPECT_TRUE(collider.ContainsPoint({3, 4, 0}, Identity(), 1));
  EXPECT_FALSE(collider.ContainsPoint({3, 4, 0.01f}, Identity(), 1));
  // The box ends at x = 3 and the sphere begins at 8 - 5 = 3, so mere contact counts as overlap.
  EXPECT_TRUE(collider.OverlapsSphere({{8, 0, 0}, 5}, Identity(), 1));
  // The centres are about 11.3 apart, more than the two radii together (10), so the bounding
  // sphere alone can turn this away.
  EXPECT_FALSE(collider.OverlapsSphere({{8, 8, 0}, 5}, Identity(), 1));

  TREColliderResource empty;
  // Starts at 0 to show that a miss overwrites the distance with infinity.
  float distance = 0;
  EXPECT_FALSE(empty.ContainsPoint({0, 0, 0}, Identity(), 1));
  EXPECT_FALSE(empty.IntersectRay(&distance, {1, 0, 0}, Identity(), {-5, 0, 0}, 1));
  EXPECT_EQ(distance, kInf);
  TREAABox bounds;
  EXPECT_FALSE(empty.GetWorldBounds(&bounds, nullptr, 1));
}

TEST(Collider, PlacedAndScaledQueries) {
  TREColliderResource collider;
  const TREOrientedBox boxes[] = {Box({1, 1, 1}, {0, 0, 0}), Box({1, 1, 1}, {0, 0, 4})};
  collider.SetBoxes(boxes, 2);
  // Two boxes give 128 bytes and the three in the archive test give 188: 60 for each box, which is
  // 15 floats, plus a fixed 8.
  EXPECT_EQ(collider.GetMemoryUsage(), 128);
  const TEMatrix4x4 m = Placement();  // scaled by 2, the second box spans world x 16 to 20

  // Scale 2: a collider-space hit at 3 is 6 in the world.
  float distance = 0;
  // In collider space the origin sits at z = (26 - 10) / 2 = 8 and the face at 5, hence the hit at
  // 3.
  ASSERT_TRUE(collider.IntersectRay(&distance, {-1, 0, 0}, m, {26, 0, 5}, 2));
  EXPECT_FLOAT_EQ(distance, 6);
  EXPECT_TRUE(collider.ContainsPoint({19.9f, 0, 5}, m, 2));
  EXPECT_FALSE(collider.ContainsPoint({20.1f, 0, 5}, m, 2));
  // The sphere reaches down to 19.99 and so crosses the face at x = 20; with radius 1.99 it stops
  // at 20.01.
  EXPECT_TRUE(collider.OverlapsSphere({{22, 0, 5}, 2.01f}, m, 2));
  EXPECT_FALSE(collider.OverlapsSphere({{22, 0, 5}, 1.99f}, m, 2));
  // A capsule is its centre, half its axis and its radius. This one runs from y = 0 to y = 10, so
  // its lower end is level with the box, and the radius decides as for the sphere.
  EXPECT_TRUE(collider.OverlapsCapsule({{22, 5, 5}, {0, 5, 0}, 2.01f}, m, 2));
  EXPECT_FALSE(collider.OverlapsCapsule({{22, 5, 5}, {0, 5, 0}, 1.99f}, m, 2));
  // The other box is already in world units and is not scaled: it begins at 19.9 here and at 20.1
  // in the next line.
  EXPECT_TRUE(collider.OverlapsBox(m, Box({1, 1, 1}, {20.9f, 0, 5}), 2));
  EXPECT_FALSE(collider.OverlapsBox(m, Box({1, 1, 1}, {21.1f, 0, 5}), 2));
  EXPECT_TRUE(collider.OverlapsPlacedShape(Box({1, 1, 1}, {20.9f, 0, 5}), m, 2));
  EXPECT_FALSE(collider.OverlapsPlacedShape(Box({1, 1, 1}, {21.1f, 0, 5}), m, 2));

  // Closest points come back in world units and in the world.
  ClosestPointResult r;
  ASSERT_TRUE(collider.FindClosestPoint({24, 0, 5}, &r, m, 2));
  EXPECT_FLOAT_EQ(r.distance, 4);
  ASSERT_TRUE(collider.IntersectPlane({{1, 0, 0}, -30}, &r, m, 2));  // the plane x = 30
  EXPECT_FLOAT_EQ(r.distance, 10);
  // The first point lies on the plane and the second on the box. The whole face is equally near,
  // and the pair reported is the one at its centre.
  ExpectNear(r.first, {30, 0, 5});
  ExpectNear(r.second, {20, 0, 5});
  ASSERT_TRUE(collider.IntersectSegment({{25, 0, 0}, {0, 0, 10}}, &r, m, 2));  // the line x = 25
  EXPECT_FLOAT_EQ(r.distance, 5);
  // Only x is checked, because the line runs parallel to the face and many values of z are equally
  // near.
  EXPECT_FLOAT_EQ(r.first.x, 25);
  EXPECT_FLOAT_EQ(r.second.x, 20);
  SurfacePoint s;
  ASSERT_TRUE(collider.FindSurfacePoint({10, 0, 5}, &s, m, 2));  // the first box's centre
  // Negative because the point is inside. The size is the length from the centre to a corner,
  // about 3.46 at scale 2, rather than the 2 to the nearest face.
  EXPECT_FLOAT_EQ(s.distance, -2 * std::sqrt(3.0f));
}

TEST(Collider, EqualDistancesKeepTheEarlierBox) {
  TREColliderResource collider;
  const TREOrientedBox boxes[] = {Box({1, 1, 1}, {-3, 0, 0}), Box({1, 1, 1}, {3, 0, 0})};
  collider.SetBoxes(boxes, 2);
  ClosestPointResult r;
  ASSERT_TRUE(collider.FindClosestPoint({0, 0, 0}, &r, Identity(), 1));
  // The boxes face the origin at x = -2 and x = 2, both 2 away. A later box must be strictly
  // nearer to replace an earlier one.
  EXPECT_EQ(r.second.x, -2);
  // The plane y = 5 is 4 above the top of both boxes, so the first box, on the negative side, has
  // to win again.
  ASSERT_TRUE(collider.IntersectPlane({{0, 1, 0}, -5}, &r, Identity(), 1));
  EXPECT_LT(r.second.x, 0);
}

TEST(Collider, WorldBoundsAndCornersOfPlacedBoxes) {
  TREColliderResource collider;
  // A tilt of 0.3 radians about z, so that the box's axes match neither the collider's nor the
  // world's and the bounds can't be read off the extents.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  const TREOrientedBox turned = {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}, {1, 2, 3}, {1, 1, 1}};
  collider.SetBoxes(&turned, 1);
  const TEMatrix4x4 m = Placement();
  TEVector3 corners[8];
  ASSERT_EQ(collider.GetBoxCorners(&m, 1.5f, corners), 1);
  TREAABox expected;
  AABoxFromCorners(corners, &expected);
  TREAABox bounds;
  ASSERT_TRUE(collider.GetWorldBounds(&bounds, &m, 1.5f));
  ExpectNear(bounds.minimum, expected.minimum);
  ExpectNear(bounds.maximum, expected.maximum);
  // The scale of 1.5 is passed but has no effect without a placement: the corners match the
  // unscaled ones bit for bit.
  ASSERT_EQ(collider.GetBoxCorners(nullptr, 1.5f, corners), 1);  // no placement: collider space
  TEVector3 own[8];
  OrientedBoxGetCorners(turned, own);
  EXPECT_EQ(std::memcmp(corners, own, sizeof own), 0);
}

TEST(Collider, ScaleOneIsTheUnscaledQuery) {
  TREColliderResource collider;
  const TREOrientedBox boxes[] = {Box({1, 2, 3}, {0.3f, 0.1f, 0}), Box({0.7f, 0.7f, 0.7f}, {2, 1, -1})};
  collider.SetBoxes(boxes, 2);
  const TEMatrix4x4 m = Placement();
  const TEVector3 point = {13.37f, 0.77f, 2.21f};
  TEVector3 local;
  InverseTransformPoint(m, point, &local);
  ClosestPointResult viaCollider, direct;
  // The bitwise comparison below allows no extra rounding at scale 1. The box list is given only
  // the local point and no placement, so this query's points must match in collider space too.
  ASSERT_TRUE(collider.FindClosestPoint(point, &viaCollider, m, 1));
  collider.GetBoxList().ClosestPointToPoint(local, &direct);
  EXPECT_EQ(std::memcmp(&viaCollider, &direct, sizeof direct), 0);
}

TEST(Collider, ArchiveKeepsBoxesAndSphere) {
  TREColliderResource collider;
  const TREOrientedBox boxes[] = {Box({1, 2, 3}, {4, 5, 6}), Box({1, 1, 1}, {0, 0, 0}), Box({2, 2, 2}, {9, 9, 9})};
  collider.SetBoxes(boxes, 3);
  EXPECT_EQ(collider.GetMemoryUsage(), 188);
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&collider, &stream), S_OK);
  stream.Seek(0, 0);
  TREColliderResource read;
  ASSERT_EQ(ReadObjectFromStream(&read, &stream), S_OK);
  ASSERT_EQ(read.GetBoxCount(), 3);
  EXPECT_EQ(std::memcmp(read.GetBoxes(), boxes, sizeof boxes), 0);
  EXPECT_EQ(std::memcmp(&read.GetBoundingSphere(), &collider.GetBoundingSphere(), sizeof(TRESphere)), 0);
}

// A collider as stored before it kept its sphere: the boxes under 30, no 31.
class TColliderWithoutSphere : public TREResource {
  TE_CLASS_INFO(TColliderWithoutSphere, TREResource, 0x7F4620)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TREResource::SerializeFields(stream);
    stream->SerializeEmbedded(&boxes, this, 30);
  }
  TREOBBoxDataList boxes;
};

TEST(Collider, AStoredColliderWithoutItsSphereGetsTheSphereAroundItsBoxes) {
  // The boxes sit far out on both sides, so a sphere left at zero would reject the queries below
  // before a box was tested. The right sphere has to reach the outer corners, beyond x = 21 and x
  // = -21.
  const TREOrientedBox boxes[] = {Box({1, 1, 1}, {20, 0, 0}), Box({1, 1, 1}, {-20, 0, 0})};
  TColliderWithoutSphere stored;
  stored.boxes.SetItems(boxes, 2);
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&stored, &stream), S_OK);
  stream.Seek(0, 0);
  TREColliderResource read;
  ASSERT_EQ(ReadObjectFromStream(&read, &stream), S_OK);
  ASSERT_EQ(read.GetBoxCount(), 2);
  TREColliderResource built;
  built.SetBoxes(boxes, 2);
  EXPECT_GT(read.GetBoundingSphere().radius, 20.0f);
  EXPECT_EQ(std::memcmp(&read.GetBoundingSphere(), &built.GetBoundingSphere(), sizeof(TRESphere)), 0);
  EXPECT_TRUE(read.ContainsPoint({20.5f, 0, 0}, Identity(), 1));
  EXPECT_TRUE(read.OverlapsSphere({{-23, 0, 0}, 2.5f}, Identity(), 1));
  float distance = 0;
  EXPECT_TRUE(read.IntersectRay(&distance, {1, 0, 0}, Identity(), {-30, 0, 0}, 1));
  // From x = -30 to the outer face of the second box at x = -21.
  EXPECT_FLOAT_EQ(distance, 9.0f);
}

// The simulation and main threads query one collider at once.
TEST(ThreadedCollider, TwoThreadsQueryOneCollider) {
  // The answers are worked out on one thread first; then both threads repeat the queries and
  // compare bit for bit. A query that kept scratch data in the collider could show up as a
  // mismatch.
  TREColliderResource collider;
  std::vector<TREOrientedBox> boxes;
  for (int i = 0; i < 8; ++i) boxes.push_back(Box({1, 1.5f, 0.5f}, {static_cast<float>(i) * 1.5f, 0, 0}));
  collider.SetBoxes(boxes.data(), 8);
  const TEMatrix4x4 m = Placement();
  std::mt19937 random(5);
  std::uniform_real_distribution<float> u(-5, 20);
  struct Query {
    TEVector3 point;
    bool contains, overlaps;
    float ray, closest;
  };
  std::vector<Query> queries(300);
  auto run = [&](Query& q) {
    ClosestPointResult r;
    q.contains = collider.ContainsPoint(q.point, m, 1.5f);
    q.overlaps = collider.OverlapsSphere({q.point, 1}, m, 1.5f);
    collider.IntersectRay(&q.ray, {0, 0, 1}, m, q.point, 1.5f);
    collider.FindClosestPoint(q.point, &r, m, 1.5f);
    q.closest = r.distance;
  };
  for (Query& q : queries) {
    // The height is drawn from a quarter of the range, because the row of boxes reaches only 1.5 *
    // 1.5 = 2.25 above and below y = 0. Braces evaluate left to right, so the draws fall in a
    // fixed order.
    q.point = {u(random), u(random) / 4, u(random)};
    run(q);
  }
  auto check = [&](int* mismatches) {
    for (const Query& expected : queries) {
      // Copying the expected query carries its point over; run then overwrites the answers.
      Query q = expected;
      run(q);
      if (std::memcmp(&q, &expected, sizeof q) != 0) ++*mismatches;
    }
  };
  // Each thread counts into its own variable, and these are read only after both joins, so the
  // counting needs no lock.
  int first = 0, second = 0;
  std::thread a(check, &first), b(check, &second);
  a.join();
  b.join();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
}
