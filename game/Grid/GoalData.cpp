/*
 * Ties the goal meta graph to game data and finds the jump or tunnel edge ahead of a mover.
 * SetupGoalMetaData stores node records and edge filters under their meta ids, and CanUseLink
 * reads the filters back. BuildMoveLinks gives each usable jump or tunnel direction a start shape
 * in the frame of its source's layer; FindMoveLinkAhead brings the mover into the same frame to
 * compare. Goal nodes and goal edges must be attached to the meta graph before the links are
 * built. UpdateWallEdges maintains the wall flag that CanUseLink checks.
 */
#include "game/Grid/GoalData.h"

#include <cmath>

#include "base/Storage/EObjectCopy.h"
#include "base/System/EHooks.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Grid/GoalNodes.h"
#include "game/Grid/WalkPlaneFilters.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/KZWorld.h"

TGoalData::TGoalData() = default;
TGoalData::~TGoalData() = default;

// Pointers handed out by the two Find methods become invalid here. Nodes that setup disabled stay
// disabled.
void TGoalData::Clear() {
  filters.clear();
  nodes.clear();
}

const TEntityFilter* TGoalData::FindFilterOfEdge(int32_t metaEdgeId) const {
  auto it = filters.find(metaEdgeId);
  return it == filters.end() ? nullptr : it->second.As<TEntityFilter>();
}

// A record that is found can still have a null goal node or a null entity.
const TGoalNodeRecord* TGoalData::FindNodeRecord(int32_t metaNodeId) const {
  auto it = nodes.find(metaNodeId);
  return it == nodes.end() ? nullptr : &it->second;
}

// Nodes come first: each one with game data gets a record, and its entity, if named, is told about
// its goal node. Then each edge with filter criteria gets its own filter. Repeated ids overwrite
// the earlier entry.
void SetupGoalMetaData(TKZGoalMetaGraph* meta, TGoalData* data, TKZWorld* world, TKZGoalGraph* graph) {
  if (!meta || !data) return;
  for (int32_t i = 0; i < meta->nodeFactory.GetCount(); ++i) {
    TEObject* item = meta->nodeFactory.GetItem(i);
    if (!item || !item->IsKindOf(TKZGoalBaseMetaNode::kClassId)) continue;
    auto* node = static_cast<TKZGoalBaseMetaNode*>(item);
    auto* extra = node->extraData.As<TGoalMetaNodeExtraData>();
    if (!extra || !extra->IsKindOf(TGoalMetaNodeExtraData::kClassId)) continue;
    // Created before the entity is looked at, so a node that names no entity (-1) still has a
    // record with its goal node.
    TGoalNodeRecord& record = data->nodes[node->id];
    record.node = graph ? graph->FindNodeByMetaId(node->id) : nullptr;
    if (extra->entityId == -1) continue;
    record.entity = world ? world->GetEntityManager().FindEntityById(extra->entityId) : nullptr;
    // An entity is named but can't be found, also when there is no world: both the goal node and
    // the meta node are switched off, and the record stays without an entity.
    if (!record.entity) {
      if (record.node) record.node->enabled = 0;
      node->enabled = 0;
      continue;
    }
    TENotifyMessage message;
    message.sender = nullptr;
    message.code = kGoalNodeOfEntityMessage;
    // The goal node travels as a plain word and is 0 when the graph has no match, so a receiver
    // must allow for that.
    message.words[0] = reinterpret_cast<intptr_t>(record.node);
    record.entity->Notify(&message);
  }
  for (int32_t i = 0; i < meta->edgeFactory.GetCount(); ++i) {
    TEObject* item = meta->edgeFactory.GetItem(i);
    if (!item || !item->IsKindOf(TGoalMetaEdge::kClassId)) continue;
    auto* edge = static_cast<TGoalMetaEdge*>(item);
    // Edges without criteria get no entry. CanUseLink refuses an edge flagged as filtered that has
    // no entry, so flag and entry have to agree.
    if (edge->filter.HasNoCriteria()) continue;
    TERef copy;
    copy.Adopt(new TEntityFilter);
    auto* filter = copy.As<TEntityFilter>();
    if (!filter) continue;
    CopyObject(filter, &edge->filter);
    // Has to follow the copy, so that the new filter starts without cached answers.
    filter->ResetCache();
    data->filters[edge->id] = copy;
  }
}

