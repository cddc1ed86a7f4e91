/*
 * Turns goal node components of entities, and the edges between meta nodes, into entries of the
 * map's meta graph that can be edited, stored and switched on or off. A component resource creates
 * a sphere or box meta node, tags it with the entity id and component index, and anchors it to a
 * nearby grid node. The live component later finds that meta node again by the same two ids, so
 * the tag must be written before the search can succeed. Entering and leaving the world then
 * toggles the meta node together with its goal node, and a place message runs the resource's
 * configuration again. Edges keep their traversal rules as bits in the link's flag word, with the
 * entity filter beside them.
 */
#include "game/Grid/GoalNodes.h"

#include "game/Grid/GoalSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

namespace {

// Compared with an edge's maximum distance to tell whether the "Enabled" property is offered.
constexpr float kInfinity = __builtin_huge_valf();
// Search radius for the anchor around a placed point. It does not grow with the node's own size: a
// sphere of radius 10 still needs a grid node within 2 of its centre.
constexpr float kPlaceRadius = 2.0f;

// The set rules: a value below the bound, or not a number, is stored as the
// bound.
float AtLeast(float v, float low) { return v >= low ? v : low; }
// Both ends are inclusive, and a value that is not a number fails the first comparison and becomes
// the low bound. With bounds 0.5 and 10, 12 gives 10 and 0.2 gives 0.5.
float Within(float v, float low, float high) { return v >= low ? (v <= high ? v : high) : low; }

// A bool property over bits of a flag word.
bool FlagProperty(TEPropertyAnswer& answer, const char* name, const char* description, uint32_t* flags,
                  uint32_t bit, bool* set) {
  // False means the request is not for this property, and the set flag is then left untouched.
  // That is why callers test the return value before the flag.
  if (!answer.Declare(name, description, kPropertyTypeBool)) return false;
  if (answer.IsGet()) {
    // A read is answered here from the bit. A write only raises the set flag and leaves the word
    // alone, because some bits must be changed through setters with side effects.
    answer.SetWord((*flags & bit) ? 1 : 0);
    *set = false;
  } else {
    *set = true;
  }
  answer.Answered();
  return true;
}

// Goes from entity to world to map and gives null as soon as one of them is missing. The graph
// belongs to the map, so the pointer is good only as long as the map is.
TKZGoalMetaGraph* MetaGraphOf(TKZEntity* entity) {
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  TKZMap* map = world ? world->GetMap() : nullptr;
  return map ? &map->GetGoalGraph() : nullptr;
}

TEVector3 Rotate(const TEQuaternion& q, const TEVector3& v) {
  TEVector3 out;
  QuaternionRotateVector(q, v, &out);
  return out;
}

// The accept callback of the placement: a node whose layer is in the list.
struct LayerList {
  // Layer ids allowed as anchors; an empty list allows every layer.
  std::vector<int32_t> layers;
};
// The user pointer is the list on PlaceMetaNode's stack, so the query must not be used after that
// method returns.
bool AcceptListedLayer(const TKZNode& node, const TEVector3&, void* user) {
  const auto* list = static_cast<const LayerList*>(user);
  return list->layers.empty() || std::find(list->layers.begin(), list->layers.end(), node.layer) != list->layers.end();
}

}  // namespace

// --- Meta edge -------------------------------------------------------------------

TGoalMetaEdge::TGoalMetaEdge() { filter.SetAcceptAll(); }

void TGoalMetaEdge::SerializeFields(TEStorageStream* stream) {
  TKZGoalMetaEdge::SerializeFields(stream);
  stream->SerializeEmbedded(&filter, this, 22);
}

// Jump-only and tunnel-only exclude each other. Turning one on clears the other through its
// setter, and the off branch never calls back, so the mutual calls end after one step. Turning a
// rule on also enables the edge; turning it off leaves the enabled state as it was.
void TGoalMetaEdge::SetJumpOnly(bool on) {
  if (on == ((link.flags & kGoalEdgeJumpOnly) != 0)) return;
  if (on) {
    link.flags |= kGoalEdgeJumpOnly;
    enabled = 1;
    SetTunnelOnly(false);
  } else {
    // Long-jump-only has meaning only on a jump-only edge, so both bits go together.
    link.flags &= ~(kGoalEdgeJumpOnly | kGoalEdgeLongJumpOnly);
  }
}

