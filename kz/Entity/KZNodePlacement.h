// Node placement records: a moving thing kept on the ground model as a node
// address plus a position in that node's layer frame (the walk plane's local
// frame for layers 128 and above, world space otherwise), and the slides
// that move it node by node along a direction so that it never leaves
// walkable nodes. Nodes are half a metre wide: node n covers [n * 0.5,
// n * 0.5 + 0.5) and its centre line is n * 0.5 + 0.25.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "kz/Grid/KZNodeManager.h"

class TKZDynamicWalkPlane;
class TKZDynamicWalkPlaneManager;
class TKZWorld;

struct TKZNodePlacement {
  TKZWorld* world = nullptr;               // may be null
  TKZDynamicWalkPlane* plane = nullptr;    // the layer's walk plane (128 and above)
  TKZNode node;
  TEVector3 position = {0.0f, 0.0f, 0.0f};  // in the layer's frame
};

// The world's say on entering a node (an occupancy check); null: none.
struct TKZNodeOccupancyCheck {
  bool (*canEnter)(const TKZNode& node, void* user) = nullptr;
  void* user = nullptr;
};

// Clamps x into [X * 0.5, X * 0.5 + 0.49999] and z likewise.
void NodeCellClamp(const TKZNode& node, TEVector3* position);
// Stores the node and the position (already in the layer frame); with a
// world, looks the walk plane up and clamps the position into the node.
void FillNodePlacement(const TEVector3& position, const TKZNode& node, TKZNodePlacement* record);
// A new node is stored (and its plane looked up); the world position is
// brought into the layer frame and, with a world, clamped into the node.
void UpdateNodePlacement(const TKZNode& node, TKZNodePlacement* record, const TEVector3& worldPosition);
void GetPlacementWorldPosition(const TKZNodePlacement& record, TEVector3* out);
// One node along the direction (x and z): 0, or -1 when the step is refused
// (the record stays on its node).
int32_t StepPlacement(const TEVector2& direction, TKZNodePlacement* record, bool checked,
                      const TKZNodeOccupancyCheck* occupancy);
// Slide the record by the distance along the direction (x, z): 0 when it
// moved, -1 when x and z did not change at all.
int32_t MovePlacement(float directionX, float directionZ, TKZNodePlacement* record, float distance);
// The same, each step also asking the occupancy check (when given) and the
// node manager's walkability test.
int32_t MovePlacementChecked(const TEVector2& direction, TKZNodePlacement* record, float distance,
                             const TKZNodeOccupancyCheck* occupancy);
// The world direction taken into the plane's frame, flattened and
// normalised; 0 for a zero direction, else MovePlacementChecked.
int32_t ApplyPlacementDirection(TKZNodePlacement* record, const TEVector3& worldDirection, float distance,
                                const TKZNodeOccupancyCheck* occupancy);
// (0, 1, 0) below layer 128 or when the plane is missing, else the plane's
// up axis in the world. -1 for layer -1 or without a manager.
int32_t GetLayerUpVector(const TKZNode& node, const TKZDynamicWalkPlaneManager* planes, TEVector3* out);
