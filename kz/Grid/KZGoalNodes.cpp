/*
 * Implements the goal graph's cell queries, edge rules, edits and debug drawing on top of the path
 * finder templates instantiated here. IsUsableBy hands an edge to the session's RefuseEdge, while
 * the finder takes costs and estimates from the nodes' world positions. The alias map and the two
 * moving lists hold bare pointers into the graph's own node and edge lists, so removal and Reset
 * have to drop those entries along with what they point to. UpdateMoving refreshes node positions
 * first and then the edges, whose UpdateDistance also decides whether they are enabled.
 */
#include "kz/Grid/KZGoalNodes.h"

#include <atomic>
#include <cmath>

#include "base/Math/ERandom.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/KZPathFinderImpl.h"
#include "render/Device/REDebugRenderer.h"

// The path finder's one instantiation.
template class SGET_GPF_Array<SGE_GPF_Graph_Edge*>;
// The header declares these same instantiations extern, so other units rely on the definitions
// emitted here; a line added or dropped there needs its match here, or linking can fail.
template class SGET_GPF_Array<TKZGoalEdge*>;
template class SGET_GPF_List<TKZGoalNode>;
template class SGET_GPF_List<TKZGoalEdge>;
template class SGET_GPF_Graph<TKZGoalNode, TKZGoalEdge, TKZGoalSearchSessionInfo, float>;
template class SGET_Path_Finder<TKZGoalNode, TKZGoalEdge, TKZGoalSearchSessionInfo, float>;
template class SGET_Path_Finder_Solution<TKZGoalNode, TKZGoalEdge, float>;

