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

struct TRESphere {
  TEVector3 centre;
  float radius;
};

// Core segment from centre - halfAxis to centre + halfAxis, swept by radius.
struct TRECapsule {
  TEVector3 centre;
  TEVector3 halfAxis;
  float radius;
};

// The points x with normal . x + d = 0; the positive side is outside.
struct TREPlane {
  TEVector3 normal;
  float d;
};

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

// ---- Spheres ---------------------------------------------------------------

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
// All seven values times the factor.
void CapsuleScale(TRECapsule* capsule, float factor);
// (centre, |half axis| + radius).
void CapsuleBoundingSphere(const TRECapsule& capsule, TRESphere* out);

// ---- Oriented boxes ----------------------------------------------------------

// Axes by the 3x3 part (renormalised, their lengths scaling the extents),
// centre as a point.
void OrientedBoxTransform(TREOrientedBox* box, const TEMatrix4x4& matrix);
// Half extents and centre times the factor.
void OrientedBoxScale(TREOrientedBox* box, float factor);
// Corner i takes +extent along axis k where bit k of i is set.
void OrientedBoxGetCorners(const TREOrientedBox& box, TEVector3 out[8]);
bool OrientedBoxIntersectsSphere(const TREOrientedBox& box, const TRESphere& sphere);
// Squared distance between the segment s + t w (t in [0, 1]) and the box
// (0 when they meet).
float SegmentOrientedBoxDistanceSquared(const TEVector3& s, const TEVector3& w, const TREOrientedBox& box);
bool CapsuleIntersectsOrientedBox(const TRECapsule& capsule, const TREOrientedBox& box);
// The axis-aligned box as an oriented one.
void OrientedBoxFromAABox(const TREAABox& box, TREOrientedBox* out);
// Grows the axis-aligned box to hold the point.
void AABoxExtendPoint(TREAABox* box, const TEVector3& point);
// An empty box: minimum +infinity, maximum -infinity.
void AABoxReset(TREAABox* box);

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
void ViewFrustumSetFarDistance(TREViewFrustum* frustum, float distance);
// False at the first plane the sphere lies wholly outside of.
bool ViewFrustumTestSphere(const TREViewFrustum& frustum, const TEVector3& centre, float radius);
// False when all eight corners of the box lie outside one plane.
bool ViewFrustumTestOrientedBox(const TREViewFrustum& frustum, const TREOrientedBox& box);
// False when the box's most-inside corner lies outside some plane.
bool ViewFrustumTestBox(const TREViewFrustum& frustum, const TEVector3& maximum, const TEVector3& minimum);
