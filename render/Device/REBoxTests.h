// Geometric tests for picking, culling and shadow fitting: a ray, a point and
// another box against an oriented box, the squared distance from a point to
// an oriented box, a ray-triangle intersection, and the extremes of a point
// set along an axis. Single precision, no allocation.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"

// Three unit axes, the half extent along each and the centre: fifteen floats.
struct OrientedBox {
  TEVector3 axes[3];
  float extents[3];
  TEVector3 centre;
};
static_assert(sizeof(OrientedBox) == 60);
using TREOrientedBox = OrientedBox;

struct TRERayTriangle {
  TEVector3 origin;
  TEVector3 direction;
  TEVector3 vertices[3];
};

struct TRERayTriangleHit {
  float t, u, v;
};

// True when the ray (not the whole line) meets the box.
bool OrientedBoxRayTest(const TEVector3& origin, const TREOrientedBox& box, const TEVector3& direction);
// True with the distance along the direction to the entry point, or to the
// exit point when the origin lies inside.
bool OrientedBoxRayDistance(const TREOrientedBox& box, const TEVector3& origin, const TEVector3& direction,
                            float* distance);
bool OrientedBoxOverlap(const TREOrientedBox& a, const TREOrientedBox& b);
// Points on the surface count as inside.
bool OrientedBoxContainsPoint(const TREOrientedBox& box, const TEVector3& point);
// 0 inside.
float OrientedBoxDistanceSquared(const TREOrientedBox& box, const TEVector3& point);
// True with t, u and v when the line of the ray meets the triangle; t may be
// negative (behind the origin).
bool RayTriangleIntersect(const TRERayTriangle& ray, TRERayTriangleHit* hit);

// The points' parameters ((point - origin) . axis / |axis|^2): the least and
// the greatest with their indices (the first of equal ones). An empty list
// leaves indices -1, minimum +infinity and maximum -infinity.
void ProjectPointsOnAxis(const TEVector3& axis, const TEVector3* points, int32_t count,
                         const TEVector3& origin, int32_t* maxIndex, int32_t* minIndex, float* minimum,
                         float* maximum);
void ProjectPointsOnAxis2D(const TEVector2& axis, float* minimum, const TEVector2* points, int32_t count,
                           const TEVector2& origin, int32_t* minIndex, int32_t* maxIndex, float* maximum);
// Index of the point whose direction from the origin best matches the
// direction (the first of equal ones; points at the origin are skipped), -1
// when there is none.
int32_t BestDirectionIndex2D(const TEVector2* points, int32_t count, const TEVector2& origin,
                             const TEVector2& direction);
