/*
 * Works out where the members of a group stand around or behind their leader. A Build call turns
 * the group's counts, and its spacings or sizes, into slots in the leader's own frame, as lateral
 * and forward offsets, together with a bounding circle. The placement and bounds calls only read
 * that result and turn it into world coordinates with the frame they are given, so a leader can
 * move and turn without a rebuild. A Build call must therefore come first, and again whenever the
 * counts or the spacings change.
 */
#include "game/Minions/Formation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Infinity marks a place that does not exist, so a caller that ignores the -1 does not take an old
// position for a valid one.
void ClearPlacement(TFormationPlacement* out) {
  constexpr float kNone = std::numeric_limits<float>::infinity();
  *out = {kNone, kNone, kNone, kNone, -1.0f};
}

// The whole part of a count worked out in floats, saturating: NaN and
// values not above 0 give 0, values past the 32-bit range its largest.
int32_t WholeCount(float value) {
  // Written as a negated comparison so that NaN, which fails every comparison, ends here too.
  if (!(value > 0.0f)) return 0;
  // This is the largest float below 2^31; casting anything above it to int32_t would be undefined.
  if (value >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// Works in the leader's frame, so the caller passes offsets and not world coordinates. A squared
// distance is never negative, so -1 serves both as "nothing found yet" and as the result for a
// formation without slots.
template <typename Slots>
float NearestSquared(const Slots& slots, float lateral, float forward) {
  float best = -1.0f;
  for (const auto& slot : slots) {
    const float dl = slot.lateral - lateral;
    const float df = slot.forward - forward;
    const float d = dl * dl + df * df;
    if (best < 0.0f || d < best) best = d;
  }
  return best;
}

// A slot's world place; -1 for an index outside the slots.
template <typename Slots>
int32_t PlaceSlot(const Slots& slots, const TFormationFrame& frame, int32_t index, TFormationPlacement* out) {
  // Cleared before the index is checked, so a failed call leaves the markers and not the caller's
  // old values.
  ClearPlacement(out);
  if (index < 0 || static_cast<size_t>(index) >= slots.size()) return -1;
  const auto& slot = slots[static_cast<size_t>(index)];
  FormationToWorld(frame, slot.lateral, slot.forward, &out->x, &out->z);
  return 0;
}

}  // namespace

// The facing is taken as a unit vector; another length would stretch the formation. Facing (0, 1),
// a slot at lateral 2 and forward -3 lands at x + 2, z - 3; facing (1, 0) it lands at x - 3, z -
// 2.
void FormationToWorld(const TFormationFrame& frame, float lateral, float forward, float* x, float* z) {
  *x = frame.originX + lateral * frame.facingZ + forward * frame.facingX;
  *z = frame.originZ - lateral * frame.facingX + forward * frame.facingZ;
}

// The base has no slots, so each index fails. A null out is accepted here, unlike in the derived
// formations.
int32_t TGroupFormation::GetSlotPlacement(const TFormationFrame&, int32_t, TFormationPlacement* out) {
  if (out) ClearPlacement(out);
  return -1;
}

int32_t TGroupFormation::GetBounds(const TFormationFrame&, float*, float*, float*) { return -1; }

// Spreads the places over rows that widen towards the front. Ten places with a maximum of 5 give
// rows of 5, 4 and 1. A maximum below 1 still yields rows of one, because a new row is opened
// without asking it, so the loop always ends.
void TInverseWedgeFormation::CountRows(int32_t places, int32_t rowMaximum, std::vector<int32_t>* rows) {
  rows->clear();
  // Each pass from the front adds two places (one when only one remains or
  // two would pass the maximum) to every open row, then opens the next row
  // with one. Full rows take nothing more, so a pass starts behind the
  // full rows in front.
  size_t firstOpen = 0;
  // The row to be served next; reaching the end of the list opens a new row and starts the next
  // pass.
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
    // Growing by two keeps a row odd, with a centre place, until the maximum or the last single
    // place breaks the pattern.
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

// Lays the rows from front to back, so the first group takes the low slot indices and the second
// group follows. With no members the only place is the leader's, and neither slots nor a radius
// result.
int32_t TInverseWedgeFormation::BuildWedge(const WedgeLayoutInfo& info) {
  minLateral = maxLateral = minForward = maxForward = 0.0f;
  hasSlots = 0;
  const int32_t members = info.firstCount + info.secondCount;
  SetMemberCount(members);
  slots.clear();
  if (members > 0) slots.reserve(static_cast<size_t>(members));

  // One place more than members: the leader's free centre of the front row.
  CountRows(members + 1, info.rowMaximum, &rows);

  // The front row stands half a unit behind the leader; each later row falls back by the spacing
  // of the row before it.
  float forward = -0.5f;
  int32_t firstLeft = info.firstCount;
  for (size_t j = 0; j < rows.size(); ++j) {
    // A row that still holds troops of the first group keeps its spacing,
    // also when the second group's troops finish it.
    const float spacing = firstLeft > 0 ? info.firstSpacing : info.secondSpacing;
    if (j == 0) {
      LayFrontRow(rows[0], spacing, forward);
      // One less than the row's count, since the leader's own place is not a slot. The value may
      // go below 0 once the second group has begun.
      firstLeft -= rows[0] - 1;
    } else {
      LayRow(rows[j], spacing, forward);
      firstLeft -= rows[j];
    }
    forward -= spacing;
  }

  centreLateral = (minLateral + maxLateral) / 2.0f;
  centreForward = (minForward + maxForward) / 2.0f;
  // The radius is half the diagonal of the box around all slots, so the circle encloses the box
  // and not just the slot centres.
  const float halfLateral = (maxLateral - minLateral) / 2.0f;
  const float halfForward = (maxForward - minForward) / 2.0f;
  const float sum = halfLateral * halfLateral + halfForward * halfForward;
  radius = sum > 0.0f ? std::sqrt(sum) : 0.0f;
  return 0;
}

// Fills alternately left and right and leaves the middle to the leader. Five places with spacing 2
// give four slots at -2.5, 2.5, -4.5 and 4.5.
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

// An odd row starts with a slot in the middle, an even one leaves it empty: with spacing 2, three
// members stand at 0, -2 and 2, and four at -2, 2, -4 and 4.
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
  // The first slot sets the box instead of widening it; otherwise the zeros from the reset would
  // pull the leader's position into the bounds.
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
  return PlaceSlot(slots, frame, index, out);
}

int32_t TInverseWedgeFormation::GetBounds(const TFormationFrame& frame, float* x, float* z,
                                          float* outRadius) {
  FormationToWorld(frame, centreLateral, centreForward, x, z);
  *outRadius = radius;
  return 0;
}

float TInverseWedgeFormation::NearestSlotDistanceSquared(float lateral, float forward) const {
  return NearestSquared(slots, lateral, forward);
}

// Builds rings from the centre outwards but stores them from the outside in, so the first group,
// which stands outside, takes the low indices. With 5 and 7 members the rings hold 1, 6 and 5, and
// slots 0 to 4 are the outer ring.
int32_t TSweepCircleFormation::BuildSweepCircle(const SweepLayoutInfo& info) {
  slots.clear();
  radius = centreLateral = centreForward = 0.0f;
  // Negative counts are taken as 0, and the sum is made in 64 bits so that two large counts cannot
  // overflow.
  const int64_t total = static_cast<int64_t>(std::max(info.firstCount, 0)) + std::max(info.secondCount, 0);
  SetMemberCount(static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max())));
  if (total <= 0) return 0;
  slots.reserve(static_cast<size_t>(total));

  // Ring k holds the whole part of its circumference over the spacing (at
  // least one); without a spacing a ring takes every member left.
  std::vector<int32_t> capacities;
  std::vector<int32_t> counts;
  int64_t laid = 0;
  for (int32_t k = 0; laid < total; ++k) {
    const int64_t left = total - laid;
    int32_t capacity;
    if (k == 0) {
      capacity = 1;
    } else if (!(info.secondSpacing > 0.0f)) {
      capacity = static_cast<int32_t>(left);
    } else {
      // The spacing cancels out apart from rounding, so ring k holds about k times 6.28 members:
      // 6, 12, 18 and so on.
      capacity =
          std::max(1, WholeCount(static_cast<float>(k) * info.secondSpacing * kTwoPi / info.secondSpacing));
    }
    capacities.push_back(capacity);
    counts.push_back(static_cast<int32_t>(std::min<int64_t>(capacity, left)));
    laid += counts.back();
  }

  // The second group fills the inner rings: a ring that reaches into the
  // first group steps out by the first spacing.
  std::vector<float> radii(counts.size(), 0.0f);
  // Counts down the second group ring by ring; below 0 the ring contains members of the first
  // group. With 5 and 7 members and spacings 3 and 2, ring 1 leaves 0 and lies at radius 2, ring 2
  // leaves -5 and lies at 5.
  int64_t secondLeft = std::max(info.secondCount, 0) - static_cast<int64_t>(counts[0]);
  for (size_t k = 1; k < counts.size(); ++k) {
    secondLeft -= counts[k];
    radii[k] = radii[k - 1] + (secondLeft < 0 ? info.firstSpacing : info.secondSpacing);
  }
  radius = radii.back();
  // Puts the centre one full radius behind the leader, so that the outermost ring passes through
  // the leader's position.
  centreForward = -radius;
  for (size_t k = counts.size(); k-- > 0;) LayRing(capacities[k], counts[k], radii[k]);
  return 0;
}

