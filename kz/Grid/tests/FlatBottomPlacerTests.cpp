// The flat-bottom placer: its resource's stored form and set rules, ground
// samples by downward rays over terrain with drops, the flattest plane
// through three samples, the placement standing on it, the debug drawing
// and the placement snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZFlatBottomPlacer.h"
#include "kz/Grid/KZNodeFilter.h"
#include "kz/Grid/tests/TerrainGround.h"
#include "render/Device/REDebugRenderer.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

TEST(FlatBottomPlacerResource, StoredFormDefaultsAndNonPositiveSizes) {
  TKZFlatBottomPlacerResource placer;
  EXPECT_TRUE(testsupport::WriteArchive(placer) == ArchiveChunk().Bytes()) << "defaults are left out";
  placer.forward = {0.0f, 0.0f, 1.0f};
  placer.SetWidth(2.5f);
  placer.SetMaxHeightChange(-3.0f);
  EXPECT_EQ(0.0f, placer.maxHeightChange);
  EXPECT_EQ(ArchiveChunk().Vec3(20, 0.0f, 0.0f, 1.0f).Float(21, 2.5f).Float(23, 0.0f).Bytes(),
            testsupport::WriteArchive(placer));

  TKZFlatBottomPlacerResource back;
  ASSERT_TRUE(testsupport::ReadArchive(back, ArchiveChunk().Float(22, 4.0f).Bytes()));
  EXPECT_EQ(1.0f, back.width);
  EXPECT_EQ(4.0f, back.height);
  EXPECT_EQ(2.0f, back.maxHeightChange);

  for (const char* name : {"Bottom Width in XZ Plane (m)", "Bottom Height in XZ Plane (m)", "Max. Height Change (m)"}) {
    ASSERT_TRUE(SetObjectProperty(&back, name, PropertyWordFromFloat(-1.0f))) << name;
    uintptr_t word = 1;
    ASSERT_TRUE(GetObjectProperty(&back, name, &word));
    EXPECT_EQ(0.0f, FloatFromPropertyWord(word)) << name;
    ASSERT_TRUE(SetObjectProperty(&back, name, PropertyWordFromFloat(0.75f)));
    ASSERT_TRUE(GetObjectProperty(&back, name, &word));
    EXPECT_EQ(0.75f, FloatFromPropertyWord(word)) << name;
  }
}

TEST(FlatBottomPlacer, TheTriangleTableHoldsEveryNonCollinearTriple) {
  BuildFlatBottomTriangleTable();
  ASSERT_EQ(76, GetFlatBottomTriangleCount());
  const TKZSampleTriangle* t = GetFlatBottomTriangles();
  // (0, 1, 2) is a row: the first triangle is (0, 1, 3).
  EXPECT_EQ(0, t[0].points[0]);
  EXPECT_EQ(1, t[0].points[1]);
  EXPECT_EQ(3, t[0].points[2]);
  EXPECT_EQ(2, t[0].others[0]);
  EXPECT_EQ(8, t[0].others[5]);
  // (6, 7, 8) is a row too: the last is (5, 7, 8).
  EXPECT_EQ(5, t[75].points[0]);
  EXPECT_EQ(7, t[75].points[1]);
  EXPECT_EQ(8, t[75].points[2]);
}

// A 128 m square of terrain at 20 m with the placement's context over it;
// drops go down to 0 m (terrain heights are not negative).
class Placer : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPlacementContext(&context);
    context.nodes = &ground.nodes;
    InitPlacementRequest(&request);
    ground.Raise(0, 0, 127, 127, kTop);
  }
  void TearDown() override { ReleasePlacementContext(&context); }
  static constexpr float kTop = 20.0f;
  // The rectangle 24 m a side around (60, 20, 60): patches of 8 m with their
  // centres at x 68, 60, 52 (i) and z 52, 60, 68 (j).
  void Wide() {
    request.position = {60.0f, kTop, 60.0f};
    request.width = request.height = 24.0f;
  }

  groundtest::TerrainGround ground{128};
  TKZPlacementContext context;
  TKZPlacementRequest request;
};

TEST_F(Placer, WithoutAPositionThePlacementFails) {
  TKZTransform out;
  EXPECT_EQ(-1, ComputeFlatBottomPlacement(&out, context, request));
  request.position = {10.0f, 0.0f, __builtin_huge_valf()};
  EXPECT_EQ(-1, ComputeFlatBottomPlacement(&out, context, request));
}

