/*
 * Keeps the surfaces on top of blocks as fields of 8 x 8 cells in a sparse octree and turns them
 * into cell attributes for the move system. TKZFOctree owns the fields and finds them by key,
 * sphere, frustum or ray; TKZBlockFieldContainer links neighbours and derives the flags. New cells
 * are copied in, then edge bits are refreshed, then links, and last the entities are notified.
 * Edge bits come before links because links read the heights that edge cells borrow. An owned
 * field is surrounded by ownerless ones, which go once no owner is left beside them.
 */
#include "kz/Grid/KZBlockField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/System/EDebug.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZHeightGrid.h"
#include "kz/Grid/KZHeightRegion.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZTerrainField.h"
#include "kz/Terrain/KZTerrain.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REColliderResource.h"

// --- TKZField ----------------------------------------------------------------

void TKZField::GetOpenMask(uint64_t* mask) const { *mask = ~uint64_t{0}; }

// The field's entity-field entries go back to the node manager's pool.
TKZField::~TKZField() {
  if (nodeManager) nodeManager->ReleaseFieldEntities(this, false);
  entityFields = nullptr;
}

// The base field has no occupancy of its own: setting a cell does nothing and every cell reads as
// free, in line with the full default mask above.
void TKZField::SetNodeFree(int32_t, bool) {}
bool TKZField::IsNodeFree(int32_t) const { return true; }

// --- TKZBlockField -----------------------------------------------------------

void TKZBlockField::UpdateLinks() {
  if (!container) return;
  for (int32_t cell = 0; cell < 64; ++cell) container->UpdateCellLinks(this, cell);
}

// Occupancy lives in the owning entity, keyed by node, not in the field's flag bytes. An ownerless
// field drops the write here and reports its cells as not free in IsNodeFree.
void TKZBlockField::SetNodeFree(int32_t cell, bool free) {
  if (!owner) return;
  const TKZNode node = NodeOf(cell);
  owner->SetBlockNodeOpen(&node, free);
}

bool TKZBlockField::IsNodeFree(int32_t cell) const {
  if (!owner) return false;
  const TKZNode node = NodeOf(cell);
  return owner->IsBlockNodeOpen(&node);
}

// Takes the field's 64 cells out of the move system by clearing their open and walkable bits. Only
// a cell that was walkable propagates a change, and while the move system is loading the bits are
// cleared without propagation.
void TKZBlockField::ClearMoveCells() {
  TKZMoveSystem* ms = container ? container->GetMoveSystem() : nullptr;
  if (!ms) return;
  ms->SettleSearch();
  for (int32_t cell = 0; cell < 64; ++cell) {
    TKZCellRef ref;
    if (!ms->GetCell(NodeOf(cell), &ref)) continue;
    *ref.cell &= ~kCellOpen;
    if (*ref.cell & kCellWalkable) {
      *ref.cell &= ~kCellWalkable;
      if (!ms->IsLoading()) ms->PropagateCellChange(ref);
    }
  }
}

// --- TKZFOctree --------------------------------------------------------------

TKZFOctree::~TKZFOctree() { Clear(); }

// Keys and corners are in whole blocks, with axes in the order x, z, y. rootSize has to be a power
// of two, because RootIndex shifts by depth_ + 1 instead of dividing. origin has to be a multiple
// of rootSize, because ChildSlot takes its bits from the absolute key and not from the offset to
// the origin.
int32_t TKZFOctree::Init(TKZNodeManager* owner, int32_t rootSize, const int32_t origin[3], const int32_t end[3]) {
  Clear();
  owner_ = owner;
  rootSize_ = rootSize < 2 ? 2 : rootSize;
  invRootSize_ = 1.0f / static_cast<float>(rootSize_);
  halfRootSize_ = static_cast<float>(rootSize_) * 0.5f;
  depth_ = 0;
  // A root size of 16 halves to 8, 4 and 2, so depth_ is 3. The root then has level 3, and a level
  // 0 node spans 2 blocks a side and holds block fields directly.
  for (int32_t g = rootSize_; g > 2; g >>= 1) ++depth_;
  for (int32_t a = 0; a < 3; ++a) {
    origin_[a] = origin[a];
    end_[a] = end[a] > origin[a] ? end[a] : origin[a];
    // Rounds up so that a partly covered root exists: 100 blocks give (100 + 15) / 16 = 7 roots.
    // Contains still cuts at end_, so the surplus stays unfilled.
    rootCounts_[a] = (end_[a] - origin_[a] + rootSize_ - 1) / rootSize_;
  }
  rootCountXZ_ = rootCounts_[0] * rootCounts_[1];
  rootCount_ = rootCountXZ_ * rootCounts_[2];
  roots_ = rootCount_ > 0 ? new TKZFOctreeNode[rootCount_] : nullptr;
  for (int32_t y = 0; y < rootCounts_[2]; ++y) {
    for (int32_t z = 0; z < rootCounts_[1]; ++z) {
      for (int32_t x = 0; x < rootCounts_[0]; ++x) {
        TKZFOctreeNode& root = roots_[(y * rootCounts_[1] + z) * rootCounts_[0] + x];
        root.octree = this;
        root.level = static_cast<uint8_t>(depth_);
        const int32_t index[3] = {x, z, y};
        for (int32_t a = 0; a < 3; ++a) {
          root.minCorner[a] = origin_[a] + index[a] * rootSize_;
          root.maxCorner[a] = root.minCorner[a] + rootSize_;
        }
      }
    }
  }
  return 0;
}

// The order matters: fields are deleted and inner nodes return to freeNodes_ while the buffers
// exist, then that list is emptied, and only then are the buffers released, as the list points
// into them. The deleted fields call their node manager, which therefore has to be alive still.
void TKZFOctree::Clear() {
  for (int32_t i = 0; i < rootCount_; ++i) ClearSubtree(&roots_[i]);
  fieldCount_ = 0;
  delete[] roots_;
  roots_ = nullptr;
  rootCount_ = rootCountXZ_ = 0;
  rootCounts_[0] = rootCounts_[1] = rootCounts_[2] = 0;
  freeNodes_.clear();
  for (int32_t i = 0; i < buffers_.GetCount(); ++i) reinterpret_cast<TKZFOctreeNodeBuffer*>(buffers_.GetAt(i))->Release();
  buffers_.Clear();
}

// The child pointers carry no type: the level of the node that holds them tells fields from inner
// nodes. fieldCount_ is not adjusted here; Clear resets it.
void TKZFOctree::ClearSubtree(TKZFOctreeNode* node) {
  for (void*& child : node->children) {
    if (!child) continue;
    if (node->level == 0) {
      delete static_cast<TKZBlockField*>(child);
    } else {
      ClearSubtree(static_cast<TKZFOctreeNode*>(child));
      FreeNode(static_cast<TKZFOctreeNode*>(child));
    }
    child = nullptr;
  }
  node->childCount = 0;
}

bool TKZFOctree::Contains(const TKZFieldKey& key) const {
  const int32_t k[3] = {key.x, key.z, key.y};
  for (int32_t a = 0; a < 3; ++a) {
    if (k[a] < origin_[a] || k[a] >= end_[a]) return false;
  }
  return roots_ != nullptr;
}

