/*
 * Implements the larger list operations of the movement grid and turns nodes, cells or the
 * surroundings of a point into weighted move targets. The lists rest on one growable array, and
 * single appends take their next capacity from the growth rule here. The targets go on to the path
 * search, which steers towards the first one it accepts when its settings give no direction, so
 * their order matters. The last function places a free point on a nearby node.
 */
#include "kz/Grid/KZMoveLists.h"

#include <limits>
#include <utility>
#include <vector>

#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZNodeFilter.h"

// From an empty list the capacities run 4, 8, 12, 28, 44, 60, 76, 95; the last is 76 + 76 / 4.
int32_t GrowListCapacity(int32_t capacity) {
  if (capacity <= 8) return capacity + 4;
  if (capacity <= 64) return capacity + 16;
  return capacity + capacity / 4;
}

int32_t TKZNodeList::Find(const TKZNode& node) const {
  for (int32_t i = nodes.GetCount() - 1; i >= 0; --i) {
    if (nodes[i] == node) return i;
  }
  return -1;
}

void TKZNodeList::Reverse() {
  for (int32_t i = 0, j = nodes.GetCount() - 1; i < j; ++i, --j) std::swap(nodes[i], nodes[j]);
}

void TKZNodeList::ReplaceRange(int32_t index, int32_t length, const TKZNodeList& with) {
  const int32_t count = nodes.GetCount();
  // An index equal to the count is allowed and appends; a bad index or a negative length leaves
  // the list as it was.
  if (index < 0 || index > count || length < 0) return;
  if (length > count - index) length = count - index;
  // The entries behind the range are copied out first, because the new entries are written over
  // their slots. `with` must be another list, as this one is cut short before `with` is read.
  std::vector<TKZNode> tail;
  for (int32_t i = index + length; i < count; ++i) tail.push_back(nodes[i]);
  nodes.RemoveRange(index, count - index);
  for (int32_t i = 0; i < with.GetCount(); ++i) nodes.Append(with[i]);
  for (const TKZNode& node : tail) nodes.Append(node);
}

void InitMoveTargetPoint(TKZMoveTargetPoint* point) { *point = TKZMoveTargetPoint(); }

void SetMoveTargetPointLocation(const TEVector3& position, const TKZNode& node, TKZMoveTargetPoint* point) {
  point->node = node;
  point->x = position.x;
  point->y = position.y;
  point->z = position.z;
}

void TKZMoveTargetList::Swap(int32_t i, int32_t j) {
  if (i < 0 || i >= points.GetCount() || j < 0 || j >= points.GetCount()) return;
  std::swap(points[i], points[j]);
}

int32_t TKZMoveTargetList::FindNode(const TKZNode& node) const {
  for (int32_t i = points.GetCount() - 1; i >= 0; --i) {
    if (points[i].node == node) return i;
  }
  return -1;
}

TKZMoveSystemTarget* TKZMoveSystemTargetList::Add(const TKZMoveTargetPoint& point, const TKZCellRef& cell) {
  TKZMoveSystemTarget target;
  target.point = point;
  target.cell = cell;
  return targets.Append(target);
}

int32_t TKZMoveSystemTargetList::FindNode(const TKZNode& node) const {
  for (int32_t i = 0; i < targets.GetCount(); ++i) {
    if (targets[i].point.node == node) return i;
  }
  return -1;
}

int32_t NodeTargetPosition(const TKZNode& node, const TKZNodeManager* nodes, TKZNode* outNode,
                           TEVector3* outPosition) {
  *outNode = node;
  // outNode is already written at this point, even when the position lookup fails.
  return nodes->GetNodePosition(node, outPosition) < 0 ? -1 : 0;
}

namespace {
void AddNodeTarget(TKZMoveTargetList* targets, const TKZNodeManager* nodes, const TKZNode& node) {
  TEVector3 p;
  // Nodes without a position are skipped silently, so the list may grow by less than the input's
  // count.
  if (nodes->GetNodePosition(node, &p) < 0) return;
  TKZMoveTargetPoint point;
  SetMoveTargetPointLocation(p, node, &point);
  point.primary = 1;
  point.weight = 1.0f;
  targets->Add(point);
}
}  // namespace

