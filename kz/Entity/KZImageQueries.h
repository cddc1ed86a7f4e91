// The two image-octree queries the cameras make: a ray test with a pick kind
// and a query mask that gives the nearest hit distance, and a sphere test
// that tells whether any image of a query mask meets a sphere.
//
// Main thread only (the image manager's).
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "render/Geometry/REGeometry.h"

class TKZIOctree;

// The nearest hit of the images that accept the mask along the ray (unit
// direction) within the length, by the images' own tests of the pick kind
// (2: their colliders); +infinity when nothing is hit.
float ImageOctreeRayDistance(TKZIOctree& octree, const TEVector3& origin, const TEVector3& direction, float length,
                             int32_t kind, uint32_t mask);
// True when an image that accepts the mask meets the sphere by its own
// collision test.
bool ImageOctreeSphereHit(TKZIOctree& octree, const TRESphere& sphere, uint32_t mask);
