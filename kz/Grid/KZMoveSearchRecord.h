// What a mover asks of a move: the acceptable target nodes, where to look on
// arrival, where to stop short, how to move and the settings the move finder
// searches with. Movement controllers, move actions and the path planners
// build, copy and read it.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSearch.h"

class TEObject;

// Move kinds.
enum : int32_t {
  kMoveKindWalk = 1,
  kMoveKindRun = 2,
  kMoveKindSprint = 3,
  kMoveKindStep = 4,
};

struct TKZMoveSearchRecord {
  TKZMoveTargetList targets;
  TEVector3 lookAt = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TKZNode actionNodes[2];  // carried for the move action
  float actionValue = 0.0f;
  TEVector3 stopReference = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};  // unset: the route's end
  float stopDistance = 0.0f;  // 0: not used
  TEObject* actionSet = nullptr;  // searched first for the move and tunnel actions; not counted
  float acceleration = -1.0f;  // -1.0: the resource's value
  float speed = -1.0f;
  float turnSpeed = -1.0f;
  float farSpeedMultiplier = 1.0f;
  float farDistanceStart = 1.0f;
  float farDistanceRange = 8.0f;
  float spare = 0.0f;
  int32_t moveKind = kMoveKindRun;
  TKZMoveSearchSettings search;
};

// An empty target list, origin node unset, then ResetMoveSearch: the search
// settings end with target bonus 16 and other-node limit 512.
void ConstructMoveSearch(TKZMoveSearchRecord* record);
// Every field back to its default except the target list (its points stay),
// the origin node, the marked-cell cost and the two ranking factors.
void ResetMoveSearch(TKZMoveSearchRecord* record);
// The targets (points included) and every other field, except the three far
// speed settings, which keep the destination's values.
void CopyMoveSearch(TKZMoveSearchRecord* destination, const TKZMoveSearchRecord& source);
