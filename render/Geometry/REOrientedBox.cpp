/*
 * Oriented box geometry: most queries project a point, line or plane onto the box axes, work with
 * local coordinates against the half extents, and map the answer back through FromLocal, so the
 * axes must be perpendicular and of unit length. The list class runs these per-box functions over
 * its items and keeps the best result. The box tree instead walks nodes by index down to triangle
 * runs and reads the vertices from borrowed mesh data. Its nodes pass IsWellFormed whenever they
 * are read or set, and the ray walk relies on that instead of checking indices again.
 */
#include "render/Geometry/REOrientedBox.h"

#include <cstring>

#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "render/Geometry/REVectorOps.h"

using namespace revec;

namespace {

constexpr float kREOrientedBoxInfinity = __builtin_huge_valf();


// Distance 0 together with infinite points means contact, so callers must look at the distance
// before they use the points. A stale point would otherwise pass for a real one.
void SetNothing(ClosestPointResult* result) {
  result->first = result->second = {kREOrientedBoxInfinity, kREOrientedBoxInfinity, kREOrientedBoxInfinity};
  result->distance = 0.0f;
}

// c + sum of local[i] a_i.
TEVector3 FromLocal(const TREOrientedBox& box, const float local[3]) {
  TEVector3 p = box.centre;
  for (int i = 0; i < 3; ++i) p = Add(p, Scale(box.axes[i], local[i]));
  return p;
}

}  // namespace

// ---- Box record operations ---------------------------------------------------

float OrientedBoxMaxHalfExtent(const TREOrientedBox& box) {
  float m = box.extents[0];
  if (box.extents[1] > m) m = box.extents[1];
  if (box.extents[2] > m) m = box.extents[2];
  return m;
}

float OrientedBoxTopHeight(const TREOrientedBox& box) {
  float m = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float h = FloatAbs(box.extents[i] * box.axes[i].y);
    if (h > m) m = h;
  }
  return box.centre.y + m;
}

// Tries each corner i as the origin of three edges. A face diagonal can pass the right-angle test
// together with the edge perpendicular to that face, but no corner then lies along their normal,
// so the innermost loop rejects the pair.
bool OrientedBoxFromCorners(TREOrientedBox* out, const TEVector3 p[8]) {
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      if (j == i) continue;
      const TEVector3 d1 = Unit(Sub(p[j], p[i]));
      for (int k = 0; k < 8; ++k) {
        if (k == i || k == j) continue;
        const TEVector3 d2 = Unit(Sub(p[k], p[i]));
        const float dot = Dot(d1, d2);
        if (dot < -0.001f || dot > 0.001f) continue;
        const TEVector3 n = Unit(Cross(d1, d2));
        for (int l = 0; l < 8; ++l) {
          if (l == i || l == j || l == k) continue;
          const float along = Dot(Unit(Sub(p[l], p[i])), n);
          // Only the positive side of the normal qualifies. If the third edge points the other way
          // the value is near -1, and the search goes on until it meets the same two edges in
          // swapped order, so axes[2] is always the cross product of the first two.
          if (along < 0.999f || along > 1.001f) continue;
          out->axes[0] = d1;
          out->axes[1] = d2;
          out->axes[2] = n;
          out->extents[0] = Distance3(p[j], p[i]) / 2.0f;
          out->extents[1] = Distance3(p[k], p[i]) / 2.0f;
          out->extents[2] = Distance3(p[l], p[i]) / 2.0f;
          // Half of each edge, walked from corner i, leads to the centre: corner (0, 0, 0) with
          // edges 2, 4 and 6 gives half extents 1, 2, 3 and centre (1, 2, 3).
          TEVector3 c = p[i];
          for (int a = 0; a < 3; ++a) c = Add(c, Scale(out->axes[a], out->extents[a]));
          out->centre = c;
          return true;
        }
      }
    }
  out->extents[0] = out->extents[1] = out->extents[2] = 0.0f;
  return false;
}

