/*
 * Keeps the grid's cells in fields made on demand and turns the raw walkable and link bits that
 * callers write into the derived connection, transit and mutual-link bits. Init lays out the
 * region array; a write then finds or creates its field, merges the attributes and re-derives the
 * cells around the change. While loading, writes leave the derived bits stale, and the last
 * EndLoading derives the whole grid in one pass. The path search holds pointers into the cells, so
 * it is finished before a write and destroyed before the regions go.
 */
#include "kz/Grid/KZMoveSystem.h"

#include <new>

#include "kz/Grid/KZMoveSearch.h"

namespace {

constexpr int32_t kN = TKZMoveField::kSize;

// The smallest power of two not below the value, with its exponent in shift: 5 gives 8 and 3,
// while 1 or less gives 1 and 0. The limit of 30 bits keeps the result inside a signed 32-bit
// integer.
int32_t RoundUpToPowerOfTwo(int32_t value, int32_t* shift) {
  int32_t result = 1;
  int32_t bits = 0;
  while (result < value && bits < 30) {
    result <<= 1;
    ++bits;
  }
  if (shift) *shift = bits;
  return result;
}

int32_t LinkLayerOf(uint32_t cell) { return static_cast<int32_t>((cell & kCellLinkLayerMask) >> kCellLinkLayerShift); }


// A walkable-neighbour test for transit candidacy: some direction with a
// link bit leads to an existing walkable cell.
bool IsTransitCandidate(const TKZCellRef& ref) {
  const uint32_t c = *ref.cell;
  // A walkable cell is never a candidate, so the two branches of DeriveCell cannot both apply to a
  // cell.
  if (c & kCellWalkable) return false;
  const TKZCellRef w = (c & kCellLinkWest) ? TKZMoveSystem::West(ref) : TKZCellRef();
  const TKZCellRef e = (c & kCellLinkEast) ? TKZMoveSystem::East(ref) : TKZCellRef();
  const TKZCellRef n = (c & kCellLinkNorth) ? TKZMoveSystem::North(ref) : TKZCellRef();
  const TKZCellRef s = (c & kCellLinkSouth) ? TKZMoveSystem::South(ref) : TKZCellRef();
  // Only this cell's own link bit is asked for, not the neighbour's facing one. DeriveCell tests
  // that separately, so a transit cell may end up with no connection at all.
  return (w && (*w.cell & kCellWalkable)) || (e && (*e.cell & kCellWalkable)) || (n && (*n.cell & kCellWalkable)) ||
         (s && (*s.cell & kCellWalkable));
}

// The stored link layer has seven bits, so the layer compared with it is cut to seven as well.
bool LinksBackTo(const TKZCellRef& partner, int32_t layer) {
  return (*partner.cell & kCellVerticalLink) != 0 && LinkLayerOf(*partner.cell) == (layer & 0x7F);
}

// A cell's bits with the attributes the mask names written in.
uint32_t MergeAttributes(uint32_t c, uint8_t mask, const TKZCellAttributes& a) {
  auto put = [&c](uint32_t bit, bool on) { c = on ? (c | bit) : (c & ~bit); };
  if (mask & kCellAttrLinks) {
    // Built from zero so that directions missing from linkBits are cleared in the cell. For
    // example, linkBits 0x11 with linkLayer 3 gives west, vertical link and layer 3: 0x11030000.
    uint32_t links = 0;
    if (a.linkBits & 0x01) links |= kCellLinkWest;
    if (a.linkBits & 0x02) links |= kCellLinkEast;
    if (a.linkBits & 0x04) links |= kCellLinkNorth;
    if (a.linkBits & 0x08) links |= kCellLinkSouth;
    if (a.linkBits & 0x10) links |= kCellVerticalLink;
    links |= (static_cast<uint32_t>(a.linkLayer) << kCellLinkLayerShift) & kCellLinkLayerMask;
    const uint32_t fieldMask = kCellLinkBits | kCellLinkLayerMask;
    if ((c & fieldMask) != links) c = (c & ~fieldMask) | links;
  }
  // Each attribute is written only when the mask names it; other bits of the cell, such as search
  // and flood marks, pass through unchanged.
  if (mask & kCellAttrFootprint) put(kCellFootprintBlocked, a.footprintBlocked != 0);
  if (mask & kCellAttrShallow) put(kCellShallowWater, a.shallowWater != 0);
  if (mask & kCellAttrDeep) put(kCellDeepWater, a.deepWater != 0);
  if (mask & kCellAttrWalkable) put(kCellWalkable, a.walkable != 0);
  if (mask & kCellAttrOpen) put(kCellOpen, a.open != 0);
  if (mask & kCellAttrCostly) put(kCellCostly, a.costly != 0);
  return c;
}

}  // namespace

