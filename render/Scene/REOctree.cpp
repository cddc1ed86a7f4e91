/*
 * Sorts spheres into a grid of loose octrees and collects those that a view frustum touches. The
 * centre picks the root cell and the path down, the radius picks the depth, and each node's box is
 * twice as wide as its cell so that spheres may overhang the cell. Entries that fit no cell go to
 * a separate outside node, which is tested entry by entry. Nodes are created on the way down in
 * FindNodeFor and go back to a free list once they are empty. Entries belong to the caller: the
 * tree only links and unlinks them, and the setters at the end re-sort a linked entry when its
 * sphere changes.
 */
#include "render/Scene/REOctree.h"

#include <cmath>
#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/System/EDebug.h"
#include "render/Geometry/REVectorOps.h"

namespace {

constexpr float kInfinity = __builtin_huge_valf();

void InitNode(OctreeNode* node, TREOctree* octree, OctreeNode* parent, const TEVector3& minimum,
              const TEVector3& maximum, float quarter, uint8_t depth) {
  // Clearing everything first leaves no children, no entries and a busy count of 0, which a reused
  // record needs.
  std::memset(static_cast<void*>(node), 0, sizeof *node);
  node->octree = octree;
  node->parent = parent;
  node->minimum = minimum;
  node->maximum = maximum;
  node->quarter = quarter;
  node->depth = depth;
}

// A node with a busy count is treated as occupied, which lets UpdateObject hold it in place during
// a move.
bool IsEmpty(const OctreeNode& node) { return node.childCount == 0 && node.busy == 0 && !node.firstEntry; }

void LinkAtHead(OctreeNode* node, OctreeEntry* entry) {
  entry->node = node;
  entry->previous = nullptr;
  entry->next = node->firstEntry;
  if (node->firstEntry) node->firstEntry->previous = entry;
  node->firstEntry = entry;
}

TEObject* CreateNodeBuffer(void** records) {
  auto* buffer = new TREOctreeNodeBuffer;
  // The buffer is released on failure and null returned, so records is written only for a usable
  // buffer.
  if (!buffer->Resize(kOctreeNodesPerBuffer)) {
    buffer->Release();
    return nullptr;
  }
  *records = buffer->block.records;
  return buffer;
}

// Truncation of a range bound, clamped to 0 .. count before the conversion.
int32_t ClampedCell(float f, int32_t count) {
  if (!(f > 0.0f)) return 0;
  if (f >= static_cast<float>(count)) return count;
  return static_cast<int32_t>(f);
}

}  // namespace

// Returns the number of cells, 0 if an axis has no extent, or -1 if the size is not positive or
// the grid is too large; on -1 all counts are 0.
int64_t GridCellCounts(const TEVector3& minimum, const TEVector3& maximum, int32_t size, int32_t counts[3]) {
  const float low[3] = {minimum.x, minimum.y, minimum.z};
  const float high[3] = {maximum.x, maximum.y, maximum.z};
  const float s = static_cast<float>(size);
  int64_t product = 1;
  bool tooLarge = size <= 0;
  for (int axis = 0; axis < 3; ++axis) {
    // Rounds whole-number extents up: 100 at size 64 gives (63 + 100) / 64 = 2.5, so 2 cells. An
    // extent of 0 stays below 1 and gives none.
    const float n = (s - 1.0f + (high[axis] - low[axis])) / s;
    if (tooLarge || !(n >= 1.0f)) {
      counts[axis] = 0;
    } else if (n >= 2147483648.0f) {
      counts[axis] = 0;
      // The flag is needed because this axis now counts 0 and makes the product 0, which would
      // look like an empty grid.
      tooLarge = true;
    } else {
      counts[axis] = static_cast<int32_t>(n);
    }
    product *= counts[axis];
  }
  if (tooLarge || product > INT32_MAX) {
    counts[0] = counts[1] = counts[2] = 0;
    return -1;
  }
  return product;
}

