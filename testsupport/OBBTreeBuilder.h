// A small offline builder of box trees over a triangle soup, for tests,
// benchmarks and fuzz seeds: triangles split at the median of their centres
// along the longest axis, leaves of at most four triangles, axis-aligned node
// boxes. Also the brute-force ray loop the tree must agree with.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "render/Device/REBoxTests.h"
#include "render/Geometry/REOrientedBox.h"

namespace testsupport {

struct TriangleSoup {
  std::vector<TEVector3> positions;  // the vertex data, stride 12, position at 0
  std::vector<uint16_t> indices;     // three per triangle

  int32_t TriangleCount() const { return static_cast<int32_t>(indices.size() / 3); }
  TREOBBoxTreeMeshData MeshData() const {
    TREOBBoxTreeMeshData data;
    data.indices = reinterpret_cast<const uint8_t*>(indices.data());
    data.indexCount = static_cast<int32_t>(indices.size());
    data.vertices = reinterpret_cast<const uint8_t*>(positions.data());
    data.vertexCount = static_cast<int32_t>(positions.size());
    data.stride = 12;
    data.positionOffset = 0;
    return data;
  }
};

// `count` small triangles scattered through a cube of side `extent`.
inline TriangleSoup RandomSoup(int32_t count, uint32_t seed, float extent = 100.0f, float size = 2.0f) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> where(-extent / 2, extent / 2);
  std::uniform_real_distribution<float> offset(-size, size);
  TriangleSoup soup;
  for (int32_t t = 0; t < count; ++t) {
    const TEVector3 c = {where(random), where(random), where(random)};
    for (int v = 0; v < 3; ++v) {
      soup.indices.push_back(static_cast<uint16_t>(soup.positions.size()));
      soup.positions.push_back({c.x + offset(random), c.y + offset(random), c.z + offset(random)});
    }
  }
  return soup;
}

struct BuiltTree {
  std::vector<OBBTreeNode> nodes;
  std::vector<uint16_t> triangles;
};

namespace detail {

inline TEVector3 Corner(const TriangleSoup& soup, int32_t triangle, int v) {
  return soup.positions[soup.indices[static_cast<size_t>(triangle) * 3 + static_cast<size_t>(v)]];
}

inline float Component(const TEVector3& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

inline int32_t Build(const TriangleSoup& soup, std::vector<uint16_t>& order, size_t begin, size_t end,
                     BuiltTree* tree) {
  const int32_t index = static_cast<int32_t>(tree->nodes.size());
  tree->nodes.push_back({});
  TREAABox bounds;
  AABoxReset(&bounds);
  for (size_t i = begin; i < end; ++i)
    for (int v = 0; v < 3; ++v) AABoxExtendPoint(&bounds, Corner(soup, order[i], v));
  AABoxInflate(&bounds);  // rounding of centre and extents stays inside
  TREOrientedBox box;
  OrientedBoxFromAABox(bounds, &box);
  if (end - begin <= 4) {
    const uint16_t first = static_cast<uint16_t>(tree->triangles.size());
    for (size_t i = begin; i < end; ++i) tree->triangles.push_back(order[i]);
    tree->nodes[static_cast<size_t>(index)] = {box, first, static_cast<uint16_t>(0x8000 | (end - begin))};
    return index;
  }
  const TEVector3 size = {bounds.maximum.x - bounds.minimum.x, bounds.maximum.y - bounds.minimum.y,
                          bounds.maximum.z - bounds.minimum.z};
  const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
  auto centre = [&](uint16_t t) {
    return Component(Corner(soup, t, 0), axis) + Component(Corner(soup, t, 1), axis) +
           Component(Corner(soup, t, 2), axis);
  };
  const size_t middle = begin + (end - begin) / 2;
  std::nth_element(order.begin() + static_cast<std::ptrdiff_t>(begin), order.begin() + static_cast<std::ptrdiff_t>(middle),
                   order.begin() + static_cast<std::ptrdiff_t>(end),
                   [&](uint16_t a, uint16_t b) { return centre(a) < centre(b); });
  const int32_t first = Build(soup, order, begin, middle, tree);
  const int32_t second = Build(soup, order, middle, end, tree);
  tree->nodes[static_cast<size_t>(index)] = {box, static_cast<uint16_t>(first), static_cast<uint16_t>(second)};
  return index;
}

}  // namespace detail

inline BuiltTree BuildTree(const TriangleSoup& soup) {
  BuiltTree tree;
  std::vector<uint16_t> order(static_cast<size_t>(soup.TriangleCount()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint16_t>(i);
  if (!order.empty()) detail::Build(soup, order, 0, order.size(), &tree);
  return tree;
}

// Every triangle in order: the nearest hit in front of the origin, the
// earlier triangle on ties.
inline bool BruteForceRay(const TriangleSoup& soup, const TEVector3& origin, const TEVector3& direction,
                          float* distance, int32_t* triangle) {
  float best = __builtin_huge_valf();
  int32_t found = -1;
  for (int32_t t = 0; t < soup.TriangleCount(); ++t) {
    TRERayTriangle ray = {origin, direction, {detail::Corner(soup, t, 0), detail::Corner(soup, t, 1),
                                              detail::Corner(soup, t, 2)}};
    TRERayTriangleHit hit;
    if (RayTriangleIntersect(ray, &hit) && hit.t >= 0.0f && hit.t < best) {
      best = hit.t;
      found = t;
    }
  }
  *distance = best;
  *triangle = found;
  return found >= 0;
}

}  // namespace testsupport
