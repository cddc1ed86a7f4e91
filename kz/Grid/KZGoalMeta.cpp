/*
 * Holds the stored description of the goal graph, meta nodes (spheres and boxes) and the meta
 * edges between them, and turns it into the goal graph that is searched. Loading fills two
 * factories, hands each object its owner and resolves the edges' node ids to pointers.
 * BuildGoalGraph then has each meta node flood the move grid from its anchor and keep the cells
 * inside its shape, after which the meta edges connect the resulting goal nodes. Meta objects keep
 * pointers to what they built, so these must be forgotten whenever goal nodes or edges go away.
 * The rest serves editing: properties, debug drawing and pick markers.
 */
#include "kz/Grid/KZGoalMeta.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "render/Device/REBoxTests.h"
#include "render/Device/REDebugRenderer.h"

namespace {

// As an edge's maximum distance this means no limit; the property shows it as -1.
constexpr float kKZGoalMetaInfinity = __builtin_huge_valf();
constexpr uint32_t kGoalLinkTypeCode = 0x400A00C;

float Length(const TEVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The cell test of Refresh: open, no excluded and an included bit (the
// default masks), or open with mark A and without mark B.
bool AnchorCellPasses(uint32_t f) {
  // The second form looks at neither default mask, so an open cell with mark A and no mark B
  // passes even where the masks would turn it away.
  return ((f & kCellOpen) != 0 && (f & kGoalDefaultExcludeMask) == 0 && (f & kGoalDefaultIncludeMask) != 0) ||
         (f & (kCellOpen | kCellMarkA | kCellMarkB)) == (kCellOpen | kCellMarkA);
}

// A triangle wave 0..1..0 over 700,000 microseconds of game time.
float Pulse(int64_t time) {
  const int64_t period = 700000;
  // The remainder is taken twice so that a negative time also lands in 0..699,999: -100,000
  // becomes 600,000, phase 0.857, and the wave gives about 0.29.
  const int64_t t = ((time % period) + period) % period;
  const float phase = static_cast<float>(t) / static_cast<float>(period);
  return phase < 0.5f ? phase * 2.0f : (1.0f - phase) * 2.0f;
}

uint32_t ScaleColour(uint32_t colour, float k) {
  uint32_t out = colour & 0xFF000000u;
  for (int32_t shift = 0; shift < 24; shift += 8) {
    const float c = static_cast<float>((colour >> shift) & 0xFF) * k;
    out |= static_cast<uint32_t>(std::clamp(c, 0.0f, 255.0f)) << shift;
  }
  return out;
}

// Three circles of 16 segments about the same centre, one each in the XZ, XY and YZ planes, which
// together read as a sphere.
void DrawCircles(TREDebugRenderer* renderer, const TEVector3& c, float r, uint32_t colour) {
  constexpr int32_t kSegments = 16;
  for (int32_t s = 0; s < kSegments; ++s) {
    const float a0 = 6.2831855f * static_cast<float>(s) / kSegments;
    const float a1 = 6.2831855f * static_cast<float>(s + 1) / kSegments;
    const float c0 = std::cos(a0) * r, s0 = std::sin(a0) * r;
    const float c1 = std::cos(a1) * r, s1 = std::sin(a1) * r;
    renderer->DrawLine({c.x + c0, c.y, c.z + s0}, {c.x + c1, c.y, c.z + s1}, colour, 0);
    renderer->DrawLine({c.x + c0, c.y + s0, c.z}, {c.x + c1, c.y + s1, c.z}, colour, 0);
    renderer->DrawLine({c.x, c.y + c0, c.z + s0}, {c.x, c.y + c1, c.z + s1}, colour, 0);
  }
}

}  // namespace

// --- Meta object and lists -------------------------------------------------------

void TKZGoalMetaObject::SerializeFields(TEStorageStream* stream) {
  // The last argument of each call is the number the value is stored under. It has to differ from
  // those of the base and derived classes in the same chain and must not change, or stored maps no
  // longer match.
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(id, 0, 1);
  stream->SerializeByteDefault(enabled, 1, 2);
  stream->SerializeIntDefault(layer, 0, 3);
}

void TKZGoalMetaObjectList::DebugRenderActive(TKZGoalDebugContext* context, const TEIntList* activeLayers) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TKZGoalMetaObject* object = GetObject(i);
    if (!object) continue;
    // A null layer list draws every object, while an empty list draws none.
    bool active = !activeLayers;
    for (int32_t k = 0; activeLayers && k < activeLayers->GetCount() && !active; ++k)
      active = activeLayers->GetAt(k) == object->layer;
    if (active) object->DebugRender(context);
  }
}