// The radius is half the box diagonal, so the sphere passes through the corners: half extents 1,
// 2, 2 give 3.
void OrientedBoxBoundingSphere(const TREOrientedBox& box, TRESphere* out) {
  const float* e = box.extents;
  out->centre = box.centre;
  out->radius = FloatSqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

void OrientedBoxGrowToPoint(const TEVector3& point, TREOrientedBox* box) {
  const TEVector3 d = Sub(point, box->centre);
  const float l[3] = {Dot(d, box->axes[0]), Dot(d, box->axes[1]), Dot(d, box->axes[2])};
  for (int i = 0; i < 3; ++i) {
    // The negated comparison also skips a NaN coordinate, which would otherwise spoil the centre
    // and extent.
    if (!(FloatAbs(l[i]) > box->extents[i])) continue;
    // h is half the overshoot and carries its sign. Moving the centre by h and growing the extent
    // by |h| keeps the opposite face in place: extent 1 and l = 3 give h = 1, so the span -1..1
    // becomes -1..3.
    const float h = l[i] >= 0.0f ? (l[i] - box->extents[i]) / 2.0f : (l[i] + box->extents[i]) / 2.0f;
    box->centre = Add(box->centre, Scale(box->axes[i], h));
    if (l[i] >= 0.0f)
      box->extents[i] += h;
    else
      box->extents[i] -= h;
  }
}

bool OrientedBoxIntersectRay(const TREOrientedBox& box, const TEVector3& origin, const TEVector3& direction,
                             float* distance) {
  return OrientedBoxRayDistance(box, origin, direction, distance);
}

bool OrientedBoxClosestPoint(const TREOrientedBox& box, ClosestPointResult* result, const TEVector3& point) {
  const TEVector3 d = Sub(point, box.centre);
  float clamped[3];
  float o = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float l = Dot(d, box.axes[i]);
    const float e = box.extents[i];
    // Clamping each local coordinate gives the nearest box point, and what was cut off is the
    // offset to it. With extents 1, local (3, 0, 5) clamps to (1, 0, 1) and o = 4 + 16 = 20.
    clamped[i] = l < -e ? -e : (l > e ? e : l);
    o += (l - clamped[i]) * (l - clamped[i]);
  }
  if (o > 0.0f) {
    result->first = point;
    result->second = FromLocal(box, clamped);
    result->distance = FloatSqrt(o);
  } else {
    SetNothing(result);
  }
  return true;
}

bool OrientedBoxSurfacePoint(const TREOrientedBox& box, const TEVector3& point, SurfacePoint* result) {
  const TEVector3 d = Sub(point, box.centre);
  float l[3];
  float clamped[3];
  // Two bits per axis record which faces the point lies beyond: bit 2i for the positive side, bit
  // 2i + 1 for the negative side.
  uint32_t flags = 0;
  float o = 0.0f;
  for (int i = 0; i < 3; ++i) {
    l[i] = Dot(d, box.axes[i]);
    const float e = box.extents[i];
    clamped[i] = l[i];
    if (l[i] > e) {
      clamped[i] = e;
      flags |= 1u << (2 * i);
    } else if (l[i] < -e) {
      clamped[i] = -e;
      flags |= 2u << (2 * i);
    }
    o += (l[i] - clamped[i]) * (l[i] - clamped[i]);
  }
  if (o > 0.0f) {
    result->distance = FloatSqrt(o);
  } else {
    // Inside or on the surface: b holds the depth below the nearer face of each axis, and the
    // point is pushed out through the axis with the smallest depth. On a tie the higher axis wins,
    // so a cube's centre goes to axis 2.
    float b[3];
    for (int i = 0; i < 3; ++i) b[i] = box.extents[i] - FloatAbs(l[i]);
    int axis = 1;
    if (b[0] < b[1] && b[0] < b[2])
      axis = 0;
    else if ((b[0] < b[1] && b[0] >= b[2]) || (b[0] >= b[1] && b[1] >= b[2]))
      axis = 2;
    // A coordinate of exactly 0 takes the positive face.
    if (l[axis] >= 0.0f) {
      clamped[axis] = box.extents[axis];
      flags = 1u << (2 * axis);
    } else {
      clamped[axis] = -box.extents[axis];
      flags = 2u << (2 * axis);
    }
    result->distance = -FloatSqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  }
  result->point = FromLocal(box, clamped);
  int face = -1;
  // A single set bit means one face and its axis gives the normal: beyond -y only, flags = 8, face
  // = 3, so axis 1 is negated. Two or three bits mean an edge or a corner, where the normal runs
  // from the surface point to the query point. The inside case sets one bit, so it never needs
  // that direction.
  for (int f = 0; f < 6; ++f)
    if (flags == (1u << f)) face = f;
  if (face >= 0)
    result->normal = face & 1 ? Scale(box.axes[face / 2], -1.0f) : box.axes[face / 2];
  else
    result->normal = Unit(Sub(point, result->point));
  return true;
}

