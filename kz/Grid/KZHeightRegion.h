// Height regions: 32 m x 32 m squares of the terrain (8 x 8 terrain fields),
// each with a quadtree of the lowest and highest terrain height over its
// area. The 85 (lowest, highest) pairs are stored depth first: the root
// (level 3, the whole region), then the complete subtree of each of its four
// children in turn. A node of level L covers 2^L x 2^L terrain fields; child
// i takes the quarter shifted by half the parent's width in x when bit 0 of
// i is set and in z when bit 1 is set. The descents find the terrain fields
// a query can touch and the height range of a rectangle.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"

class TKZTerrainData;
struct TKZNodeRayQuery;
struct TREViewFrustum;

struct TKZHeightRegion {
  static constexpr int32_t kPairCount = 85;
  int32_t column = 0;  // in 32 m units
  int32_t row = 0;
  float pairs[kPairCount][2] = {};  // (lowest, highest)
};

// A node of a descent: its level, its pair and its square in terrain-field
// units (upper ends exclusive).
struct TKZHeightRegionNode {
  uint8_t level = 0;
  float* pair = nullptr;
  int32_t xFrom = 0;
  int32_t xTo = 0;
  int32_t zFrom = 0;
  int32_t zTo = 0;
};

// A square in terrain-field units (upper ends exclusive for GetHeightRange,
// closed for RefreshHeights).
struct TKZFieldSquare {
  int32_t xFrom = 0;
  int32_t xTo = 0;
  int32_t zFrom = 0;
  int32_t zTo = 0;
};

// Called for every terrain field (column, row) that a walk reaches.
using TKZTerrainFieldVisitor = void (*)(int32_t column, int32_t row, void* user);

// The root of a region: level 3 over 8c .. 8c + 8 by 8r .. 8r + 8.
TKZHeightRegionNode HeightRegionRoot(TKZHeightRegion* region);
// Child i (0..3) of an interior node.
TKZHeightRegionNode HeightRegionChild(const TKZHeightRegionNode& node, int32_t i);

// Lowers `lowest` and raises `highest` by the nodes that cover the square:
// a leaf or a node wholly inside the square gives its pair; otherwise the
// children overlapping the square with a positive area are descended.
void HeightRegionGetHeightRange(const TKZHeightRegionNode& node, const TKZFieldSquare& square, float* lowest,
                                float* highest);
// Recomputes the pairs of the nodes over the square (closed ranges) from the
// terrain's samples; true when the node's pair changed.
bool HeightRegionRefreshHeights(const TKZHeightRegionNode& node, const TKZFieldSquare& square,
                                const TKZTerrainData& data);
// The walks: every terrain field of the region whose box passes the walk's
// test (the field's 4 m square with the height range of its level-1 parent).
void HeightRegionVisitSphere(TKZHeightRegion* region, const TEVector3& centre, float radius,
                             TKZTerrainFieldVisitor visit, void* user);
void HeightRegionVisitFrustum(TKZHeightRegion* region, const TREViewFrustum& frustum, TKZTerrainFieldVisitor visit,
                              void* user);
void HeightRegionVisitRay(const TKZHeightRegionNode& root, const TKZNodeRayQuery& query,
                          TKZTerrainFieldVisitor visit, void* user);

// The ray-box test: true when the ray meets the box; `entry` is the distance
// at which it enters (0 when it starts inside).
bool RayHitsBox(const TEVector3& origin, const TEVector3& direction, const TEVector3& boxMin,
                const TEVector3& boxMax, float* entry);
// True when the sphere touches the box.
bool SphereTouchesBox(const TEVector3& centre, float radius, const TEVector3& boxMin, const TEVector3& boxMax);
