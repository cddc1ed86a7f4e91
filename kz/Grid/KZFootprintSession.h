// Footprint sessions: just before a mover plans a grid path, the entities
// around it stamp their footprints into the move system's cells as temporary
// bits (footprint blocked, mark A, mark B, costly); the path search reads
// them through the mover's masks and the session wipes them again. Every
// cell a session marks is listed once in its touched list (the listed mark
// keeps repeats out while the session stamps).
//
// Simulation thread only; one session per world, used by one mover at a time.
#pragma once
#include <cstdint>
#include <limits>

#include "kz/Grid/KZMoveLists.h"

class TKZLocalEntity;
struct TKZEOctreeEntry;
class TKZWorld;
struct Sphere;
using TRESphere = Sphere;

// Which entities a request leaves out: those of a listed class or derived
// from one, and those whose top (world height) is below the limit
// (+infinity: no limit).
struct TKZFootprintOwnerFilter {
  int32_t count = 0;
  const uint32_t* classIds = nullptr;
  float heightLimit = std::numeric_limits<float>::infinity();
};

// Owner-kind bits of a request.
enum : uint8_t {
  kFootprintOwnerCharacter = 0x1,
  kFootprintOwnerPushable = 0x2,
  kFootprintOwnerTransportable = 0x4,
  kFootprintOwnerMinion = 0x8,
};

struct TKZFootprintRequest {
  TKZLocalEntity* entity = nullptr;  // the mover; may be null
  uint8_t costlyMarks = 0;
  uint8_t reserved1 = 0;
  uint8_t reserved2 = 0;
  uint8_t ownerKind = 0;
  int32_t reserved3 = 0;
  const TKZFootprintOwnerFilter* filter = nullptr;
};

class TKZFootPrintSessionControler {
 public:
  TKZFootPrintSessionControler() = default;
  TKZFootPrintSessionControler(const TKZFootPrintSessionControler&) = delete;
  TKZFootPrintSessionControler& operator=(const TKZFootPrintSessionControler&) = delete;
  virtual ~TKZFootPrintSessionControler();

  void Init(TKZWorld* world, TKZMoveSystem* moveSystem) {
    this->world = world;
    this->moveSystem = moveSystem;
  }

  // Raises the session count, copies the costly-marks flag, clears the move
  // system's search targets, lets every entity in the sphere that the
  // request's filter keeps mark its footprint, lets the requesting entity
  // adjust its own marks, then takes the listed mark off the touched cells.
  // 0.
  int32_t ApplyFootprintSession(const TRESphere& sphere, const TKZFootprintRequest& request);
  // The same over entries collected beforehand about the sphere's centre
  // with a radius no smaller (TKZEOctree::CollectSphereEntries), in their
  // order: those the sphere does not meet are passed over, so the entities
  // mark as in the sphere's own walk. Searches that open several sessions
  // about one point walk the octree once.
  int32_t ApplyFootprintSession(const TRESphere& sphere, const TKZFootprintRequest& request,
                                const TKZEOctreeEntry* entries, int32_t count);
  // Clears mark A, footprint blocked, costly and mark B of every touched
  // cell and empties the touched list.
  void ClearFootprintNodeMarks();

  // --- Marking operations (each cell listed once) -----------------------------
  void MarkCellMarkA(const TKZCellRef& cell, int32_t rings);
  void MarkCellsMarkA(const TKZMoveNodeList& cells);
  // Nodes outside the grid or without a cell are skipped.
  void MarkNodesBlocked(const TKZNodeList& nodes);
  void MarkFootprintNodes(const TKZMoveNodeList& cells, int32_t rings);
  // MarkFootprintNodes of a one-cell list, the cell handed over by its
  // halves (TKZCellRef's field and cell) so that they stay in registers.
  void MarkFootprintCell(TKZMoveField* field, uint32_t* cell, int32_t rings);
  void MarkCellsMarkB(const TKZMoveNodeList& cells);
  // The costly marks do nothing while the costly-marks flag is clear.
  void MarkNodesCostly(const TKZNodeList& nodes);
  void MarkCellCostly(const TKZNode& node, int32_t rings);
  void MarkFootprintNodesSecondary(const TKZMoveNodeList& cells, int32_t rings);
  // MarkFootprintNodesSecondary of a one-cell list.
  void MarkFootprintCellSecondary(TKZMoveField* field, uint32_t* cell, int32_t rings);

  // Debug: every touched node with its colour, red 0xFF blocked, green
  // 0xFF00 shallow water, blue 0xFF0000 costly, added up.
  void DrawTouchedCells(void (*draw)(const TKZNode& node, uint32_t colour, void* user), void* user) const;

  TKZWorld* world = nullptr;
  TKZMoveSystem* moveSystem = nullptr;
  uint8_t active = 0;
  uint8_t costlyMarks = 0;
  TKZMoveNodeList touched;
  int32_t sessionCount = 0;

 private:
  void BeginSession(const TKZFootprintRequest& request);
  void EndSession(const TKZFootprintRequest& request);
  void Mark(const TKZCellRef& cell, uint32_t bit);
  // Mark within a run of cells: the move search is settled once per run.
  void Mark(const TKZCellRef& cell, uint32_t bit, bool* settled);
  // Mark of a cell (not null) once the search is settled.
  void MarkSettled(const TKZCellRef& cell, uint32_t bit);
  void MarkList(const TKZMoveNodeList& cells, uint32_t bit);
  void MarkList(const TKZCellRef* cells, int32_t count, uint32_t bit);
  bool MarkCellAndRing(TKZMoveField* field, uint32_t* at, uint32_t bit);
  // MarkRings of the one cell, given by its halves.
  void MarkOneCellRings(TKZMoveField* field, uint32_t* at, int32_t rings, uint32_t bit);
  // The cells, then the rings grown around them.
  void MarkRings(const TKZMoveNodeList& cells, int32_t rings, uint32_t bit);
  void MarkRings(const TKZCellRef* cells, int32_t count, int32_t rings, uint32_t bit);
  // Grows `from` (or the `count` cells when `cells` is set) by the rings and
  // marks the ring cells, in the controller's reused lists: sessions mark
  // many footprints and allocate nothing once the lists have grown.
  void MarkGrown(const TKZCellRef& from, const TKZCellRef* cells, int32_t count, int32_t rings, uint32_t bit);

  std::vector<TKZCellRef> sources_;
  std::vector<TKZCellRef> grown_;
};
