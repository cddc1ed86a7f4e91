// Fields of 8 x 8 half-metre nodes, the block fields that level blocks fill
// with their walkable cells, the sparse octree that holds them, and the
// container through which blocks put their cells into the grid and take them
// out again. Every change of a block field is mirrored into the move
// system's cell grid.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "kz/Grid/KZNodeManager.h"

class TKZEntity;
class TKZMoveSystem;
class TREDebugRenderer;
class TREColliderResource;
struct TREViewFrustum;

// The field that holds a node: (x >> 3, z >> 3, layer).
struct TKZFieldKey {
  int32_t x = 0;
  int32_t z = 0;
  int32_t y = 0;
};

inline bool IsSameNodeAddress(const TKZNode& a, const TKZNode& b) {
  return a.x == b.x && a.z == b.z && a.layer == b.layer;
}
inline TKZFieldKey NodeFieldKey(const TKZNode& node) { return TKZFieldKey{node.x >> 3, node.z >> 3, node.layer}; }
inline int32_t NodeCellIndex(const TKZNode& node) { return (node.x & 7) + 8 * (node.z & 7); }

// Base of every field kind; not counted.
class TKZField {
 public:
  TKZField() = default;
  TKZField(const TKZField&) = delete;
  TKZField& operator=(const TKZField&) = delete;

  // Bit = cell index of each node open for movement; all 64 in the base.
  virtual void GetOpenMask(uint64_t* mask) const;
  virtual ~TKZField();
  virtual void UpdateLinks() {}
  virtual void UpdateMask() {}
  virtual void SetNodeFree(int32_t cell, bool free);
  virtual bool IsNodeFree(int32_t cell) const;

  uint8_t updateQueued = 0;
  void* entityFields = nullptr;  // first entity-field entry on this field
  int32_t column = 0;            // bx, used as 0..255
  int32_t row = 0;               // bz, used as 0..255
  int32_t layer = 0;
  TKZNodeManager* nodeManager = nullptr;
};

// Flag byte of a block cell.
enum : uint8_t {
  kBlockCellPresent = 0x01,
  kBlockCellOpen = 0x02,
  kBlockCellEdge = 0x04,
  kBlockCellClaimsTerrainA = 0x08,
  kBlockCellClaimsTerrainB = 0x10,
  kBlockCellClosed = 0x20,
  kBlockCellValid = 0x40,
};

class TKZBlockFieldContainer;

class TKZBlockField : public TKZField {
 public:
  // Neighbour link slots.
  enum { kPosX = 0, kPosZ = 1, kNegX = 2, kNegZ = 3, kNegY = 4, kPosY = 5 };

  void GetOpenMask(uint64_t* mask) const override { *mask = openMask; }
  void UpdateLinks() override;
  void SetNodeFree(int32_t cell, bool free) override;
  bool IsNodeFree(int32_t cell) const override;
  // Closes the 64 nodes in the move system.
  virtual void ClearMoveCells();

  uint8_t Height(int32_t cell) const { return cells[2 * cell]; }
  uint8_t Flags(int32_t cell) const { return cells[2 * cell + 1]; }
  float SurfaceHeight(int32_t cell) const { return static_cast<float>(layer) * 3.0f + Height(cell) / 85.0f; }
  TKZNode NodeOf(int32_t cell) const {
    return TKZNode{8 * (column & 0xFF) + (cell & 7), 8 * (row & 0xFF) + (cell >> 3), layer};
  }

  TKZEntity* owner = nullptr;  // not counted
  TKZBlockField* links[6] = {};
  uint8_t cells[128] = {};  // {height byte, flag byte} per cell, cell-index order
  uint64_t openMask = 0;
  TKZBlockFieldContainer* container = nullptr;
};

class TKZFOctree;

// The sphere around the placed shape's world bounds: false without boxes.
bool PickShapeBoundingSphere(const TKZNodePickShape& shape, TEVector3* centre, float* radius);

struct TKZFOctreeNode {
  TKZFOctree* octree = nullptr;
  TKZFOctreeNode* parent = nullptr;
  uint8_t level = 0;  // 0: the children are block fields
  uint8_t childCount = 0;
  int32_t minCorner[3] = {};  // x, z, y in blocks
  int32_t maxCorner[3] = {};
  void* children[8] = {};
};

class TKZFOctreeNodeBuffer : public TEObject {
  TE_CLASS_INFO(TKZFOctreeNodeBuffer, TEObject, 0x40000AA)