TEST_F(Placer, AtLevelOneEachSampleIsTheRayUnderThePatchCentre) {
  Wide();
  ground.Raise(56, 56, 64, 64, 0.0f);  // a pit under the middle patch
  TKZGroundSamples samples;
  SampleFlatBottom(context, request, &samples);
  const float xs[3] = {68.0f, 60.0f, 52.0f};
  const float zs[3] = {52.0f, 60.0f, 68.0f};
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) {
      const TKZGroundSample& s = samples.samples[3 * i + j];
      EXPECT_EQ(i == 1 && j == 1 ? 0 : 1, s.hit) << i << j;
      if (!s.hit) continue;
      EXPECT_EQ(xs[i], s.point.x);
      EXPECT_EQ(zs[j], s.point.z);
      TKZNodeRayQuery query;
      InitNodeRayQuery(&query, {xs[i], kTop + 2.0f, zs[j]}, {0.0f, -1.0f, 0.0f}, 4.0f, nullptr);
      TKZNodeRayHit hit;
      ASSERT_TRUE(ground.nodes.RayCastNodes(query, &hit));
      EXPECT_EQ(kTop + 2.0f - hit.distance, s.point.y);
    }

  // Deeper levels look at the quarters: the middle patch's first quarter,
  // at its centre - a pw/4 - b ph/4 = (62, 58), stands out of the pit.
  ground.Raise(61, 56, 64, 59, kTop);
  request.deepestLevel = 2;
  SampleFlatBottom(context, request, &samples);
  ASSERT_EQ(1, samples.samples[4].hit) << "one quarter hit";
  EXPECT_EQ(62.0f, samples.samples[4].point.x);
  EXPECT_EQ(58.0f, samples.samples[4].point.z);
  request.smallestPatch = 8.0f;
  SampleFlatBottom(context, request, &samples);
  EXPECT_EQ(0, samples.samples[4].hit) << "patches no larger than the smallest are not cut";
}

TEST_F(Placer, OnlyTheFourCornersOverTheGroundStillGiveAPlane) {
  Wide();
  ground.Raise(56, 40, 64, 80, 0.0f);
  ground.Raise(40, 56, 80, 64, 0.0f);
  TKZGroundSamples samples;
  SampleFlatBottom(context, request, &samples);
  int32_t hits = 0;
  for (const TKZGroundSample& s : samples.samples) hits += s.hit;
  ASSERT_EQ(4, hits);
  TKZTransform out;
  ASSERT_EQ(0, ComputeFlatBottomPlacement(&out, context, request));
  EXPECT_NEAR(kTop, out.position.y, 0.01f);  // stored heights are quantised
  EXPECT_EQ(60.0f, out.position.x);

  // Three hits in one column span no plane; the drop is deeper than H.
  ground.Raise(40, 40, 80, 80, 0.0f);
  ground.Raise(48, 40, 56, 80, kTop);
  SampleFlatBottom(context, request, &samples);
  hits = 0;
  for (const TKZGroundSample& s : samples.samples) hits += s.hit;
  ASSERT_EQ(3, hits);
  EXPECT_EQ(-1, ComputeFlatBottomPlacement(&out, context, request));
  ground.Raise(40, 40, 80, 80, 0.0f);
  EXPECT_EQ(-1, ComputeFlatBottomPlacement(&out, context, request)) << "no hits at all";

  // A lowest ground height lifts the samples that hit.
  ground.Raise(40, 40, 80, 80, kTop);
  request.lowestGround = kTop + 0.5f;
  ASSERT_EQ(0, ComputeFlatBottomPlacement(&out, context, request));
  EXPECT_NEAR(kTop + 0.5f, out.position.y, 1e-5f);
}

TEST_F(Placer, OnSlopedGroundTheObjectStandsOnThePlane) {
  for (int32_t z = 0; z < 128; ++z)
    for (int32_t x = 0; x < 128; ++x) ground.data.SetSample(x, z, 0.5f * static_cast<float>(x), true);
  ground.terrain.Bind(&ground.data);
  ground.nodes.UpdateAllTerrainLinks();
  request.position = {60.25f, 30.0f, 60.25f};
  request.heading = 0.3f;
  TKZTransform out;
  ASSERT_EQ(0, ComputeFlatBottomPlacement(&out, context, request));
  EXPECT_NEAR(30.125f, out.position.y, 0.05f);
  TEVector3 up;
  QuaternionRotateVector(out.rotation, {0.0f, 1.0f, 0.0f}, &up);
  EXPECT_NEAR(-0.4472136f, up.x, 0.01f);
  EXPECT_NEAR(0.8944272f, up.y, 0.01f);
  EXPECT_NEAR(0.0f, up.z, 0.01f);
}