// Roots lie in x order, then z, then y, and the key must have passed Contains. With roots of 16, 7
// x 7 roots across and layers from -64, key x 20, z 5, y 0 gives ix 1, iz 0, iy 64 >> 4 = 4 and
// index (4 * 7 + 0) * 7 + 1 = 197.
int32_t TKZFOctree::RootIndex(const TKZFieldKey& key) const {
  const int32_t shift = depth_ + 1;
  const int32_t ix = (key.x - origin_[0]) >> shift;
  const int32_t iz = (key.z - origin_[1]) >> shift;
  const int32_t iy = (key.y - origin_[2]) >> shift;
  return (iy * rootCounts_[1] + iz) * rootCounts_[0] + ix;
}

namespace {
// Bit `level` of each coordinate picks the child: x counts 1, z counts 2, y counts 4. Key x 5, z
// 2, y 1 gives slot 1 + 0 + 4 = 5 at level 0 and 0 + 2 + 0 = 2 at level 1. Negative layers fit in,
// as -1 has all bits set and so lands in the last slots of the root that starts at -16.
int32_t ChildSlot(const TKZFieldKey& key, int32_t level) {
  return ((key.x >> level) & 1) + 2 * ((key.z >> level) & 1) + 4 * ((key.y >> level) & 1);
}
}  // namespace

// Goes down one level at a time and stops at the first gap, so null means either a key outside the
// map or a block without a field.
TKZBlockField* TKZFOctree::GetBlockField(const TKZFieldKey& key) const {
  if (!Contains(key)) return nullptr;
  const TKZFOctreeNode* node = &roots_[RootIndex(key)];
  while (node) {
    void* child = node->children[ChildSlot(key, node->level)];
    if (node->level == 0) return static_cast<TKZBlockField*>(child);
    node = static_cast<const TKZFOctreeNode*>(child);
  }
  return nullptr;
}

TKZFOctreeNode* TKZFOctree::TakeNode() {
  if (freeNodes_.empty()) {
    auto* buffer = new TKZFOctreeNodeBuffer();
    buffer->nodes = new TKZFOctreeNode[kNodesPerBuffer];
    buffer->count = kNodesPerBuffer;
    buffers_.Add(buffer);
    for (int32_t i = 0; i < kNodesPerBuffer; ++i) freeNodes_.push_back(&buffer->nodes[i]);
  }
  TKZFOctreeNode* node = freeNodes_.back();
  freeNodes_.pop_back();
  *node = TKZFOctreeNode();
  // The reset above wipes the parent, level and corners left from earlier use; the caller has to
  // fill them in.
  node->octree = this;
  return node;
}

void TKZFOctree::FreeNode(TKZFOctreeNode* node) { freeNodes_.push_back(node); }

// Inner nodes missing on the path are made on the way, so a key inside the map ends with a field.
// A new field knows only its key and node manager: when created comes back true, the caller has to
// set its container and links.
TKZBlockField* TKZFOctree::GetOrCreateBlockField(const TKZFieldKey& key, bool* created) {
  if (created) *created = false;
  if (!Contains(key)) return nullptr;
  TKZFOctreeNode* node = &roots_[RootIndex(key)];
  for (;;) {
    const int32_t slot = ChildSlot(key, node->level);
    void*& child = node->children[slot];
    if (node->level == 0) {
      if (!child) {
        auto* field = new TKZBlockField();
        field->column = key.x;
        field->row = key.z;
        field->layer = key.y;
        field->nodeManager = owner_;
        child = field;
        ++node->childCount;
        ++fieldCount_;
        if (created) *created = true;
      }
      return static_cast<TKZBlockField*>(child);
    }
    if (!child) {
      TKZFOctreeNode* fresh = TakeNode();
      fresh->parent = node;
      fresh->level = static_cast<uint8_t>(node->level - 1);
      // Children of a level n node are 1 << n blocks wide, so a level 3 root of 16 has children of
      // 8. Slot 5 has the bits 1, 0, 1: its child starts 8 blocks further in x and y, at the same
      // z.
      const int32_t span = 1 << node->level;
      const int32_t bits[3] = {slot & 1, (slot >> 1) & 1, (slot >> 2) & 1};
      for (int32_t a = 0; a < 3; ++a) {
        fresh->minCorner[a] = node->minCorner[a] + (bits[a] ? span : 0);
        fresh->maxCorner[a] = fresh->minCorner[a] + span;
      }
      child = fresh;
      ++node->childCount;
    }
    node = static_cast<TKZFOctreeNode*>(child);
  }
}

// Cleans up on the way back: once the field is deleted, an inner node left without children
// returns to the pool and its slot is cleared, and so on up to the root, which is not pooled and
// stays. False means the slot at this node was already empty.
bool TKZFOctree::RemoveBelow(TKZFOctreeNode* node, const TKZFieldKey& key) {
  const int32_t slot = ChildSlot(key, node->level);
  void*& child = node->children[slot];
  if (!child) return false;
  if (node->level == 0) {
    delete static_cast<TKZBlockField*>(child);
    --fieldCount_;
  } else {
    auto* inner = static_cast<TKZFOctreeNode*>(child);
    if (!RemoveBelow(inner, key) || inner->childCount != 0) return true;
    FreeNode(inner);
  }
  child = nullptr;
  --node->childCount;
  return true;
}

// A key inside the map without a field still gives 0. The field is deleted, so pointers to it have
// to be dropped first, as RemoveField does with the neighbour links.
int32_t TKZFOctree::RemoveBlockField(const TKZFieldKey& key) {
  if (!Contains(key)) return -1;
  RemoveBelow(&roots_[RootIndex(key)], key);
  return 0;
}

namespace {
// Squared distance from a point to a box given in metres.
float BoxDistance2(const TEVector3& p, float x0, float y0, float z0, float x1, float y1, float z1) {
  auto axis = [](float v, float lo, float hi) {
    const float d = v < lo ? lo - v : (v > hi ? v - hi : 0.0f);
    return d * d;
  };
  return axis(p.x, x0, x1) + axis(p.y, y0, y1) + axis(p.z, z0, z1);
}
}  // namespace

// Corners are held as x, z, y, hence the index order 0, 2, 1 when they become metres. The walk
// reads the child slots as it goes, so the callback must not add or remove fields.
void TKZFOctree::VisitNode(const TKZFOctreeNode* node, const TEVector3& centre, float radius2,
                           void (*callback)(TKZBlockField*, void*), void* user) const {
  for (int32_t slot = 0; slot < 8; ++slot) {
    void* child = node->children[slot];
    if (!child) continue;
    if (node->level == 0) {
      auto* field = static_cast<TKZBlockField*>(child);
      const float x0 = static_cast<float>(field->column) * 4.0f;
      const float z0 = static_cast<float>(field->row) * 4.0f;
      const float y0 = static_cast<float>(field->layer) * 3.0f;
      if (BoxDistance2(centre, x0, y0, z0, x0 + 4.0f, y0 + 3.0f, z0 + 4.0f) <= radius2) callback(field, user);
      continue;
    }
    auto* inner = static_cast<const TKZFOctreeNode*>(child);
    if (BoxDistance2(centre, inner->minCorner[0] * 4.0f, inner->minCorner[2] * 3.0f, inner->minCorner[1] * 4.0f,
                     inner->maxCorner[0] * 4.0f, inner->maxCorner[2] * 3.0f, inner->maxCorner[1] * 4.0f) <= radius2) {
      VisitNode(inner, centre, radius2, callback, user);
    }
  }
}

