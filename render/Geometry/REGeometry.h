// Plain geometry records and tests for bounding volumes: spheres, capsules,
// planes, axis-aligned boxes, view frustums, and oriented boxes placed by a
// matrix. Culling, picking and the spatial indexes of the engine core call
// them.
//
// Every value is a 32-bit float; matrices are row-vector 4x4 (p x M, the
// translation in the fourth row), and a direction is transformed by the upper
// 3x3 part only. Boundaries count as touching: "<=" includes them.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "render/Device/REBoxTests.h"

struct Sphere {
  TEVector3 centre;
  float radius;
};

// Core segment from centre - halfAxis to centre + halfAxis, swept by radius.
// In the tests below s = centre - halfAxis is the segment start and
// w = 2 halfAxis the segment vector.
struct Capsule {
  TEVector3 centre;
  TEVector3 halfAxis;
  float radius;
};

// The points x with normal . x + d = 0; the positive side is outside.
struct Plane {
  TEVector3 normal;
  float d;
};

// Closest points of two shapes, the first on the first operand. When they
// touch or overlap the distance is 0 and all six coordinates +infinity.
struct ClosestPointResult {
  TEVector3 first;
  TEVector3 second;
  float distance;
};

// A point on a surface, the signed distance to it from the query point
// (negative inside) and the outward unit normal there.
struct SurfacePoint {
  TEVector3 point;
  float distance;
  TEVector3 normal;
};

// The names the engine core knows them by.
using TRESphere = Sphere;
using TRECapsule = Capsule;
using TREPlane = Plane;

struct TREAABox {
  TEVector3 minimum;
  TEVector3 maximum;
};

// What a camera hands to ViewFrustumFromCamera.
struct TREFrustumCameraValues {
  TEVector3 eye;
  TEVector3 direction;
  TEVector3 up;
  TEVector3 side;
  float fieldOfView;
  float aspect;
  float nearDistance;
  float farDistance;
};

// The six-plane volume of a camera. Corners in the order (-,+), (+,+),
// (-,-), (+,-) by the sign of their side and up offsets; planes near, far,
// top, bottom, left, right with outward normals.
struct TREViewFrustum {
  TEVector3 eye;
  TEVector3 direction;
  TEVector3 up;
  TEVector3 side;
  float fieldOfView;
  float aspect;
  float nearDistance;
  float farDistance;
  uint8_t fromCamera;
  TEVector3 nearCentre;
  TEVector3 nearCorners[4];
  float nearWidth, nearHeight;
  TEVector3 farCentre;
  TEVector3 farCorners[4];
  float farWidth, farHeight;
  TREPlane planes[6];
  uint8_t nearestCorner[6];   // per plane, the box corner index most inside
  uint8_t farthestCorner[6];  // and most outside (bit 0 max x, 1 max y, 2 max z)
};
using ViewFrustum = TREViewFrustum;

// ---- Spheres ---------------------------------------------------------------

// r^2 >= |p - c|^2.
bool SphereContainsPoint(const Sphere& sphere, const TEVector3& point);
// (r + q)^2 >= |c - p|^2.
bool SphereOverlapsRadius(const Sphere& sphere, const TEVector3& point, float radius);
bool SpheresEqual(const Sphere& a, const Sphere& b);
// The radius grows to reach the point; the centre stays.
void SphereGrowToPoint(Sphere* sphere, const TEVector3& point);
// SphereEnclose with the capsule's bounding sphere.
void SphereEncloseCapsule(Sphere* sphere, const Capsule& capsule);
void SphereScale(Sphere* sphere, float factor);
// Distance from the point to the surface, 0 inside.
float SphereSurfaceDistance(const TEVector3& point, const Sphere& sphere);
bool RayHitsSphere(const TEVector3& direction, const TEVector3& origin, const TEVector3& centre, float radius);
bool SphereIntersectsBoxAt(const TEVector3& centre, const TEVector3& minimum, const TEVector3& maximum, float radius);
// 0 apart, 2 crossing a face, 1 wholly inside.
int32_t SphereClassifyBox(const Sphere& sphere, const TEVector3& minimum, const TEVector3& maximum);
bool SphereClosestPoint(const TEVector3& point, const Sphere& sphere, ClosestPointResult* result);
bool SphereSurfacePoint(const TEVector3& point, SurfacePoint* result, const Sphere& sphere);
bool PlaneSphereClosestPoints(const Plane& plane, ClosestPointResult* result, const Sphere& sphere);

