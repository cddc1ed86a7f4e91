#include "render/Geometry/REGeometry.h"

namespace {

constexpr float kInfinity = __builtin_huge_valf();

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TEVector3 Add(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TEVector3 Sub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TEVector3 Scale(const TEVector3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
TEVector3 Unit(const TEVector3& v) {
  const float length = FloatSqrt(Dot(v, v));
  return length > 0.0f ? Scale(v, 1.0f / length) : v;
}
TEVector3 Rotate(const TEMatrix4x4& m, const TEVector3& v) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// Normal unit((b - c) x (a - c)) through c.
TREPlane PlaneFromPoints(const TEVector3& a, const TEVector3& b, const TEVector3& c) {
  const TEVector3 n = Unit(Cross(Sub(b, c), Sub(a, c)));
  return {n, -Dot(n, c)};
}

}  // namespace

// ---- Spheres ---------------------------------------------------------------

bool SpheresOverlap(const TRESphere& a, const TRESphere& b) {
  const float r = a.radius + b.radius;
  return r * r >= DistanceSquared3(a.centre, b.centre);
}

void SphereTransform(TRESphere* sphere, const TEMatrix4x4* matrix) {
  if (!sphere || !matrix) return;
  TEVector3 centre, surface;
  TransformPoint(*matrix, sphere->centre, &centre);
  const TEVector3 top = {sphere->centre.x, sphere->centre.y + sphere->radius, sphere->centre.z};
  TransformPoint(*matrix, top, &surface);
  sphere->centre = centre;
  sphere->radius = Distance3(centre, surface);
}

void SphereEnclose(TRESphere* sphere, const TRESphere& other) {
  TEVector3 v = Sub(other.centre, sphere->centre);
  const float length = FloatSqrt(Dot(v, v));
  if (length > 0.0f) {
    v = Scale(v, 1.0f / length);
    const float r = (sphere->radius + length + other.radius) / 2.0f;
    if (sphere->radius >= r || other.radius >= r) {
      if (sphere->radius < other.radius) *sphere = other;
      return;
    }
    const float shift = r - sphere->radius;
    if (shift <= 0.0f) return;
    sphere->centre = Add(sphere->centre, Scale(v, shift));
    sphere->radius = r;
  } else if (sphere->radius < other.radius) {
    sphere->radius = other.radius;
  }
}

bool SphereIntersectsBox(const TRESphere& sphere, const TEVector3& minimum, const TEVector3& maximum) {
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

float RaySphereDistance(const TRESphere& sphere, const TEVector3& origin, const TEVector3& direction) {
  const float r = sphere.radius;
  const float m = Dot(Sub(sphere.centre, origin), direction);
  if (m <= 0.0f) {
    if (-m > r) return kInfinity;
    return r * r >= DistanceSquared3(origin, sphere.centre) ? 0.0f : kInfinity;
  }
  const float a = DistanceSquared3(sphere.centre, Add(origin, Scale(direction, m)));
  if (r * r < a) return kInfinity;
  const float t = m - FloatSqrt(r * r - a);
  return t < 0.0f ? 0.0f : t;
}

// ---- Capsules --------------------------------------------------------------

float SegmentPointDistanceSquared(const TEVector3& p, const TEVector3& w, const TEVector3& s, float* t) {
  float u = Dot(w, Sub(p, s));
  if (u > 0.0f) {
    const float ww = Dot(w, w);
    u = u >= ww ? 1.0f : u / ww;
  } else {
    u = 0.0f;
  }
  if (t) *t = u;
  return DistanceSquared3(p, Add(s, Scale(w, u)));
}

bool CapsuleIntersectsSphere(const TRECapsule& capsule, const TEVector3& centre, float radius) {
  const TEVector3 s = Sub(capsule.centre, capsule.halfAxis);
  const TEVector3 w = Scale(capsule.halfAxis, 2.0f);
  const float r = capsule.radius + radius;
  return SegmentPointDistanceSquared(centre, w, s, nullptr) <= r * r;
}

bool CapsuleContainsPoint(const TEVector3& point, const TRECapsule& capsule) {
  return CapsuleIntersectsSphere(capsule, point, 0.0f);
}

void CapsuleTransform(TRECapsule* capsule, const TEMatrix4x4& matrix) {
  TEVector3 centre;
  TransformPoint(matrix, capsule->centre, &centre);
  capsule->halfAxis = Rotate(matrix, capsule->halfAxis);
  capsule->centre = centre;
}

void CapsuleScale(TRECapsule* capsule, float factor) {
  capsule->centre = Scale(capsule->centre, factor);
  capsule->halfAxis = Scale(capsule->halfAxis, factor);
  capsule->radius *= factor;
}

void CapsuleBoundingSphere(const TRECapsule& capsule, TRESphere* out) {
  out->centre = capsule.centre;
  out->radius = Vector3Length(capsule.halfAxis) + capsule.radius;
}

// ---- Oriented boxes ----------------------------------------------------------

void OrientedBoxTransform(TREOrientedBox* box, const TEMatrix4x4& matrix) {
  for (int i = 0; i < 3; ++i) {
    const TEVector3 axis = Rotate(matrix, box->axes[i]);
    const float length = Vector3Length(axis);
    box->axes[i] = length > 0.0f ? Scale(axis, 1.0f / length) : axis;
    box->extents[i] *= length;
  }
  TEVector3 centre;
  TransformPoint(matrix, box->centre, &centre);
  box->centre = centre;
}

void OrientedBoxScale(TREOrientedBox* box, float factor) {
  for (float& e : box->extents) e *= factor;
  box->centre = Scale(box->centre, factor);
}

void OrientedBoxGetCorners(const TREOrientedBox& box, TEVector3 out[8]) {
  for (int i = 0; i < 8; ++i) {
    TEVector3 p = box.centre;
    for (int k = 0; k < 3; ++k) p = Add(p, Scale(box.axes[k], (i >> k) & 1 ? box.extents[k] : -box.extents[k]));
    out[i] = p;
  }
}

bool OrientedBoxIntersectsSphere(const TREOrientedBox& box, const TRESphere& sphere) {
  return OrientedBoxDistanceSquared(box, sphere.centre) <= sphere.radius * sphere.radius;
}

void OrientedBoxFromAABox(const TREAABox& box, TREOrientedBox* out) {
  out->axes[0] = {1.0f, 0.0f, 0.0f};
  out->axes[1] = {0.0f, 1.0f, 0.0f};
  out->axes[2] = {0.0f, 0.0f, 1.0f};
  out->extents[0] = (box.maximum.x - box.minimum.x) * 0.5f;
  out->extents[1] = (box.maximum.y - box.minimum.y) * 0.5f;
  out->extents[2] = (box.maximum.z - box.minimum.z) * 0.5f;
  out->centre = Scale(Add(box.minimum, box.maximum), 0.5f);
}

void AABoxExtendPoint(TREAABox* box, const TEVector3& p) {
  if (p.x < box->minimum.x) box->minimum.x = p.x;
  if (p.y < box->minimum.y) box->minimum.y = p.y;
  if (p.z < box->minimum.z) box->minimum.z = p.z;
  if (p.x > box->maximum.x) box->maximum.x = p.x;
  if (p.y > box->maximum.y) box->maximum.y = p.y;
  if (p.z > box->maximum.z) box->maximum.z = p.z;
}

void AABoxReset(TREAABox* box) {
  box->minimum = {kInfinity, kInfinity, kInfinity};
  box->maximum = {-kInfinity, -kInfinity, -kInfinity};
}

// ---- Segments and boxes -------------------------------------------------------

bool SegmentBoxEntry(const TEVector3& origin, const TEVector3& direction, float length, const TEVector3& minimum,
                     const TEVector3& maximum, float* entry) {
  const float o[3] = {origin.x, origin.y, origin.z};
  const float d[3] = {direction.x, direction.y, direction.z};
  const float lo[3] = {minimum.x, minimum.y, minimum.z};
  const float hi[3] = {maximum.x, maximum.y, maximum.z};
  float tMin = 0.0f;
  float tMax = length;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    float t1 = (lo[i] - o[i]) / d[i];
    float t2 = (hi[i] - o[i]) / d[i];
    if (t1 > t2) {
      const float swap = t1;
      t1 = t2;
      t2 = swap;
    }
    if (t1 > tMin) tMin = t1;
    if (t2 < tMax) tMax = t2;
    if (tMin > tMax) return false;
  }
  if (entry) *entry = tMin;
  return true;
}

// ---- View frustums ---------------------------------------------------------------

void ViewFrustumFromCamera(const TREFrustumCameraValues& values, TREViewFrustum* out) {
  out->eye = values.eye;
  out->direction = Unit(values.direction);
  out->up = Unit(values.up);
  out->side = Unit(values.side);
  out->fieldOfView = values.fieldOfView;
  out->aspect = values.aspect;
  out->nearDistance = values.nearDistance;
  out->farDistance = values.farDistance;
  out->fromCamera = 1;
  const float k = static_cast<float>(__builtin_tan(static_cast<double>(values.fieldOfView) / 2.0));
  const float distances[2] = {values.nearDistance, values.farDistance};
  for (int f = 0; f < 2; ++f) {
    const float h = distances[f] * k;
    const float w = h * values.aspect;
    const TEVector3 centre = Add(out->eye, Scale(out->direction, distances[f]));
    const TEVector3 sw = Scale(out->side, w);
    const TEVector3 uh = Scale(out->up, h);
    TEVector3* corners = f == 0 ? out->nearCorners : out->farCorners;
    corners[0] = Add(Sub(centre, sw), uh);
    corners[1] = Add(Add(centre, sw), uh);
    corners[2] = Sub(Sub(centre, sw), uh);
    corners[3] = Sub(Add(centre, sw), uh);
    if (f == 0) {
      out->nearCentre = centre;
      out->nearWidth = 2.0f * w;
      out->nearHeight = 2.0f * h;
    } else {
      out->farCentre = centre;
      out->farWidth = 2.0f * w;
      out->farHeight = 2.0f * h;
    }
  }
  ViewFrustumUpdatePlanes(out);
}

void ViewFrustumFromCorners(TREViewFrustum* out, const TEVector3 corners[8]) {
  out->fromCamera = 0;
  // Index order (-,-), (+,-), (-,+), (+,+) into the stored (-,+), (+,+), (-,-), (+,-).
  static const int kStored[4] = {2, 3, 0, 1};
  for (int i = 0; i < 4; ++i) {
    out->nearCorners[kStored[i]] = corners[i];
    out->farCorners[kStored[i]] = corners[4 + i];
  }
  out->nearWidth = Distance3(corners[1], corners[0]);
  out->nearHeight = Distance3(corners[2], corners[0]);
  out->farWidth = Distance3(corners[5], corners[4]);
  out->farHeight = Distance3(corners[6], corners[4]);
  ViewFrustumUpdatePlanes(out);
}

void ViewFrustumUpdatePlanes(TREViewFrustum* f) {
  const TEVector3* n = f->nearCorners;  // 0 (-,+), 1 (+,+), 2 (-,-), 3 (+,-)
  const TEVector3* r = f->farCorners;
  f->planes[0] = PlaneFromPoints(n[1], n[2], n[0]);
  f->planes[1] = PlaneFromPoints(r[2], r[1], r[0]);
  f->planes[2] = PlaneFromPoints(r[0], n[1], n[0]);
  f->planes[3] = PlaneFromPoints(r[3], n[2], n[3]);
  f->planes[4] = PlaneFromPoints(n[2], r[0], n[0]);
  f->planes[5] = PlaneFromPoints(n[1], r[3], n[3]);
  for (int p = 0; p < 6; ++p) {
    const TREPlane& plane = f->planes[p];
    float lowest = kInfinity;
    float highest = -kInfinity;
    uint8_t nearest = 0;
    uint8_t farthest = 0;
    for (int i = 0; i < 8; ++i) {
      const TEVector3 corner = {static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1),
                                static_cast<float>((i >> 2) & 1)};
      const float v = Dot(plane.normal, corner) + plane.d;
      if (v < lowest) {
        lowest = v;
        nearest = static_cast<uint8_t>(i);
      }
      if (v > highest) {
        highest = v;
        farthest = static_cast<uint8_t>(i);
      }
    }
    f->nearestCorner[p] = nearest;
    f->farthestCorner[p] = farthest;
  }
}

void ViewFrustumGetCorners(const TREViewFrustum& f, TEVector3 out[8]) {
  static const int kStored[4] = {2, 3, 0, 1};
  for (int i = 0; i < 4; ++i) {
    out[i] = f.nearCorners[kStored[i]];
    out[4 + i] = f.farCorners[kStored[i]];
  }
}

void ViewFrustumGetBounds(const TREViewFrustum& f, TEVector3* maximum, TEVector3* minimum) {
  TEVector3 corners[8];
  ViewFrustumGetCorners(f, corners);
  TREAABox box;
  AABoxReset(&box);
  for (const TEVector3& c : corners) AABoxExtendPoint(&box, c);
  *maximum = box.maximum;
  *minimum = box.minimum;
}

void ViewFrustumBoundingSphere(const TREViewFrustum& f, TRESphere* out) {
  TEVector3 corners[8];
  ViewFrustumGetCorners(f, corners);
  TEVector3 sum = {0.0f, 0.0f, 0.0f};
  for (const TEVector3& c : corners) sum = Add(sum, c);
  out->centre = Scale(sum, 1.0f / 8.0f);
  const float a = DistanceSquared3(out->centre, corners[0]);
  const float b = DistanceSquared3(out->centre, corners[4]);
  out->radius = FloatSqrt(a > b ? a : b);
}

void ViewFrustumSetFarDistance(TREViewFrustum* f, float distance) {
  const float current = Distance3(f->farCentre, f->nearCentre);
  if (distance == current || current == 0.0f) return;
  const float k = distance / current;
  for (int i = 0; i < 4; ++i)
    f->farCorners[i] = Add(f->nearCorners[i], Scale(Sub(f->farCorners[i], f->nearCorners[i]), k));
  f->farCentre = Add(f->nearCentre, Scale(Sub(f->farCentre, f->nearCentre), k));
  ViewFrustumUpdatePlanes(f);
}

bool ViewFrustumTestSphere(const TREViewFrustum& f, const TEVector3& centre, float radius) {
  for (const TREPlane& plane : f.planes)
    if (Dot(plane.normal, centre) + plane.d > radius) return false;
  return true;
}

bool ViewFrustumTestBox(const TREViewFrustum& f, const TEVector3& maximum, const TEVector3& minimum) {
  for (int p = 0; p < 6; ++p) {
    const int i = f.nearestCorner[p];
    const TEVector3 corner = {i & 1 ? maximum.x : minimum.x, i & 2 ? maximum.y : minimum.y,
                              i & 4 ? maximum.z : minimum.z};
    if (Dot(f.planes[p].normal, corner) + f.planes[p].d > 0.0f) return false;
  }
  return true;
}

float SegmentOrientedBoxDistanceSquared(const TEVector3& s, const TEVector3& w, const TREOrientedBox& box) {
  // The distance from a point of the segment to the box is convex along the
  // segment: a ternary search on t finds its minimum.
  float lo = 0.0f;
  float hi = 1.0f;
  for (int i = 0; i < 48; ++i) {
    const float a = lo + (hi - lo) / 3.0f;
    const float b = hi - (hi - lo) / 3.0f;
    if (OrientedBoxDistanceSquared(box, Add(s, Scale(w, a))) <= OrientedBoxDistanceSquared(box, Add(s, Scale(w, b))))
      hi = b;
    else
      lo = a;
  }
  return OrientedBoxDistanceSquared(box, Add(s, Scale(w, (lo + hi) * 0.5f)));
}

bool CapsuleIntersectsOrientedBox(const TRECapsule& capsule, const TREOrientedBox& box) {
  const TEVector3 s = Sub(capsule.centre, capsule.halfAxis);
  const TEVector3 w = Scale(capsule.halfAxis, 2.0f);
  return SegmentOrientedBoxDistanceSquared(s, w, box) <= capsule.radius * capsule.radius;
}

bool ViewFrustumTestOrientedBox(const TREViewFrustum& f, const TREOrientedBox& box) {
  TEVector3 corners[8];
  OrientedBoxGetCorners(box, corners);
  for (const TREPlane& plane : f.planes) {
    bool allOutside = true;
    for (const TEVector3& c : corners)
      if (Dot(plane.normal, c) + plane.d <= 0.0f) {
        allOutside = false;
        break;
      }
    if (allOutside) return false;
  }
  return true;
}