void TKZGoalMetaObjectList::AddPickMarkersAll(TKZGoalPickList* list) {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TKZGoalMetaObject* object = GetObject(i)) object->AddPickMarkers(list);
}

void TKZGoalMetaObjectFactory::SerializeFields(TEStorageStream* stream) {
  TKZGoalMetaObjectList::SerializeFields(stream);
  stream->SerializeInt(counter, 5);
}

// After a read the objects get their owner, and the counter is brought up to the largest stored id
// so that CreateMetaObject hands out no id twice. With a stored counter of 4 and a largest id of
// 9, the counter becomes 9 and the next object gets 10.
void TKZGoalMetaObjectFactory::Serialize(TEStorageStream* stream) {
  TKZGoalMetaObjectList::Serialize(stream);
  if (!stream || !stream->HasMode(kStorageModeRead)) return;
  int32_t largest = 0;
  for (int32_t i = 0; i < GetCount(); ++i) {
    TKZGoalMetaObject* object = GetObject(i);
    if (!object) continue;
    object->SetOwner(owner);
    largest = std::max(largest, object->id);
  }
  if (counter < largest) {
    DebugPrintf("Goal meta objects: id counter %d below the stored id %d; raised", kDebugWarning, counter, largest);
    counter = largest;
  }
  // Another increment would overflow, so such data is refused as a whole.
  if (counter == INT32_MAX) {
    DebugPrintf("Goal meta objects: id counter %d leaves no room", kDebugError, counter);
    stream->SetFailed();
  }
}

// Returns null for a class not derived from the meta object, for a used-up counter and when
// creation fails; the counter moves on only once the object exists. A new edge has no end ids yet,
// so its ends stay null until SetOwner runs again with both ids set.
TKZGoalMetaObject* TKZGoalMetaObjectFactory::CreateMetaObject(uint32_t classId) {
  if (!IsClassDerivedFrom(classId, TKZGoalMetaObject::kClassId) || counter == INT32_MAX) return nullptr;
  TERef made;
  if (Failed(CreateObjectByClassId(classId, made)) || !made) return nullptr;
  auto* object = made.As<TKZGoalMetaObject>();
  object->id = ++counter;
  object->SetOwner(owner);
  AddUnique(object);
  return object;
}

TKZGoalMetaObject* TKZGoalMetaObjectFactory::FindById(int32_t id) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TKZGoalMetaObject* object = GetObject(i);
    if (object && object->id == id) return object;
  }
  return nullptr;
}

// --- Meta nodes ------------------------------------------------------------------

void TKZGoalBaseMetaNode::SerializeFields(TEStorageStream* stream) {
  TKZGoalMetaObject::SerializeFields(stream);
  stream->SerializeIntDefault(anchor.x, -1, 5);
  stream->SerializeIntDefault(anchor.z, -1, 6);
  // Layer -1 stands for a node without an anchor; Refresh disables such a node.
  stream->SerializeIntDefault(anchor.layer, -1, 7);
  stream->SerializeObject(extraData, this, 8);
  stream->SerializeVector3(offset, 9);
}

// The offset is dropped, so the node sits exactly on the new address. When the address has no
// position the anchor is still replaced, but the node is disabled and keeps its old position.
int32_t TKZGoalBaseMetaNode::SetNodeAddress(const TKZNode& address, const TKZNodeManager* nodes) {
  offset = {0.0f, 0.0f, 0.0f};
  anchor = address;
  TEVector3 position;
  if (!nodes || nodes->GetNodePosition(address, &position) != 0) {
    enabled = 0;
    return -1;
  }
  enabled = 1;
  SetPosition(position);
  return 0;
}