// The cells start at zero, then the first and last row and column get the border bit. Corners are
// set twice, which changes nothing.
TKZMoveField::TKZMoveField() : cells(new uint32_t[kCellCount]()) {
  for (int32_t i = 0; i < kN; ++i) {
    cells[i] |= kCellFieldBorder;
    cells[(kN - 1) * kN + i] |= kCellFieldBorder;
    cells[i * kN] |= kCellFieldBorder;
    cells[i * kN + kN - 1] |= kCellFieldBorder;
  }
}

TKZMoveField* TKZMoveRegion::SearchField(int32_t layer) const {
  for (int32_t i = fields.GetCount() - 1; i >= 0; --i) {
    TKZMoveField* field = fields.GetField(i);
    if (field && field->layer == layer) return field;
  }
  return nullptr;
}

uint32_t* TKZMoveRegion::GetCell(const TKZNode& node, TKZMoveField** out) const {
  TKZMoveField* field = FindField(node.layer);
  if (out) *out = field;
  if (!field) return nullptr;
  // The low six bits of each coordinate give the place inside the field: node (70, 130) lies in
  // region (1, 2) at index 6 + 64 * 2 = 134. That this region is the node's own is not checked.
  return field->cells.get() + ((node.x & (kN - 1)) + kN * (node.z & (kN - 1)));
}

TKZMoveSystem::TKZMoveSystem() = default;

TKZMoveSystem::~TKZMoveSystem() { FreeRegions(); }

// The reference is good until the next FreeRegions, which Init also calls.
TKZMoveSearch& TKZMoveSystem::GetSearch() {
  if (!search_) search_ = std::make_unique<TKZMoveSearch>(this);
  return *search_;
}

void TKZMoveSystem::FreeRegions() {
  // The search keeps cell pointers into the fields.
  search_.reset();
  // On the first Init the pointer is still null, which delete[] accepts. Setting it to null
  // afterwards makes cell and region lookups answer nothing until new regions exist.
  delete[] regions_;
  regions_ = nullptr;
  regionCount_ = 0;
  fieldCount_ = 0;
}

int32_t TKZMoveSystem::Init(int32_t cellsX, int32_t cellsZ) {
  FreeRegions();
  // Cells are rounded up to whole regions, then to a power of two: 300 cells need 5 regions and
  // get 8, with a row shift of 3. Zero or negative sizes give one region.
  const int32_t wantX = cellsX > 0 ? (cellsX + kN - 1) / kN : 1;
  const int32_t wantZ = cellsZ > 0 ? (cellsZ + kN - 1) / kN : 1;
  width_ = RoundUpToPowerOfTwo(wantX, &rowShift_);
  height_ = RoundUpToPowerOfTwo(wantZ, nullptr);
  regionCount_ = width_ * height_;
  // The negative of a power of two has every bit set from that power upward, so one AND rejects
  // both ends. With width 8, region 8 and region -1 both leave bits set under -8, while 0 to 7
  // leave none.
  boundMaskX_ = -width_;
  boundMaskZ_ = -height_;
  regions_ = new TKZMoveRegion[regionCount_];
  for (int32_t z = 0; z < height_; ++z) {
    for (int32_t x = 0; x < width_; ++x) {
      TKZMoveRegion& r = regions_[x + (z << rowShift_)];
      r.owner = this;
      r.regionX = x;
      r.regionZ = z;
      // GetRegion needs the array, masks and row shift set above. It may return a region this loop
      // has not filled yet, which is fine since only its address is kept; at the grid's edge it
      // returns null.
      r.west = GetRegion(x - 1, z);
      r.east = GetRegion(x + 1, z);
      r.north = GetRegion(x, z - 1);
      r.south = GetRegion(x, z + 1);
    }
  }
  return 0;
}

TKZMoveRegion* TKZMoveSystem::GetRegion(int32_t regionX, int32_t regionZ) const {
  if (!regions_ || !IsInside(regionX, regionZ)) return nullptr;
  return &regions_[regionX + (regionZ << rowShift_)];
}

