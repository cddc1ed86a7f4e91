// The terrain's region walks against brute force: on a 512 x 512 terrain of
// random heights, every walk visits exactly the terrain fields (4 x 4 m, 16,384
// of them) whose own box passes the walk's test, each once.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kz/Grid/KZHeightRegion.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "render/Geometry/REGeometry.h"
#include "render/Scene/RECamera.h"

namespace {

using Fields = std::vector<int64_t>;

void Collect(int32_t column, int32_t row, void* user) {
  static_cast<Fields*>(user)->push_back(static_cast<int64_t>(row) * 4096 + column);
}

struct WalkRig {
  WalkRig() {
    TKZTerrainCreateRecord record;
    record.width = record.depth = 512;
    EXPECT_EQ(0, data.Create(record));
    std::mt19937 random(1821);
    // Rolling ground with sharp steps, so the ranges differ between fields.
    std::uniform_real_distribution<float> jitter(0.0f, 6.0f);
    for (int32_t z = 0; z < 512; ++z)
      for (int32_t x = 0; x < 512; ++x) {
        const float base = 40.0f + 25.0f * std::sin(static_cast<float>(x) * 0.03f) * std::cos(static_cast<float>(z) * 0.02f);
        data.SetSample(x, z, base + ((x / 16 + z / 24) % 3 == 0 ? jitter(random) * 4.0f : jitter(random)), true);
      }
    terrain.Bind(&data);
  }

  // Every field whose box (its square, the height range of the 8 m node
  // above it) passes the test, sorted; with bounds, only the fields of the
  // 32 m regions whose squares meet the bounds across.
  template <typename Test>
  Fields BruteForce(const Test& test, const TEVector3* boundsLo = nullptr, const TEVector3* boundsHi = nullptr) {
    Fields out;
    TKZTerrainHeightManager& heights = terrain.GetHeights();
    for (int32_t r = 0; r < heights.GetRows(); ++r)
      for (int32_t c = 0; c < heights.GetColumns(); ++c) {
        const auto meets = [](int32_t n, float lo, float hi) {
          return 32.0f * static_cast<float>(n) <= hi && lo < 32.0f * static_cast<float>(n + 1);
        };
        if (boundsLo && !(meets(c, boundsLo->x, boundsHi->x) && meets(r, boundsLo->z, boundsHi->z))) continue;
        const TKZHeightRegionNode root = HeightRegionRoot(heights.GetRegion(c, r));
        std::vector<TKZHeightRegionNode> level1 = {root};
        while (level1.front().level > 1) {
          std::vector<TKZHeightRegionNode> next;
          for (const TKZHeightRegionNode& node : level1)
            for (int32_t i = 0; i < 4; ++i) next.push_back(HeightRegionChild(node, i));
          level1.swap(next);
        }
        for (const TKZHeightRegionNode& node : level1)
          for (int32_t i = 0; i < 4; ++i) {
            const TKZHeightRegionNode field = HeightRegionChild(node, i);
            const TEVector3 lo{4.0f * static_cast<float>(field.xFrom), node.pair[0], 4.0f * static_cast<float>(field.zFrom)};
            const TEVector3 hi{4.0f * static_cast<float>(field.xTo), node.pair[1], 4.0f * static_cast<float>(field.zTo)};
            if (test(lo, hi)) Collect(field.xFrom, field.zFrom, &out);
          }
      }
    std::sort(out.begin(), out.end());
    return out;
  }

  static Fields Sorted(Fields fields) {
    std::sort(fields.begin(), fields.end());
    return fields;
  }

  TKZTerrainData data;
  TKZTerrain terrain;
};

}  // namespace

TEST(TerrainWalks, SpheresRaysAndFrustumsVisitWhatBruteForceFinds) {
  WalkRig rig;
  ASSERT_EQ(16, rig.terrain.GetHeights().GetColumns());
  std::mt19937 random(77);
  std::uniform_real_distribution<float> across(-40.0f, 552.0f), up(-10.0f, 120.0f), unit(-1.0f, 1.0f),
      size(0.0f, 60.0f);
  int32_t visitedSomething = 0;
  for (int32_t round = 0; round < 40; ++round) {
    // A sphere, small ones included (the walk's single-field path).
    const TEVector3 centre{across(random), up(random), across(random)};
    const float radius = round % 4 == 0 ? size(random) * 0.05f : size(random);
    Fields walked;
    rig.terrain.WalkSphere(centre, radius, &Collect, &walked);
    const Fields expected = rig.BruteForce(
        [&](const TEVector3& lo, const TEVector3& hi) { return SphereTouchesBox(centre, radius, lo, hi); });
    EXPECT_EQ(expected, WalkRig::Sorted(walked)) << "sphere " << round;
    visitedSomething += expected.empty() ? 0 : 1;

    // A ray of a bounded length.
    TEVector3 direction{unit(random), unit(random) * 0.5f - 0.3f, unit(random)};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    direction = {direction.x / length, direction.y / length, direction.z / length};
    TKZNodeRayQuery query;
    query.origin = {across(random), up(random), across(random)};
    query.direction = direction;
    query.maxLength = 20.0f + 10.0f * size(random);
    walked.clear();
    rig.terrain.WalkRay(query, &Collect, &walked);
    const Fields rayExpected = rig.BruteForce([&](const TEVector3& lo, const TEVector3& hi) {
      float entry = 0.0f;
      return RayHitsBox(query.origin, query.direction, lo, hi, &entry) && entry <= query.maxLength;
    });
    EXPECT_EQ(rayExpected, WalkRig::Sorted(walked)) << "ray " << round;

    // A camera's frustum, walked over the regions under its bounding box.
    TRECamera camera;
    camera.SetFar(30.0f + 4.0f * size(random));
    camera.SetPosition({across(random), up(random) + 20.0f, across(random)});
    camera.SetDirection({unit(random), -0.2f - 0.5f * std::fabs(unit(random)), unit(random)}, {0.0f, 1.0f, 0.0f});
    walked.clear();
    rig.terrain.WalkFrustum(camera.GetFrustum(), &Collect, &walked);
    TEVector3 boundsHi, boundsLo;
    ViewFrustumGetBounds(camera.GetFrustum(), &boundsHi, &boundsLo);
    const Fields frustumExpected = rig.BruteForce(
        [&](const TEVector3& lo, const TEVector3& hi) { return ViewFrustumTestBox(camera.GetFrustum(), hi, lo); },
        &boundsLo, &boundsHi);
    EXPECT_EQ(frustumExpected, WalkRig::Sorted(walked)) << "frustum " << round;
  }
  EXPECT_GT(visitedSomething, 10) << "the shapes meet the terrain";
}