TEST(FlatBottomPlacer, EqualSteepnessGoesToTheGreaterNormalX) {
  // Hits at grid points 0, 1, 3 and 4: triangle (0, 1, 3) rises along +x,
  // (0, 1, 4) along -x, equally steep; (0, 3, 4) and (1, 3, 4) are steeper.
  TKZGroundSamples samples;
  const TEVector3 points[9] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {}, {1.0f, 0.75f, 0.0f},
                               {-1.0f, 0.75f, 1.0f}};
  for (int32_t k : {0, 1, 3, 4}) {
    samples.samples[k].point = points[k];
    samples.samples[k].hit = 1;
  }
  TKZGroundPlane plane;
  ASSERT_TRUE(FindFlattestPlane(samples, &plane));
  EXPECT_FLOAT_EQ(0.6f, plane.normal.x);
  EXPECT_FLOAT_EQ(0.8f, plane.normal.y);
  EXPECT_NEAR(0.0f, plane.distance, 1e-6f);

  samples.samples[4].hit = 0;
  ASSERT_TRUE(FindFlattestPlane(samples, &plane));
  EXPECT_FLOAT_EQ(-0.6f, plane.normal.x) << "downward normals are turned up";
  samples.samples[3].point = {0.0f, 0.0f, 2.0f};
  EXPECT_FALSE(FindFlattestPlane(samples, &plane)) << "hits on one line";
}

// The plain rule over every triangle of the table: each normal normalised
// and turned up, the largest y, then the largest x, the first of equals.
bool FlattestByEveryTriangle(const TKZGroundSamples& samples, TKZGroundPlane* out) {
  BuildFlatBottomTriangleTable();
  int32_t best = -1;
  TEVector3 bestNormal = {};
  for (int32_t t = 0; t < GetFlatBottomTriangleCount(); ++t) {
    const TKZSampleTriangle& triangle = GetFlatBottomTriangles()[t];
    const TKZGroundSample* s[3] = {&samples.samples[triangle.points[0]], &samples.samples[triangle.points[1]],
                                   &samples.samples[triangle.points[2]]};
    if (!s[0]->hit || !s[1]->hit || !s[2]->hit) continue;
    const TEVector3 a = {s[1]->point.x - s[0]->point.x, s[1]->point.y - s[0]->point.y, s[1]->point.z - s[0]->point.z};
    const TEVector3 b = {s[2]->point.x - s[0]->point.x, s[2]->point.y - s[0]->point.y, s[2]->point.z - s[0]->point.z};
    TEVector3 n = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(length > 0.0f) || !std::isfinite(length)) continue;
    n = {n.x / length, n.y / length, n.z / length};
    if (n.y < 0.0f) n = {-n.x, -n.y, -n.z};
    if (best >= 0 && !(n.y > bestNormal.y || (n.y == bestNormal.y && n.x > bestNormal.x))) continue;
    best = t;
    bestNormal = n;
  }
  if (best < 0) return false;
  const TEVector3& p0 = samples.samples[GetFlatBottomTriangles()[best].points[0]].point;
  out->normal = bestNormal;
  out->distance = -(bestNormal.x * p0.x + bestNormal.y * p0.y + bestNormal.z * p0.z);
  return true;
}