// The node must lie inside the grid, because the region index is not tested. A missing field still
// gives an empty reference.
TKZCellRef TKZMoveSystem::GetCellUnchecked(const TKZNode& node) const {
  TKZCellRef ref;
  TKZMoveRegion& region = regions_[(node.x >> 6) + ((node.z >> 6) << rowShift_)];
  ref.cell = region.GetCell(node, &ref.field);
  return ref;
}

// A node outside the grid or without a field reads as 0, so it counts as neither open nor
// walkable.
uint32_t TKZMoveSystem::ReadCell(const TKZNode& node) const {
  TKZCellRef ref;
  return GetCell(node, &ref) ? *ref.cell : 0;
}

// Sets only this field's own pointers. The neighbours' pointers back to it need a call for each of
// them.
void TKZMoveSystem::LinkField(TKZMoveField* field) const {
  TKZMoveRegion* region = field->region;
  field->west = region->west ? region->west->FindField(field->layer) : nullptr;
  field->east = region->east ? region->east->FindField(field->layer) : nullptr;
  field->north = region->north ? region->north->FindField(field->layer) : nullptr;
  field->south = region->south ? region->south->FindField(field->layer) : nullptr;
  field->up = region->FindField(field->layer + 1);
  field->down = region->FindField(field->layer - 1);
}

TKZMoveField* TKZMoveSystem::FindOrCreateField(TKZMoveRegion* region, int32_t layer) {
  if (TKZMoveField* field = region->FindField(layer)) return field;
  auto* field = new TKZMoveField();
  field->region = region;
  field->layer = layer;
  field->originX = region->regionX * kN;
  field->originZ = region->regionZ * kN;
  ++fieldCount_;
  // The field must be in the list before the linking below, since LinkField finds fields through
  // the region's list.
  region->fields.Add(field);
  field->Release();  // the list holds it
  if (layer == TKZNodeManager::kTerrainLayer) region->terrainField = field;
  // Noted after every addition, whatever the layer, because FindField takes its terrain shortcut
  // only while this count matches the list.
  region->terrainFieldListCount = region->fields.GetCount();
  LinkField(field);
  // Fields already present had null where the new one now lies; linking them again lets steps
  // cross the border both ways.
  for (TKZMoveField* other : {field->west, field->east, field->north, field->south, field->up, field->down}) {
    if (other) LinkField(other);
  }
  return field;
}

// Does not create a search when there is none, and changes nothing when the search is not paused.
void TKZMoveSystem::SettleSearch() {
  if (search_) search_->Finish();
}

void TKZMoveSystem::SetCellAttributes(const TKZNode& node, uint8_t mask, const TKZCellAttributes& a) {
  SettleSearch();
  TKZMoveRegion* region = GetRegion(node.x >> 6, node.z >> 6);
  if (!region) return;
  TKZMoveField* field = FindOrCreateField(region, node.layer);
  uint32_t* cell = field->cells.get() + ((node.x & (kN - 1)) + kN * (node.z & (kN - 1)));
  const uint32_t before = *cell;
  uint32_t c = before;
  TKZCellRef ref;
  ref.field = field;
  ref.cell = cell;
  // The partner a changed link leaves behind loses its mutual link too
  // (while loading nothing propagates: the rebuild at the end derives all).
  const TKZCellRef oldPartner = loading_ == 0 ? LinkPartner(ref) : TKZCellRef();
  c = MergeAttributes(c, mask, a);
  *cell = c;
  // Open, water, footprint and costly bits feed no derived bit, so a write that changes only those
  // ends here.
  const uint32_t changed = (before ^ c) & (kCellWalkable | kCellLinkBits);
  if (!changed || loading_ != 0) return;
  PropagateCellChange(ref);
  // PropagateCellChange follows the link as it is now, so a partner that was left behind has to be
  // derived separately.
  if (oldPartner && oldPartner.cell != LinkPartner(ref).cell) DeriveCell(oldPartner);
}

