// The loose-octree grid that both spatial indexes of the entity model stand
// on (the entity octree and the image octree): a regular grid of cells over
// the map's bounds, each cell the root of a loose octree whose nodes are made
// on demand and pruned when empty, plus a big node for spheres too large for
// a cell root and an outside node for what lies off the grid or has no
// finite position (never walked).
//
// A cell root covers its cell plus half a cell on every side; its margin m is
// half a cell, and each level below halves it. A node's core is its loose box
// shrunk by m on every side; a sphere belongs to the deepest level whose
// margin exceeds its radius, in the node whose core holds its centre.
//
// Nodes come from pooled blocks of 1,024 and go back to the pool, never to
// the heap, while the grid lives. The two indexes share the node layout and
// differ only in what a node holds: a list of images or an array of entity
// entries. Simulation thread (entity octree) or main thread (image octree)
// only; no locks.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "render/Scene/REOctreePool.h"

class TKZIOctreeImage;
class TKZLocalEntity;
class TKZOctreeGrid;

// An entity-octree entry: the entity's bounding sphere, repeated so that
// queries read node memory only.
struct TKZEOctreeEntry {
  TEVector3 centre;
  float radius;
  TKZLocalEntity* entity;
};

struct TKZOctreeNode {
  TEVector3 minimum;  // loose box
  TEVector3 maximum;
  float margin;       // a quarter of the loose box's x size
  TKZOctreeGrid* owner;
  TKZOctreeNode* parent;
  TKZOctreeNode* children[8];  // by octant: bit 0 x, bit 1 y, bit 2 z at or above the centre
  uint8_t depth;
  uint8_t pinCount;
  uint8_t childCount;
  // Content: the image octree's list of images, or the entity octree's
  // entries (capacity grows by 4 up to 8, by 16 up to 64, then by a quarter).
  TKZIOctreeImage* firstImage;
  TKZEOctreeEntry* entries;
  int32_t entryCount;
  int32_t entryCapacity;
};

// Sets the node up: owner, parent, loose box, margin, depth, no children,
// empty content.
void OctreeNodeInit(TKZOctreeNode* node, TKZOctreeGrid* owner, TKZOctreeNode* parent, const TEVector3& minimum,
                    const TEVector3& maximum, uint8_t depth);

// A new pool block object of the class (which holds a TREOctreeRecordBlock
// named block) with its 1,024 nodes; null without memory.
template <class Buffer>
TEObject* CreateOctreeNodeBuffer(void** records);

// A walk over the grid: which nodes it enters and what it does with their
// content.
class TKZOctreeVisitor {
 public:
  virtual ~TKZOctreeVisitor() = default;
  // The node's loose box meets the query.
  virtual bool Enters(const TKZOctreeNode& node) = 0;
  // The node's content; false stops the walk.
  virtual bool VisitContent(TKZOctreeNode& node) = 0;
};

class TKZOctreeGrid {
 public:
  static constexpr int32_t kNodesPerBuffer = kOctreeNodesPerBuffer;

  // What differs between the two indexes: the pool block class (created
  // with its 1,024 nodes, whose array it hands back) and the release of a
  // node's content.
  struct Hooks {
    TREOctreeBufferFactory createBuffer;
    void (*releaseContent)(TKZOctreeNode* node);
  };

  // `index` is the octree that owns the grid, `freeNodes` its free list.
  TKZOctreeGrid(TEObject* index, TEList& freeNodes, const Hooks& hooks);
  TKZOctreeGrid(const TKZOctreeGrid&) = delete;
  TKZOctreeGrid& operator=(const TKZOctreeGrid&) = delete;
  ~TKZOctreeGrid();

  // Discards the grid and builds a new one: cells of cellSize over the box,
  // levels = number of halvings of the cell size while it stays above the
  // smallest node size. Without memory for the cells the grid stays empty
  // (everything then lands in the outside node). False then.
  bool SetupGrid(int32_t cellSize, int32_t smallestNodeSize, const TEVector3& minimum, const TEVector3& maximum);
  // Returns every node to the pool (content released) and frees the cells.
  void FreeGrid();

  // The depth a sphere of the radius belongs at.
  int32_t WantedDepth(float radius) const;
  // The node where a sphere belongs, creating nodes on the way.
  TKZOctreeNode* FindNode(const TEVector3& centre, float radius);
  // The centre lies in the node's core.
  static bool Fits(const TKZOctreeNode& node, const TEVector3& centre);
  // Prunes the node and its empty ancestors when it has no children, no
  // pin, no content and a parent.
  void PruneIfEmpty(TKZOctreeNode* node);
  static bool IsEmpty(const TKZOctreeNode& node);