// The return value tells whether the position could be worked out, not whether the node is usable:
// a walkable anchor that fails the cell test gives 0 with enabled cleared. On -1 the position
// stays as it was.
int32_t TKZGoalBaseMetaNode::Refresh(const TKZNodeManager* nodes) {
  TKZMoveSystem* moves = nodes ? nodes->GetMoveSystem() : nullptr;
  TEVector3 position;
  if (anchor.layer == -1 || !moves || !moves->IsCellWalkable(anchor) || nodes->GetNodePosition(anchor, &position) != 0) {
    enabled = 0;
    return -1;
  }
  TKZCellRef ref;
  enabled = (moves->GetCell(anchor, &ref) && AnchorCellPasses(*ref.cell) && (*ref.cell & kCellWalkable) != 0) ? 1 : 0;
  TEVector3 turned = offset;
  // The offset is kept in the plane's own axes, so it is turned to world axes before it is added;
  // on a turned moving layer it follows the plane.
  nodes->PlaneRotateToWorld(anchor.layer, &turned, offset);
  SetPosition({position.x + turned.x, position.y + turned.y, position.z + turned.z});
  return 0;
}

// Floods outwards from the anchor over reachable cells and adds them to the list. The result is a
// rough set by step count, which the sphere and box versions of CollectNodes then trim to their
// shape.
int32_t TKZGoalBaseMetaNode::CollectNodesAround(TKZNodeList* list, TKZGoalSearchSessionInfo* context, float r,
                                                const TKZNodeManager* nodes) {
  TKZMoveSystem* moves = nodes ? nodes->GetMoveSystem() : nullptr;
  if (!moves) return -1;
  // Written as a negated comparison so that NaN is refused as well as a negative size.
  if (!(r >= 0.0f) || !std::isfinite(r)) {
    DebugPrintf("Goal meta node %d: reach %g is not a finite size; no nodes collected", kDebugWarning, id,
                static_cast<double>(r));
    return -1;
  }
  // No flood reaches farther than across the map.
  const float bound = static_cast<float>(nodes->GetNodeWidth()) + static_cast<float>(nodes->GetNodeDepth());
  // Two steps per unit of reach, cut to a whole number below: a reach of 2.4 gives 4.8 and so 4
  // steps. The bound also keeps a huge reach within what the integer can hold; on a grid of 256 by
  // 256 nodes it is 512.
  const float steps = std::min(r * 2.0f, bound);
  const TKZNode start = anchor;
  if (context && context->hooks.begin) context->hooks.begin(start, r, context->hooks.data);
  TKZMoveSystem::ReachParams params;
  params.skipBlocked = 1;
  params.innerRings = 0;
  params.steps = static_cast<int32_t>(steps);
  std::vector<TKZNode> reached;
  moves->CollectReachableNodes(start, &reached, params);
  for (const TKZNode& node : reached) list->Add(node);
  // Every early return lies before the begin hook, so the two hooks stay paired.
  if (context && context->hooks.end) context->hooks.end(context->hooks.data);
  return list->GetCount() > 0 ? 0 : -1;
}

// Replaces the goal node built earlier by a fresh one, refreshes the anchor and collects the
// covered cells. A node that ends up unusable still goes into the graph, but disabled, and
// BuildGoalEdges then connects nothing to it.
void TKZGoalBaseMetaNode::BuildGoalNode(TKZGoalGraph* graph, const TKZNodeManager* nodes,
                                        TKZGoalSearchSessionInfo* context) {
  if (goalNode) {
    if (!graph->IsInUse()) {
      // Exactly the old node, with its in- and out-edges; the meta edges
      // that built those edges forget them first.
      if (owner_) owner_->ForgetEdgesOf(goalNode);
      graph->RemoveGoalNode(goalNode);
    }
    goalNode = nullptr;
  }
  TKZGoalNode* node = graph->AddNode();
  if (!node) return;
  goalNode = node;
  node->metaId = id;
  node->radius = GetRadius();
  // This switches off the goal node alone. The meta node keeps its own flag, so the cells are
  // still collected below.
  if (owner_ && !owner_->IsLayerActive(layer)) node->enabled = 0;
  Refresh(nodes);
  if (enabled) {
    node->covered.nodes.Empty();
    CollectNodes(&node->covered, nodes, context);
    node->anchor = anchor;
    node->worldPosition = GetPosition();
    // The world position serves as the plane position when there is no node manager to convert it.
    node->planePosition = node->worldPosition;
    if (nodes) nodes->PlaneWorldToLocal(anchor.layer, &node->planePosition, node->worldPosition);
  }
  if (node->covered.GetCount() == 0 || !enabled) {
    node->enabled = 0;
  } else if (anchor.layer > TKZNodeManager::kTerrainLayer) {
    // Listed so that the node can follow its plane. A node disabled for its inactive layer is
    // listed too, as long as it covers cells.
    graph->movingNodes.push_back(node);
  }
}