void TKZMoveSystem::SetCellAttributes8x8(const TKZNode& origin, uint8_t mask, const TKZCellAttributes attributes[64]) {
  // Outside loading each write must propagate, and an unaligned block may cross fields: from x =
  // 60 it covers 60 to 67, past the border at 64, while from 56 it ends at 63.
  if (loading_ == 0 || (origin.x & 7) != 0 || (origin.z & 7) != 0) {
    for (int32_t i = 0; i < 64; ++i)
      SetCellAttributes(TKZNode{origin.x + (i & 7), origin.z + (i >> 3), origin.layer}, mask, attributes[i]);
    return;
  }
  // While loading a write neither propagates nor looks at the link partner,
  // and an aligned block lies in one field: find it once.
  SettleSearch();
  TKZMoveRegion* region = GetRegion(origin.x >> 6, origin.z >> 6);
  if (!region) return;
  TKZMoveField* field = FindOrCreateField(region, origin.layer);
  uint32_t* cells = field->cells.get() + ((origin.x & (kN - 1)) + kN * (origin.z & (kN - 1)));
  for (int32_t i = 0; i < 64; ++i) {
    // Rows of the block are 8 apart in the attributes but 64 apart in the field: i = 13 is column
    // 5 of row 1, cell offset 69.
    uint32_t& cell = cells[(i & 7) + kN * (i >> 3)];
    cell = MergeAttributes(cell, mask, attributes[i]);
  }
}

void TKZMoveSystem::SetCellOpen(const TKZNode& node, bool open) {
  SettleSearch();
  TKZMoveRegion* region = GetRegion(node.x >> 6, node.z >> 6);
  if (!region) return;
  TKZMoveField* field = FindOrCreateField(region, node.layer);
  uint32_t& cell = field->cells[(node.x & (kN - 1)) + kN * (node.z & (kN - 1))];
  // The open bit takes no part in deriving, so nothing is propagated.
  cell = open ? (cell | kCellOpen) : (cell & ~kCellOpen);
}

// Writes from out[0], so the caller needs room for five nodes. It reads derived bits, which lag
// behind writes made while loading.
int32_t TKZMoveSystem::CollectConnectedNodes(TKZNode* out, const TKZNode& node) const {
  TKZCellRef ref;
  if (!GetCell(node, &ref)) return 0;
  const uint32_t c = *ref.cell;
  int32_t n = 0;
  if (c & kCellConnectWest) out[n++] = TKZNode{node.x - 1, node.z, node.layer};
  if (c & kCellConnectEast) out[n++] = TKZNode{node.x + 1, node.z, node.layer};
  if (c & kCellConnectNorth) out[n++] = TKZNode{node.x, node.z - 1, node.layer};
  if (c & kCellConnectSouth) out[n++] = TKZNode{node.x, node.z + 1, node.layer};
  if (c & kCellMutualLink) out[n++] = TKZNode{node.x, node.z, LinkLayerOf(c)};
  return n;
}

// Loading calls nest: only the one that brings the count to zero rebuilds, and a call without a
// matching BeginLoading is ignored.
void TKZMoveSystem::EndLoading() {
  if (loading_ <= 0) return;
  if (--loading_ == 0) RebuildAllConnections();
}

// The partner is the cell at the same index in the same region, on the layer the link names.
// Whether it links back is not tested here.
TKZCellRef TKZMoveSystem::LinkPartner(const TKZCellRef& ref) {
  if (!(*ref.cell & kCellVerticalLink)) return TKZCellRef();
  return TKZMoveSystem::CellAt(ref.field->region->FindField(LinkLayerOf(*ref.cell)), ref.Index());
}

