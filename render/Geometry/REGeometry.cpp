/*
 * Does the overlap, containment, distance, clipping and bounds maths for spheres, capsules, boxes,
 * planes, rays, segments, triangles and view frustums. The functions work on the values passed in
 * and keep no state between calls. A capsule is a core segment, centre minus halfAxis to centre
 * plus halfAxis, with a radius, so its tests come down to segment distance or segment clipping. A
 * plane holds the points where dot(normal, p) + d is 0; a frustum keeps six whose positive side is
 * outside, and they must be rebuilt with ViewFrustumUpdatePlanes after its corners change.
 * Infinity stands for a miss or for a result without a point.
 */
#include "render/Geometry/REGeometry.h"

#include "render/Geometry/RESphereBox.h"
#include "render/Geometry/REVectorOps.h"

using namespace revec;

namespace {

constexpr float kInfinity = __builtin_huge_valf();

// Row-vector convention: v.x scales row 0, v.y row 1 and v.z row 2, so the rows are the images of
// the axes. Row 3, the translation, is left out because directions have no position.
// DirectionToLocal is the reverse for a pure rotation.
TEVector3 Rotate(const TEMatrix4x4& m, const TEVector3& v) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// The order of the points decides which way the normal faces, as PlaneFromPoints explains;
// swapping a and b flips it.
TREPlane PlaneThrough(const TEVector3& a, const TEVector3& b, const TEVector3& c) {
  Plane plane;
  PlaneFromPoints(a, b, &plane, c);
  return plane;
}

float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

constexpr TEVector3 kInfinitePoint = {kInfinity, kInfinity, kInfinity};

}  // namespace

// ---- Spheres ---------------------------------------------------------------

bool SpheresOverlap(const TRESphere& a, const TRESphere& b) {
  // Squared values are compared to save the square root, and >= makes touching spheres overlap.
  const float r = a.radius + b.radius;
  return r * r >= DistanceSquared3(a.centre, b.centre);
}

void SphereTransform(TRESphere* sphere, const TEMatrix4x4* matrix) {
  if (!sphere || !matrix) return;
  TEVector3 centre, surface;
  TransformPoint(*matrix, sphere->centre, &centre);
  // One surface point, straight above the centre, is transformed along with it, and the new
  // distance becomes the radius. The radius therefore follows the matrix's scale along y. For
  // radius 2 and a uniform scale of 3 it becomes 6.
  const TEVector3 top = {sphere->centre.x, sphere->centre.y + sphere->radius, sphere->centre.z};
  TransformPoint(*matrix, top, &surface);
  sphere->centre = centre;
  sphere->radius = Distance3(centre, surface);
}

// Grows the sphere to the smallest one holding both, which spans from the far side of one to the
// far side of the other. With radius 1 at x = 0 and radius 1 at x = 4, r is (1 + 4 + 1) / 2 = 3
// and the centre moves by 3 - 1 = 2, so the result covers x from -1 to 5.
void SphereEnclose(TRESphere* sphere, const TRESphere& other) {
  TEVector3 v = Sub(other.centre, sphere->centre);
  const float length = FloatSqrt(Dot(v, v));
  if (length > 0.0f) {
    v = Scale(v, 1.0f / length);
    const float r = (sphere->radius + length + other.radius) / 2.0f;
    // If one radius already reaches r, that sphere holds the other. The larger one is then the
    // answer, and moving the centre would only make it worse.
    if (sphere->radius >= r || other.radius >= r) {
      if (sphere->radius < other.radius) *sphere = other;
      return;
    }
    const float shift = r - sphere->radius;
    if (shift <= 0.0f) return;
    sphere->centre = Add(sphere->centre, Scale(v, shift));
    // Equal centres leave no direction to move in, so the larger radius wins in the branch below.
    sphere->radius = r;
  } else if (sphere->radius < other.radius) {
    sphere->radius = other.radius;
  }
}

bool SphereIntersectsBox(const TRESphere& sphere, const TEVector3& minimum, const TEVector3& maximum) {
  return SphereMeetsBoxInline(sphere, minimum, maximum);
}

// Gives the distance along the ray to the first contact, 0 when the origin is already inside and
// infinity for a miss. The direction must have unit length, since m is used both as a distance and
// as a ray parameter. With the centre 5 straight ahead and radius 2, m is 5, a is 0 and the result
// is 5 - 2 = 3.
float RaySphereDistance(const TRESphere& sphere, const TEVector3& origin, const TEVector3& direction) {
  const float r = sphere.radius;
  const float m = Dot(Sub(sphere.centre, origin), direction);
  // The centre lies behind the origin or level with it, so the ray can touch the sphere only if
  // the origin is inside. The test of -m against r settles most distant cases without a squared
  // distance.
  if (m <= 0.0f) {
    if (-m > r) return kInfinity;
    return r * r >= DistanceSquared3(origin, sphere.centre) ? 0.0f : kInfinity;
  }
  // The squared distance from the centre to the nearest point of the ray. Half the chord through
  // the sphere is the root of r * r - a, which cannot be negative after the test that follows.
  const float a = DistanceSquared3(sphere.centre, Add(origin, Scale(direction, m)));
  if (r * r < a) return kInfinity;
  const float t = m - FloatSqrt(r * r - a);
  // A negative entry distance means the origin is inside, which counts as contact at 0.
  return t < 0.0f ? 0.0f : t;
}

// ---- Capsules --------------------------------------------------------------

float SegmentPointDistanceSquared(const TEVector3& p, const TEVector3& w, const TEVector3& s, float* t) {
  // The projection is compared with the squared length before any division. A zero-length segment
  // gives u = 0 and takes the else branch, so 0 / 0 never arises. For w = (4, 0, 0) and a point 1
  // along it, u is 4 and the parameter 4 / 16 = 0.25.
  float u = Dot(w, Sub(p, s));
  if (u > 0.0f) {
    const float ww = Dot(w, w);
    u = u >= ww ? 1.0f : u / ww;
  } else {
    u = 0.0f;
  }
  // The parameter is optional; callers that need just the distance pass null.
  if (t) *t = u;
  return DistanceSquared3(p, Add(s, Scale(w, u)));
}

// The capsule is a segment with thickness, so adding the sphere's radius to the capsule's reduces
// the test to the distance from a point to the core segment. Touching counts as a hit.
bool CapsuleIntersectsSphere(const TRECapsule& capsule, const TEVector3& centre, float radius) {
  const TEVector3 s = Sub(capsule.centre, capsule.halfAxis);
  const TEVector3 w = Scale(capsule.halfAxis, 2.0f);
  const float r = capsule.radius + radius;
  return SegmentPointDistanceSquared(centre, w, s, nullptr) <= r * r;
}

bool CapsuleContainsPoint(const TEVector3& point, const TRECapsule& capsule) {
  return CapsuleIntersectsSphere(capsule, point, 0.0f);
}

