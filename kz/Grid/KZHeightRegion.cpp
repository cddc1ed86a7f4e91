#include "kz/Grid/KZHeightRegion.h"

#include <algorithm>
#include <cmath>

#include "kz/Grid/KZNodeManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "render/Geometry/REGeometry.h"

namespace {

constexpr float kKZHeightRegionInfinity = __builtin_huge_valf();
// The size of a subtree one level below a node, by the node's level: child
// i lies 1 + i x this many nodes after its parent.
constexpr uint8_t kChildSubtree[4] = {0, 1, 5, 21};

}  // namespace

TKZHeightRegionNode HeightRegionRoot(TKZHeightRegion* region) {
  TKZHeightRegionNode root;
  root.level = 3;
  root.pair = region->pairs[0];
  root.xFrom = 8 * region->column;
  root.xTo = root.xFrom + 8;
  root.zFrom = 8 * region->row;
  root.zTo = root.zFrom + 8;
  return root;
}

TKZHeightRegionNode HeightRegionChild(const TKZHeightRegionNode& node, int32_t i) {
  TKZHeightRegionNode child;
  child.level = static_cast<uint8_t>(node.level - 1);
  child.pair = node.pair + 2 * (1 + i * kChildSubtree[node.level]);
  const int32_t half = (node.xTo - node.xFrom) / 2;
  child.xFrom = node.xFrom + ((i & 1) ? half : 0);
  child.xTo = child.xFrom + half;
  child.zFrom = node.zFrom + ((i & 2) ? half : 0);
  child.zTo = child.zFrom + half;
  return child;
}

void HeightRegionGetHeightRange(const TKZHeightRegionNode& node, const TKZFieldSquare& q, float* lowest,
                                float* highest) {
  if (node.level == 0 ||
      (node.xFrom >= q.xFrom && node.zFrom >= q.zFrom && node.xTo <= q.xTo && node.zTo <= q.zTo)) {
    if (node.pair[0] < *lowest) *lowest = node.pair[0];
    if (node.pair[1] > *highest) *highest = node.pair[1];
    return;
  }
  for (int32_t i = 0; i < 4; ++i) {
    const TKZHeightRegionNode child = HeightRegionChild(node, i);
    if (q.xFrom < child.xTo && q.xTo > child.xFrom && q.zFrom < child.zTo && q.zTo > child.zFrom)
      HeightRegionGetHeightRange(child, q, lowest, highest);
  }
}

bool HeightRegionRefreshHeights(const TKZHeightRegionNode& node, const TKZFieldSquare& q,
                                const TKZTerrainData& data) {
  float low = kKZHeightRegionInfinity;
  float high = -kKZHeightRegionInfinity;
  if (node.level == 0) {
    const int32_t width = data.GetWidth();
    const int32_t depth = data.GetDepth();
    if (width <= 0 || depth <= 0) {
      low = high = 0.0f;
    } else {
      const int32_t x0 = 4 * node.xFrom;
      const int32_t z0 = 4 * node.zFrom;
      const int32_t x1 = x0 + (x0 + 5 < width ? 4 : 3);
      const int32_t z1 = z0 + (z0 + 5 < depth ? 4 : 3);
      // Samples past the terrain's edge read its last row and column.
      for (int32_t z = z0; z <= z1; ++z) {
        for (int32_t x = x0; x <= x1; ++x) {
          const float h = data.GetSampleHeight(x, z);
          low = std::min(low, h);
          high = std::max(high, h);
        }
      }
    }
  } else {
    bool changed = false;
    for (int32_t i = 0; i < 4; ++i) {
      const TKZHeightRegionNode child = HeightRegionChild(node, i);
      if (q.xFrom <= child.xTo && q.xTo >= child.xFrom && q.zFrom <= child.zTo && q.zTo >= child.zFrom)
        changed = HeightRegionRefreshHeights(child, q, data) || changed;
    }
    if (!changed) return false;
    for (int32_t i = 0; i < 4; ++i) {
      const TKZHeightRegionNode child = HeightRegionChild(node, i);
      low = std::min(low, child.pair[0]);
      high = std::max(high, child.pair[1]);
    }
  }
  if (low == node.pair[0] && high == node.pair[1]) return false;
  node.pair[0] = low;
  node.pair[1] = high;
  return true;
}