void TKZFOctree::VisitSphere(const TEVector3& centre, float radius, void (*callback)(TKZBlockField*, void*),
                             void* user) const {
  if (!roots_ || fieldCount_ == 0) return;
  // Root index ranges of the sphere's box in blocks, widened by half a root.
  auto range = [&](float lo, float hi, int32_t axis, int32_t* first, int32_t* last) {
    // Example on x with origin 0 and roots of 16: centre 100 m and radius 10 m span blocks 22.5 to
    // 27.5. The first root is (22.5 - 8) / 16, cut to 0; the exclusive last is (27.5 + 8) / 16,
    // cut to 2, plus 1 = 3. Roots 0 to 2 are tried although the sphere lies in root 1.
    const float o = static_cast<float>(origin_[axis]);
    const int32_t a = static_cast<int32_t>((lo - o - halfRootSize_) * invRootSize_);
    const int32_t b = static_cast<int32_t>((hi - o + halfRootSize_) * invRootSize_) + 1;
    *first = a < 0 ? 0 : a;
    *last = b > rootCounts_[axis] ? rootCounts_[axis] : b;
  };
  int32_t x0, x1, z0, z1, y0, y1;
  range((centre.x - radius) * 0.25f, (centre.x + radius) * 0.25f, 0, &x0, &x1);
  range((centre.z - radius) * 0.25f, (centre.z + radius) * 0.25f, 1, &z0, &z1);
  range((centre.y - radius) / 3.0f, (centre.y + radius) / 3.0f, 2, &y0, &y1);
  const float radius2 = radius * radius;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t z = z0; z < z1; ++z)
      for (int32_t x = x0; x < x1; ++x) {
        const TKZFOctreeNode& root = roots_[(y * rootCounts_[1] + z) * rootCounts_[0] + x];
        if (root.childCount) VisitNode(&root, centre, radius2, callback, user);
      }
}

void TKZFOctree::RootRange(float lo, float hi, int32_t axis, int32_t* first, int32_t* last) const {
  const float o = static_cast<float>(origin_[axis]);
  // Limits the value before the conversion, as turning a float beyond the int32_t range into an
  // integer is undefined. Not a number fails the comparison and becomes the lower limit.
  const auto cut = [](float v) { return v >= -1.0e6f ? std::min(v, 1.0e6f) : -1.0e6f; };
  const int32_t a = static_cast<int32_t>(cut((lo - o - halfRootSize_) * invRootSize_));
  const int32_t b = static_cast<int32_t>(cut((hi - o + halfRootSize_) * invRootSize_)) + 1;
  *first = a < 0 ? 0 : a;
  *last = b > rootCounts_[axis] ? rootCounts_[axis] : b;
}

namespace {

// The world box of an octree node's child: a block field (4 x 3 x 4 m) at
// level 0, else the inner node's corners.
void ChildBox(const TKZFOctreeNode* node, const void* child, TEVector3* lo, TEVector3* hi) {
  if (node->level == 0) {
    const auto* field = static_cast<const TKZBlockField*>(child);
    *lo = {static_cast<float>(field->column) * 4.0f, static_cast<float>(field->layer) * 3.0f,
           static_cast<float>(field->row) * 4.0f};
    *hi = {lo->x + 4.0f, lo->y + 3.0f, lo->z + 4.0f};
  } else {
    const auto* inner = static_cast<const TKZFOctreeNode*>(child);
    *lo = {inner->minCorner[0] * 4.0f, inner->minCorner[2] * 3.0f, inner->minCorner[1] * 4.0f};
    *hi = {inner->maxCorner[0] * 4.0f, inner->maxCorner[2] * 3.0f, inner->maxCorner[1] * 4.0f};
  }
}

}  // namespace

namespace {

void VisitFrustumNode(const TKZFOctreeNode* node, const TREViewFrustum& frustum,
                      void (*callback)(TKZBlockField*, void*), void* user) {
  for (int32_t slot = 0; slot < 8; ++slot) {
    void* child = node->children[slot];
    if (!child) continue;
    TEVector3 lo, hi;
    ChildBox(node, child, &lo, &hi);
    // The upper corner goes before the lower one. A box out of view drops the whole branch below
    // it.
    if (!ViewFrustumTestBox(frustum, hi, lo)) continue;
    if (node->level == 0)
      callback(static_cast<TKZBlockField*>(child), user);
    else
      VisitFrustumNode(static_cast<const TKZFOctreeNode*>(child), frustum, callback, user);
  }
}

}  // namespace

TKZFOctree::RootSpan TKZFOctree::RootsOfBox(const TEVector3& lo, const TEVector3& hi) const {
  RootSpan span;
  RootRange(lo.x * 0.25f, hi.x * 0.25f, 0, &span.x0, &span.x1);
  RootRange(lo.z * 0.25f, hi.z * 0.25f, 1, &span.z0, &span.z1);
  RootRange(lo.y / 3.0f, hi.y / 3.0f, 2, &span.y0, &span.y1);
  return span;
}

void TKZFOctree::VisitFrustum(const TREViewFrustum& frustum, void (*callback)(TKZBlockField*, void*),
                              void* user) const {
  if (!roots_) return;
  TEVector3 hi, lo;
  ViewFrustumGetBounds(frustum, &hi, &lo);
  const RootSpan span = RootsOfBox(lo, hi);
  for (int32_t y = span.y0; y < span.y1; ++y)
    for (int32_t z = span.z0; z < span.z1; ++z)
      for (int32_t x = span.x0; x < span.x1; ++x) {
        const TKZFOctreeNode& root = roots_[(y * rootCounts_[1] + z) * rootCounts_[0] + x];
        if (root.childCount) VisitFrustumNode(&root, frustum, callback, user);
      }
}

// --- TKZBlockFieldContainer --------------------------------------------------

void TKZBlockFieldContainer::Init(TKZNodeManager* nodes, TKZMoveSystem* moveSystem, int32_t blocksX,
                                  int32_t blocksZ) {
  nodes_ = nodes;
  moveSystem_ = moveSystem;
  static bool logged = false;
  if ((blocksX > kMaxBlocks || blocksZ > kMaxBlocks) && !logged) {
    logged = true;
    DebugPrintf("Block fields: map of %d x %d blocks cut to %d x %d; blocks beyond lie off the map", kDebugWarning,
                blocksX, blocksZ, kMaxBlocks, kMaxBlocks);
  }
  blocksX = blocksX < 0 ? 0 : (blocksX > kMaxBlocks ? kMaxBlocks : blocksX);
  blocksZ = blocksZ < 0 ? 0 : (blocksZ > kMaxBlocks ? kMaxBlocks : blocksZ);
  // Axis order is x, z, y, so the third pair gives layers -64 to 63. Those 128 values fit the 7
  // bits UpdateCellLinks keeps for a link layer, and -64 is a multiple of the root size 16.
  const int32_t origin[3] = {0, 0, -64};
  const int32_t end[3] = {blocksX, blocksZ, 64};
  octree_.Init(nodes, 16, origin, end);
}

// Points at the cell's two bytes inside the field, height first and flags second, so the pointer
// is good only until that field is removed.
const uint8_t* TKZBlockFieldContainer::GetBlockCell(const TKZNode& node) const {
  const TKZBlockField* field = octree_.GetBlockField(NodeFieldKey(node));
  return field ? &field->cells[2 * NodeCellIndex(node)] : nullptr;
}

