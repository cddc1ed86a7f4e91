// Fit tests and breadth-first floods on the move system's cells.
#include "kz/Grid/KZMoveSystem.h"

#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveRing.h"

#include <cstdint>

namespace {

using StepFn = TKZCellRef (*)(const TKZCellRef&);
// West, east, north, south with the connect bits each way.
struct Dir {
  StepFn step;
  // The bit on the cell being left.
  uint32_t connect;
  // The opposite bit, on the neighbour, for the way back.
  uint32_t facing;
};
// The position in this table is the `dir` number that DirectionFits and StepFromCellAnyhow take,
// and kOrder in CollectWalkNeighbours indexes it too, so the order must not change alone.
const Dir kDirs[4] = {{&TKZMoveSystem::West, kCellConnectWest, kCellConnectEast},
                      {&TKZMoveSystem::East, kCellConnectEast, kCellConnectWest},
                      {&TKZMoveSystem::North, kCellConnectNorth, kCellConnectSouth},
                      {&TKZMoveSystem::South, kCellConnectSouth, kCellConnectNorth}};

// The neighbour that the walk may enter from `ref` that way: interior cells
// read the neighbour's facing connect bit, border cells their own bit.
TKZCellRef Connected(const TKZCellRef& ref, const Dir& d) {
  const bool border = (*ref.cell & kCellFieldBorder) != 0;
  if (border && !(*ref.cell & d.connect)) return TKZCellRef();
  const TKZCellRef n = d.step(ref);
  if (!n) return n;
  if (!border && !(*n.cell & d.facing)) return TKZCellRef();
  return n;
}

bool Passes(const TKZCellRef& ref, uint32_t exclude, uint32_t include) {
  return CellPassesMasks(*ref.cell, exclude, include);
}

}  // namespace

// Must run while the list still holds the flood's cells, so callers clear the marks before they
// trim or empty it. A mark left behind would make later floods treat the cell as visited.
void TKZMoveSystem::ClearMarks(const std::vector<TKZCellRef>& list, size_t first) {
  for (size_t i = first; i < list.size(); ++i) *list[i].cell &= ~kCellFloodMark;
  // Transit cells that a flood entered are never appended to the list, so their marks are cleared
  // through marked_.
  for (uint32_t* cell : marked_) *cell &= ~kCellFloodMark;
  marked_.clear();
}