uint32_t TKZGoalBaseMetaNode::GetDebugColour(const TKZGoalDebugContext* context) const {
  if (!enabled) return 0xFF0000FFu;
  return (!context || layer == context->currentLayer) ? 0xFFFF0000u : 0xB4B4B400u;
}

void TKZGoalBaseMetaNode::DebugRender(TKZGoalDebugContext* context) {
  // The covered cells are shown for the selected node alone, and only after it was built.
  if (!context || !context->renderer || context->selected != this || !goalNode || !context->nodes) return;
  // Short vertical marks at the covered nodes.
  const uint32_t mark = layer == context->currentLayer ? 0xFFFFFFFFu : 0x3F3F3F3Fu;
  for (int32_t i = 0; i < goalNode->covered.GetCount(); ++i) {
    TEVector3 p;
    if (context->nodes->GetNodePosition(goalNode->covered[i], &p) != 0) continue;
    context->renderer->DrawLine(p, {p.x, p.y + 1.0f, p.z}, mark, 0);
  }
}

void TKZGoalBaseMetaNode::AddPickMarkers(TKZGoalPickList* list) {
  if (owner_ && !owner_->IsLayerActive(layer)) return;
  list->push_back({GetPosition(), 0xFFFF0000u, this});
}

void TKZSphereGoalMetaNode::SerializeFields(TEStorageStream* stream) {
  TKZGoalBaseMetaNode::SerializeFields(stream);
  stream->SerializeVector3(centre, 11);
  stream->SerializeFloatDefault(radius, 3.0f, 12);
}

void TKZSphereGoalMetaNode::DebugRender(TKZGoalDebugContext* context) {
  TKZGoalBaseMetaNode::DebugRender(context);
  if (!context || !context->renderer) return;
  uint32_t colour = GetDebugColour(context);
  if (context->selected == this) colour = ScaleColour(colour, Pulse(context->gameTime));
  DrawCircles(context->renderer, centre, radius, colour);
}

int32_t TKZSphereGoalMetaNode::CollectNodes(TKZNodeList* list, const TKZNodeManager* nodes,
                                            TKZGoalSearchSessionInfo* context) {
  if (CollectNodesAround(list, context, radius, nodes) != 0) return -1;
  // Runs backwards because a removal shifts the later entries.
  for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
    TEVector3 p;
    if (nodes->GetNodePosition((*list)[i], &p) != 0 ||
        Length({p.x - centre.x, p.y - centre.y, p.z - centre.z}) > radius)
      list->RemoveAt(i);
  }
  return list->GetCount() > 0 ? 0 : -1;
}

TKZBoxGoalMetaNode::TKZBoxGoalMetaNode() {
  box.box.axes[0] = {1.0f, 0.0f, 0.0f};
  box.box.axes[1] = {0.0f, 1.0f, 0.0f};
  box.box.axes[2] = {0.0f, 0.0f, 1.0f};
  box.box.extents[0] = box.box.extents[1] = box.box.extents[2] = 1.0f;
  box.box.centre = {0.0f, 0.0f, 0.0f};
}

void TKZBoxGoalMetaNode::SerializeFields(TEStorageStream* stream) {
  TKZGoalBaseMetaNode::SerializeFields(stream);
  stream->SerializeEmbedded(&box, this, 11);
}

// Turns the box from its present orientation, so repeated calls add up. The vertical axis is left
// alone.
int32_t TKZBoxGoalMetaNode::SetRotationY(float angle) {
  if (angle == 0.0f) return 0;
  TEMatrix4x4 m;
  MatrixRotationY(&m, angle);
  TEVector3 first;
  TransformVector3(m, box.box.axes[0], &first);
  NormalizeVector3(&first);
  box.box.axes[0] = first;
  // Derived from the first axis to stay at right angles to it: (0.6, 0, 0.8) gives (0.8, 0, -0.6).
  // The box reaches equally far both ways along an axis, so the sign does not change which points
  // it contains.
  box.box.axes[2] = {first.z, 0.0f, -first.x};
  return 0;
}

// Half the box's diagonal, the distance from centre to corner: half extents of 1, 1, 1 give 1.73.
// It also serves as the flood's reach, here 3 steps.
float TKZBoxGoalMetaNode::GetRadius() const {
  return Length({box.box.extents[0], box.box.extents[1], box.box.extents[2]});
}

