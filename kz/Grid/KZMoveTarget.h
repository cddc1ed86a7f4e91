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