// The half axis turns without translation while the centre takes the whole matrix. The radius is
// not touched, so a scale in the matrix lengthens the axis but not the thickness.
void CapsuleTransform(TRECapsule* capsule, const TEMatrix4x4& matrix) {
  TEVector3 centre;
  TransformPoint(matrix, capsule->centre, &centre);
  capsule->halfAxis = Rotate(matrix, capsule->halfAxis);
  capsule->centre = centre;
}

void CapsuleReset(TRECapsule* capsule) {
  // Infinity minus infinity is NaN, and comparisons with NaN are false, so a capsule in this state
  // meets no sphere in CapsuleIntersectsSphere.
  capsule->centre = capsule->halfAxis = {kInfinity, kInfinity, kInfinity};
  capsule->radius = 0.0f;
}

void CapsuleScale(TRECapsule* capsule, float factor) {
  capsule->centre = Scale(capsule->centre, factor);
  capsule->halfAxis = Scale(capsule->halfAxis, factor);
  capsule->radius *= factor;
}

void CapsuleBoundingSphere(const TRECapsule& capsule, TRESphere* out) {
  out->centre = capsule.centre;
  // The farthest surface points are the two tips, at the half axis length plus the radius from the
  // centre.
  out->radius = Vector3Length(capsule.halfAxis) + capsule.radius;
}

// ---- Oriented boxes ----------------------------------------------------------

void OrientedBoxTransform(TREOrientedBox* box, const TEMatrix4x4& matrix) {
  TEVector3 centre;
  TransformPoint(matrix, box->centre, &centre);
  // Each axis end point is transformed: the axis takes its direction, the
  // half extent its length, so the extents absorb the matrix's scale.
  for (int i = 0; i < 3; ++i) {
    TEVector3 end;
    TransformPoint(matrix, Add(box->centre, Scale(box->axes[i], box->extents[i])), &end);
    const TEVector3 axis = Sub(end, centre);
    box->extents[i] = Vector3Length(axis);
    box->axes[i] = Unit(axis);
  }
  // Stored last because the loop above still needs the old centre for its end points.
  box->centre = centre;
}

void OrientedBoxScale(TREOrientedBox* box, float factor) {
  for (float& e : box->extents) e *= factor;
  box->centre = Scale(box->centre, factor);
}

// Bit k of the index picks the side of axis k: set for plus, clear for minus. Corner 5, binary
// 101, is plus on axes 0 and 2 and minus on axis 1.
void OrientedBoxGetCorners(const TREOrientedBox& box, TEVector3 out[8]) {
  for (int i = 0; i < 8; ++i) {
    TEVector3 p = box.centre;
    for (int k = 0; k < 3; ++k) p = Add(p, Scale(box.axes[k], (i >> k) & 1 ? box.extents[k] : -box.extents[k]));
    out[i] = p;
  }
}

// Measures how far the sphere's centre lies beyond the box along each box axis and compares the
// squared sum with the squared radius. The axes must have unit length for the projections to be
// distances. With extent 1 and a projection of 3 the excess is 2; inside the slab it is 0.
bool OrientedBoxIntersectsSphere(const TREOrientedBox& box, const TRESphere& sphere) {
  const TEVector3 d = Sub(sphere.centre, box.centre);
  const float r = sphere.radius;
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float t = Dot(d, box.axes[i]);
    const float e = box.extents[i];
    float excess = 0.0f;
    if (t - e > 0.0f)
      excess = t - e;
    else if (-t - e > 0.0f)
      excess = -t - e;
    // One axis alone already puts the box out of reach, so the others need no look.
    if (r < excess) return false;
    sum += excess * excess;
  }
  return sum <= r * r;
}