// The step comes from the capacity and not the count, so a ring that is not full stays evenly
// spaced and leaves its gap at the back. With a capacity of 12, five members stand at 0, 30 and 60
// degrees to both sides; four stand at 15 and 45.
void TSweepCircleFormation::LayRing(int32_t capacity, int32_t count, float ringRadius) {
  const float step = kTwoPi / static_cast<float>(capacity);
  float angle = step / 2.0f;
  if (count % 2 != 0) {
    slots.push_back({centreLateral, centreForward + ringRadius});
    --count;
    angle = step;
  }
  while (count > 0) {
    const float lateral = ringRadius * std::sin(angle);
    const float forward = centreForward + ringRadius * std::cos(angle);
    slots.push_back({centreLateral + lateral, forward});
    --count;
    if (count > 0) {
      slots.push_back({centreLateral - lateral, forward});
      --count;
    }
    angle += step;
  }
}

int32_t TSweepCircleFormation::GetSlotPlacement(const TFormationFrame& frame, int32_t index,
                                                TFormationPlacement* out) {
  return PlaceSlot(slots, frame, index, out);
}

int32_t TSweepCircleFormation::GetBounds(const TFormationFrame& frame, float* x, float* z, float* outRadius) {
  FormationToWorld(frame, centreLateral, centreForward, x, z);
  *outRadius = radius;
  return 0;
}