// (ra + rb)^2 >= |cb - ca|^2.
bool SpheresOverlap(const TRESphere& a, const TRESphere& b);
// The centre transformed as a point; the radius becomes the distance between
// the transformed centre and the transformed point (c.x, c.y + r, c.z).
// Nothing with a null matrix.
void SphereTransform(TRESphere* sphere, const TEMatrix4x4* matrix);
// Grows the sphere to the smallest one around both.
void SphereEnclose(TRESphere* sphere, const TRESphere& other);
// Squared distance from the centre to the box at most r^2.
bool SphereIntersectsBox(const TRESphere& sphere, const TEVector3& minimum, const TEVector3& maximum);
// Distance along the unit direction to the sphere's surface; 0 from inside;
// +infinity on a miss or when the sphere lies behind the origin.
float RaySphereDistance(const TRESphere& sphere, const TEVector3& origin, const TEVector3& direction);

// ---- Capsules --------------------------------------------------------------

// Parameter t in [0, 1] of the point of the segment s + t w nearest to p,
// and the squared distance to it.
float SegmentPointDistanceSquared(const TEVector3& p, const TEVector3& w, const TEVector3& s, float* t);
bool CapsuleIntersectsSphere(const TRECapsule& capsule, const TEVector3& centre, float radius);
bool CapsuleContainsPoint(const TEVector3& point, const TRECapsule& capsule);
// Centre as a point, half axis by the 3x3 part; radius unchanged.
void CapsuleTransform(TRECapsule* capsule, const TEMatrix4x4& matrix);
// Marks the capsule empty: the six vector floats +infinity, the radius 0.
void CapsuleReset(TRECapsule* capsule);
// All seven values times the factor.
void CapsuleScale(TRECapsule* capsule, float factor);
// (centre, |half axis| + radius).
void CapsuleBoundingSphere(const TRECapsule& capsule, TRESphere* out);
bool CapsulesOverlap(const Capsule& a, const Capsule& b);
// The point on the surface nearest the core point closest to p; the distance
// to it is positive inside as well.
bool CapsuleClosestPoint(const TEVector3& point, const Capsule& capsule, ClosestPointResult* result);
bool CapsuleSurfacePoint(const Capsule& capsule, const TEVector3& point, SurfacePoint* result);
// A direction into the frame of the rigid matrix (by the transposed 3x3).
TEVector3 DirectionToLocal(const TEMatrix4x4& matrix, const TEVector3& direction);
// Into the local frame of the rigid matrix.
void CapsuleToLocal(const Capsule& capsule, const TEMatrix4x4& matrix, Capsule* out);
void CapsuleGetBounds(const Capsule& capsule, TEVector3* maximum, TEVector3* minimum);
// The outer end beyond the segment start.
void CapsuleTip(const Capsule& capsule, TEVector3* out);
float CapsuleLength(const Capsule& capsule);
void SetClosestPointResult(const TEVector3& second, const TEVector3& first, ClosestPointResult* result,
                           float distance);
// The outline a debug view draws: three rings of 50 surface points, about
// the axis and through it in two perpendicular planes. False, nothing
// written, for an axis shorter than 0.0001.
constexpr int32_t kCapsuleOutlinePoints = 50;
bool CapsuleOutline(const Capsule& capsule, TEVector3 (*rings)[kCapsuleOutlinePoints]);
// Debug hook: builds the outline and draws nothing.
void DrawCapsule(const Capsule& capsule);

// ---- Planes ------------------------------------------------------------------

