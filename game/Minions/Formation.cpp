#include "game/Minions/Formation.h"

#include <cmath>
#include <limits>

namespace {

void ClearPlacement(TFormationPlacement* out) {
  constexpr float kNone = std::numeric_limits<float>::infinity();
  *out = {kNone, kNone, kNone, kNone, -1.0f};
}

}  // namespace

void FormationToWorld(const TFormationFrame& frame, float lateral, float forward, float* x, float* z) {
  *x = frame.originX + lateral * frame.facingZ + forward * frame.facingX;
  *z = frame.originZ - lateral * frame.facingX + forward * frame.facingZ;
}

int32_t TGroupFormation::GetSlotPlacement(const TFormationFrame&, int32_t, TFormationPlacement* out) {
  if (out) ClearPlacement(out);
  return -1;
}

int32_t TGroupFormation::GetBounds(const TFormationFrame&, float*, float*, float*) { return -1; }

void TInverseWedgeFormation::CountRows(int32_t places, int32_t rowMaximum, std::vector<int32_t>* rows) {
  rows->clear();
  // Each pass from the front adds two places (one when only one remains or
  // two would pass the maximum) to every open row, then opens the next row
  // with one. Full rows take nothing more, so a pass starts behind the
  // full rows in front.
  size_t firstOpen = 0;
  size_t cursor = 0;
  while (places > 0) {
    if (cursor == rows->size()) {
      rows->push_back(1);
      --places;
      while (firstOpen < rows->size() && (*rows)[firstOpen] >= rowMaximum) ++firstOpen;
      cursor = firstOpen;
      continue;
    }
    int32_t& row = (*rows)[cursor];
    if (places > 1 && row + 2 <= rowMaximum) {
      row += 2;
      places -= 2;
    } else if (row + 1 <= rowMaximum) {
      row += 1;
      places -= 1;
    }
    ++cursor;
  }
}

int32_t TInverseWedgeFormation::BuildWedge(const WedgeLayoutInfo& info) {
  minLateral = maxLateral = minForward = maxForward = 0.0f;
  hasSlots = 0;
  const int32_t members = info.firstCount + info.secondCount;
  SetMemberCount(members);
  slots.clear();
  if (members > 0) slots.reserve(static_cast<size_t>(members));

  // One place more than members: the leader's free centre of the front row.
  CountRows(members + 1, info.rowMaximum, &rows);

  float forward = -0.5f;
  int32_t firstLeft = info.firstCount;
  for (size_t j = 0; j < rows.size(); ++j) {
    // A row that still holds troops of the first group keeps its spacing,
    // also when the second group's troops finish it.
    const float spacing = firstLeft > 0 ? info.firstSpacing : info.secondSpacing;
    if (j == 0) {
      LayFrontRow(rows[0], spacing, forward);
      firstLeft -= rows[0] - 1;
    } else {
      LayRow(rows[j], spacing, forward);
      firstLeft -= rows[j];
    }
    forward -= spacing;
  }

  centreLateral = (minLateral + maxLateral) / 2.0f;
  centreForward = (minForward + maxForward) / 2.0f;
  const float halfLateral = (maxLateral - minLateral) / 2.0f;
  const float halfForward = (maxForward - minForward) / 2.0f;
  const float sum = halfLateral * halfLateral + halfForward * halfForward;
  radius = sum > 0.0f ? std::sqrt(sum) : 0.0f;
  return 0;
}

void TInverseWedgeFormation::LayFrontRow(int32_t count, float spacing, float forward) {
  if (count < 2) return;
  // The cursors start half a metre either side of the leader's place,
  // whatever the spacing.
  float left = -0.5f;
  float right = 0.5f;
  for (int32_t i = 0; i < count - 1; ++i) {
    if (i % 2 == 0) {
      left -= spacing;
      AddSlot(left, forward, spacing / 2.0f);
    } else {
      right += spacing;
      AddSlot(right, forward, spacing / 2.0f);
    }
  }
}

void TInverseWedgeFormation::LayRow(int32_t count, float spacing, float forward) {
  if (count % 2 != 0) {
    AddSlot(0.0f, forward, spacing / 2.0f);
    --count;
  }
  float left = 0.0f;
  float right = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      left -= spacing;
      AddSlot(left, forward, spacing / 2.0f);
    } else {
      right += spacing;
      AddSlot(right, forward, spacing / 2.0f);
    }
  }
}

void TInverseWedgeFormation::AddSlot(float lateral, float forward, float halfExtent) {
  slots.push_back({lateral, forward});
  if (!hasSlots) {
    minLateral = lateral - halfExtent;
    maxLateral = lateral + halfExtent;
    minForward = forward - halfExtent;
    maxForward = forward + halfExtent;
    hasSlots = 1;
    return;
  }
  if (lateral - halfExtent < minLateral) minLateral = lateral - halfExtent;
  if (lateral + halfExtent > maxLateral) maxLateral = lateral + halfExtent;
  if (forward - halfExtent < minForward) minForward = forward - halfExtent;
  if (forward + halfExtent > maxForward) maxForward = forward + halfExtent;
}

int32_t TInverseWedgeFormation::GetSlotPlacement(const TFormationFrame& frame, int32_t index,
                                                 TFormationPlacement* out) {
  ClearPlacement(out);
  if (index < 0 || static_cast<size_t>(index) >= slots.size()) return -1;
  const TFormationSlot& slot = slots[static_cast<size_t>(index)];
  FormationToWorld(frame, slot.lateral, slot.forward, &out->x, &out->z);
  return 0;
}

int32_t TInverseWedgeFormation::GetBounds(const TFormationFrame& frame, float* x, float* z, float* outRadius) {
  FormationToWorld(frame, centreLateral, centreForward, x, z);
  *outRadius = radius;
  return 0;
}

void RegisterFormationClassTable() {
  RegisterObjectClass<TGroupFormation>();
  RegisterObjectClass<TInverseWedgeFormation>();
}