float TSweepCircleFormation::NearestSlotDistanceSquared(float lateral, float forward) const {
  return NearestSquared(slots, lateral, forward);
}

// Sizes are compared exactly, without a tolerance, so the smallest change makes two definitions
// differ.
bool TFCFDefinitionInfo::IsEqual(const TFCFDefinitionInfo& o) const {
  return firstCount == o.firstCount && secondCount == o.secondCount && firstSize == o.firstSize &&
         secondSize == o.secondSize && centreSize == o.centreSize && fillForward == o.fillForward &&
         radiusIncludesWidth == o.radiusIncludesWidth && normalAlign == o.normalAlign &&
         outerAlign == o.outerAlign && mixing == o.mixing;
}

// Carried from ring to ring during one build: how far out the rings have come, how many were laid,
// and which slot is written next.
struct TFlexCircleFormation::RingState {
  float distance = 0.0f;  // where the next ring starts
  // Its parity turns every other ring by half a step.
  int32_t counter = 0;
  int32_t cursor = 0;
  int32_t stepBy = 1;
};

void TFlexCircleFormation::ResetDefinition() {
  slots.clear();
  definition = TFCFDefinitionInfo();
  centreLateral = centreForward = radius = 0.0f;
}

// How many first-kind members fit beside the second-kind ones already due in a ring: the
// circumference through the wider kind, less the second kind's widths, over the width of a first.
// At distance 1 with three seconds of size 0.5 and firsts of size 1, that is (12.57 - 3) / 2, so
// 4. No room left gives 0.
int32_t TFlexCircleFormation::FitCount(float distance, float secondSize, int32_t secondLeft,
                                       float firstSize) {
  const float room = (distance + std::max(secondSize, firstSize)) * kTwoPi -
                     2.0f * secondSize * static_cast<float>(secondLeft);
  return WholeCount(room / (2.0f * firstSize));
}

// Brings the angle into one turn, then moves an angle within 0.1 of an axis to 0.1 past it: 0
// becomes 0.1, and 1.5 becomes about 1.67.
float TFlexCircleFormation::SnapAngle(float angle) {
  float t = std::fmod(angle, kTwoPi);
  if (t < 0.0f) t += kTwoPi;
  if (!(t < kTwoPi)) t = 0.0f;  // NaN and the rounding of a value just below 0
  constexpr float kAxes[] = {0.0f, kTwoPi / 4.0f, kTwoPi / 2.0f, kTwoPi * 3.0f / 4.0f};
  for (float axis : kAxes) {
    if (std::fabs(t - axis) <= 0.1f) return axis + 0.1f;
  }
  return t;
}

