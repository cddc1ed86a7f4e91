// The move system's connectivity grid: one 32-bit cell per node address that
// a field has written, kept in 64 x 64-cell move fields, one per layer per
// region of 64 x 64 nodes. The flood fills, fit tests and the path search run
// on these cells alone; the field writers keep them up to date.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "kz/Grid/KZNodeManager.h"

// Cell bits.
enum : uint32_t {
  kCellConnectWest = 0x00000001,
  kCellConnectNorth = 0x00000002,
  kCellConnectEast = 0x00000004,
  kCellConnectSouth = 0x00000008,
  kCellOpen = 0x00000010,
  kCellFloodMark = 0x00000020,
  kCellFootprintBlocked = 0x00000040,
  kCellShallowWater = 0x00000080,
  kCellCostly = 0x00000100,
  kCellSearchEntered = 0x00000200,
  kCellMarkA = 0x00000400,
  kCellMarkB = 0x00000800,
  kCellWalkable = 0x00001000,
  kCellMutualLink = 0x00002000,
  kCellSearchQueued = 0x00004000,
  kCellTransit = 0x00008000,
  kCellLinkLayerMask = 0x007F0000,
  kCellDeepWater = 0x00800000,
  kCellLinkWest = 0x01000000,
  kCellLinkEast = 0x02000000,
  kCellLinkNorth = 0x04000000,
  kCellLinkSouth = 0x08000000,
  kCellVerticalLink = 0x10000000,
  kCellFieldBorder = 0x20000000,  // a field's edge cells, set when it is made and never cleared
  kCellListed = 0x40000000,
  kCellLineMark = 0x80000000,
};
constexpr int32_t kCellLinkLayerShift = 16;
constexpr uint32_t kCellLinkBits = kCellLinkWest | kCellLinkEast | kCellLinkNorth | kCellLinkSouth | kCellVerticalLink;

// A cell one can stand on: walkable and no transit cell.
inline bool MoveCellStandable(uint32_t cell) { return (cell & (kCellWalkable | kCellTransit)) == kCellWalkable; }

// The mask test of a cell against a mover's exclude and include masks: open,
// no excluded bit and at least one included bit; or open with mark A and
// without mark B, which passes every mask.
inline bool CellPassesMasks(uint32_t cell, uint32_t exclude, uint32_t include) {
  if ((cell & (kCellOpen | kCellMarkA | kCellMarkB)) == (kCellOpen | kCellMarkA)) return true;
  return (cell & kCellOpen) != 0 && (cell & exclude) == 0 && (cell & include) != 0;
}

// SetCellAttributes mask bits: which attributes a call writes.
enum : uint8_t {
  kCellAttrLinks = 0x01,
  kCellAttrFootprint = 0x04,
  kCellAttrShallow = 0x08,
  kCellAttrDeep = 0x10,
  kCellAttrWalkable = 0x20,
  kCellAttrOpen = 0x40,
  kCellAttrCostly = 0x80,
  kCellAttrFieldWriter = 0x79,
};

// Link bits of the attributes record: bit 0 west, 1 east, 2 north, 3 south,
// 4 vertical link.
struct TKZCellAttributes {
  uint8_t costly = 0;
  uint8_t walkable = 0;
  uint8_t footprintBlocked = 0;
  uint8_t shallowWater = 0;
  uint8_t deepWater = 0;
  uint32_t linkBits = 0;
  uint8_t linkLayer = 0;
  uint8_t open = 0;
};

class TKZMoveRegion;
class TKZMoveSearch;
class TKZMoveSystem;
class TKZNodeList;

class TKZMoveField : public TEObject {
  TE_CLASS_INFO(TKZMoveField, TEObject, 0x4000029)

 public:
  static constexpr int32_t kSize = 64;
  static constexpr int32_t kCellCount = kSize * kSize;
  TKZMoveField();
  ~TKZMoveField() override = default;