int32_t TKZBoxGoalMetaNode::CollectNodes(TKZNodeList* list, const TKZNodeManager* nodes,
                                         TKZGoalSearchSessionInfo* context) {
  // Checked one by one because GetRadius squares the extents, and a negative one would not show in
  // its result.
  for (float e : box.box.extents)
    if (!(e >= 0.0f) || !std::isfinite(e)) {
      DebugPrintf("Goal meta node %d: box half extent %g is not a finite size; no nodes collected", kDebugWarning, id,
                  static_cast<double>(e));
      return -1;
    }
  if (CollectNodesAround(list, context, GetRadius(), nodes) != 0) return -1;
  for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
    TEVector3 p;
    if (nodes->GetNodePosition((*list)[i], &p) != 0 || !OrientedBoxContainsPoint(box.box, p)) list->RemoveAt(i);
  }
  return list->GetCount() > 0 ? 0 : -1;
}

// --- Meta edge -------------------------------------------------------------------

void TKZGoalMetaEdge::SerializeFields(TEStorageStream* stream) {
  TKZGoalMetaObject::SerializeFields(stream);
  if (stream->HasMode(kStorageModeRead)) {
    // Taken only when the block was there with exactly 24 bytes: two reads
    // over different fillers agree only then.
    unsigned char a[sizeof(TKZGoalLinkRecord)], b[sizeof(TKZGoalLinkRecord)];
    // A missing block leaves one buffer at 0x00 and the other at 0xFF, so the comparison fails and
    // the link keeps its defaults.
    std::memset(a, 0x00, sizeof a);
    std::memset(b, 0xFF, sizeof b);
    stream->SerializeBytes(a, sizeof a, 10, "iiiifi");
    stream->SerializeBytes(b, sizeof b, 10, "iiiifi");
    if (std::memcmp(a, b, sizeof a) == 0) {
      std::memcpy(&link, a, sizeof link);
      if (link.maxCreatureSize < 0 || link.maxCreatureSize > 10) {
        DebugPrintf("Goal meta edge %d: creature size %d outside 0..10; clamped", kDebugWarning, id,
                    link.maxCreatureSize);
        link.maxCreatureSize = std::clamp(link.maxCreatureSize, 0, 10);
      }
    } else if (stream->HasValue(10)) {
      DebugPrintf("Goal meta edge %d: link record not of 24 bytes; defaults kept", kDebugWarning, id);
    }
  } else {
    stream->SerializeBytes(&link, sizeof link, 10, "iiiifi");
  }
  // The ends are stored as ids; SetOwner turns them into pointers, which are never stored.
  stream->SerializeIntDefault(firstId, 0, 11);
  stream->SerializeIntDefault(secondId, 0, 12);
  stream->SerializeEnumDefault(&type, 4, 0, 13);
  stream->SerializeString(alias, 14);
  stream->SerializeByteDefault(forced, 0, 20);
}

void TKZGoalMetaEdge::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZGoalMetaObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Alias", "Scripting alias, multiple edges can share the same alias.", &alias);
  answer.IntInRange("Max Creature Size (0-10)", "Size of the largest creature that can use this link",
                    &link.maxCreatureSize, 0, 10);
  answer.Enum("Type", "Type of link", kGoalLinkTypeCode, &type);
  if (answer.Declare("Max Distance", "Max distance that can be between the nodes before the node self-disables",
                     kPropertyTypeFloat)) {
    if (answer.IsGet()) {
      // No limit is shown as -1, and any entry of 0 or less is read as no limit: entering 0 stores
      // infinity and shows -1 afterwards.
      answer.SetWord(PropertyWordFromFloat(link.maxDistance == kKZGoalMetaInfinity ? -1.0f : link.maxDistance));
    } else {
      const float d = FloatFromPropertyWord(answer.Word());
      link.maxDistance = d <= 0.0f ? kKZGoalMetaInfinity : d;
    }
    answer.Answered();
  }
  answer.Bool("Forced",
              "Forced links will be retained even when it's not possible to walk between two nodes, forced nodes are "
              "still destroyed if they get too far from each other",
              &forced);
}

// Looks the ends up by id in the owner's node list, so the nodes have to be loaded before this
// runs. Id 0 means no end, and with either id 0 both pointers stay null.
void TKZGoalMetaEdge::SetOwner(TKZGoalMetaGraph* owner) {
  owner_ = owner;
  // Never an end from before: the nodes it named may be gone.
  first = second = nullptr;
  if (firstId == 0 || secondId == 0) return;
  first = owner ? owner->FindNode(firstId) : nullptr;
  second = owner ? owner->FindNode(secondId) : nullptr;
}

