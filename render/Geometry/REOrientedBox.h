// Oriented boxes: the record's operations beyond the placed tests of
// REGeometry.h, the box as an archived object, saved lists of boxes with
// queries over the whole list (the colliders of models and collider
// resources), and the box tree over a mesh's triangles that answers ray
// picking.
//
// The queries are pure: they write only their outputs, so any thread may run
// them on a list or tree nobody changes meanwhile.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "render/Geometry/REGeometry.h"

class TEStorageStream;

// An infinite line origin + t direction.
struct Line {
  TEVector3 origin;
  TEVector3 direction;
};

// ---- Box record operations ---------------------------------------------------

float OrientedBoxMaxHalfExtent(const TREOrientedBox& box);
// c.y plus the largest single |e_i a_i.y| (not their sum).
float OrientedBoxTopHeight(const TREOrientedBox& box);
// The first pairwise-different corners i, j, k, l (nested loops in that
// order) with j - i and k - i orthogonal within 0.001 and l - i along their
// normal within 0.001 set the box. False with the half extents 0 (axes and
// centre untouched) when no combination qualifies.
bool OrientedBoxFromCorners(TREOrientedBox* out, const TEVector3 points[8]);
// (c, |(e0, e1, e2)|).
void OrientedBoxBoundingSphere(const TREOrientedBox& box, TRESphere* out);
// The box grows along its own axes until it holds the point; the local
// coordinates are taken before anything moves.
void OrientedBoxGrowToPoint(const TEVector3& point, TREOrientedBox* box);
// Slab test: true with the entry distance along the direction, or the exit
// distance from inside. The same rule as OrientedBoxRayDistance.
bool OrientedBoxIntersectRay(const TREOrientedBox& box, const TEVector3& origin, const TEVector3& direction,
                             float* distance);
// Always true: the clamped point and its distance when the point lies
// outside; distance 0 and +infinity points inside or on the surface.
bool OrientedBoxClosestPoint(const TREOrientedBox& box, ClosestPointResult* result, const TEVector3& point);
// Always true: the nearest surface point, the signed distance (negative
// inside) and the outward normal.
bool OrientedBoxSurfacePoint(const TREOrientedBox& box, const TEVector3& point, SurfacePoint* result);
// Always true: first on the plane, second on the box; distance 0 and
// +infinity points when the box reaches the plane.
bool OrientedBoxPlaneClosestPoints(ClosestPointResult* result, const Plane& plane, const TREOrientedBox& box);
// Always true: first on the line, second on the box; distance 0 and
// +infinity points when the line meets the box.
bool LineOrientedBoxClosestPoints(const Line& line, const TREOrientedBox& box, ClosestPointResult* result);

// ---- Archived box ---------------------------------------------------------------

// Keeps the class information of TEObject (it reports 0x400009).
class TREOBBox : public TEObject {
 public:
  // 20: the fifteen floats.
  void SerializeFields(TEStorageStream* stream) override;
  virtual bool ContainsPoint(const TEVector3& point) const;
  virtual bool IntersectRay(const TEVector3& origin, const TEVector3& direction, float* distance) const;

  TREOrientedBox box{};
};

// Empties the box and grows it over the list's points (axes x, y, z from the
// first point). -1 for an empty list, else 0.
int32_t OrientedBoxFromPoints(TREOBBox* out, const TEVectorList3& points);

// ---- Saved list of boxes ------------------------------------------------------------

class TREOBBoxDataList : public TEObject {
  TE_CLASS_INFO(TREOBBoxDataList, TEObject, 0x410080)

 public:
  // 21 the count, 22 count x 60 bytes. A negative count or a block shorter
  // than the count says leaves the list empty (logged).
  void SerializeFields(TEStorageStream* stream) override;

  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  const TREOrientedBox* GetItems() const { return items_.data(); }
  TREOrientedBox* GetItems() { return items_.data(); }
  void SetItems(const TREOrientedBox* boxes, int32_t count);
  void Clear() { std::vector<TREOrientedBox>().swap(items_); }

