/*
 * Moves a point over a grid of half-unit nodes while keeping a record's node, position and walk
 * plane in agreement. With a plane set the position is in that plane's frame, otherwise in world
 * coordinates. A record is first filled or updated from a node and a position; moves by a distance
 * then run through Slide, which repeats StepTowards until the target's node is reached or a step
 * is refused. The node manager and the planes come from the record's world, so without one no step
 * to another node succeeds.
 */
#include "kz/Entity/KZNodePlacement.h"

#include <cmath>

#include "kz/Grid/KZWalkPlane.h"
#include "kz/World/KZWorld.h"

namespace {

// Steps of one slide at most: a slide never crosses more nodes than this.
constexpr int64_t kMostSteps = 1 << 20;

const TKZNodeManager* NodesOf(const TKZNodePlacement& record) {
  return record.world ? &record.world->GetNodeManagerObject() : nullptr;
}

// Reads record.node, so callers store the new node first. Layers below 128 give null, which
// selects the world-frame branch wherever the plane is tested.
TKZDynamicWalkPlane* PlaneOf(const TKZNodePlacement& record) {
  return record.world && record.node.layer >= TKZNodeManager::kFirstWalkPlaneLayer
             ? record.world->GetNodeManagerObject().FindWalkPlane(record.node.layer)
             : nullptr;
}

// Node 3 starts at 1.5, so its centre is 1.75.
float NodeCentre(int32_t n) { return static_cast<float>(n) * 0.5f + 0.25f; }

// The node's height into the record: the plane's (its frame) or the node
// manager's.
void TakeNodeHeight(TKZNodePlacement* record) {
  // When the lookup fails the record keeps its previous height.
  float height;
  if (record->plane) {
    if (record->plane->GetNodeLocalHeight(record->node.x, record->node.z, &height)) record->position.y = height;
  } else if (const TKZNodeManager* nodes = NodesOf(*record)) {
    if (nodes->GetNodeHeight(record->node, &height) >= 0) record->position.y = height;
  }
}

// The node index of a coordinate, truncated; false when it has none.
bool NodeIndex(float coordinate, int32_t* index) {
  const float n = coordinate * 2.0f;
  // The negated range test also rejects NaN, and the limit of 2^30 keeps the cast inside int32_t.
  if (!(n > -1073741824.0f && n < 1073741824.0f)) return false;
  *index = static_cast<int32_t>(n);
  return true;
}

int32_t StepTowards(const TEVector2& d, TKZNodePlacement* record, bool checked, const TKZNodeOccupancyCheck* occupancy,
                    bool alongX, int32_t targetX);

int32_t Slide(const TEVector2& d, TKZNodePlacement* record, float distance, bool checked,
              const TKZNodeOccupancyCheck* occupancy) {
  if (distance == 0.0f) return 0;
  const float startX = record->position.x;
  const float startZ = record->position.z;
  const float targetX = startX + d.x * distance;
  const float targetZ = startZ + d.y * distance;
  int32_t nodeX, nodeZ;
  if (!NodeIndex(targetX, &nodeX) || !NodeIndex(targetZ, &nodeZ)) return -1;
  // The row the target shares is not left: from a node's lower border a
  // move along x ties its candidates, and the tie's step down in z would
  // never come back up, sliding on to the map's edge. (A column needs no
  // such care: its ties go to z already.)
  int64_t steps = 0;
  // A target inside the current node takes no step, so neither occupancy nor node validity is
  // asked. A refused step leaves the record on the last node reached.
  while ((record->node.x != nodeX || record->node.z != nodeZ) && steps++ < kMostSteps) {
    const bool alongX = record->node.z == nodeZ;
    if (StepTowards(d, record, checked, occupancy, alongX, nodeX) < 0) break;
  }
  if (record->node.x == nodeX && record->node.z == nodeZ) {
    record->position.x = targetX;
    record->position.z = targetZ;
    TakeNodeHeight(record);
  }
  // A slide stopped halfway still returns 0; -1 here means x and z did not change at all.
  return record->position.x == startX && record->position.z == startZ ? -1 : 0;
}

}  // namespace

void NodeCellClamp(const TKZNode& node, TEVector3* position) {
  const float lowX = static_cast<float>(node.x) * 0.5f;
  const float lowZ = static_cast<float>(node.z) * 0.5f;
  // For node 3 this holds x between 1.5 and 1.99999, which doubled and truncated is still 3, while
  // 2.0 would give node 4. A NaN coordinate becomes the lower border.
  position->x = std::fmin(std::fmax(position->x, lowX), lowX + 0.49999f);
  position->z = std::fmin(std::fmax(position->z, lowZ), lowZ + 0.49999f);
}

// The position must already be in the frame of the node's layer, as it is not converted here.
// Without a world it is stored unclamped.
void FillNodePlacement(const TEVector3& position, const TKZNode& node, TKZNodePlacement* record) {
  record->node = node;
  record->position = position;
  if (!record->world) return;
  record->plane = PlaneOf(*record);
  NodeCellClamp(node, &record->position);
}

void UpdateNodePlacement(const TKZNode& node, TKZNodePlacement* record, const TEVector3& worldPosition) {
  // The plane is looked up again only when the node changes, and before the conversion below,
  // which needs the new layer's frame.
  if (node != record->node) {
    record->node = node;
    if (record->world) record->plane = PlaneOf(*record);
  }
  if (record->plane)
    record->plane->WorldToLocal(worldPosition, &record->position);
  else
    record->position = worldPosition;
  if (record->world) NodeCellClamp(record->node, &record->position);
}