// Generated sample sets (fixed seeds): rough ground (also at tiny and huge
// scales, near-vertical and with a height that is no number), planes whose
// triangles all tie, steps, misses and points on one line; the flattest
// plane is the one the plain rule over every triangle picks, to the bit,
// by the fit of 16, 8 and 4 lanes (the wider where the processor has them).
TEST(FlatBottomPlacer, TheFlattestPlaneIsThePlainRulesChoiceOnGeneratedSamples) {
  BuildFlatBottomTriangleTable();
  std::mt19937 random(2027);
  std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
  int32_t compared = 0;
  for (int32_t round = 0; round < 6000; ++round) {
    TKZGroundSamples samples;
    // Kinds 5, 6 and 8: rough ground at a tiny, a huge and a tinier scale
    // (squared normals near the float range's ends, subnormal for 8); 7:
    // one height not finite; 9: rough walls (points close in x and z, far
    // apart in height), whose planes are all near vertical (n.y^2 subnormal
    // at the closer spacing).
    const int32_t kind = round % 10;
    const float scale = kind == 5 ? 1e-9f : (kind == 6 ? 1e9f : (kind == 8 ? 1e-11f : 1.0f));
    const float slopeX = jitter(random), slopeZ = jitter(random);
    for (int32_t k = 0; k < 9; ++k) {
      TKZGroundSample& sample = samples.samples[k];
      const float spacing = kind != 9 ? 2.0f : (round % 20 == 9 ? 2e-6f : 2e-11f);
      const float x = static_cast<float>(k / 3) * spacing, z = static_cast<float>(k % 3) * spacing;
      float y = slopeX * x + slopeZ * z;  // kind 0: one plane, every triangle ties
      if (kind == 1 || kind >= 5) y += jitter(random);
      if (kind == 7 && k == static_cast<int32_t>(random() % 9))
        y = (random() % 2) != 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
      if (kind == 2) y = (k / 3 == 1) ? 1.0f : 0.0f;
      if (kind == 3) y = jitter(random) * 1e-3f;
      sample.point = {x * scale, y * scale, (kind == 4 ? 0.0f : z) * scale};  // kind 4: every point on one line
      sample.hit = (random() % 8) != 0 ? 1 : 0;
    }
    TKZGroundPlane expected;
    const bool found = FlattestByEveryTriangle(samples, &expected);
    for (int32_t lanes : {16, 8, 4}) {
      LimitFlatBottomFitLanes(lanes);
      TKZGroundPlane plane;
      ASSERT_EQ(found, FindFlattestPlane(samples, &plane)) << "round " << round << " lanes " << lanes;
      if (!found) continue;
      compared += lanes == 4 ? 1 : 0;
      ASSERT_EQ(expected.normal.x, plane.normal.x) << "round " << round << " lanes " << lanes;
      ASSERT_EQ(expected.normal.y, plane.normal.y) << "round " << round << " lanes " << lanes;
      ASSERT_EQ(expected.normal.z, plane.normal.z) << "round " << round << " lanes " << lanes;
      ASSERT_EQ(expected.distance, plane.distance) << "round " << round << " lanes " << lanes;
    }
  }
  LimitFlatBottomFitLanes(0);
  EXPECT_GT(compared, 3700);
}

// Each triangle of the table alone (only its three samples hit) gives its
// own plane: none is left out of the fit (16, 8 or 4 lanes).
TEST(FlatBottomPlacer, EveryTriangleOfTheTableIsFitted) {
  BuildFlatBottomTriangleTable();
  std::mt19937 random(76);
  std::uniform_real_distribution<float> height(-1.0f, 1.0f);
  for (int32_t t = 0; t < GetFlatBottomTriangleCount(); ++t) {
    TKZGroundSamples samples;
    for (int32_t k = 0; k < 9; ++k)
      samples.samples[k].point = {static_cast<float>(k / 3), height(random), static_cast<float>(k % 3)};
    for (uint8_t k : GetFlatBottomTriangles()[t].points) samples.samples[k].hit = 1;
    TKZGroundPlane expected;
    ASSERT_TRUE(FlattestByEveryTriangle(samples, &expected));
    for (int32_t lanes : {16, 8, 4}) {
      LimitFlatBottomFitLanes(lanes);
      TKZGroundPlane plane;
      ASSERT_TRUE(FindFlattestPlane(samples, &plane)) << "triangle " << t << " lanes " << lanes;
      EXPECT_EQ(0, std::memcmp(&expected, &plane, sizeof plane)) << "triangle " << t << " lanes " << lanes;
    }
  }
  LimitFlatBottomFitLanes(0);
}

