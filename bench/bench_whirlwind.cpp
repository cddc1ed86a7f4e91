// Twenty whirlwinds spinning along ten-marker paths on walkable terrain in
// updates of 100 ms: the whirlwind's walk (segments, damage points, the
// slerp towards the next marker, a node search per update) against stepping
// the same segments in a plain loop with the same node search and
// placement.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Charges/WhirlwindActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr int32_t kSpinners = 20;
constexpr int32_t kMarkers = 10;
constexpr int32_t kWhirlwindMetres = 64;
constexpr int64_t kWhirlwindUpdate = 100000;

// Returns 0 without touching its arguments, so the benchmark pays for the walk and the damage
// calls, not for dealing damage.
int32_t CountHit(TKZWorld*, const TRESphere*, TDamageEvent*) { return 0; }

// Builds the world shared by both benchmarks. The constructor returns early when an entity cannot
// be added, which leaves ready false, so callers must check it before using the vectors.
struct WhirlwindField {
  TERef world;
  TKZTerrainData data;
  TKZTerrain terrain;
  TCharacterR kind;
  TERef whirlwind;
  // spinners[i] and actions[i] belong together: each action is bound to the character of the same
  // index.
  std::vector<TERef> spinners, actions, markers;
  bool ready = false;

  WhirlwindField() {
    RegisterCharacterClasses();
    RegisterActionClasses();
    TCWhirlwindMoveAE::SetAreaDamageDealer(&CountHit);
    world.Adopt(new TKZWorld);
    TKZWorld& w = *world.As<TKZWorld>();
    TKZTerrainCreateRecord size;
    size.width = size.depth = kWhirlwindMetres;
    data.Create(size);
    for (int32_t z = 0; z < kWhirlwindMetres; ++z)
      for (int32_t x = 0; x < kWhirlwindMetres; ++x) data.SetSample(x, z, 0.0f, true);
    terrain.Bind(&data);
    TKZNodeManager& nodes = w.GetNodeManagerObject();
    nodes.SetTerrain(&terrain);
    // Two nodes per metre: 128 by 128 nodes over the 64 m terrain. The cell loop below uses the
    // same bounds and has to change with them.
    nodes.SetNodeSize(2 * kWhirlwindMetres, 2 * kWhirlwindMetres);
    nodes.Init(kWhirlwindMetres / 4, kWhirlwindMetres / 4);
    nodes.UpdateAllTerrainLinks();
    TKZMoveSystem& ms = *nodes.GetMoveSystem();
    // All cell attributes are written between BeginLoading and EndLoading.
    ms.BeginLoading();
    for (int32_t z = 0; z < 2 * kWhirlwindMetres; ++z)
      for (int32_t x = 0; x < 2 * kWhirlwindMetres; ++x) {
        TKZCellAttributes a;
        a.walkable = 1;
        a.open = 1;
        a.linkBits = 0x0F;
        ms.SetCellAttributes(TKZNode{x, z, TKZNodeManager::kTerrainLayer}, kCellAttrFieldWriter, a);
      }
    ms.EndLoading();
    w.GetEntityManager().Open(&w);
    // Ten markers on a circle of 20 m around the middle, the last one open
    // to none.
    for (int32_t i = 0; i < kMarkers; ++i) {
      markers.emplace_back();
      markers.back().Adopt(new TWaypointMarkerOE);
      auto* m = markers.back().As<TWaypointMarkerOE>();
      // Steps of 0.6 rad put the last marker at 5.4 rad, short of a full turn, so no two coincide.
      // Neighbours are 2 * 20 * sin(0.3) = 11.82 m apart, and coordinates stay between 12 and 52,
      // inside the terrain.
      const float a = static_cast<float>(i) * 0.6f;
      TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      QuaternionRotateY(&rotation, a);
      m->SetWorldTransform({{32.0f + 20.0f * std::sin(a), 0.0f, 32.0f + 20.0f * std::cos(a)}, rotation}, true);
      if (w.GetEntityManager().GetRoot().AddEntity(m) != 0) return;
    }
    // Links 0 to 1 up to 8 to 9 and stops there. The last marker gets no successor, so the path
    // has an end instead of looping.
    for (int32_t i = 0; i + 1 < kMarkers; ++i)
      markers[i].As<TWaypointMarkerOE>()->nextWaypoints[0].target = markers[i + 1];
    whirlwind.Adopt(new TCWhirlwindMoveAR);
    auto* resource = whirlwind.As<TCWhirlwindMoveAR>();
    // The plain reference repeats this speed as a literal 6.0f; change both together or the two
    // walks no longer compare.
    resource->velocity = 6.0f;
    resource->stepInterval = 0.5f;
    for (int32_t i = 0; i < kSpinners; ++i) {
      spinners.emplace_back();
      spinners.back().Adopt(new TCharacterE);
      auto* c = spinners.back().As<TCharacterE>();
      c->BindResource(&kind);
      if (w.GetEntityManager().GetRoot().AddEntity(c) != 0) return;
      actions.emplace_back();
      resource->CreateAction(actions.back());
      actions.back().As<TCWhirlwindMoveAE>()->BindToCharacter(c);
    }
    ready = true;
  }
  TEVector3 MarkerAt(int32_t i) { return markers[i].As<TWaypointMarkerOE>()->GetWorldTransform().position; }
};