int32_t GridCellNumber(float v, float origin, float inverseSize, int32_t count) {
  const float f = (v - origin) * inverseSize;
  // Truncation goes towards zero, so points less than one cell below the origin land in cell 0:
  // -10 at size 64 gives -0.16. NaN and infinity fail the test and return -1.
  if (!(f > -1.0f && f < static_cast<float>(count))) return -1;
  return static_cast<int32_t>(f);
}

TREOctree::TREOctree() {
  const TEVector3 infinite = {kInfinity, kInfinity, kInfinity};
  InitNode(&outside_, this, nullptr, infinite, infinite, 0.0f, 0);
}

TREOctree::~TREOctree() {
  // Clear writes to nodes that live inside the blocks, so it has to run before the blocks are
  // dropped.
  Clear();
  blocks_.SetCount(0);
}

// One list shared by all octrees. It is never deleted, so it stays usable while other static
// objects are destroyed.
TREOctreeObjectList& TREOctree::SharedObjectList() {
  static TREOctreeObjectList* list = new TREOctreeObjectList;
  return *list;
}

// Returns 0 on every path. After a failure there are no roots, and FindNodeFor then sends every
// entry to the outside node. Entries linked before the call are unlinked by Clear and must be
// linked again.
int32_t TREOctree::Initialize(const TREOctreeSettings& settings) {
  Clear();
  gridMinimum_ = settings.minimum;
  gridMaximum_ = settings.maximum;
  rootSize_ = settings.rootSize;
  minimumNodeSize_ = settings.minimumNodeSize;
  if (rootSize_ <= 0) {
    DebugPrintf("Octree: root size %d refused, no grid\n", kDebugError, rootSize_);
    rootSize_ = 0;
    return 0;
  }
  const float size = static_cast<float>(rootSize_);
  inverseRootSize_ = 1.0f / size;
  halfRootSize_ = size * 0.5f;
  maximumDepth_ = 0;
  // Root size 64 and minimum 8 give depth 3 (32, 16, 8). The test s > 1 ends the loop when the
  // minimum is zero or negative.
  for (int32_t s = rootSize_; s > minimumNodeSize_ && s > 1; s /= 2) ++maximumDepth_;

  int32_t counts[3];
  const int64_t count = GridCellCounts(settings.minimum, settings.maximum, rootSize_, counts);
  const int64_t bytes = count * static_cast<int64_t>(sizeof(OctreeNode));
  if (count < 0 || bytes > INT32_MAX) {
    DebugPrintf("Octree: grid over (%g, %g, %g) - (%g, %g, %g) too large, left empty\n", kDebugError,
                static_cast<double>(settings.minimum.x), static_cast<double>(settings.minimum.y),
                static_cast<double>(settings.minimum.z), static_cast<double>(settings.maximum.x),
                static_cast<double>(settings.maximum.y), static_cast<double>(settings.maximum.z));
    return 0;
  }
  if (count == 0) return 0;
  roots_ = static_cast<OctreeNode*>(ThreadHeapAlloc(static_cast<size_t>(bytes)));
  if (!roots_) return 0;
  // Set only after the allocation has succeeded, so a failure leaves the empty grid that Clear
  // made.
  for (int axis = 0; axis < 3; ++axis) cells_[axis] = counts[axis];
  const float low[3] = {settings.minimum.x, settings.minimum.y, settings.minimum.z};
  layerStride_ = cells_[0] * cells_[1];
  rootCount_ = static_cast<int32_t>(count);
  for (int32_t z = 0; z < cells_[2]; ++z)
    for (int32_t y = 0; y < cells_[1]; ++y)
      for (int32_t x = 0; x < cells_[0]; ++x) {
        // The box reaches half a cell past the cell on each side: a cell from 0 to 64 gets the box
        // -32 to 96.
        const TEVector3 minimum = {low[0] + static_cast<float>(x) * size - halfRootSize_,
                                   low[1] + static_cast<float>(y) * size - halfRootSize_,
                                   low[2] + static_cast<float>(z) * size - halfRootSize_};
        const TEVector3 maximum = {minimum.x + 2.0f * size, minimum.y + 2.0f * size, minimum.z + 2.0f * size};
        InitNode(&roots_[x + cells_[0] * y + layerStride_ * z], this, nullptr, minimum, maximum, halfRootSize_, 0);
      }
  return 0;
}