// The placement by its plain steps: the frame through the maths library's
// matrix, one query per downward ray, the plain plane rule over every
// triangle and the rotations by the library.
bool PlainPatch(const TKZNodeManager& nodes, const TKZPlacementRequest& request, int32_t level, const TEVector3& c,
                const TEVector3& a, const TEVector3& b, float pw, float ph, TEVector3* out, TEObject* filter) {
  const float h = request.maxHeightChange;
  if ((pw <= request.smallestPatch && ph <= request.smallestPatch) || level >= request.deepestLevel) {
    TKZNodeRayQuery query;
    const TEVector3 origin = {c.x, c.y + h, c.z};
    InitNodeRayQuery(&query, origin, {0.0f, -1.0f, 0.0f}, 2.0f * h, filter);
    TKZNodeRayHit hit;
    if (!nodes.RayCastNodes(query, &hit)) return false;
    *out = {origin.x, origin.y - hit.distance, origin.z};
    return true;
  }
  const TEVector3 da = {a.x * (pw * 0.25f), a.y * (pw * 0.25f), a.z * (pw * 0.25f)};
  const TEVector3 db = {b.x * (ph * 0.25f), b.y * (ph * 0.25f), b.z * (ph * 0.25f)};
  const TEVector3 centres[4] = {{c.x - da.x - db.x, c.y - da.y - db.y, c.z - da.z - db.z},
                                {c.x + da.x - db.x, c.y + da.y - db.y, c.z + da.z - db.z},
                                {c.x - da.x + db.x, c.y - da.y + db.y, c.z - da.z + db.z},
                                {c.x + da.x + db.x, c.y + da.y + db.y, c.z + da.z + db.z}};
  TEVector3 p[4];
  bool hit[4];
  int32_t hits = 0;
  for (int32_t k = 0; k < 4; ++k) {
    hit[k] = PlainPatch(nodes, request, level + 1, centres[k], a, b, pw * 0.5f, ph * 0.5f, &p[k], filter);
    hits += hit[k] ? 1 : 0;
  }
  auto mid = [](const TEVector3& u, const TEVector3& v) {
    return TEVector3{(u.x + v.x) * 0.5f, (u.y + v.y) * 0.5f, (u.z + v.z) * 0.5f};
  };
  if (hits == 0) return false;
  if (hits <= 2) {
    int32_t first = -1;
    for (int32_t k = 0; k < 4; ++k)
      if (hit[k]) {
        if (first < 0)
          first = k;
        else
          *out = mid(p[first], p[k]);
      }
    if (hits == 1) *out = p[first];
    return true;
  }
  if (!hit[0]) p[0] = mid(p[1], p[2]);
  if (!hit[1]) p[1] = mid(p[2], p[0]);
  if (!hit[2]) p[2] = mid(p[1], p[3]);
  if (!hit[3]) p[3] = mid(p[1], p[2]);
  *out = mid(mid(p[1], p[0]), mid(p[3], p[2]));
  return true;
}

int32_t PlainPlacement(const TKZNodeManager& nodes, const TKZPlacementRequest& request, TKZTransform* out,
                       TEObject* filter = nullptr) {
  const TEVector3& position = request.position;
  if (std::isinf(position.x) || std::isinf(position.y) || std::isinf(position.z)) return -1;
  TEVector3 a = {-request.forward.x, 0.0f, -request.forward.z};
  NormalizeVector3(&a);
  TEMatrix4x4 turn;
  MatrixRotationY(&turn, request.heading);
  TEVector3 turned;
  TransformVector3(turn, a, &turned);
  a = turned;
  NormalizeVector3(&a);
  TEVector3 b = {a.z, 0.0f, -a.x};
  NormalizeVector3(&b);
  const float pw = request.width / 3.0f, ph = request.height / 3.0f;
  TKZGroundSamples samples;
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) {
      const float ki = static_cast<float>(i - 1) * pw, kj = static_cast<float>(j - 1) * ph;
      const TEVector3 centre = {position.x + a.x * ki + b.x * kj, position.y + a.y * ki + b.y * kj,
                                position.z + a.z * ki + b.z * kj};
      TKZGroundSample& sample = samples.samples[3 * i + j];
      sample.hit = PlainPatch(nodes, request, 1, centre, a, b, pw, ph, &sample.point, filter) ? 1 : 0;
      if (!sample.hit) sample.point = centre;
      if (sample.hit && request.lowestGround != std::numeric_limits<float>::infinity() &&
          sample.point.y < request.lowestGround)
        sample.point.y = request.lowestGround;
    }
  TKZGroundPlane plane;
  if (!FlattestByEveryTriangle(samples, &plane)) return -1;
  const TEVector3& n = plane.normal;
  if (n.y == 0.0f) return -1;
  out->position = {position.x, -(n.x * position.x + n.z * position.z + plane.distance) / n.y, position.z};
  TEQuaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
  QuaternionRotateY(&q, request.heading);
  const float xy = std::sqrt(n.x * n.x + n.y * n.y);
  float roll = std::acos(std::clamp(xy > 0.0f ? n.y / xy : 1.0f, -1.0f, 1.0f));
  if (n.x > 0.0f) roll = -roll;
  QuaternionRotateZ(&q, roll);
  const float yz = std::sqrt(n.y * n.y + n.z * n.z);
  float pitch = std::acos(std::clamp(yz > 0.0f ? n.y / yz : 1.0f, -1.0f, 1.0f));
  if (n.z < 0.0f) pitch = -pitch;
  QuaternionRotateX(&q, pitch);
  out->rotation = q;
  return 0;
}

