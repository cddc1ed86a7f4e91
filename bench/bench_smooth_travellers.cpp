// A world tick with 200 travellers walking a 1,000-marker smooth path (a
// circle of 25 m, the markers linked by the world's linker), each moving
// 5 m/s and turning back at the path's ends, against the same tick without
// them. What the travellers add is the difference of the two times, read
// against the tick's 33,333 us share. Before the runs one traveller walks
// the whole path: the distance it covers is set against the circle's arc.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/FloorWorld.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Objects/Movers/SmoothWaypointTraveler.h"

namespace benchsmoothtravellers {

constexpr int32_t kMarkers = 1000;
constexpr int32_t kTravellers = 200;
constexpr int64_t kTick = 33333;
constexpr float kRadius = 25.0f;
constexpr float kCentre = 32.0f;
constexpr float kStep = 5.0f * 0.033333f;  // 5 m/s over a tick
constexpr float kTurn = 6.2831853f / static_cast<float>(kMarkers);

struct Traveller {
  TStrictSmoothWaypointTraveler walker;
  float direction = 1.0f;
};

struct Path {
  Path() : floor(128) {
    RegisterWaypointMarkerClasses();
    TECreateObject<TSmoothWaypointMarkerLinker>(floor.world.waypointLinker);
    TKZEntityManagerRoot& root = floor.world.GetEntityManager().GetRoot();
    for (int32_t i = 0; i < kMarkers; ++i) {
      TERef made;
      made.Adopt(new TSmoothWaypointMarkerOE);
      auto* marker = made.As<TSmoothWaypointMarkerOE>();
      if (marker->BindResource(&resource) != 0) return;
      TKZTransform at;
      const float a = kTurn * static_cast<float>(i);
      at.position = {kCentre + kRadius * std::cos(a), 0.0f, kCentre + kRadius * std::sin(a)};
      at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      marker->SetWorldTransform(at, true);
      if (root.AddEntity(marker) != 0) return;
      markers.push_back(made);
    }
    for (int32_t i = 0; i + 1 < kMarkers; ++i)
      Marker(i)->nextWaypoints[0].target = Marker(i + 1);
    GetWorldWaypointLinker(&floor.world)->LinkAll();
    arcError = std::fabs(WalkWhole() - kRadius * kTurn * static_cast<float>(kMarkers - 1));
    for (int32_t i = 0; i < kTravellers; ++i) {
      auto& t = travellers.emplace_back(std::make_unique<Traveller>());
      if (t->walker.Begin(Marker(0)) != 0) return;
      t->walker.Advance(0.5f * static_cast<float>(i));  // spread along the path
    }
    ready = true;
  }
  ~Path() {
    travellers.clear();
    TKZEntityManagerRoot& root = floor.world.GetEntityManager().GetRoot();
    for (TERef& m : markers) {
      auto* marker = m.As<TSmoothWaypointMarkerOE>();
      marker->predecessors.SetCount(0);
      root.RemoveEntity(marker);
      marker->UnbindResource();
    }
    floor.world.waypointLinker.ReleaseRef();
  }
  TSmoothWaypointMarkerOE* Marker(int32_t i) { return markers[static_cast<size_t>(i)].As<TSmoothWaypointMarkerOE>(); }
  // The distance one traveller covers from the first marker to the last in
  // tick-long steps.
  float WalkWhole() {
    TStrictSmoothWaypointTraveler walker;
    if (walker.Begin(Marker(0)) != 0) return 0.0f;
    double covered = 0.0;
    TEVector3 last = walker.GetPosition();
    for (int32_t round = 0; round < 100000; ++round) {
      const int32_t state = walker.Advance(kStep);
      const TEVector3 p = walker.GetPosition();
      covered += std::sqrt((p.x - last.x) * (p.x - last.x) + (p.z - last.z) * (p.z - last.z));
      last = p;
      if (state != TStrictSmoothWaypointTraveler::kMoving) break;
    }
    return static_cast<float>(covered);
  }
  void Walk() {
    for (auto& t : travellers)
      if (t->walker.Advance(kStep * t->direction) == TStrictSmoothWaypointTraveler::kStopped) t->direction = -t->direction;
  }

  BenchFloorWorld floor;
  TSmoothWaypointMarkerOR resource;
  std::vector<TERef> markers;
  std::vector<std::unique_ptr<Traveller>> travellers;
  float arcError = 0.0f;
  bool ready = false;
  int64_t time = 0;
};

Path& Shared() {
  static Path* path = new Path;  // kept to the end of the process
  return *path;
}

void Ticks(benchmark::State& state, bool walking) {
  Path& path = Shared();
  if (!path.ready) {
    state.SkipWithError("the path did not stand");
    return;
  }
  if (path.arcError > 0.1f) {
    state.SkipWithError("a traveller's walk of the whole path is more than 0.1 m off its arc length");
    return;
  }
  for (auto _ : state) {
    path.floor.world.SimulateTick(path.time += kTick);
    if (walking) path.Walk();
  }
  state.counters["arc_error_m"] = path.arcError;
}

void BM_TickWith200SmoothPathTravellers(benchmark::State& state) { Ticks(state, true); }
BENCHMARK(BM_TickWith200SmoothPathTravellers)->Unit(benchmark::kMicrosecond);

void BM_TickWithoutTravellersReference(benchmark::State& state) { Ticks(state, false); }
BENCHMARK(BM_TickWithoutTravellersReference)->Unit(benchmark::kMicrosecond);

}  // namespace benchsmoothtravellers
