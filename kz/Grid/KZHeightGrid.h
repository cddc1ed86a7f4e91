// The 10 x 10 height grid of one 4 m field and the node ring around it, with
// its ray and sphere tests. Grid point (column j, row i) lies at
// (-0.25 + 0.5 j, height, -0.25 + 0.5 i) from the field's corner; each of the
// 9 x 9 grid cells is two triangles.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"

struct TKZHeightGrid {
  int32_t column = 0;  // field column and row: the corner lies at 4 m each
  int32_t row = 0;
  float heights[100] = {};   // row-major, row i then column j
  uint8_t blocked[100] = {};
};

struct TKZGridRay {
  TEVector3 origin;
  TEVector3 direction;
  const TKZHeightGrid* grid = nullptr;
};

struct TKZGridRayHit {
  float distance;  // +infinity until a hit
  int32_t column = -1;
  int32_t row = -1;
};

// True with the nearest hit on a grid point that is not blocked.
bool GridRayTest(const TKZGridRay& ray, TKZGridRayHit* hit);
// True when a triangle of the grid lies closer to the centre than the radius.
bool GridSphereTest(const TEVector3& centre, float radius, const TKZHeightGrid& grid);