void TKZGoalMetaEdge::BuildGoalEdges(TKZGoalGraph* graph, TKZGoalMetaGraph*) {
  // Edges from an earlier build go first. The pointers must be live or null here, which
  // ForgetEdgesOf and ResetGoalGraph see to when nodes or the whole graph are removed.
  for (TKZGoalEdge*& edge : goalEdges) {
    if (edge) graph->RemoveEdge(edge);
    edge = nullptr;
  }
  TKZGoalNode* a = first ? first->goalNode : nullptr;
  TKZGoalNode* b = second ? second->goalNode : nullptr;
  if (!a || !b || !a->enabled || !b->enabled) return;
  link.enabled = enabled;
  link.metaId = id;
  const char* text = alias.CStr();
  // Type 0 connects both ways, 1 only from first to second, 2 only from second to first. Slot 0
  // holds the forward edge and slot 1 the backward one; the slot of a missing direction stays
  // null.
  if (type == 0 || type == 1) goalEdges[0] = graph->AddGoalEdge(a, b, link, text);
  if (type == 0 || type == 2) goalEdges[1] = graph->AddGoalEdge(b, a, link, text);
  for (TKZGoalEdge* edge : goalEdges) {
    if (!edge) continue;
    edge->UpdateDistance();
    if (TKZGoalGraph::IsMovingEdge(edge)) graph->movingEdges.push_back(edge);
  }
}

uint32_t TKZGoalMetaEdge::GetDebugColour() const { return enabled ? 0xFFFF00FFu : 0xFF0000FFu; }

float TKZGoalMetaEdge::GetCurrentDistance() const {
  if (!first || !second) return 0.0f;
  const TEVector3 a = first->GetPosition(), b = second->GetPosition();
  return Length({b.x - a.x, b.y - a.y, b.z - a.z});
}

void TKZGoalMetaEdge::DebugRender(TKZGoalDebugContext* context) {
  if (!context || !context->renderer || !first || !second) return;
  TEVector3 a = first->GetPosition(), b = second->GetPosition();
  a.y += 0.3f;
  b.y += 0.3f;
  const uint32_t colour = GetDebugColour();
  context->renderer->DrawLine(a, b, colour, 0);
  if (type != 1 && type != 2) return;
  // A moving mark along a one-way edge, from its source to its target.
  const TEVector3 from = type == 1 ? a : b, to = type == 1 ? b : a;
  // One run along the edge takes a second of game time: at 250,000 microseconds the mark is a
  // quarter of the way. As in Pulse, the double remainder copes with negative times.
  const float t = static_cast<float>(((context->gameTime % 1000000) + 1000000) % 1000000) / 1000000.0f;
  const TEVector3 p = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
  context->renderer->DrawLine(p, {p.x, p.y + 0.5f, p.z}, colour, 0);
}

void TKZGoalMetaEdge::AddPickMarkers(TKZGoalPickList* list) {
  if (hidden || !first || !second) return;
  const TEVector3 a = first->GetPosition(), b = second->GetPosition();
  const uint32_t colour = GetDebugColour();
  // Two markers, at a third and two thirds of the way, both leading to this edge.
  for (float t : {1.0f / 3.0f, 2.0f / 3.0f})
    list->push_back({{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}, colour, this});
}

// --- Meta graph ------------------------------------------------------------------

TKZGoalMetaGraph::TKZGoalMetaGraph() {
  // Set before anything is loaded or created, since the factories pass this owner on to their
  // objects.
  nodeFactory.owner = this;
  edgeFactory.owner = this;
}

void TKZGoalMetaGraph::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Nodes come before edges: resolving an edge's ends searches the node list.
  stream->SerializeEmbedded(&nodeFactory, this, 5);
  stream->SerializeEmbedded(&edgeFactory, this, 6);
  if (!stream->HasMode(kStorageModeRead)) return;
  // The edges resolve their ends again: the node list may have been replaced
  // without the edge list.
  for (int32_t i = 0; i < edgeFactory.GetCount(); ++i)
    if (TKZGoalMetaObject* edge = edgeFactory.GetObject(i)) edge->SetOwner(this);
}

int32_t TKZGoalMetaGraph::SetMap(TKZMap* map) {
  map_ = map;
  return 0;
}

void TKZGoalMetaGraph::ClearMap() { map_ = nullptr; }