bool TKZBlockFieldContainer::IsBlockNodePresent(int32_t x, int32_t z, int32_t layer) const {
  const uint8_t* cell = GetBlockCell(TKZNode{x, z, layer});
  return cell && (cell[1] & kBlockCellPresent);
}

// A height byte counts in steps of 1/85 m, so 255 is the full 3 m of a layer: layer 2 with byte
// 170 gives 6 + 2 = 8 m. Flags are not checked: a cell without the present bit still yields its
// height, and only a missing field gives -1.
int32_t TKZBlockFieldContainer::GetBlockNodeHeight(const TKZNode& node, float* height) const {
  const uint8_t* cell = GetBlockCell(node);
  if (!cell) return -1;
  if (height) *height = static_cast<float>(node.layer) * 3.0f + cell[0] / 85.0f;
  return 0;
}

// Blends the four cell centres around the point. Centres lie at 0.25 m, 0.75 m and so on, hence
// the shift by 0.5: x 1.3 gives fx 2.1, so cell 2 counts 0.9 and cell 3 counts 0.1. Without a
// field at the point itself the call fails and `out` is not written; a corner without a field
// borrows the height of the point's own cell.
int32_t TKZBlockFieldContainer::GetInterpolatedBlockHeight(int32_t layer, float x, float z, float* out) const {
  float centre;
  if (GetBlockNodeHeight(TKZNode{static_cast<int32_t>(2.0f * x), static_cast<int32_t>(2.0f * z), layer}, &centre) < 0)
    return -1;
  const float fx = 2.0f * x - 0.5f;
  const float fz = 2.0f * z - 0.5f;
  const int32_t i = static_cast<int32_t>(std::floor(fx));
  const int32_t j = static_cast<int32_t>(std::floor(fz));
  auto at = [&](int32_t a, int32_t b) {
    float h;
    return GetBlockNodeHeight(TKZNode{a, b, layer}, &h) == 0 ? h : centre;
  };
  const float h00 = at(i, j), h10 = at(i + 1, j), h01 = at(i, j + 1), h11 = at(i + 1, j + 1);
  const float u = fx - static_cast<float>(static_cast<int32_t>(fx));
  const float v = fz - static_cast<float>(static_cast<int32_t>(fz));
  *out = ((1 - u) * h00 + u * h10) * (1 - v) + ((1 - u) * h01 + u * h11) * v;
  return 0;
}

// Takes the highest surface whose offset from `height` is above threshold and below 1 m. Height
// 5.9 gives base 1, so layers 0 to 2 are tried; a cell in layer 2 with byte 17 lies at 6.2, offset
// 0.3. Layer -1 is left out because -1 is the result for no layer.
int32_t TKZBlockFieldContainer::FindBlockLayerNear(int32_t x, int32_t z, int32_t ownLayer, float height,
                                                   float threshold) const {
  const int32_t base = static_cast<int32_t>(height / 3.0f);
  int32_t best = -1;
  float bestS = 0.0f;
  for (int32_t layer = base - 1; layer <= base + 1; ++layer) {
    if (layer == ownLayer || layer == -1) continue;
    const uint8_t* cell = GetBlockCell(TKZNode{x, z, layer});
    if (!cell || !(cell[1] & (kBlockCellPresent | kBlockCellEdge))) continue;
    const float s = static_cast<float>(layer) * 3.0f + cell[0] / 85.0f - height;
    if (s > threshold && s < 1.0f && (best == -1 || s > bestS)) {
      best = layer;
      bestS = s;
    }
  }
  return best;
}

int32_t TKZBlockFieldContainer::FindLinkLayer(const TKZNode& node, float height) const {
  // The terrain under the node is the candidate when it lies within 1 m.
  int32_t candidate = -1;
  float threshold = -1.0f;
  const TKZTerrainFieldContainer* terrain = nodes_ ? nodes_->GetTerrainFields() : nullptr;
  float t;
  if (node.layer != TKZNodeManager::kTerrainLayer && terrain && terrain->HasFields() &&
      nodes_->GetNodeHeight(TKZNode{node.x, node.z, TKZNodeManager::kTerrainLayer}, &t) == 0 && -1.0f < t - height &&
      t - height < 1.0f) {
    candidate = TKZNodeManager::kTerrainLayer;
    threshold = t - height;
  }
  // With the terrain's offset as threshold, a block wins only when it is higher than the terrain.
  // At height 6.0 and terrain 6.2 the threshold is 0.2: a block at 6.1 loses, one at 6.5 is taken.
  const int32_t block = FindBlockLayerNear(node.x, node.z, node.layer, height, threshold);
  return block != -1 ? block : candidate;
}

// A cell needs 2.5 m of head room. Byte 170 lies 2 m up its layer and byte 85 in the layer above
// lies 4 m up, a gap of 2 m, so the cell is blocked. An edge cell above is no obstacle, and an
// owned cell with either claim flag is not held against the terrain.
bool TKZBlockFieldContainer::IsHeadRoomBlocked(const TKZBlockField* field, int32_t cell) const {
  const TKZBlockField* above = field->links[TKZBlockField::kPosY];
  if (above && (above->Flags(cell) & (kBlockCellPresent | kBlockCellEdge)) == kBlockCellPresent &&
      above->SurfaceHeight(cell) - field->SurfaceHeight(cell) < 2.5f) {
    return true;
  }
  if (field->owner && (field->Flags(cell) & (kBlockCellClaimsTerrainA | kBlockCellClaimsTerrainB))) return false;
  const TKZTerrain* terrain = nodes_ ? nodes_->GetTerrain() : nullptr;
  const TKZTerrainData* data = terrain ? terrain->GetData() : nullptr;
  if (!data) return false;
  const TKZNode node = field->NodeOf(cell);
  const float rise = data->GetSubCellHeight(node.x, node.z) - field->SurfaceHeight(cell);
  return rise > 0.0f && rise < 2.5f;
}