// Reads the ring in [ringBegin, ringEnd) of `out` and appends the next ring behind it. The cells
// of earlier rings must already carry the flood mark, or they would be entered again.
void TKZMoveSystem::ExpandRing(std::vector<TKZCellRef>* out, size_t ringBegin, size_t ringEnd, bool openOnly) {
  // Every cell entered is appended unless it is a transit cell.
  auto enter = [&](const TKZCellRef& n) {
    // The mark is set on entry, so a cell reached from two sides is appended once.
    if (!n || (*n.cell & kCellFloodMark)) return false;
    if (!(*n.cell & kCellTransit)) {
      if (openOnly && !(*n.cell & kCellOpen)) return false;
      Mark(n);
    } else {
      MarkPassed(n);
    }
    return true;
  };
  // A connected neighbour: entered and appended, or a transit cell reached
  // horizontally, passed through to its mutual link only.
  auto reach = [&](const TKZCellRef& n) {
    if (!enter(n)) return;
    if (!(*n.cell & kCellTransit)) {
      out->push_back(n);
      return;
    }
    if (*n.cell & kCellMutualLink) {
      // The neighbour and its link partner together cost one step. A partner that is itself a
      // transit cell is not followed.
      const TKZCellRef p = LinkPartner(n);
      if (p && !(*p.cell & kCellTransit) && enter(p)) out->push_back(p);
    }
  };
  for (size_t k = ringBegin; k < ringEnd; ++k) {
    // A copy, since push_back may reallocate `out` while this cell is in use.
    const TKZCellRef cell = (*out)[k];
    const uint32_t c = *cell.cell;
    // A cell that cannot be stood on stays in the output, but the flood does not go on from it.
    if (!MoveCellStandable(c)) continue;
    // The connected neighbours west, east, north, south.
    TKZCellRef around[4];
    int32_t count = 0;
    if (!(c & kCellFieldBorder)) {
      // Inside the field: the four neighbours are in it, connected when
      // their facing connect bit is set; cells marked already are left out.
      uint32_t* const at = cell.cell;
      constexpr uint32_t kMark = kCellFloodMark;
      // One masked compare asks two things: the facing connect bit is set and the flood mark is
      // clear. The raw offsets stay inside the field only because border cells take the other
      // branch.
      if ((at[-1] & (kCellConnectEast | kMark)) == kCellConnectEast) around[count++] = TKZCellRef{cell.field, at - 1};
      if ((at[1] & (kCellConnectWest | kMark)) == kCellConnectWest) around[count++] = TKZCellRef{cell.field, at + 1};
      if ((at[-kN] & (kCellConnectSouth | kMark)) == kCellConnectSouth)
        around[count++] = TKZCellRef{cell.field, at - kN};
      if ((at[kN] & (kCellConnectNorth | kMark)) == kCellConnectNorth)
        around[count++] = TKZCellRef{cell.field, at + kN};
    } else {
      // A border cell reads its own connect bits.
      if ((c & kCellConnectWest) && (around[count] = West(cell))) ++count;
      // The slot is written first and counted only if the step found a cell, so an empty result is
      // overwritten by the next direction. Marks are not tested here; enter() turns marked cells
      // away.
      if ((c & kCellConnectEast) && (around[count] = East(cell))) ++count;
      if ((c & kCellConnectNorth) && (around[count] = North(cell))) ++count;
      if ((c & kCellConnectSouth) && (around[count] = South(cell))) ++count;
    }
    for (int32_t i = 0; i < count; ++i) reach(around[i]);
    // The cell's own link is an extra way out, and its partner joins the same ring as the
    // horizontal neighbours.
    if (c & kCellMutualLink) {
      const TKZCellRef p = LinkPartner(cell);
      if (!enter(p)) continue;
      if (!(*p.cell & kCellTransit)) {
        out->push_back(p);
        continue;
      }
      // A transit partner reached through the link: its horizontal connections.
      for (const Dir& d : kDirs) {
        const TKZCellRef n = Connected(p, d);
        if (n && !(*n.cell & kCellTransit) && enter(n)) out->push_back(n);
      }
    }
  }
}

// Appends to `out` and leaves earlier contents alone. On open ground without links, ring k has 4k
// cells, so 2 steps add 1 + 4 + 8 = 13, the start included; 0 steps add just the start.
void TKZMoveSystem::ExpandFromCell(const TKZCellRef& start, std::vector<TKZCellRef>* out, int32_t steps) {
  if (!start || !MoveCellStandable(*start.cell)) return;
  const size_t first = out->size();
  out->push_back(start);
  Mark(start);
  size_t begin = first;
  for (int32_t s = 0; s < steps; ++s) {
    const size_t end = out->size();
    if (begin == end) break;
    ExpandRing(out, begin, end, false);
    begin = end;
  }
  ClearMarks(*out, first);
}

void TKZMoveSystem::ExpandFromCellLimited(std::vector<TKZCellRef>* out, const TKZCellRef& start,
                                          const ReachParams& params) {
  ExpandLimited(out, start, params, true);
}

void TKZMoveSystem::ExpandLimited(std::vector<TKZCellRef>* out, const TKZCellRef& start, const ReachParams& params,
                                  bool openOnly) {
  if (!start) return;
  const uint32_t c = *start.cell;
  // skipBlocked is tested on the start only; ExpandRing does not get it.
  if (!MoveCellStandable(c) || (openOnly && !(c & kCellOpen)) ||
      (params.skipBlocked && (c & kCellFootprintBlocked)))
    return;
  const size_t first = out->size();
  out->push_back(start);
  Mark(start);
  // Rings 0 .. innerRings - 2 are dropped afterwards: where ring
  // innerRings - 1 starts (the whole output when the flood ends before it).
  const int32_t keepFrom = params.innerRings >= 2 ? params.innerRings - 1 : 0;
  size_t cut = keepFrom == 0 ? first : SIZE_MAX;
  size_t begin = first;
  for (int32_t s = 0; s < params.steps; ++s) {
    const size_t end = out->size();
    if (begin == end) break;
    ExpandRing(out, begin, end, openOnly);
    // With innerRings 3, keepFrom is 2: at s = 1 `end` is where ring 2 begins, so rings 0 and 1
    // go, 5 cells on open ground. Values 0 and 1 drop nothing.
    if (s + 1 == keepFrom) cut = end;
    begin = end;
  }
  // Before the erase, because the dropped cells carry marks as well.
  ClearMarks(*out, first);
  if (cut == SIZE_MAX) cut = out->size();
  if (cut > first)
    out->erase(out->begin() + static_cast<std::ptrdiff_t>(first), out->begin() + static_cast<std::ptrdiff_t>(cut));
}

