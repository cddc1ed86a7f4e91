/*
 * Builds a five-plane volume from an apex and tests spheres, capsules and oriented boxes against
 * it. ViewPyramidBuild fills the planes with outward normals, and the tests depend on that sign: a
 * positive n . x + d is outside. The sphere and capsule tests work straight on the planes, while
 * the box test turns the box into a mesh and sends it through ConvexPolyhedronClip plane by plane.
 * Faces name edges and edges name vertices by index, so clipping hides or appends entries of the
 * shape's lists and does not erase them.
 */
#include "render/Geometry/REViewPyramid.h"

#include "render/Geometry/REVectorOps.h"

using namespace revec;

namespace {

constexpr float kREViewPyramidInfinity = __builtin_huge_valf();

}  // namespace

void ViewPyramidReset(ViewPyramid* p) {
  for (Plane& plane : p->planes) plane = {{0.0f, 0.0f, 0.0f}, 0.0f};
  p->apex = {kREViewPyramidInfinity, kREViewPyramidInfinity, kREViewPyramidInfinity};
  for (TEVector3& c : p->farCorners) c = {kREViewPyramidInfinity, kREViewPyramidInfinity, kREViewPyramidInfinity};
  p->forward = p->up = p->side = {0.0f, 0.0f, 0.0f};
  p->boundingSphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
}

int32_t ViewPyramidBuild(const TEVector3& up, const TEVector3& apex, ViewPyramid* out, const TEVector3& forward,
                         float depth, float width, float height) {
  // The reset runs before up, apex and forward are read, so these references must not point into
  // *out. After a -1 the planes stay zero and ViewPyramidIntersectsSphere would count a finite
  // centre inside all five, so callers need the return value.
  ViewPyramidReset(out);
  if (depth < 0.0f || width < 0.0f || height < 0.0f) return -1;
  out->apex = apex;
  out->depth = depth;
  out->width = width;
  out->height = height;
  out->forward = forward;
  out->up = up;
  // Only side is normalised: forward and up must come in as unit vectors for depth and height to
  // be real lengths. Up (0, 1, 0) with forward (0, 0, 1) gives side (1, 0, 0).
  const TEVector3 c = Cross(up, forward);
  out->side = Unit(c);
  const TEVector3 f = Add(apex, Scale(forward, depth));
  PlaneFromPointNormal(f, forward, &out->planes[0]);
  const TEVector3 u = Scale(up, height / 2.0f);
  const TEVector3 s = Scale(out->side, width / 2.0f);
  out->farCorners[0] = Sub(Add(f, u), s);
  out->farCorners[1] = Add(Add(f, u), s);
  out->farCorners[2] = Add(Sub(f, u), s);
  out->farCorners[3] = Sub(Sub(f, u), s);
  const TEVector3* k = out->farCorners;
  // The order of the two corners is what turns each normal outward; swapping them would flip the
  // plane.
  PlaneFromPoints(k[1], k[0], &out->planes[1], apex);
  PlaneFromPoints(k[3], k[2], &out->planes[2], apex);
  PlaneFromPoints(k[0], k[3], &out->planes[3], apex);
  PlaneFromPoints(k[2], k[1], &out->planes[4], apex);
  ViewPyramidBoundingSphere(*out, &out->boundingSphere);
  return 0;
}

int32_t ViewPyramidBoundingSphere(const ViewPyramid& p, Sphere* out) {
  if (!out) return -1;
  out->centre = Add(p.apex, Scale(p.forward, p.depth / 2.0f));
  const float h = p.height / 2.0f, w = p.width / 2.0f, d = p.depth / 2.0f;
  // Depth 4, width 4 and height 2 give sqrt(1 + 4 + 4) = 3. With unit, perpendicular directions
  // the far corners lie on this sphere.
  out->radius = FloatSqrt(h * h + w * w + d * d);
  return 0;
}

bool ViewPyramidIntersectsSphere(const ViewPyramid& p, const Sphere* sphere) {
  if (!sphere) return false;
  const float r = sphere->radius;
  int32_t inside = 0;
  float sum = 0.0f;
  for (const Plane& plane : p.planes) {
    const float v = Dot(plane.normal, sphere->centre) + plane.d;
    if (r < v) return false;
    if (v <= 0.0f)
      ++inside;
    else
      sum += v * v;
  }
  // With r = 4.5, excesses of 3 and 4 each pass alone, but 9 + 16 = 25 is above 20.25 and the
  // sphere is turned away.
  return inside == 5 || sum <= r * r;
}

bool ViewPyramidIntersectsCapsule(const ViewPyramid& p, const Capsule* capsule) {
  if (!capsule) return false;
  Plane planes[5];
  // Lowering d by the radius moves a plane out along its unit normal, so the bare core segment can
  // stand for the capsule.
  for (int i = 0; i < 5; ++i) planes[i] = {p.planes[i].normal, p.planes[i].d - capsule->radius};
  float tMin = 0.0f;
  float tMax = 1.0f;
  return ClipSegmentToPlanes(5, planes, Sub(capsule->centre, capsule->halfAxis), Scale(capsule->halfAxis, 2.0f),
                             &tMin, &tMax);
}

// ---- Convex clipping ----------------------------------------------------------