// Works from heights and flags already in place, so those of this cell, its four neighbours and
// the layers above and below have to be final before the call. Valid means present with head room;
// open also needs the open flag set and the closed flag clear.
void TKZBlockFieldContainer::UpdateCellLinks(TKZBlockField* field, int32_t cell) {
  const float h = field->SurfaceHeight(cell);
  const uint8_t flags = field->Flags(cell);
  const bool valid = (flags & kBlockCellPresent) && !IsHeadRoomBlocked(field, cell);
  const bool open = valid && (flags & kBlockCellOpen) && !(flags & kBlockCellClosed);
  const uint64_t bit = uint64_t{1} << cell;
  field->openMask = open ? (field->openMask | bit) : (field->openMask & ~bit);

  const TKZNode node = field->NodeOf(cell);
  const int32_t i = cell & 7;
  const int32_t j = cell >> 3;
  struct Step {
    int32_t di, dj;
    uint32_t bit;
  };
  static constexpr Step kSteps[4] = {{-1, 0, 0x01}, {1, 0, 0x02}, {0, -1, 0x04}, {0, 1, 0x08}};
  uint32_t links = 0;
  // A side link depends on height alone: the neighbour's flags are not read, and a difference of
  // 0.5 m or more breaks the link. Across the field's border the height needs a lookup, and a
  // missing field means no link.
  for (const Step& s : kSteps) {
    const int32_t ni = i + s.di;
    const int32_t nj = j + s.dj;
    float nh;
    if (ni >= 0 && ni < 8 && nj >= 0 && nj < 8) {
      nh = field->SurfaceHeight(ni + 8 * nj);
    } else if (GetBlockNodeHeight(TKZNode{node.x + s.di, node.z + s.dj, node.layer}, &nh) < 0) {
      continue;
    }
    if (std::fabs(nh - h) < 0.5f) links |= s.bit;
  }
  TKZCellAttributes a;
  const int32_t linkLayer = FindLinkLayer(node, h);
  if (linkLayer != -1) {
    links |= 0x10;
    a.linkLayer = static_cast<uint8_t>(linkLayer & 0x7F);
  }
  const TKZTerrain* terrain = nodes_ ? nodes_->GetTerrain() : nullptr;
  const TKZTerrainData* data = terrain ? terrain->GetData() : nullptr;
  if (data) {
    // With the water at 10, a shallow depth of 0.5 and a deep depth of 1.5, a surface at 8 is
    // deep, one at 9 is shallow, and one at exactly 9.5 is neither, as the comparisons are strict.
    if (h < data->waterLevel - data->deepWaterDepth) {
      a.deepWater = 1;
    } else if (h < data->waterLevel - data->shallowWaterDepth) {
      a.shallowWater = 1;
    }
  }
  a.open = open ? 1 : 0;
  a.walkable = valid ? 1 : 0;
  a.linkBits = links;
  if (moveSystem_) moveSystem_->SetCellAttributes(node, kCellAttrFieldWriter, a);
  // The result is kept in the cell because RayCast and VisitNodesNear read this bit instead of
  // repeating the head room test.
  field->cells[2 * cell + 1] = static_cast<uint8_t>(valid ? (flags | kBlockCellValid) : (flags & ~kBlockCellValid));
}

// An edge cell lacks the present bit but has a present cell on one of its four sides, across field
// borders too. The bit is cleared first, so it also goes away when the neighbour does. Only
// present bits are read and none is changed here, so cells can be updated in any order.
void TKZBlockFieldContainer::UpdateEdgeBit(TKZBlockField* field, int32_t cell) {
  uint8_t& flags = field->cells[2 * cell + 1];
  flags = static_cast<uint8_t>(flags & ~kBlockCellEdge);
  if (flags & kBlockCellPresent) return;
  const TKZNode node = field->NodeOf(cell);
  const TKZNode around[4] = {{node.x - 1, node.z, node.layer},
                             {node.x + 1, node.z, node.layer},
                             {node.x, node.z - 1, node.layer},
                             {node.x, node.z + 1, node.layer}};
  bool edge = false;
  for (const TKZNode& n : around) edge = edge || IsBlockNodePresent(n.x, n.z, n.layer);
  if (edge) flags = static_cast<uint8_t>(flags | kBlockCellEdge);
  const int32_t i = cell & 7;
  const int32_t j = cell >> 3;
  const bool border = i == 0 || i == 7 || j == 0 || j == 7;
  if (!border || field->owner || !edge) return;
  // An ownerless surrounding field takes the mean height of the present
  // cells that face it across its sides.
  int32_t sum = 0;
  int32_t count = 0;
  auto face = [&](bool applies, const TKZNode& n) {
    if (!applies) return;
    const uint8_t* c = GetBlockCell(n);
    if (c && (c[1] & kBlockCellPresent)) {
      sum += c[0];
      ++count;
    }
  };
  face(i == 0, around[0]);
  face(i == 7, around[1]);
  face(j == 0, around[2]);
  face(j == 7, around[3]);
  // A corner cell can face two present cells: bytes 100 and 103 give 203 / 2 = 101. If none faces
  // it, the height becomes 0.
  field->cells[2 * cell] = static_cast<uint8_t>(count ? sum / count : 0);
}

namespace {

// The four horizontal neighbours and the edge of this field's 8 x 8 cells
// that faces each: a column (x index) or a row (z index).
struct FacingSide {
  int32_t link;
  bool column;
  // Counts in the neighbour's own cells: the neighbour on the negative x side touches this field
  // with its column 7, which is cells 7, 15 and so on to 63.
  int32_t index;
};
constexpr FacingSide kFacingSides[4] = {{TKZBlockField::kNegX, true, 7},
                                        {TKZBlockField::kPosX, true, 0},
                                        {TKZBlockField::kNegZ, false, 7},
                                        {TKZBlockField::kPosZ, false, 0}};

}  // namespace

void TKZBlockFieldContainer::UpdateFacingEdges(TKZBlockField* field) {
  for (const FacingSide& s : kFacingSides) {
    TKZBlockField* n = field->links[s.link];
    if (!n) continue;
    for (int32_t k = 0; k < 8; ++k) UpdateEdgeBit(n, s.column ? s.index + 8 * k : k + 8 * s.index);
  }
}

void TKZBlockFieldContainer::UpdateFacingLinks(TKZBlockField* field) {
  for (const FacingSide& s : kFacingSides) {
    TKZBlockField* n = field->links[s.link];
    if (!n) continue;
    // The fields above and below the neighbour are included because their link layer search looks
    // at these cells, whose edge bit and height may just have changed.
    for (TKZBlockField* f : {n, n->links[TKZBlockField::kNegY], n->links[TKZBlockField::kPosY]}) {
      if (!f) continue;
      for (int32_t k = 0; k < 8; ++k) UpdateCellLinks(f, s.column ? s.index + 8 * k : k + 8 * s.index);
    }
  }
}

// Recomputes what depends on the field: its own cells, the fields above and below for head room
// and link layers, the facing cells at its sides and the terrain. The notification goes last, when
// those cells are up to date.
void TKZBlockFieldContainer::UpdateNeighbourhood(TKZBlockField* field) {
  field->UpdateLinks();
  if (TKZBlockField* below = field->links[TKZBlockField::kNegY]) below->UpdateLinks();
  if (TKZBlockField* above = field->links[TKZBlockField::kPosY]) above->UpdateLinks();
  UpdateFacingLinks(field);
  // The terrain field under the block when the terrain reaches near it.
  TKZTerrain* terrain = nodes_ ? nodes_->GetTerrain() : nullptr;
  TKZTerrainFieldContainer* terrainFields = nodes_ ? nodes_->GetTerrainFields() : nullptr;
  if (terrain && terrainFields) {
    float lowest, highest;
    terrain->GetHeightRange(field->column * 4, field->column * 4 + 4, field->row * 4, field->row * 4 + 4, &lowest,
                            &highest);
    // For layer 2 the base is 6, so the terrain field is updated if its height range reaches into
    // 3.5 to 9.5 m.
    const float base = static_cast<float>(field->layer) * 3.0f;
    TKZTerrainField* under = terrainFields->GetField(field->column, field->row);
    if (under && lowest <= base + 3.5f && highest >= base - 2.5f) under->UpdateLinks();
  }
  // The entities on the field learn that it changed.
  if (nodes_) nodes_->NotifyFieldChanged(field);
}

// `cells` holds 64 pairs of height and flags in the order x + 8 * z. All of it is copied before
// the first edge bit is set, since that bit depends on the cells around. The owner has to be set
// before the call, as UpdateEdgeBit and the head room test both ask for it.
void TKZBlockFieldContainer::SetCells(TKZBlockField* field, const uint8_t cells[128]) {
  std::memcpy(field->cells, cells, sizeof(field->cells));
  for (int32_t cell = 0; cell < 64; ++cell) UpdateEdgeBit(field, cell);
  UpdateFacingEdges(field);
  UpdateNeighbourhood(field);
}