void TREOctree::Clear() {
  UnlinkEntries(&outside_);
  ClearChildren(&outside_);
  for (int32_t i = 0; i < rootCount_; ++i) {
    UnlinkEntries(&roots_[i]);
    ClearChildren(&roots_[i]);
  }
  // Roots are one array and are freed as such; only their descendants go to the free list.
  ThreadHeapFree(roots_);
  roots_ = nullptr;
  rootCount_ = 0;
  cells_[0] = cells_[1] = cells_[2] = 0;
  layerStride_ = 0;
}

OctreeNode* TREOctree::GetRoot(int32_t x, int32_t y, int32_t z) {
  if (x < 0 || y < 0 || z < 0 || x >= cells_[0] || y >= cells_[1] || z >= cells_[2]) return nullptr;
  return &roots_[x + cells_[0] * y + layerStride_ * z];
}

void TREOctree::UnlinkEntries(OctreeNode* node) {
  for (OctreeEntry* entry = node->firstEntry; entry;) {
    // Read first, because the entry's links are cleared below.
    OctreeEntry* next = entry->next;
    entry->node = nullptr;
    entry->previous = nullptr;
    entry->next = nullptr;
    entry = next;
  }
  node->firstEntry = nullptr;
}

void TREOctree::ClearChildren(OctreeNode* node) {
  for (OctreeNode*& child : node->children) {
    if (!child) continue;
    ReleaseNode(child);
    child = nullptr;
  }
  node->childCount = 0;
}

// Unlinks the entries and releases the whole subtree before the record is wiped. The caller has to
// clear the parent's slot and count, as both callers do.
void TREOctree::ReleaseNode(OctreeNode* node) {
  UnlinkEntries(node);
  ClearChildren(node);
  std::memset(static_cast<void*>(node), 0, sizeof *node);
  freeNodes_.Add(node);
}

OctreeNode* TREOctree::TakeNode() {
  return static_cast<OctreeNode*>(TakeOctreeRecord(freeNodes_, blocks_, &CreateNodeBuffer, sizeof(OctreeNode)));
}

// Creates missing nodes on the way down, so the caller must link the entry into the result;
// otherwise empty nodes would stay in the tree.
OctreeNode* TREOctree::FindNodeFor(const OctreeEntry* entry, float radius) {
  const TEVector3& c = entry->centre;
  if (c.x == kInfinity || !roots_) return &outside_;
  const int32_t cx = GridCellNumber(c.x, gridMinimum_.x, inverseRootSize_, cells_[0]);
  const int32_t cy = GridCellNumber(c.y, gridMinimum_.y, inverseRootSize_, cells_[1]);
  const int32_t cz = GridCellNumber(c.z, gridMinimum_.z, inverseRootSize_, cells_[2]);
  if (cx < 0 || cy < 0 || cz < 0) return &outside_;
  int32_t depth = 0;
  // f is the margin of the boxes one level further down. With root size 64 it runs 16, 8, 4, so
  // radius 5 stops at depth 2, whose margin of 8 still holds it.
  for (float f = static_cast<float>(rootSize_) * 0.25f; radius < f && depth < maximumDepth_; f *= 0.5f) ++depth;
  OctreeNode* node = &roots_[cx + cells_[0] * cy + layerStride_ * cz];
  while (node->depth < depth) {
    const float q = node->quarter;
    const float h = 2.0f * q;
    // Each bit picks the upper half on one axis, split at the middle of the box. A centre exactly
    // on the split goes to the upper half.
    const int slot = (node->minimum.x + h <= c.x ? 1 : 0) | (node->minimum.y + h <= c.y ? 2 : 0) |
                     (node->minimum.z + h <= c.z ? 4 : 0);
    OctreeNode* child = node->children[slot];
    if (!child) {
      child = TakeNode();
      if (!child) return node;  // no memory: the entry stays a level up
      ++node->childCount;
      // This is the corner of the child's cell, not of its box. For a parent box from -32 (q =
      // 32), slot 0 has its corner at 0 and the box -16 to 48.
      const TEVector3 corner = {node->minimum.x + ((slot & 1) ? h : q), node->minimum.y + ((slot & 2) ? h : q),
                                node->minimum.z + ((slot & 4) ? h : q)};
      const float half = q * 0.5f;
      const TEVector3 minimum = {corner.x - half, corner.y - half, corner.z - half};
      InitNode(child, node->octree, node, minimum, {minimum.x + h, minimum.y + h, minimum.z + h}, half,
               static_cast<uint8_t>(node->depth + 1));
      node->children[slot] = child;
    }
    node = child;
  }
  return node;
}

