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
