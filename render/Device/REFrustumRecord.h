// A camera's view frustum: position, the three axes, the projection values and
// the corner points derived from them.
#pragma once
#include "base/Math/EMath.h"

struct TREFrustumRecord {
  TEVector3 position = {0, 0, 0};
  TEVector3 forward = {0, 0, 0};
  TEVector3 up = {0, 0, 0};
  TEVector3 right = {0, 0, 0};
  float fieldOfView = 0;  // vertical, radians
  float aspect = 0;       // width / height
  float nearDistance = 0;
  float farDistance = 0;
  bool valid = false;
  TEVector3 corners[8] = {};  // near plane, then far plane (FrustumCorners' order)
};

// Normalises the axes and computes the corners of the near and far planes;
// the record is then valid.
void FrustumRecordRebuild(TREFrustumRecord* record);