// (n, -n . p); the normal is taken as given.
void PlaneFromPointNormal(const TEVector3& point, const TEVector3& normal, Plane* out);
// Normal unit((b - c) x (a - c)) through c. Returns 0.
int32_t PlaneFromPoints(const TEVector3& a, const TEVector3& b, Plane* out, const TEVector3& c);
// Into the local frame of the rigid matrix.
void PlaneToLocal(const TEMatrix4x4& matrix, const Plane& plane, Plane* out);
// False (and the point unchanged) when it lies on the plane.
bool ProjectPointOnPlane(const TEVector3& point, const Plane& plane, TEVector3* out);
// Reads the plane as n . x = d: t = (d - n . o) / (n . dir).
bool RayPlaneDistance(const TEVector3& direction, const Plane& plane, const TEVector3& origin, float* out);
bool RayPlaneIntersection(const Plane& plane, const TEVector3& origin, const TEVector3& direction, TEVector3* out);
// The point where the ray's line meets the plane n . x + d = 0; out may be
// null.
bool RayPlaneHit(const Plane& plane, const TEVector3& direction, const TEVector3& origin, TEVector3* out);
bool IsNonZeroVector(const TEVector3& v);
// direction, a perpendicular of its length, and their normalised cross
// product; all zero and the failure when no perpendicular exists; 0 and
// nothing written when an output is null.
HRESULT OrthonormalBasisFromDirection(const TEVector3& direction, TEVector3* first, TEVector3* second,
                                      TEVector3* third);

// ---- Oriented boxes ----------------------------------------------------------

// The centre and each axis end point c + e_i a_i as points: the axes take the
// end points' directions from the new centre, the half extents their lengths
// (a zero axis stays zero).
void OrientedBoxTransform(TREOrientedBox* box, const TEMatrix4x4& matrix);
// Half extents and centre times the factor.
void OrientedBoxScale(TREOrientedBox* box, float factor);
// Corner i takes +extent along axis k where bit k of i is set.
void OrientedBoxGetCorners(const TREOrientedBox& box, TEVector3 out[8]);
// Squared excesses over the axes within r^2; false as soon as one excess
// passes r.
bool OrientedBoxIntersectsSphere(const TREOrientedBox& box, const TRESphere& sphere);
// The core segment against the box grown by r on every face.
bool CapsuleIntersectsOrientedBox(const TRECapsule& capsule, const TREOrientedBox& box);
// The axis-aligned box as an oriented one.
void OrientedBoxFromAABox(const TREAABox& box, TREOrientedBox* out);
// Grows the axis-aligned box to hold the point.
void AABoxExtendPoint(TREAABox* box, const TEVector3& point);
// An empty box: minimum +infinity, maximum -infinity.
void AABoxReset(TREAABox* box);

// ---- Axis-aligned boxes ----------------------------------------------------------
// The empty box is all six values +infinity.

// The box as a small class of its own: minimum, then maximum.
class TREAABBox {
 public:
  TREAABBox() = default;
  TREAABBox(const TEVector3& minimum, const TEVector3& maximum) : minimum_(minimum), maximum_(maximum) {}
  virtual ~TREAABBox() = default;
  // The boundary counts as inside.
  virtual bool ContainsPoint(const TEVector3& point) const;
  TEVector3 minimum_{};
  TEVector3 maximum_{};
};

void AABoxSetEmpty(TREAABox* box);
// Both corners from the first point, grown by the other seven.
void AABoxFromCorners(const TEVector3 points[8], TREAABox* out);
void AABoxExtendSphere(TREAABox* box, const TEVector3& centre, float radius);
// The target takes the smaller minimum and the larger maximum.
void AABoxMerge(const TREAABox& box, TREAABox* target);
bool AABoxContainsBox(const TREAABox& box, const TEVector3& minimum, const TEVector3& maximum);
// Axis by axis; empty, the later axes unexamined, once they are apart.
void AABoxIntersect(TREAABox* box, const TREAABox& other);
// 1.01 times about the centre.
void AABoxInflate(TREAABox* box);

// ---- Rays, segments, lines and triangles ----------------------------------------

// The slab-test ray; the direction is not normalised.
struct Ray {
  TEVector3 direction;
  TEVector3 origin;
  int32_t anyZero;     // some direction component is exactly 0
  TEVector3 inverse;   // 1 / component, +infinity for a zero one
  int32_t sign[3];     // 1 where the inverse is negative
};