// Lays rings from the centre outwards, second kind first. The definition must be filled in
// beforehand; negative counts are taken as 0.
int32_t TFlexCircleFormation::BuildFlexCircle() {
  const TFCFDefinitionInfo& def = definition;
  int32_t first = std::max(def.firstCount, 0);
  int32_t second = std::max(def.secondCount, 0);
  const int64_t total = static_cast<int64_t>(first) + second;
  constexpr float kNone = std::numeric_limits<float>::infinity();
  // Every slot starts at infinity, so one that no ring reaches still reads as having no place.
  slots.assign(static_cast<size_t>(total), TFlexSlot{kNone, kNone, 0.0f});
  SetMemberCount(static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max())));
  centreLateral = centreForward = radius = 0.0f;
  RingState ring;
  // Filling backwards gives the centre the last index and the outer ring the lowest; filling
  // forwards does the opposite.
  ring.cursor = def.fillForward ? 0 : static_cast<int32_t>(total - 1);
  ring.stepBy = def.fillForward ? 1 : -1;

  // A ring's capacity at the current distance for members of `size`; at
  // the centre one. Without a size the ring takes every member left.
  const auto capacityFor = [&ring](float size, int32_t left, int32_t below) {
    if (ring.distance <= 0.0f) return 1;
    if (!(size > 0.0f)) return left;
    // A member takes up twice its size along the circle: at distance 0.5 with size 0.5, 6.28 / 1
    // gives 6 places. The result is raised to at least 1, since a ring of none would keep the
    // loops from ending.
    const int32_t e = WholeCount((ring.distance + size) * kTwoPi / (2.0f * size));
    return e < below ? 1 : e;
  };

  // The second kind fills the inner rings; its last, partial ring may take
  // members of the first kind beside it.
  while (second > 0) {
    const int32_t e = capacityFor(def.secondSize, second, 2);
    if (second >= e) {
      // The outer alignment belongs to the outermost ring alone, so a full ring gets it only when
      // nobody of either kind is left.
      const bool last = e == second && first == 0;
      LayFlexRing(ring, e, def.secondSize, 0, def.firstSize, last ? def.outerAlign : def.normalAlign, false);
      second -= e;
      continue;
    }
    // Example with 9 seconds and 4 firsts, all of size 0.5, and a negative centre size: the centre
    // takes 1, the next ring 6, and 2 seconds remain for a ring of 12. Ten firsts would fit beside
    // them, so all 4 join and the ring is the outermost.
    if (first > 0 && def.mixing != 0) {
      int32_t fit =
          ring.distance <= 0.0f ? 1 : FitCount(ring.distance, def.secondSize, second, def.firstSize);
      if (fit > 0) {
        int32_t align = def.normalAlign;
        if (fit >= first) {
          align = def.outerAlign;
          fit = first;
        }
        LayFlexRing(ring, second, def.secondSize, fit, def.firstSize, align, def.mixing == 2);
        first -= fit;
        second = 0;
        break;
      }
    }
    // Without mixing, or without room for a single first, the remaining seconds get a ring to
    // themselves and the first kind starts outside it.
    LayFlexRing(ring, second, def.secondSize, 0, def.firstSize, first > 0 ? def.normalAlign : def.outerAlign,
                false);
    second = 0;
  }

  while (first > 0) {
    const int32_t capacity = capacityFor(def.firstSize, first, 2);
    if (capacity < first) {
      LayFlexRing(ring, capacity, def.firstSize, 0, 0.0f, def.normalAlign, false);
      first -= capacity;
    } else {
      LayFlexRing(ring, first, def.firstSize, 0, 0.0f, def.outerAlign, false);
      first = 0;
    }
  }
  return 0;
}

