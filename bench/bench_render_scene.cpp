// The render scene's light octree:
//  - CollectVisible over 5,000 lights of which about a tenth lie in the view
//    against testing every light's sphere against the frustum;
//  - moving every light by a small step with SetEntryCentre (relinked only
//    when its node changes) against unlinking and linking it again.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "render/Scene/REOctree.h"

namespace {

constexpr int kLights = 5000;

struct Lights {
  Lights() : entries(kLights) {
    octree.Initialize({64, 8, {0, -32, 0}, {1024, 288, 1024}});
    std::mt19937 random(5);
    std::uniform_real_distribution<float> xz(0, 1024), y(0, 64), r(1, 12);
    for (OctreeEntry& e : entries) {
      e.centre = {xz(random), y(random), xz(random)};
      e.radius = r(random);
      octree.LinkEntry(&e);
    }
    ViewFrustumFromCamera({{100, 32, 512}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.9484119f, 1.0f, 0.2f, 450.0f}, &frustum);
  }
  ~Lights() {
    for (OctreeEntry& e : entries) octree.RemoveObject(&e, e.node);
  }
  TREOctree octree;
  std::vector<OctreeEntry> entries;
  TREViewFrustum frustum{};
};

Lights& RenderSceneShared() {
  static Lights lights;
  return lights;
}

void BM_OctreeCollectVisible(benchmark::State& state) {
  Lights& l = RenderSceneShared();
  TREOctreeObjectList& list = TREOctree::SharedObjectList();
  for (auto _ : state) {
    list.Empty();
    l.octree.CollectVisible(l.frustum);
    benchmark::DoNotOptimize(list.GetCount());
  }
  state.counters["visible"] = list.GetCount();
}
BENCHMARK(BM_OctreeCollectVisible);

void BM_BruteForceSphereTestsReference(benchmark::State& state) {
  Lights& l = RenderSceneShared();
  std::vector<OctreeEntry*> out;
  out.reserve(kLights);
  for (auto _ : state) {
    out.clear();
    for (OctreeEntry& e : l.entries)
      if (ViewFrustumTestSphere(l.frustum, e.centre, e.radius)) out.push_back(&e);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["visible"] = static_cast<double>(out.size());
}
BENCHMARK(BM_BruteForceSphereTestsReference);

// Alternating small steps, so the lights stay where they started.
void BM_OctreeSetEntryCentre(benchmark::State& state) {
  Lights& l = RenderSceneShared();
  float step = 0.25f;
  for (auto _ : state) {
    for (OctreeEntry& e : l.entries) SetEntryCentre(&e, {e.centre.x + step, e.centre.y, e.centre.z - step});
    step = -step;
  }
}
BENCHMARK(BM_OctreeSetEntryCentre);

void BM_RemoveAndInsertReference(benchmark::State& state) {
  Lights& l = RenderSceneShared();
  float step = 0.25f;
  for (auto _ : state) {
    for (OctreeEntry& e : l.entries) {
      l.octree.RemoveObject(&e, e.node);
      e.centre = {e.centre.x + step, e.centre.y, e.centre.z - step};
      l.octree.LinkEntry(&e);
    }
    step = -step;
  }
}
BENCHMARK(BM_RemoveAndInsertReference);

}  // namespace
