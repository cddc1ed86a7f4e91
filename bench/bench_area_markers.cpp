// The region manager's tick for 500 moving detectable entities and 200
// sphere area markers, against an all-pairs test of the same spheres, old
// and new, in the same run. Both count the same enters and leaves.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Areas/AreaMarkers.h"
#include "game/Objects/Objects.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

namespace {

// Moves a crowd of spheres through fixed markers and counts crossings in two ways. The first lets
// the entity manager's tick call the markers' enter and leave hooks, the second compares
// containment before and after each step for every pair. Both work on one shared field and move it
// with the same Move call, so the cost of moving is in both timings and positions carry on from
// one benchmark to the next.
constexpr int kAreaMovers = 500;
constexpr int kBenchAreas = 200;

// Counts what gets past the marker's checks.
class BenchCountingArea : public TAreaMarkerOE {
 public:
  void OnEntityEnter(TKZEntity*) override { ++events; }
  void OnEntityLeave(TKZEntity*) override { ++events; }
  int64_t events = 0;
};

struct AreaField {
  AreaField() {
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterObjectClasses();
    map.Create(512, 512);
    TKZWorldAttachRecord record;
    record.map = &map;
    world.AttachMap(record);
    map.SetMapWorld(&world);
    map.Register(nullptr, nullptr, 1);
    map.Activate();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> xz(0, 500);
    for (int i = 0; i < kBenchAreas; ++i) {
      auto* area = new BenchCountingArea;
      // All areas share this one resource, which lives in the field beside them.
      area->BindResource(&resource);
      area->area.radius = 8.0f;
      // With every entity accepted, the outcome rests on geometry alone.
      area->area.filter.SetAcceptAll();
      TKZTransform at;
      at.position = {xz(random), 0.0f, xz(random)};
      at.rotation = {0, 0, 0, 1};
      area->SetWorldTransform(at, true);
      world.GetEntityManager().GetRoot().AddEntity(area);
      areas.push_back(area);
    }
    for (int i = 0; i < kAreaMovers; ++i) {
      auto* mover = new TLocalEntity;
      // Set before the mover is added, so it enters the world already marked.
      mover->flags |= TKZEntity::kFlagRegionTreeTested;
      const TEVector3 at = {xz(random), 1.0f, xz(random)};
      mover->worldTransform.position = at;
      world.GetEntityManager().GetRoot().AddEntity(mover);
      mover->SetBoundingSphere({at, 1.0f});
      movers.push_back(mover);
      // Maps a draw from 0..500 to a step of -0.5 to 0.5 per tick: 400 gives 0.3.
      steps.push_back({(xz(random) - 250.0f) * 0.002f, 0.0f, (xz(random) - 250.0f) * 0.002f});
    }
  }
  // Every mover one step along its way, bouncing at the map's edges.
  void Move(std::vector<TRESphere>* before) {
    // When before is given it must already hold one element per mover, as it is indexed and not
    // grown. Null skips the saving.
    for (size_t i = 0; i < movers.size(); ++i) {
      TRESphere sphere = movers[i]->GetEntityBoundingSphere();
      if (before) (*before)[i] = sphere;
      TEVector3& step = steps[i];
      // The turn is decided before moving, which keeps centres within 0..500. At x = 499.8 with
      // step 0.3 the sum is 500.1, so the step becomes -0.3 and the mover goes to 499.5. step is a
      // reference, so the new heading lasts into later ticks.
      if (sphere.centre.x + step.x < 0 || sphere.centre.x + step.x > 500) step.x = -step.x;
      if (sphere.centre.z + step.z < 0 || sphere.centre.z + step.z > 500) step.z = -step.z;
      sphere.centre.x += step.x;
      sphere.centre.z += step.z;
      movers[i]->SetBoundingSphere(sphere);
    }
  }
  TAreaMarkerOR resource;
  TKZWorld world;
  TKZMap map;
  std::vector<BenchCountingArea*> areas;
  std::vector<TLocalEntity*> movers;
  std::vector<TEVector3> steps;
  // Kept in the field so tick numbers go on rising when the benchmark function is run again.
  int64_t tick = 0;
};

AreaField& SharedAreaField() {
  static AreaField* field = new AreaField;  // kept to the end of the process
  return *field;
}

void BM_RegionManagerTick(benchmark::State& state) {
  AreaField& f = SharedAreaField();
  for (auto _ : state) {
    f.Move(nullptr);
    f.world.GetEntityManager().TickManager(++f.tick);
  }
  int64_t events = 0;
  for (BenchCountingArea* area : f.areas) events += area->events;
  state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_RegionManagerTick);

// The reference: every mover's old and new sphere against every area.
void BM_AllPairsAreaTest(benchmark::State& state) {
  AreaField& f = SharedAreaField();
  std::vector<TRESphere> before(f.movers.size());
  int64_t events = 0;
  for (auto _ : state) {
    f.Move(&before);
    for (size_t i = 0; i < f.movers.size(); ++i) {
      // Built by hand from the saved sphere, because the mover itself already holds the new one.
      TKZERegionSphere was{f.movers[i], before[i].radius, before[i].centre};
      TKZERegionSphere now = MakeRegionSphere(f.movers[i], true);
      // The inequality is true when exactly one of the two spheres is inside, so an enter or a
      // leave adds 1. Staying inside or staying outside adds 0.
      for (BenchCountingArea* area : f.areas) events += area->area.Contains(was) != area->area.Contains(now);
    }
  }
  state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_AllPairsAreaTest);

}  // namespace
