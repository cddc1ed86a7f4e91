// Placements: a position and a rotation quaternion.
#pragma once
#include "base/Math/EMatrix.h"

// True when any of the seven numbers differ (exact comparison).
inline bool PlacementDiffers(const TEVector3& positionA, const TEQuaternion& rotationA, const TEVector3& positionB,
                             const TEQuaternion& rotationB) {
  return positionA.x != positionB.x || positionA.y != positionB.y || positionA.z != positionB.z ||
         rotationA.x != rotationB.x || rotationA.y != rotationB.y || rotationA.z != rotationB.z ||
         rotationA.w != rotationB.w;
}
