/*
 * Stateless geometric queries built on a few vector helpers. The box queries take an offset from
 * or to the box centre and measure it along the box's axes with dot products, which turns an
 * oriented box into an axis-aligned one; this needs unit axes at right angles to each other. Box
 * rejections use strict comparisons, so touching counts as a hit. The projection and direction
 * searches also compare strictly, which keeps the first of equal candidates.
 */
#include "render/Device/REBoxTests.h"

namespace {

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TEVector3 Sub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr float kInfinity = __builtin_huge_valf();

}  // namespace

// Looks for a separating axis among the box's three axes and their cross products with the
// direction. The direction need not be unit length, because it scales both sides of each
// comparison alike.
bool OrientedBoxRayTest(const TEVector3& origin, const TREOrientedBox& box, const TEVector3& direction) {
  const TEVector3 D = Sub(origin, box.centre);
  float dA[3], absdA[3];
  for (int i = 0; i < 3; ++i) {
    const float DA = Dot(D, box.axes[i]);
    dA[i] = Dot(direction, box.axes[i]);
    absdA[i] = FloatAbs(dA[i]);
    // Outside this pair of faces and moving away or parallel means a miss. With offset 5 and
    // extent 2, a direction component of 1 gives product 5 and rejects, while -1 gives -5 and goes
    // on.
    if (FloatAbs(DA) > box.extents[i] && DA * dA[i] >= 0.0f) return false;
  }
  // W . axis equals D . (direction x axis), so one cross product serves all three tests. The box's
  // radius on such an axis lacks the extent along the box axis itself, which is perpendicular to
  // it.
  const TEVector3 W = Cross(D, direction);
  const float* e = box.extents;
  if (FloatAbs(Dot(W, box.axes[0])) > e[1] * absdA[2] + e[2] * absdA[1]) return false;
  if (FloatAbs(Dot(W, box.axes[1])) > e[0] * absdA[2] + e[2] * absdA[0]) return false;
  if (FloatAbs(Dot(W, box.axes[2])) > e[0] * absdA[1] + e[1] * absdA[0]) return false;
  return true;
}

// Clips the ray against the three pairs of faces and keeps the latest entry and earliest exit. The
// distance is in multiples of the direction's length and is written only on success.
bool OrientedBoxRayDistance(const TREOrientedBox& box, const TEVector3& origin, const TEVector3& direction,
                            float* distance) {
  float entry = -kInfinity;
  float exit = kInfinity;
  const TEVector3 toCentre = Sub(box.centre, origin);
  for (int i = 0; i < 3; ++i) {
    const float e = box.extents[i];
    const float u = Dot(direction, box.axes[i]);
    const float w = Dot(box.axes[i], toCentre);
    // A direction nearly parallel to the faces would divide by almost 0; the origin then just has
    // to lie between them.
    if (FloatAbs(u) > 0.00001f) {
      // With w = 5, e = 1 and u = 1 the faces are at 6 and 4, swapped to enter at 4 and leave at
      // 6. A negative u yields them already in order.
      float t1 = (w + e) / u;
      float t2 = (w - e) / u;
      if (t1 > t2) {
        const float swap = t1;
        t1 = t2;
        t2 = swap;
      }
      if (t1 > entry) entry = t1;
      if (t2 < exit) exit = t2;
      // Either the intervals no longer overlap or the whole box lies behind the origin.
      if (entry > exit || exit < 0.0f) return false;
    } else if (-w - e > 0.0f || e - w < 0.0f) {
      return false;
    }
  }
  *distance = entry > 0.0f ? entry : exit;
  return true;
}