void TKZMoveSystem::CollectReachableNodes(const TKZNode& node, std::vector<TKZNode>* out, const ReachParams& params) {
  TKZCellRef ref;
  if (!GetCell(node, &ref)) return;
  // scratch_ is shared by several methods of this class, so none of them may be called while
  // another still needs its contents.
  scratch_.clear();
  ExpandFromCellLimited(&scratch_, ref, params);
  for (const TKZCellRef& cell : scratch_) out->push_back(NodeOfCell(cell));
  scratch_.clear();
}

// Looks for one passing cell that way, in three places: the neighbour, the link partner of a
// transit neighbour, and the neighbour of the centre's own link partner. The connection is read
// from the far cell's facing bit, for border cells too.
bool TKZMoveSystem::DirectionFits(const TKZCellRef& centre, int32_t dir, uint32_t exclude, uint32_t include) const {
  const Dir& d = kDirs[dir];
  const TKZCellRef n = d.step(centre);
  if (n && (*n.cell & d.facing)) {
    if (!(*n.cell & kCellTransit) && Passes(n, exclude, include)) return true;
    if ((*n.cell & (kCellTransit | kCellMutualLink)) == (kCellTransit | kCellMutualLink)) {
      const TKZCellRef p = LinkPartner(n);
      if (p && Passes(p, exclude, include)) return true;
    }
  }
  if (*centre.cell & kCellMutualLink) {
    const TKZCellRef p = LinkPartner(centre);
    const TKZCellRef pn = p ? d.step(p) : TKZCellRef();
    if (pn && (*pn.cell & d.facing) && !(*pn.cell & kCellTransit) && Passes(pn, exclude, include)) return true;
  }
  return false;
}

bool TKZMoveSystem::CellFitsCreatureRings(TKZCellRef ref, int32_t size, uint32_t exclude, uint32_t include) {
  if (!ref) return false;
  size = size < 0 ? 0 : (size > kMaxCreatureSize ? kMaxCreatureSize : size);
  // Size 1 needs no flood: the cell itself and something passing in each of the four directions.
  if (size == 1) {
    if (!Passes(ref, exclude, include)) return false;
    for (int32_t dir = 0; dir < 4; ++dir) {
      if (!DirectionFits(ref, dir, exclude, include)) return false;
    }
    return true;
  }
  if (!MoveCellStandable(*ref.cell) || !Passes(ref, exclude, include)) return false;
  if (size == 0) return true;
  scratch_.clear();
  scratch_.push_back(ref);
  Mark(ref);
  bool fits = true;
  if (size == 2) {
    size_t begin = 0;
    for (int32_t s = 0; s < 2; ++s) {
      const size_t end = scratch_.size();
      ExpandRing(&scratch_, begin, end, false);
      begin = end;
    }
    int32_t count = 0;
    for (const TKZCellRef& c : scratch_) count += Passes(c, exclude, include) ? 1 : 0;
    // 13 is the full diamond of two rings, 1 + 4 + 8. Only the total counts, so cells gained
    // through links can make up for missing ones.
    fits = count >= 13;
  } else {
    size_t begin = 0;
    for (int32_t k = 1; k <= size && fits; ++k) {
      const size_t end = scratch_.size();
      ExpandRing(&scratch_, begin, end, false);
      // From size 3 on the shape must be exact: rings of 4, 8, 12 and so on. A missing cell fails
      // the test, and so does an extra one gained through a link.
      if (scratch_.size() - end != static_cast<size_t>(4 * k)) fits = false;
      for (size_t i = end; fits && i < scratch_.size(); ++i) fits = Passes(scratch_[i], exclude, include);
      begin = end;
    }
  }
  // A failed fit only ends the loops above, so the marks are cleared on that path as well.
  ClearMarks(scratch_, 0);
  scratch_.clear();
  return fits;
}