void GetPlacementWorldPosition(const TKZNodePlacement& record, TEVector3* out) {
  if (record.plane)
    record.plane->TransformToWorld(record.position, out);
  else
    *out = record.position;
}

int32_t StepPlacement(const TEVector2& d, TKZNodePlacement* record, bool checked,
                      const TKZNodeOccupancyCheck* occupancy) {
  return StepTowards(d, record, checked, occupancy, false, 0);
}

namespace {

// One step: along x toward the target's column when asked, else to the
// candidate whose centre lies nearer the movement line (ties go to z).
int32_t StepTowards(const TEVector2& d, TKZNodePlacement* record, bool checked, const TKZNodeOccupancyCheck* occupancy,
                    bool alongX, int32_t targetX) {
  const TKZNodeManager* nodes = NodesOf(*record);
  if (!nodes) return -1;
  const TEVector3 p = record->position;
  int32_t signX = d.x > 0.0f ? 1 : -1;
  int32_t signZ = d.y > 0.0f ? 1 : -1;
  bool stepX;
  if (alongX) {
    stepX = true;
    signX = targetX > record->node.x ? 1 : -1;
  } else {
    const float xcX = NodeCentre(record->node.x + signX), xcZ = NodeCentre(record->node.z);
    const float zcX = NodeCentre(record->node.x), zcZ = NodeCentre(record->node.z + signZ);
    // The cross product gives the centre's distance from the movement line times the direction's
    // length, a factor both measures share, so the direction need not be normalised. From (0.25,
    // 0.25) in node (0, 0) with d = (1, 0), measureX is 0 and measureZ 0.5, so the step goes along
    // x.
    const float measureX = std::fabs(d.x * ((p.z + d.y) - xcZ) - d.y * ((p.x + d.x) - xcX));
    const float measureZ = std::fabs(d.x * ((p.z + d.y) - zcZ) - d.y * ((p.x + d.x) - zcX));
    stepX = measureZ > measureX;
  }
  const int32_t step = stepX ? (signX > 0 ? kNodeStepXUp : kNodeStepXDown)
                             : (signZ > 0 ? kNodeStepZUp : kNodeStepZDown);
  TKZNode reached;
  if (!nodes->StepNode(step, record->node, &reached)) return -1;
  if (checked) {
    // The record is still unwritten here, so a refusal leaves it as it was. Without a callback
    // IsValidNode alone decides.
    if (occupancy && occupancy->canEnter && !occupancy->canEnter(reached, occupancy->user)) return -1;
    if (!nodes->IsValidNode(reached)) return -1;
  }
  // A step can lead onto another layer; the plane has to follow before TakeNodeHeight chooses
  // where the height comes from.
  if (reached.layer != record->node.layer) {
    record->node = reached;
    record->plane = PlaneOf(*record);
  } else {
    record->node = reached;
  }
  // The point of the movement line nearest to the new node's centre.
  const float cX = NodeCentre(reached.x), cZ = NodeCentre(reached.z);
  const float lengthSquared = d.x * d.x + d.y * d.y;
  // Projecting onto the line keeps a slide from drifting towards node centres. A zero direction
  // gives t = 0 and leaves x and z in place.
  const float t = lengthSquared > 0.0f ? ((cX - p.x) * d.x + (cZ - p.z) * d.y) / lengthSquared : 0.0f;
  record->position.x = p.x + t * d.x;
  record->position.z = p.z + t * d.y;
  TakeNodeHeight(record);
  return 0;
}

}  // namespace

// The direction's length counts: (2, 0) with distance 3 aims 6 units along x.
int32_t MovePlacement(float directionX, float directionZ, TKZNodePlacement* record, float distance) {
  return Slide(TEVector2{directionX, directionZ}, record, distance, false, nullptr);
}

int32_t MovePlacementChecked(const TEVector2& direction, TKZNodePlacement* record, float distance,
                             const TKZNodeOccupancyCheck* occupancy) {
  return Slide(direction, record, distance, true, occupancy);
}

int32_t ApplyPlacementDirection(TKZNodePlacement* record, const TEVector3& worldDirection, float distance,
                                const TKZNodeOccupancyCheck* occupancy) {
  TEVector3 local = worldDirection;
  if (record->plane) record->plane->RotateToLocal(worldDirection, &local);
  // Height is dropped before normalising, so a sloping direction still covers the full distance on
  // the grid: (0.6, 0.8, 0) becomes (1, 0). A purely vertical one has no length left and returns 0
  // without moving.
  TEVector2 flat = {local.x, local.z};
  const float length = Vector2NormalizeLength(&flat);
  if (!(length > 0.0f)) return 0;
  return MovePlacementChecked(flat, record, distance, occupancy);
}

// Only layer -1 fails, leaving the output untouched; a walk-plane layer whose plane is not found
// still returns 0 with (0, 1, 0).
int32_t GetLayerUpVector(const TKZNode& node, const TKZDynamicWalkPlaneManager* planes, TEVector3* out) {
  if (node.layer == -1) return -1;
  *out = {0.0f, 1.0f, 0.0f};
  if (node.layer < TKZNodeManager::kFirstWalkPlaneLayer || !planes) return 0;
  TEObject* found = planes->FindPlane(node.layer);
  // FindPlane returns a general object, so its class is tested before the cast.
  if (found && found->IsKindOf(TKZDynamicWalkPlane::kClassId))
    *out = static_cast<TKZDynamicWalkPlane*>(found)->GetUpVector();
  return 0;
}