 public:
  ~TKZFOctreeNodeBuffer() override { delete[] nodes; }
  TKZFOctreeNode* nodes = nullptr;
  int32_t count = 0;
};

class TKZFOctreeNodeList : public TEList {
  TE_CLASS_INFO(TKZFOctreeNodeList, TEList, 0x40000AB)
};

class TKZFOctree : public TEObject {
  TE_CLASS_INFO(TKZFOctree, TEObject, 0x400006B)

 public:
  static constexpr int32_t kNodesPerBuffer = 1024;
  TKZFOctree() = default;
  ~TKZFOctree() override;
  TKZFOctree(const TKZFOctree&) = delete;
  TKZFOctree& operator=(const TKZFOctree&) = delete;

  // Origin and end as (x, z, y) block coordinates. Returns 0.
  int32_t Init(TKZNodeManager* owner, int32_t rootSize, const int32_t origin[3], const int32_t end[3]);
  void Clear();
  bool Contains(const TKZFieldKey& key) const;
  TKZBlockField* GetBlockField(const TKZFieldKey& key) const;
  TKZBlockField* GetOrCreateBlockField(const TKZFieldKey& key, bool* created);
  int32_t RemoveBlockField(const TKZFieldKey& key);
  // Calls back every block field whose 4 x 3 x 4 m box meets the sphere.
  void VisitSphere(const TEVector3& centre, float radius, void (*callback)(TKZBlockField*, void*), void* user) const;
  // Calls back every block field whose box the ray enters within its
  // maximum length.
  void VisitRay(const TKZNodeRayQuery& query, void (*callback)(TKZBlockField*, void*), void* user) const;
  // False only when `VisitRay` calls back nothing for any of the rays from
  // the origins along the direction and length: no root under their span
  // holds a field (a test of the roots once for a bundle of rays).
  bool MayVisitRays(const TEVector3* origins, int32_t count, const TEVector3& direction, float maxLength) const;
  // Calls back every block field whose box is not wholly outside a plane of
  // the frustum (the roots over the frustum's bounding box).
  void VisitFrustum(const TREViewFrustum& frustum, void (*callback)(TKZBlockField*, void*), void* user) const;

  int32_t GetDepth() const { return depth_; }
  int32_t GetRootCount() const { return rootCount_; }
  // The block fields held.
  int32_t GetFieldCount() const { return fieldCount_; }
  int32_t GetFreeNodeCount() const { return static_cast<int32_t>(freeNodes_.size()); }
  int32_t GetBufferCount() const { return buffers_.GetCount(); }
  int32_t GetUsedNodeCount() const { return buffers_.GetCount() * kNodesPerBuffer - GetFreeNodeCount(); }
  TKZFOctreeNode* GetRoot(int32_t index) const { return index >= 0 && index < rootCount_ ? &roots_[index] : nullptr; }

 private:
  int32_t RootIndex(const TKZFieldKey& key) const;
  TKZFOctreeNode* TakeNode();
  void FreeNode(TKZFOctreeNode* node);
  void ClearSubtree(TKZFOctreeNode* node);
  bool RemoveBelow(TKZFOctreeNode* node, const TKZFieldKey& key);
  void VisitNode(const TKZFOctreeNode* node, const TEVector3& centre, float radius2,
                 void (*callback)(TKZBlockField*, void*), void* user) const;
  // Root index range [first, last) of a span in blocks on one axis, widened
  // by half a root and clamped to the root counts.
  void RootRange(float lo, float hi, int32_t axis, int32_t* first, int32_t* last) const;
  // The root index ranges [x0, x1), [z0, z1), [y0, y1) of a world box.
  struct RootSpan {
    int32_t x0, x1, z0, z1, y0, y1;
  };
  RootSpan RootsOfBox(const TEVector3& lo, const TEVector3& hi) const;

  TKZNodeManager* owner_ = nullptr;
  int32_t origin_[3] = {};
  int32_t end_[3] = {};
  int32_t rootSize_ = 0;
  float invRootSize_ = 0.0f;
  float halfRootSize_ = 0.0f;
  int32_t depth_ = 0;
  int32_t rootCounts_[3] = {};  // x, z, y
  int32_t rootCountXZ_ = 0;
  int32_t rootCount_ = 0;
  TKZFOctreeNode* roots_ = nullptr;
  int32_t fieldCount_ = 0;
  std::vector<TKZFOctreeNode*> freeNodes_;
  TKZFOctreeNodeList buffers_;
};