// links[s] is filled straight from keys[s], so the key order has to match the link constants. Both
// directions are set together, which keeps links mutual; a side without a field becomes null.
void TKZBlockFieldContainer::LinkNeighbours(TKZBlockField* field) {
  const int32_t x = field->column, z = field->row, y = field->layer;
  const TKZFieldKey keys[6] = {{x + 1, z, y}, {x, z + 1, y}, {x - 1, z, y},
                               {x, z - 1, y}, {x, z, y - 1}, {x, z, y + 1}};
  static constexpr int32_t kOpposite[6] = {TKZBlockField::kNegX, TKZBlockField::kNegZ, TKZBlockField::kPosX,
                                           TKZBlockField::kPosZ, TKZBlockField::kPosY, TKZBlockField::kNegY};
  for (int32_t s = 0; s < 6; ++s) {
    TKZBlockField* n = octree_.GetBlockField(keys[s]);
    field->links[s] = n;
    if (n) n->links[kOpposite[s]] = field;
  }
}

// The fields made here have no owner and give the cells just outside the block a place for their
// edge bits and heights. They reach one step out on the four sides of the same layer, and none is
// made beyond the map's border. LinkNeighbours also writes the link back into `field`.
void TKZBlockFieldContainer::EnsureHorizontalNeighbours(TKZBlockField* field) {
  const int32_t x = field->column, z = field->row, y = field->layer;
  const struct {
    int32_t link;
    TKZFieldKey key;
  } sides[4] = {{TKZBlockField::kPosX, {x + 1, z, y}},
                {TKZBlockField::kNegX, {x - 1, z, y}},
                {TKZBlockField::kNegZ, {x, z - 1, y}},
                {TKZBlockField::kPosZ, {x, z + 1, y}}};
  for (const auto& s : sides) {
    if (field->links[s.link]) continue;
    bool created = false;
    TKZBlockField* n = octree_.GetOrCreateBlockField(s.key, &created);
    if (!n || !created) continue;
    n->container = this;
    LinkNeighbours(n);
  }
}

TKZBlockField* TKZBlockFieldContainer::SetBlockField(const TKZFieldKey& key, TKZEntity* owner) {
  bool created = false;
  TKZBlockField* field = octree_.GetOrCreateBlockField(key, &created);
  if (!field) return nullptr;
  if (created) {
    field->container = this;
    LinkNeighbours(field);
  }
  // An ownerless field that already exists is taken over and keeps its links. A previous owner
  // would be replaced without a check, so SetBlockFieldCells tests for one first.
  field->owner = owner;
  EnsureHorizontalNeighbours(field);
  return field;
}

int32_t TKZBlockFieldContainer::SetBlockFieldCells(const TKZFieldKey& key, TKZEntity* owner,
                                                   const uint8_t cells[128]) {
  // Layer -1 is refused because the link search uses that number for no layer.
  if (key.y == -1 || key.y < -64 || key.y > 126 || !octree_.Contains(key)) {
    DebugPrintf("Block fields: cells at block (%d, %d, %d) refused: outside the grid", kDebugWarning, key.x, key.y,
                key.z);
    return -1;
  }
  const TKZBlockField* existing = octree_.GetBlockField(key);
  if (existing && existing->owner) return -1;
  TKZBlockField* field = SetBlockField(key, owner);
  if (!field) return -1;
  SetCells(field, cells);
  field->UpdateLinks();
  return 0;
}

int32_t TKZBlockFieldContainer::UpdateBlockFieldCells(const TKZFieldKey& key, TKZEntity* owner,
                                                      const uint8_t cells[128]) {
  TKZBlockField* field = octree_.GetBlockField(key);
  // Only the owning entity may replace the cells; a null or different owner gets -1 and nothing
  // changes.
  if (!field || !field->owner || field->owner != owner) return -1;
  SetCells(field, cells);
  return 0;
}

// A field stays while it or a horizontal neighbour has an owner, as it may hold that neighbour's
// edge cells. The loop relies on the first four link indices being the horizontal ones.
bool TKZBlockFieldContainer::IsEmpty(const TKZBlockField* field) {
  if (field->owner) return false;
  for (int32_t s = 0; s < 4; ++s) {
    if (field->links[s] && field->links[s]->owner) return false;
  }
  return true;
}

// The neighbours' links back are cleared before the octree deletes the field, else the next update
// would follow a dangling pointer. `field` itself is invalid afterwards.
void TKZBlockFieldContainer::RemoveField(TKZBlockField* field) {
  static constexpr int32_t kOpposite[6] = {TKZBlockField::kNegX, TKZBlockField::kNegZ, TKZBlockField::kPosX,
                                           TKZBlockField::kPosZ, TKZBlockField::kPosY, TKZBlockField::kNegY};
  for (int32_t s = 0; s < 6; ++s) {
    if (TKZBlockField* n = field->links[s]) n->links[kOpposite[s]] = nullptr;
  }
  octree_.RemoveBlockField(TKZFieldKey{field->column, field->row, field->layer});
}

// Blanks the field and lets its surroundings recompute before anything is deleted, as the updates
// still go through its links and tell the move system that its cells are no longer walkable.
int32_t TKZBlockFieldContainer::ClearBlockFieldCells(const TKZFieldKey& key, TKZEntity* owner) {
  TKZBlockField* field = octree_.GetBlockField(key);
  if (!field || !field->owner || field->owner != owner) return -1;
  field->owner = nullptr;
  std::memset(field->cells, 0, sizeof(field->cells));
  field->openMask = 0;
  UpdateFacingEdges(field);
  UpdateNeighbourhood(field);
  // Copied first because each removal nulls a link in `field`. The field itself is tested last and
  // stays, without an owner, if a neighbour still has one.
  TKZBlockField* sides[4] = {field->links[TKZBlockField::kPosX], field->links[TKZBlockField::kNegX],
                             field->links[TKZBlockField::kNegZ], field->links[TKZBlockField::kPosZ]};
  for (TKZBlockField* n : sides) {
    if (n && IsEmpty(n)) RemoveField(n);
  }
  if (IsEmpty(field)) RemoveField(field);
  return 0;
}

// VisitNodesNear passes on all valid cells of each field the sphere touches, so every point is
// tested again here. The lambda captures nothing, so that it converts to a function pointer; its
// state travels in ctx, which lives for the length of the call.
void TKZBlockFieldContainer::CollectNodesInRadius(const TEVector3& centre, float radius, TKZNodeList* out) const {
  struct Ctx {
    TEVector3 centre;
    float r2;
    TKZNodeList* out;
  } ctx{centre, radius * radius, out};
  VisitNodesNear(
      centre, radius,
      [](const TKZNode& n, const TEVector3& p, void* u) {
        auto* c = static_cast<Ctx*>(u);
        const float dx = p.x - c->centre.x, dy = p.y - c->centre.y, dz = p.z - c->centre.z;
        if (dx * dx + dy * dy + dz * dz <= c->r2) c->out->Add(n);
      },
      &ctx);
}

