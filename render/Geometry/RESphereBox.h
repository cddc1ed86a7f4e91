#pragma once

#include "render/Geometry/REGeometry.h"

// Whether a sphere meets an axis-aligned box: the squared distance from the
// centre to the box at most r^2. Inline for the octree walks' inner loops;
// SphereIntersectsBox answers the same out of line.
inline bool SphereMeetsBoxInline(const TRESphere& sphere, const TEVector3& minimum, const TEVector3& maximum) {
  const float c[3] = {sphere.centre.x, sphere.centre.y, sphere.centre.z};
  const float lo[3] = {minimum.x, minimum.y, minimum.z};
  const float hi[3] = {maximum.x, maximum.y, maximum.z};
  float d = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (lo[i] > c[i]) d += (c[i] - lo[i]) * (c[i] - lo[i]);
    else if (c[i] > hi[i]) d += (c[i] - hi[i]) * (c[i] - hi[i]);
  }
  return d <= sphere.radius * sphere.radius;
}