  TKZMoveRegion* region = nullptr;
  TKZMoveField* west = nullptr;
  TKZMoveField* east = nullptr;
  TKZMoveField* north = nullptr;
  TKZMoveField* south = nullptr;
  TKZMoveField* up = nullptr;
  TKZMoveField* down = nullptr;
  std::unique_ptr<uint32_t[]> cells;
  int32_t layer = 0;
  int32_t originX = 0;
  int32_t originZ = 0;
};

class TKZMoveFieldList : public TEObjectList {
  TE_CLASS_INFO(TKZMoveFieldList, TEObjectList, 0x4000031)

 public:
  TKZMoveField* GetField(int32_t index) const { return static_cast<TKZMoveField*>(GetItem(index)); }
};

class TKZMoveRegion : public TEObject {
  TE_CLASS_INFO(TKZMoveRegion, TEObject, 0x400002C)

 public:
  // The field of a layer, searched from the list's last entry; null when none.
  TKZMoveField* FindField(int32_t layer) const {
    if (layer == TKZNodeManager::kTerrainLayer && terrainField && fields.GetCount() == terrainFieldListCount)
      return terrainField;
    return SearchField(layer);
  }
  // FindField's search of the list.
  TKZMoveField* SearchField(int32_t layer) const;
  // The cell of a node whose region this is; null without a field.
  uint32_t* GetCell(const TKZNode& node, TKZMoveField** field) const;

  TKZMoveSystem* owner = nullptr;
  int32_t regionX = -1;
  int32_t regionZ = -1;
  TKZMoveFieldList fields;
  TKZMoveRegion* west = nullptr;
  TKZMoveRegion* east = nullptr;
  TKZMoveRegion* north = nullptr;
  TKZMoveRegion* south = nullptr;
  // The terrain layer's field (the layer most cells are asked of), answered
  // without the search while the list holds the count it was noted at:
  // fields are added through the move system, one per layer.
  TKZMoveField* terrainField = nullptr;
  int32_t terrainFieldListCount = 0;
};

// A cell and the field that holds it.
struct TKZCellRef {
  TKZMoveField* field = nullptr;
  uint32_t* cell = nullptr;
  explicit operator bool() const { return cell != nullptr; }
  int32_t Index() const { return static_cast<int32_t>(cell - field->cells.get()); }
};

class TKZMoveSystem : public TEObject {
  TE_CLASS_INFO(TKZMoveSystem, TEObject, 0x4000038)

 public:
  static constexpr int32_t kN = TKZMoveField::kSize;
  // The cell at the index of a field; null without the field.
  static TKZCellRef CellAt(TKZMoveField* field, int32_t index) {
    TKZCellRef ref;
    if (field) {
      ref.field = field;
      ref.cell = field->cells.get() + index;
    }
    return ref;
  }
  TKZMoveSystem();
  ~TKZMoveSystem() override;
  TKZMoveSystem(const TKZMoveSystem&) = delete;
  TKZMoveSystem& operator=(const TKZMoveSystem&) = delete;

  // Sizes the grid for that many cells on each axis; the region counts are
  // rounded up to powers of two so the bound masks keep every address inside
  // the region array. Drops every field. Returns 0.
  int32_t Init(int32_t cellsX, int32_t cellsZ);

  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetFieldCount() const { return fieldCount_; }
  bool IsInside(int32_t regionX, int32_t regionZ) const {
    return (regionX & boundMaskX_) == 0 && (regionZ & boundMaskZ_) == 0;
  }
  TKZMoveRegion* GetRegion(int32_t regionX, int32_t regionZ) const;

  // false outside the grid or without a field for the layer. Inline: every
  // walk and test over the grid asks it.
  bool GetCell(const TKZNode& node, TKZCellRef* out) const {
    const int32_t regionX = node.x >> 6, regionZ = node.z >> 6;
    if (!regions_ || !IsInside(regionX, regionZ)) return false;
    TKZMoveField* field = regions_[regionX + (regionZ << rowShift_)].FindField(node.layer);
    if (!field) return false;
    out->field = field;
    out->cell = field->cells.get() + ((node.x & (kN - 1)) + kN * (node.z & (kN - 1)));
    return true;
  }
  // For callers that know the field exists.
  TKZCellRef GetCellUnchecked(const TKZNode& node) const;
  uint32_t ReadCell(const TKZNode& node) const;

