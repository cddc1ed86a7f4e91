/*
 * Turns a camera's axes and projection values into the eight corner points of its view frustum.
 * The corners are a snapshot, so a change to the other fields needs another rebuild.
 */
#include "render/Device/REFrustumRecord.h"

#include <cmath>

#include "render/Device/REHelpers.h"

void FrustumRecordRebuild(TREFrustumRecord* record) {
  NormalizeVector3(&record->forward);
  NormalizeVector3(&record->up);
  NormalizeVector3(&record->right);
  // Half the height at distance 1: a 90 degree field of view gives 1, so a near distance of 2 with
  // aspect 1.5 has half sizes 2 and 3.
  const float slope = std::tan(record->fieldOfView * 0.5f);
  TREFrustum frustum;
  frustum.origin = record->position;
  frustum.forward = record->forward;
  frustum.up = record->up;
  frustum.nearDistance = record->nearDistance;
  frustum.nearHalfHeight = slope * record->nearDistance;
  frustum.nearHalfWidth = frustum.nearHalfHeight * record->aspect;
  frustum.farDistance = record->farDistance;
  frustum.farHalfHeight = slope * record->farDistance;
  frustum.farHalfWidth = frustum.farHalfHeight * record->aspect;
  FrustumCorners(frustum, record->corners);
  record->valid = true;
}