class TKZBlockFieldContainer : public TEObject {
  TE_CLASS_INFO(TKZBlockFieldContainer, TEObject, 0x40000AC)

 public:
  // Horizontal block coordinates are 8-bit: at most this many blocks a side.
  static constexpr int32_t kMaxBlocks = 256;

  // Origin (0, 0, -64), end (W, D, 64), roots of 16 blocks. Sizes beyond 256
  // blocks are cut to 256 (logged once): the blocks beyond lie off the map.
  void Init(TKZNodeManager* nodes, TKZMoveSystem* moveSystem, int32_t blocksX, int32_t blocksZ);
  TKZFOctree& GetOctree() { return octree_; }
  const TKZFOctree& GetOctree() const { return octree_; }
  TKZMoveSystem* GetMoveSystem() const { return moveSystem_; }
  TKZNodeManager* GetNodeManager() const { return nodes_; }

  TKZBlockField* GetBlockField(const TKZFieldKey& key) const { return octree_.GetBlockField(key); }
  TKZBlockField* SetBlockField(const TKZFieldKey& key, TKZEntity* owner);
  int32_t SetBlockFieldCells(const TKZFieldKey& key, TKZEntity* owner, const uint8_t cells[128]);
  int32_t UpdateBlockFieldCells(const TKZFieldKey& key, TKZEntity* owner, const uint8_t cells[128]);
  int32_t ClearBlockFieldCells(const TKZFieldKey& key, TKZEntity* owner);

  // The {height, flags} pair of a block node; null when its field is missing.
  const uint8_t* GetBlockCell(const TKZNode& node) const;
  bool IsBlockNodePresent(int32_t x, int32_t z, int32_t layer) const;
  int32_t GetBlockNodeHeight(const TKZNode& node, float* height) const;
  int32_t GetInterpolatedBlockHeight(int32_t layer, float x, float z, float* height) const;
  int32_t FindBlockLayerNear(int32_t x, int32_t z, int32_t ownLayer, float height, float threshold) const;
  // The layer the node's vertical link goes to, -1 when none.
  int32_t FindLinkLayer(const TKZNode& node, float height) const;

  // Appends every valid node whose centre lies within the radius.
  void CollectNodesInRadius(const TEVector3& centre, float radius, TKZNodeList* out) const;
  // Calls back every valid node within the record's radius of its centre.
  void CollectNodesInSphereOf(const TKZNodeSphereOf& sphere, TKZNodeCallback callback, void* user) const;
  // Appends every valid node whose centre lies inside the placed shape.
  void CollectNodesInShape(const TKZNodePickShape& shape, TKZNodeList* out) const;
  // Mode 1: walkable nodes coloured by water and openness; mode 2: walkable
  // or mark-A nodes (marked yellow, open white, else blue).
  void RenderDebug(TREDebugRenderer* renderer, const TREViewFrustum& frustum, int32_t mode) const;
  // Calls back every valid node of the block fields whose boxes meet the
  // sphere (no distance test), with its position.
  void VisitNodesNear(const TEVector3& centre, float radius,
                      void (*visit)(const TKZNode&, const TEVector3&, void*), void* user) const;
  // The block fields' ray cast: a hit nearer than the result replaces it.
  // True when it did.
  bool RayCast(const TKZNodeRayQuery& query, TKZNodeRayHit* result) const;

  // Cell maintenance (also used by the fields themselves).
  void SetCells(TKZBlockField* field, const uint8_t cells[128]);
  void UpdateEdgeBit(TKZBlockField* field, int32_t cell);
  void UpdateNeighbourhood(TKZBlockField* field);
  void UpdateCellLinks(TKZBlockField* field, int32_t cell);
  bool IsHeadRoomBlocked(const TKZBlockField* field, int32_t cell) const;

 private:
  // Facing sides of the four horizontal neighbours: recompute edge bits or
  // cell links along the side that faces `field`.
  void UpdateFacingEdges(TKZBlockField* field);
  void UpdateFacingLinks(TKZBlockField* field);
  void EnsureHorizontalNeighbours(TKZBlockField* field);
  void LinkNeighbours(TKZBlockField* field);
  void RemoveField(TKZBlockField* field);
  static bool IsEmpty(const TKZBlockField* field);

  TKZFOctree octree_;
  TKZNodeManager* nodes_ = nullptr;
  TKZMoveSystem* moveSystem_ = nullptr;
};