void TKZBlockFieldContainer::CollectNodesInSphereOf(const TKZNodeSphereOf& sphere, TKZNodeCallback callback,
                                                    void* user) const {
  // Only the length of the axis matters, as the radius: (0, 3, 4) gives 5.
  const TEVector3& a = sphere.axis;
  struct Ctx {
    TEVector3 centre;
    float r2;
    TKZNodeCallback callback;
    void* user;
  } ctx{sphere.centre, a.x * a.x + a.y * a.y + a.z * a.z, callback, user};
  VisitNodesNear(
      sphere.centre, std::sqrt(ctx.r2),
      [](const TKZNode& n, const TEVector3& p, void* u) {
        auto* c = static_cast<Ctx*>(u);
        const float dx = p.x - c->centre.x, dy = p.y - c->centre.y, dz = p.z - c->centre.z;
        if (dx * dx + dy * dy + dz * dz <= c->r2) c->callback(n, p, c->user);
      },
      &ctx);
}

// Takes the centre of the world box and half its diagonal, so a cube of 2 m gives a radius of
// about 1.73. The sphere reaches beyond the box, so CollectNodesInShape still tests each point. On
// false neither output is written.
bool PickShapeBoundingSphere(const TKZNodePickShape& shape, TEVector3* centre, float* radius) {
  TREAABox box;
  if (!shape.shape || !shape.shape->GetWorldBounds(&box, &shape.placement, shape.scale)) return false;
  *centre = {(box.minimum.x + box.maximum.x) * 0.5f, (box.minimum.y + box.maximum.y) * 0.5f,
             (box.minimum.z + box.maximum.z) * 0.5f};
  const float dx = box.maximum.x - centre->x, dy = box.maximum.y - centre->y, dz = box.maximum.z - centre->z;
  *radius = std::sqrt(dx * dx + dy * dy + dz * dz);
  return true;
}

void TKZBlockFieldContainer::CollectNodesInShape(const TKZNodePickShape& shape, TKZNodeList* out) const {
  TEVector3 centre;
  float radius = 0.0f;
  if (!PickShapeBoundingSphere(shape, &centre, &radius)) return;
  struct Ctx {
    const TKZNodePickShape* shape;
    TKZNodeList* out;
  } ctx{&shape, out};
  VisitNodesNear(
      centre, radius,
      [](const TKZNode& n, const TEVector3& p, void* u) {
        auto* c = static_cast<Ctx*>(u);
        if (c->shape->shape->ContainsPoint(p, c->shape->placement, c->shape->scale)) c->out->Add(n);
      },
      &ctx);
}

void TKZBlockFieldContainer::RenderDebug(TREDebugRenderer* renderer, const TREViewFrustum& frustum,
                                         int32_t mode) const {
  if (!renderer || !nodes_ || !moveSystem_) return;
  struct Ctx {
    const TKZBlockFieldContainer* self;
    TREDebugRenderer* renderer;
    int32_t mode;
  } ctx{this, renderer, mode};
  octree_.VisitFrustum(
      frustum,
      [](TKZBlockField* field, void* u) {
        auto* c = static_cast<Ctx*>(u);
        const TKZMoveSystem* moves = c->self->moveSystem_;
        for (int32_t cell = 0; cell < 64; ++cell) {
          const TKZNode n = field->NodeOf(cell);
          const uint32_t bits = moves->ReadCell(n);
          const bool walkable = (bits & kCellWalkable) != 0;
          const bool open = (bits & kCellOpen) != 0;
          uint32_t colour;
          if (c->mode == 2) {
            // Mode 2 also draws marked cells that are not walkable; other modes skip those, and
            // use the field's own flags only to colour cells that are not open.
            if (!walkable && !(bits & kCellMarkA)) continue;
            colour = (bits & kCellMarkA) ? 0xFFFF00u : (open ? 0xFFFFFFu : 0x0000FFu);
          } else {
            if (!walkable) continue;
            const uint8_t flags = field->Flags(cell);
            if (open)
              colour = (bits & kCellDeepWater) ? 0xFF0000u : ((bits & kCellShallowWater) ? 0xFFFF00u : 0xFFFFFFu);
            else if (flags & kBlockCellClosed)
              colour = (flags & kBlockCellOpen) ? 0x0080FFu : 0x800080u;
            else
              colour = 0x0000FFu;
          }
          const TEVector3 p = {static_cast<float>(n.x) * 0.5f + 0.25f, field->SurfaceHeight(cell),
                               static_cast<float>(n.z) * 0.5f + 0.25f};
          c->self->nodes_->DrawNodeLinks(c->renderer, n, p, colour);
        }
      },
      &ctx);
}

// --- Ray cast ----------------------------------------------------------------------

namespace {

// Children come in slot order, not by distance along the ray, so a callback that wants the nearest
// hit has to compare distances itself.
void VisitRayNode(const TKZFOctreeNode* node, const TKZNodeRayQuery& q, void (*callback)(TKZBlockField*, void*),
                  void* user) {
  for (int32_t slot = 0; slot < 8; ++slot) {
    void* child = node->children[slot];
    if (!child) continue;
    TEVector3 lo, hi;
    ChildBox(node, child, &lo, &hi);
    float entry = 0.0f;
    if (!RayHitsBox(q.origin, q.direction, lo, hi, &entry) || entry > q.maxLength) continue;
    if (node->level == 0)
      callback(static_cast<TKZBlockField*>(child), user);
    else
      VisitRayNode(static_cast<const TKZFOctreeNode*>(child), q, callback, user);
  }
}

}  // namespace

// A quick test for a bundle of parallel rays. False means VisitRay would report nothing for any of
// them; true promises nothing, since the joined box can hold roots that no single ray reaches.
bool TKZFOctree::MayVisitRays(const TEVector3* origins, int32_t count, const TEVector3& direction,
                              float maxLength) const {
  // The negated comparison refuses a length that is not a number as well as a negative one. count
  // is checked before origins[0] is read.
  if (!roots_ || !(maxLength >= 0.0f) || count <= 0) return false;
  // Roots above the fields hold inner nodes: with none in use, none holds
  // anything.
  if (depth_ > 0 && GetUsedNodeCount() == 0) return false;
  // An infinite length times a zero direction component would be not a number, so a finite length
  // stands in.
  const float length = std::isinf(maxLength) ? 65535.0f : maxLength;
  const TEVector3 step = {direction.x * length, direction.y * length, direction.z * length};
  // `VisitRay` scales each ray's box from origin to end and turns it into
  // root ranges, all of which only grow with the box: the box of all the
  // rays holds every ray's roots. Adding the same step to each origin keeps
  // their order, so the ends' extremes are the step from the origins'.
  // Not a number ranges unlike any number: then the roots are not joined.
  TEVector3 lo = origins[0], hi = origins[0];
  bool odd = false;
  for (int32_t k = 0; k < count; ++k) {
    const TEVector3& o = origins[k];
    odd |= std::isnan(o.x) | std::isnan(o.y) | std::isnan(o.z);
    lo = {std::min(lo.x, o.x), std::min(lo.y, o.y), std::min(lo.z, o.z)};
    hi = {std::max(hi.x, o.x), std::max(hi.y, o.y), std::max(hi.z, o.z)};
  }
  const TEVector3 lowEnd = {lo.x + step.x, lo.y + step.y, lo.z + step.z};
  const TEVector3 highEnd = {hi.x + step.x, hi.y + step.y, hi.z + step.z};
  const TEVector3 boxLo = {std::min(lo.x, lowEnd.x), std::min(lo.y, lowEnd.y), std::min(lo.z, lowEnd.z)};
  const TEVector3 boxHi = {std::max(hi.x, highEnd.x), std::max(hi.y, highEnd.y), std::max(hi.z, highEnd.z)};
  // The sum is not a number if any term is, or if infinities of opposite sign meet. The answer is
  // then true, which skips no ray.
  if (odd || std::isnan(boxLo.x + boxLo.y + boxLo.z + boxHi.x + boxHi.y + boxHi.z)) return true;
  const RootSpan span = RootsOfBox(boxLo, boxHi);
  for (int32_t y = span.y0; y < span.y1; ++y)
    for (int32_t z = span.z0; z < span.z1; ++z)
      for (int32_t x = span.x0; x < span.x1; ++x)
        if (roots_[(y * rootCounts_[1] + z) * rootCounts_[0] + x].childCount) return true;
  return false;
}

