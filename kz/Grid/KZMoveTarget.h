// Where a mover heads: an entity (counted), a node address and a position.
// A node id of -1 and a coordinate of +infinity mean "not set".
#pragma once
#include <cstdint>
#include <limits>

#include "base/Object/EObject.h"
#include "kz/Grid/KZNodeManager.h"

constexpr float kMoveTargetUnset = std::numeric_limits<float>::infinity();

struct TMoveTarget {
  TERef entity;
  TKZNode node;  // x, z and layer, -1 when unset
  float x = kMoveTargetUnset;
  float y = kMoveTargetUnset;
  float z = kMoveTargetUnset;
};

class TKZLocalEntity;
class TKZWorld;

// What a move target resolves to: the entity reached (null for a position),
// the node and the destination in the world and in the node layer's frame.
struct TKZMoveDestination {
  TKZLocalEntity* entity = nullptr;  // not counted
  int32_t nodeX = -1;
  int32_t nodeZ = -1;
  int32_t nodeLayer = -1;
  TEVector3 worldPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TEVector3 layerPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
};
// Entity null, node -1s, both positions +infinity.
void InitMoveDestination(TKZMoveDestination* destination);

// Releases the entity, sets the node ids to -1 and the position to +infinity.
void ClearMoveTarget(TMoveTarget* target);
// Copies the source, taking a reference to its entity.
void AssignMoveTarget(TMoveTarget* target, const TMoveTarget& source);
// Set: an active entity, or a position x that is not +infinity.
bool IsMoveTargetSet(const TMoveTarget& target);
// -1 for a null entity (nothing changes); else the entity with the position
// unset, the node left as it was.
int32_t SetMoveTargetEntity(TEObject* entity, TMoveTarget* target);
// The position and its node; the entity is released.
int32_t SetMoveTargetPosition(const TEVector3& position, const TKZNode& node, TMoveTarget* target);
int32_t SetMoveTargetPosition(const TEVector3& position, TMoveTarget* target);
// An active entity fills the destination itself (its result returned).
// Otherwise -1 for an unset position (the destination untouched), else the
// node, the target position as the layer position and, carried to the world
// through the node's layer, as the world position: -1 when the layer's walk
// plane is missing (the other fields written).
int32_t ResolveMoveTarget(TKZMoveDestination* out, const TMoveTarget& target, TKZWorld* world);
// An active entity's nearest point to the query point and its distance;
// otherwise +infinity in all four values and -1.
int32_t GetMoveTargetClosestPoint(const TEVector3& query, const TMoveTarget& target, TEVector3* point,
                                  float* distance);