bool TKZMoveSystem::NodeFitsCreatureSize(const TKZNode& node, int32_t size, uint32_t exclude, uint32_t include) {
  TKZCellRef ref;
  return GetCell(node, &ref) && CellFitsCreatureSize(ref, size, exclude, include);
}

bool TKZMoveSystem::AreNodesOpen(uint32_t exclude, uint32_t include, const TKZNode* nodes, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) {
    TKZCellRef ref;
    // A node without a cell does not count against the result, and an empty array gives true.
    if (GetCell(nodes[i], &ref) && !Passes(ref, exclude, include)) return false;
  }
  return true;
}

void TKZMoveSystem::MarkCellMarkA(const TKZNode& node) {
  TKZCellRef ref;
  SettleSearch();
  if (GetCell(node, &ref)) *ref.cell |= kCellMarkA;
}

bool TKZMoveSystem::StepDirection(const TKZNode& node, int32_t dir, TKZNode* out) const {
  TKZCellRef ref, reached;
  return GetCell(node, &ref) && StepFromCellAnyhow(ref, dir, out, &reached);
}

// Unlike the floods, reads the connect bit of the cell being left, in the field's interior too.
// `out` and `outCell` are written only on success.
bool TKZMoveSystem::StepFromCellAnyhow(TKZCellRef ref, int32_t dir, TKZNode* out, TKZCellRef* outCell) const {
  if (!ref || !(*ref.cell & kCellWalkable)) return false;
  const Dir& d = kDirs[dir];
  auto reach = [&](const TKZCellRef& cell) {
    *out = NodeOfCell(cell);
    *outCell = cell;
    return true;
  };
  if (*ref.cell & d.connect) {
    const TKZCellRef n = d.step(ref);
    if (n && !(*n.cell & kCellTransit)) return reach(n);
    if (n && (*n.cell & kCellMutualLink)) {
      if (const TKZCellRef p = LinkPartner(n)) return reach(p);
    }
  }
  // Reached also when the direct way ends at a transit cell without a usable link.
  if (*ref.cell & kCellMutualLink) {
    const TKZCellRef p = LinkPartner(ref);
    if (p && (*p.cell & kCellTransit) && (*p.cell & d.connect)) {
      if (const TKZCellRef pn = d.step(p)) return reach(pn);
    }
  }
  return false;
}

void TKZMoveSystem::CollectWalkNeighbours(const TKZCellRef& ref, TKZNodeList* out) {
  if (!ref || !(*ref.cell & kCellWalkable)) return;
  // West, east, south, north.
  static constexpr int32_t kOrder[4] = {0, 1, 3, 2};
  for (int32_t k : kOrder) {
    const Dir& d = kDirs[k];
    if (!(*ref.cell & d.connect)) continue;
    const TKZCellRef n = d.step(ref);
    if (!n) continue;
    if (!(*n.cell & kCellTransit)) {
      out->Add(NodeOfCell(n));
    } else if (*n.cell & kCellMutualLink) {
      if (const TKZCellRef p = LinkPartner(n)) out->Add(NodeOfCell(p));
    }
  }
  // The own link matters only if the partner is a transit cell; a partner of another kind is not
  // added as a neighbour.
  if (!(*ref.cell & kCellMutualLink)) return;
  const TKZCellRef p = LinkPartner(ref);
  if (!p || !(*p.cell & kCellTransit)) return;
  for (const Dir& d : kDirs) {
    if (!(*p.cell & d.connect)) continue;
    // Ways through the link can lead to a node already listed above, hence AddUnique here.
    if (const TKZCellRef n = d.step(p)) out->AddUnique(NodeOfCell(n));
  }
}

// Leaves the flood in scratch_ with its marks set, so the caller must copy what it needs, then
// call ClearMarks and empty scratch_. Returns the index where the last ring starts: for one source
// and 2 steps on open ground scratch_ grows 1, 5, 13 and the result is 5.
size_t TKZMoveSystem::ExpandSources(const TKZCellRef* sources, size_t count, int32_t steps, bool openOnly,
                                    size_t* sourceCount) {
  scratch_.clear();
  for (size_t i = 0; i < count; ++i) {
    // The mark also removes repeated sources, so sourceCount can be less than `count`.
    if (!sources[i] || (*sources[i].cell & kCellFloodMark)) continue;
    Mark(sources[i]);
    scratch_.push_back(sources[i]);
  }
  *sourceCount = scratch_.size();
  size_t begin = 0;
  size_t last = scratch_.size();
  for (int32_t s = 0; s < steps; ++s) {
    const size_t end = scratch_.size();
    ExpandRing(&scratch_, begin, end, openOnly);
    // There is no early exit: once the flood has died out, `last` reaches the end of scratch_ and
    // the outer ring is empty, not an earlier ring.
    last = end;
    begin = end;
  }
  return last;
}