  // Visits the big node, then every cell root whose range the query box
  // (widened by half a cell) covers, z outermost, then y, then x; children
  // in index order. A stop inside the big node ends only the big node's
  // visit unless `bigNodeStopEndsWalk`. Nodes are pinned while visited, so a
  // visitor that changes the index does not free a node under the walk.
  void Walk(const TEVector3& low, const TEVector3& high, TKZOctreeVisitor& visitor, bool bigNodeStopEndsWalk);
  // The same walk with a visitor class whose Enters and VisitContent are
  // bound at compile time (no virtual call per node). Defined in
  // kz/Entity/KZOctreeWalk.h, which only the walking files include.
  template <class Visitor>
  void WalkWith(const TEVector3& low, const TEVector3& high, Visitor& visitor, bool bigNodeStopEndsWalk);

  TEObject* GetIndex() const { return index_; }
  TKZOctreeNode* GetOutsideNode() { return &outside_; }
  TKZOctreeNode* GetBigNode() { return &big_; }
  TKZOctreeNode* GetCell(int32_t x, int32_t y, int32_t z);
  int32_t GetCellCount() const { return cellCount_; }
  int32_t GetLevels() const { return levels_; }
  int32_t GetCellSize() const { return cellSize_; }
  float GetHalfCellSize() const { return halfCellSize_; }
  int32_t GetDimension(int32_t axis) const { return dims_[axis]; }
  // Nodes handed out from the pool and not returned.
  int32_t GetNodesInUse() const { return nodesInUse_; }
  int32_t GetBufferCount() const { return buffers_.GetCount(); }

 private:
  TKZOctreeNode* TakeNode();
  void ReleaseSubtree(TKZOctreeNode* node);
  void ReleaseChildren(TKZOctreeNode* node);
  void Prune(TKZOctreeNode* node);
  bool VisitTree(TKZOctreeNode* node, TKZOctreeVisitor& visitor);
  template <class Visitor>
  bool VisitTreeWith(TKZOctreeNode* node, Visitor& visitor);
  // Cell index range [start, end) of a query interval on one axis.
  void CellRange(int32_t axis, float low, float high, int32_t* start, int32_t* end) const;

  TEObject* index_;
  TEList& freeNodes_;
  Hooks hooks_;
  TEObjectList buffers_;
  int32_t smallestNodeSize_ = 0;
  int32_t cellSize_ = 0;
  float inverseCellSize_ = 0.0f;
  float halfCellSize_ = 0.0f;
  int32_t levels_ = 0;
  int32_t dims_[3] = {0, 0, 0};
  int32_t xTimesY_ = 0;
  TKZOctreeNode* cells_ = nullptr;
  int32_t cellCount_ = 0;
  TKZOctreeNode outside_{};
  TKZOctreeNode big_{};
  TEVector3 minimum_ = {0.0f, 0.0f, 0.0f};
  TEVector3 maximum_ = {0.0f, 0.0f, 0.0f};
  int32_t nodesInUse_ = 0;
};

struct TKZCollisionPart;

// What a ray pick carries through the spatial indexes to each candidate's
// PickTest. The segment runs from the origin along the unit direction for
// the length (an infinite length counts as 65,535 units).
struct TKZPickProbe {
  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  TEVector3 direction = {0.0f, 0.0f, 1.0f};
  float length = 65535.0f;
  // 1: the models' meshes; 2: the models' colliders; 4: the collision parts.
  int32_t mode = 1;
  // Handed to each candidate's query test.
  uint32_t filter = 0;
  // Optional: refuses a candidate before its own tests.
  bool (*accept)(TEObject* candidate, void* user) = nullptr;
  void* acceptUser = nullptr;
  // Optional, mode 4: also run over a hit candidate's parts in world space.
  bool (*partVisitor)(const TKZCollisionPart& part, void* user) = nullptr;
  void* partUser = nullptr;
};

// The best hits so far; PickTest lowers them.
struct TKZPickResult {
  TEObject* object = nullptr;
  float distance = __builtin_huge_valf();
  TEObject* secondObject = nullptr;
  float secondDistance = __builtin_huge_valf();
};

template <class Buffer>
TEObject* CreateOctreeNodeBuffer(void** records) {
  auto* buffer = new Buffer;
  if (!buffer->block.Allocate(kOctreeNodesPerBuffer, sizeof(TKZOctreeNode))) {
    buffer->Release();
    return nullptr;
  }
  *records = buffer->block.records;
  return buffer;
}
