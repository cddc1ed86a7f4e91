/*
 * Fills, resets and copies the record that carries a mover's request to the move finder.
 * Construction ends in the reset, which carries part of the old record over, and the copy likewise
 * leaves part of its destination alone.
 */
#include "kz/Grid/KZMoveSearchRecord.h"

void ConstructMoveSearch(TKZMoveSearchRecord* record) {
  record->targets.points.Empty();
  // The reset below carries four of these settings over, so they must hold their defaults first or
  // old values would survive construction.
  record->search = TKZMoveSearchSettings();
  ResetMoveSearch(record);
}

void ResetMoveSearch(TKZMoveSearchRecord* record) {
  // Read before the settings are overwritten and written back at the end.
  const TKZNode origin = record->search.heuristic;
  const int32_t markedCost = record->search.costlyStep;
  const float costFactor = record->search.costWeight;
  const float distanceFactor = record->search.distanceWeight;

  // A default record supplies the unset vectors from the struct's own initialisers.
  TKZMoveSearchRecord fresh;
  record->lookAt = fresh.lookAt;
  record->actionNodes[0] = record->actionNodes[1] = TKZNode();
  record->actionValue = 0.0f;
  record->stopReference = fresh.stopReference;
  record->stopDistance = 0.0f;
  record->actionSet = nullptr;
  record->acceleration = record->speed = record->turnSpeed = -1.0f;
  record->farSpeedMultiplier = 1.0f;
  record->farDistanceStart = 1.0f;
  record->farDistanceRange = 8.0f;
  record->spare = 0.0f;
  record->moveKind = kMoveKindRun;

  TKZMoveSearchSettings& s = record->search;
  s = TKZMoveSearchSettings();
  // This and the next limit differ from the struct's defaults of 4 and 128.
  s.primaryGoalPenalty = 16;
  s.otherGoalLimit = 512;
  s.heuristic = origin;
  s.costlyStep = markedCost;
  s.costWeight = costFactor;
  s.distanceWeight = distanceFactor;
}

void CopyMoveSearch(TKZMoveSearchRecord* destination, const TKZMoveSearchRecord& source) {
  if (destination == &source) return;
  const float multiplier = destination->farSpeedMultiplier;
  const float start = destination->farDistanceStart;
  const float range = destination->farDistanceRange;
  destination->targets.Assign(source.targets);
  destination->lookAt = source.lookAt;
  destination->actionNodes[0] = source.actionNodes[0];
  destination->actionNodes[1] = source.actionNodes[1];
  destination->actionValue = source.actionValue;
  destination->stopReference = source.stopReference;
  destination->stopDistance = source.stopDistance;
  // Only the pointer is copied, so both records then name the same object.
  destination->actionSet = source.actionSet;
  destination->acceleration = source.acceleration;
  destination->speed = source.speed;
  destination->turnSpeed = source.turnSpeed;
  destination->spare = source.spare;
  destination->moveKind = source.moveKind;
  destination->search = source.search;
  destination->farSpeedMultiplier = multiplier;
  destination->farDistanceStart = start;
  destination->farDistanceRange = range;
}