// BuildMoveLinks only appends, so a rebuild needs this first or the links appear twice. The node
// manager pointer is kept.
void TMoveLinks::Clear() {
  jumpLinks.clear();
  tunnelLinks.clear();
}

namespace {

// The result points into the vector and holds only until the list changes.
const TMoveLink* FindLinkOfEdge(const std::vector<TMoveLink>& list, const TKZGoalEdge* edge) {
  for (const TMoveLink& link : list)
    if (link.edge == edge) return &link;
  return nullptr;
}

// The source meta node's start shape in its anchor frame.
bool FillStart(TMoveLink* link, const TKZGoalBaseMetaNode* source, const TKZNodeManager* nodes) {
  link->layer = source->anchor.layer;
  // Layers from 128 up are dynamic walk planes. Storing the shape in the plane's own frame keeps
  // it right while the plane moves; without a node manager it stays in world coordinates.
  const bool plane = link->layer >= 128;
  auto toFrame = [&](const TEVector3& world, TEVector3* out) {
    *out = world;
    if (plane && nodes) nodes->PlaneWorldToLocal(link->layer, out, world);
  };
  if (source->IsKindOf(TKZSphereGoalMetaNode::kClassId)) {
    const auto* sphere = static_cast<const TKZSphereGoalMetaNode*>(source);
    link->kind = TMoveLink::kSphere;
    toFrame(sphere->centre, &link->centre);
    link->radius = sphere->radius;
    return true;
  }
  if (source->IsKindOf(TKZBoxGoalMetaNode::kClassId)) {
    const auto* box = static_cast<const TKZBoxGoalMetaNode*>(source);
    link->kind = TMoveLink::kBox;
    link->box = box->box.box;
    toFrame(box->box.box.centre, &link->box.centre);
    if (plane && nodes) {
      // The conversion takes points, but an axis is a direction. Subtracting the converted origin
      // removes the plane's offset: if the plane sits at x = 10 unrotated, the origin becomes -10
      // and the tip of (1, 0, 0) becomes -9, which leaves 1.
      for (TEVector3& axis : link->box.axes) {
        TEVector3 origin, tip;
        nodes->PlaneWorldToLocal(link->layer, &origin, {0.0f, 0.0f, 0.0f});
        nodes->PlaneWorldToLocal(link->layer, &tip, axis);
        axis = {tip.x - origin.x, tip.y - origin.y, tip.z - origin.z};
      }
    }
    return true;
  }
  // Other node kinds have no start shape, and BuildMoveLinks then drops the link.
  return false;
}

}  // namespace

const TMoveLink* TMoveLinks::FindJumpLinkOfEdge(const TKZGoalEdge* edge) const {
  return FindLinkOfEdge(jumpLinks, edge);
}

const TMoveLink* TMoveLinks::FindTunnelLinkOfEdge(const TKZGoalEdge* edge) const {
  return FindLinkOfEdge(tunnelLinks, edge);
}

