// Node queries on a 1024 m map of rolling terrain: the ray cast and the
// nearest-node search (radius 2 and 20) through the height regions, each
// against a reference that tests every terrain field; and 1,000 entities
// re-registered on their nodes inside one deferred update against one
// update each; and linking a fresh 512 m map's terrain while loading (as
// attaching a map does) against writing and propagating it node by node.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZHeightGrid.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/KZTerrainField.h"
#include "kz/Terrain/KZTerrain.h"

namespace {

constexpr int32_t kMetres = 1024;

// Each member points at the one before it: the terrain is bound to the data and the node manager
// to the terrain. This order keeps the pointed-to objects alive longer.
struct NodeQueriesMap {
  TKZTerrainData data;
  TKZTerrain terrain;
  TKZNodeManager nodes;
  NodeQueriesMap() {
    TKZTerrainCreateRecord size;
    size.width = size.depth = kMetres;
    data.Create(size);
    data.waterLevel = 0.0f;
    // Heights run from 10 to 30 m, which keeps the whole surface above the water level of 0.
    for (int32_t z = 0; z < kMetres; ++z)
      for (int32_t x = 0; x < kMetres; ++x)
        data.SetSample(x, z, 20.0f + 10.0f * std::sin(x * 0.05f) * std::cos(z * 0.03f), true);
    terrain.Bind(&data);
    nodes.SetTerrain(&terrain);
    // Nodes are half a metre wide, so 1024 m need 2048 a side. A terrain field covers 4 m, or 8 x
    // 8 nodes, which gives 256 x 256 fields.
    nodes.SetNodeSize(2 * kMetres, 2 * kMetres);
    // The loading bracket has to enclose both Init and the linking, so that the links are written
    // in loading mode and finished by EndLoading.
    nodes.GetMoveSystem()->BeginLoading();
    nodes.Init(kMetres / 4, kMetres / 4);
    nodes.UpdateAllTerrainLinks();
    nodes.GetMoveSystem()->EndLoading();
  }
};

// Built on the first call, which each benchmark makes before its timed loop, then shared. It is
// never deleted, so no teardown runs at exit.
NodeQueriesMap& TheMap() {
  static NodeQueriesMap* map = new NodeQueriesMap;
  return *map;
}

// Places the origin on a 40 m circle round the map's centre, 60 m up, aiming inwards and down with
// a unit direction (0.36 + 0.64 = 1). For i = 0 the ray starts at (552, 60, 512) and would reach
// the centre after 66.7 m at height 6.7, below the lowest ground, so it meets the terrain well
// within its 150 m. The 64 angles make about one turn.
TKZNodeRayQuery NodeQueriesRay(int32_t i) {
  TKZNodeRayQuery query;
  const float a = static_cast<float>(i % 64) * 0.1f;
  InitNodeRayQuery(&query, {512.0f + 40.0f * std::cos(a), 60.0f, 512.0f + 40.0f * std::sin(a)},
                   {-0.6f * std::cos(a), -0.8f, -0.6f * std::sin(a)}, 150.0f, nullptr);
  return query;
}

void BM_RayCastNodes(benchmark::State& state) {
  NodeQueriesMap& map = TheMap();
  int32_t i = 0;
  for (auto _ : state) {
    TKZNodeRayHit hit;
    benchmark::DoNotOptimize(map.nodes.RayCastNodes(NodeQueriesRay(i++), &hit));
  }
}
BENCHMARK(BM_RayCastNodes);

// Reference: the grid ray test on every terrain field.
void BM_RayCastEveryField(benchmark::State& state) {
  NodeQueriesMap& map = TheMap();
  int32_t i = 0;
  for (auto _ : state) {
    const TKZNodeRayQuery query = NodeQueriesRay(i++);
    // Starts at infinity so that any real hit is nearer, and is handed to all 65,536 field tests
    // to carry the result from one to the next.
    TKZGridRayHit best{__builtin_huge_valf()};
    for (int32_t r = 0; r < kMetres / 4; ++r)
      for (int32_t c = 0; c < kMetres / 4; ++c) {
        TKZHeightGrid grid;
        map.terrain.BuildFieldGrid(c, r, &grid);
        TKZGridRay ray{query.origin, query.direction, &grid};
        GridRayTest(ray, &best);
      }
    benchmark::DoNotOptimize(best.distance);
  }
}
// The iteration count is fixed because one pass already builds and tests 65,536 grids.
BENCHMARK(BM_RayCastEveryField)->Iterations(2);

void BM_SearchNearestNode(benchmark::State& state) {
  NodeQueriesMap& map = TheMap();
  TKZNodeSphereQuery query;
  query.radius = static_cast<float>(state.range(0));
  int32_t i = 0;
  for (auto _ : state) {
    // Steps x through 300 to 396 and repeats. The height of 25 m lies within the terrain's range,
    // and the reference search uses the same points.
    query.point = {300.0f + static_cast<float>(i++ % 97), 25.0f, 400.0f};
    TKZNode node;
    benchmark::DoNotOptimize(map.nodes.SearchNearestNode(query, &node));
  }
}
BENCHMARK(BM_SearchNearestNode)->Arg(2)->Arg(20);

// Reference: every node of every terrain field against the sphere.
void BM_SearchNearestEveryField(benchmark::State& state) {
  NodeQueriesMap& map = TheMap();
  const float radius = static_cast<float>(state.range(0));
  int32_t i = 0;
  for (auto _ : state) {
    const TEVector3 p = {300.0f + static_cast<float>(i++ % 97), 25.0f, 400.0f};
    // Squared distances are compared, which saves the square root. Starting at the squared radius
    // with a strict test means a node exactly on the sphere is not taken, and found keeps its
    // default value when nothing is nearer.
    float best = radius * radius;
    TKZNode found;
    map.nodes.GetTerrainFields()->ForEachField([&](TKZTerrainField* f) {
      for (int32_t cell = 0; cell < 64; ++cell) {
        // One mask bit stands for each of the field's 64 nodes; the shift binds before the &, so
        // this tests the bit of this cell.
        if (!(f->validMask >> cell & 1u)) continue;
        const TKZNode n = f->NodeOf(cell);
        // Turns a node index into the metre position of the node's centre: index 600 gives 600 *
        // 0.5 + 0.25 = 300.25.
        const float dx = n.x * 0.5f + 0.25f - p.x, dz = n.z * 0.5f + 0.25f - p.z;
        const float dy = map.data.GetSubCellHeight(n.x, n.z) - p.y;
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
          best = d;
          found = n;
        }
      }
    });
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchNearestEveryField)->Arg(2)->Arg(20)->Iterations(3);

// 1,000 entities on 2 x 2 nodes each, moved one node along x.
void Reregister(benchmark::State& state, bool deferred) {
  NodeQueriesMap& map = TheMap();
  std::vector<TKZEntity> entities(1000);
  int32_t shift = 0;
  for (auto _ : state) {
    // Flips between 0 and 1, so every pass really changes each entity's nodes and the group never
    // drifts across the map.
    shift ^= 1;
    if (deferred) map.nodes.BeginDeferredUpdate();
    for (int32_t e = 0; e < 1000; ++e) {
      TKZNodeList nodes;
      // Lays the entities out in rows of 100, three nodes apart. Entity 250 with shift 1 starts at
      // x = 351, z = 206. Two nodes of width plus the shift fit in the spacing, so neighbours
      // never share a node, even halfway through a pass.
      const int32_t x = 200 + 3 * (e % 100) + shift, z = 200 + 3 * (e / 100);
      // The low bit of k picks the x offset and the high bit the z offset, which yields the four
      // corners of the 2 x 2 block.
      for (int32_t k = 0; k < 4; ++k) nodes.Add({x + (k & 1), z + (k >> 1), 127});
      // The old nodes must come off before the new ones go on. On the first pass this runs for
      // entities that have none registered yet.
      map.nodes.RemoveEntityFields(&entities[static_cast<size_t>(e)]);
      map.nodes.AddEntityFields(&entities[static_cast<size_t>(e)], nodes);
    }
    if (deferred) map.nodes.EndDeferredUpdate();
  }
  // The entities die with this function while the map lives on for the other benchmarks, so they
  // have to be taken off it first.
  for (TKZEntity& entity : entities) map.nodes.RemoveEntityFields(&entity);
}
void BM_ReregisterDeferred(benchmark::State& state) { Reregister(state, true); }
void BM_ReregisterEach(benchmark::State& state) { Reregister(state, false); }
BENCHMARK(BM_ReregisterDeferred);
BENCHMARK(BM_ReregisterEach);

}  // namespace

