// A goal meta graph read from hostile archive bytes (sphere and box meta
// nodes with the game's extra data, the engine's and the game's meta edges), then built into a goal graph on a flat terrain, searched
// once, built again and reset. Factory counters never stay below a stored id,
// every goal edge a meta edge holds is one of the graph's, and every route
// found is connected.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Grid/GoalNodes.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/tests/TerrainGround.h"

namespace {

void CheckBuilt(TKZGoalMetaGraph& meta, TKZGoalGraph& goals) {
  for (int32_t i = 0; i < meta.edgeFactory.GetCount(); ++i) {
    TEObject* item = meta.edgeFactory.GetItem(i);
    if (!item || !item->IsKindOf(TKZGoalMetaEdge::kClassId)) continue;
    for (TKZGoalEdge* edge : static_cast<TKZGoalMetaEdge*>(item)->goalEdges) {
      if (!edge) continue;
      bool stored = false;
      for (auto* link = goals.edges.First(); link && !stored; link = link->next) stored = &link->Value() == edge;
      if (!stored) std::abort();
    }
  }
  for (TKZGoalMetaObjectFactory* factory : {&meta.nodeFactory, &meta.edgeFactory})
    for (int32_t i = 0; i < factory->GetCount(); ++i)
      if (TKZGoalMetaObject* object = factory->GetObject(i); object && object->id > factory->counter) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  static bool registered = [] {
    RegisterGoalGraphClasses();
    RegisterGameGoalGraphClasses();
    RegisterObjectClass<TEntityFilter>();
    return true;
  }();
  (void)registered;
  static groundtest::TerrainGround ground(64);
  TKZGoalMetaGraph meta;
  {
    TEDataReadStream in(data, static_cast<int32_t>(size));
    TEReadStorageStream reader(&in);
    meta.Serialize(&reader);
  }
  TKZGoalGraph goals;
  meta.BuildGoalGraph(&goals, &ground.nodes, nullptr);
  CheckBuilt(meta, goals);
  TKZGoalNode* first = goals.nodes.First() ? &goals.nodes.First()->Value() : nullptr;
  TKZGoalNode* last = first;
  for (auto* link = goals.nodes.First(); link; link = link->next) last = &link->Value();
  TKZGoalGraphFinder finder;
  finder.graph = &goals;
  TKZGoalGraphSolution solution;
  if (finder.FindPath(nullptr, &solution, first, last, nullptr) == kPathFound) {
    for (int32_t i = 1; i < solution.edges.GetCount(); ++i)
      if (solution.edges[i - 1]->target != solution.edges[i]->source) std::abort();
  }
  // Built again over the first build, then reset.
  meta.BuildGoalGraph(&goals, &ground.nodes, nullptr);
  CheckBuilt(meta, goals);
  goals.UpdateMoving(&ground.nodes);
  meta.ResetGoalGraph(&goals);
  if (goals.GetNodeCount() != 0 || goals.GetEdgeCount() != 0) std::abort();
  return 0;
}