void BuildMoveLinks(TMoveLinks* links, TKZGoalMetaGraph* meta, const TKZNodeManager* nodes) {
  if (!links || !meta) return;
  links->nodes = nodes;
  for (int32_t i = 0; i < meta->edgeFactory.GetCount(); ++i) {
    TEObject* item = meta->edgeFactory.GetItem(i);
    if (!item || !item->IsKindOf(TKZGoalMetaEdge::kClassId)) continue;
    auto* edge = static_cast<TKZGoalMetaEdge*>(item);
    const uint32_t flags = edge->link.flags;
    if (!(flags & (kGoalEdgeJumpOnly | kGoalEdgeTunnelOnly))) continue;
    if (!edge->first || !edge->second || !edge->first->goalNode || !edge->second->goalNode) continue;
    if (!edge->first->goalNode->enabled || !edge->second->goalNode->enabled) continue;
    // Type 0 runs both ways, 1 from first to second, 2 from second to first. Type 0 can therefore
    // yield two links, each with the start shape of its own source.
    if (edge->type < 0 || edge->type > 2) continue;
    // An edge with both flags goes to the jump list; GetLinkKind gives jump the same precedence.
    std::vector<TMoveLink>& list = (flags & kGoalEdgeJumpOnly) ? links->jumpLinks : links->tunnelLinks;
    const int32_t count = edge->type == 0 ? 2 : 1;
    for (int32_t index = 0; index < count; ++index) {
      // The source end, and the goal edge that leaves it (first to second is
      // goal edge 0, second to first goal edge 1).
      const bool fromSecond = edge->type == 2 || (edge->type == 0 && index == 1);
      TMoveLink link;
      link.edge = edge->goalEdges[fromSecond ? 1 : 0];
      // One direction may lack a goal edge while the other has one, so only this link is skipped.
      if (!link.edge) continue;
      if (!FillStart(&link, fromSecond ? edge->second : edge->first, nodes)) continue;
      list.push_back(link);
    }
  }
}

int32_t GetLinkKind(const TMoveLink& link) {
  if (!link.edge) return 0;
  if (link.edge->flags & kGoalEdgeJumpOnly) return 1;
  if (link.edge->flags & kGoalEdgeTunnelOnly) return 2;
  return 0;
}

namespace {

// Falls back to the world's y axis for static layers and for planes that can't be found.
TEVector3 UpAt(const TKZNode& node, TKZWorld* world) {
  if (node.layer >= 128 && world)
    if (const TKZDynamicWalkPlane* plane = world->GetDynamicWalkPlanes().FindPlane(node.layer))
      return plane->GetUpVector();
  return {0.0f, 1.0f, 0.0f};
}

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The point must already be in the link's frame. A point exactly on the surface counts as inside;
// box extents are measured from the centre, so they are half sizes.
bool Holds(const TMoveLink& link, const TEVector3& p) {
  if (link.kind == TMoveLink::kSphere) {
    const TEVector3 d = {p.x - link.centre.x, p.y - link.centre.y, p.z - link.centre.z};
    return Dot(d, d) <= link.radius * link.radius;
  }
  const TEVector3 d = {p.x - link.box.centre.x, p.y - link.box.centre.y, p.z - link.box.centre.z};
  for (int32_t i = 0; i < 3; ++i)
    if (std::fabs(Dot(d, link.box.axes[i])) > link.box.extents[i]) return false;
  return true;
}

}  // namespace

// The unit direction from source to target, flattened onto the source's plane. For an offset of
// (3, 4, 0) with y up, the 4 is removed and (1, 0, 0) remains. A link straight up has no flat
// direction and gives zero.
TEVector3 GetLinkDirection(const TMoveLink& link, const TKZNodeManager* nodes) {
  if (!link.edge) return {0.0f, 0.0f, 0.0f};
  const TKZGoalNode* source = link.edge->Source();
  const TKZGoalNode* target = link.edge->Target();
  TEVector3 d = {target->worldPosition.x - source->worldPosition.x, target->worldPosition.y - source->worldPosition.y,
                 target->worldPosition.z - source->worldPosition.z};
  TEVector3 up = {0.0f, 1.0f, 0.0f};
  if (source->anchor.layer >= 128 && nodes) {
    TEVector3 origin, tip;
    // The plane's up is used only if both conversions succeed; otherwise the world's y axis stays.
    if (nodes->PlaneLocalToWorld(source->anchor.layer, &origin, {0.0f, 0.0f, 0.0f}) == 0 &&
        nodes->PlaneLocalToWorld(source->anchor.layer, &tip, {0.0f, 1.0f, 0.0f}) == 0)
      up = {tip.x - origin.x, tip.y - origin.y, tip.z - origin.z};
  }
  const float along = Dot(d, up);
  d = {d.x - up.x * along, d.y - up.y * along, d.z - up.z * along};
  const float length = std::sqrt(Dot(d, d));
  // Written as a negation so that a length that is not a number also ends here instead of in the
  // division.
  if (!(length > 0.0f)) return {0.0f, 0.0f, 0.0f};
  return {d.x / length, d.y / length, d.z / length};
}