  // Nearest entry (or exit from inside) over every box; +infinity and false
  // without a hit.
  bool IntersectRay(float* distance, const TEVector3& origin, const TEVector3& direction) const;
  bool IntersectsSphere(const TRESphere& sphere) const;
  bool IntersectsCapsule(const TRECapsule& capsule) const;
  bool IntersectsOrientedBox(const TREOrientedBox& box) const;
  // The smallest squared distance; -1 for an empty list.
  float DistanceSquared(const TEVector3& point) const;
  // The result with the smallest distance (the earlier box on ties),
  // distance +infinity to start; true when the list has a box.
  bool ClosestPointToPoint(const TEVector3& point, ClosestPointResult* result) const;
  bool ClosestPointToPlane(const Plane& plane, ClosestPointResult* result) const;
  bool ClosestPointToLine(const Line& line, ClosestPointResult* result) const;
  // The smallest signed distance.
  bool SurfacePointOf(const TEVector3& point, SurfacePoint* result) const;

 private:
  std::vector<TREOrientedBox> items_;
};

// ---- Box tree over a mesh's triangles -------------------------------------------------

// 64 bytes as stored ("15f2s"). Inner node: wordA the first child, the low
// 15 bits of wordB the second. Leaf (bit 15 of wordB set): wordA the first
// position in the triangle list, the low 15 bits of wordB the count.
struct OBBTreeNode {
  TREOrientedBox box;
  uint16_t wordA;
  uint16_t wordB;
};
static_assert(sizeof(OBBTreeNode) == 64, "tree nodes are 64 bytes");

// The mesh data a tree descends into: three 16-bit vertex indices per
// triangle, vertices of `stride` bytes with the position at `positionOffset`.
// Not owned.
struct TREOBBoxTreeMeshData {
  const uint8_t* indices = nullptr;
  int32_t indexCount = 0;
  const uint8_t* vertices = nullptr;
  int32_t vertexCount = 0;
  int32_t stride = 0;
  int32_t positionOffset = 0;
};

// Embedded in the mesh resource; keeps the class information of TEObject.
class TREOBBoxTree : public TEObject {
 public:
  TREOBBoxTree() = default;
  TREOBBoxTree(const TREOBBoxTree&) = delete;
  TREOBBoxTree& operator=(const TREOBBoxTree&) = delete;
  ~TREOBBoxTree() override = default;

  // 20 the node count, 21 count x 64 bytes, 22 the triangle list. A tree
  // whose block falls short, whose child indices pass the count, whose nodes
  // are not each reached exactly once from node 0, or whose leaf runs pass
  // the triangle list is refused: no nodes (logged).
  void SerializeFields(TEStorageStream* stream) override;
  // False without nodes (outputs untouched). Else the nearest triangle the
  // ray meets in front of the origin: true with its distance and number.
  // Triangles whose indices fall outside the mesh data are skipped.
  virtual bool IntersectRay(const TEVector3& origin, const TEVector3& direction, float* distance,
                            int32_t* triangle) const;

  void SetMeshData(const TREOBBoxTreeMeshData& data) { mesh_ = data; }
  // Takes the nodes and leaf runs as given when they pass the read checks;
  // false (and an empty tree) otherwise.
  bool SetNodes(const OBBTreeNode* nodes, int32_t count, const uint16_t* triangles, int32_t triangleCount);
  void Clear();

  int32_t GetNodeCount() const { return static_cast<int32_t>(nodes_.size()); }
  const OBBTreeNode* GetNodes() const { return nodes_.data(); }
  const TEWordList& GetTriangleList() const { return triangles_; }

 private:
  bool IsWellFormed() const;

  std::vector<OBBTreeNode> nodes_;
  TEWordList triangles_;
  TREOBBoxTreeMeshData mesh_;
};

void RegisterOrientedBoxClasses();