WhirlwindField& TheField() {
  // Built on first use, before either timed loop, and reused by the other benchmark. It is never
  // deleted, so no destructor runs at exit.
  static WhirlwindField* field = new WhirlwindField;  // kept to the end
  return *field;
}

void BM_WhirlwindWalks(benchmark::State& state) {
  WhirlwindField& field = TheField();
  if (!field.ready) {
    state.SkipWithError("no world");
    return;
  }
  int32_t updates = 0;
  for (auto _ : state) {
    // Reset in each iteration, so the counter reports the updates of one iteration and not a
    // running total.
    updates = 0;
    for (int32_t i = 0; i < kSpinners; ++i) {
      auto* spin = field.actions[i].As<TCWhirlwindMoveAE>();
      auto* c = field.spinners[i].As<TCharacterE>();
      // Character, start marker, phase and clock are all put back, because the field outlives the
      // iteration and the previous walk left the action in its slow-down phase or at the step
      // limit.
      c->SetWorldTransform({field.MarkerAt(0), {0.0f, 0.0f, 0.0f, 1.0f}}, true);
      spin->startWaypoint = field.markers[0];
      spin->phase = TCWhirlwindMoveAE::kSpeedUp;
      spin->phaseEnd = 0;
      int64_t now = 0;
      const int64_t elapsed = kWhirlwindUpdate;
      // The limit of 2,000 steps, 200 s of play, only guards against a walk that never slows down:
      // nine segments of 11.82 m at 6 m/s take about 18 s.
      for (int32_t s = 0; s < 2000 && spin->phase != TCWhirlwindMoveAE::kSlowDown; ++s, ++updates) {
        now += kWhirlwindUpdate;
        // The character's clock is set to the same time that the action is about to receive.
        c->localTime = now;
        spin->Update(&now, &elapsed);
      }
    }
    benchmark::DoNotOptimize(updates);
  }
  state.counters["updates"] = updates;
}
BENCHMARK(BM_WhirlwindWalks)->Unit(benchmark::kMicrosecond);

void BM_WhirlwindPlainSegmentsReference(benchmark::State& state) {
  WhirlwindField& field = TheField();
  if (!field.ready) {
    state.SkipWithError("no world");
    return;
  }
  TKZNodeManager& nodes = field.world.As<TKZWorld>()->GetNodeManagerObject();
  // Metres per update: 6 m/s * 100,000 us * 0.000001 = 0.6.
  const float perUpdate = 6.0f * static_cast<float>(kWhirlwindUpdate) * 0.000001f;
  int32_t updates = 0;
  for (auto _ : state) {
    updates = 0;
    for (int32_t i = 0; i < kSpinners; ++i) {
      auto* c = field.spinners[i].As<TCharacterE>();
      int32_t segment = 0;
      float along = 0.0f;
      while (segment + 1 < kMarkers) {
        const TEVector3 a = field.MarkerAt(segment), b = field.MarkerAt(segment + 1);
        const float dx = b.x - a.x, dz = b.z - a.z, length = std::sqrt(dx * dx + dz * dz);
        along += perUpdate;
        // Carries the overshoot into the next segment: 11.4 + 0.6 = 12.0 against 11.82 leaves
        // 0.18. The length is not recomputed inside this loop, which holds because the markers are
        // evenly spaced.
        while (segment + 1 < kMarkers && along >= length) {
          along -= length;
          ++segment;
        }
        const TEVector3 from = field.MarkerAt(segment);
        // Past the last segment both ends are the last marker, so sl is 0 and the check below
        // places the character there without dividing by zero. That update still counts, giving
        // 178 per spinner.
        const TEVector3 to = segment + 1 < kMarkers ? field.MarkerAt(segment + 1) : from;
        const float sx = to.x - from.x, sz = to.z - from.z, sl = std::sqrt(sx * sx + sz * sz);
        const TEVector3 p = sl > 0.0f ? TEVector3{from.x + sx / sl * along, 0.0f, from.z + sz / sl * along} : from;
        c->SetWorldTransform({p, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
        TKZNodeSphereQuery query;
        InitNodeSphereQuery(&query);
        query.point = p;
        query.radius = 6.0f;
        TKZNode node;
        // A negative result means that no node was found; the character then keeps its previous
        // node.
        if (nodes.SearchNearestNode(query, &node) >= 0) c->SetNode(node);
        ++updates;
      }
    }
    benchmark::DoNotOptimize(updates);
  }
  state.counters["updates"] = updates;
}
BENCHMARK(BM_WhirlwindPlainSegmentsReference)->Unit(benchmark::kMicrosecond);

}  // namespace
