// Geometry queries against their plain references in the same run: the box
// tree's ray query over a 10,000-triangle mesh against the loop over every
// triangle, and the collider's sphere overlap over 1,000 placed colliders of
// 8 boxes (10 % touching) against testing every box without the bounding
// sphere. Each setup checks that both sides give the same answers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "render/Models/REColliderResource.h"
#include "testsupport/OBBTreeBuilder.h"

namespace {

// Times a ray query and a sphere overlap, each through the engine's structure and through a plain
// test of the single elements. Picking and Yard build their input from fixed seeds or formulas and
// compare both methods on it, ending the process at the first difference, so no figures appear for
// sides that disagree. Each is held in a function-local static that both benchmarks of its pair
// share. The setup therefore runs once, on the first call and ahead of the timed loop.
struct Picking {
  Picking() : soup(testsupport::RandomSoup(10000, 17, 200.0f, 2.0f)) {
    const testsupport::BuiltTree built = testsupport::BuildTree(soup);
    tree.SetNodes(built.nodes.data(), static_cast<int32_t>(built.nodes.size()), built.triangles.data(),
                  static_cast<int32_t>(built.triangles.size()));
    tree.SetMeshData(soup.MeshData());
    std::mt19937 random(3);
    std::uniform_real_distribution<float> u(-100, 100);
    for (int i = 0; i < 64; ++i) {
      // Braces evaluate left to right, so the numbers reach x, y and z in a fixed order, and the
      // direction is drawn before the origin. Reordering this gives other rays for the same seed.
      TEVector3 direction = {u(random), u(random), u(random)};
      SetVector3Length(&direction, 1.0f);
      rays.push_back({{u(random), u(random), u(random)}, direction});
    }
    for (const Line& ray : rays) {
      float a, b;
      int32_t ta = -1, tb = -1;
      const bool hitA = tree.IntersectRay(ray.origin, ray.direction, &a, &ta);
      const bool hitB = testsupport::BruteForceRay(soup, ray.origin, ray.direction, &b, &tb);
      // Distances are compared exactly, and on a miss as well, so the check relies on both
      // functions writing the same value when nothing is hit. The triangle index counts on a hit
      // alone.
      if (hitA != hitB || a != b || (hitA && ta != tb)) {
        std::fprintf(stderr, "tree and loop disagree\n");
        std::abort();
      }
    }
  }
  // Declared before the tree, which is given this soup's mesh data, so it is destroyed after the
  // tree.
  testsupport::TriangleSoup soup;
  TREOBBoxTree tree;
  std::vector<Line> rays;
};

Picking& GetPicking() {
  static Picking picking;
  return picking;
}

void BM_TreeRay(benchmark::State& state) {
  Picking& p = GetPicking();
  // One iteration is the whole batch of 64 rays, here and in the loop version, so the reported
  // time is per batch.
  for (auto _ : state)
    for (const Line& ray : p.rays) {
      float distance;
      int32_t triangle;
      benchmark::DoNotOptimize(p.tree.IntersectRay(ray.origin, ray.direction, &distance, &triangle));
    }
}
BENCHMARK(BM_TreeRay);

void BM_BruteForceRay(benchmark::State& state) {
  Picking& p = GetPicking();
  for (auto _ : state)
    for (const Line& ray : p.rays) {
      float distance;
      int32_t triangle;
      benchmark::DoNotOptimize(testsupport::BruteForceRay(p.soup, ray.origin, ray.direction, &distance, &triangle));
    }
}
BENCHMARK(BM_BruteForceRay);

// ---- Colliders ---------------------------------------------------------------

constexpr int kColliders = 1000;

struct Yard {
  Yard() {
    // One collider shape of 8 boxes, a small house of blocks.
    std::vector<TREOrientedBox> boxes;
    // Four columns by two rows with centres one apart: i = 6 gives the centre (0.5, 1, 0.5).
    for (int i = 0; i < 8; ++i)
      boxes.push_back({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                       {0.5f, 1.0f, 0.5f},
                       {static_cast<float>(i % 4) - 1.5f, 1.0f, static_cast<float>(i / 4) - 0.5f}});
    collider.SetBoxes(boxes.data(), 8);
    // Placements on a grid 10 apart, turned; the query sphere sits by one
    // collider in ten.
    for (int i = 0; i < kColliders; ++i) {
      const float angle = static_cast<float>(i) * 0.37f;
      // Rotation about the vertical axis with the translation in row 3 and no scale; the 1.25 is
      // passed separately. Placement 83 stands at x = 3 * 10 = 30 and z = 2 * 10 = 20.
      TEMatrix4x4 m = {};
      m.m[0][0] = m.m[2][2] = FloatCos(angle);
      m.m[0][2] = FloatSin(angle);
      m.m[2][0] = -FloatSin(angle);
      m.m[1][1] = m.m[3][3] = 1;
      m.m[3][0] = static_cast<float>(i % 40) * 10.0f;
      m.m[3][2] = static_cast<float>(i / 40) * 10.0f;
      placements.push_back(m);
      // In the collider's own units, after dividing by 1.25, the sphere has radius 0.8 and sits
      // 1.2 from the origin when touching, or 4.8 when not, which is clear of the boxes at any
      // turn.
      const bool touching = i % 10 == 0;
      spheres.push_back({{m.m[3][0] + (touching ? 1.5f : 6.0f), 1.0f, m.m[3][2]}, 1.0f});
    }
    // The scale here must equal the one in Reference and in the timed call, or the comparison
    // covers a different case from the one measured.
    for (int i = 0; i < kColliders; ++i)
      if (Reference(i) != collider.OverlapsSphere(spheres[i], placements[i], 1.25f)) {
        std::fprintf(stderr, "collider and box loop disagree\n");
        std::abort();
      }
  }
  // Every box, no bounding sphere.
  bool Reference(int i) const {
    TEVector3 local;
    InverseTransformPoint(placements[i], spheres[i].centre, &local);
    const TRESphere s = {{local.x / 1.25f, local.y / 1.25f, local.z / 1.25f}, spheres[i].radius / 1.25f};
    for (int32_t b = 0; b < collider.GetBoxCount(); ++b)
      if (OrientedBoxIntersectsSphere(collider.GetBoxes()[b], s)) return true;
    return false;
  }
  TREColliderResource collider;
  std::vector<TEMatrix4x4> placements;
  std::vector<TRESphere> spheres;
};

Yard& GetYard() {
  static Yard yard;
  return yard;
}

void BM_ColliderOverlapsSphere(benchmark::State& state) {
  Yard& y = GetYard();
  for (auto _ : state)
    for (int i = 0; i < kColliders; ++i)
      benchmark::DoNotOptimize(y.collider.OverlapsSphere(y.spheres[i], y.placements[i], 1.25f));
}
BENCHMARK(BM_ColliderOverlapsSphere);

void BM_EveryBoxOverlapsSphere(benchmark::State& state) {
  Yard& y = GetYard();
  for (auto _ : state)
    for (int i = 0; i < kColliders; ++i) benchmark::DoNotOptimize(y.Reference(i));
}
BENCHMARK(BM_EveryBoxOverlapsSphere);

}  // namespace