// Generated rough ground with drops and generated requests (headings of
// any size, forward directions of any length or none, patches cut to
// several levels, a lowest ground now and then), with the library's own
// and the platform's maths: the placement is the plain steps' to the bit.
TEST_F(Placer, ThePlacementIsThePlainStepsResultOnGeneratedGround) {
  std::mt19937 random(82);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int32_t z = 0; z < 128; ++z)
    for (int32_t x = 0; x < 128; ++x) {
      const float drop = unit(random) < 0.04f ? 0.0f : 1.0f;
      ground.data.SetSample(x, z, drop * (kTop + 0.3f * static_cast<float>(x % 5) + 2.0f * unit(random)), true);
    }
  ground.terrain.Bind(&ground.data);
  ground.nodes.UpdateAllTerrainLinks();
  int32_t placed = 0;
  for (int32_t round = 0; round < 600; ++round) {
    SetUseOwnMaths(round % 2);
    InitPlacementRequest(&request);
    request.position = {30.0f + 60.0f * unit(random), kTop + 4.0f * unit(random), 30.0f + 60.0f * unit(random)};
    request.heading = round % 7 == 0 ? 0.0f : 40.0f * (unit(random) - 0.5f);
    request.forward = round % 11 == 0   ? TEVector3{0.0f, 1.0f, 0.0f}
                      : round % 13 == 0 ? TEVector3{0.0f, 0.0f, -1.0f}
                                        : TEVector3{unit(random) - 0.5f, unit(random), 5.0f * (unit(random) - 0.5f)};
    request.width = 30.0f * unit(random);
    request.height = 30.0f * unit(random);
    request.maxHeightChange = 0.5f + 6.0f * unit(random);
    request.smallestPatch = 0.5f + 4.0f * unit(random);
    request.deepestLevel = 1 + round % 4;
    if (round % 5 == 0) request.lowestGround = kTop + 2.0f * unit(random);
    TKZTransform expected = {}, out = {};
    const int32_t result = PlainPlacement(ground.nodes, request, &expected);
    ASSERT_EQ(result, ComputeFlatBottomPlacement(&out, context, request)) << "round " << round;
    if (result != 0) continue;
    ++placed;
    ASSERT_EQ(0, std::memcmp(&expected, &out, sizeof out)) << "round " << round;
  }
  SetUseOwnMaths(1);
  EXPECT_GT(placed, 400);
}

// Level ground and ground sloped along x or z alone give rotations of a
// zero angle (of either sign) and headings of +0 and -0: still the plain
// steps' placement to the bit.
TEST_F(Placer, ZeroAnglesGiveThePlainStepsResult) {
  const struct {
    float slopeX, slopeZ;
  } grounds[] = {{0.0f, 0.0f}, {0.25f, 0.0f}, {-0.25f, 0.0f}, {0.0f, 0.25f}, {0.0f, -0.25f}};
  int32_t placed = 0;
  for (const auto& g : grounds) {
    for (int32_t z = 0; z < 128; ++z)
      for (int32_t x = 0; x < 128; ++x)
        ground.data.SetSample(x, z, 40.0f + g.slopeX * static_cast<float>(x) + g.slopeZ * static_cast<float>(z), true);
    ground.terrain.Bind(&ground.data);
    ground.nodes.UpdateAllTerrainLinks();
    for (float heading : {0.0f, -0.0f, 0.3f, -1.9f})
      for (int32_t level : {1, 2}) {
        InitPlacementRequest(&request);
        request.position = {60.5f, 40.0f + g.slopeX * 60.5f + g.slopeZ * 60.5f, 60.5f};
        request.maxHeightChange = 20.0f;
        request.heading = heading;
        request.width = 6.0f;
        request.height = 4.0f;
        request.deepestLevel = level;
        TKZTransform expected = {}, out = {};
        const int32_t result = PlainPlacement(ground.nodes, request, &expected);
        ASSERT_EQ(result, ComputeFlatBottomPlacement(&out, context, request))
            << "slopes " << g.slopeX << " " << g.slopeZ << " heading " << heading << " level " << level;
        if (result != 0) continue;
        ++placed;
        EXPECT_EQ(0, std::memcmp(&expected, &out, sizeof out))
            << "slopes " << g.slopeX << " " << g.slopeZ << " heading " << heading << " level " << level;
      }
  }
  EXPECT_EQ(40, placed);
}