void TGoalMetaEdge::SetTunnelOnly(bool on) {
  if (on == ((link.flags & kGoalEdgeTunnelOnly) != 0)) return;
  if (on) {
    link.flags |= kGoalEdgeTunnelOnly;
    enabled = 1;
    SetJumpOnly(false);
  } else {
    link.flags &= ~kGoalEdgeTunnelOnly;
  }
}

void TGoalMetaEdge::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZGoalMetaEdge::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  const struct {
    const char* name;
    const char* description;
    uint32_t bit;
  } plain[] = {
      {"Fire Blocked", "If this is set to true then the edge can only be travelled by fire proof creatures",
       kGoalEdgeFireBlocked},
      {"Poison Blocked", "If this is set to true then the edge can only be travelled by poison proof creatures",
       kGoalEdgePoisonBlocked},
      {"Shallow Water Blocked",
       "If this is set to true then the edge can only be travelled by shallow water proof creatures",
       kGoalEdgeShallowWaterBlocked},
      {"Deep Water Blocked", "If this is set to true then the edge can only be travelled by deep water proof creatures",
       kGoalEdgeDeepWaterBlocked},
      {"Ground Blocked", "If this is set to true then the edge can only be travelled by ground walking creatures",
       kGoalEdgeGroundBlocked},
  };
  bool set = false;
  // The flag word changes only on a write; a read was already answered inside FlagProperty.
  for (const auto& p : plain)
    if (FlagProperty(answer, p.name, p.description, &link.flags, p.bit, &set) && set)
      link.flags = answer.Word() ? (link.flags | p.bit) : (link.flags & ~p.bit);
  // Jump and tunnel writes go through the setters, not straight to the bits, so that the opposite
  // rule is cleared and the edge is enabled.
  if (FlagProperty(answer, "Jump Only", "If this is set to true then the edge can only be travelled by jumping",
                   &link.flags, kGoalEdgeJumpOnly, &set) &&
      set)
    SetJumpOnly(answer.Word() != 0);
  if (FlagProperty(answer, "Tunnel Only", "If this is set to true then the edge can only be travelled by tunneling",
                   &link.flags, kGoalEdgeTunnelOnly, &set) &&
      set)
    SetTunnelOnly(answer.Word() != 0);
  if (FlagProperty(answer, "Transportables Blocked",
                   "True will block transportables to use the edge; false will let them pass.", &link.flags,
                   kGoalEdgeTransportablesBlocked, &set) &&
      set)
    link.flags = answer.Word() ? (link.flags | kGoalEdgeTransportablesBlocked)
                               : (link.flags & ~kGoalEdgeTransportablesBlocked);
  answer.Object("Entity Filter", "Filter to control who can and can't through this link", &filter);
  // A write to this property is answered but stores nothing.
  if (answer.Declare("[READONLY] Current Distance", "Current distance between the two nodes", kPropertyTypeFloat)) {
    if (answer.IsGet()) answer.SetWord(PropertyWordFromFloat(GetCurrentDistance()));
    answer.Answered();
  }
  // Read after the setters above, so the conditional properties follow the rules as this request
  // left them.
  const bool jumpOnly = (link.flags & kGoalEdgeJumpOnly) != 0;
  const bool tunnelOnly = (link.flags & kGoalEdgeTunnelOnly) != 0;
  if ((jumpOnly && (link.maxDistance == kInfinity || link.maxDistance < 0.0f)) || tunnelOnly || forced)
    answer.Bool("Enabled", "Is the edge currently enabled?", &enabled);
  // Offered only while the edge is jump-only, matching SetJumpOnly, which drops this bit along
  // with the jump bit.
  if (jumpOnly &&
      FlagProperty(answer, "Long Jump Only",
                   "If this is set to true then the edge can only be travelled by using a long range jump",
                   &link.flags, kGoalEdgeLongJumpOnly, &set) &&
      set)
    link.flags = answer.Word() ? (link.flags | kGoalEdgeLongJumpOnly) : (link.flags & ~kGoalEdgeLongJumpOnly);
}