bool OrientedBoxPlaneClosestPoints(ClosestPointResult* result, const Plane& plane, const TREOrientedBox& box) {
  TEVector3 q;
  ProjectPointOnPlane(box.centre, plane, &q);
  const TEVector3 toPlane = Sub(q, box.centre);
  const float a = Vector3Length(toPlane);
  TEVector3 n = plane.normal;
  // The normal must point from the box centre towards the plane, as the signs of k choose the
  // corner on that side.
  if (Dot(n, toPlane) < 0.0f) n = Scale(n, -1.0f);
  float k[3];
  float t = 0.0f;
  for (int i = 0; i < 3; ++i) {
    k[i] = Dot(n, box.axes[i]) * box.extents[i];
    t += FloatAbs(k[i]);
  }
  // a is the centre's distance to the plane and t the box's reach along the normal. With normal
  // (0.6, 0.8, 0), axes x, y, z and extents 1, 2, 3, t is 0.6 + 1.6 = 2.2, so a centre 5 away
  // leaves a gap of 2.8.
  if (!(a > t)) {
    SetNothing(result);
    return true;
  }
  const float distance = a - t;
  float local[3];
  // An axis parallel to the plane has k = 0 and every point along it is equally near, so the
  // middle is taken.
  for (int i = 0; i < 3; ++i) local[i] = k[i] > 0.0f ? box.extents[i] : (k[i] < 0.0f ? -box.extents[i] : 0.0f);
  result->second = FromLocal(box, local);
  result->first = Add(result->second, Scale(n, distance));
  result->distance = distance;
  return true;
}

// ---- Line to box ---------------------------------------------------------------
// The line's distance to a box, case by case on the zero components of the
// direction (taken non-negative by reflection), after Eberly. P holds the
// line origin in box coordinates and becomes the closest box point.