// Patches cut one to five times over rough ground with pits deeper than
// H (leaves missing in every pattern): the placement and a single patch's
// sample are the plain steps' to the bit, however many rays are cast
// together.
TEST_F(Placer, DeepCutsGiveThePlainStepsResult) {
  for (int32_t z = 0; z < 128; ++z)
    for (int32_t x = 0; x < 128; ++x)
      ground.data.SetSample(x, z, (x * 5 + z * 3) % 17 == 0 ? 0.0f : kTop + 0.1f * static_cast<float>((x * z) % 13),
                            true);
  ground.terrain.Bind(&ground.data);
  ground.nodes.UpdateAllTerrainLinks();
  int32_t placed = 0;
  for (int32_t level = 1; level <= 6; ++level)
    for (const float heading : {0.0f, 0.7f}) {
      InitPlacementRequest(&request);
      request.position = {61.3f, kTop + 1.0f, 58.9f};
      request.width = 14.0f;
      request.height = 9.0f;
      request.heading = heading;
      request.smallestPatch = 0.2f;
      request.deepestLevel = level;
      TKZTransform expected = {}, out = {};
      const int32_t result = PlainPlacement(ground.nodes, request, &expected);
      ASSERT_EQ(result, ComputeFlatBottomPlacement(&out, context, request)) << "level " << level;
      if (result == 0) ++placed;
      EXPECT_EQ(0, std::memcmp(&expected, &out, sizeof out)) << "level " << level << " heading " << heading;

      const TEVector3 a = {0.6f, 0.0f, 0.8f}, b = {0.8f, 0.0f, -0.6f};
      TEVector3 plain = {}, point = {};
      const bool plainHit = PlainPatch(ground.nodes, request, 1, request.position, a, b, 5.0f, 3.0f, &plain, nullptr);
      ASSERT_EQ(plainHit, SampleGroundPatch(context, request, 1, request.position, a, b, 5.0f, 3.0f, &point));
      EXPECT_EQ(0, std::memcmp(&plain, &point, sizeof point)) << "level " << level;
    }
  EXPECT_EQ(12, placed);
}

// A sloped block field (a deck over x and z 60 .. 64 m, 21 .. 23 m high)
// on the terrain at 20 m: rectangles over it, across its edges and beside
// it cast their rays into the block fields too, and with a filter that
// leaves the block fields out; still the plain steps' placement.
TEST_F(Placer, OverABlockFieldThePlacementIsThePlainStepsResult) {
  TKZEntity owner;
  uint8_t cells[128] = {};
  for (int32_t cell = 0; cell < 64; ++cell) {
    cells[2 * cell] = static_cast<uint8_t>(20 * (cell & 7) + 5 * (cell >> 3));
    cells[2 * cell + 1] = kBlockCellPresent | kBlockCellOpen;
  }
  ASSERT_EQ(0, ground.nodes.GetBlockFields()->SetBlockFieldCells({15, 15, 7}, &owner, cells));
  TERef filter;
  filter.Adopt(new TKZWalkPlaneNodeFilter);
  int32_t placed = 0, onTheDeck = 0;
  for (int32_t withFilter = 0; withFilter < 2; ++withFilter) {
    filter.As<TKZWalkPlaneNodeFilter>()->allowBlockFields = 0;
    context.nodeFilter = withFilter ? filter.Get() : nullptr;
    for (const TEVector3& position : {TEVector3{62.0f, 22.0f, 62.0f}, TEVector3{60.5f, 22.0f, 63.0f},
                                      TEVector3{57.0f, 21.0f, 62.0f}, TEVector3{66.0f, 21.0f, 66.0f}})
      for (int32_t level : {1, 2}) {
        InitPlacementRequest(&request);
        request.position = position;
        request.width = 3.0f;
        request.height = 2.5f;
        request.heading = 0.4f;
        request.smallestPatch = 0.1f;
        request.deepestLevel = level;
        TKZTransform expected = {}, out = {};
        const int32_t result = PlainPlacement(ground.nodes, request, &expected, withFilter ? filter.Get() : nullptr);
        ASSERT_EQ(result, ComputeFlatBottomPlacement(&out, context, request))
            << position.x << " " << position.z << " level " << level << " filter " << withFilter;
        if (result != 0) continue;
        ++placed;
        if (out.position.y > kTop + 0.5f) ++onTheDeck;
        EXPECT_EQ(0, std::memcmp(&expected, &out, sizeof out))
            << position.x << " " << position.z << " level " << level << " filter " << withFilter;
      }
  }
  EXPECT_EQ(16, placed);
  EXPECT_GE(onTheDeck, 4);
}

