// The render scene's light index: a loose octree (looseness 2) over a fixed
// grid of root cells of size R. Each entry is a bounding sphere embedded in
// its owner (a scene point light); it lives in one node only, the deepest
// whose cell holds its centre and whose size suits its radius. Entries off
// the grid, or without a position (centre x = +infinity), live in the
// outside node. Nodes below the roots come from pooled blocks of 1,024
// records and go back to the pool as soon as they hold nothing.
//
// The one query gathers every entry whose sphere is not wholly outside a
// view frustum into a result list shared by the whole program.
//
// Main (render) thread only; nothing is locked.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "render/Geometry/REGeometry.h"
#include "render/Scene/REOctreePool.h"

class TREOctree;
class TREScene;
class ScenePointLight;
struct OctreeNode;

// Entry kinds (the octree itself does not read them).
constexpr int32_t kOctreeEntryImageLight = 1;
constexpr int32_t kOctreeEntryEffectLight = 4;

struct OctreeEntry {
  TEVector3 centre = {__builtin_huge_valf(), 0.0f, 0.0f};  // x = +infinity: no position
  float radius = 0.0f;
  OctreeNode* node = nullptr;  // null while not linked
  OctreeEntry* previous = nullptr;
  OctreeEntry* next = nullptr;
  int32_t kind = kOctreeEntryImageLight;
  void* owner = nullptr;  // the record that embeds the entry
};

struct OctreeNode {
  TREOctree* octree;
  OctreeNode* parent;  // null for roots and the outside node
  TEVector3 minimum;   // loose box
  TEVector3 maximum;
  float quarter;  // a quarter of the loose box: half the cell size
  uint8_t depth;
  uint8_t busy;  // held while an entry moves out, so the node is not collapsed
  uint8_t childCount;
  OctreeNode* children[8];  // bit 0: upper x half, bit 1: upper y, bit 2: upper z
  OctreeEntry* firstEntry;
};

// One pool block of node records.
class TREOctreeNodeBuffer : public TEObject {
  TE_CLASS_INFO(TREOctreeNodeBuffer, TEObject, 0x410102)

 public:
  // Frees the old records and allocates `count` zeroed ones; false without
  // memory.
  bool Resize(int32_t count) { return block.Allocate(count, sizeof(OctreeNode)); }

  TREOctreeRecordBlock block;
};

// The free node records (plain pointers).
class TREOctreeNodeList : public TEList {
  TE_CLASS_INFO(TREOctreeNodeList, TEList, 0x410103)
};

// Entry pointers: the query result.
class TREOctreeObjectList : public TEList {
  TE_CLASS_INFO(TREOctreeObjectList, TEList, 0x410104)

 public:
  OctreeEntry* GetEntry(int32_t index) const { return reinterpret_cast<OctreeEntry*>(GetAt(index)); }
};

struct TREOctreeSettings {
  int32_t rootSize;
  int32_t minimumNodeSize;
  TEVector3 minimum;
  TEVector3 maximum;
};

class TREOctree : public TEObject {
  TE_CLASS_INFO(TREOctree, TEObject, 0x410100)

 public:
  TREOctree();
  TREOctree(const TREOctree&) = delete;
  TREOctree& operator=(const TREOctree&) = delete;
  // Clears (entries still held lose their node), then frees the blocks.
  ~TREOctree() override;

  // Rebuilds the grid: cells of R over the bounds, nx = truncate((R - 1 +
  // (max.x - min.x)) / R) and likewise. A count below 0 becomes 0; a cell
  // count or root array beyond 32 bits, or a failed allocation, leaves the
  // grid without roots (everything then sits in the outside node). Always 0.
  int32_t Initialize(const TREOctreeSettings& settings);
  // Unlinks every entry, returns the non-root nodes to the pool and frees
  // the roots; the pool blocks stay.
  void Clear();

  // Attaches the light to the scene and links its entry (when not linked
  // yet) at the head of its node's chain.
  void InsertObject(TREScene* scene, ScenePointLight* light);
  // Links an entry that is not linked yet at the head of its node's chain.
  void LinkEntry(OctreeEntry* entry);
  // Unlinks the entry when it is linked to `node`; an emptied non-root node
  // collapses upward.
  void RemoveObject(OctreeEntry* entry, OctreeNode* node);
  // After the entry's centre or radius changed: relinks it only when its
  // node changes.
  void UpdateObject(OctreeEntry* entry);
  // The node for the entry's centre and the radius, creating missing nodes.
  OctreeNode* FindNodeFor(const OctreeEntry* entry, float radius);
  // Appends to the shared result list every entry whose sphere passes the
  // frustum: the outside node first (no box test), then the root cells in
  // range, z outermost, each subtree skipped when its loose box fails.
  void CollectVisible(const TREViewFrustum& frustum);

  // The program's one result list, created on first use.
  static TREOctreeObjectList& SharedObjectList();

  int32_t GetRootSize() const { return rootSize_; }
  int32_t GetMaximumDepth() const { return maximumDepth_; }
  int32_t GetCellCount(int axis) const { return cells_[axis]; }
  int32_t GetRootCount() const { return rootCount_; }
  OctreeNode* GetRoot(int32_t x, int32_t y, int32_t z);
  OctreeNode* GetOutsideNode() { return &outside_; }
  int32_t GetFreeNodeCount() const { return freeNodes_.GetCount(); }
  int32_t GetBlockCount() const { return blocks_.GetCount(); }

 private:
  OctreeNode* TakeNode();
  // Unlinks the node's entries, returns its children and then itself to the
  // pool.
  void ReleaseNode(OctreeNode* node);
  void ClearChildren(OctreeNode* node);
  static void UnlinkEntries(OctreeNode* node);
  void CollapseUpward(OctreeNode* node);
  void Visit(OctreeNode* node, const TREViewFrustum& frustum, uint32_t planes, TREOctreeObjectList& out);

  TREOctreeNodeList freeNodes_;
  TEObjectList blocks_;
  int32_t minimumNodeSize_ = 0;
  int32_t rootSize_ = 0;
  float inverseRootSize_ = 0.0f;
  float halfRootSize_ = 0.0f;
  int32_t maximumDepth_ = 0;
  int32_t cells_[3] = {0, 0, 0};
  int32_t layerStride_ = 0;
  OctreeNode* roots_ = nullptr;
  int32_t rootCount_ = 0;
  OctreeNode outside_{};
  TEVector3 gridMinimum_ = {0.0f, 0.0f, 0.0f};
  TEVector3 gridMaximum_ = {0.0f, 0.0f, 0.0f};
};

// The grids of the scene (the octree's root cells, the wind cells): cells of
// `size` over the bounds, truncate((size - 1 + (max - min)) / size) per axis.
// A count below 0 (or not a number) is 0. Returns the cell product, or -1
// (counts 0) when an axis or the product goes beyond 32 bits.
int64_t GridCellCounts(const TEVector3& minimum, const TEVector3& maximum, int32_t size, int32_t counts[3]);
// The cell number truncate((v - origin) * inverseSize), or -1 when it does
// not fall in 0 .. count - 1 (not-a-number and huge values included).
int32_t GridCellNumber(float v, float origin, float inverseSize, int32_t count);

// Store the new value when it differs and, when the entry is linked, move it
// in its octree.
void SetEntryCentre(OctreeEntry* entry, const TEVector3& centre);
void SetEntryRadius(OctreeEntry* entry, float radius);
