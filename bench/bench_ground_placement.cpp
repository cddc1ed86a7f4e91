// Ground placement on the movement grid: a flat-bottom placement of a 6 m
// rectangle over terrain at subdivision levels 1 (9 rays) and 3 (144 rays)
// against casting the same rays directly (and as one bundle, and against
// the same rays with a plain plane fit and pose); the plane fit alone by
// lane count; and one update of the scene's motion manager with 300
// objects flying four-hop bounce curves against evaluating the same curves
// in a plain loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kz/Grid/KZFlatBottomPlacer.h"
#include "kz/Grid/KZMotionCurve.h"
#include "kz/Grid/KZMotionManager.h"
#include "kz/Grid/tests/TerrainGround.h"

namespace {

constexpr float kWidth = 6.0f;

groundtest::TerrainGround& Ground() {
  static auto* ground = [] {
    auto* g = new groundtest::TerrainGround(128);  // kept to the end
    for (int32_t z = 0; z < 128; ++z)
      for (int32_t x = 0; x < 128; ++x) g->data.SetSample(x, z, 0.05f * static_cast<float>(x + (z % 7)), true);
    g->terrain.Bind(&g->data);
    g->nodes.UpdateAllTerrainLinks();
    return g;
  }();
  return *ground;
}

TKZPlacementRequest Request(int32_t level) {
  TKZPlacementRequest request;
  InitPlacementRequest(&request);
  request.position = {60.0f, 3.0f, 60.0f};
  request.width = request.height = kWidth;
  request.smallestPatch = 0.1f;
  request.deepestLevel = level;
  return request;
}

void BM_FlatBottomPlacement(benchmark::State& state) {
  groundtest::TerrainGround& ground = Ground();
  TKZPlacementContext context;
  InitPlacementContext(&context);
  context.nodes = &ground.nodes;
  const TKZPlacementRequest request = Request(static_cast<int32_t>(state.range(0)));
  TKZTransform out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeFlatBottomPlacement(&out, context, request));
    benchmark::DoNotOptimize(out);
  }
  ReleasePlacementContext(&context);
}
BENCHMARK(BM_FlatBottomPlacement)->Arg(1)->Arg(3);

// The same placement with the plane fit held to 8 or 4 lanes (what
// processors without the wider vector units run).
void BM_FlatBottomPlacementFitLanes(benchmark::State& state) {
  LimitFlatBottomFitLanes(static_cast<int32_t>(state.range(1)));
  BM_FlatBottomPlacement(state);
  LimitFlatBottomFitLanes(0);
}
BENCHMARK(BM_FlatBottomPlacementFitLanes)->Args({1, 8})->Args({1, 4});

// Ray origins at the centres of an n x n grid of patches over the rectangle.
std::vector<TEVector3> PatchCentres(int32_t n) {
  const float cell = kWidth / static_cast<float>(n);
  std::vector<TEVector3> origins;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      origins.push_back({60.0f - kWidth * 0.5f + (static_cast<float>(i) + 0.5f) * cell, 5.0f,
                         60.0f - kWidth * 0.5f + (static_cast<float>(j) + 0.5f) * cell});
  return origins;
}