  bool IsCellOpen(const TKZNode& node) const { return (ReadCell(node) & kCellOpen) != 0; }
  uint32_t GetCellBits(const TKZNode& node) const { return ReadCell(node) & 0x008000C0u; }
  bool IsCellWalkable(const TKZNode& node) const { return (ReadCell(node) & kCellWalkable) != 0; }
  bool IsCellTransit(const TKZNode& node) const { return (ReadCell(node) & kCellTransit) != 0; }

  TKZMoveField* FindOrCreateField(TKZMoveRegion* region, int32_t layer);
  void SetCellAttributes(const TKZNode& node, uint8_t mask, const TKZCellAttributes& attributes);
  // SetCellAttributes for the 8 x 8 nodes from `origin`, attributes[dx + 8 dz]
  // to node (origin.x + dx, origin.z + dz), in that order.
  void SetCellAttributes8x8(const TKZNode& origin, uint8_t mask, const TKZCellAttributes attributes[64]);
  void SetCellOpen(const TKZNode& node, bool open);
  // Appends the nodes the cell connects to: west, east, north, south, then
  // the link partner when the link is mutual. Returns how many.
  int32_t CollectConnectedNodes(TKZNode* out, const TKZNode& node) const;
  static TKZNode NodeOfCell(const TKZCellRef& ref) {
    const uint32_t index = static_cast<uint32_t>(ref.Index());
    return TKZNode{static_cast<int32_t>(index % kN) + ref.field->originX,
                   static_cast<int32_t>(index / kN) + ref.field->originZ, ref.field->layer};
  }

  // The grid path search's state (kz/Grid/KZMoveSearch.h), made on first
  // use and dropped with the fields.
  TKZMoveSearch& GetSearch();
  bool HasSearch() const { return search_ != nullptr; }
  // Runs the rest of a paused path search: every writer of cell bits calls it
  // first, so the search ends on the cells it started on.
  void SettleSearch();

  void BeginLoading() { ++loading_; }
  void EndLoading();
  bool IsLoading() const { return loading_ > 0; }

  // Neighbour stepping across field borders; empty refs where absent.
  // The neighbour cells, across field borders; null at the grid's edge.
  // Inline: the floods and fit tests step through them for every cell.
  static TKZCellRef West(const TKZCellRef& ref) {
    const int32_t i = ref.Index();
    return i % kN != 0 ? CellAt(ref.field, i - 1) : CellAt(ref.field->west, i + kN - 1);
  }
  static TKZCellRef East(const TKZCellRef& ref) {
    const int32_t i = ref.Index();
    return i % kN != kN - 1 ? CellAt(ref.field, i + 1) : CellAt(ref.field->east, i - (kN - 1));
  }
  static TKZCellRef North(const TKZCellRef& ref) {
    const int32_t i = ref.Index();
    return i >= kN ? CellAt(ref.field, i - kN) : CellAt(ref.field->north, i + kN * (kN - 1));
  }
  static TKZCellRef South(const TKZCellRef& ref) {
    const int32_t i = ref.Index();
    return i < kN * (kN - 1) ? CellAt(ref.field, i + kN) : CellAt(ref.field->south, i - kN * (kN - 1));
  }
  static TKZCellRef LinkPartner(const TKZCellRef& ref);

  // Re-derives the connection, transit and mutual-link bits of one cell.
  static void DeriveCell(const TKZCellRef& ref);
  // Derives the cell, its partner and its neighbours two steps out.
  void PropagateCellChange(const TKZCellRef& ref);
  void RebuildAllConnections();