namespace {

// A fresh node manager over a rolling 512 m terrain, its terrain linked.
void LinkFreshTerrain(benchmark::State& state, bool loading) {
  constexpr int32_t kAttachMetres = 512;
  TKZTerrainData data;
  TKZTerrainCreateRecord size;
  size.width = size.depth = kAttachMetres;
  data.Create(size);
  for (int32_t z = 0; z < kAttachMetres; ++z)
    for (int32_t x = 0; x < kAttachMetres; ++x)
      data.SetSample(x, z, 20.0f + 10.0f * std::sin(x * 0.05f) * std::cos(z * 0.03f), true);
  TKZTerrain terrain;
  terrain.Bind(&data);
  for (auto _ : state) {
    // Created and destroyed inside the loop so that each pass links from nothing; its construction
    // and teardown are therefore part of the time, while the terrain data is not.
    TKZNodeManager nodes;
    nodes.SetTerrain(&terrain);
    // This flag must hold the same value at both ends, so that a begun load is always ended before
    // the cell is read.
    if (loading) nodes.GetMoveSystem()->BeginLoading();
    nodes.SetNodeSize(2 * kAttachMetres, 2 * kAttachMetres);
    nodes.Init(kAttachMetres / 4, kAttachMetres / 4);
    nodes.UpdateAllTerrainLinks();
    if (loading) nodes.GetMoveSystem()->EndLoading();
    // Reads back one linked cell, well inside the 1024 x 1024 nodes, so the result of the linking
    // is used.
    benchmark::DoNotOptimize(nodes.GetMoveSystem()->ReadCell(TKZNode{100, 100, TKZNodeManager::kTerrainLayer}));
  }
}

void BM_AttachTerrainLinks(benchmark::State& state) { LinkFreshTerrain(state, true); }
void BM_AttachTerrainLinksNodeByNodeReference(benchmark::State& state) { LinkFreshTerrain(state, false); }

}  // namespace

BENCHMARK(BM_AttachTerrainLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttachTerrainLinksNodeByNodeReference)->Unit(benchmark::kMillisecond);