void ConvexPolyhedronFromBox(const TREOrientedBox& box, ConvexPolyhedron* out) {
  TEVector3 corners[8];
  OrientedBoxGetCorners(box, corners);
  out->vertices.clear();
  for (const TEVector3& c : corners) out->vertices.push_back({c, -1, 0.0f});
  // Each edge joins two corners whose numbers differ in one bit, so the table holds only while
  // OrientedBoxGetCorners numbers them that way.
  static const int32_t kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                        {7, 6}, {6, 4}, {5, 1}, {7, 3}, {6, 2}, {4, 0}};
  out->edges.clear();
  for (const auto& e : kEdges) out->edges.push_back({{e[0], e[1]}, -1, 1});
  // These are edge numbers, not corners. Each edge stands in exactly two faces, so a split has to
  // reach both.
  static const int32_t kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 1, 9, 5},
                                       {3, 10, 7, 11}, {0, 11, 4, 8}, {6, 9, 2, 10}};
  out->faces.clear();
  for (const auto& f : kFaces) out->faces.push_back({{f[0], f[1], f[2], f[3]}, 1});
  out->visibleFaces = 6;
}

namespace {

// Two faces can share an edge that lies in the plane and both report it; the closing face must
// list it once.
void AddOnce(std::vector<int32_t>* list, int32_t value) {
  for (int32_t v : *list)
    if (v == value) return;
  list->push_back(value);
}

}  // namespace

void ConvexPolyhedronClip(ConvexPolyhedron* shape, const Plane& plane) {
  for (ConvexPolyhedron::Vertex& v : shape->vertices) {
    v.distance = Dot(plane.normal, v.point) + plane.d;
    v.cls = v.distance == 0.0f ? 1 : (v.distance > 0.0f ? 0 : 2);
  }
  // Taken before the loop because splits append edges, and those already end on the plane.
  const size_t edgeCount = shape->edges.size();
  for (size_t i = 0; i < edgeCount; ++i) {
    if (!shape->edges[i].visible) continue;
    const int32_t a = shape->edges[i].vertex[0];
    const int32_t b = shape->edges[i].vertex[1];
    const int32_t ca = shape->vertices[static_cast<size_t>(a)].cls;
    const int32_t cb = shape->vertices[static_cast<size_t>(b)].cls;
    if (ca == cb) {
      shape->edges[i].cls = ca;
      continue;
    }
    if (ca == 1 || cb == 1) {
      shape->edges[i].cls = 0;
      continue;
    }
    // One end outside, one inside: cut where the plane crosses.
    const ConvexPolyhedron::Vertex& va = shape->vertices[static_cast<size_t>(a)];
    const ConvexPolyhedron::Vertex& vb = shape->vertices[static_cast<size_t>(b)];
    const float da = FloatAbs(va.distance);
    const float sum = da + FloatAbs(vb.distance);
    float t = sum != 0.0f ? da / sum : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // va and vb refer into vertices, so the cut is computed before push_back can move them.
    // Distances 1 at a and -3 at b give t = 1 / 4.
    const TEVector3 cut = Add(va.point, Scale(Sub(vb.point, va.point), t));
    const bool aInside = ca == 2;
    const int32_t made = static_cast<int32_t>(shape->vertices.size());
    shape->vertices.push_back({cut, 1, 0.0f});
    const int32_t replacement = static_cast<int32_t>(shape->edges.size());
    // The made vertex takes the place of the outside end, and class 3 lets the edge through the
    // face pass, which drops class 0.
    shape->edges.push_back({{aInside ? a : made, aInside ? made : b}, 3, 1});
    shape->edges[i].visible = 0;
    for (ConvexPolyhedron::Face& face : shape->faces)
      for (int32_t& e : face.edges)
        if (e == static_cast<int32_t>(i)) e = replacement;
  }
  std::vector<int32_t> cutEdges;
  for (ConvexPolyhedron::Face& face : shape->faces) {
    if (!face.visible) continue;
    std::vector<int32_t> kept;
    for (int32_t e : face.edges) {
      const ConvexPolyhedron::Edge& edge = shape->edges[static_cast<size_t>(e)];
      if (edge.visible && edge.cls != 0) kept.push_back(e);
    }
    face.edges = kept;
    if (face.edges.size() < 3) {
      face.visible = 0;
      --shape->visibleFaces;
      continue;
    }
    int32_t onPlane[2] = {-1, -1};
    for (int32_t e : face.edges) {
      const ConvexPolyhedron::Edge& edge = shape->edges[static_cast<size_t>(e)];
      if (edge.cls == 1) AddOnce(&cutEdges, e);
      for (int32_t v : edge.vertex) {
        if (shape->vertices[static_cast<size_t>(v)].cls != 1) continue;
        if (onPlane[0] < 0)
          onPlane[0] = v;
        else if (onPlane[1] < 0 && v != onPlane[0])
          onPlane[1] = v;
      }
    }
    // The limit is a squared length: points closer than about 0.032 get no joining edge.
    if (onPlane[1] >= 0 &&
        DistanceSquared3(shape->vertices[static_cast<size_t>(onPlane[0])].point,
                         shape->vertices[static_cast<size_t>(onPlane[1])].point) >= 0.001f) {
      const int32_t joined = static_cast<int32_t>(shape->edges.size());
      shape->edges.push_back({{onPlane[0], onPlane[1]}, 1, 1});
      face.edges.push_back(joined);
      AddOnce(&cutEdges, joined);
    }
  }
  if (!cutEdges.empty()) {
    // The edges gathered on the plane form a new face over the cut, which later planes clip like
    // the others.
    shape->faces.push_back({cutEdges, 1});
    ++shape->visibleFaces;
  }
}

bool ViewPyramidIntersectsOrientedBox(const TREOrientedBox* box, const Plane planes[5]) {
  if (!box) return false;
  ConvexPolyhedron shape;
  ConvexPolyhedronFromBox(*box, &shape);
  for (int i = 0; i < 5; ++i) {
    ConvexPolyhedronClip(&shape, planes[i]);
    // A box wholly outside one plane loses all its edges there and gets no closing face, so the
    // count falls to 0 and the remaining planes can be skipped.
    if (shape.visibleFaces <= 0) return false;
  }
  return true;
}