void TREOctree::LinkEntry(OctreeEntry* entry) {
  // An entry that is already linked is left where it is; UpdateObject is what moves it.
  if (!entry->node) LinkAtHead(FindNodeFor(entry, entry->radius), entry);
}

void TREOctree::RemoveObject(OctreeEntry* entry, OctreeNode* node) {
  // A node that does not hold the entry is refused, since unlinking there could damage another
  // node's list.
  if (!node || entry->node != node) return;
  if (entry->previous) entry->previous->next = entry->next;
  else node->firstEntry = entry->next;
  if (entry->next) entry->next->previous = entry->previous;
  entry->node = nullptr;
  entry->previous = nullptr;
  entry->next = nullptr;
  // Roots and the outside node have no parent and are never released, even when empty.
  if (node->parent && IsEmpty(*node)) CollapseUpward(node);
}

// Expects an empty node, as ReleaseNode would unlink whatever it still held. Goes up while each
// parent becomes empty in turn and stops below the root.
void TREOctree::CollapseUpward(OctreeNode* node) {
  while (OctreeNode* parent = node->parent) {
    int slot = 7;
    while (slot >= 0 && parent->children[slot] != node) --slot;
    if (slot < 0) return;
    ReleaseNode(node);
    parent->children[slot] = nullptr;
    --parent->childCount;
    if (!IsEmpty(*parent) || !parent->parent) return;
    node = parent;
  }
}

void TREOctree::UpdateObject(OctreeEntry* entry) {
  OctreeNode* old = entry->node;
  // Found while the entry is still linked, so a small movement within the same node costs no
  // relinking.
  OctreeNode* node = FindNodeFor(entry, entry->radius);
  if (node == old) return;
  if (!old) {
    LinkAtHead(node, entry);
    return;
  }
  // Keeps the old node from collapsing before the entry has its new place. If the radius grows
  // from 5 to 12 at root size 64, the target is an ancestor of the old node; with nothing else in
  // it, the collapse would release it just before the entry is linked there.
  ++old->busy;
  RemoveObject(entry, old);
  LinkAtHead(node, entry);
  --old->busy;
  // Makes up for the collapse held back above. It cannot take the new node, which now holds the
  // entry.
  if (old->parent && IsEmpty(*old)) CollapseUpward(old);
}

namespace {

TEVector3 Corner(const OctreeNode& node, int i) {
  return {i & 1 ? node.maximum.x : node.minimum.x, i & 2 ? node.maximum.y : node.minimum.y,
          i & 4 ? node.maximum.z : node.minimum.z};
}

// As the frustum's own tests measure it.
float Side(const TREPlane& plane, const TEVector3& p) { return revec::Dot(plane.normal, p) + plane.d; }

}  // namespace