// Reference: the leaf rays of the same subdivision, an n x n grid of patch
// centres over the rectangle, cast one by one.
void BM_FlatBottomRaysDirect(benchmark::State& state) {
  groundtest::TerrainGround& ground = Ground();
  const int32_t n = 3 << (state.range(0) - 1);
  const std::vector<TEVector3> origins = PatchCentres(n);
  for (auto _ : state) {
    float sum = 0.0f;
    for (const TEVector3& origin : origins) {
      TKZNodeRayQuery query;
      InitNodeRayQuery(&query, origin, {0.0f, -1.0f, 0.0f}, 4.0f, nullptr);
      TKZNodeRayHit hit;
      if (ground.nodes.RayCastNodes(query, &hit)) sum += hit.distance;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_FlatBottomRaysDirect)->Arg(1)->Arg(3);

// The same rays as one bundle (what a placement casts; at level 3 it casts
// them as one bundle of 144 too): the placement's other work is the rest.
void BM_FlatBottomRaysBundled(benchmark::State& state) {
  groundtest::TerrainGround& ground = Ground();
  const int32_t n = 3 << (state.range(0) - 1);
  const std::vector<TEVector3> origins = PatchCentres(n);
  std::vector<TKZNodeRayHit> hits(origins.size());
  TKZNodeRayQuery query;
  InitNodeRayQuery(&query, {0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 4.0f, nullptr);
  for (auto _ : state) {
    ground.nodes.RayCastNodesFrom(query, origins.data(), static_cast<int32_t>(origins.size()), hits.data());
    float sum = 0.0f;
    for (const TKZNodeRayHit& hit : hits)
      if (hit.distance != __builtin_huge_valf()) sum += hit.distance;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_FlatBottomRaysBundled)->Arg(1)->Arg(3);

// A second reference doing in plain code the rest of what a placement must
// do besides its rays: the same rays, each 3 x 3 patch's sample as the mean
// of its hits, every one of the 76 triangles of hits with its unit normal
// (the greatest n.y kept), the height on that plane and the rotation from
// the normal by the maths library's rotations.
void BM_FlatBottomRaysAndPlainFitReference(benchmark::State& state) {
  groundtest::TerrainGround& ground = Ground();
  BuildFlatBottomTriangleTable();
  const int32_t n = 3 << (state.range(0) - 1);
  const int32_t per = n / 3;
  const std::vector<TEVector3> origins = PatchCentres(n);
  for (auto _ : state) {
    TEVector3 sums[9] = {};
    int32_t counts[9] = {};
    for (int32_t r = 0; r < n * n; ++r) {
      const TEVector3& origin = origins[static_cast<size_t>(r)];
      TKZNodeRayQuery query;
      InitNodeRayQuery(&query, origin, {0.0f, -1.0f, 0.0f}, 4.0f, nullptr);
      TKZNodeRayHit hit;
      if (!ground.nodes.RayCastNodes(query, &hit)) continue;
      const int32_t patch = (r / n / per) * 3 + (r % n) / per;
      sums[patch] = {sums[patch].x + origin.x, sums[patch].y + origin.y - hit.distance, sums[patch].z + origin.z};
      ++counts[patch];
    }
    TEVector3 points[9];
    for (int32_t k = 0; k < 9; ++k) {
      const float inverse = counts[k] > 0 ? 1.0f / static_cast<float>(counts[k]) : 0.0f;
      points[k] = {sums[k].x * inverse, sums[k].y * inverse, sums[k].z * inverse};
    }
    TEVector3 best = {0.0f, -1.0f, 0.0f};
    int32_t bestPoint = 0;
    for (int32_t t = 0; t < GetFlatBottomTriangleCount(); ++t) {
      const TKZSampleTriangle& triangle = GetFlatBottomTriangles()[t];
      if (!counts[triangle.points[0]] || !counts[triangle.points[1]] || !counts[triangle.points[2]]) continue;
      const TEVector3& p0 = points[triangle.points[0]];
      const TEVector3& p1 = points[triangle.points[1]];
      const TEVector3& p2 = points[triangle.points[2]];
      const TEVector3 a = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
      const TEVector3 b = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
      TEVector3 normal = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
      if (NormalizeVector3(&normal) <= 0.0f) continue;
      if (normal.y < 0.0f) normal = {-normal.x, -normal.y, -normal.z};
      if (normal.y > best.y) {
        best = normal;
        bestPoint = triangle.points[0];
      }
    }
    const float distance =
        -(best.x * points[bestPoint].x + best.y * points[bestPoint].y + best.z * points[bestPoint].z);
    const float y = -(best.x * 60.0f + best.z * 60.0f + distance) / best.y;
    TEQuaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
    QuaternionRotateY(&q, 0.0f);
    QuaternionRotateZ(&q, -std::acos(best.y / std::sqrt(best.x * best.x + best.y * best.y)));
    QuaternionRotateX(&q, std::acos(best.y / std::sqrt(best.y * best.y + best.z * best.z)));
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_FlatBottomRaysAndPlainFitReference)->Arg(1)->Arg(3);

// The plane fit alone over the nine samples of the placement above (one
// plane: every triangle ties), held to 4 (the reference), 8 and 16 lanes;
// a processor without the wider ones runs the widest it has.
void BM_FlattestPlaneFit(benchmark::State& state) {
  BuildFlatBottomTriangleTable();
  TKZGroundSamples samples;
  for (int32_t k = 0; k < 9; ++k)
    samples.samples[k] = {{58.0f + 2.0f * static_cast<float>(k / 3), 0.05f * static_cast<float>(k / 3 + k % 3),
                           58.0f + 2.0f * static_cast<float>(k % 3)},
                          1};
  LimitFlatBottomFitLanes(static_cast<int32_t>(state.range(0)));
  TKZGroundPlane plane;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindFlattestPlane(samples, &plane));
    benchmark::DoNotOptimize(plane);
  }
  LimitFlatBottomFitLanes(0);
}
BENCHMARK(BM_FlattestPlaneFit)->Arg(4)->Arg(8)->Arg(16);

class TerrainAccess : public TKZMotionGroundAccess {
 public:
  int32_t BeginTerrainAccess(TEObject** terrain) override {
    *terrain = &Ground().terrain;
    return 0;
  }
  int32_t EndTerrainAccess() override { return 0; }
  int32_t BeginNodeAccess(TEObject** nodes) override {
    *nodes = &Ground().nodes;
    return 0;
  }
  int32_t EndNodeAccess() override { return 0; }
};

class NoDraw : public TKZMotionRenderObject {
 public:
  bool IsSphereVisible(const TEVector3&, float) override { return false; }
  HRESULT DrawModel(TREModelResource*, const TEMatrix4x4&, float) override { return 0; }
};

// 300 throws from spread starts; the objects stay in flight for the run.
TKZModelMotionInfo Throw(int32_t i, NoDraw* draw) {
  TKZModelMotionInfo info;
  info.renderObject = draw;
  info.startPosition = {10.0f + static_cast<float>(i % 20) * 5.0f, 8.0f, 10.0f + static_cast<float>(i / 20) * 6.0f};
  info.bounces = 3;
  info.height = 2.0f;
  info.throwDistance = 6.0f;
  info.directionX = 1.0f;
  info.directionZ = 0.5f;
  info.holdTime = 1000000000;
  return info;
}

void BM_MotionManagerUpdate(benchmark::State& state) {
  TerrainAccess access;
  NoDraw draw;
  TKZMotionManager manager;
  manager.Init(nullptr, 600);
  manager.SetGroundAccess(&access);
  for (int32_t i = 0; i < 300; ++i) manager.StartMotion(Throw(i, &draw));
  int64_t now = 0;
  for (auto _ : state) {
    now = (now + 16667) % 1500000;
    manager.Update(now);
  }
  if (manager.GetFlying().GetCount() != 300) state.SkipWithError("objects left the flight");
}
BENCHMARK(BM_MotionManagerUpdate);

void BM_MotionCurvesPlainLoop(benchmark::State& state) {
  std::vector<TKZMotionCurve> curves(300);
  NoDraw draw;
  for (int32_t i = 0; i < 300; ++i) BuildBounceCurve(&Ground().nodes, &curves[i], Throw(i, &draw), nullptr);
  std::vector<TEVector3> positions(300);
  std::vector<TEQuaternion> rotations(300);
  int64_t now = 0;
  for (auto _ : state) {
    now = (now + 16667) % 1500000;
    for (int32_t i = 299; i >= 0; --i) EvaluateMotionCurve(now, curves[i], &positions[i], &rotations[i]);
    benchmark::DoNotOptimize(positions.data());
  }
}
BENCHMARK(BM_MotionCurvesPlainLoop);

}  // namespace