// Separating axis test over 15 candidates: three axes of each box and their nine cross products.
// One axis on which the centre distance exceeds the summed radii proves the boxes apart.
bool OrientedBoxOverlap(const TREOrientedBox& a, const TREOrientedBox& b) {
  // R[i][j] = Ai . Bj; t = the centre offset in a's frame.
  float R[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = Dot(a.axes[i], b.axes[j]);
      absR[i][j] = FloatAbs(R[i][j]);
    }
  const TEVector3 offset = Sub(b.centre, a.centre);
  const float t[3] = {Dot(offset, a.axes[0]), Dot(offset, a.axes[1]), Dot(offset, a.axes[2])};
  const float* ea = a.extents;
  const float* eb = b.extents;
  for (int i = 0; i < 3; ++i) {
    const float ra = ea[i];
    const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
    if (FloatAbs(t[i]) > ra + rb) return false;
  }
  // R turns the offset from a's frame into b's, so no further dot products with world vectors are
  // needed.
  for (int j = 0; j < 3; ++j) {
    const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
    const float rb = eb[j];
    if (FloatAbs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + rb) return false;
  }
  for (int i = 0; i < 3; ++i) {
    // The other two axes in cyclic order: i = 1 gives 2 and 0. The cross product axes stay
    // unnormalised, as distance and radii scale together.
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      if (FloatAbs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

bool OrientedBoxContainsPoint(const TREOrientedBox& box, const TEVector3& point) {
  const TEVector3 d = Sub(point, box.centre);
  for (int i = 0; i < 3; ++i)
    if (FloatAbs(Dot(d, box.axes[i])) > box.extents[i]) return false;
  return true;
}

float OrientedBoxDistanceSquared(const TREOrientedBox& box, const TEVector3& point) {
  const TEVector3 d = Sub(point, box.centre);
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // Only the excess beyond a face counts: r = 5 with e = 2 adds 9, and r = 1 adds nothing.
    const float r = Dot(d, box.axes[i]);
    const float e = box.extents[i];
    if (r < -e)
      sum += (r + e) * (r + e);
    else if (r > e)
      sum += (r - e) * (r - e);
  }
  return sum;
}

bool RayTriangleIntersect(const TRERayTriangle& ray, TRERayTriangleHit* hit) {
  const TEVector3 e1 = Sub(ray.vertices[1], ray.vertices[0]);
  const TEVector3 e2 = Sub(ray.vertices[2], ray.vertices[0]);
  const TEVector3 p = Cross(ray.direction, e2);
  const float det = Dot(e1, p);
  // The determinant nears 0 when the ray runs parallel to the triangle or the triangle has no
  // area. Both signs pass, so either side can be hit.
  if (det > -0.000001f && det < 0.000001f) return false;
  const TEVector3 T = Sub(ray.origin, ray.vertices[0]);
  // u and v weigh the edges: the hit point is vertices[0] + u * e1 + v * e2. The hit is written
  // only once both are in range.
  const float u = Dot(T, p) / det;
  if (u < 0.0f || u > 1.0f) return false;
  const TEVector3 q = Cross(T, e1);
  const float v = Dot(ray.direction, q) / det;
  if (v < 0.0f || u + v > 1.0f) return false;
  *hit = {Dot(e2, q) / det, u, v};
  return true;
}

void ProjectPointsOnAxis(const TEVector3& axis, const TEVector3* points, int32_t count,
                         const TEVector3& origin, int32_t* maxIndex, int32_t* minIndex, float* minimum,
                         float* maximum) {
  *maxIndex = -1;
  *minIndex = -1;
  *minimum = kInfinity;
  *maximum = -kInfinity;
  // Dividing by the squared length gives multiples of the axis: axis (2, 0, 0) and offset (4, 0,
  // 0) give 8 / 4 = 2. A zero axis gives NaN for finite points, which fails both comparisons and
  // leaves the results as for an empty list.
  const float lengthSquared = Dot(axis, axis);
  for (int32_t i = 0; i < count; ++i) {
    const float t = Dot(Sub(points[i], origin), axis) / lengthSquared;
    if (t < *minimum) {
      *minimum = t;
      *minIndex = i;
    }
    // Not an else branch, since the first point has to set both extremes.
    if (t > *maximum) {
      *maximum = t;
      *maxIndex = i;
    }
  }
}

// Same method as ProjectPointsOnAxis, but the output parameters come in a different order, with
// minIndex before maxIndex.
void ProjectPointsOnAxis2D(const TEVector2& axis, float* minimum, const TEVector2* points, int32_t count,
                           const TEVector2& origin, int32_t* minIndex, int32_t* maxIndex, float* maximum) {
  *maxIndex = -1;
  *minIndex = -1;
  *minimum = kInfinity;
  *maximum = -kInfinity;
  const float lengthSquared = axis.x * axis.x + axis.y * axis.y;
  for (int32_t i = 0; i < count; ++i) {
    const float t = ((points[i].x - origin.x) * axis.x + (points[i].y - origin.y) * axis.y) / lengthSquared;
    if (t < *minimum) {
      *minimum = t;
      *minIndex = i;
    }
    if (t > *maximum) {
      *maximum = t;
      *maxIndex = i;
    }
  }
}

int32_t BestDirectionIndex2D(const TEVector2* points, int32_t count, const TEVector2& origin,
                             const TEVector2& direction) {
  float best = -kInfinity;
  int32_t result = -1;
  for (int32_t i = 0; i < count; ++i) {
    float x = points[i].x - origin.x;
    float y = points[i].y - origin.y;
    if (x == 0.0f && y == 0.0f) continue;
    const float length = FloatSqrt(x * x + y * y);
    // Offsets as tiny as 1e-30 square to 0 in single precision; such a point stays a candidate
    // with value 0.
    if (length == 0.0f) {
      x = 0.0f;
      y = 0.0f;
    } else {
      x /= length;
      y /= length;
    }
    // The cosine times the direction's length, which is the same factor for each point and so
    // leaves the ranking unchanged.
    const float value = x * direction.x + y * direction.y;
    if (value > best) {
      best = value;
      result = i;
    }
  }
  return result;
}
