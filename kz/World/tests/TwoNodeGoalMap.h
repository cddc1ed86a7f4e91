// A map for goal-graph tests: dry walkable terrain and a meta graph of two
// sphere nodes (anchored at nodes (40, 40) and (80, 60), radius 2.5 m) joined
// by one meta edge of the given class.
#pragma once
#include <cstdint>

#include "kz/Grid/KZGoalMeta.h"
#include "kz/World/KZMap.h"

namespace worldtest {

// The edge (ids 1 and 2, not yet owned), or null when a meta object could
// not be made.
inline TKZGoalMetaEdge* AddTwoNodeGoalGraph(TKZMap& map, uint32_t edgeClass = TKZGoalMetaEdge::kClassId) {
  TKZTerrainData& terrain = map.GetTerrainData();
  terrain.waterLevel = -10.0f;
  for (int32_t z = 0; z < 128; ++z)
    for (int32_t x = 0; x < 128; ++x) terrain.SetSample(x, z, 0.0f, true);
  TKZGoalMetaGraph& meta = map.GetGoalGraph();
  const TKZNode anchors[] = {{40, 40, 127}, {80, 60, 127}};
  for (const TKZNode& anchor : anchors) {
    auto* node =
        static_cast<TKZSphereGoalMetaNode*>(meta.nodeFactory.CreateMetaObject(TKZSphereGoalMetaNode::kClassId));
    if (!node) return nullptr;
    node->anchor = anchor;
    node->centre = {anchor.x * 0.5f + 0.25f, 0.0f, anchor.z * 0.5f + 0.25f};
    node->radius = 2.5f;
  }
  auto* edge = static_cast<TKZGoalMetaEdge*>(meta.edgeFactory.CreateMetaObject(edgeClass));
  if (!edge) return nullptr;
  edge->firstId = 1;
  edge->secondId = 2;
  return edge;
}

}  // namespace worldtest
