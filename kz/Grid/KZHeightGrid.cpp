/*
 * Tests a ray and a sphere against the triangles that span a field's height grid. Both tests shift
 * their input into the field's own frame and then walk the 9 x 9 cells, building corners from the
 * grid's heights as they go. The ray test narrows one shared hit record from triangle to triangle,
 * so the nearest hit survives whatever the order; the sphere test stops at the first triangle
 * close enough.
 */
#include "kz/Grid/KZHeightGrid.h"

#include <cmath>

namespace {

struct V {
  float x, y, z;
};
V Sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Add(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V Scale(V a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Needs j and i in 0..9. The points run from -0.25 to 4.25, a quarter metre past the 4 m field on
// each side.
V Point(const TKZHeightGrid& g, int32_t j, int32_t i) {
  return {-0.25f + 0.5f * static_cast<float>(j), g.heights[i * 10 + j], -0.25f + 0.5f * static_cast<float>(i)};
}

// One triangle: the counting hit nearer than the best so far.
bool TestTriangle(V o, V d, const TKZHeightGrid& g, const int32_t (&pts)[3][2], TKZGridRayHit* hit) {
  const V p0 = Point(g, pts[0][0], pts[0][1]);
  const V e1 = Sub(Point(g, pts[1][0], pts[1][1]), p0);
  const V e2 = Sub(Point(g, pts[2][0], pts[2][1]), p0);
  const V p = Cross(d, e2);
  const float det = Dot(e1, p);
  // Near zero, the ray runs along the triangle's plane or the triangle is degenerate. Testing the
  // magnitude lets hits on either face count.
  if (std::fabs(det) < 0.000001f) return false;
  const float inv = 1.0f / det;
  const V s = Sub(o, p0);
  const float u = Dot(s, p) * inv;
  if (u < 0.0f || u > 1.0f) return false;
  const V q = Cross(s, e1);
  const float v = Dot(d, q) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  const float t = Dot(e2, q) * inv;
  // u and v weight corners 1 and 2, so this picks the grid point nearest across: u = 0.3, v = 0.6
  // gives corner 2, while u = v = 0.4 gives corner 0. A blocked point drops the hit.
  const int32_t k = u > 0.5f ? 1 : (v > 0.5f ? 2 : 0);
  if (g.blocked[pts[k][1] * 10 + pts[k][0]]) return false;
  if (t < 0.0f || t >= hit->distance) return false;
  hit->distance = t;
  hit->column = pts[k][0];
  hit->row = pts[k][1];
  return true;
}

bool TestCell(V o, V d, const TKZHeightGrid& g, int32_t j, int32_t i, TKZGridRayHit* hit) {
  const int32_t a[3][2] = {{j, i}, {j + 1, i}, {j, i + 1}};
  const int32_t b[3][2] = {{j + 1, i + 1}, {j + 1, i}, {j, i + 1}};
  // Both triangles are tested before the results are joined, since the second may hold a nearer
  // hit.
  const bool first = TestTriangle(o, d, g, a, hit);
  const bool second = TestTriangle(o, d, g, b, hit);
  return first || second;
}

// Squared distance from p to the triangle abc.
float TriangleDistance2(V p, V a, V b, V c) {
  const V ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
  const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  V closest;
  if (d1 <= 0 && d2 <= 0) {
    closest = a;
  } else {
    const V bp = Sub(p, b);
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    const V cp = Sub(p, c);
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    // Unscaled barycentric weights of c, b and a. One that is not positive puts the projection on
    // or beyond the opposite edge; corners are settled first, then edges, which leaves the
    // interior.
    const float vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
    if (d3 >= 0 && d4 <= d3) {
      closest = b;
    } else if (d6 >= 0 && d5 <= d6) {
      closest = c;
    } else if (vc <= 0 && d1 >= 0 && d3 <= 0) {
      closest = Add(a, Scale(ab, d1 / (d1 - d3)));
    } else if (vb <= 0 && d2 >= 0 && d6 <= 0) {
      closest = Add(a, Scale(ac, d2 / (d2 - d6)));
    } else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
      closest = Add(b, Scale(Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    } else {
      const float denom = 1.0f / (va + vb + vc);
      closest = Add(a, Add(Scale(ab, vb * denom), Scale(ac, vc * denom)));
    }
  }
  const V diff = Sub(p, closest);
  return Dot(diff, diff);
}

}  // namespace

bool GridRayTest(const TKZGridRay& ray, TKZGridRayHit* hit) {
  const TKZHeightGrid& g = *ray.grid;
  const V o{ray.origin.x - static_cast<float>(g.column) * 4.0f, ray.origin.y,
            ray.origin.z - static_cast<float>(g.row) * 4.0f};
  const V d{ray.direction.x, ray.direction.y, ray.direction.z};
  // A vertical ray first tries the one cell over its position: local x = 1.0 gives j = 2, which
  // spans 0.75 to 1.25. Without a hit there, the full scan still runs.
  if (std::fabs(d.x) < 0.00001f && std::fabs(d.z) < 0.00001f) {
    const int32_t j = static_cast<int32_t>(2.0f * o.x + 0.5f);
    const int32_t i = static_cast<int32_t>(2.0f * o.z + 0.5f);
    if (j >= 0 && j <= 8 && i >= 0 && i <= 8 && TestCell(o, d, g, j, i, hit)) return true;
  }
  bool found = false;
  // TestCell stands left of the || so that it runs even after an earlier hit.
  for (int32_t i = 0; i < 9; ++i)
    for (int32_t j = 0; j < 9; ++j) found = TestCell(o, d, g, j, i, hit) || found;
  return found;
}

bool GridSphereTest(const TEVector3& centre, float radius, const TKZHeightGrid& grid) {
  const V c{centre.x - static_cast<float>(grid.column) * 4.0f, centre.y,
            centre.z - static_cast<float>(grid.row) * 4.0f};
  const float r2 = radius * radius;
  for (int32_t i = 0; i < 9; ++i)
    for (int32_t j = 0; j < 9; ++j) {
      if (TriangleDistance2(c, Point(grid, j, i), Point(grid, j + 1, i), Point(grid, j, i + 1)) < r2) return true;
      if (TriangleDistance2(c, Point(grid, j + 1, i + 1), Point(grid, j + 1, i), Point(grid, j, i + 1)) < r2)
        return true;
    }
  return false;
}
