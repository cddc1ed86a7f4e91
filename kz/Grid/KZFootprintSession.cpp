#include "kz/Grid/KZFootprintSession.h"

#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZMoveRing.h"
#include "kz/Grid/KZMoveSearch.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kFootprintBits = kCellMarkA | kCellFootprintBlocked | kCellCostly | kCellMarkB;

struct VisitContext {
  TKZFootPrintSessionControler* session;
  const TKZFootprintRequest* request;
};

bool FilterSkips(const TKZFootprintOwnerFilter& filter, TKZLocalEntity* entity) {
  for (int32_t i = 0; i < filter.count && filter.classIds; ++i)
    if (entity->IsKindOf(filter.classIds[i])) return true;
  if (filter.heightLimit != std::numeric_limits<float>::infinity()) {
    // The limit is a height in the world: an entity whose top lies below it
    // is left out; one without an extent is not.
    float lowest = 0.0f, highest = 0.0f;
    if (entity->GetVerticalExtent(&lowest, &highest) && highest < filter.heightLimit) return true;
  }
  return false;
}

void VisitEntity(TKZLocalEntity* entity, void* user, bool*) {
  VisitContext& context = *static_cast<VisitContext*>(user);
  if (context.request->filter && FilterSkips(*context.request->filter, entity)) return;
  entity->MarkFootprint(context.session, *context.request);
}

}  // namespace

TKZFootPrintSessionControler::~TKZFootPrintSessionControler() = default;

[[gnu::always_inline]] inline void TKZFootPrintSessionControler::MarkSettled(const TKZCellRef& cell, uint32_t bit) {
  if (!(*cell.cell & kCellListed)) {
    touched.Add(cell);
    *cell.cell |= kCellListed;
  }
  *cell.cell |= bit;
}

void TKZFootPrintSessionControler::Mark(const TKZCellRef& cell, uint32_t bit) {
  bool settled = false;
  Mark(cell, bit, &settled);
}

// Inlined into every marking loop: a call per cell would cost more than the
// marking.
[[gnu::always_inline]] inline void TKZFootPrintSessionControler::Mark(const TKZCellRef& cell, uint32_t bit,
                                                                      bool* settled) {
  if (!cell) return;
  // The move search is settled before the first cell of a run changes:
  // nothing within the run starts another.
  if (!*settled) {
    if (moveSystem) moveSystem->SettleSearch();
    *settled = true;
  }
  MarkSettled(cell, bit);
}

void TKZFootPrintSessionControler::MarkList(const TKZCellRef* cells, int32_t count, uint32_t bit) {
  bool settled = false;
  for (int32_t i = 0; i < count; ++i) Mark(cells[i], bit, &settled);
}

void TKZFootPrintSessionControler::MarkList(const TKZMoveNodeList& cells, uint32_t bit) {
  if (cells.GetCount() > 0) MarkList(&cells.cells[0], cells.GetCount(), bit);
}

void TKZFootPrintSessionControler::MarkGrown(const TKZCellRef& from, const TKZCellRef* cells, int32_t count,
                                             int32_t rings, uint32_t bit) {
  if (rings <= 0 || !moveSystem) return;
  // A one-cell footprint's ring is read directly when it can be, as
  // ExpandCells would read it first; else the flood grows the cells.
  TKZCellRef ring[4];
  const TKZCellRef* grown = ring;
  int32_t grownCount = -1;
  if (cells) {
    if (count == 0) return;
    if (rings == 1 && count == 1) grownCount = ReadInsideCellRing(cells[0].field, cells[0].cell, ring);
    if (grownCount < 0) {
      grown_.clear();
      sources_.assign(cells, cells + count);
      moveSystem->ExpandCells(sources_, rings, &grown_);
    }
  } else {
    if (!from) return;
    grown_.clear();
    moveSystem->ExpandFromCell(from, &grown_, rings);
  }
  if (grownCount < 0) {
    grown = grown_.data();
    grownCount = static_cast<int32_t>(grown_.size());
  }
  bool settled = false;
  for (int32_t i = 0; i < grownCount; ++i) Mark(grown[i], bit, &settled);
}