namespace {

// `e` points at the caller's extents and is not owned. `t` ends as the parameter of the closest
// line point, while `squared` adds up the squared distance from 0.
struct LineBoxState {
  float P[3];
  float D[3];
  const float* e;
  float squared = 0.0f;
  float t = 0.0f;
};

float Sq(float x) { return x * x; }

// Handles the line against the +e face of axis i0. D[i0] must be above 0, and PmE must hold P - e
// from before P is overwritten. Each branch sets P, s.t and, unless the line meets the face,
// s.squared.
void LineFace(LineBoxState& s, int i0, int i1, int i2, const float PmE[3]) {
  float* P = s.P;
  const float* D = s.D;
  const float* e = s.e;
  float PpE[3];
  PpE[i1] = P[i1] + e[i1];
  PpE[i2] = P[i2] + e[i2];
  float lenSqr, tmp, delta, param, t;
  // The closest point lies on the edge where coordinate `along` runs and
  // `fixed` sits at -e; or on the corner beyond it.
  auto edge = [&](int along, int fixed) {
    // tmp / lenSqr is the closest position on the edge, measured from its -e end, so it is
    // compared with the edge length 2e. Only the upper end is tested here; the branch below both
    // edges tests for tmp >= 0 before it calls.
    lenSqr = Sq(D[i0]) + Sq(D[fixed]);
    tmp = lenSqr * PpE[along] - D[along] * (D[i0] * PmE[i0] + D[fixed] * PpE[fixed]);
    if (tmp <= 2.0f * lenSqr * e[along]) {
      t = tmp / lenSqr;
      lenSqr += Sq(D[along]);
      tmp = PpE[along] - t;
      delta = D[i0] * PmE[i0] + D[along] * tmp + D[fixed] * PpE[fixed];
      // This parameter minimises the distance from the line to the chosen box point. The squared
      // distance is then the squared offset plus delta * param: offset (3, 4, 0) and direction (1,
      // 0, 0) give delta 3, param -3 and 25 - 9 = 16.
      param = -delta / lenSqr;
      s.squared += Sq(PmE[i0]) + Sq(tmp) + Sq(PpE[fixed]) + delta * param;
      P[i0] = e[i0];
      P[along] = t - e[along];
      P[fixed] = -e[fixed];
    } else {
      lenSqr += Sq(D[along]);
      delta = D[i0] * PmE[i0] + D[along] * PmE[along] + D[fixed] * PpE[fixed];
      param = -delta / lenSqr;
      s.squared += Sq(PmE[i0]) + Sq(PmE[along]) + Sq(PpE[fixed]) + delta * param;
      P[i0] = e[i0];
      P[along] = e[along];
      P[fixed] = -e[fixed];
    }
    s.t = param;
  };
  // Asks whether coordinate i1 is still at or above -e where the line crosses the i0 face plane,
  // multiplied through by D[i0] to avoid a division. With P = (3, 0), D = (1, 1) and e = (1, 1) it
  // compares 1 with 2 and fails: the line crosses at -2, below -1.
  if (D[i0] * PpE[i1] >= D[i1] * PmE[i0]) {
    if (D[i0] * PpE[i2] >= D[i2] * PmE[i0]) {
      // The line crosses the face.
      P[i0] = e[i0];
      const float inverse = 1.0f / D[i0];
      P[i1] -= D[i1] * PmE[i0] * inverse;
      P[i2] -= D[i2] * PmE[i0] * inverse;
      s.t = -PmE[i0] * inverse;
    } else {
      edge(i1, i2);
    }
    return;
  }
  if (D[i0] * PpE[i2] >= D[i2] * PmE[i0]) {
    edge(i2, i1);
    return;
  }
  // Below both -e edges: the i1 edge, the i2 edge or their corner.
  lenSqr = Sq(D[i0]) + Sq(D[i2]);
  tmp = lenSqr * PpE[i1] - D[i1] * (D[i0] * PmE[i0] + D[i2] * PpE[i2]);
  if (tmp >= 0.0f) {
    edge(i1, i2);
    return;
  }
  lenSqr = Sq(D[i0]) + Sq(D[i1]);
  tmp = lenSqr * PpE[i2] - D[i2] * (D[i0] * PmE[i0] + D[i1] * PpE[i1]);
  if (tmp >= 0.0f) {
    edge(i2, i1);
    return;
  }
  // Neither edge holds the closest point, so it is the corner at +e on i0 and -e on the other two
  // axes.
  lenSqr = Sq(D[i0]) + Sq(D[i1]) + Sq(D[i2]);
  delta = D[i0] * PmE[i0] + D[i1] * PpE[i1] + D[i2] * PpE[i2];
  param = -delta / lenSqr;
  s.squared += Sq(PmE[i0]) + Sq(PpE[i1]) + Sq(PpE[i2]) + delta * param;
  P[i0] = e[i0];
  P[i1] = -e[i1];
  P[i2] = -e[i2];
  s.t = param;
}

// The line crosses the +e plane of axis i at t = -PmE[i] / D[i]. The cross-multiplied comparisons
// pick the plane crossed first, which is the face through which a line inside the box would leave.
void LineNoZeros(LineBoxState& s) {
  const float* P = s.P;
  const float* D = s.D;
  const float PmE[3] = {P[0] - s.e[0], P[1] - s.e[1], P[2] - s.e[2]};
  if (D[1] * PmE[0] >= D[0] * PmE[1]) {
    if (D[2] * PmE[0] >= D[0] * PmE[2])
      LineFace(s, 0, 1, 2, PmE);
    else
      LineFace(s, 2, 0, 1, PmE);
  } else if (D[2] * PmE[1] >= D[1] * PmE[2]) {
    LineFace(s, 1, 2, 0, PmE);
  } else {
    LineFace(s, 2, 0, 1, PmE);
  }
}

// For an axis the line does not move along, the overshoot is the same at every t, so it adds a
// fixed amount: P = 4 with e = 1 adds 9.
void ClampAxis(LineBoxState& s, int i) {
  if (s.P[i] < -s.e[i]) {
    s.squared += Sq(s.P[i] + s.e[i]);
    s.P[i] = -s.e[i];
  } else if (s.P[i] > s.e[i]) {
    s.squared += Sq(s.P[i] - s.e[i]);
    s.P[i] = s.e[i];
  }
}

// D[i2] is 0.
void LineOneZero(LineBoxState& s, int i0, int i1, int i2) {
  float* P = s.P;
  const float* D = s.D;
  const float* e = s.e;
  const float PmE0 = P[i0] - e[i0];
  const float PmE1 = P[i1] - e[i1];
  const float prod0 = D[i1] * PmE0;
  const float prod1 = D[i0] * PmE1;
  // The same choice of first-crossed plane as in LineNoZeros, in the two moving axes only.
  if (prod0 >= prod1) {
    P[i0] = e[i0];
    const float PpE1 = P[i1] + e[i1];
    const float delta = prod0 - D[i0] * PpE1;
    // The line passes outside the corner (e, -e), at distance delta / |D|. P = (3, 0), D = (1, 1),
    // e = (1, 1) give delta = 2 - 1 = 1, squared = 0.5 and t = -1.5: line point (1.5, -1.5)
    // against corner (1, -1).
    if (delta >= 0.0f) {
      const float inverse = 1.0f / (Sq(D[i0]) + Sq(D[i1]));
      s.squared += delta * delta * inverse;
      P[i1] = -e[i1];
      s.t = -(D[i0] * PmE0 + D[i1] * PpE1) * inverse;
    } else {
      const float inverse = 1.0f / D[i0];
      P[i1] -= prod0 * inverse;
      s.t = -PmE0 * inverse;
    }
  } else {
    P[i1] = e[i1];
    const float PpE0 = P[i0] + e[i0];
    const float delta = prod1 - D[i1] * PpE0;
    if (delta >= 0.0f) {
      const float inverse = 1.0f / (Sq(D[i0]) + Sq(D[i1]));
      s.squared += delta * delta * inverse;
      P[i0] = -e[i0];
      s.t = -(D[i0] * PpE0 + D[i1] * PmE1) * inverse;
    } else {
      const float inverse = 1.0f / D[i1];
      P[i0] -= prod1 * inverse;
      s.t = -PmE1 * inverse;
    }
  }
  // The still axis comes last and adds its overshoot to the squared distance found in the plane.
  ClampAxis(s, i2);
}

// Only D[i0] is non-zero.
void LineTwoZeros(LineBoxState& s, int i0, int i1, int i2) {
  // The line runs parallel to axis i0, so every point along the box is equally near and the +e end
  // is taken.
  s.t = (s.e[i0] - s.P[i0]) / s.D[i0];
  s.P[i0] = s.e[i0];
  ClampAxis(s, i1);
  ClampAxis(s, i2);
}

}  // namespace