namespace {

float Distance(const TEVector3& a, const TEVector3& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The cell test of the goal nodes: open, no forbidden bit and a required
// bit; or open with mark A and without mark B.
bool CellFlagsPass(uint32_t f, uint32_t forbidden, uint32_t required) {
  // The forbidden bits count only in the first half: an open cell with mark A and no mark B passes
  // whatever the masks say. With required 0 the first half never passes. With the default masks,
  // flags 0x50 hit the excluded 0x40 and can pass only through the marks.
  return ((f & kCellOpen) != 0 && (f & forbidden) == 0 && (f & required) != 0) ||
         (f & (kCellOpen | kCellMarkA | kCellMarkB)) == (kCellOpen | kCellMarkA);
}

}  // namespace

// --- Node ----------------------------------------------------------------------

void TKZGoalNode::AppendMoveTargets(TKZMoveTargetList* targets, const TKZNodeManager* nodes) const {
  for (int32_t i = 0; i < covered.GetCount(); ++i) {
    TKZMoveTargetPoint point;
    InitMoveTargetPoint(&point);
    TEVector3 position;
    if (nodes && nodes->GetNodePosition(covered[i], &position) == 0) {
      point.node = covered[i];
      point.x = position.x;
      point.y = position.y;
      point.z = position.z;
    }
    // Added even when the position lookup failed or nodes is null, so the new points match the
    // covered nodes one for one and in order.
    targets->Add(point);
  }
}

TKZNode TKZGoalNode::FindNearestFittingNode(const TEVector3& point, int32_t size, const TKZNodeManager* nodes) const {
  TKZNode best;
  if (!nodes || !nodes->GetMoveSystem()) return best;
  TKZMoveSystem* moves = nodes->GetMoveSystem();
  float bound = 3.3028235e38f;
  for (int32_t i = 0; i < covered.GetCount(); ++i) {
    const TKZNode& node = covered[i];
    TKZCellRef ref;
    if (!moves->GetCell(node, &ref)) continue;
    // Tests with the default masks, not with those of a search session.
    if (!moves->CellFitsCreatureSize(ref, size, kGoalDefaultExcludeMask, kGoalDefaultIncludeMask)) continue;
    TEVector3 p;
    if (nodes->GetNodePosition(node, &p) != 0) continue;
    const float dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    // Strictly less, so of two nodes equally near the one listed first wins.
    if (d2 < bound) {
      bound = d2;
      best = node;
    }
  }
  return best;
}

TKZNode TKZGoalNode::PickRandomWalkableNode(const TKZNodeManager* nodes, uint32_t forbidden, uint32_t required) const {
  TKZNode none;
  if (!nodes || !nodes->GetMoveSystem()) return none;
  const TKZMoveSystem* moves = nodes->GetMoveSystem();
  std::vector<TKZNode> passing;
  for (int32_t i = 0; i < covered.GetCount(); ++i) {
    TKZCellRef ref;
    if (!moves->GetCell(covered[i], &ref)) continue;
    if (CellFlagsPass(*ref.cell, forbidden, required)) passing.push_back(covered[i]);
  }
  // Leaves before drawing, since an empty list has no index to draw. A node covered twice takes
  // two slots in the list.
  if (passing.empty()) return none;
  return passing[static_cast<size_t>(RandomIndex(static_cast<int32_t>(passing.size())))];
}

// --- Edge ----------------------------------------------------------------------

int32_t TKZGoalSearchSessionInfo::TestEdge(const TKZGoalEdge* edge) const {
  // The order of the tests decides the code when several apply: a disabled edge that is also too
  // narrow gives 3, not 1. Size 3 against a maximum of 2 gives 1; size 2 passes.
  if (!edge->enabled || !edge->Source()->enabled || !edge->Target()->enabled) return 3;
  if (static_cast<int32_t>(edge->maxCreatureSize) < size) return 1;
  if (edge->flags & incapable) return 2;
  return 0;
}

namespace {
// Starts at 1, so 0 is not handed out as a first serial. Relaxed order is enough because only the
// uniqueness of the number matters.
std::atomic<uint64_t> gNextEdgeSerial{1};
}  // namespace

TKZGoalEdge::TKZGoalEdge() : serial(gNextEdgeSerial.fetch_add(1, std::memory_order_relaxed)) {}

// Without a context even a disabled edge is usable. The cast is unchecked, so a context passed in
// must be a TKZGoalSearchSessionInfo.
bool TKZGoalEdge::IsUsableBy(SGE_GPF_Session_Info* context) {
  return !context || static_cast<TKZGoalSearchSessionInfo*>(context)->RefuseEdge(this) == 0;
}

void TKZGoalEdge::UpdateDistance() {
  // A switched-off edge keeps its last measured distances; only enabled changes.
  if (!switchedOn) {
    enabled = 0;
    return;
  }
  const TEVector3& a = Source()->worldPosition;
  const TEVector3& b = Target()->worldPosition;
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  horizontalDistance = std::sqrt(dx * dx + dz * dz);
  heightDifference = dy;
  // For ends at (0,0,0) and (3,4,0) the distance is 5, the horizontal distance 3 and the height
  // difference 4, positive because the target is higher. A maximum of exactly 5 disables the edge,
  // as the comparison is strict.
  enabled = (maxDistance == __builtin_huge_valf() || maxDistance > distance) ? 1 : 0;
}

// --- Graph ---------------------------------------------------------------------

TKZGoalGraph::~TKZGoalGraph() {
  aliases.clear();
  movingNodes.clear();
  movingEdges.clear();
}

void TKZGoalGraph::RemoveEdge(TKZGoalEdge* edge) {
  if (!edge) return;
  bool stored = false;
  // Compares addresses without reading through the pointer, so an edge that is not in this graph
  // changes nothing.
  for (auto* link = edges.First(); link; link = link->next)
    if (&link->Value() == edge) {
      stored = true;
      break;
    }
  if (!stored) return;
  // Walks the whole map because the edge does not know its alias. These entries go before the base
  // removal, while the pointer still names a stored edge.
  for (auto it = aliases.begin(); it != aliases.end();) {
    if (it->second == edge)
      it = aliases.erase(it);
    else
      ++it;
  }
  for (size_t i = 0; i < movingEdges.size(); ++i)
    if (movingEdges[i] == edge) {
      movingEdges.erase(movingEdges.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  SGET_GPF_Graph::RemoveEdge(edge);
}

TKZGoalEdge* TKZGoalGraph::AddGoalEdge(TKZGoalNode* source, TKZGoalNode* target, const TKZGoalLinkRecord& link,
                                       const char* alias) {
  TKZGoalEdge* edge = AddEdge(source, target);
  if (!edge) return nullptr;
  edge->linkValue = link.linkValue;
  edge->maxCreatureSize = static_cast<uint8_t>(link.maxCreatureSize & 0xFF);
  edge->flags = link.flags;
  // Enabled follows the switch alone here; the distances and the maximum distance take effect once
  // UpdateDistance runs.
  edge->enabled = edge->switchedOn = link.enabled != 0 ? 1 : 0;
  edge->maxDistance = link.maxDistance;
  edge->metaId = link.metaId;
  if (alias && alias[0]) aliases.emplace(alias, edge);
  return edge;
}

bool TKZGoalGraph::FindEdgesByAlias(const char* alias, AliasMap::iterator* first, AliasMap::iterator* last) {
  // A null alias is looked up as the empty string, which AddGoalEdge never enters. Both iterators
  // are set even when the result is false.
  auto range = aliases.equal_range(alias ? alias : "");
  *first = range.first;
  *last = range.second;
  return range.first != range.second;
}

TKZGoalNode* TKZGoalGraph::FindNodeByMetaId(int32_t metaId) const {
  for (auto* link = nodes.First(); link; link = link->next)
    if (link->Value().metaId == metaId) return &link->Value();
  return nullptr;
}

bool TKZGoalGraph::RemoveGoalNode(TKZGoalNode* node) {
  if (!node || IsInUse()) return false;
  // Only a node of this graph.
  bool stored = false;
  for (auto* link = nodes.First(); link && !stored; link = link->next) stored = &link->Value() == node;
  if (!stored) return false;
  // Stops at the first match, so a node must be entered at most once in the moving list.
  for (size_t i = 0; i < movingNodes.size(); ++i)
    if (movingNodes[i] == node) {
      movingNodes.erase(movingNodes.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  return RemoveNode(node);
}

void TKZGoalGraph::Reset() {
  // Checked before anything is cleared: if Clear alone refused, the edges would stay but lose
  // their aliases and moving entries.
  if (IsInUse()) return;
  Clear();
  aliases.clear();
  movingNodes.clear();
  movingEdges.clear();
}

TKZGoalEdge* TKZGoalGraph::FindEdgeBySerial(uint64_t serial) {
  for (auto* link = edges.First(); link; link = link->next)
    if (link->Value().serial == serial) return &link->Value();
  return nullptr;
}

bool TKZGoalGraph::IsMovingEdge(const TKZGoalEdge* edge) {
  const int32_t a = edge->Source()->anchor.layer;
  const int32_t b = edge->Target()->anchor.layer;
  // Two ends on the same walk plane move together, so their distance needs no new measuring; two
  // different layers below the first walk plane do not move at all.
  return a != b && (a >= TKZNodeManager::kFirstWalkPlaneLayer || b >= TKZNodeManager::kFirstWalkPlaneLayer);
}

void TKZGoalGraph::UpdateMoving(const TKZNodeManager* nodes) {
  for (TKZGoalNode* node : movingNodes) {
    if (node->anchor.layer < TKZNodeManager::kFirstWalkPlaneLayer) {
      node->worldPosition = node->planePosition;
      continue;
    }
    TEVector3 world;
    // When the conversion fails the node keeps its last world position.
    if (nodes && nodes->PlaneLocalToWorld(node->anchor.layer, &world, node->planePosition) == 0)
      node->worldPosition = world;
  }
  // Must follow the node loop, since UpdateDistance reads the world positions just written. It can
  // also switch enabled either way as the ends drift apart or together.
  for (TKZGoalEdge* edge : movingEdges) edge->UpdateDistance();
}

// --- Finder and solution -------------------------------------------------------

float TKZGoalGraphFinder::GetEdgeCost(TKZGoalEdge* edge) {
  // Measured afresh instead of read from the edge's distance field, so it does not depend on an
  // earlier UpdateDistance.
  return Distance(edge->Source()->worldPosition, edge->Target()->worldPosition);
}

float TKZGoalGraphFinder::EstimateCost(TKZGoalNode* node, TKZGoalNode* goal) {
  // Uses the same straight-line measure as the edge cost, so while positions stand still the
  // estimate cannot exceed the cost of a real path, apart from rounding.
  return Distance(node->worldPosition, goal->worldPosition);
}

void TKZGoalGraphSolution::DebugDraw(TREDebugRenderer* renderer, uint32_t colour, int32_t first) {
  if (!renderer) return;
  constexpr int32_t kSegments = 12;
  constexpr float kRadius = 1.5f;
  for (int32_t i = first < 0 ? 0 : first; i < GetNodeCount(); ++i) {
    const TEVector3 c = GetNode(i)->worldPosition;
    // Three great circles stand for the sphere.
    for (int32_t s = 0; s < kSegments; ++s) {
      // Each step spans 30 degrees: step 0 in the first circle runs from (1.5, 0) to about (1.3,
      // 0.75) around the centre.
      const float a0 = 6.2831855f * static_cast<float>(s) / kSegments;
      const float a1 = 6.2831855f * static_cast<float>(s + 1) / kSegments;
      const float c0 = std::cos(a0) * kRadius, s0 = std::sin(a0) * kRadius;
      const float c1 = std::cos(a1) * kRadius, s1 = std::sin(a1) * kRadius;
      renderer->DrawLine({c.x + c0, c.y + s0, c.z}, {c.x + c1, c.y + s1, c.z}, colour, 0);
      renderer->DrawLine({c.x + c0, c.y, c.z + s0}, {c.x + c1, c.y, c.z + s1}, colour, 0);
      renderer->DrawLine({c.x, c.y + c0, c.z + s0}, {c.x, c.y + c1, c.z + s1}, colour, 0);
    }
  }
  // Nodes and edges are indexed separately, each loop bounded by its own count, and a negative
  // first starts both at 0.
  for (int32_t i = first < 0 ? 0 : first; i < edges.GetCount(); ++i) {
    TKZGoalEdge* edge = edges[i];
    renderer->DrawLine(edge->Source()->worldPosition, edge->Target()->worldPosition, colour, 0);
  }
}