bool RayHitsBox(const TEVector3& origin, const TEVector3& direction, const TEVector3& boxMin,
                const TEVector3& boxMax, float* entry) {
  float near = -kKZHeightRegionInfinity;
  float far = kKZHeightRegionInfinity;
  const float o[3] = {origin.x, origin.y, origin.z};
  const float d[3] = {direction.x, direction.y, direction.z};
  const float lo[3] = {boxMin.x, boxMin.y, boxMin.z};
  const float hi[3] = {boxMax.x, boxMax.y, boxMax.z};
  for (int32_t a = 0; a < 3; ++a) {
    if (d[a] == 0.0f) {
      if (o[a] < lo[a] || o[a] > hi[a]) return false;
      continue;
    }
    float t0 = (lo[a] - o[a]) / d[a];
    float t1 = (hi[a] - o[a]) / d[a];
    if (t0 > t1) std::swap(t0, t1);
    near = std::max(near, t0);
    far = std::min(far, t1);
  }
  if (far < near || far < 0.0f) return false;
  if (entry) *entry = std::max(near, 0.0f);
  return true;
}

bool SphereTouchesBox(const TEVector3& c, float radius, const TEVector3& lo, const TEVector3& hi) {
  const float dx = c.x < lo.x ? lo.x - c.x : (c.x > hi.x ? c.x - hi.x : 0.0f);
  const float dy = c.y < lo.y ? lo.y - c.y : (c.y > hi.y ? c.y - hi.y : 0.0f);
  const float dz = c.z < lo.z ? lo.z - c.z : (c.z > hi.z ? c.z - hi.z : 0.0f);
  return dx * dx + dy * dy + dz * dz <= radius * radius;
}

namespace {

// The walks share the descent; the test decides per box.
template <class Test>
void Descend(const TKZHeightRegionNode& node, const Test& test, TKZTerrainFieldVisitor visit, void* user) {
  if (node.level == 0) {
    visit(node.xFrom, node.zFrom, user);
    return;
  }
  for (int32_t i = 0; i < 4; ++i) {
    const TKZHeightRegionNode child = HeightRegionChild(node, i);
    const TEVector3 lo = {4.0f * static_cast<float>(child.xFrom), node.pair[0], 4.0f * static_cast<float>(child.zFrom)};
    const TEVector3 hi = {4.0f * static_cast<float>(child.xTo), node.pair[1], 4.0f * static_cast<float>(child.zTo)};
    if (test(lo, hi)) Descend(child, test, visit, user);
  }
}

// The distance from a coordinate to a closed range, as the box tests take it.
float Outside(float c, float lo, float hi) { return c < lo ? lo - c : (c > hi ? c - hi : 0.0f); }

// The sphere walk's descent. The four children of a node share the node's
// height range and, by halves, its two spans across, so the squared
// distances are taken once per node; each child's test adds the same
// products in the same order as SphereTouchesBox, and the children are taken
// in the same order. A node's last passing child is descended in place of a
// call, so a small sphere goes down one path without recursing.
void DescendSphere(TKZHeightRegionNode node, const TEVector3& c, float radius2, TKZTerrainFieldVisitor visit,
                   void* user) {
  while (node.level != 0) {
    const int32_t half = (node.xTo - node.xFrom) / 2;
    const int32_t xs[2] = {node.xFrom, node.xFrom + half};
    const int32_t zs[2] = {node.zFrom, node.zFrom + half};
    float ex2[2], ez2[2];
    for (int32_t k = 0; k < 2; ++k) {
      const float ex = Outside(c.x, 4.0f * static_cast<float>(xs[k]), 4.0f * static_cast<float>(xs[k] + half));
      const float ez = Outside(c.z, 4.0f * static_cast<float>(zs[k]), 4.0f * static_cast<float>(zs[k] + half));
      ex2[k] = ex * ex;
      ez2[k] = ez * ez;
    }
    const float dy = Outside(c.y, node.pair[0], node.pair[1]);
    const float dy2 = dy * dy;
    // Every child is tested before any is descended, as the distances were
    // all taken from the node before.
    uint32_t passing = 0;
    for (int32_t i = 0; i < 4; ++i)
      if (ex2[i & 1] + dy2 + ez2[i >> 1] <= radius2) passing |= 1u << i;
    if (passing == 0) return;
    TKZHeightRegionNode child;
    child.level = static_cast<uint8_t>(node.level - 1);
    for (int32_t i = 0; passing != 0; ++i, passing >>= 1) {
      if (!(passing & 1u)) continue;
      child.pair = node.pair + 2 * (1 + i * kChildSubtree[node.level]);
      child.xFrom = xs[i & 1];
      child.xTo = child.xFrom + half;
      child.zFrom = zs[i >> 1];
      child.zTo = child.zFrom + half;
      if (passing != 1u) DescendSphere(child, c, radius2, visit, user);
    }
    node = child;
  }
  visit(node.xFrom, node.zFrom, user);
}

// The field (0..7 from the region's side at `from` metres) whose square
// holds the coordinate strictly inside, when the coordinate's margin to each
// of the field's edges within the region, squared, exceeds radius2. Every
// split line of the descent lies on such an edge or beyond it, and the
// margin to a farther line is no smaller in float, so at every level the
// children across the split fail on this axis alone.
bool FieldClearOfSplits(float c, float from, float radius2, int32_t* field) {
  const float offset = c - from;
  if (!(offset > 0.0f && offset < 32.0f)) return false;
  const int32_t k = static_cast<int32_t>(offset * 0.25f);
  const float lo = from + 4.0f * static_cast<float>(k), hi = lo + 4.0f;
  if (!(lo < c && c < hi)) return false;
  if (k > 0) {
    const float m = c - lo;
    if (!(m * m > radius2)) return false;
  }
  if (k < 7) {
    const float m = hi - c;
    if (!(m * m > radius2)) return false;
  }
  *field = k;
  return true;
}

}  // namespace