class LineRecorder : public TREDebugRenderer {
 public:
  HRESULT DrawLine(const TEVector3& a, const TEVector3& b, uint32_t colour, uint8_t) override {
    lines.push_back({a, b, colour});
    return static_cast<int32_t>(lines.size()) == failAt ? -5 : 0;
  }
  struct Line {
    TEVector3 a, b;
    uint32_t colour;
  };
  std::vector<Line> lines;
  int32_t failAt = -1;
};

TEST(FlatBottomPlacer, DebugDrawingShowsTheForwardLineAndTheRectangle) {
  TKZFlatBottomPlacerResource placer;
  placer.forward = {0.0f, 0.0f, 1.0f};
  placer.width = 2.0f;
  placer.height = 4.0f;
  TKZTransform placement = {{10.0f, 1.0f, 10.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  LineRecorder recorder;
  ASSERT_EQ(0, RenderPlacerDebug(placer, placement, &recorder));
  ASSERT_EQ(5u, recorder.lines.size());
  EXPECT_EQ(0xFFAA00u, recorder.lines[0].colour);
  EXPECT_FLOAT_EQ(14.0f, recorder.lines[0].b.z);
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(0xAA00AAu, recorder.lines[i].colour);
    minX = std::min(minX, recorder.lines[i].a.x);
    maxX = std::max(maxX, recorder.lines[i].a.x);
    minZ = std::min(minZ, recorder.lines[i].a.z);
    maxZ = std::max(maxZ, recorder.lines[i].a.z);
  }
  EXPECT_FLOAT_EQ(9.0f, minX);
  EXPECT_FLOAT_EQ(11.0f, maxX);
  EXPECT_FLOAT_EQ(8.0f, minZ);
  EXPECT_FLOAT_EQ(12.0f, maxZ);

  LineRecorder failing;
  failing.failAt = 2;
  EXPECT_EQ(-5, RenderPlacerDebug(placer, placement, &failing));
  EXPECT_EQ(2u, failing.lines.size()) << "the drawing ends at the failure";
}

TEST(PlacementSnapshot, AMatchingStampBlendsOntoThePreviousSide) {
  int32_t stamp = 7;
  TKZPlacementSnapshot snapshot;
  PushPlacementSnapshot({{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, &stamp, &snapshot);
  // The same rotation written on the other side of the sphere.
  PushPlacementSnapshot({{2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, -1.0f}}, &stamp, &snapshot);
  EXPECT_EQ(7, snapshot.stamp);
  TKZTransform out;
  GetSnapshotPlacement(&out, &stamp, snapshot);
  EXPECT_EQ(2.0f, out.position.x);
  EXPECT_NEAR(1.0f, out.rotation.w, 1e-6f) << "blended: the previous side";
  stamp = 8;
  GetSnapshotPlacement(&out, &stamp, snapshot);
  EXPECT_EQ(-1.0f, out.rotation.w) << "another stamp: the current placement as written";

  // The list variant blends only when both buffers hold as many entries.
  TKZPlacementListSnapshot lists;
  const std::vector<TKZTransform> one(1, TKZTransform{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}});
  const std::vector<TKZTransform> two(2, TKZTransform{{3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}});
  PushPlacementSnapshot({{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, one, &stamp, &lists);
  PushPlacementSnapshot({{2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, -1.0f}}, two, &stamp, &lists);
  std::vector<TKZTransform> copied;
  GetSnapshotPlacement(&out, &copied, &stamp, lists);
  EXPECT_EQ(-1.0f, out.rotation.w) << "one entry against two: not blended";
  ASSERT_EQ(2u, copied.size()) << "the current buffer in any case";
  EXPECT_EQ(3.0f, copied[1].position.x);
  PushPlacementSnapshot({{2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, two, &stamp, &lists);
  GetSnapshotPlacement(&out, &copied, &stamp, lists);
  EXPECT_NEAR(-1.0f, out.rotation.w, 1e-6f) << "two against two: blended onto the previous side";
}

}  // namespace