void AddNodesAsTargets(TKZMoveTargetList* targets, const TKZNodeManager* nodes, const TKZNodeList& list) {
  for (int32_t i = 0; i < list.GetCount(); ++i) AddNodeTarget(targets, nodes, list[i]);
}

void AddCellsAsTargets(TKZMoveTargetList* targets, const TKZNodeManager* nodes, const TKZMoveNodeList& list) {
  for (int32_t i = 0; i < list.GetCount(); ++i) AddNodeTarget(targets, nodes, TKZMoveSystem::NodeOfCell(list.cells[i]));
}

// Adds to `targets` without emptying it, so 0 can also come from entries that were there before.
// The weight is minus the squared distance: a node 3 m away gets -9, and an inner radius of 2
// skips squared distances below 4.
int32_t TKZNodeManager::CollectMoveTargets(const TKZMoveTargetQuery& query, TKZMoveTargetList* targets) const {
  struct Collect {
    const TKZMoveTargetQuery* query;
    TKZMoveTargetList* targets;
    float inner2;
    float bestWeight;
    int32_t best;
  } c{&query, targets, query.innerRadius * query.innerRadius, -std::numeric_limits<float>::infinity(), -1};
  VisitNodesInRadius(
      query.point, query.outerRadius,
      [](const TKZNode& node, const TEVector3& p, void* user) {
        auto* c = static_cast<Collect*>(user);
        const TEVector3& q = c->query->point;
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (c->inner2 > 0.0f && d < c->inner2) return;
        TKZMoveTargetPoint point;
        SetMoveTargetPointLocation(p, node, &point);
        point.primary = c->query->primary && *c->query->primary == node ? 1 : 0;
        point.weight = -d;
        c->targets->Add(point);
        // The first node beats minus infinity; at equal distance the earlier one stays. The index
        // counts from the start of the whole list, older entries included.
        if (-d > c->bestWeight) {
          c->bestWeight = -d;
          c->best = c->targets->GetCount() - 1;
        }
      },
      &c, nullptr);
  // The nearest node goes to the front, where TKZMoveSearch::Search looks for its default
  // heuristic goal.
  if (c.best >= 0) targets->Swap(c.best, 0);
  return targets->GetCount() > 0 ? 0 : -1;
}

int32_t SnapPointToNode(const TEVector3& point, const TKZNodeManager* nodes, TKZGenericNodeFilter* filter,
                        TKZSnappedPoint* out) {
  // When BeginSearch fails, EndSearch is not called. After a successful start it runs whatever the
  // query gave, and its failure turns a found node into -1.
  if (filter && filter->BeginSearch() < 0) return -1;
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  query.point = point;
  query.radius = 2.0f;
  query.highestY = point.y + 0.5f;
  query.filter = filter;
  int32_t result = nodes->SearchNearestNode(query, &out->node);
  if (filter) {
    const int32_t end = filter->EndSearch();
    if (result >= 0 && end < 0) result = end;
  }
  if (result < 0) return -1;
  if (out->node.layer >= TKZNodeManager::kFirstWalkPlaneLayer) {
    return nodes->PlaneWorldToLocal(out->node.layer, &out->point, point) < 0 ? -1 : 0;
  }
  // Node n spans n * 0.5 to n * 0.5 + 0.5. For n = 3 that is 1.5 to 2.0, so 2.3 becomes 2.0 and
  // 1.2 becomes 1.5.
  auto clamp = [](float v, int32_t n) {
    const float lo = static_cast<float>(n) * 0.5f;
    return v < lo ? lo : (v > lo + 0.5f ? lo + 0.5f : v);
  };
  out->point = TEVector3{clamp(point.x, out->node.x), point.y, clamp(point.z, out->node.z)};
  return 0;
}
