// Ground placement on the movement grid: a flat-bottom placement of a 6 m
// rectangle over terrain at subdivision levels 1 (9 rays) and 3 (144 rays)
// against casting the same rays directly; and one update of the scene's
// motion manager with 300 objects flying four-hop bounce curves against
// evaluating the same curves in a plain loop.
#include <benchmark/benchmark.h>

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

// Reference: the leaf rays of the same subdivision, an n x n grid of patch
// centres over the rectangle, cast one by one.
void BM_FlatBottomRaysDirect(benchmark::State& state) {
  groundtest::TerrainGround& ground = Ground();
  const int32_t n = 3 << (state.range(0) - 1);
  const float cell = kWidth / static_cast<float>(n);
  std::vector<TEVector3> origins;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      origins.push_back({60.0f - kWidth * 0.5f + (static_cast<float>(i) + 0.5f) * cell, 5.0f,
                         60.0f - kWidth * 0.5f + (static_cast<float>(j) + 0.5f) * cell});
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
  HRESULT DrawModel(TREModel*, const TEMatrix4x4&, float) override { return 0; }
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