// A one-cell footprint with one ring, the common case: the cell and its
// ring in one run, as the list and the grown cells would mark them, when the
// ring reads in place; false, with nothing marked, when the flood grows it.
// The cell comes as its two halves, kept in registers: a cell written to
// memory in halves and read back in one load waits for both stores.
[[gnu::always_inline]] inline bool TKZFootPrintSessionControler::MarkCellAndRing(TKZMoveField* field, uint32_t* at,
                                                                                  uint32_t bit) {
  const int32_t ring = InsideCellRingBits(at);
  if (ring < 0) return false;
  if (!at) return true;  // no cell, no ring: nothing to mark
  // As a run of Mark: settled before the first cell, then each cell and the
  // ring's west, east, north and south, written out.
  if (moveSystem) moveSystem->SettleSearch();
  MarkSettled(TKZCellRef{field, at}, bit);
  if (ring & 1) MarkSettled(TKZCellRef{field, at + kRingCellOffsets[0]}, bit);
  if (ring & 2) MarkSettled(TKZCellRef{field, at + kRingCellOffsets[1]}, bit);
  if (ring & 4) MarkSettled(TKZCellRef{field, at + kRingCellOffsets[2]}, bit);
  if (ring & 8) MarkSettled(TKZCellRef{field, at + kRingCellOffsets[3]}, bit);
  return true;
}

void TKZFootPrintSessionControler::MarkRings(const TKZCellRef* cells, int32_t count, int32_t rings, uint32_t bit) {
  if (rings == 1 && count == 1 && moveSystem && MarkCellAndRing(cells[0].field, cells[0].cell, bit)) return;
  MarkList(cells, count, bit);
  MarkGrown(TKZCellRef(), cells, count, rings, bit);
}

void TKZFootPrintSessionControler::MarkOneCellRings(TKZMoveField* field, uint32_t* at, int32_t rings,
                                                    uint32_t bit) {
  // The ring read in place first, with the cell's halves still in registers.
  if (rings == 1 && moveSystem && MarkCellAndRing(field, at, bit)) return;
  const TKZCellRef cell{field, at};
  MarkList(&cell, 1, bit);
  MarkGrown(TKZCellRef(), &cell, 1, rings, bit);
}

void TKZFootPrintSessionControler::MarkRings(const TKZMoveNodeList& cells, int32_t rings, uint32_t bit) {
  // An empty list marks nothing (and settles nothing).
  if (cells.GetCount() > 0) MarkRings(&cells.cells[0], cells.GetCount(), rings, bit);
}

void TKZFootPrintSessionControler::MarkCellMarkA(const TKZCellRef& cell, int32_t rings) {
  Mark(cell, kCellMarkA);
  MarkGrown(cell, nullptr, 0, rings, kCellMarkA);
}

void TKZFootPrintSessionControler::MarkCellsMarkA(const TKZMoveNodeList& cells) { MarkList(cells, kCellMarkA); }

void TKZFootPrintSessionControler::MarkNodesBlocked(const TKZNodeList& nodes) {
  if (!moveSystem) return;
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    TKZCellRef cell;
    if (moveSystem->GetCell(nodes[i], &cell)) Mark(cell, kCellFootprintBlocked);
  }
}

void TKZFootPrintSessionControler::MarkFootprintNodes(const TKZMoveNodeList& cells, int32_t rings) {
  MarkRings(cells, rings, kCellFootprintBlocked);
}

void TKZFootPrintSessionControler::MarkFootprintCell(TKZMoveField* field, uint32_t* cell, int32_t rings) {
  MarkOneCellRings(field, cell, rings, kCellFootprintBlocked);
}

void TKZFootPrintSessionControler::MarkCellsMarkB(const TKZMoveNodeList& cells) { MarkList(cells, kCellMarkB); }

