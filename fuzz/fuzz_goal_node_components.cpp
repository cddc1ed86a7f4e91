// Goal node component resources (the base, sphere and box, chosen by the
// first byte) and a meta node's extra data read from hostile archive bytes;
// each resource then creates and configures two meta nodes without an
// entity, which are built into a goal graph on a flat terrain and searched
// once. The sphere's radius stays within 0.5..10 when set through its
// property, and every built goal edge is one of the graph's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Object/EProperty.h"
#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Grid/GoalNodes.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/tests/TerrainGround.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  static bool registered = [] {
    RegisterGoalGraphClasses();
    RegisterGameGoalGraphClasses();
    return true;
  }();
  (void)registered;
  static groundtest::TerrainGround ground(64);
  TERef made;
  switch (data[0] % 3) {
    case 0:
      made.Adopt(new TGoalNodeComponentR);
      break;
    case 1:
      made.Adopt(new TGoalSphereNodeComponentR);
      break;
    default:
      made.Adopt(new TGoalBoxNodeComponentR);
      break;
  }
  auto* resource = made.As<TGoalNodeComponentR>();
  TGoalMetaNodeExtraData extra;
  for (TEObject* object : {static_cast<TEObject*>(resource), static_cast<TEObject*>(&extra)}) {
    TEDataReadStream in(data + 1, static_cast<int32_t>(size - 1));
    TEReadStorageStream reader(&in);
    object->Serialize(&reader);
  }
  TKZGoalMetaGraph meta;
  for (int32_t i = 0; i < 2; ++i) {
    TKZGoalBaseMetaNode* node = resource->CreateMetaNode(&meta);
    if (!node) break;
    resource->ConfigureMetaNode(node, nullptr, nullptr);
    // Anchored as a placement on the terrain would anchor it.
    node->SetNodeAddress({20 + 20 * i, 20, 127}, &ground.nodes);
  }
  auto* edge = static_cast<TKZGoalMetaEdge*>(meta.edgeFactory.CreateMetaObject(TGoalMetaEdge::kClassId));
  if (!edge) std::abort();
  edge->firstId = 1;
  edge->secondId = 2;
  edge->SetOwner(&meta);
  TKZGoalGraph goals;
  meta.BuildGoalGraph(&goals, &ground.nodes, nullptr);
  for (TKZGoalEdge* built : edge->goalEdges) {
    if (!built) continue;
    bool stored = false;
    for (auto* link = goals.edges.First(); link && !stored; link = link->next) stored = &link->Value() == built;
    if (!stored) std::abort();
  }
  TKZGoalGraphFinder finder;
  finder.graph = &goals;
  TKZGoalGraphSolution solution;
  TKZGoalNode* a = goals.FindNodeByMetaId(1);
  TKZGoalNode* b = goals.FindNodeByMetaId(2);
  finder.FindPath(nullptr, &solution, a, b, nullptr);
  meta.ResetGoalGraph(&goals);
  if (resource->IsKindOf(TGoalSphereNodeComponentR::kClassId)) {
    auto* sphere = static_cast<TGoalSphereNodeComponentR*>(resource);
    SetObjectProperty(sphere, "Radius", PropertyWordFromFloat(sphere->radius));
    if (!(sphere->radius >= 0.5f && sphere->radius <= 10.0f)) std::abort();
  }
  return 0;
}