void TFlexCircleFormation::LayFlexRing(RingState& ring, int32_t mainCount, float mainSize, int32_t otherCount,
                                       float otherSize, int32_t align, bool spread) {
  const auto place = [this, &ring](float lateral, float forward, float size) {
    // The cursor moves on even when it lies outside the slots, so a surplus place is dropped
    // without shifting the others.
    if (ring.cursor >= 0 && static_cast<size_t>(ring.cursor) < slots.size()) {
      slots[static_cast<size_t>(ring.cursor)] = {lateral, forward, size};
    }
    ring.cursor += ring.stepBy;
  };

  float halfWidth = 0.0f;
  // The centre holds exactly one member, whatever the counts say. A centre size of 0 or more
  // replaces the member's own size.
  if (ring.distance <= 0.0f) {
    float size = mainSize;
    if (definition.centreSize >= 0.0f) {
      size = definition.centreSize;
    } else if (mainCount != 1 && otherCount == 1) {
      size = otherSize;
    }
    place(0.0f, 0.0f, size);
    halfWidth = size;
    radius =
        std::max(radius, definition.radiusIncludesWidth ? ring.distance + 2.0f * halfWidth : ring.distance);
    ring.distance = halfWidth;
    ++ring.counter;
    return;
  }

  const int32_t places = mainCount + otherCount;
  const float step = kTwoPi / static_cast<float>(places);
  // Rings with an odd counter start at angle 0, the others half a step further, so members of
  // neighbouring rings do not line up at the start.
  float angle = ring.counter % 2 != 0 ? 0.0f : step / 2.0f;
  const float outer = std::max(mainSize, otherSize);
  // A member less than half the ring's width is pulled in (mode 1) or
  // pushed out (mode 2) by the spare room.
  const auto offset = [outer, align](float size) {
    // With a ring size of 2, a member of size 0.5 has 1 to spare and moves by 0.5 inwards or
    // outwards; from size 1 up nothing moves.
    const float spare = outer - 2.0f * size;
    if (!(spare > 0.0f)) return 0.0f;
    if (align == 1) return -spare / 2.0f;
    if (align == 2) return spare / 2.0f;
    return 0.0f;
  };
  // A slot marks the member's centre, so it lies one size beyond the ring's inner edge, and the
  // member's near side touches that edge.
  const float mainRadius = ring.distance + mainSize + offset(mainSize);
  const float otherRadius = ring.distance + otherSize + offset(otherSize);
  const auto lay = [&](bool other) {
    const float r = other ? otherRadius : mainRadius;
    const float t = SnapAngle(angle);
    place(r * std::cos(t), r * std::sin(t), other ? otherSize : mainSize);
    angle += step;
  };

  // Spreads the smaller share evenly by adding it up and placing an other-kind member at each
  // whole number. Two main and six others have a share of 0.75 and come out as one main, three
  // others, one main, three others.
  if (spread && mainCount > 0 && otherCount > 0) {
    int32_t mainLeft = mainCount;
    int32_t otherLeft = otherCount;
    const float share = static_cast<float>(otherCount) / static_cast<float>(places);
    float accumulator = 0.0f;
    for (int32_t i = 0; i < places; ++i) {
      accumulator += share;
      bool other;
      if (accumulator >= 1.0f) {
        accumulator -= 1.0f;
        // The checks on what is left keep both totals exact even if rounding in the sum shifts a
        // turn.
        other = otherLeft > 0;
      } else {
        other = mainLeft <= 0;
      }
      (other ? otherLeft : mainLeft)--;
      lay(other);
    }
  } else {
    for (int32_t i = 0; i < mainCount; ++i) lay(false);
    for (int32_t i = 0; i < otherCount; ++i) lay(true);
  }

  // The wider kind that is really present sets the ring's width, and the next ring starts beyond
  // it.
  if (mainCount > 0 && mainSize > 0.0f) halfWidth = mainSize;
  if (otherCount > 0 && otherSize > halfWidth) halfWidth = otherSize;
  radius =
      std::max(radius, definition.radiusIncludesWidth ? ring.distance + 2.0f * halfWidth : ring.distance);
  ring.distance += 2.0f * halfWidth;
  ++ring.counter;
}

int32_t TFlexCircleFormation::GetSlotPlacement(const TFormationFrame& frame, int32_t index,
                                               TFormationPlacement* out) {
  TFormationFrame facing = frame;
  // A zero facing would put every slot on the origin, so the x axis is used instead. The caller's
  // frame is not changed.
  if (facing.facingX == 0.0f && facing.facingZ == 0.0f) facing.facingX = 1.0f;
  if (PlaceSlot(slots, facing, index, out) != 0) return -1;
  // Read only after PlaceSlot has accepted the index, which makes the access valid.
  out->size = slots[static_cast<size_t>(index)].size;
  return 0;
}

// The build leaves the centre at 0, 0, so the circle lies around the frame's origin, and the
// facing has no effect on it.
int32_t TFlexCircleFormation::GetBounds(const TFormationFrame& frame, float* x, float* z, float* outRadius) {
  TFormationFrame facing = frame;
  if (facing.facingX == 0.0f && facing.facingZ == 0.0f) facing.facingX = 1.0f;
  FormationToWorld(facing, centreLateral, centreForward, x, z);
  *outRadius = radius;
  return 0;
}

void RegisterFormationClassTable() {
  RegisterObjectClass<TGroupFormation>();
  RegisterObjectClass<TInverseWedgeFormation>();
  // The sweep circle shares its class id with the loading-sound settings,
  // which data stores and the registry must create; a formation is never
  // stored, so the sweep circle stays out of the registry.
  RegisterObjectClass<TFlexCircleFormation>();
}