// The filter bit is brought up to date before the base builds, so the base works with flags that
// match the filter as it is now, whatever was stored or edited earlier.
void TGoalMetaEdge::BuildGoalEdges(TKZGoalGraph* graph, TKZGoalMetaGraph* metaGraph) {
  if (filter.HasNoCriteria())
    link.flags &= ~kGoalEdgeHasEntityFilter;
  else
    link.flags |= kGoalEdgeHasEntityFilter;
  TKZGoalMetaEdge::BuildGoalEdges(graph, metaGraph);
}

uint32_t TGoalMetaEdge::GetDebugColour() const {
  // A disabled jump or tunnel edge falls through to the base's colour, so these colours also show
  // that the edge is enabled.
  if ((link.flags & kGoalEdgeJumpOnly) && enabled)
    return (link.flags & kGoalEdgeLongJumpOnly) ? 0xFF00FF00u : 0xFF00FFFFu;
  if ((link.flags & kGoalEdgeTunnelOnly) && enabled) return 0xFF00FF66u;
  return TKZGoalMetaEdge::GetDebugColour();
}

void TGoalMetaNodeExtraData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The defaults here equal the member initialisers in the class; change both together.
  stream->SerializeByteDefault(linked, 0, 10);
  stream->SerializeIntDefault(entityId, -1, 11);
  stream->SerializeIntDefault(componentId, -1, 12);
  stream->SerializeByteDefault(componentFlag, 0, 13);
}

// --- Component resources -----------------------------------------------------------

void TGoalNodeComponentR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeFloatDefault(autoLinkDistance, 0.0f, 30);
  stream->SerializeByteDefault(onlyLocalWalkplanes, 1, 31);
}

void TGoalNodeComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Auto Link Distance", "Distance at which this component's node should link to other component "
                                           "created nodes",
                     kPropertyTypeFloat)) {
    // A negative distance or one that is not a number is stored as 0.
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(autoLinkDistance));
    else
      autoLinkDistance = AtLeast(FloatFromPropertyWord(answer.Word()), 0.0f);
    answer.Answered();
  }
  answer.Bool("Only Local Walkplanes", "Should the goal node only lock to nodes on walk planes owned by the entity?",
              &onlyLocalWalkplanes);
}

HRESULT TGoalNodeComponentR::CreateComponent(TERef& out) {
  out.Adopt(new TGoalNodeComponentE);
  return out ? 0 : -1;
}

void TGoalNodeComponentR::GetTypeText(TEString& out) { out.Assign(""); }

// The plain component has no shape and so creates nothing; the sphere and box types override this.
TKZGoalBaseMetaNode* TGoalNodeComponentR::CreateMetaNode(TKZGoalMetaGraph*) { return nullptr; }

// Writes the tag that FindMetaNode matches: the linked flag, entity id and component index. Extra
// data of the right class is reused, anything else is replaced. Without an entity the id is -1 and
// the layer 0.
void TGoalNodeComponentR::LinkMetaNode(TKZGoalBaseMetaNode* node, TKZLocalEntity* entity) {
  if (!node->extraData || !node->extraData->IsKindOf(TGoalMetaNodeExtraData::kClassId))
    node->extraData.Adopt(new TGoalMetaNodeExtraData);
  auto* extra = node->extraData.As<TGoalMetaNodeExtraData>();
  extra->linked = 1;
  extra->entityId = entity ? entity->id : -1;
  extra->componentId = index;
  extra->componentFlag = builtIn;
  node->layer = entity ? entity->layerId : 0;
}

// Only links, since without a shape there is no point to place. The sphere and box overrides link
// first and then call PlaceMetaNode.
void TGoalNodeComponentR::ConfigureMetaNode(TKZGoalBaseMetaNode* node, TKZLocalEntity* entity,
                                            TGoalNodeComponentE*) {
  if (node) LinkMetaNode(node, entity);
}

