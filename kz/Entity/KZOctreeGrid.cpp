/*
 * Files spheres by centre and radius in a grid of loose octrees and walks the nodes that a query
 * box can meet. SetupGrid lays out the cell roots in one heap block, FindNode goes down from a
 * root and takes missing nodes from the pool, and Prune and FreeGrid hand them back. The code
 * links nodes only; what they hold is filed elsewhere and released through a hook. Walks and
 * pruning work together through the pin count, which makes a node under a walk count as occupied.
 * FreeGrid ignores pins, so it must not run from inside a walk.
 */
#include "kz/Entity/KZOctreeGrid.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/Memory/EHeap.h"

namespace {

constexpr float kKZOctreeGridInfinity = __builtin_huge_valf();

bool IsFinite(const TEVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void OctreeNodeInit(TKZOctreeNode* node, TKZOctreeGrid* owner, TKZOctreeNode* parent, const TEVector3& minimum,
                    const TEVector3& maximum, uint8_t depth) {
  // Content pointers are wiped, not released, so a node in use has to be emptied first.
  std::memset(static_cast<void*>(node), 0, sizeof *node);
  node->owner = owner;
  node->parent = parent;
  node->minimum = minimum;
  node->maximum = maximum;
  node->margin = (maximum.x - minimum.x) * 0.25f;
  node->depth = depth;
}

TKZOctreeGrid::TKZOctreeGrid(TEObject* index, TEList& freeNodes, const Hooks& hooks)
    : index_(index), freeNodes_(freeNodes), hooks_(hooks) {
  const TEVector3 infinite = {kKZOctreeGridInfinity, kKZOctreeGridInfinity, kKZOctreeGridInfinity};
  OctreeNodeInit(&outside_, this, nullptr, infinite, infinite, 0);
  // Infinity minus infinity gave a NaN margin. Even with 0, Fits fails here for every centre, so a
  // thing in the outside node never passes as still well placed.
  outside_.margin = 0.0f;
  OctreeNodeInit(&big_, this, nullptr, minimum_, maximum_, 0);
}

TKZOctreeGrid::~TKZOctreeGrid() {
  // Returning the nodes writes to them, so it has to happen while buffers_ still holds their
  // blocks.
  FreeGrid();
  buffers_.SetCapacity(0);
}

// On failure the grid has no cells, but past the first check the bounds, cell size and levels are
// already the new ones.
bool TKZOctreeGrid::SetupGrid(int32_t cellSize, int32_t smallestNodeSize, const TEVector3& minimum,
                              const TEVector3& maximum) {
  FreeGrid();
  if (cellSize <= 0 || !IsFinite(minimum) || !IsFinite(maximum)) return false;
  minimum_ = minimum;
  maximum_ = maximum;
  const float low[3] = {minimum.x, minimum.y, minimum.z};
  const float high[3] = {maximum.x, maximum.y, maximum.z};
  int64_t count = 1;
  int32_t dims[3];
  for (int axis = 0; axis < 3; ++axis) {
    // Rounds up for whole extents: with cells of 32, an extent of 100 gives 131 / 32, so 4 cells,
    // and 96 gives 127 / 32, so 3.
    const float cells = (static_cast<float>(cellSize - 1) + (high[axis] - low[axis])) / static_cast<float>(cellSize);
    // An axis out of range counts 0 cells, which makes the product 0 and fails the setup below.
    dims[axis] = cells > 0.0f && cells < 1048576.0f ? static_cast<int32_t>(cells) : 0;
    count *= dims[axis];
  }
  OctreeNodeInit(&big_, this, nullptr, minimum, maximum, 0);
  smallestNodeSize_ = smallestNodeSize;
  cellSize_ = cellSize;
  levels_ = 0;
  // Cells of 32 with a smallest size of 4 count 32, 16 and 8, so 3 levels. The test against 1 ends
  // the loop when the smallest size is 0 or negative.
  for (int32_t size = cellSize; size > smallestNodeSize && size > 1; size /= 2) ++levels_;
  inverseCellSize_ = 1.0f / static_cast<float>(cellSize);
  halfCellSize_ = static_cast<float>(cellSize) * 0.5f;
  // A storage size beyond 32 bits counts as a failed allocation.
  const int64_t bytes = count * static_cast<int64_t>(sizeof(TKZOctreeNode));
  if (count <= 0 || bytes > INT32_MAX) return false;
  cells_ = static_cast<TKZOctreeNode*>(ThreadHeapAlloc(static_cast<size_t>(bytes)));
  if (!cells_) return false;
  for (int axis = 0; axis < 3; ++axis) dims_[axis] = dims[axis];
  xTimesY_ = dims[0] * dims[1];
  cellCount_ = static_cast<int32_t>(count);
  const float size = static_cast<float>(cellSize);
  for (int32_t z = 0; z < dims[2]; ++z)
    for (int32_t y = 0; y < dims[1]; ++y)
      for (int32_t x = 0; x < dims[0]; ++x) {
        // With a minimum of 0 and cells of 32, cell 1 gets the loose box 16 to 80, hence a margin
        // of 16 and the core 32 to 64.
        const TEVector3 lo = {minimum.x + static_cast<float>(x) * size - halfCellSize_,
                              minimum.y + static_cast<float>(y) * size - halfCellSize_,
                              minimum.z + static_cast<float>(z) * size - halfCellSize_};
        const TEVector3 hi = {lo.x + 2.0f * size, lo.y + 2.0f * size, lo.z + 2.0f * size};
        OctreeNodeInit(&cells_[x + y * dims[0] + z * xTimesY_], this, nullptr, lo, hi, 0);
      }
  return true;
}

void TKZOctreeGrid::FreeGrid() {
  for (int32_t i = 0; i < cellCount_; ++i) {
    ReleaseChildren(&cells_[i]);
    hooks_.releaseContent(&cells_[i]);
  }
  ThreadHeapFree(cells_);
  cells_ = nullptr;
  cellCount_ = 0;
  dims_[0] = dims_[1] = dims_[2] = 0;
  xTimesY_ = 0;
  // These two are members, not pool nodes: they are emptied and stay usable without a grid.
  for (TKZOctreeNode* special : {&big_, &outside_}) {
    ReleaseChildren(special);
    hooks_.releaseContent(special);
  }
}

TKZOctreeNode* TKZOctreeGrid::GetCell(int32_t x, int32_t y, int32_t z) {
  if (x < 0 || y < 0 || z < 0 || x >= dims_[0] || y >= dims_[1] || z >= dims_[2]) return nullptr;
  return &cells_[x + y * dims_[0] + z * xTimesY_];
}

int32_t TKZOctreeGrid::WantedDepth(float radius) const {
  int32_t depth = 0;
  // A quarter of the cell is the margin at depth 1. With cells of 32 and 3 levels, a radius of 3
  // passes 8 and 4 but not 2, so it belongs at depth 2, whose margin is 4.
  float g = static_cast<float>(cellSize_) * 0.25f;
  while (radius < g && depth < levels_) {
    ++depth;
    g *= 0.5f;
  }
  return depth;
}

bool TKZOctreeGrid::Fits(const TKZOctreeNode& node, const TEVector3& c) {
  const float m = node.margin;
  // Half open like the octant choice in FindNode, so a centre on a shared face belongs to one
  // neighbour only.
  return node.minimum.x + m <= c.x && c.x < node.maximum.x - m && node.minimum.y + m <= c.y &&
         c.y < node.maximum.y - m && node.minimum.z + m <= c.z && c.z < node.maximum.z - m;
}

bool TKZOctreeGrid::IsEmpty(const TKZOctreeNode& node) {
  return node.childCount == 0 && node.pinCount == 0 && !node.firstImage && node.entryCount == 0;
}

TKZOctreeNode* TKZOctreeGrid::FindNode(const TEVector3& centre, float radius) {
  // Positions that are not finite (an unplaced thing's +infinity) have no
  // cell; neither has anything while the grid has no cells.
  if (!IsFinite(centre) || !cells_) return &outside_;
  // Tested before the bounds, so a large sphere centred off the grid still lands in the big node,
  // which walks do visit.
  if (radius >= halfCellSize_) return &big_;
  const float coordinates[3] = {centre.x, centre.y, centre.z};
  const float low[3] = {minimum_.x, minimum_.y, minimum_.z};
  int32_t index[3];
  for (int axis = 0; axis < 3; ++axis) {
    const float f = (coordinates[axis] - low[axis]) * inverseCellSize_;
    // A centre below the grid's minimum has no cell (truncation would file
    // one up to a cell below it in cell 0, outside that cell's loose box).
    if (!(f >= 0.0f && f < static_cast<float>(dims_[axis]))) return &outside_;
    index[axis] = static_cast<int32_t>(f);
  }
  TKZOctreeNode* node = &cells_[index[0] + index[1] * dims_[0] + index[2] * xTimesY_];
  const int32_t depth = WantedDepth(radius);
  while (node->depth < depth) {
    const float m = node->margin;
    // The middle of the loose box is also the middle of the core. In a root from 16 to 80 it is
    // 48: a centre at 50 picks the upper child, with core 48 to 64 and loose box 40 to 72.
    const TEVector3 mid = {node->minimum.x + 2.0f * m, node->minimum.y + 2.0f * m, node->minimum.z + 2.0f * m};
    const int octant = (centre.x >= mid.x ? 1 : 0) | (centre.y >= mid.y ? 2 : 0) | (centre.z >= mid.z ? 4 : 0);
    TKZOctreeNode* child = node->children[octant];
    if (!child) {
      child = TakeNode();
      if (!child) return node;  // out of memory: the sphere stays a level up
      // The child's core is one octant of the parent's core (size m), its
      // loose box twice that.
      const TEVector3 core = {node->minimum.x + m + ((octant & 1) ? m : 0.0f),
                              node->minimum.y + m + ((octant & 2) ? m : 0.0f),
                              node->minimum.z + m + ((octant & 4) ? m : 0.0f)};
      const float half = m * 0.5f;
      OctreeNodeInit(child, this, node, {core.x - half, core.y - half, core.z - half},
                     {core.x + m + half, core.y + m + half, core.z + m + half},
                     static_cast<uint8_t>(node->depth + 1));
      node->children[octant] = child;
      ++node->childCount;
    }
    node = child;
  }
  return node;
}

TKZOctreeNode* TKZOctreeGrid::TakeNode() {
  auto* node = static_cast<TKZOctreeNode*>(TakeOctreeRecord(freeNodes_, buffers_, hooks_.createBuffer, sizeof(TKZOctreeNode)));
  if (node) ++nodesInUse_;
  return node;
}

void TKZOctreeGrid::ReleaseChildren(TKZOctreeNode* node) {
  for (TKZOctreeNode*& child : node->children) {
    if (!child) continue;
    ReleaseSubtree(child);
    child = nullptr;
  }
  node->childCount = 0;
}

// The parent's slot and child count are left to the caller; both callers put them right
// afterwards.
void TKZOctreeGrid::ReleaseSubtree(TKZOctreeNode* node) {
  ReleaseChildren(node);
  hooks_.releaseContent(node);
  std::memset(static_cast<void*>(node), 0, sizeof *node);
  freeNodes_.Add(node);
  --nodesInUse_;
}

void TKZOctreeGrid::PruneIfEmpty(TKZOctreeNode* node) {
  if (node && node->parent && IsEmpty(*node)) Prune(node);
}

// The first node must already be known to be empty. The climb then stops at a root, or at an
// ancestor that holds something or is pinned by a walk.
void TKZOctreeGrid::Prune(TKZOctreeNode* node) {
  while (node->parent) {
    TKZOctreeNode* parent = node->parent;
    int slot = -1;
    for (int i = 0; i < 8; ++i)
      if (parent->children[i] == node) slot = i;
    if (slot < 0) return;
    ReleaseSubtree(node);
    parent->children[slot] = nullptr;
    --parent->childCount;
    if (!parent->parent || !IsEmpty(*parent)) return;
    node = parent;
  }
}

void TKZOctreeGrid::CellRange(int32_t axis, float low, float high, int32_t* start, int32_t* end) const {
  const float origin = axis == 0 ? minimum_.x : axis == 1 ? minimum_.y : minimum_.z;
  const float dim = static_cast<float>(dims_[axis]);
  // Widened by half a cell because the loose boxes overlap. With cells of 32 from 0, a query from
  // 50 to 50 gives 1.06 and 2.06, so cells 1 and 2; cell 0's box ends at 48. Comparing before the
  // cast keeps huge or infinite values out of the integer conversion.
  const float s = (low - origin - halfCellSize_) * inverseCellSize_;
  const float e = (high - origin + halfCellSize_) * inverseCellSize_;
  *start = s > 0.0f ? (s < dim ? static_cast<int32_t>(s) : dims_[axis]) : 0;
  *end = e > -1.0f ? (e < dim ? static_cast<int32_t>(e) + 1 : dims_[axis]) : 0;
  if (*end > dims_[axis]) *end = dims_[axis];
}

bool TKZOctreeGrid::VisitTree(TKZOctreeNode* node, TKZOctreeVisitor& visitor) {
  if (!visitor.Enters(*node)) return true;
  ++node->pinCount;
  bool go = visitor.VisitContent(*node);
  for (int i = 0; i < 8 && go; ++i)
    if (TKZOctreeNode* child = node->children[i]) go = VisitTree(child, visitor);
  // The node's own pin must go first, or it would never count as empty. After the prune the node
  // may be back in the pool, so only the result is used. A stop takes the same way out and leaves
  // no pins behind.
  --node->pinCount;
  PruneIfEmpty(node);
  return go;
}

void TKZOctreeGrid::Walk(const TEVector3& low, const TEVector3& high, TKZOctreeVisitor& visitor,
                         bool bigNodeStopEndsWalk) {
  if (!VisitTree(&big_, visitor) && bigNodeStopEndsWalk) return;
  if (!cells_) return;
  int32_t start[3], end[3];
  CellRange(0, low.x, high.x, &start[0], &end[0]);
  CellRange(1, low.y, high.y, &start[1], &end[1]);
  CellRange(2, low.z, high.z, &start[2], &end[2]);
  for (int32_t z = start[2]; z < end[2]; ++z)
    for (int32_t y = start[1]; y < end[1]; ++y)
      for (int32_t x = start[0]; x < end[0]; ++x)
        if (!VisitTree(&cells_[x + y * dims_[0] + z * xTimesY_], visitor)) return;
}