// Works in box coordinates and picks a solver by which direction components are non-zero. The
// direction need not be of unit length: t scales with it, while the distance does not.
bool LineOrientedBoxClosestPoints(const Line& line, const TREOrientedBox& box, ClosestPointResult* result) {
  LineBoxState s;
  s.e = box.extents;
  const TEVector3 offset = Sub(line.origin, box.centre);
  bool reflected[3];
  for (int i = 0; i < 3; ++i) {
    s.P[i] = Dot(offset, box.axes[i]);
    s.D[i] = Dot(line.direction, box.axes[i]);
    reflected[i] = s.D[i] < 0.0f;
    // Mirroring an axis maps the box onto itself and leaves t unchanged, so the solvers need only
    // non-negative directions. The flag is kept because the box point must be mirrored back before
    // FromLocal.
    if (reflected[i]) {
      s.P[i] = -s.P[i];
      s.D[i] = -s.D[i];
    }
  }
  const float* D = s.D;
  if (D[0] > 0.0f) {
    if (D[1] > 0.0f) {
      if (D[2] > 0.0f)
        LineNoZeros(s);
      else
        LineOneZero(s, 0, 1, 2);
    } else if (D[2] > 0.0f) {
      LineOneZero(s, 0, 2, 1);
    } else {
      LineTwoZeros(s, 0, 1, 2);
    }
  } else if (D[1] > 0.0f) {
    if (D[2] > 0.0f)
      LineOneZero(s, 1, 2, 0);
    else
      LineTwoZeros(s, 1, 0, 2);
  } else if (D[2] > 0.0f) {
    LineTwoZeros(s, 2, 0, 1);
  } else {
    // No direction: the origin's own distance.
    for (int i = 0; i < 3; ++i) ClampAxis(s, i);
    s.t = 0.0f;
  }
  if (s.squared > 0.0f) {
    float local[3];
    for (int i = 0; i < 3; ++i) local[i] = reflected[i] ? -s.P[i] : s.P[i];
    result->first = Add(line.origin, Scale(line.direction, s.t));
    result->second = FromLocal(box, local);
    result->distance = FloatSqrt(s.squared);
  } else {
    SetNothing(result);
  }
  return true;
}

// ---- Archived box ---------------------------------------------------------------

void TREOBBox::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The record is stored as its raw 60 bytes, so the order of its fields is part of the saved
  // format.
  stream->SerializeBytes(&box, static_cast<int32_t>(sizeof box), 20, "15f");
}

