/*
 * Turns a moving plane's 8 x 8 cell bytes into an open mask and then into open, walkable and link
 * attributes in the move system, which search and debug drawing read. UpdateMask has to run before
 * UpdateLinks, which takes openness from the stored mask and not from the flags. ClearMoveCells
 * withdraws the nodes but leaves the field's own bytes and mask as they were, so a later
 * UpdateLinks publishes them again.
 */
#include "kz/Grid/KZDynamicField.h"

#include <cmath>
#include <cstring>

#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZWalkPlane.h"

float TKZDynamicField::Height(int32_t cell) const {
  // Copied bytewise because the cells are raw bytes: cell 9 has its float at byte 72 and its flags
  // at 76.
  float h;
  std::memcpy(&h, cells + 8 * cell, 4);
  return h;
}

void TKZDynamicField::UpdateMask() {
  openMask = 0;
  for (int32_t cell = 0; cell < 64; ++cell)
    if ((Flags(cell) & 0x07) == 0x03) openMask |= uint64_t{1} << cell;
}

void TKZDynamicField::UpdateLinks() {
  TKZMoveSystem* moves = nodeManager ? nodeManager->GetMoveSystem() : nullptr;
  if (!moves) return;
  for (int32_t cell = 0; cell < 64; ++cell) {
    const int32_t i = cell & 7, j = cell >> 3;
    const float h = Height(cell);
    struct Step {
      int32_t di, dj;
      uint32_t bit;
    };
    static constexpr Step kSteps[4] = {{-1, 0, 0x01}, {1, 0, 0x02}, {0, -1, 0x04}, {0, 1, 0x08}};
    uint32_t links = 0;
    for (const Step& s : kSteps) {
      const int32_t ni = i + s.di, nj = j + s.dj;
      float nh;
      if (ni >= 0 && ni < 8 && nj >= 0 && nj < 8) {
        nh = Height(ni + 8 * nj);
      } else {
        // For cell 7 the +x step leaves the field, so node 8 * column + 8 is asked for; without a
        // plane or an answer the link stays unset.
        const TKZNode n = NodeOf(cell);
        if (!plane || !plane->GetNodeLocalHeight(n.x + s.di, n.z + s.dj, &nh)) continue;
      }
      // Strict: heights 1.0 and 1.5 are not linked.
      if (std::fabs(nh - h) < 0.5f) links |= s.bit;
    }
    TKZCellAttributes a;
    a.open = (openMask >> cell) & 1u ? 1 : 0;
    a.walkable = (Flags(cell) & 0x01) ? 1 : 0;
    a.linkBits = links;
    moves->SetCellAttributes(NodeOf(cell), kCellAttrFieldWriter, a);
  }
}

void TKZDynamicField::ClearMoveCells() {
  TKZMoveSystem* moves = nodeManager ? nodeManager->GetMoveSystem() : nullptr;
  if (!moves) return;
  // Comes before the first cell changes.
  moves->SettleSearch();
  for (int32_t cell = 0; cell < 64; ++cell) {
    TKZCellRef ref;
    if (!moves->GetCell(NodeOf(cell), &ref)) continue;
    *ref.cell &= ~kCellOpen;
    // Only a cell that was walkable is propagated, and not during loading.
    if (*ref.cell & kCellWalkable) {
      *ref.cell &= ~kCellWalkable;
      if (!moves->IsLoading()) moves->PropagateCellChange(ref);
    }
  }
}

TKZDynamicField* TKZDynamicFieldContainer::Find(int32_t column, int32_t row, int32_t layer) const {
  const auto found = list.fields.find(Key(column, row, layer));
  return found == list.fields.end() ? nullptr : found->second;
}

void TKZDynamicFieldContainer::Clear() {
  // The list is emptied before the first delete, so it never holds a deleted field.
  auto fields = std::move(list.fields);
  list.fields.clear();
  for (auto& entry : fields) delete entry.second;
}

void TKZDynamicFieldContainer::RenderDebug(TREDebugRenderer* renderer) const {
  const TKZMoveSystem* moves = nodes ? nodes->GetMoveSystem() : nullptr;
  if (!renderer || !moves) return;
  for (const auto& entry : list.fields) {
    const TKZDynamicField* field = entry.second;
    if (!field->plane) continue;
    for (int32_t cell = 0; cell < 64; ++cell) {
      const TKZNode n = field->NodeOf(cell);
      const uint32_t bits = moves->ReadCell(n);
      // The move system's bits decide what is drawn; the field's flags only tell apart cells
      // neither shallow nor open.
      if (!(bits & kCellWalkable)) continue;
      const uint8_t flags = field->Flags(cell);
      uint32_t colour;
      if (bits & kCellShallowWater)
        colour = 0xFFFF00u;
      else if (bits & kCellOpen)
        colour = 0xFFFFFFu;
      else if (flags & 0x04)
        colour = (flags & 0x02) ? 0xFF0000u : 0x800080u;
      else
        colour = 0x0000FFu;
      TEVector3 p;
      if (field->plane->GetNodeWorldPosition(n.x, n.z, &p) < 0) continue;
      nodes->DrawNodeLinks(renderer, n, p, colour);
    }
  }
}