void HeightRegionVisitSphere(TKZHeightRegion* region, const TEVector3& centre, float radius,
                             TKZTerrainFieldVisitor visit, void* user) {
  const TKZHeightRegionNode root = HeightRegionRoot(region);
  const TEVector3 lo = {4.0f * static_cast<float>(root.xFrom), root.pair[0] - 0.01f,
                        4.0f * static_cast<float>(root.zFrom)};
  const float radius2 = radius * radius;
  // A sphere clear of its field's inner edges: only the children holding the
  // centre can pass, with no distance across, so each level's test is the
  // height's alone ((0 + dy2) + 0 is dy2). The root's box test is left out:
  // with the centre inside across, it is the height's test against a range
  // a centimetre wider, which passes whenever the first level's does and
  // fails only when that fails too.
  int32_t fx, fz;
  if (FieldClearOfSplits(centre.x, lo.x, radius2, &fx) && FieldClearOfSplits(centre.z, lo.z, radius2, &fz)) {
    const float* pair = root.pair;
    for (int32_t level = root.level; level > 0; --level) {
      const float dy = Outside(centre.y, pair[0], pair[1]);
      if (!(dy * dy <= radius2)) return;
      const int32_t i = ((fx >> (level - 1)) & 1) | (((fz >> (level - 1)) & 1) << 1);
      pair += 2 * (1 + i * kChildSubtree[level]);
    }
    visit(root.xFrom + fx, root.zFrom + fz, user);
    return;
  }
  const TEVector3 hi = {4.0f * static_cast<float>(root.xTo), root.pair[1] + 0.01f, 4.0f * static_cast<float>(root.zTo)};
  if (!SphereTouchesBox(centre, radius, lo, hi)) return;
  DescendSphere(root, centre, radius2, visit, user);
}

void HeightRegionVisitFrustum(TKZHeightRegion* region, const TREViewFrustum& frustum, TKZTerrainFieldVisitor visit,
                              void* user) {
  const TKZHeightRegionNode root = HeightRegionRoot(region);
  const auto test = [&](const TEVector3& lo, const TEVector3& hi) { return ViewFrustumTestBox(frustum, hi, lo); };
  const TEVector3 lo = {4.0f * static_cast<float>(root.xFrom), root.pair[0] - 0.01f,
                        4.0f * static_cast<float>(root.zFrom)};
  const TEVector3 hi = {4.0f * static_cast<float>(root.xTo), root.pair[1] + 0.01f, 4.0f * static_cast<float>(root.zTo)};
  if (!test(lo, hi)) return;
  Descend(root, test, visit, user);
}

void HeightRegionVisitRay(const TKZHeightRegionNode& root, const TKZNodeRayQuery& query,
                          TKZTerrainFieldVisitor visit, void* user) {
  const auto test = [&](const TEVector3& lo, const TEVector3& hi) {
    float entry = 0.0f;
    return RayHitsBox(query.origin, query.direction, lo, hi, &entry) && entry <= query.maxLength;
  };
  Descend(root, test, visit, user);
}
