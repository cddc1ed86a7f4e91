// The view pyramid: a five-plane volume from an apex along a forward
// direction to a rectangular far face, the selection cone of player tasks and
// spells, with its sphere, capsule and oriented-box tests. The box test clips
// the box, as a convex polyhedron, by each plane in turn.
//
// Plane normals face out: a point is inside a plane when n . x + d <= 0.
#pragma once
#include <cstdint>
#include <vector>

#include "render/Geometry/REGeometry.h"

struct ViewPyramid {
  Plane planes[5];  // far, top, bottom, -side, +side
  TEVector3 apex;
  float depth;
  float width;
  float height;
  TEVector3 farCorners[4];  // (+up, -side), (+up, +side), (-up, +side), (-up, -side)
  TEVector3 forward;
  TEVector3 up;
  TEVector3 side;
  Sphere boundingSphere;
};

// The working shape of the box test. Classes: -1 unset, 0 outside, 1 on the
// plane, 2 inside; a split edge's inside part is class 3.
struct ConvexPolyhedron {
  struct Vertex {
    TEVector3 point;
    int32_t cls;
    float distance;
  };
  struct Edge {
    int32_t vertex[2];
    int32_t cls;
    uint8_t visible;
  };
  struct Face {
    std::vector<int32_t> edges;
    uint8_t visible;
  };
  std::vector<Vertex> vertices;
  std::vector<Edge> edges;
  std::vector<Face> faces;
  int32_t visibleFaces = 0;
};

// Planes 0, apex and far corners +infinity, directions and sphere 0; depth,
// width and height untouched.
void ViewPyramidReset(ViewPyramid* pyramid);
// -1 (after the reset) when depth, width or height is negative, else 0.
int32_t ViewPyramidBuild(const TEVector3& up, const TEVector3& apex, ViewPyramid* out, const TEVector3& forward,
                         float depth, float width, float height);
// Centre halfway along the depth, radius the half diagonal of the
// depth x width x height block. -1 for a null output.
int32_t ViewPyramidBoundingSphere(const ViewPyramid& pyramid, Sphere* out);
// Inside every plane, or outside some with the summed squared excesses
// within r^2 (and no single excess above r). False for null.
bool ViewPyramidIntersectsSphere(const ViewPyramid& pyramid, const Sphere* sphere);
// The core segment against the planes pushed out by the radius.
bool ViewPyramidIntersectsCapsule(const ViewPyramid& pyramid, const Capsule* capsule);
// The box clipped by the five planes in order: false once no face is left.
bool ViewPyramidIntersectsOrientedBox(const TREOrientedBox* box, const Plane planes[5]);

// The box as a polyhedron: its eight corners, twelve edges, six faces.
void ConvexPolyhedronFromBox(const TREOrientedBox& box, ConvexPolyhedron* out);
// Keeps the part inside the plane; the faces left are counted in
// visibleFaces.
void ConvexPolyhedronClip(ConvexPolyhedron* shape, const Plane& plane);