void OrientedBoxFromAABox(const TREAABox& box, TREOrientedBox* out) {
  out->axes[0] = {1.0f, 0.0f, 0.0f};
  out->axes[1] = {0.0f, 1.0f, 0.0f};
  out->axes[2] = {0.0f, 0.0f, 1.0f};
  // Extents are half sizes: from 2 to 6 the extent is 2 and the centre 4.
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

// The bounds are inverted on purpose, so that the first AABoxExtendPoint sets both from its point,
// and a box that got no point stays inverted.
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
  // The segment starts as the whole range 0 to length, and each axis cuts it down to the part
  // between its two faces. Distances are in units of the direction vector, so they are true
  // lengths if it has unit length.
  float tMin = 0.0f;
  float tMax = length;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of faces there is nothing to divide by: the origin is either between
    // them for the whole segment or never.
    if (d[i] == 0.0f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    float t1 = (lo[i] - o[i]) / d[i];
    float t2 = (hi[i] - o[i]) / d[i];
    // A negative direction meets the high face first, so the two are swapped to keep t1 as the
    // entry. From x = -5 in direction 1 towards a box from 0 to 2, entry is 5 and exit 7.
    if (t1 > t2) {
      const float swap = t1;
      t1 = t2;
      t2 = swap;
    }
    if (t1 > tMin) tMin = t1;
    if (t2 < tMax) tMax = t2;
    if (tMin > tMax) return false;
  }
  // An origin inside the box leaves tMin at 0. The output is written only on a hit.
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
  // The field of view is the full vertical angle, so its half gives the half height per unit of
  // distance. At 90 degrees k is 1; with near distance 1 and aspect 2, h is 1 and w is 2, and the
  // stored near size is 4 by 2.
  const float k = static_cast<float>(__builtin_tan(static_cast<double>(values.fieldOfView) / 2.0));
  const float distances[2] = {values.nearDistance, values.farDistance};
  for (int f = 0; f < 2; ++f) {
    const float h = distances[f] * k;
    const float w = h * values.aspect;
    const TEVector3 centre = Add(out->eye, Scale(out->direction, distances[f]));
    const TEVector3 sw = Scale(out->side, w);
    const TEVector3 uh = Scale(out->up, h);
    TEVector3* corners = f == 0 ? out->nearCorners : out->farCorners;
    // The stored corner order is left top, right top, left bottom, right bottom, with side
    // pointing right. The plane building and the corner tables depend on it.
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

// Takes the four near corners and then the four far ones, each set counting the side direction
// first and the up direction second. Here the sizes are measured between corners; the eye, axes,
// centres and distances in the output are left as they were.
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
  // The planes are near, far, top, bottom, minus side and plus side. The frustum tests read a
  // positive value as outside, so the point order in each call must keep the normal facing out;
  // exchanging the first two points would turn that test round.
  f->planes[0] = PlaneThrough(n[1], n[2], n[0]);
  f->planes[1] = PlaneThrough(r[2], r[1], r[0]);
  f->planes[2] = PlaneThrough(r[0], n[1], n[0]);
  f->planes[3] = PlaneThrough(r[3], n[2], n[3]);
  f->planes[4] = PlaneThrough(n[2], r[0], n[0]);
  f->planes[5] = PlaneThrough(n[1], r[3], n[3]);
  for (int p = 0; p < 6; ++p) {
    const TREPlane& plane = f->planes[p];
    float lowest = kInfinity;
    float highest = -kInfinity;
    uint8_t nearest = 0;
    uint8_t farthest = 0;
    for (int i = 0; i < 8; ++i) {
      // A unit cube stands in for any axis-aligned box, since which corner lies lowest depends
      // only on the signs of the normal. Bits 0, 1 and 2 of the index choose the maximum on x, y
      // and z. For a normal of (0, 0, -1) the lowest corner is 4 and the highest is 0. Adding d
      // shifts all eight values alike and does not affect the choice.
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
  // The table swaps 0 with 2 and 1 with 3 and so is its own inverse: the one that stores the
  // corners in ViewFrustumFromCorners also reads them back in the caller's order.
  static const int kStored[4] = {2, 3, 0, 1};
  for (int i = 0; i < 4; ++i) {
    out[i] = f.nearCorners[kStored[i]];
    out[4 + i] = f.farCorners[kStored[i]];
  }
}

// The maximum comes before the minimum in the parameters, the opposite of the sphere and box
// tests; both have the same type, so an exchange would compile.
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
  // In a symmetric frustum the four near corners are equally far from the mean, and so are the
  // four far ones, so one of each is enough.
  const float a = DistanceSquared3(out->centre, corners[0]);
  const float b = DistanceSquared3(out->centre, corners[4]);
  out->radius = FloatSqrt(a > b ? a : b);
}

// The distance is measured from the near centre and not from the eye. Far corners slide along
// their own edges, which keeps the side planes' slopes: going from 100 to 50 gives k = 0.5 and
// puts each far corner halfway along its edge.
void ViewFrustumSetFarDistance(TREViewFrustum* f, float distance) {
  const float current = Distance3(f->farCentre, f->nearCentre);
  // Equal centres give no scale to work with and would divide by 0, so such a frustum is left as
  // it is.
  if (distance == current || current == 0.0f) return;
  const float k = distance / current;
  for (int i = 0; i < 4; ++i)
    f->farCorners[i] = Add(f->nearCorners[i], Scale(Sub(f->farCorners[i], f->nearCorners[i]), k));
  f->farCentre = Add(f->nearCentre, Scale(Sub(f->farCentre, f->nearCentre), k));
  // The far plane has moved with its corners, and the tests read the stored planes.
  ViewFrustumUpdatePlanes(f);
}

bool ViewFrustumTestPoint(const TREViewFrustum& f, const TEVector3& point) {
  // Being in front of a single plane is enough to be outside; a point exactly on a plane counts as
  // inside.
  for (const TREPlane& plane : f.planes)
    if (Dot(plane.normal, point) + plane.d > 0.0f) return false;
  return true;
}

void AABoxFromFrustum(TREAABBox* out, const TREViewFrustum& f) {
  TEVector3 corners[8];
  ViewFrustumGetCorners(f, corners);
  // Starting from a real corner instead of AABoxReset gives the same bounds, as that corner is one
  // of the eight.
  TREAABox box = {f.farCorners[0], f.farCorners[0]};
  for (const TEVector3& c : corners) AABoxExtendPoint(&box, c);
  out->minimum_ = box.minimum;
  out->maximum_ = box.maximum;
}

// The sphere is rejected once its centre is more than the radius in front of one plane. This
// relies on unit normals. A sphere past an edge, where no single plane rejects it, is still
// reported as visible.
bool ViewFrustumTestSphere(const TREViewFrustum& f, const TEVector3& centre, float radius) {
  for (const TREPlane& plane : f.planes)
    if (Dot(plane.normal, centre) + plane.d > radius) return false;
  return true;
}

bool ViewFrustumTestBox(const TREViewFrustum& f, const TEVector3& maximum, const TEVector3& minimum) {
  for (int p = 0; p < 6; ++p) {
    // The corner chosen in ViewFrustumUpdatePlanes is the one deepest on the inner side of this
    // plane. If even that corner is in front of the plane, the whole box is, so one corner per
    // plane replaces eight. The bits select maximum or minimum just as they did for the unit cube.
    const int i = f.nearestCorner[p];
    const TEVector3 corner = {i & 1 ? maximum.x : minimum.x, i & 2 ? maximum.y : minimum.y,
                              i & 4 ? maximum.z : minimum.z};
    if (Dot(f.planes[p].normal, corner) + f.planes[p].d > 0.0f) return false;
  }
  return true;
}

bool CapsuleIntersectsOrientedBox(const TRECapsule& capsule, const TREOrientedBox& box) {
  // The core segment in box coordinates against the box grown by r on every
  // face.
  TEVector3 ends[2];
  // Projecting each end on the box axes turns the oriented box into an axis-aligned one about the
  // origin, which needs unit axes at right angles to each other.
  for (int k = 0; k < 2; ++k) {
    const TEVector3 d = Sub(k == 0 ? Sub(capsule.centre, capsule.halfAxis) : Add(capsule.centre, capsule.halfAxis),
                            box.centre);
    ends[k] = {Dot(d, box.axes[0]), Dot(d, box.axes[1]), Dot(d, box.axes[2])};
  }
  Plane planes[6];
  for (int i = 0; i < 3; ++i) {
    // The two planes of an axis share d because the box is centred on the origin. The grown box
    // has square corners, so near a corner the answer is true a little beyond the radius: with
    // radius 1, a point 0.9 out on two axes is accepted at a distance of about 1.27.
    const float d = -(box.extents[i] + capsule.radius);
    const TEVector3 n = {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
    planes[2 * i] = {n, d};
    planes[2 * i + 1] = {Scale(n, -1.0f), d};
  }
  // The range 0 to 1 is the whole core segment; a part of it left after clipping means contact.
  float tMin = 0.0f;
  float tMax = 1.0f;
  return ClipSegmentToPlanes(6, planes, ends[0], Sub(ends[1], ends[0]), &tMin, &tMax);
}

bool ViewFrustumTestOrientedBox(const TREViewFrustum& f, const TREOrientedBox& box) {
  TEVector3 corners[8];
  OrientedBoxGetCorners(box, corners);
  for (const TREPlane& plane : f.planes) {
    // The box is rejected only if a single plane has all eight corners in front of it, so the
    // inner loop can stop at the first corner that is not.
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

// ---- Spheres ---------------------------------------------------------------

bool SphereContainsPoint(const Sphere& sphere, const TEVector3& point) {
  return sphere.radius * sphere.radius >= DistanceSquared3(point, sphere.centre);
}

bool SphereOverlapsRadius(const Sphere& sphere, const TEVector3& point, float radius) {
  const float r = sphere.radius + radius;
  return r * r >= DistanceSquared3(sphere.centre, point);
}

bool SpheresEqual(const Sphere& a, const Sphere& b) {
  return a.centre.x == b.centre.x && a.centre.y == b.centre.y && a.centre.z == b.centre.z && a.radius == b.radius;
}

// Only the radius grows and the centre stays, unlike SphereEnclose, which moves the centre to get
// a tighter fit.
void SphereGrowToPoint(Sphere* sphere, const TEVector3& point) {
  const float d = Distance3(point, sphere->centre);
  if (d > sphere->radius) sphere->radius = d;
}

void SphereEncloseCapsule(Sphere* sphere, const Capsule& capsule) {
  Sphere bounds;
  CapsuleBoundingSphere(capsule, &bounds);
  SphereEnclose(sphere, bounds);
}

void SphereScale(Sphere* sphere, float factor) {
  sphere->centre = Scale(sphere->centre, factor);
  sphere->radius *= factor;
}

// Points inside the sphere get 0, not a negative depth.
float SphereSurfaceDistance(const TEVector3& point, const Sphere& sphere) {
  const float d = Distance3(point, sphere.centre) - sphere.radius;
  return d > 0.0f ? d : 0.0f;
}

// The yes or no form of RaySphereDistance, again for a unit direction. When the centre is behind
// the origin, a hit needs the origin inside the sphere, and the cheap test against -u comes first.
bool RayHitsSphere(const TEVector3& direction, const TEVector3& origin, const TEVector3& centre, float radius) {
  const float u = Dot(Sub(centre, origin), direction);
  if (u <= 0.0f) return radius >= -u && radius * radius >= DistanceSquared3(origin, centre);
  const TEVector3 q = Add(origin, Scale(direction, u));
  return radius * radius >= DistanceSquared3(centre, q);
}

bool SphereIntersectsBoxAt(const TEVector3& centre, const TEVector3& minimum, const TEVector3& maximum, float radius) {
  return SphereIntersectsBox({centre, radius}, minimum, maximum);
}

// Returns 0 when the two are apart, 1 when the whole sphere is inside the box and 2 when it
// crosses the surface. In a box from 0 to 10 on all axes, a sphere of radius 1 gives 1 at (5, 5,
// 5) and 2 at (9.5, 5, 5), where it reaches 10.5.
int32_t SphereClassifyBox(const Sphere& sphere, const TEVector3& minimum, const TEVector3& maximum) {
  if (!SphereIntersectsBox(sphere, minimum, maximum)) return 0;
  const TEVector3& c = sphere.centre;
  const float r = sphere.radius;
  if (minimum.x > c.x - r || minimum.y > c.y - r || minimum.z > c.z - r || c.x + r > maximum.x ||
      c.y + r > maximum.y || c.z + r > maximum.z)
    return 2;
  return 1;
}

bool SphereClosestPoint(const TEVector3& point, const Sphere& sphere, ClosestPointResult* result) {
  const TEVector3 v = Sub(sphere.centre, point);
  const float squared = Dot(v, v);
  const float r = sphere.radius;
  if (squared <= 0.0f) {
    SetClosestPointResult({point.x + r, point.y, point.z}, point, result, -r);
    return true;
  }
  const float dist = FloatSqrt(squared);
  // A point within the sphere gets infinite points and a distance of 0, and the function still
  // returns true, so callers have to look at the points to notice this case.
  if (dist - r < 0.0f) {
    result->first = kInfinitePoint;
    result->second = kInfinitePoint;
    result->distance = 0.0f;
    return true;
  }
  // v runs from the point to the centre, so going back along it by the radius lands on the side
  // facing the point.
  SetClosestPointResult(Sub(sphere.centre, Scale(v, r / dist)), point, result, dist - r);
  return true;
}

// Unlike SphereClosestPoint this gives a signed distance, negative inside, and a normal that
// points outwards in both cases.
bool SphereSurfacePoint(const TEVector3& point, SurfacePoint* result, const Sphere& sphere) {
  const TEVector3 v = Sub(point, sphere.centre);
  const float squared = Dot(v, v);
  const float length = FloatSqrt(squared);
  if (squared > 0.0f && length != 0.0f) {
    const TEVector3 n = Scale(v, 1.0f / length);
    result->point = Add(sphere.centre, Scale(n, sphere.radius));
    result->distance = length - sphere.radius;
    result->normal = n;
  } else {
    // At the centre every direction is equally near, so +x is taken to keep the normal at unit
    // length.
    result->point = {sphere.centre.x + sphere.radius, sphere.centre.y, sphere.centre.z};
    result->distance = -sphere.radius;
    result->normal = {1.0f, 0.0f, 0.0f};
  }
  return true;
}

bool PlaneSphereClosestPoints(const Plane& plane, ClosestPointResult* result, const Sphere& sphere) {
  TEVector3 q;
  // The return value is not needed here: the projection is written even when the centre already
  // lies on the plane, and a is then 0.
  ProjectPointOnPlane(sphere.centre, plane, &q);
  const TEVector3 v = Sub(q, sphere.centre);
  const float a = FloatSqrt(Dot(v, v));
  if (a > sphere.radius) {
    SetClosestPointResult(Add(sphere.centre, Scale(v, sphere.radius / a)), q, result, a - sphere.radius);
  } else {
    result->first = kInfinitePoint;
    result->second = kInfinitePoint;
    result->distance = 0.0f;
  }
  return true;
}

// ---- Capsules --------------------------------------------------------------

bool CapsulesOverlap(const Capsule& a, const Capsule& b) {
  // Two capsules touch when their core segments come within the sum of the radii. The parameters
  // that the segment function reports are not used.
  const float r = a.radius + b.radius;
  float ta, tb;
  return SegmentSegmentDistanceSquared(Scale(a.halfAxis, 2.0f), Sub(a.centre, a.halfAxis),
                                       Sub(b.centre, b.halfAxis), Scale(b.halfAxis, 2.0f), &tb, &ta) <= r * r;
}

namespace {

// The core point nearest p.
TEVector3 CapsuleCorePoint(const Capsule& capsule, const TEVector3& point) {
  const TEVector3 s = Sub(capsule.centre, capsule.halfAxis);
  const TEVector3 w = Scale(capsule.halfAxis, 2.0f);
  float t = 0.0f;
  SegmentPointDistanceSquared(point, w, s, &t);
  return Add(s, Scale(w, t));
}

}  // namespace

bool CapsuleClosestPoint(const TEVector3& point, const Capsule& capsule, ClosestPointResult* result) {
  const TEVector3 q = CapsuleCorePoint(capsule, point);
  const TEVector3 n = Unit(Sub(point, q));
  // Step from the core towards the point by the radius. The distance reported is a plain length,
  // so it is positive inside the capsule too; CapsuleSurfacePoint gives the signed form.
  const TEVector3 second = Add(q, Scale(n, capsule.radius));
  SetClosestPointResult(second, point, result, Distance3(second, point));
  return true;
}

bool CapsuleSurfacePoint(const Capsule& capsule, const TEVector3& point, SurfacePoint* result) {
  // Around the nearest core point the capsule's surface is that of a sphere, so the sphere version
  // supplies point, normal and signed distance.
  return SphereSurfacePoint(point, result, {CapsuleCorePoint(capsule, point), capsule.radius});
}

// Multiplies by the transposed 3x3 part. For a rotation the transpose is the inverse, which makes
// this undo Rotate; with scale in the matrix it would not.
TEVector3 DirectionToLocal(const TEMatrix4x4& m, const TEVector3& v) {
  return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z, m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
          m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

void CapsuleToLocal(const Capsule& capsule, const TEMatrix4x4& m, Capsule* out) {
  TEVector3 centre;
  // The centre goes through a local and each field is read before it is written, so capsule and
  // out may be the same object.
  InverseTransformPoint(m, capsule.centre, &centre);
  out->halfAxis = DirectionToLocal(m, capsule.halfAxis);
  out->centre = centre;
  out->radius = capsule.radius;
}

void CapsuleGetBounds(const Capsule& capsule, TEVector3* maximum, TEVector3* minimum) {
  // A capsule's bounds are those of the two end spheres, so the larger or smaller end is taken on
  // each axis and moved out by the radius.
  const TEVector3 a = Sub(capsule.centre, capsule.halfAxis);
  const TEVector3 b = Add(capsule.centre, capsule.halfAxis);
  const float r = capsule.radius;
  *maximum = {(a.x > b.x ? a.x : b.x) + r, (a.y > b.y ? a.y : b.y) + r, (a.z > b.z ? a.z : b.z) + r};
  *minimum = {(a.x < b.x ? a.x : b.x) - r, (a.y < b.y ? a.y : b.y) - r, (a.z < b.z ? a.z : b.z) - r};
}

// Gives the outermost point at the end opposite to halfAxis. With centre 0, half axis (3, 0, 0)
// and radius 1 it is (-4, 0, 0). A zero axis has no direction, and the centre itself comes back.
void CapsuleTip(const Capsule& capsule, TEVector3* out) {
  TEVector3 v = capsule.halfAxis;
  if (Dot(v, v) > 0.0f) SetVector3Length(&v, capsule.radius);
  else v = {0.0f, 0.0f, 0.0f};
  *out = Sub(Sub(capsule.centre, capsule.halfAxis), v);
}

float CapsuleLength(const Capsule& capsule) { return 2.0f * (Vector3Length(capsule.halfAxis) + capsule.radius); }

// The second point comes before the first in the parameters, which is easy to get the wrong way
// round since both have the same type.
void SetClosestPointResult(const TEVector3& second, const TEVector3& first, ClosestPointResult* result,
                           float distance) {
  result->first = first;
  result->second = second;
  result->distance = distance;
}

// Fills three rings of surface points; the caller must provide room for three arrays. A core
// segment shorter than 0.0001 has no usable direction, and the rings are then left unwritten.
bool CapsuleOutline(const Capsule& capsule, TEVector3 (*rings)[kCapsuleOutlinePoints]) {
  const TEVector3 axis = Scale(capsule.halfAxis, 2.0f);
  if (Vector3Length(axis) < 0.0001f) return false;
  TEVector3 perpendicular;
  if (PerpendicularVector3(capsule.halfAxis, &perpendicular) < 0) return false;
  const TEVector3 unitAxis = Unit(capsule.halfAxis);
  const TEVector3 start = Unit(perpendicular);
  const TEVector3 other = Unit(Cross(unitAxis, start));
  const float reach = Vector3Length(capsule.halfAxis) + capsule.radius;
  // Three rings: about the axis, and through it in two perpendicular planes.
  const TEVector3 ringPlanes[3][2] = {{start, other}, {start, unitAxis}, {other, unitAxis}};
  for (int ring = 0; ring < 3; ++ring) {
    for (int i = 0; i < kCapsuleOutlinePoints; ++i) {
      const float angle = 0.12822828f * static_cast<float>(i);
      const TEVector3 direction =
          Add(Scale(ringPlanes[ring][0], FloatCos(angle)), Scale(ringPlanes[ring][1], FloatSin(angle)));
      ClosestPointResult result;
      // The probe is twice the greatest reach away from the centre, so it is outside the capsule
      // in every direction, and its nearest surface point lies on the outline in the plane of the
      // ring.
      CapsuleClosestPoint(Add(capsule.centre, Scale(direction, 2.0f * reach)), capsule, &result);
      rings[ring][i] = result.second;
    }
  }
  return true;
}

void DrawCapsule(const Capsule& capsule) {
  TEVector3 rings[3][kCapsuleOutlinePoints];
  CapsuleOutline(capsule, rings);  // no debug drawing surface here
}

// ---- Planes ------------------------------------------------------------------

void PlaneFromPointNormal(const TEVector3& point, const TEVector3& normal, Plane* out) {
  out->normal = normal;
  out->d = -Dot(normal, point);
}

int32_t PlaneFromPoints(const TEVector3& a, const TEVector3& b, Plane* out, const TEVector3& c) {
  // With c at the origin, a on +x and b on +y the normal is (0, 0, -1). Exchanging a and b turns
  // it round, which is how the frustum planes are made to face outwards.
  const TEVector3 n = Unit(Cross(Sub(b, c), Sub(a, c)));
  out->normal = n;
  out->d = -Dot(n, c);
  return 0;
}

void PlaneToLocal(const TEMatrix4x4& m, const Plane& plane, Plane* out) {
  TEVector3 point;
  // The normal times -d is a point on the plane if the normal has unit length. That point and the
  // normal go to local space separately, and d is then worked out again from the two, since the
  // translation changes it.
  InverseTransformPoint(m, Scale(plane.normal, -plane.d), &point);
  const TEVector3 local = DirectionToLocal(m, plane.normal);
  out->normal = local;
  out->d = -Dot(local, point);
}

// For a unit normal f is the signed distance to the plane. The result tells whether the point had
// to move, not whether the call worked: on false the output is still written, with the point
// itself.
bool ProjectPointOnPlane(const TEVector3& point, const Plane& plane, TEVector3* out) {
  const float f = Dot(plane.normal, point) + plane.d;
  if (f == 0.0f) {
    *out = point;
    return false;
  }
  *out = Sub(point, Scale(plane.normal, f));
  return true;
}

bool RayPlaneDistance(const TEVector3& direction, const Plane& plane, const TEVector3& origin, float* out) {
  const float k = Dot(plane.normal, direction);
  if (k == 0.0f) return false;
  *out = (plane.d - Dot(plane.normal, origin)) / k;
  return true;
}

bool RayPlaneIntersection(const Plane& plane, const TEVector3& origin, const TEVector3& direction, TEVector3* out) {
  float t = 0.0f;
  if (!RayPlaneDistance(direction, plane, origin, &t)) return false;
  *out = Add(origin, Scale(direction, t));
  return true;
}

// Gives the crossing point of the line with the plane, also when it lies behind the origin, as t
// may be negative. For the plane y = 2, with normal (0, 1, 0) and d = -2, an origin at y = 5 and
// direction (0, -1, 0), t is -3 / -1 = 3. The output may be null when just the answer matters.
bool RayPlaneHit(const Plane& plane, const TEVector3& direction, const TEVector3& origin, TEVector3* out) {
  const float k = Dot(plane.normal, direction);
  if (k == 0.0f) return false;
  const float t = -Dot(Add(origin, Scale(plane.normal, plane.d)), plane.normal) / k;
  if (out) *out = Add(origin, Scale(direction, t));
  return true;
}

bool IsNonZeroVector(const TEVector3& v) { return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f; }

// The first axis is the direction exactly as passed, so it has unit length only if the caller's
// vector does.
HRESULT OrthonormalBasisFromDirection(const TEVector3& direction, TEVector3* first, TEVector3* second,
                                      TEVector3* third) {
  if (!first || !second || !third) return 0;
  *first = direction;
  const HRESULT hr = PerpendicularVector3(direction, second);
  // On failure all three axes are zeroed, so no half-built basis is left behind.
  if (hr < 0) {
    *first = *second = *third = {0.0f, 0.0f, 0.0f};
    return hr;
  }
  CrossProductNormalized(direction, *second, third);
  return hr;
}

// ---- Axis-aligned boxes ----------------------------------------------------------

bool TREAABBox::ContainsPoint(const TEVector3& p) const {
  if (minimum_.x > p.x || minimum_.y > p.y || minimum_.z > p.z) return false;
  if (maximum_.x < p.x || maximum_.y < p.y || maximum_.z < p.z) return false;
  return true;
}

// Marks the box as empty with both bounds at plus infinity. It is no starting point for
// AABoxExtendPoint, as the maximum would stay infinite; AABoxReset is the one for that.
void AABoxSetEmpty(TREAABox* box) {
  box->minimum = kInfinitePoint;
  box->maximum = kInfinitePoint;
}

void AABoxFromCorners(const TEVector3 points[8], TREAABox* out) {
  // Starting from a real point means that no infinities are involved, and the loop can begin at 1.
  out->minimum = out->maximum = points[0];
  for (int i = 1; i < 8; ++i) AABoxExtendPoint(out, points[i]);
}

void AABoxExtendSphere(TREAABox* box, const TEVector3& c, float r) {
  float* lo[3] = {&box->minimum.x, &box->minimum.y, &box->minimum.z};
  float* hi[3] = {&box->maximum.x, &box->maximum.y, &box->maximum.z};
  const float centre[3] = {c.x, c.y, c.z};
  for (int i = 0; i < 3; ++i) {
    if (*lo[i] > centre[i] - r) *lo[i] = centre[i] - r;
    if (centre[i] + r > *hi[i]) *hi[i] = centre[i] + r;
  }
}

void AABoxMerge(const TREAABox& box, TREAABox* target) {
  if (target->minimum.x > box.minimum.x) target->minimum.x = box.minimum.x;
  if (target->minimum.y > box.minimum.y) target->minimum.y = box.minimum.y;
  if (target->minimum.z > box.minimum.z) target->minimum.z = box.minimum.z;
  if (target->maximum.x < box.maximum.x) target->maximum.x = box.maximum.x;
  if (target->maximum.y < box.maximum.y) target->maximum.y = box.maximum.y;
  if (target->maximum.z < box.maximum.z) target->maximum.z = box.maximum.z;
}

// Shared faces count as contained, so a box contains itself.
bool AABoxContainsBox(const TREAABox& box, const TEVector3& minimum, const TEVector3& maximum) {
  return minimum.x >= box.minimum.x && minimum.y >= box.minimum.y && minimum.z >= box.minimum.z &&
         maximum.x <= box.maximum.x && maximum.y <= box.maximum.y && maximum.z <= box.maximum.z;
}

void AABoxIntersect(TREAABox* box, const TREAABox& other) {
  float* lo[3] = {&box->minimum.x, &box->minimum.y, &box->minimum.z};
  float* hi[3] = {&box->maximum.x, &box->maximum.y, &box->maximum.z};
  const float otherLo[3] = {other.minimum.x, other.minimum.y, other.minimum.z};
  const float otherHi[3] = {other.maximum.x, other.maximum.y, other.maximum.z};
  for (int i = 0; i < 3; ++i) {
    if (*hi[i] > otherHi[i]) *hi[i] = otherHi[i];
    if (*lo[i] < otherLo[i]) *lo[i] = otherLo[i];
    // The overlap is empty as soon as one axis has its bounds crossed. All axes are then
    // overwritten, so no partly clipped box remains. Boxes that merely touch keep an overlap of
    // zero thickness.
    if (*hi[i] < *lo[i]) {
      AABoxSetEmpty(box);
      return;
    }
  }
}

void AABoxInflate(TREAABox* box) {
  float* lo[3] = {&box->minimum.x, &box->minimum.y, &box->minimum.z};
  float* hi[3] = {&box->maximum.x, &box->maximum.y, &box->maximum.z};
  for (int i = 0; i < 3; ++i) {
    // The bounds are scaled by 1.01 about the middle, not moved by a fixed margin: 0 to 10 becomes
    // -0.05 to 10.05. An axis of zero thickness therefore stays at zero.
    const float m = (*lo[i] + *hi[i]) / 2.0f;
    *lo[i] = m + (*lo[i] - m) * 1.01f;
    *hi[i] = m + (*hi[i] - m) * 1.01f;
  }
}

// ---- Rays, segments, lines and triangles ----------------------------------------

void InitRay(const TEVector3& direction, const TEVector3& origin, Ray* out) {
  out->direction = direction;
  out->origin = origin;
  const float d[3] = {direction.x, direction.y, direction.z};
  float inverse[3];
  out->anyZero = 0;
  for (int i = 0; i < 3; ++i) {
    // Comparing with 0 also catches negative zero, whose reciprocal would be minus infinity, so a
    // zero component gets plus infinity and sign 0.
    if (d[i] == 0.0f) {
      out->anyZero = 1;
      inverse[i] = kInfinity;
    } else {
      inverse[i] = 1.0f / d[i];
    }
    out->sign[i] = inverse[i] < 0.0f ? 1 : 0;
  }
  out->inverse = {inverse[0], inverse[1], inverse[2]};
}

void RaySegmentBounds(const Ray& ray, TEVector3* maximum, TEVector3* minimum, float length) {
  TREAABox box = {ray.origin, ray.origin};
  // The length counts in units of the direction, and extending from the origin works for a
  // negative component as well.
  AABoxExtendPoint(&box, Add(ray.origin, Scale(ray.direction, length)));
  *maximum = box.maximum;
  *minimum = box.minimum;
}

namespace {

// (bound - origin) * inverse, 0 when the difference is exactly 0 so that an
// axis-parallel ray never forms 0 x infinity.
float Slab(float bound, float origin, float inverse) {
  const float difference = bound - origin;
  return difference == 0.0f ? 0.0f : difference * inverse;
}

}  // namespace

bool RayIntersectsBox(const TEVector3& minimum, const TEVector3& maximum, float* distance, const Ray& ray) {
  // The sign index picks the face that the ray meets first, so no swap is needed: for a negative x
  // direction, sign is 1 and the entry comes from the maximum. InitRay must have filled sign and
  // inverse from the current direction.
  const TEVector3 bounds[2] = {minimum, maximum};
  float tMin = Slab(bounds[ray.sign[0]].x, ray.origin.x, ray.inverse.x);
  float tMax = Slab(bounds[1 - ray.sign[0]].x, ray.origin.x, ray.inverse.x);
  const float tyMin = Slab(bounds[ray.sign[1]].y, ray.origin.y, ray.inverse.y);
  const float tyMax = Slab(bounds[1 - ray.sign[1]].y, ray.origin.y, ray.inverse.y);
  // The ray leaves one slab before it enters the other, so the two spans share nothing. Otherwise
  // the span narrows to the later entry and the earlier exit.
  if (tyMax < tMin || tyMin > tMax) return false;
  if (tyMin > tMin) tMin = tyMin;
  if (tyMax < tMax) tMax = tyMax;
  const float tzMin = Slab(bounds[ray.sign[2]].z, ray.origin.z, ray.inverse.z);
  const float tzMax = Slab(bounds[1 - ray.sign[2]].z, ray.origin.z, ray.inverse.z);
  if (tzMax < tMin || tzMin > tMax) return false;
  if (tzMin > tMin) tMin = tzMin;
  if (tzMax < tMax) tMax = tzMax;
  // The box is wholly behind the origin. If just the entry is behind, the origin is inside and the
  // distance becomes 0. The distance is not written on a miss.
  if (tMax < 0.0f) return false;
  *distance = tMin >= 0.0f ? tMin : 0.0f;
  return true;
}

bool SegmentClosestPoint(const Segment& segment, const TEVector3& point, ClosestPointResult* result) {
  const float squared = Dot(segment.vector, segment.vector);
  // A zero-length segment is its start point.
  const float t = squared > 0.0f ? Clamp01(Dot(Sub(point, segment.start), segment.vector) / squared) : 0.0f;
  const TEVector3 second = Add(segment.start, Scale(segment.vector, t));
  SetClosestPointResult(second, point, result, Distance3(second, point));
  return true;
}

// Avoids the square root by turning v into the offset from the nearest segment point: from the
// start if the projection is not positive, from the end if it reaches the full length, otherwise
// straight across. A zero-length segment gives g = 0 and is measured from its start.
bool PointWithinSegmentDistance(const TEVector3& p, const TEVector3& w, const TEVector3& s, float x) {
  TEVector3 v = Sub(p, s);
  const float g = Dot(v, w);
  if (g > 0.0f) {
    const float ww = Dot(w, w);
    v = g >= ww ? Sub(v, w) : Sub(v, Scale(w, g / ww));
  }
  return x * x >= Dot(v, v);
}

// The line is endless in both directions, so t is not clamped as it is for segments.
bool LineClosestPoint2D(const TEVector2& d, const TEVector2& a, const TEVector2& p, LineClosestPoint2DResult* out) {
  const float squared = d.x * d.x + d.y * d.y;
  // A zero direction leaves only the line's point.
  const float t = squared > 0.0f ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / squared : 0.0f;
  const TEVector2 closest = {a.x + t * d.x, a.y + t * d.y};
  const float dx = closest.x - p.x;
  const float dy = closest.y - p.y;
  const float squaredDistance = dx * dx + dy * dy;
  out->point = p;
  out->closest = closest;
  out->distance = squaredDistance > 0.0f ? FloatSqrt(squaredDistance) : 0.0f;
  return true;
}

// Finds the nearest parameters s and t on two segments, each kept within 0 to 1. Note that t2 is
// passed before t1. With s1 = 0, w1 = (2, 0, 0), s2 = (1, -1, 3) and w2 = (0, 2, 0), both come to
// 0.5, the points are (1, 0, 0) and (1, 0, 3), and the result is 9.
float SegmentSegmentDistanceSquared(const TEVector3& w1, const TEVector3& s1, const TEVector3& s2,
                                    const TEVector3& w2, float* t2, float* t1) {
  const TEVector3 r = Sub(s1, s2);
  const float a = Dot(w1, w1);
  const float e = Dot(w2, w2);
  const float f = Dot(w2, r);
  float s = 0.0f;
  float t = 0.0f;
  if (a <= 0.0f && e <= 0.0f) {
    // Two points.
  } else if (a <= 0.0f) {
    // The first segment is a point, so s stays 0 and the other one is searched alone.
    t = Clamp01(f / e);
  } else {
    const float c = Dot(w1, r);
    if (e <= 0.0f) {
      s = Clamp01(-c / a);
    } else {
      const float b = Dot(w1, w2);
      const float determinant = a * e - b * b;
      // Parallel segments start from s = 0.
      s = FloatAbs(determinant) < 1e-6f ? 0.0f : Clamp01((b * f - c * e) / determinant);
      // The best t for the chosen s. If it has to be clamped, s is no longer the best for it and
      // is worked out again for that end of the second segment.
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = Clamp01(-c / a);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = Clamp01((b - c) / a);
      }
    }
  }
  // Either parameter may be left out by passing null.
  if (t1) *t1 = s;
  if (t2) *t2 = t;
  return FloatAbs(DistanceSquared3(Add(s1, Scale(w1, s)), Add(s2, Scale(w2, t))));
}

// Cuts the range *tMin to *tMax down to the part on the inner side of all planes, where
// dot(normal, p) + d is at most 0. The caller sets the starting range, and it is written back only
// on success. For normal (1, 0, 0), d = -2, start 0 and vector (4, 0, 0), k is 4, v is -2 and the
// upper end becomes 0.5.
bool ClipSegmentToPlanes(int32_t count, const Plane* planes, const TEVector3& start, const TEVector3& vector,
                         float* tMin, float* tMax) {
  float low = *tMin;
  float high = *tMax;
  for (int32_t i = 0; i < count; ++i) {
    const float k = Dot(planes[i].normal, vector);
    const float v = Dot(planes[i].normal, start) + planes[i].d;
    // The segment runs parallel to the plane: it is wholly outside or this plane does not limit
    // it.
    if (k == 0.0f) {
      if (v > 0.0f) return false;
      continue;
    }
    const float t = -v / k;
    // A positive k means going outwards, so the crossing limits the upper end; a negative k means
    // coming in and limits the lower end. Once the ends pass each other, nothing is left.
    if (k > 0.0f) {
      if (t < high) {
        if (t < low) return false;
        high = t;
      }
    } else if (t > low) {
      if (t > high) return false;
      low = t;
    }
  }
  *tMin = low;
  *tMax = high;
  return true;
}

namespace {

// The nearest point of the three edges, for a triangle without area.
void DegenerateTriangleClosest(const TEVector3& a, const TEVector3& b, const TEVector3& c, const TEVector3& p,
                               TEVector3* closest) {
  const TEVector3 starts[3] = {c, c, a};
  const TEVector3 ends[3] = {a, b, b};
  // Infinity lets the first edge set the result.
  float best = kInfinity;
  for (int i = 0; i < 3; ++i) {
    const TEVector3 w = Sub(ends[i], starts[i]);
    float t = 0.0f;
    const float squared = SegmentPointDistanceSquared(p, w, starts[i], &t);
    if (squared < best) {
      best = squared;
      *closest = Add(starts[i], Scale(w, t));
    }
  }
}

}  // namespace

bool TriangleClosestPoint(const TEVector3& a, const TEVector3& b, const TEVector3& c, const TEVector3& point,
                          ClosestPointResult* result) {
  // Regions of the (s, t) plane about C + s e0 + t e1, by Eberly.
  const TEVector3 e0 = Sub(a, c);
  const TEVector3 e1 = Sub(b, c);
  const TEVector3 diff = Sub(c, point);
  const float a00 = Dot(e0, e0), a01 = Dot(e0, e1), a11 = Dot(e1, e1);
  const float b0 = Dot(diff, e0), b1 = Dot(diff, e1), c0 = Dot(diff, diff);
  const float det = FloatAbs(a00 * a11 - a01 * a01);
  // s and t are kept multiplied by det. The region can be found by comparing with 0 and det, and
  // the division happens only where the nearest point is inside the triangle.
  float s = a01 * b1 - a11 * b0;
  float t = a01 * b0 - a00 * b1;
  float squared;
  // Along one edge from C: the parameter u on it, from the linear term and a2,
  // its squared length.
  auto alongEdge = [&](float linear, float a2, float* u) {
    // The squared distance along the edge is a2 * u * u + 2 * linear * u + c0, lowest at u =
    // -linear / a2. The two tests clamp that to the ends, and a zero-length edge has linear = 0
    // and returns here before the division.
    if (linear >= 0.0f) {
      *u = 0.0f;
      return c0;
    }
    if (-linear >= a2) {
      *u = 1.0f;
      return a2 + 2.0f * linear + c0;
    }
    *u = -linear / a2;
    return linear * *u + c0;
  };
  auto interior = [&](float u, float v) {
    return u * (a00 * u + a01 * v + 2.0f * b0) + v * (a01 * u + a11 * v + 2.0f * b1) + c0;
  };
  if (s + t <= det) {
    if (s < 0.0f) {
      if (t < 0.0f) {  // region 4
        // Behind corner C both edges from it are candidates. A negative b0 means the distance
        // falls when moving along e0, so that edge is searched; otherwise e1 is.
        if (b0 < 0.0f) {
          t = 0.0f;
          squared = alongEdge(b0, a00, &s);
        } else {
          s = 0.0f;
          squared = alongEdge(b1, a11, &t);
        }
      } else {  // region 3
        s = 0.0f;
        squared = alongEdge(b1, a11, &t);
      }
    } else if (t < 0.0f) {  // region 5
      t = 0.0f;
      squared = alongEdge(b0, a00, &s);
    } else if (det == 0.0f) {
      // No area: the nearest edge point.
      TEVector3 closest = c;
      DegenerateTriangleClosest(a, b, c, point, &closest);
      // With the corners on one line, s and t come to 0 as well apart from rounding, and dividing
      // by det would be 0 / 0.
      const float d = DistanceSquared3(closest, point);
      SetClosestPointResult(closest, point, result, d > 0.0f ? FloatSqrt(d) : 0.0f);
      return true;
    } else {  // region 0
      const float inverse = 1.0f / det;
      s *= inverse;
      t *= inverse;
      squared = interior(s, t);
    }
  } else {
    // The squared length of the edge from A to B, opposite C.
    const float denominator = a00 - 2.0f * a01 + a11;
    // Regions 2 and 6 mirror each other: u runs along the edge toward the
    // corner the region faces, v is the other parameter.
    auto cornerRegion = [&](float tmp0, float tmp1, float aU, float bU, float aV, float bV, float* u, float* v) {
      if (tmp1 > tmp0) {
        const float numerator = tmp1 - tmp0;
        if (numerator >= denominator) {
          *u = 1.0f;
          *v = 0.0f;
          squared = aU + 2.0f * bU + c0;
        } else {
          *u = numerator / denominator;
          *v = 1.0f - *u;
          // Reads the outer s and t, not u and v: these point at s and t, in either order, and
          // have just been set.
          squared = interior(s, t);
        }
        return;
      }
      *u = 0.0f;
      if (tmp1 <= 0.0f) {
        *v = 1.0f;
        squared = aV + 2.0f * bV + c0;
      } else {
        squared = alongEdge(bV, aV, v);
      }
    };
    if (s < 0.0f) {  // region 2
      cornerRegion(a01 + b0, a11 + b1, a00, b0, a11, b1, &s, &t);
    } else if (t < 0.0f) {  // region 6
      // The same steps with the roles of the two edges exchanged, so u now stands for t and v for
      // s.
      cornerRegion(a01 + b1, a00 + b0, a11, b1, a00, b0, &t, &s);
    } else {  // region 1
      // The nearest point is on the edge from A to B, where s + t = 1. At or below 0 it is corner
      // B, at or above the denominator it is corner A, and between them the quotient is s.
      const float numerator = a11 + b1 - a01 - b0;
      if (numerator <= 0.0f) {
        s = 0.0f;
        t = 1.0f;
        squared = a11 + 2.0f * b1 + c0;
      } else if (numerator >= denominator) {
        s = 1.0f;
        t = 0.0f;
        squared = a00 + 2.0f * b0 + c0;
      } else {
        s = numerator / denominator;
        t = 1.0f - s;
        squared = interior(s, t);
      }
    }
  }
  // Rounding can bring the squared distance slightly below 0 when the point lies on the triangle,
  // so it is clamped before the root.
  SetClosestPointResult(Add(c, Add(Scale(e0, s), Scale(e1, t))), point, result,
                        squared < 0.0f ? 0.0f : FloatSqrt(squared));
  return true;
}