  // --- Fit tests and flood fills (not reentrant: they mark cells) ----------
  // Size class: 0 the cell alone, 1 the cell and its four neighbours, 2 the
  // 13-cell diamond, 3 and above that many rings of 4k cells each. Sizes
  // below 0 count as 0, above kMaxCreatureSize as kMaxCreatureSize.
  static constexpr int32_t kMaxCreatureSize = 10;
  // Inline for the cell alone (sizes 0 and below), which every step of a
  // walk probe of a small creature asks: a standable cell passing the masks.
  bool CellFitsCreatureSize(const TKZCellRef& ref, int32_t size, uint32_t exclude, uint32_t include) {
    if (size > 0) return CellFitsCreatureRings(ref, size, exclude, include);
    return ref && MoveCellStandable(*ref.cell) && CellPassesMasks(*ref.cell, exclude, include);
  }
  bool NodeFitsCreatureSize(const TKZNode& node, int32_t size, uint32_t exclude, uint32_t include);
  // False at the first node whose cell exists and fails the mask test.
  bool AreNodesOpen(uint32_t exclude, uint32_t include, const TKZNode* nodes, int32_t count) const;
  // Footprint mark A: with the open bit and without mark B the cell passes
  // every mask test.
  void MarkCellMarkA(const TKZNode& node);

  struct ReachParams {
    uint8_t skipBlocked = 0;
    int32_t innerRings = 0;
    int32_t steps = 0;
  };
  // Breadth-first rings from a walkable cell; every entered cell appended.
  void ExpandFromCell(const TKZCellRef& start, std::vector<TKZCellRef>* out, int32_t steps);
  // As ExpandFromCell through open cells only; for an inner count k >= 2 the
  // rings 0 to k - 2 are dropped from the front.
  void ExpandFromCellLimited(std::vector<TKZCellRef>* out, const TKZCellRef& start, const ReachParams& params);
  // The node addresses of ExpandFromCellLimited from the node's cell.
  void CollectReachableNodes(const TKZNode& node, std::vector<TKZNode>* out, const ReachParams& params);
  // Rings around a list of cells (marked, not appended): every entered cell
  // is appended; steps 0 does nothing.
  void ExpandCells(const std::vector<TKZCellRef>& sources, int32_t steps, std::vector<TKZCellRef>* out);
  // ExpandCells of one source by one step without the flood's marks, for a
  // standable inside cell without a link whose connected neighbours are no
  // transit cells (or a source that cannot be expanded); false, with the
  // output untouched, for any other, which the flood expands.
  bool ExpandInsideCellOnce(const TKZCellRef& source, std::vector<TKZCellRef>* out);
  // The same ring written to `out` (west, east, north, south of those
  // connected): its count, or -1 for a source the flood expands.
  int32_t RingOfInsideCell(const TKZCellRef& source, TKZCellRef out[4]) const;
  // As ExpandCells, but afterwards only the last ring stays in the output.
  void ExpandCellsOuterRing(const std::vector<TKZCellRef>& sources, int32_t steps, std::vector<TKZCellRef>* out);
  // The last ring around one cell (not appended itself).
  void ExpandRingAroundCell(const TKZCellRef& cell, int32_t steps, std::vector<TKZCellRef>* out);
  // As ExpandCells through open cells only; the output's count.
  int32_t ExpandCellsOpen(const std::vector<TKZCellRef>& sources, int32_t steps, std::vector<TKZCellRef>* out);
  // ExpandFromCell for an inner count of 0, else the limited form without
  // the open test; the node addresses are appended.
  void CollectNodesAround(const ReachParams& params, const TKZNode& node, std::vector<TKZNode>* out);
  // The walking successors of a walkable cell, layer transitions taken.
  static void CollectWalkNeighbours(const TKZCellRef& ref, TKZNodeList* out);
  // One step from a walkable cell, taking layer transitions: true with the
  // node reached.
  bool StepWest(const TKZNode& node, TKZNode* out) const { return StepDirection(node, 0, out); }
  bool StepEast(const TKZNode& node, TKZNode* out) const { return StepDirection(node, 1, out); }
  bool StepNorth(const TKZNode& node, TKZNode* out) const { return StepDirection(node, 2, out); }
  bool StepSouth(const TKZNode& node, TKZNode* out) const { return StepDirection(node, 3, out); }
  // The same step (direction 0 west, 1 east, 2 north, 3 south) from the
  // node's cell (GetCell's), also giving the cell of the node reached: a
  // walk carries the cell from step to step.
  // The outputs may be the node and cell stepped from; nothing is written
  // when no step is taken. Inline for the common step, from a walkable cell
  // connected that way to a neighbour in its own field that is no transit
  // cell; the rest (field edges, transit cells, links) goes to
  // StepFromCellAnyhow.
  bool StepFromCell(const TKZCellRef& ref, int32_t dir, TKZNode* out, TKZCellRef* outCell) const {
    if (ref) {
      static constexpr uint32_t kConnect[4] = {kCellConnectWest, kCellConnectEast, kCellConnectNorth,
                                               kCellConnectSouth};
      static constexpr int32_t kDelta[4] = {-1, 1, -kN, kN};
      const uint32_t bits = *ref.cell;
      const int32_t i = ref.Index(), j = i + kDelta[dir];
      // Across a row's end west or east, above the first or below the last
      // row north or south, the neighbour lies in another field.
      const bool inside = dir < 2 ? (j & ~(kN - 1)) == (i & ~(kN - 1))
                                  : static_cast<uint32_t>(j) < static_cast<uint32_t>(TKZMoveField::kCellCount);
      if ((bits & kCellWalkable) && (bits & kConnect[dir]) && inside) {
        uint32_t* cell = ref.field->cells.get() + j;
        if (!(*cell & kCellTransit)) {
          outCell->field = ref.field;
          outCell->cell = cell;
          *out = NodeOfCell(*outCell);
          return true;
        }
      }
    }
    // Through copies, so that a walk's own node and cell never have their
    // addresses taken and stay in registers.
    TKZNode node;
    TKZCellRef reached;
    if (!StepFromCellAnyhow(ref, dir, &node, &reached)) return false;
    *out = node;
    *outCell = reached;
    return true;
  }
  // StepFromCell for every cell, out of line.
  bool StepFromCellAnyhow(TKZCellRef ref, int32_t dir, TKZNode* out, TKZCellRef* outCell) const;