// The box test of each plane still in `planes` (bit p: plane p). A plane
// that holds the whole box inside also holds every child's box, and every
// sphere of non-negative radius centred in the box: it drops out of the
// mask for the subtree and for those spheres, which gives what testing
// every plane gives.
void TREOctree::Visit(OctreeNode* node, const TREViewFrustum& frustum, uint32_t planes, TREOctreeObjectList& out) {
  if (!node->firstEntry && node->childCount == 0) return;
  for (int p = 0; p < 6; ++p) {
    if (!(planes & (1u << p))) continue;
    // If even the nearest corner is on the outer side, the whole box is outside, and the subtree
    // is skipped.
    if (Side(frustum.planes[p], Corner(*node, frustum.nearestCorner[p])) > 0.0f) return;
    if (Side(frustum.planes[p], Corner(*node, frustum.farthestCorner[p])) <= 0.0f) planes &= ~(1u << p);
  }
  for (OctreeEntry* entry = node->firstEntry; entry; entry = entry->next) {
    const TEVector3& c = entry->centre;
    // Needed because GridCellNumber lets centres below the grid into cell 0: -40 at size 64 lies
    // outside the box that starts at -32. Such a sphere is tested against all six planes.
    const bool inBox = entry->radius >= 0.0f && c.x >= node->minimum.x && c.x <= node->maximum.x &&
                       c.y >= node->minimum.y && c.y <= node->maximum.y && c.z >= node->minimum.z &&
                       c.z <= node->maximum.z;
    const uint32_t tested = inBox ? planes : 0x3Fu;
    bool visible = true;
    for (int p = 0; p < 6 && visible; ++p)
      if ((tested & (1u << p)) && Side(frustum.planes[p], c) > entry->radius) visible = false;
    if (visible) out.Add(entry);
  }
  for (OctreeNode* child : node->children)
    if (child) Visit(child, frustum, planes, out);
}

void TREOctree::CollectVisible(const TREViewFrustum& frustum) {
  // Results are appended to whatever the shared list holds, so the caller empties it beforehand.
  // An entry is linked in one node only and is added at most once per call.
  TREOctreeObjectList& out = SharedObjectList();
  // The outside node's infinite box says nothing: its entries are tested
  // one by one.
  for (OctreeEntry* entry = outside_.firstEntry; entry; entry = entry->next)
    if (ViewFrustumTestSphere(frustum, entry->centre, entry->radius)) out.Add(entry);
  if (!roots_) return;
  TEVector3 maximum, minimum;
  ViewFrustumGetBounds(frustum, &maximum, &minimum);
  const float low[3] = {minimum.x, minimum.y, minimum.z};
  const float high[3] = {maximum.x, maximum.y, maximum.z};
  const float origin[3] = {gridMinimum_.x, gridMinimum_.y, gridMinimum_.z};
  int32_t start[3], end[3];
  for (int axis = 0; axis < 3; ++axis) {
    // Includes each root whose loose box reaches the bounds. With origin 0 and size 64, a low
    // bound of 100 gives 1, since the box of cell 0 ends at 96.
    start[axis] = ClampedCell((low[axis] - origin[axis] - halfRootSize_) * inverseRootSize_, cells_[axis]);
    // The end is exclusive: a high bound of 100 gives 3, so cell 2, whose box starts at 96, is
    // still visited.
    end[axis] = ClampedCell((high[axis] - origin[axis] + halfRootSize_) * inverseRootSize_ + 1.0f, cells_[axis]);
  }
  for (int32_t z = start[2]; z < end[2]; ++z)
    for (int32_t y = start[1]; y < end[1]; ++y)
      for (int32_t x = start[0]; x < end[0]; ++x)
        Visit(&roots_[x + cells_[0] * y + layerStride_ * z], frustum, 0x3Fu, out);
}

void SetEntryCentre(OctreeEntry* entry, const TEVector3& centre) {
  if (entry->centre.x == centre.x && entry->centre.y == centre.y && entry->centre.z == centre.z) return;
  // Stored before UpdateObject, which sorts by the entry's own centre. An unlinked entry just
  // keeps the value for a later LinkEntry.
  entry->centre = centre;
  if (entry->node) entry->node->octree->UpdateObject(entry);
}

void SetEntryRadius(OctreeEntry* entry, float radius) {
  if (entry->radius == radius) return;
  entry->radius = radius;
  // The radius decides the depth, so a change can move the entry up or down the tree even though
  // its centre stays put.
  if (entry->node) entry->node->octree->UpdateObject(entry);
}
