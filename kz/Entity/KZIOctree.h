// The image octree: each image manager keeps its spatial images here, so
// that culling, sphere queries and picking touch only the images near the
// camera or the query. It stands on the loose-octree grid
// (kz/Entity/KZOctreeGrid.h); each node holds a doubly linked list of images.
// An image off the grid or without a position lives in the outside node and
// is never found by the walks.
//
// Main thread only (the image manager's); no locks.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "render/Geometry/REGeometry.h"

// What the image octree keeps of an image: its bounding sphere, its node and
// its neighbours in that node's list, and the two tests a pick asks of it.
// The spatial image class carries it.
class TKZIOctreeImage {
 public:
  virtual ~TKZIOctreeImage() = default;
  // The image as an object (handed to a probe's accept callback).
  virtual TEObject* GetImageObject() { return nullptr; }
  // Whether the image takes part in a query with the filter.
  virtual bool AcceptsQuery(uint32_t filter);
  // The image's own ray test; may record a nearer hit.
  virtual void PickTest(const TKZPickProbe& probe, TKZPickResult* result);

  TRESphere boundingSphere = {{-1.0f, -1.0f, -1.0f}, 0.0f};
  TKZOctreeNode* octreeNode = nullptr;
  TKZIOctreeImage* previous = nullptr;
  TKZIOctreeImage* next = nullptr;
};

class TKZIOctreeNodeBuffer : public TEObject {
  TE_CLASS_INFO(TKZIOctreeNodeBuffer, TEObject, 0x4000048)

 public:
  TREOctreeRecordBlock block;
};

class TKZIOctreeNodeList : public TEList {
  TE_CLASS_INFO(TKZIOctreeNodeList, TEList, 0x4000049)
};

// (image, user data, stop flag): setting the flag ends the walk.
using TKZIOctreeCallback = void (*)(TKZIOctreeImage* image, void* user, bool* stop);

class TKZIOctree : public TEObject {
  TE_CLASS_INFO(TKZIOctree, TEObject, 0x400004A)

 public:
  // The image manager's grid: cells of 128, smallest node 4 (5 levels).
  static constexpr int32_t kCellSize = 128;
  static constexpr int32_t kSmallestNodeSize = 4;

  TKZIOctree();
  TKZIOctree(const TKZIOctree&) = delete;
  TKZIOctree& operator=(const TKZIOctree&) = delete;
  // Images still held lose their node.
  ~TKZIOctree() override;

  bool SetupGrid(int32_t cellSize, int32_t smallestNodeSize, const TEVector3& minimum, const TEVector3& maximum);
  void FreeGrid();
  TKZOctreeNode* FindNode(const TEVector3& centre, float radius) { return grid_.FindNode(centre, radius); }

  // Links the image at the head of its node's list; nothing when it has a
  // node.
  void InsertImage(TKZIOctreeImage* image);
  // Unlinks it and prunes the node when that leaves it empty.
  void RemoveImage(TKZIOctreeImage* image);
  // After the image's bounding sphere changed.
  void MoveImage(TKZIOctreeImage* image);

  // Every image of the visited nodes whose sphere is not wholly outside a
  // plane / overlaps the sphere.
  void VisitFrustum(const TREViewFrustum& frustum, TKZIOctreeCallback callback, void* user);
  void VisitSphere(const TRESphere& sphere, TKZIOctreeCallback callback, void* user);
  // True when the result holds a hit afterwards.
  bool PickRay(const TKZPickProbe& probe, TKZPickResult* result);

  TKZOctreeGrid& GetGrid() { return grid_; }

 private:
  void Link(TKZOctreeNode* node, TKZIOctreeImage* image);
  void Unlink(TKZIOctreeImage* image);

  TKZIOctreeNodeList freeNodes_;
  TKZOctreeGrid grid_;
  // Counts links and unlinks: a walk whose callback changed a node's list
  // checks the images it has still to visit.
  uint32_t changes_ = 0;
};