// Searches for the nearest accepted grid node and stores the point as an offset from it in the
// frame of the anchor's layer. Success needs a world, a hit within the radius and an address the
// meta node accepts; otherwise anchor and offset are reset and the node is disabled.
void TGoalNodeComponentR::PlaceMetaNode(TKZGoalBaseMetaNode* node, TKZLocalEntity* entity, const TEVector3& point) {
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  // The layers of the walk planes the entity owns (its walk-plane
  // components' planes), in ascending id.
  LayerList layers;
  // The list stays empty when the option is off or the entity owns no walk plane, and the search
  // then accepts every layer. An entity owning planes 3 and 7 can anchor only on those two.
  if (onlyLocalWalkplanes && world) {
    for (const auto& [id, ref] : world->GetDynamicWalkPlanes().GetPlanes()) {
      const auto* plane = ref.As<TKZDynamicWalkPlane>();
      if (plane && plane->ownerEntity == entity) layers.layers.push_back(id);
    }
  }
  const TKZNodeManager* nodes = world ? &world->GetNodeManagerObject() : nullptr;
  TKZNode found;
  bool placed = false;
  if (nodes) {
    TKZNodeSphereQuery query;
    InitNodeSphereQuery(&query);
    query.point = point;
    query.radius = kPlaceRadius;
    query.accept = &AcceptListedLayer;
    query.acceptUser = &layers;
    // Both calls report success as 0. The address is set only after a hit, because the found node
    // means nothing before that.
    placed = nodes->SearchNearestNode(query, &found) == 0 && node->SetNodeAddress(found, nodes) == 0;
    ResetNodeSphereQuery(&query);
  }
  if (placed) {
    TEVector3 anchorPosition;
    nodes->GetNodePosition(found, &anchorPosition);
    // The difference is taken in world axes and then rotated into the anchor plane's own axes. A
    // point at (5, 1, 0) with its anchor at (4, 0, 0) gives (1, 1, 0) before the rotation.
    const TEVector3 d = {point.x - anchorPosition.x, point.y - anchorPosition.y, point.z - anchorPosition.z};
    node->offset = d;
    nodes->PlaneRotateToLocal(found.layer, &node->offset, d);
    node->enabled = 1;
  } else {
    node->anchor = TKZNode{};
    node->offset = {0.0f, 0.0f, 0.0f};
    node->enabled = 0;
  }
  // The position is set even when no anchor was found, so a disabled node still sits where its
  // component asks.
  node->SetPosition(point);
}

void TGoalSphereNodeComponentR::SerializeFields(TEStorageStream* stream) {
  TGoalNodeComponentR::SerializeFields(stream);
  stream->SerializeFloatDefault(radius, 2.0f, 45);
  stream->SerializeVector3(offset, 46);
}

void TGoalSphereNodeComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TGoalNodeComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Radius", "Radius of the node", kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(radius));
    else
      radius = Within(FloatFromPropertyWord(answer.Word()), 0.5f, 10.0f);
    answer.Answered();
  }
  answer.Vector3("Offset", "Offset of the node from the object's center", &offset);
}

void TGoalSphereNodeComponentR::GetTypeText(TEString& out) { out.Assign("Sphere Goal Node"); }

// The new node has only its radius; link, position and anchor come from ConfigureMetaNode.
TKZGoalBaseMetaNode* TGoalSphereNodeComponentR::CreateMetaNode(TKZGoalMetaGraph* graph) {
  if (!graph) return nullptr;
  auto* node = static_cast<TKZSphereGoalMetaNode*>(
      graph->nodeFactory.CreateMetaObject(TKZSphereGoalMetaNode::kClassId));
  if (node) node->radius = radius;
  return node;
}