// Points start + t vector, t in [0, 1].
struct Segment {
  TEVector3 start;
  TEVector3 vector;
};

// Query point, closest point, distance.
struct LineClosestPoint2DResult {
  TEVector2 point;
  TEVector2 closest;
  float distance;
};

void InitRay(const TEVector3& direction, const TEVector3& origin, Ray* out);
// Bounds of origin .. origin + length direction.
void RaySegmentBounds(const Ray& ray, TEVector3* maximum, TEVector3* minimum, float length);
// True with the entry distance (0 from inside).
bool RayIntersectsBox(const TEVector3& minimum, const TEVector3& maximum, float* distance, const Ray& ray);
// A zero-length segment answers its start.
bool SegmentClosestPoint(const Segment& segment, const TEVector3& point, ClosestPointResult* result);
bool PointWithinSegmentDistance(const TEVector3& point, const TEVector3& w, const TEVector3& s, float distance);
// The infinite line a + t d; a zero direction answers a.
bool LineClosestPoint2D(const TEVector2& direction, const TEVector2& linePoint, const TEVector2& point,
                        LineClosestPoint2DResult* out);
// Squared distance between s1 + [0,1] w1 and s2 + [0,1] w2 with the
// parameters of the closest points.
float SegmentSegmentDistanceSquared(const TEVector3& w1, const TEVector3& s1, const TEVector3& s2,
                                    const TEVector3& w2, float* t2, float* t1);
bool TriangleClosestPoint(const TEVector3& a, const TEVector3& b, const TEVector3& c, const TEVector3& point,
                          ClosestPointResult* result);
// Clips [tMin, tMax] of start + t vector to the volume inside the outward
// planes; on failure nothing is written.
bool ClipSegmentToPlanes(int32_t count, const Plane* planes, const TEVector3& start, const TEVector3& vector,
                         float* tMin, float* tMax);

// ---- Segments and boxes -------------------------------------------------------

// The segment origin + t direction, t in [0, length] (direction unit): true
// with the t at which it enters the box (0 from inside) when it meets it.
bool SegmentBoxEntry(const TEVector3& origin, const TEVector3& direction, float length, const TEVector3& minimum,
                     const TEVector3& maximum, float* entry);

// ---- View frustums ---------------------------------------------------------------

void ViewFrustumFromCamera(const TREFrustumCameraValues& values, TREViewFrustum* out);
// Near (-,-), (+,-), (-,+), (+,+), then far in the same order.
void ViewFrustumFromCorners(TREViewFrustum* out, const TEVector3 corners[8]);
void ViewFrustumUpdatePlanes(TREViewFrustum* frustum);
// Near (-,-), (+,-), (-,+), (+,+), then far in the same order.
void ViewFrustumGetCorners(const TREViewFrustum& frustum, TEVector3 out[8]);
void ViewFrustumGetBounds(const TREViewFrustum& frustum, TEVector3* maximum, TEVector3* minimum);
void ViewFrustumBoundingSphere(const TREViewFrustum& frustum, TRESphere* out);
// Moves the far corners and centre along the frustum edges so the centres lie
// `distance` apart; the far width and height keep their values. Nothing
// changes for the current distance, nor when the centres coincide.
void ViewFrustumSetFarDistance(TREViewFrustum* frustum, float distance);
// The box from the far (-,+) corner grown by the other seven.
void AABoxFromFrustum(TREAABBox* out, const TREViewFrustum& frustum);
// False at the first plane with n . p + d > 0: a point on a plane is inside.
bool ViewFrustumTestPoint(const TREViewFrustum& frustum, const TEVector3& point);
// False at the first plane the sphere lies wholly outside of.
bool ViewFrustumTestSphere(const TREViewFrustum& frustum, const TEVector3& centre, float radius);
// False when all eight corners of the box lie outside one plane.
bool ViewFrustumTestOrientedBox(const TREViewFrustum& frustum, const TREOrientedBox& box);
// False when the box's most-inside corner lies outside some plane.
bool ViewFrustumTestBox(const TREViewFrustum& frustum, const TEVector3& maximum, const TEVector3& minimum);