bool TKZGoalMetaGraph::IsLayerActive(int32_t layer) const {
  // Without a map there is nothing to ask, and every layer counts as active.
  return !map_ || map_->GetActiveLayerIds().Contains(layer);
}

// The order of the two ids does not matter, nor does the edge's one-way type; the first match in
// list order is returned.
TKZGoalMetaEdge* TKZGoalMetaGraph::FindEdgeBetween(int32_t a, int32_t b) const {
  for (int32_t i = 0; i < edgeFactory.GetCount(); ++i) {
    TEObject* item = edgeFactory.GetItem(i);
    if (!item || !item->IsKindOf(TKZGoalMetaEdge::kClassId)) continue;
    auto* edge = static_cast<TKZGoalMetaEdge*>(item);
    if ((edge->firstId == a && edge->secondId == b) || (edge->firstId == b && edge->secondId == a)) return edge;
  }
  return nullptr;
}

TKZGoalBaseMetaNode* TKZGoalMetaGraph::FindNode(int32_t id) const {
  for (int32_t i = 0; i < nodeFactory.GetCount(); ++i) {
    TEObject* item = nodeFactory.GetItem(i);
    if (item && item->IsKindOf(TKZGoalBaseMetaNode::kClassId) && static_cast<TKZGoalBaseMetaNode*>(item)->id == id)
      return static_cast<TKZGoalBaseMetaNode*>(item);
  }
  return nullptr;
}

// All nodes are built before the first edge, because an edge needs the goal nodes of both ends and
// their final enabled flags.
void TKZGoalMetaGraph::BuildGoalGraph(TKZGoalGraph* graph, const TKZNodeManager* nodes,
                                      TKZGoalSearchSessionInfo* context) {
  if (!graph) return;
  for (int32_t i = 0; i < nodeFactory.GetCount(); ++i) {
    TEObject* item = nodeFactory.GetItem(i);
    if (item && item->IsKindOf(TKZGoalBaseMetaNode::kClassId))
      static_cast<TKZGoalBaseMetaNode*>(item)->BuildGoalNode(graph, nodes, context);
  }
  for (int32_t i = 0; i < edgeFactory.GetCount(); ++i) {
    TEObject* item = edgeFactory.GetItem(i);
    if (item && item->IsKindOf(TKZGoalMetaEdge::kClassId))
      static_cast<TKZGoalMetaEdge*>(item)->BuildGoalEdges(graph, this);
  }
}

// With a graph, resets it and then forgets what was built from it; while that graph is in use
// nothing happens at all, so the pointers keep matching it. With null the pointers are dropped
// without touching any graph, as Start does before it builds.
void TKZGoalMetaGraph::ResetGoalGraph(TKZGoalGraph* graph) {
  if (graph) {
    if (graph->IsInUse()) return;
    graph->Reset();
  }
  for (TKZGoalMetaObjectFactory* factory : {&nodeFactory, &edgeFactory})
    for (int32_t i = 0; i < factory->GetCount(); ++i)
      if (TKZGoalMetaObject* object = factory->GetObject(i)) object->ForgetBuilt();
}

// Clears pointers only and removes no edge. It reads the ends of each edge, so it has to run while
// the edges still exist, before the goal node is removed.
void TKZGoalMetaGraph::ForgetEdgesOf(const TKZGoalNode* node) {
  for (int32_t i = 0; i < edgeFactory.GetCount(); ++i) {
    TEObject* item = edgeFactory.GetItem(i);
    if (!item || !item->IsKindOf(TKZGoalMetaEdge::kClassId)) continue;
    for (TKZGoalEdge*& edge : static_cast<TKZGoalMetaEdge*>(item)->goalEdges)
      if (edge && (edge->source == node || edge->target == node)) edge = nullptr;
  }
}

// CreateMetaObject makes its objects by class id, so the classes have to be registered before it
// is used.
void RegisterGoalMetaClasses() {
  RegisterObjectClass<TKZGoalMetaObject>();
  RegisterObjectClass<TKZGoalMetaObjectFactory>();
  RegisterObjectClass<TKZGoalMetaGraph>();
  RegisterObjectClass<TKZGoalBaseMetaNode>();
  RegisterObjectClass<TKZSphereGoalMetaNode>();
  RegisterObjectClass<TKZBoxGoalMetaNode>();
  RegisterObjectClass<TKZGoalMetaEdge>();
}