bool CanUseLink(const TLinkMover& mover, const TMoveLink& link, bool jumpLink, const TGoalData* data) {
  const TKZGoalEdge* edge = link.edge;
  if (!edge || !edge->enabled || !edge->Source()->enabled || !edge->Target()->enabled) return false;
  if ((edge->flags & kGoalEdgeWall) && !mover.canMoveOnWalls) return false;
  if (edge->flags & kGoalEdgeHasEntityFilter) {
    // A filtered edge stays closed when the data or its filter is missing.
    const TEntityFilter* filter = data ? data->FindFilterOfEdge(edge->metaId) : nullptr;
    if (!filter || !filter->Accepts(mover.character)) return false;
  }
  if (jumpLink && (edge->flags & kGoalEdgeLongJumpOnly) && !mover.canLongJump) return false;
  return true;
}

// Returns the first match in list order, not the nearest: the mover must stand in the start shape,
// be allowed to use the link and want to go roughly its way.
const TMoveLink* FindMoveLinkAhead(const TLinkMover& mover, const TEVector3& desired, const TMoveLinks& links,
                                   const TGoalData* data, TKZWorld* world) {
  TEVector3 p = mover.position;
  if (mover.node.layer >= 128 && links.nodes) links.nodes->PlaneWorldToLocal(mover.node.layer, &p, mover.position);
  const TEVector3 up = UpAt(mover.node, world);
  const float along = Dot(up, desired);
  const TEVector3 flat = {desired.x - up.x * along, desired.y - up.y * along, desired.z - up.z * along};
  if (flat.x == 0.0f && flat.y == 0.0f && flat.z == 0.0f) return nullptr;
  auto search = [&](const std::vector<TMoveLink>& list, bool jump) -> const TMoveLink* {
    for (const TMoveLink& link : list) {
      // Links on different static layers are all considered, but once a dynamic plane is involved
      // the layers must be equal, because the coordinates belong to that plane's frame.
      if ((link.layer >= 128 || mover.node.layer >= 128) && link.layer != mover.node.layer) continue;
      if (!Holds(link, p)) continue;
      if (!CanUseLink(mover, link, jump, data)) continue;
      // The flattened wish isn't normalised, so its length counts. At length 1 the limit is 60
      // degrees off the link's direction; at 0.5 or less no link can pass.
      if (Dot(GetLinkDirection(link, links.nodes), flat) > 0.5f) return &link;
    }
    return nullptr;
  };
  // Jump links win over tunnel links when the mover can use both.
  if (mover.canJump)
    if (const TMoveLink* link = search(links.jumpLinks, true)) return link;
  return mover.canTunnel ? search(links.tunnelLinks, false) : nullptr;
}

namespace {
// One lookup for the whole program; while it is null, callers get an empty record set.
TWorldGoalRecordsLookup g_goalRecordsLookup = nullptr;
}  // namespace

void SetWorldGoalRecordsLookup(TWorldGoalRecordsLookup lookup) { g_goalRecordsLookup = lookup; }
VT_HOOK("SetWorldGoalRecordsLookup", g_goalRecordsLookup != nullptr)

TWorldGoalRecords GetWorldGoalRecords(TKZWorld* world) {
  return g_goalRecordsLookup && world ? g_goalRecordsLookup(world) : TWorldGoalRecords{};
}

void UpdateWallEdges(TKZGoalGraph* graph, TKZWorld* world, float threshold) {
  if (!graph) return;
  // Evaluated anew for each moving edge, since planes can tilt. One end on a wall is enough, and
  // the flag is also cleared, or an edge would stay shut to movers without wall movement after its
  // plane levels out.
  for (TKZGoalEdge* edge : graph->movingEdges) {
    const bool wall = IsWallPlaneNode(edge->Source()->anchor, world, threshold) ||
                      IsWallPlaneNode(edge->Target()->anchor, world, threshold);
    if (wall) {
      edge->flags |= kGoalEdgeWall;
    } else {
      edge->flags &= ~static_cast<uint32_t>(kGoalEdgeWall);
    }
  }
}
