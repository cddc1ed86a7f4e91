/*
 * Marks the cells an entity covers on a small grid and turns collected cells into nodes. SetSize
 * must run first: BuildFromSettings only resets and fills the existing grid, and on an empty one
 * it marks nothing. Neighbour steps go through the bounds check of At, so spreading stops at the
 * border. CollectFootprintNodes depends on a derived class to supply the cells, while
 * ClassifyFootprintOwner works on a request and never touches the grid.
 */
#include "game/Grid/Footprint.h"

#include <vector>

#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveLists.h"

namespace {

// Four neighbours without diagonals, so rings spread as diamonds and a diagonal cell takes two
// passes.
const int32_t kNeighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// Counted from the grid's corner, unlike the column and row inside a cell, which are relative to
// the centre.
struct Spot {
  int32_t column, row;
};

}  // namespace

// Clamping comes first and keeps the product at 65,536 or less. An even side has no true middle: a
// width of 4 puts the centre at column 2, with relative columns -2 to 1. The old cells are freed,
// so pointers obtained from At become invalid.
void TFootprint::SetSize(int32_t width, int32_t height) {
  width_ = width < 0 ? 0 : (width > kMaxSide ? kMaxSide : width);
  height_ = height < 0 ? 0 : (height > kMaxSide ? kMaxSide : height);
  centreColumn_ = width_ / 2;
  centreRow_ = height_ / 2;
  cells_.reset(width_ * height_ > 0 ? new TFootprintCell[static_cast<size_t>(width_ * height_)] : nullptr);
  Reset();
}

void TFootprint::Reset() {
  for (int32_t row = 0; row < height_; ++row)
    for (int32_t column = 0; column < width_; ++column) {
      TFootprintCell& cell = cells_[row * width_ + column];
      cell.occupied = cell.edge = cell.third = 0;
      cell.column = column - centreColumn_;
      cell.row = row - centreRow_;
    }
}

// CollectFootprintNodes takes a negative result as failure, so a plain footprint contributes no
// nodes.
int32_t TFootprint::CollectFootprintCells(TKZMoveNodeList*, void*) { return -1; }

TFootprintCell* TFootprint::At(int32_t column, int32_t row) {
  if (column < 0 || row < 0 || column >= width_ || row >= height_) return nullptr;
  return &cells_[row * width_ + column];
}

const TFootprintCell* TFootprint::At(int32_t column, int32_t row) const {
  return const_cast<TFootprint*>(this)->At(column, row);
}

// Includes edge cells, since both growing and shrinking leave them occupied.
int32_t TFootprint::CountOccupied() const {
  int32_t n = 0;
  for (int32_t i = 0; i < width_ * height_; ++i) n += cells_[i].occupied ? 1 : 0;
  return n;
}

