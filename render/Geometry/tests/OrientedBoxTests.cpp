/*
 * Checks oriented boxes, lists of them and trees of them over triangles against hand-worked
 * values, slow reference searches and deliberately malformed archives. Small builders supply boxes
 * with known axes and extents, and the tests derive their expected numbers from those. Line
 * distances are compared with a sampled search and tree rays with a loop over all triangles, both
 * from fixed random seeds. The raw archive writers store counts that disagree with their data, to
 * show that a refused read leaves an empty object. A tree needs its nodes and then its mesh data
 * before a ray can hit anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "render/Geometry/REOrientedBox.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/OBBTreeBuilder.h"

namespace {

// Doubles as the "no value" marker: results with no usable points hold it in every coordinate, and
// a ray that misses a list or a loaded tree leaves it as the distance.
constexpr float kOrientedBoxInf = __builtin_huge_valf();

bool OrientedBoxIsInfinitePoint(const TEVector3& p) { return p.x == kOrientedBoxInf && p.y == kOrientedBoxInf && p.z == kOrientedBoxInf; }

// An eps of 0 asks for exact equality, used where the result should come from the inputs without
// rounding.
void ExpectNear(const TEVector3& p, const TEVector3& q, float eps = 1e-4f) {
  EXPECT_NEAR(p.x, q.x, eps);
  EXPECT_NEAR(p.y, q.y, eps);
  EXPECT_NEAR(p.z, q.z, eps);
}

TREOrientedBox Cube(float e, TEVector3 centre = {0, 0, 0}) {
  return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {e, e, e}, centre};
}

// A box turned 30 degrees about y, extents 1, 2, 3.
TREOrientedBox Turned() {
  // The rows stay perpendicular and of unit length: axis 0 dot axis 2 is c*s - s*c = 0. Because
  // the turn is about y, the box still covers exactly y = -3 to 1 (centre -1, extent 2), which the
  // capsule and ray tests rely on. Three different extents make a mix-up of axes visible.
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}, {1, 2, 3}, {4, -1, 2}};
}

// Distance from the line to the box by a ternary search along the line (the
// distance is convex in the parameter).
float SampledLineDistance(const Line& line, const TREOrientedBox& box) {
  // The nearest parameter must lie inside this bracket. It counts multiples of the direction,
  // which need not have unit length.
  float lo = -1000, hi = 1000;
  auto at = [&](float t) {
    const TEVector3 p = {line.origin.x + t * line.direction.x, line.origin.y + t * line.direction.y,
                         line.origin.z + t * line.direction.z};
    return OrientedBoxDistanceSquared(box, p);
  };
  // Each round keeps two thirds of the interval, so 200 rounds shrink it far below float
  // resolution.
  for (int i = 0; i < 200; ++i) {
    const float a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
    // On a tie the minimum lies between a and b, so dropping the part above b is harmless. This
    // also covers a line through the box, where the distance is 0 over a whole stretch.
    if (at(a) <= at(b))
      hi = b;
    else
      lo = a;
  }
  return std::sqrt(at((lo + hi) / 2));
}

}  // namespace

// ---- Record operations ----------------------------------------------------------

TEST(OrientedBox, FromCornersGivesTheBoxBack) {
  const TREOrientedBox source = Turned();
  TEVector3 corners[8];
  OrientedBoxGetCorners(source, corners);
  // Starts from a zero-sized cube at the origin, so a match with the source can only come from the
  // corners.
  TREOrientedBox rebuilt = Cube(0);
  ASSERT_TRUE(OrientedBoxFromCorners(&rebuilt, corners));
  ExpectNear(rebuilt.centre, source.centre);
  TEVector3 again[8];
  OrientedBoxGetCorners(rebuilt, again);
  // The same corner set, whichever edge became axis 0.
  for (const TEVector3& p : again) {
    float nearest = kOrientedBoxInf;
    for (const TEVector3& q : corners) nearest = std::fmin(nearest, Distance3(p, q));
    EXPECT_LT(nearest, 1e-4f);
  }

  // Eight equal corners give no edge to take an axis from. The call then reports false and zeroes
  // the extents but keeps the old centre and axes, which is why the box starts with recognisable
  // values.
  TREOrientedBox flat = Turned();
  TEVector3 same[8];
  for (TEVector3& p : same) p = {1, 2, 3};
  EXPECT_FALSE(OrientedBoxFromCorners(&flat, same));
  EXPECT_EQ(flat.extents[0], 0.0f);
  EXPECT_EQ(flat.extents[2], 0.0f);
  ExpectNear(flat.centre, Turned().centre, 0);
  ExpectNear(flat.axes[0], Turned().axes[0], 0);
}

TEST(OrientedBox, HeightsSpheresAndTransform) {
  TREOrientedBox box = Turned();
  EXPECT_EQ(OrientedBoxMaxHalfExtent(box), 3.0f);
  // Tilted so that two axes reach up: the largest single term, not the sum.
  const float h = std::sqrt(0.5f);
  // The terms are 1*h, 2*h and 3*0, so the top is 10 + 2h, about 11.41; summing them would give
  // about 12.12.
  const TREOrientedBox tilted = {{{h, h, 0}, {-h, h, 0}, {0, 0, 1}}, {1, 2, 3}, {0, 10, 0}};
  EXPECT_FLOAT_EQ(OrientedBoxTopHeight(tilted), 10 + 2 * h);
  TRESphere around;
  OrientedBoxBoundingSphere(box, &around);
  EXPECT_FLOAT_EQ(around.radius, std::sqrt(14.0f));

  // Rotation, scale 2 and translation: the corners follow the matrix.
  TEMatrix4x4 m = {};
  // Rows 0 to 2 are perpendicular and each has length 2, so the result is still a box, with every
  // extent doubled.
  m.m[0][1] = 2;
  m.m[1][0] = -2;
  m.m[2][2] = 2;
  m.m[3][0] = 5;
  m.m[3][3] = 1;
  TEVector3 before[8], after[8];
  // The corners must be taken first, since the transform overwrites the box. The comparison goes
  // index by index, so the corner order has to survive the transform too.
  OrientedBoxGetCorners(box, before);
  OrientedBoxTransform(&box, m);
  OrientedBoxGetCorners(box, after);
  for (int i = 0; i < 8; ++i) {
    TEVector3 moved;
    TransformPoint(m, before[i], &moved);
    ExpectNear(after[i], moved);
  }
  EXPECT_FLOAT_EQ(box.extents[2], 6.0f);
}

TEST(OrientedBox, SphereTestUsesPerAxisExcess) {
  const TREOrientedBox box = Cube(1);
  EXPECT_TRUE(OrientedBoxIntersectsSphere(box, {{3, 0, 0}, 2}));    // touching a face
  EXPECT_FALSE(OrientedBoxIntersectsSphere(box, {{3.01f, 0, 0}, 2}));
  EXPECT_FALSE(OrientedBoxIntersectsSphere(box, {{2, 2, 0}, 1.2f}));  // each excess 1 <= r, the sum beyond r^2
  // The excesses are 1 and 1, so their squares sum to 2: within 1.5^2 = 2.25 here, but beyond
  // 1.2^2 = 1.44 above.
  EXPECT_TRUE(OrientedBoxIntersectsSphere(box, {{2, 2, 0}, 1.5f}));
}

TEST(OrientedBox, CapsuleMeetsTheGrownBox) {
  // The capsule's second vector is a half axis running both ways from the centre: 4 - 1 - 2 = 1
  // just touches the top of the box. The last capsule lies 0.9 past two faces of the cube, about
  // 1.27 from its edge, yet radius 1 counts as a hit, so the test errs towards reporting contact
  // near corners.
  const TREOrientedBox box = Turned();
  const TEVector3 up = {0, 1, 0};
  EXPECT_TRUE(CapsuleIntersectsOrientedBox({{4, 4, 2}, up, 2.0f}, box));   // reaches down to y = 1
  EXPECT_FALSE(CapsuleIntersectsOrientedBox({{4, 4, 2}, up, 1.9f}, box));
  // Beyond the rounded corner but inside the box grown by r on every face.
  EXPECT_TRUE(CapsuleIntersectsOrientedBox({{1.9f, 1.9f, 0}, {0, 0, 0.5f}, 1.0f}, Cube(1)));
}

TEST(OrientedBox, RaySlabTest) {
  const TREOrientedBox box = Turned();
  float distance = -1;
  // Directions have unit length, so distances are in world units. With the y slab from -3 to 1, a
  // start at y = -1 leaves after 2 and a start at y = -10 enters after 7.
  struct Case {
    TEVector3 origin, direction;
    bool hit;
    float distance;
  } cases[] = {
      {{4, -1, 2}, {0, 1, 0}, true, 2},       // from inside: the exit
      {{4, -10, 2}, {0, 1, 0}, true, 7},
      {{4, 10, 2}, {0, 1, 0}, false, 0},      // box behind
      {{4, 0.5f, 2}, {1, 0, 0}, true, 0},     // parallel inside the y slab: on to the others
      {{4, 1.01f, 2}, {1, 0, 0}, false, 0},   // parallel outside the slab
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin.y);
    ASSERT_EQ(OrientedBoxIntersectRay(box, c.origin, c.direction, &distance), c.hit);
    // A hit listed with distance 0 means that only the hit itself is checked.
    if (c.hit && c.distance > 0) {
      EXPECT_NEAR(distance, c.distance, 1e-5f);
    }
  }
  TREOBBox object;
  object.box = box;
  EXPECT_TRUE(object.IntersectRay({4, -10, 2}, {0, 1, 0}, &distance));
  // y = 1 is exactly the top face, so the boundary counts as inside.
  EXPECT_TRUE(object.ContainsPoint({4, 1, 2}));
  EXPECT_FALSE(object.ContainsPoint({4, 1.01f, 2}));
}

TEST(OrientedBox, ClosestAndSurfacePoints) {
  const TREOrientedBox cube = Cube(1);
  ClosestPointResult r;
  EXPECT_TRUE(OrientedBoxClosestPoint(cube, &r, {3, 0.5f, 0}));
  EXPECT_FLOAT_EQ(r.distance, 2);
  ExpectNear(r.second, {1, 0.5f, 0}, 0);
  // Contact still returns true, but with distance 0 and both points infinite, so a caller must
  // look at the distance before using the points.
  EXPECT_TRUE(OrientedBoxClosestPoint(cube, &r, {1, 0.5f, 0}));  // on the surface
  EXPECT_EQ(r.distance, 0);
  EXPECT_TRUE(OrientedBoxIsInfinitePoint(r.first) && OrientedBoxIsInfinitePoint(r.second));

  SurfacePoint s;
  const TREOrientedBox big = Cube(2);
  EXPECT_TRUE(OrientedBoxSurfacePoint(big, {0, 0, 0}, &s));  // centre: the +axis 2 face
  ExpectNear(s.point, {0, 0, 2}, 0);
  // All three faces are 2 away and the tie goes to axis 2. The distance is the negated length of
  // (2, 2, 2), about -3.46, so inside the box its size is not the gap to the returned point.
  EXPECT_FLOAT_EQ(s.distance, -std::sqrt(3.0f) * 2);
  ExpectNear(s.normal, {0, 0, 1}, 0);
  // The depths below the nearest faces are 1.5, 0.5 and 1.8, so the y face wins and only y moves,
  // from -1.5 to -2.
  OrientedBoxSurfacePoint(big, {0.5f, -1.5f, 0.2f}, &s);  // nearest the -y face
  ExpectNear(s.point, {0.5f, -2, 0.2f});
  ExpectNear(s.normal, {0, -1, 0}, 0);
  OrientedBoxSurfacePoint(big, {-5, 0, 0}, &s);  // outside one face
  EXPECT_FLOAT_EQ(s.distance, 3);
  ExpectNear(s.normal, {-1, 0, 0}, 0);
  // The excess is (1, 1, 0), and the normal is that vector at unit length rather than either
  // face's normal.
  OrientedBoxSurfacePoint(big, {3, 3, 0}, &s);  // beyond an edge
  ExpectNear(s.point, {2, 2, 0});
  ExpectNear(s.normal, {std::sqrt(0.5f), std::sqrt(0.5f), 0});
}

TEST(OrientedBox, PlaneClosestPoints) {
  const TREOrientedBox box = Cube(1, {0, 5, 0});
  ClosestPointResult r;
  // Plane y = 0 below the box, with its normal facing either way.
  for (float sign : {1.0f, -1.0f}) {
    // The box spans y = 4 to 6. The distance stays positive whichever way the normal points;
    // second is the point on the box and first the one on the plane.
    EXPECT_TRUE(OrientedBoxPlaneClosestPoints(&r, {{0, sign, 0}, 0}, box));
    EXPECT_FLOAT_EQ(r.distance, 4);
    ExpectNear(r.second, {0, 4, 0}, 0);  // axes without a projection add nothing
    ExpectNear(r.first, {0, 0, 0}, 0);
  }
  // A d of -4.5 puts the plane at y = 4.5, between 4 and 6. As with points, contact gives true,
  // distance 0 and infinite points.
  EXPECT_TRUE(OrientedBoxPlaneClosestPoints(&r, {{0, 1, 0}, -4.5f}, box));  // cuts the box
  EXPECT_EQ(r.distance, 0);
  EXPECT_TRUE(OrientedBoxIsInfinitePoint(r.first));
}

TEST(OrientedBox, LineDistanceMatchesASampledSearch) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> u(-6, 6);
  std::uniform_int_distribution<int> zeros(0, 7);
  const TREOrientedBox boxes[] = {Turned(), Cube(1.5f, {1, 0, -1})};
  for (int i = 0; i < 600; ++i) {
    const TREOrientedBox& box = boxes[i % 2];
    Line line = {{u(random), u(random), u(random)}, {u(random), u(random), u(random)}};
    // Directions along the box axes exercise the cases with zero components.
    const int z = zeros(random);
    // Odd rounds use the axis-aligned cube, where a zero world component is also zero along a box
    // axis. Each bit of z clears one component: z = 5 clears x and z and leaves a line along y.
    if (i % 2 == 1) {
      if (z & 1) line.direction.x = 0;
      if (z & 2) line.direction.y = 0;
      if (z & 4) line.direction.z = 0;
    }
    // z = 7 clears all three components, and a zero direction describes no line.
    if (line.direction.x == 0 && line.direction.y == 0 && line.direction.z == 0) line.direction.y = 1;
    ClosestPointResult r;
    ASSERT_TRUE(LineOrientedBoxClosestPoints(line, box, &r));
    const float expected = SampledLineDistance(line, box);
    SCOPED_TRACE(i);
    // A line through the box may come back with infinite points, so the point checks below would
    // be meaningless. The reference is itself rounded, hence a small threshold instead of 0.
    if (expected < 1e-3f) {
      EXPECT_LT(r.distance, 2e-3f);
      continue;
    }
    ASSERT_GT(r.distance, 0);
    EXPECT_NEAR(r.distance, expected, 2e-3f);
    EXPECT_NEAR(Distance3(r.first, r.second), r.distance, 2e-3f);
    // The limit applies to a squared distance, so it allows about 0.003 of actual distance.
    EXPECT_LT(OrientedBoxDistanceSquared(box, r.second), 1e-5f);  // the box point lies on the box
  }
}

TEST(OrientedBox, GrowsOverPoints) {
  TEVectorList3 points;
  TREOBBox object;
  // Here -1 reports failure and 0 success, so the result must not be read as a bool.
  EXPECT_EQ(OrientedBoxFromPoints(&object, points), -1);
  const TEVector3 list[] = {{1, 1, 1}, {3, -1, 1}, {0, 2, 5}, {2, 0, 2}};
  for (const TEVector3& p : list) points.Add(p);
  ASSERT_EQ(OrientedBoxFromPoints(&object, points), 0);
  // The points span (0, -1, 1) to (3, 2, 5); the centre is the midpoint and the extents are half
  // the spans.
  ExpectNear(object.box.centre, {1.5f, 0.5f, 3}, 0);
  EXPECT_FLOAT_EQ(object.box.extents[0], 1.5f);
  EXPECT_FLOAT_EQ(object.box.extents[1], 1.5f);
  EXPECT_FLOAT_EQ(object.box.extents[2], 2);
  for (const TEVector3& p : list) EXPECT_TRUE(object.ContainsPoint(p));
}

// ---- Box lists ------------------------------------------------------------------------

TEST(OrientedBoxList, EmptyListAnswersNone) {
  const TREOBBoxDataList list;
  float distance = 0;
  ClosestPointResult r;
  SurfacePoint s;
  // A squared distance cannot be negative, so -1 is unmistakable as "no boxes".
  EXPECT_EQ(list.DistanceSquared({0, 0, 0}), -1.0f);
  EXPECT_FALSE(list.IntersectRay(&distance, {0, 0, 0}, {1, 0, 0}));
  // The distance is written even on a miss, replacing the 0 it held.
  EXPECT_EQ(distance, kOrientedBoxInf);
  EXPECT_FALSE(list.IntersectsSphere({{0, 0, 0}, 10}));
  EXPECT_FALSE(list.IntersectsCapsule({{0, 0, 0}, {1, 0, 0}, 10}));
  EXPECT_FALSE(list.IntersectsOrientedBox(Cube(10)));
  EXPECT_FALSE(list.ClosestPointToPoint({0, 0, 0}, &r));
  EXPECT_FALSE(list.ClosestPointToPlane({{0, 1, 0}, 0}, &r));
  EXPECT_FALSE(list.ClosestPointToLine({{0, 0, 0}, {1, 0, 0}}, &r));
  EXPECT_FALSE(list.SurfacePointOf({0, 0, 0}, &s));
}

TEST(OrientedBoxList, QueriesKeepTheNearestAndTheEarlierOnTies) {
  TREOBBoxDataList list;
  // Along x the boxes cover -4 to -2, 2 to 4 and 9 to 11.
  const TREOrientedBox boxes[] = {Cube(1, {-3, 0, 0}), Cube(1, {3, 0, 0}), Cube(1, {10, 0, 0})};
  list.SetItems(boxes, 3);
  float distance;
  // Coming from x = 20 the ray meets the last box first, at 20 - 11 = 9, so list order must not
  // decide the hit.
  EXPECT_TRUE(list.IntersectRay(&distance, {20, 0, 0}, {-1, 0, 0}));
  EXPECT_FLOAT_EQ(distance, 9);
  EXPECT_FLOAT_EQ(list.DistanceSquared({0, 0, 0}), 4);
  ClosestPointResult r;
  ASSERT_TRUE(list.ClosestPointToPoint({0, 0, 0}, &r));  // both 2 away: the first box
  ExpectNear(r.second, {-2, 0, 0}, 0);
  ASSERT_TRUE(list.ClosestPointToLine({{0, 0, 5}, {0, 1, 0}}, &r));
  // From the line at x = 0, z = 5 to the edge at x = -2, z = 1 the offsets are 2 and 4.
  EXPECT_FLOAT_EQ(r.distance, std::sqrt(4.0f + 16.0f));
  EXPECT_FLOAT_EQ(r.second.x, -2);  // the first box
  EXPECT_FLOAT_EQ(r.second.z, 1);
  SurfacePoint s;
  ASSERT_TRUE(list.SurfacePointOf({10, 0, 0}, &s));
  EXPECT_LT(s.distance, 0);
  // The sphere is 2 from the second box and 3 from the third, so radius 2 just touches.
  EXPECT_TRUE(list.IntersectsSphere({{6, 0, 0}, 2}));
  EXPECT_FALSE(list.IntersectsSphere({{6, 0, 0}, 1.9f}));
  EXPECT_TRUE(list.IntersectsCapsule({{5, 5, 0}, {0, 5, 0}, 1}));
  EXPECT_TRUE(list.IntersectsOrientedBox(Cube(0.5f, {8.6f, 0, 0})));
}

namespace {

// Writes a box list archive with whatever count and bytes a test asks.
class RawBoxList : public TEObject {
 public:
  // Count and bytes are written independently, so they can contradict each other. With no bytes
  // the second field is left out altogether.
  void SerializeFields(TEStorageStream* stream) override {
    stream->SerializeInt(count, 21);
    if (!bytes.empty()) stream->SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 22);
  }
  int32_t count = 0;
  std::vector<uint8_t> bytes;
};

}  // namespace

TEST(OrientedBoxList, ReadsItsArchiveAndRefusesShortBlocks) {
  TREOBBoxDataList list;
  const TREOrientedBox boxes[] = {Turned(), Cube(2)};
  list.SetItems(boxes, 2);
  TREOBBoxDataList copy;
  ASSERT_TRUE(testsupport::ReadArchive(copy, testsupport::WriteArchive(list)));
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(std::memcmp(copy.GetItems(), boxes, sizeof boxes), 0);

  // Taking a box as fifteen floats, or 60 bytes, the rows are a negative count, one box where two
  // are claimed, a block one byte short of two boxes, and a count whose byte size does not fit in
  // 32 bits.
  struct Case {
    int32_t count;
    size_t bytes;
  } refused[] = {{-1, 60}, {2, 60}, {3, 119}, {1000000000, 60}};
  for (const Case& c : refused) {
    RawBoxList raw;
    raw.count = c.count;
    raw.bytes.assign(c.bytes, 0);
    testsupport::DebugCapture log;
    TREOBBoxDataList read;
    // Filled beforehand, so a count of 0 afterwards shows that a refused read also drops the old
    // boxes.
    read.SetItems(boxes, 2);
    testsupport::ReadArchive(read, testsupport::WriteArchive(raw));
    EXPECT_EQ(read.GetCount(), 0) << c.count;
    EXPECT_EQ(log.Messages().size(), 1u) << c.count;
  }
}

// ---- Box trees ----------------------------------------------------------------------------

namespace {

TREOBBoxTree* LoadTree(TREOBBoxTree* tree, const testsupport::BuiltTree& built, const testsupport::TriangleSoup& soup) {
  // A fatal assertion needs a function returning void, so a failed load is recorded here and the
  // caller carries on.
  EXPECT_TRUE(tree->SetNodes(built.nodes.data(), static_cast<int32_t>(built.nodes.size()), built.triangles.data(),
                             static_cast<int32_t>(built.triangles.size())));
  tree->SetMeshData(soup.MeshData());
  return tree;
}

}  // namespace

TEST(OrientedBoxTree, RayQueryEqualsTheBruteForceLoop) {
  const testsupport::TriangleSoup soup = testsupport::RandomSoup(2000, 3, 40, 3);
  const testsupport::BuiltTree built = testsupport::BuildTree(soup);
  TREOBBoxTree tree;
  LoadTree(&tree, built, soup);
  std::mt19937 random(11);
  std::uniform_real_distribution<float> u(-30, 30);
  int hits = 0;
  for (int i = 0; i < 400; ++i) {
    const TEVector3 origin = {u(random), u(random), u(random)};
    TEVector3 direction = {u(random), u(random), u(random)};
    SetVector3Length(&direction, 1.0f);
    float expected, got = -1;
    int32_t expectedTriangle, gotTriangle = -1;
    const bool hit = testsupport::BruteForceRay(soup, origin, direction, &expected, &expectedTriangle);
    ASSERT_EQ(tree.IntersectRay(origin, direction, &got, &gotTriangle), hit) << i;
    // Compared exactly and on misses too, so the tree has to reach the same float as the plain
    // loop, not merely a close one.
    EXPECT_EQ(got, expected);
    if (hit) {
      EXPECT_EQ(gotTriangle, expectedTriangle);
    }
    hits += hit;
  }
  // Guards against an empty success: if nearly every ray missed, the comparisons above would prove
  // little.
  EXPECT_GT(hits, 50);
}

TEST(OrientedBoxTree, SkipsTrianglesBehindAndOutsideTheMeshData) {
  // Two triangles across the z axis at z = -5 and z = 5.
  testsupport::TriangleSoup soup;
  soup.positions = {{-1, -1, -5}, {1, -1, -5}, {0, 1, -5}, {-1, -1, 5}, {1, -1, 5}, {0, 1, 5}};
  soup.indices = {0, 1, 2, 3, 4, 5};
  testsupport::BuiltTree built = testsupport::BuildTree(soup);
  TREOBBoxTree tree;
  float distance = 7;
  int32_t triangle = 9;
  EXPECT_FALSE(tree.IntersectRay({0, 0, 0}, {0, 0, 1}, &distance, &triangle));  // no nodes: untouched
  EXPECT_EQ(distance, 7);
  EXPECT_EQ(triangle, 9);
  LoadTree(&tree, built, soup);
  ASSERT_TRUE(tree.IntersectRay({0, 0, 0}, {0, 0, 1}, &distance, &triangle));  // the one behind is no hit
  EXPECT_FLOAT_EQ(distance, 5);
  EXPECT_EQ(triangle, 1);
  // A vertex index past the vertex data, then an index list short of the
  // triangle: both skipped.
  soup.indices[4] = 6;
  // Six vertices make 5 the last valid index, so index 6 rules out the triangle at z = 5, the only
  // one ahead of the ray.
  tree.SetMeshData(soup.MeshData());
  EXPECT_FALSE(tree.IntersectRay({0, 0, 0}, {0, 0, 1}, &distance, &triangle));
  soup.indices[4] = 4;
  TREOBBoxTreeMeshData shortData = soup.MeshData();
  // Triangle 1 uses index entries 3 to 5, so a list of five entries cuts it off.
  shortData.indexCount = 5;
  tree.SetMeshData(shortData);
  EXPECT_FALSE(tree.IntersectRay({0, 0, 0}, {0, 0, 1}, &distance, &triangle));
  // Once nodes are loaded a miss writes infinity, unlike the query on the empty tree, which left 7
  // in place.
  EXPECT_EQ(distance, kOrientedBoxInf);
  TREOBBoxTreeMeshData narrow = soup.MeshData();  // vertices too narrow for a position
  // A position is three floats, 12 bytes, which does not fit in a stride of 8.
  narrow.stride = 8;
  tree.SetMeshData(narrow);
  EXPECT_FALSE(tree.IntersectRay({0, 0, 0}, {0, 0, 1}, &distance, &triangle));
}

namespace {

// A tree archive with any nodes and triangle list.
class RawTree : public TEObject {
 public:
  void SerializeFields(TEStorageStream* stream) override {
    // The count is stored apart from the nodes, so a case can claim more nodes than it supplies.
    stream->SerializeInt(count, 20);
    if (!nodes.empty())
      stream->SerializeBytes(nodes.data(), static_cast<int32_t>(nodes.size() * sizeof(OBBTreeNode)), 21);
    stream->SerializeEmbedded(&triangles, this, 22);
  }
  int32_t count = 0;
  std::vector<OBBTreeNode> nodes;
  TEWordList triangles;
};

}  // namespace

TEST(OrientedBoxTree, ReadsWellFormedTreesAndRefusesTheRest) {
  const TREOrientedBox box = Cube(10);
  const OBBTreeNode root = {box, 1, 2};
  // In an inner node the two numbers are child indices. In a leaf the high bit 0x8000 is set on
  // the second, its low bits hold the number of triangles, and the first number is where the run
  // starts: 0x8001 with 0 is one triangle from entry 0.
  const OBBTreeNode leaf = {box, 0, 0x8001};
  struct Case {
    const char* name;
    std::vector<OBBTreeNode> nodes;
    int32_t count;  // as stored
    bool accepted;
  } cases[] = {
      {"tree", {root, leaf, {box, 1, 0x8001}}, 3, true},
      {"short block", {root, leaf, leaf}, 4, false},
      {"child past the count", {{box, 1, 3}, leaf, leaf}, 3, false},
      {"cycle", {root, {box, 0, 2}, leaf}, 3, false},
      {"node reached twice", {{box, 1, 1}, leaf, leaf}, 3, false},
      {"orphan node", {{box, 1, 2}, leaf, leaf, leaf}, 4, false},
      {"leaf run past the triangles", {root, leaf, {box, 1, 0x8002}}, 3, false},
  };
  for (const Case& c : cases) {
    RawTree raw;
    raw.count = c.count;
    raw.nodes = c.nodes;
    // Two entries, so a run must end by 2: start 1 with 0x8001 fits, while start 1 with 0x8002
    // would need a third.
    raw.triangles.Add(0);
    raw.triangles.Add(1);
    // Has to exist before the read so that it catches the message. A refusal logs exactly one, and
    // an accepted tree none.
    testsupport::DebugCapture log;
    TREOBBoxTree tree;
    testsupport::ReadArchive(tree, testsupport::WriteArchive(raw));
    EXPECT_EQ(tree.GetNodeCount(), c.accepted ? c.count : 0) << c.name;
    EXPECT_EQ(log.Messages().size(), c.accepted ? 0u : 1u) << c.name;
    float distance = 1;
    int32_t triangle = -1;
    if (!c.accepted) {
      EXPECT_FALSE(tree.IntersectRay({0, 0, -20}, {0, 0, 1}, &distance, &triangle)) << c.name;
    }
  }

  // A built tree round-trips through its archive.
  const testsupport::TriangleSoup soup = testsupport::RandomSoup(50, 5);
  const testsupport::BuiltTree built = testsupport::BuildTree(soup);
  TREOBBoxTree tree, copy;
  LoadTree(&tree, built, soup);
  ASSERT_TRUE(testsupport::ReadArchive(copy, testsupport::WriteArchive(tree)));
  ASSERT_EQ(copy.GetNodeCount(), tree.GetNodeCount());
  // A byte comparison, so the boxes, child links and leaf flags must all survive unchanged.
  EXPECT_EQ(std::memcmp(copy.GetNodes(), tree.GetNodes(), sizeof(OBBTreeNode) * built.nodes.size()), 0);
  EXPECT_EQ(copy.GetTriangleList().GetCount(), 50);
}