int32_t TKZMoveSystem::RingOfInsideCell(const TKZCellRef& source, TKZCellRef out[4]) const {
  return ReadInsideCellRing(source.field, source.cell, out);
}

bool TKZMoveSystem::ExpandInsideCellOnce(const TKZCellRef& source, std::vector<TKZCellRef>* out) {
  TKZCellRef ring[4];
  const int32_t count = RingOfInsideCell(source, ring);
  // A negative count means the direct read was not possible; `out` is untouched and the caller
  // runs the full flood.
  if (count < 0) return false;
  out->insert(out->end(), ring, ring + count);
  return true;
}

void TKZMoveSystem::ExpandCells(const std::vector<TKZCellRef>& sources, int32_t steps, std::vector<TKZCellRef>* out) {
  if (steps <= 0) return;
  // The commonest flood, a one-cell footprint's ring, reads the neighbours
  // directly when it can.
  if (steps == 1 && sources.size() == 1 && ExpandInsideCellOnce(sources[0], out)) return;
  size_t first = 0;
  ExpandSources(sources.data(), sources.size(), steps, false, &first);
  // Starts behind the sources, so they are not part of the result.
  out->insert(out->end(), scratch_.begin() + static_cast<std::ptrdiff_t>(first), scratch_.end());
  ClearMarks(scratch_, 0);
  scratch_.clear();
}

void TKZMoveSystem::ExpandCellsOuterRing(const std::vector<TKZCellRef>& sources, int32_t steps,
                                         std::vector<TKZCellRef>* out) {
  size_t first = 0;
  const size_t last = ExpandSources(sources.data(), sources.size(), steps, false, &first);
  // Replaces the contents of `out`; with 0 steps or fewer it ends up empty.
  out->clear();
  if (steps > 0) out->assign(scratch_.begin() + static_cast<std::ptrdiff_t>(last), scratch_.end());
  ClearMarks(scratch_, 0);
  scratch_.clear();
}

void TKZMoveSystem::ExpandRingAroundCell(const TKZCellRef& cell, int32_t steps, std::vector<TKZCellRef>* out) {
  // Here `out` keeps its old contents when there are no steps, unlike in ExpandCellsOuterRing.
  if (steps <= 0) return;
  size_t first = 0;
  const size_t last = ExpandSources(&cell, 1, steps, false, &first);
  out->assign(scratch_.begin() + static_cast<std::ptrdiff_t>(last), scratch_.end());
  ClearMarks(scratch_, 0);
  scratch_.clear();
}

int32_t TKZMoveSystem::ExpandCellsOpen(const std::vector<TKZCellRef>& sources, int32_t steps,
                                       std::vector<TKZCellRef>* out) {
  size_t first = 0;
  // The open test applies to cells the flood enters, not to the sources.
  ExpandSources(sources.data(), sources.size(), steps, true, &first);
  out->insert(out->end(), scratch_.begin() + static_cast<std::ptrdiff_t>(first), scratch_.end());
  ClearMarks(scratch_, 0);
  scratch_.clear();
  // Counts everything in `out`, including what it held before the call.
  return static_cast<int32_t>(out->size());
}

void TKZMoveSystem::CollectNodesAround(const ReachParams& params, const TKZNode& node, std::vector<TKZNode>* out) {
  TKZCellRef ref;
  if (!GetCell(node, &ref)) return;
  std::vector<TKZCellRef> cells;
  // innerRings 0 takes the plain flood, which does not look at skipBlocked. A value of 1 also
  // keeps all rings but applies that test to the start.
  if (params.innerRings == 0) {
    ExpandFromCell(ref, &cells, params.steps);
  } else {
    ExpandLimited(&cells, ref, params, false);
  }
  for (const TKZCellRef& c : cells) out->push_back(NodeOfCell(c));
}