void TGoalSphereNodeComponentR::ConfigureMetaNode(TKZGoalBaseMetaNode* node, TKZLocalEntity* entity,
                                                  TGoalNodeComponentE*) {
  if (!node) return;
  LinkMetaNode(node, entity);
  // The radius is copied again on each configuration, so an edit to the resource reaches a node
  // that already exists.
  if (node->IsKindOf(TKZSphereGoalMetaNode::kClassId)) static_cast<TKZSphereGoalMetaNode*>(node)->radius = radius;
  // The offset is in the entity's frame: rotated first, then moved. With offset (1, 0, 0) and an
  // entity at (10, 0, 0) turned 180 degrees about Y, the point is (9, 0, 0). Without an entity the
  // offset itself is the point.
  TEVector3 point = offset;
  if (entity) {
    const TKZTransform& t = entity->GetWorldTransform();
    const TEVector3 r = Rotate(t.rotation, offset);
    point = {t.position.x + r.x, t.position.y + r.y, t.position.z + r.z};
  }
  PlaceMetaNode(node, entity, point);
}

TGoalBoxNodeComponentR::TGoalBoxNodeComponentR() {
  box.box.extents[0] = box.box.extents[1] = box.box.extents[2] = 1.0f;
  box.box.centre = {0.0f, 0.0f, 0.0f};
  // Fills the box axes as well as the angle, so a new box has a full orientation before anything
  // is loaded.
  SetRotationDegrees(0.0f);
}

// Keeps the stored angle and the box axes in step, so change the rotation through here. 0 degrees
// gives first and third axes (-1, 0, 0) and (0, 0, 1); 90 degrees stores about 1.5708 and gives
// about (0, 0, 1) and (1, 0, 0).
void TGoalBoxNodeComponentR::SetRotationDegrees(float degrees) {
  rotation = degrees * 0.0055555557f * 3.1415927f;
  const float c = std::cos(rotation), s = std::sin(rotation);
  box.box.axes[0] = {-c, 0.0f, s};
  box.box.axes[1] = {0.0f, 1.0f, 0.0f};
  box.box.axes[2] = {s, 0.0f, c};
}

void TGoalBoxNodeComponentR::SerializeFields(TEStorageStream* stream) {
  TGoalNodeComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&box, this, 45);
  stream->SerializeFloatDefault(rotation, 0.0f, 46);
}

void TGoalBoxNodeComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TGoalNodeComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Vector3("Offset", "Offset of the box from the center of the object", &box.box.centre);
  const struct {
    const char* name;
    const char* description;
    int32_t axis;
  } halves[] = {
      {"Half Width", "Half the width of the box", 0},
      {"Half Length", "Half the length of the box", 2},
      {"Half Height", "Half the height of the box", 1},
  };
  // Height maps to extent 1 because Y is the box's vertical axis; length is extent 2.
  for (const auto& h : halves) {
    if (!answer.Declare(h.name, h.description, kPropertyTypeFloat)) continue;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(box.box.extents[h.axis]));
    else
      box.box.extents[h.axis] = AtLeast(FloatFromPropertyWord(answer.Word()), 0.0f);
    answer.Answered();
  }
  // Shown and entered in degrees but held in radians, so a read converts back.
  if (answer.Declare("Rotation", "Rotate the box around the Y axis", kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(rotation * 180.0f / 3.1415927f));
    else
      SetRotationDegrees(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
}

void TGoalBoxNodeComponentR::GetTypeText(TEString& out) { out.Assign("Box Goal Node"); }

TKZGoalBaseMetaNode* TGoalBoxNodeComponentR::CreateMetaNode(TKZGoalMetaGraph* graph) {
  if (!graph) return nullptr;
  auto* node = static_cast<TKZBoxGoalMetaNode*>(graph->nodeFactory.CreateMetaObject(TKZBoxGoalMetaNode::kClassId));
  // This copy is still in the entity's frame; ConfigureMetaNode replaces it with the world-space
  // box.
  if (node) node->box.box = box.box;
  return node;
}

void TGoalBoxNodeComponentR::ConfigureMetaNode(TKZGoalBaseMetaNode* node, TKZLocalEntity* entity,
                                               TGoalNodeComponentE*) {
  if (!node) return;
  LinkMetaNode(node, entity);
  // Works on a copy, so the resource's box stays in the entity's frame and repeated configuration
  // does not add up the transform. Centre and axes are rotated, the centre is also moved, and the
  // half sizes stay as they are.
  TREOrientedBox placed = box.box;
  if (entity) {
    const TKZTransform& t = entity->GetWorldTransform();
    const TEVector3 c = Rotate(t.rotation, box.box.centre);
    placed.centre = {t.position.x + c.x, t.position.y + c.y, t.position.z + c.z};
    for (TEVector3& axis : placed.axes) axis = Rotate(t.rotation, axis);
  }
  if (node->IsKindOf(TKZBoxGoalMetaNode::kClassId)) static_cast<TKZBoxGoalMetaNode*>(node)->box.box = placed;
  PlaceMetaNode(node, entity, placed.centre);
}

// --- Live component --------------------------------------------------------------

bool TGoalNodeComponentE::FindMetaNode() {
  // The first hit is cached and not checked again. The pointer holds no reference, so the meta
  // node must outlive its use here.
  if (metaNode) return true;
  TKZGoalMetaGraph* graph = MetaGraphOf(entity);
  if (!graph || !entity || !resource) return false;
  // A linear scan over the factory, whose items need not be meta nodes, hence the class checks
  // before each cast.
  for (int32_t i = 0; i < graph->nodeFactory.GetCount(); ++i) {
    TEObject* item = graph->nodeFactory.GetItem(i);
    if (!item || !item->IsKindOf(TKZGoalBaseMetaNode::kClassId)) continue;
    auto* node = static_cast<TKZGoalBaseMetaNode*>(item);
    const TEObject* data = node->extraData.Get();
    if (!data || !data->IsKindOf(TGoalMetaNodeExtraData::kClassId)) continue;
    const auto* extra = static_cast<const TGoalMetaNodeExtraData*>(data);
    // Both ids must match, because one entity can carry several goal node components.
    if (extra->linked && extra->entityId == entity->id && extra->componentId == resource->index) {
      metaNode = node;
      return true;
    }
  }
  return false;
}

void TGoalNodeComponentE::EnterWorld() {
  TLocalEntityComponentE::EnterWorld();
  // The saved state starts as 1, so the first entry enables both nodes. Nothing changes when the
  // meta node has no goal node.
  if (FindMetaNode() && metaNode->goalNode) metaNode->goalNode->enabled = metaNode->enabled = savedEnabled;
}

void TGoalNodeComponentE::LeaveWorld() {
  TLocalEntityComponentE::LeaveWorld();
  // Uses only the cached meta node and does not search for one.
  if (!metaNode || !metaNode->goalNode) return;
  // Saved before the flags are cleared, or the next entry would restore 0. A goal node that was
  // disabled while in the world stays disabled after leaving and entering again.
  savedEnabled = metaNode->goalNode->enabled;
  metaNode->goalNode->enabled = 0;
  metaNode->enabled = 0;
}

void TGoalNodeComponentE::Notify(TENotifyMessage* message) {
  // The place message ends here even when a condition below fails, so the base never receives it.
  // Outside the world it has no effect.
  if (message && message->code == static_cast<int32_t>(kGoalNodePlaceMessage)) {
    if ((flags & kFlagInWorld) && resource && resource->IsKindOf(TGoalNodeComponentR::kClassId) && FindMetaNode() &&
        entity && entity->IsKindOf(TKZLocalEntity::kClassId))
      static_cast<TGoalNodeComponentR*>(resource)->ConfigureMetaNode(metaNode, static_cast<TKZLocalEntity*>(entity),
                                                                    this);
    return;
  }
  TLocalEntityComponentE::Notify(message);
}

// The component base class is registered ahead of the sphere and box types derived from it, and
// the goal search classes come last.
void RegisterGameGoalGraphClasses() {
  RegisterObjectClass<TGoalMetaEdge>();
  RegisterObjectClass<TGoalMetaNodeExtraData>();
  RegisterObjectClass<TGoalNodeComponentR>();
  RegisterObjectClass<TGoalSphereNodeComponentR>();
  RegisterObjectClass<TGoalBoxNodeComponentR>();
  RegisterObjectClass<TGoalNodeComponentE>();
  RegisterGameGoalSearchClasses();
}