void TKZFootPrintSessionControler::MarkNodesCostly(const TKZNodeList& nodes) {
  if (!costlyMarks || !moveSystem) return;
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    TKZCellRef cell;
    if (moveSystem->GetCell(nodes[i], &cell)) Mark(cell, kCellCostly);
  }
}

void TKZFootPrintSessionControler::MarkCellCostly(const TKZNode& node, int32_t rings) {
  if (!costlyMarks || !moveSystem) return;
  TKZCellRef cell;
  if (!moveSystem->GetCell(node, &cell)) return;
  Mark(cell, kCellCostly);
  MarkGrown(cell, nullptr, 0, rings, kCellCostly);
}

void TKZFootPrintSessionControler::MarkFootprintNodesSecondary(const TKZMoveNodeList& cells, int32_t rings) {
  if (!costlyMarks) return;
  MarkRings(cells, rings, kCellCostly);
}

void TKZFootPrintSessionControler::MarkFootprintCellSecondary(TKZMoveField* field, uint32_t* cell, int32_t rings) {
  if (!costlyMarks) return;
  MarkOneCellRings(field, cell, rings, kCellCostly);
}

void TKZFootPrintSessionControler::BeginSession(const TKZFootprintRequest& request) {
  ++sessionCount;
  active = 1;
  costlyMarks = request.costlyMarks;
  // The search targets share the listed mark.
  if (moveSystem && moveSystem->HasSearch()) moveSystem->GetSearch().ClearTargets();
}

void TKZFootPrintSessionControler::EndSession(const TKZFootprintRequest& request) {
  if (request.entity) request.entity->AdjustOwnFootprint(request, this);
  // The count is read once: the cells written are no part of the list.
  const int32_t count = touched.GetCount();
  for (int32_t i = 0; i < count; ++i) *touched.cells[i].cell &= ~kCellListed;
}

int32_t TKZFootPrintSessionControler::ApplyFootprintSession(const TRESphere& sphere,
                                                            const TKZFootprintRequest& request) {
  BeginSession(request);
  if (world) {
    VisitContext context{this, &request};
    TKZEOctreeHandler handler;
    handler.callback = &VisitEntity;
    handler.user = &context;
    world->GetEntityManager().GetEntityOctree().VisitSphere(sphere, handler);
  }
  EndSession(request);
  return 0;
}

int32_t TKZFootPrintSessionControler::ApplyFootprintSession(const TRESphere& sphere,
                                                            const TKZFootprintRequest& request,
                                                            const TKZEOctreeEntry* entries, int32_t count) {
  BeginSession(request);
  if (world) {
    VisitContext context{this, &request};
    bool carryOn = true;
    for (int32_t i = 0; i < count; ++i)
      if (TKZEOctree::EntryMeetsSphere(entries[i], sphere)) VisitEntity(entries[i].entity, &context, &carryOn);
  }
  EndSession(request);
  return 0;
}

void TKZFootPrintSessionControler::ClearFootprintNodeMarks() {
  active = 0;
  if (moveSystem) moveSystem->SettleSearch();
  const int32_t count = touched.GetCount();
  for (int32_t i = 0; i < count; ++i) *touched.cells[i].cell &= ~kFootprintBits;
  touched.cells.Empty();
}

void TKZFootPrintSessionControler::DrawTouchedCells(void (*draw)(const TKZNode&, uint32_t, void*), void* user) const {
  if (!draw) return;
  for (int32_t i = 0; i < touched.GetCount(); ++i) {
    const uint32_t c = *touched.cells[i].cell;
    uint32_t colour = 0;
    if (c & kCellFootprintBlocked) colour += 0xFF;
    if (c & kCellShallowWater) colour += 0xFF00;
    if (c & kCellCostly) colour += 0xFF0000;
    draw(TKZMoveSystem::NodeOfCell(touched.cells[i]), colour, user);
  }
}