 private:
  // One breadth-first ring step from out[ringBegin, ringEnd): appends the
  // next ring. Transit cells are passed through, not appended.
  void ExpandRing(std::vector<TKZCellRef>* out, size_t ringBegin, size_t ringEnd, bool openOnly);
  // Marks the sources, expands `steps` rings behind them in scratch_ and
  // returns where the last ring starts there; the marks stay.
  size_t ExpandSources(const TKZCellRef* sources, size_t count, int32_t steps, bool openOnly, size_t* sourceCount);
  void ExpandLimited(std::vector<TKZCellRef>* out, const TKZCellRef& start, const ReachParams& params, bool openOnly);
  // Flood marks: a listed cell is marked alone (the list clears it); a
  // transit cell passed through, which no list holds, is kept in marked_.
  static void Mark(const TKZCellRef& ref) { *ref.cell |= kCellFloodMark; }
  void MarkPassed(const TKZCellRef& ref) {
    *ref.cell |= kCellFloodMark;
    marked_.push_back(ref.cell);
  }
  // Clears the marks of list[first..] and of the cells passed through.
  void ClearMarks(const std::vector<TKZCellRef>& list, size_t first);
  bool StepDirection(const TKZNode& node, int32_t dir, TKZNode* out) const;
  // CellFitsCreatureSize for sizes above 0 (the cell by value, as above).
  bool CellFitsCreatureRings(TKZCellRef ref, int32_t size, uint32_t exclude, uint32_t include);
  bool DirectionFits(const TKZCellRef& centre, int32_t dir, uint32_t exclude, uint32_t include) const;

  void LinkField(TKZMoveField* field) const;
  void FreeRegions();

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t rowShift_ = 0;
  int32_t regionCount_ = 0;
  int32_t boundMaskX_ = -1;
  int32_t boundMaskZ_ = -1;
  TKZMoveRegion* regions_ = nullptr;
  int32_t fieldCount_ = 0;
  int32_t loading_ = 0;
  // Scratch lists of the grid algorithms, kept with their capacity.
  std::vector<uint32_t*> marked_;  // transit cells passed through
  std::vector<TKZCellRef> scratch_;
  std::unique_ptr<TKZMoveSearch> search_;
};