bool TREOBBox::ContainsPoint(const TEVector3& point) const { return OrientedBoxContainsPoint(box, point); }

bool TREOBBox::IntersectRay(const TEVector3& origin, const TEVector3& direction, float* distance) const {
  return OrientedBoxIntersectRay(box, origin, direction, distance);
}

int32_t OrientedBoxFromPoints(TREOBBox* out, const TEVectorList3& points) {
  if (points.GetCount() <= 0) return -1;
  TREOrientedBox& box = out->box;
  box = TREOrientedBox{};
  box.axes[0] = {1.0f, 0.0f, 0.0f};
  box.axes[1] = {0.0f, 1.0f, 0.0f};
  box.axes[2] = {0.0f, 0.0f, 1.0f};
  const TEVector3* p = points.GetItems();
  // Starts with zero extents at the first point. For x values 1, 4, -2 the span grows from 1..1 to
  // 1..4 to -2..4, ending with centre 1 and extent 3.
  box.centre = p[0];
  for (int32_t i = 1; i < points.GetCount(); ++i) OrientedBoxGrowToPoint(p[i], &box);
  return 0;
}

// ---- Saved list of boxes ------------------------------------------------------------

void TREOBBoxDataList::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  int32_t count = GetCount();
  stream->SerializeInt(count, 21);
  if (stream->TestMode(5, 1)) {
    // The product is taken in 64 bits, since 60 bytes per box passes the 32-bit range above
    // 35791394 boxes. The check comes before the allocation, so a damaged count cannot ask for
    // huge storage.
    const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(TREOrientedBox));
    if (count < 0 || bytes > stream->GetAvailableBytes(22)) {
      DebugPrintf("Box list of %d boxes refused: the archive does not hold them\n", 4, count);
      Clear();
      return;
    }
    if (count != static_cast<int32_t>(items_.capacity())) Clear();
    // The list must have its full size before the bytes are read straight into it.
    items_.assign(static_cast<size_t>(count), TREOrientedBox{});
  }
  if (!items_.empty())
    stream->SerializeBytes(items_.data(), static_cast<int32_t>(items_.size() * sizeof(TREOrientedBox)), 22, "15f");
}

// `boxes` must not point into this list's own storage, as std::vector::assign does not allow that.
// Null or a count of 0 or less empties the list.
void TREOBBoxDataList::SetItems(const TREOrientedBox* boxes, int32_t count) {
  if (!boxes || count <= 0)
    Clear();
  else
    items_.assign(boxes, boxes + count);
}

bool TREOBBoxDataList::IntersectRay(float* distance, const TEVector3& origin, const TEVector3& direction) const {
  float best = kREOrientedBoxInfinity;
  bool hit = false;
  for (const TREOrientedBox& box : items_) {
    float t;
    if (!OrientedBoxRayDistance(box, origin, direction, &t)) continue;
    hit = true;
    if (t < best) best = t;
  }
  *distance = best;
  return hit;
}

bool TREOBBoxDataList::IntersectsSphere(const TRESphere& sphere) const {
  for (const TREOrientedBox& box : items_)
    if (OrientedBoxIntersectsSphere(box, sphere)) return true;
  return false;
}

bool TREOBBoxDataList::IntersectsCapsule(const TRECapsule& capsule) const {
  for (const TREOrientedBox& box : items_)
    if (CapsuleIntersectsOrientedBox(capsule, box)) return true;
  return false;
}

bool TREOBBoxDataList::IntersectsOrientedBox(const TREOrientedBox& other) const {
  // Stops at the first overlapping box, so the answer does not tell which one it was.
  for (const TREOrientedBox& box : items_)
    if (OrientedBoxOverlap(box, other)) return true;
  return false;
}

float TREOBBoxDataList::DistanceSquared(const TEVector3& point) const {
  float best = kREOrientedBoxInfinity;
  for (const TREOrientedBox& box : items_) {
    const float d = OrientedBoxDistanceSquared(box, point);
    if (d < best) best = d;
  }
  // A squared distance cannot be negative, so -1 stays distinct from every real answer.
  return best < kREOrientedBoxInfinity ? best : -1.0f;
}