// Clears the derived bits and builds them again from walkable and link bits alone, so neighbours
// may be derived in any order. A cell that is neither walkable nor a transit candidate ends with
// none of them.
void TKZMoveSystem::DeriveCell(const TKZCellRef& ref) {
  uint32_t c = *ref.cell & ~(kCellConnectWest | kCellConnectNorth | kCellConnectEast | kCellConnectSouth |
                              kCellMutualLink | kCellTransit);
  struct Dir {
    uint32_t link, facing, connect;
    TKZCellRef (*step)(const TKZCellRef&);
  };
  static constexpr Dir kDirs[4] = {{kCellLinkWest, kCellLinkEast, kCellConnectWest, &TKZMoveSystem::West},
                                   {kCellLinkEast, kCellLinkWest, kCellConnectEast, &TKZMoveSystem::East},
                                   {kCellLinkNorth, kCellLinkSouth, kCellConnectNorth, &TKZMoveSystem::North},
                                   {kCellLinkSouth, kCellLinkNorth, kCellConnectSouth, &TKZMoveSystem::South}};
  const int32_t layer = ref.field->layer;
  if (c & kCellWalkable) {
    for (const Dir& d : kDirs) {
      if (!(c & d.link)) continue;
      const TKZCellRef n = d.step(ref);
      // Both cells must link to each other. The neighbour need not be walkable, so a connection
      // may lead into a transit cell.
      if (n && (*n.cell & d.facing)) c |= d.connect;
    }
    const TKZCellRef partner = LinkPartner(ref);
    // Candidacy is worked out afresh because the partner's own transit bit may still be stale. Two
    // walkable cells linked vertically get no mutual link, since a walkable partner is no
    // candidate.
    if (partner && IsTransitCandidate(partner) && LinksBackTo(partner, layer)) c |= kCellMutualLink;
  } else if (IsTransitCandidate(ref)) {
    c |= kCellTransit;
    for (const Dir& d : kDirs) {
      if (!(c & d.link)) continue;
      const TKZCellRef n = d.step(ref);
      // Unlike a walkable cell, a transit cell connects only to walkable neighbours, so two
      // transit cells side by side never connect.
      if (n && (*n.cell & kCellWalkable) && (*n.cell & d.facing)) c |= d.connect;
    }
    const TKZCellRef partner = LinkPartner(ref);
    if (partner && (*partner.cell & kCellWalkable) && LinksBackTo(partner, layer)) c |= kCellMutualLink;
  }
  *ref.cell = c;
}

// A change of the walkable bit can alter whether a neighbour is a transit candidate, and with it
// the mutual link of that neighbour's partner on another layer. That is why the partners of the
// neighbours are derived too, not just the cell's own.
void TKZMoveSystem::PropagateCellChange(const TKZCellRef& ref) {
  DeriveCell(ref);
  if (const TKZCellRef p = LinkPartner(ref)) DeriveCell(p);
  for (auto step : {&West, &East, &North, &South}) {
    const TKZCellRef n = step(ref);
    if (!n) continue;
    DeriveCell(n);
    for (auto onward : {&West, &East, &North, &South}) {
      if (const TKZCellRef o = onward(n)) DeriveCell(o);
    }
    if (const TKZCellRef p = LinkPartner(n)) DeriveCell(p);
  }
}

void TKZMoveSystem::RebuildAllConnections() {
  // These must stay the same bits that DeriveCell clears, or the short way below would give a
  // different result.
  constexpr uint32_t kDerived =
      kCellConnectWest | kCellConnectNorth | kCellConnectEast | kCellConnectSouth | kCellMutualLink | kCellTransit;
  for (int32_t r = 0; r < regionCount_; ++r) {
    const TKZMoveFieldList& list = regions_[r].fields;
    for (int32_t f = 0; f < list.GetCount(); ++f) {
      TKZMoveField* field = list.GetField(f);
      uint32_t* cells = field->cells.get();
      for (int32_t i = 0; i < TKZMoveField::kCellCount; ++i) {
        // Deriving reads only link and walkable bits, which it never writes,
        // so the order is free. A walkable cell off the field's border and
        // without a vertical link has its four neighbours in this field and
        // no partner: DeriveCell's result without the cell-reference steps.
        uint32_t* p = cells + i;
        const uint32_t c = *p;
        const int32_t x = i & (kN - 1);
        // Cells that are not walkable may be transit cells and also take the full way. Index 130
        // is column 2 of row 2 and may take the short one; index 128, in column 0, may not.
        if ((c & (kCellWalkable | kCellVerticalLink)) != kCellWalkable || x == 0 || x == kN - 1 || i < kN ||
            i >= kN * (kN - 1)) {
          DeriveCell(TKZMoveSystem::CellAt(field, i));
          continue;
        }
        uint32_t d = c & ~kDerived;
        // With the border cells gone, the offsets of 1 and kN stay inside this field's array.
        if ((c & kCellLinkWest) && (p[-1] & kCellLinkEast)) d |= kCellConnectWest;
        if ((c & kCellLinkEast) && (p[1] & kCellLinkWest)) d |= kCellConnectEast;
        if ((c & kCellLinkNorth) && (p[-kN] & kCellLinkSouth)) d |= kCellConnectNorth;
        if ((c & kCellLinkSouth) && (p[kN] & kCellLinkNorth)) d |= kCellConnectSouth;
        *p = d;
      }
    }
  }
}