void TKZFOctree::VisitRay(const TKZNodeRayQuery& query, void (*callback)(TKZBlockField*, void*), void* user) const {
  if (!roots_ || !(query.maxLength >= 0.0f)) return;
  const float length = std::isinf(query.maxLength) ? 65535.0f : query.maxLength;
  const TEVector3& o = query.origin;
  const TEVector3 e = {o.x + query.direction.x * length, o.y + query.direction.y * length,
                       o.z + query.direction.z * length};
  auto range = [&](float lo, float hi, int32_t axis, int32_t* first, int32_t* last) {
    const float origin = static_cast<float>(origin_[axis]);
    const auto cut = [](float v) { return v >= -1.0e6f ? std::min(v, 1.0e6f) : -1.0e6f; };
    const int32_t a = static_cast<int32_t>(cut((lo - origin - halfRootSize_) * invRootSize_));
    const int32_t b = static_cast<int32_t>(cut((hi - origin + halfRootSize_) * invRootSize_)) + 1;
    *first = a < 0 ? 0 : a;
    *last = b > rootCounts_[axis] ? rootCounts_[axis] : b;
  };
  int32_t x0, x1, z0, z1, y0, y1;
  range(std::min(o.x, e.x) * 0.25f, std::max(o.x, e.x) * 0.25f, 0, &x0, &x1);
  range(std::min(o.z, e.z) * 0.25f, std::max(o.z, e.z) * 0.25f, 1, &z0, &z1);
  range(std::min(o.y, e.y) / 3.0f, std::max(o.y, e.y) / 3.0f, 2, &y0, &y1);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t z = z0; z < z1; ++z)
      for (int32_t x = x0; x < x1; ++x) {
        const TKZFOctreeNode& root = roots_[(y * rootCounts_[1] + z) * rootCounts_[0] + x];
        if (root.childCount) VisitRayNode(&root, query, callback, user);
      }
}

// result->distance is input as well as output: the caller has to set it, and only a nearer hit is
// taken. Without one, `result` is left as it was.
bool TKZBlockFieldContainer::RayCast(const TKZNodeRayQuery& query, TKZNodeRayHit* result) const {
  struct Walk {
    const TKZBlockFieldContainer* self;
    const TKZNodeRayQuery* query;
    TKZNodeRayHit* result;
    bool found;
  } walk{this, &query, result, false};
  octree_.VisitRay(
      query,
      [](TKZBlockField* field, void* user) {
        auto* w = static_cast<Walk*>(user);
        if (!field->owner) return;
        for (int32_t id : w->query->excludedEntities)
          if (id == field->owner->id) return;
        TKZHeightGrid grid;
        grid.column = field->column;
        grid.row = field->row;
        for (int32_t cell = 0; cell < 64; ++cell) {
          // The grid is 10 x 10, with the 64 cells in rows and columns 1 to 8. Cell 10 is x 2, z
          // 1, so k is 2 * 10 + 2 + 1 = 23.
          const int32_t k = ((cell >> 3) + 1) * 10 + (cell & 7) + 1;
          grid.heights[k] = field->SurfaceHeight(cell);
          grid.blocked[k] = (field->Flags(cell) & kBlockCellValid) ? 0 : 1;
        }
        // The border ring: the height of the node the move system links to
        // across the side, else the adjacent inner value.
        const TKZNodeManager* nodes = w->self->GetNodeManager();
        const TKZMoveSystem* moves = w->self->GetMoveSystem();
        for (int32_t i = 0; i < 10; ++i)
          for (int32_t j = 0; j < 10; ++j) {
            if (i > 0 && i < 9 && j > 0 && j < 9) continue;
            const int32_t ii = std::clamp(i, 1, 8), jj = std::clamp(j, 1, 8);
            float h = grid.heights[ii * 10 + jj];
            // True on the four sides but not in the corners, which keep the nearest inner value.
            // Rows run along z and columns along x, so j 0 is west and i 0 is north. The height
            // comes from whichever node the step returns, so it need not lie in this layer.
            if ((i == 0 || i == 9) != (j == 0 || j == 9) && moves && nodes) {
              const TKZNode inner = field->NodeOf((jj - 1) + 8 * (ii - 1));
              TKZNode across;
              const bool stepped = j == 0   ? moves->StepWest(inner, &across)
                                   : j == 9 ? moves->StepEast(inner, &across)
                                   : i == 0 ? moves->StepNorth(inner, &across)
                                            : moves->StepSouth(inner, &across);
              float nh;
              if (stepped && nodes->GetNodeHeight(across, &nh) == 0) h = nh;
            }
            grid.heights[i * 10 + j] = h;
          }
        TKZGridRay ray{w->query->origin, w->query->direction, &grid};
        TKZGridRayHit hit{w->result->distance};
        if (!GridRayTest(ray, &hit) || !(hit.distance < w->result->distance) || hit.distance > w->query->maxLength)
          return;
        // Takes the ring's offset off again: grid column 3 in field column 2 is 3 + 16 - 1 = 18.
        // Grid column 0 is the neighbour's last cell, here 15; in field column 0 it would be -1
        // and is refused.
        const int32_t x = hit.column + 8 * field->column - 1;
        const int32_t z = hit.row + 8 * field->row - 1;
        if (x < 0 || z < 0) return;
        w->result->distance = hit.distance;
        w->result->node = TKZNode{x, z, field->layer};
        w->found = true;
      },
      &walk);
  return walk.found;
}

// The sphere picks whole fields, and their valid cells are passed on without a distance test of
// their own. Positions are cell centres: node x 9 gives 4.5 + 0.25 = 4.75 m.
void TKZBlockFieldContainer::VisitNodesNear(const TEVector3& centre, float radius,
                                            void (*visit)(const TKZNode&, const TEVector3&, void*),
                                            void* user) const {
  struct Ctx {
    void (*visit)(const TKZNode&, const TEVector3&, void*);
    void* user;
  } ctx{visit, user};
  octree_.VisitSphere(
      centre, radius,
      [](TKZBlockField* field, void* u) {
        auto* c = static_cast<Ctx*>(u);
        for (int32_t cell = 0; cell < 64; ++cell) {
          if (!(field->Flags(cell) & kBlockCellValid)) continue;
          const TKZNode n = field->NodeOf(cell);
          const TEVector3 p = {static_cast<float>(n.x) * 0.5f + 0.25f, field->SurfaceHeight(cell),
                               static_cast<float>(n.z) * 0.5f + 0.25f};
          c->visit(n, p, c->user);
        }
      },
      &ctx);
}