// A box that holds the point reports distance 0 with infinite points. That beats every box further
// away, and the strict comparison keeps it, so use the points only when the distance is above 0.
bool TREOBBoxDataList::ClosestPointToPoint(const TEVector3& point, ClosestPointResult* result) const {
  result->distance = kREOrientedBoxInfinity;
  for (const TREOrientedBox& box : items_) {
    ClosestPointResult r;
    OrientedBoxClosestPoint(box, &r, point);
    if (r.distance < result->distance) *result = r;
  }
  return !items_.empty();
}

bool TREOBBoxDataList::ClosestPointToPlane(const Plane& plane, ClosestPointResult* result) const {
  result->distance = kREOrientedBoxInfinity;
  for (const TREOrientedBox& box : items_) {
    ClosestPointResult r;
    OrientedBoxPlaneClosestPoints(&r, plane, box);
    if (r.distance < result->distance) *result = r;
  }
  return !items_.empty();
}

bool TREOBBoxDataList::ClosestPointToLine(const Line& line, ClosestPointResult* result) const {
  result->distance = kREOrientedBoxInfinity;
  for (const TREOrientedBox& box : items_) {
    ClosestPointResult r;
    LineOrientedBoxClosestPoints(line, box, &r);
    if (r.distance < result->distance) *result = r;
  }
  return !items_.empty();
}

// Distances are signed here, so a box that contains the point wins over every box it lies outside
// of, and among containing boxes the most negative distance is kept.
bool TREOBBoxDataList::SurfacePointOf(const TEVector3& point, SurfacePoint* result) const {
  result->distance = kREOrientedBoxInfinity;
  for (const TREOrientedBox& box : items_) {
    SurfacePoint r;
    OrientedBoxSurfacePoint(box, point, &r);
    if (r.distance < result->distance) *result = r;
  }
  return !items_.empty();
}

// ---- Box tree ---------------------------------------------------------------------

namespace {

// Marks a leaf in wordB: 0x8003 is a leaf with 3 triangles, 0x0003 an inner node whose second
// child is node 3.
constexpr uint16_t kLeaf = 0x8000;

}  // namespace

// Swapping with an empty vector also releases the storage. The triangle list stays, but nothing
// reaches it without nodes.
void TREOBBoxTree::Clear() { std::vector<OBBTreeNode>().swap(nodes_); }

void TREOBBoxTree::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  int32_t count = GetNodeCount();
  stream->SerializeInt(count, 20);
  // Kept for the log line, as `count` may be set to 0 below.
  const int32_t stored = count;
  bool refused = false;
  if (stream->HasMode(kStorageModeRead)) {
    const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(OBBTreeNode));
    if (count < 0 || bytes > stream->GetAvailableBytes(21)) {
      // A count of 0 gets here only if the available size is negative, and an empty tree is no
      // error. Setting the count to 0 instead of returning lets the triangle list still be read.
      refused = count != 0;
      count = 0;
    }
    if (count != static_cast<int32_t>(nodes_.size())) Clear();
    nodes_.assign(static_cast<size_t>(count), OBBTreeNode{});
  }
  if (!nodes_.empty())
    stream->SerializeBytes(nodes_.data(), static_cast<int32_t>(nodes_.size() * sizeof(OBBTreeNode)), 21,
                           "15f2s");
  stream->SerializeEmbedded(&triangles_, this, 22);
  // This has to wait until the triangle list is read, because leaf runs are checked against its
  // length.
  if (stream->HasMode(kStorageModeRead) && (refused || !IsWellFormed())) {
    DebugPrintf("Box tree of %d nodes refused: its nodes do not form a tree over its triangles\n", 4, stored);
    Clear();
  }
}

bool TREOBBoxTree::SetNodes(const OBBTreeNode* nodes, int32_t count, const uint16_t* triangles,
                            int32_t triangleCount) {
  // Null nodes or a count of 0 or less make an empty range, and an empty tree passes the check.
  nodes_.assign(nodes, nodes + (nodes && count > 0 ? count : 0));
  triangles_.SetCount(0);
  for (int32_t i = 0; i < triangleCount; ++i) triangles_.Add(triangles[i]);
  if (IsWellFormed()) return true;
  Clear();
  return false;
}