// After the reset no step clears an occupied cell; shrinking only marks edges, so readers that
// want the shrunken area must look at the edge byte too.
void BuildFromSettings(const TFootprintSettings& settings, TFootprint* footprint) {
  if (!footprint) return;
  TFootprint& f = *footprint;
  f.Reset();
  const int32_t width = f.GetWidth();
  const int32_t height = f.GetHeight();
  // 1. Diamond: breadth-first rings from the centre.
  if (settings.diamondSize >= 0) {
    std::vector<Spot> frontier;
    // Null on an empty grid, which leaves the frontier empty and skips the passes. Size 0 marks
    // the centre alone; size 2 gives 1 + 4 + 8 = 13 cells if the grid has room.
    if (TFootprintCell* centre = f.At(f.GetCentreColumn(), f.GetCentreRow())) {
      centre->occupied = 1;
      frontier.push_back({f.GetCentreColumn(), f.GetCentreRow()});
    }
    for (int32_t pass = 0; pass < settings.diamondSize && !frontier.empty(); ++pass) {
      std::vector<Spot> next;
      for (const Spot& s : frontier)
        for (const auto& d : kNeighbours) {
          TFootprintCell* n = f.At(s.column + d[0], s.row + d[1]);
          // Marking before queueing lets a cell enter a ring only once.
          if (!n || n->occupied) continue;
          n->occupied = 1;
          next.push_back({s.column + d[0], s.row + d[1]});
        }
      frontier.swap(next);
    }
  }
  // 2. Shape, in the owner's frame.
  if (settings.shape) {
    for (int32_t row = 0; row < height; ++row)
      for (int32_t column = 0; column < width; ++column) {
        TFootprintCell* c = f.At(column, row);
        // Cells are half a metre wide, so relative column 3 is tested at x = 1.5, on the owner's
        // ground height.
        const TEVector3 point = {0.5f * static_cast<float>(c->column), 0.0f, 0.5f * static_cast<float>(c->row)};
        if (settings.shape->IsInside(point, 1.0f)) c->occupied = 1;
      }
  }
  // 3. Radius.
  if (settings.radius != 0.0f) {
    const float limit = settings.radius * settings.radius;
    for (int32_t row = 0; row < height; ++row)
      for (int32_t column = 0; column < width; ++column) {
        TFootprintCell* c = f.At(column, row);
        const float r = 0.5f * static_cast<float>(c->row);
        const float q = 0.5f * static_cast<float>(c->column);
        // The limit is exclusive: radius 1 takes the centre and its eight surrounding cells, but
        // not a cell two columns away, where 1.0 < 1.0 fails.
        if (r * r + q * q < limit) c->occupied = 1;
      }
  }
  // 4. Grow or shrink.
  if (settings.growCount > 0) {
    std::vector<Spot> frontier;
    for (int32_t row = 0; row < height; ++row)
      for (int32_t column = 0; column < width; ++column)
        if (f.At(column, row)->occupied) frontier.push_back({column, row});
    for (int32_t pass = 0; pass < settings.growCount && !frontier.empty(); ++pass) {
      std::vector<Spot> next;
      for (const Spot& s : frontier)
        for (const auto& d : kNeighbours) {
          TFootprintCell* n = f.At(s.column + d[0], s.row + d[1]);
          if (!n || n->occupied) continue;
          n->occupied = 1;
          n->edge = 1;
          next.push_back({s.column + d[0], s.row + d[1]});
        }
      frontier.swap(next);
    }
  } else if (settings.growCount < 0) {
    // Widened before negating, because the lowest 32-bit value has no positive counterpart.
    const int64_t passes = -static_cast<int64_t>(settings.growCount);
    for (int64_t pass = 0; pass < passes; ++pass) {
      // Cells are gathered first and marked after the scan; marking at once would let one pass eat
      // through several layers.
      std::vector<TFootprintCell*> selected;
      for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column) {
          TFootprintCell* c = f.At(column, row);
          if (!c->occupied || c->edge) continue;
          for (const auto& d : kNeighbours) {
            const TFootprintCell* n = f.At(column + d[0], row + d[1]);
            // A cell outside the grid doesn't count as free, so a completely filled grid has no
            // edge to shrink from. A 5 x 5 block with room around it loses 16 cells, then 8, then
            // the last one.
            if (n && (!n->occupied || n->edge)) {
              selected.push_back(c);
              break;
            }
          }
        }
      if (selected.empty()) break;
      for (TFootprintCell* c : selected) c->edge = 1;
    }
  }
}

// The cells are collected even without a node list, so a caller can ask for the result alone.
// Nodes already in the list stay.
int32_t CollectFootprintNodes(TFootprint* footprint, TKZNodeList* nodes, void* argument) {
  if (!footprint) return -1;
  TKZMoveNodeList cells;
  const int32_t result = footprint->CollectFootprintCells(&cells, argument);
  if (result < 0 || !nodes) return result;
  for (int32_t i = 0; i < cells.GetCount(); ++i) nodes->Add(TKZMoveSystem::NodeOfCell(cells.cells[i]));
  return result;
}

// Adds bits to those already in the request and clears none. Character is tested first, so the
// pushable and transportable tests never run for one.
void ClassifyFootprintOwner(TKZFootprintRequest* request) {
  if (!request || !request->entity) return;
  TKZLocalEntity* entity = request->entity;
  if (entity->IsCharacter()) {
    request->ownerKind |= kFootprintOwnerCharacter;
    if (entity->IsKindOf(kMinionEntityClassId)) request->ownerKind |= kFootprintOwnerMinion;
  } else if (entity->IsKindOf(kPushableEntityClassId)) {
    request->ownerKind |= kFootprintOwnerPushable;
  } else if (entity->IsKindOf(kTransportableEntityClassId)) {
    request->ownerKind |= kFootprintOwnerTransportable;
  }
}