// Every child index below the count, every node reached exactly once from
// node 0 (so no cycle and no shared or orphaned node), every leaf run inside
// the triangle list.
bool TREOBBoxTree::IsWellFormed() const {
  const int32_t count = GetNodeCount();
  if (count == 0) return true;
  std::vector<uint8_t> reached(static_cast<size_t>(count), 0);
  std::vector<int32_t> pending = {0};
  int32_t visited = 0;
  while (!pending.empty()) {
    const int32_t index = pending.back();
    pending.pop_back();
    // A second visit means a cycle or a shared child. Stopping there also bounds the walk, since
    // each node can push its children only once.
    if (index >= count || reached[static_cast<size_t>(index)]) return false;
    reached[static_cast<size_t>(index)] = 1;
    ++visited;
    const OBBTreeNode& node = nodes_[static_cast<size_t>(index)];
    if (node.wordB & kLeaf) {
      // The sum is computed as int, so it cannot wrap at 16 bits: 65535 + 32767 is 98302 and fails
      // against a shorter list.
      if (node.wordA + (node.wordB & 0x7FFF) > triangles_.GetCount()) return false;
    } else {
      pending.push_back(node.wordB & 0x7FFF);
      pending.push_back(node.wordA);
    }
  }
  // Fewer visits than nodes means that some node cannot be reached from the root.
  return visited == count;
}

// Opens every node whose box the ray meets and keeps the nearest triangle over all leaves. Child
// and run indices are used unchecked, which holds only because nodes are stored after passing
// IsWellFormed.
bool TREOBBoxTree::IntersectRay(const TEVector3& origin, const TEVector3& direction, float* distance,
                                int32_t* triangle) const {
  if (nodes_.empty()) return false;
  float best = kREOrientedBoxInfinity;
  int32_t bestTriangle = -1;
  const uint16_t* runs = triangles_.GetItems();
  // Triangles are read only from mesh data whose vertices hold a position.
  const bool usable = mesh_.indices && mesh_.vertices && mesh_.positionOffset >= 0 &&
                      mesh_.stride >= mesh_.positionOffset + static_cast<int32_t>(sizeof(TEVector3));
  // Integer division drops an incomplete last triangle. With unusable mesh data the count is 0, so
  // every triangle is skipped and the query reports no hit.
  const int32_t triangleCount = usable ? mesh_.indexCount / 3 : 0;
  // Depth first, the first child's whole subtree before the second child.
  std::vector<int32_t> pending = {0};
  while (!pending.empty()) {
    const OBBTreeNode& node = nodes_[static_cast<size_t>(pending.back())];
    pending.pop_back();
    if (!OrientedBoxRayTest(origin, node.box, direction)) continue;
    if (!(node.wordB & kLeaf)) {
      // The stack returns the last entry first, so the second child is pushed before the first.
      pending.push_back(node.wordB & 0x7FFF);
      pending.push_back(node.wordA);
      continue;
    }
    // Starting from the best distance so far, a leaf reports a triangle only if it is strictly
    // nearer, so on a tie the earlier one stays.
    float local = best;
    int32_t localTriangle = -1;
    for (int32_t position = node.wordA; position < node.wordA + (node.wordB & 0x7FFF); ++position) {
      const int32_t q = runs[position];
      if (q >= triangleCount) continue;
      TRERayTriangle ray = {origin, direction, {}};
      bool inside = true;
      for (int v = 0; v < 3; ++v) {
        uint16_t index;
        // Copied bytewise because the buffer need not be aligned. Triangle 5, vertex 1 is index
        // 16, at byte 32.
        std::memcpy(&index, mesh_.indices + (static_cast<size_t>(q) * 3 + static_cast<size_t>(v)) * 2, 2);
        if (index >= mesh_.vertexCount) {
          inside = false;
          break;
        }
        std::memcpy(&ray.vertices[v],
                    mesh_.vertices + static_cast<size_t>(index) * static_cast<size_t>(mesh_.stride) +
                        static_cast<size_t>(mesh_.positionOffset),
                    sizeof(TEVector3));
      }
      TRERayTriangleHit hit;
      // Only hits in front of the origin count: the line test also answers
      // triangles behind it.
      if (inside && RayTriangleIntersect(ray, &hit) && hit.t >= 0.0f && hit.t < local) {
        local = hit.t;
        localTriangle = q;
      }
    }
    if (localTriangle >= 0 && local < best) {
      best = local;
      bestTriangle = localTriangle;
    }
  }
  *distance = best;
  // `triangle` may be null, but `distance` is written without a check.
  if (bestTriangle >= 0 && triangle) *triangle = bestTriangle;
  return best < kREOrientedBoxInfinity;
}

// Only the list class has class information of its own to register; the other two keep that of
// TEObject.
void RegisterOrientedBoxClasses() { RegisterObjectClass<TREOBBoxDataList>(); }
