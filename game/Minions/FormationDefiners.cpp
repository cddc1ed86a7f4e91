/*
 * Turns a member count and a spacing into slot positions for box, wedge and circle layouts, along
 * with row kinds, depth, extents and a debug outline. Count and spacing are read afresh from the
 * owner on each call, so box and wedge answers follow the group at once. The circle instead keeps
 * the ring count and radius of its last BuildLayout, and its other methods read those, so a layout
 * has to be built first. BuildLayout also moves the leader within the group, so that list index
 * and slot agree. The turtle variants inherit the geometry and change just the shield rule.
 */
#include "game/Minions/FormationDefiners.h"

#include "game/Minions/FormationController.h"

#include <algorithm>
#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "kz/Entity/KZEntityList.h"

namespace {

constexpr float kDefinerTwoPi = 6.2831855f;
// The spacing layouts use: from a tenth of a metre to a kilometre.
constexpr float kDefinerMinSpacing = 0.1f;
constexpr float kDefinerMaxSpacing = 1000.0f;
constexpr int32_t kDefinerCircleSegments = 16;

// Takes end points in the formation's frame and appends them as the transform maps them. It does
// not check lines, so each DrawOutline tests the pointer first.
void DefinerSegment(TCDebugLineList* lines, const TEMatrix4x4& transform, const TEVector3& a, const TEVector3& b,
                    uint32_t colour) {
  TEVector3 wa, wb;
  TransformPoint(transform, a, &wa);
  TransformPoint(transform, b, &wb);
  AppendDebugSegment(lines, wa, wb, colour);
}

}  // namespace

bool IsTurtleShapeCode(int32_t code) {
  return code == kFormationShapeCodeTurtleBox || code == kFormationShapeCodeTurtleWedge ||
         code == kFormationShapeCodeTurtleCircle;
}

float FormationLayoutSpacing(float stored) {
  // The negated test also catches NaN, which fails every comparison. A stored 0.05 or -3 gives
  // 0.1, and 5000 gives 1000.
  if (!(stored >= kDefinerMinSpacing)) return kDefinerMinSpacing;
  return std::min(stored, kDefinerMaxSpacing);
}

// --- Base -----------------------------------------------------------------------------

int32_t TFormationDefiner::GetRowKind(int32_t index) {
  (void)index;
  return kFormationRowDefault;
}

bool TFormationDefiner::IsShieldOverHead(int32_t index) {
  (void)index;
  return false;
}

void TFormationDefiner::BuildLayout(std::vector<TEVector3>* offsets) { (void)offsets; }

// The wedge and circle families inherit this no-op; just the box family reorders the list before a
// member leaves.
void TFormationDefiner::CloseGap(TCharacterE* member, TKZEntityMemberList* members) {
  (void)member;
  (void)members;
}

void TFormationDefiner::DrawOutline(TCDebugLineList* lines, uint32_t colour, const TEMatrix4x4& transform) {
  (void)lines;
  (void)colour;
  (void)transform;
}

float TFormationDefiner::GetDepth() { return 0.0f; }

void TFormationDefiner::GetExtents(TFormationExtents* out) { (void)out; }

TGroupE* TFormationDefiner::Group() { return owner ? owner->GetDefinerGroup() : nullptr; }

int32_t TFormationDefiner::MemberCount() {
  TGroupE* group = Group();
  return group ? group->GetMemberCount() : 0;
}

// Without an owner the spacing is 1.
float TFormationDefiner::Spacing() { return FormationLayoutSpacing(owner ? owner->GetDefinerSpacing() : 1.0f); }

// --- Box ------------------------------------------------------------------------------

void TBoxFormationDefiner::SerializeFields(TEStorageStream* stream) {
  TFormationDefiner::SerializeFields(stream);
  // This goes to the field directly, without SetWidth's lower bound, so code that divides by the
  // width must read it through LayoutWidth.
  stream->SerializeIntDefault(width, kDefaultWidth, 10);
}

void TBoxFormationDefiner::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TFormationDefiner::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Width", "Width of the formation in characters", kPropertyTypeInt)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromInt(width));
    else
      SetWidth(IntFromPropertyWord(answer.Word()));
    answer.Answered();
  }
}

int32_t TBoxFormationDefiner::GetRowKind(int32_t index) {
  const int32_t w = LayoutWidth();
  const int32_t n = MemberCount();
  // When everyone fits in one row, nobody gets a front or side kind.
  if (w >= n) return kFormationRowDefault;
  // With width 5 and 12 members, 0 to 4 are front, 5, 9 and 10 side, 6 back because 11 stands
  // behind it, and 7, 8 and 11 default.
  if (index / w == 0) return kFormationRowFront;
  const int32_t column = index % w;
  // Tested before the back kind, so an edge member stays a side even with someone behind: 5 is a
  // side although 10 follows it.
  if (column == 0 || column == w - 1) return kFormationRowSide;
  return index + w < n ? kFormationRowBack : kFormationRowDefault;
}

void TBoxFormationDefiner::BuildLayout(std::vector<TEVector3>* offsets) {
  if (!offsets) return;
  const int32_t n = MemberCount();
  if (n < 1) {
    offsets->clear();
    return;
  }
  const int32_t w = LayoutWidth();
  const float s = Spacing();
  // The middle of the front row, even a short one: 12 members at width 5 put the leader at index
  // 2, 3 members at index 1. A count of at least 1 means Group() is not null.
  Group()->MoveLeaderTo(std::min(w, n) / 2);
  offsets->resize(static_cast<size_t>(n));
  // Uses the full width even when the front row is not filled. With width 5 and spacing 1, member
  // 7 stands at (-0.5, 0, -1).
  const float left = -(static_cast<float>(w) * s) / 2.0f;
  for (int32_t i = 0; i < n; ++i)
    (*offsets)[static_cast<size_t>(i)] = {left + s * static_cast<float>(i % w), 0.0f, -s * static_cast<float>(i / w)};
}

void TBoxFormationDefiner::CloseGap(TCharacterE* member, TKZEntityMemberList* members) {
  if (!member || !members) return;
  TEObjectList& list = members->members;
  const int32_t n = list.GetCount();
  const int32_t at = list.IndexOf(member);
  if (at < 0) return;
  const int32_t w = LayoutWidth();
  // Swaps the leaving member back down its own column until nobody is behind it, so the others in
  // the column each step one row forward. With width 5 and 12 members, a member at 1 changes
  // places with 6, then with 11.
  for (int32_t j = at + w; j < n; j += w) {
    // Both items are read before either slot is written, because the first SetItem overwrites the
    // slot the leaving member was in.
    TERef behind(list.GetItem(j));
    TERef gap(list.GetItem(j - w));
    list.SetItem(j - w, behind.Get());
    list.SetItem(j, gap.Get());
  }
}

void TBoxFormationDefiner::DrawOutline(TCDebugLineList* lines, uint32_t colour, const TEMatrix4x4& transform) {
  if (!lines) return;
  TFormationExtents box;
  GetExtents(&box);
  const float half = box.radius;
  // The extents' centre lies half the depth back, so doubling its z gives the back edge.
  const float back = 2.0f * box.z;
  // The front and the back edge.
  DefinerSegment(lines, transform, {-half, 0.0f, 0.0f}, {half, 0.0f, 0.0f}, colour);
  DefinerSegment(lines, transform, {-half, 0.0f, back}, {half, 0.0f, back}, colour);
}

float TBoxFormationDefiner::GetDepth() {
  if (!Group()) return 0.0f;
  const int32_t n = MemberCount();
  const int32_t w = LayoutWidth();
  // A part-filled last row counts as a whole one: 12 members at width 5 make 3 rows.
  return Spacing() * static_cast<float>(n / w + (n % w != 0 ? 1 : 0));
}

void TBoxFormationDefiner::GetExtents(TFormationExtents* out) {
  if (!out) return;
  const float depth = GetDepth();
  // Fewer members than the width narrow the extents to those present.
  const int32_t across = std::min(LayoutWidth(), MemberCount());
  *out = {0.0f, 0.0f, -depth / 2.0f, Spacing() * static_cast<float>(across) / 2.0f};
}

bool TTurtleFormationDefiner::IsShieldOverHead(int32_t index) { return index >= LayoutWidth(); }

// --- Wedge ----------------------------------------------------------------------------

int32_t T123WedgeFormationDefiner::GetRowKind(int32_t index) {
  // Shifting a 64-bit value by 64 or more is undefined, so indexes outside the mask are answered
  // here.
  if (index < 0 || index >= 64) return kFormationRowDefault;
  // In the third row, indexes 3 to 5, the bits of 3 and 5 are set and that of 4 is clear, so 4 is
  // default.
  return (kEdgeMask >> index) & 1u ? kFormationRowFront : kFormationRowDefault;
}

void T123WedgeFormationDefiner::BuildLayout(std::vector<TEVector3>* offsets) {
  if (!offsets) return;
  const int32_t n = MemberCount();
  // With no members the caller's vector stays as it was.
  if (n < 1) return;
  const float s = Spacing();
  Group()->MoveLeaderTo(0);
  offsets->resize(static_cast<size_t>(n));
  int32_t row = 0, place = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Subtracting half the row number centres each row on the heading. Member 4 is row 2, place 1,
    // so it stands at x 0, two spacings back.
    const float r = static_cast<float>(row);
    (*offsets)[static_cast<size_t>(i)] = {s * (static_cast<float>(place) - r / 2.0f), 0.0f, -s * r};
    if (++place > row) {
      ++row;
      place = 0;
    }
  }
}

void T123WedgeFormationDefiner::DrawOutline(TCDebugLineList* lines, uint32_t colour, const TEMatrix4x4& transform) {
  if (!lines) return;
  const float depth = GetDepth();
  // Each row reaches half a spacing further out on either side, so the sides run out by half the
  // depth.
  DefinerSegment(lines, transform, {0.0f, 0.0f, 0.0f}, {-depth / 2.0f, 0.0f, -depth}, colour);
  DefinerSegment(lines, transform, {0.0f, 0.0f, 0.0f}, {depth / 2.0f, 0.0f, -depth}, colour);
}

float T123WedgeFormationDefiner::GetDepth() {
  if (!Group()) return 0.0f;
  const double n = MemberCount();
  // Solves k(k + 1) / 2 = n for k and rounds down, so only full rows count: 6 to 9 members give 3,
  // 10 give 4.
  return Spacing() * static_cast<float>(std::floor((std::sqrt(8.0 * n + 1.0) - 1.0) / 2.0));
}

void T123WedgeFormationDefiner::GetExtents(TFormationExtents* out) {
  if (!out) return;
  const float depth = GetDepth();
  *out = {0.0f, 0.0f, -depth, depth / 2.0f};
}

bool T123TurtleWedgeFormationDefiner::IsShieldOverHead(int32_t index) {
  return GetRowKind(index) != kFormationRowFront;
}

// --- Circle ---------------------------------------------------------------------------

int32_t TCircleFormationDefiner::GetRowKind(int32_t index) {
  return index < outerRingCount ? kFormationRowFront : kFormationRowDefault;
}

void TCircleFormationDefiner::BuildLayout(std::vector<TEVector3>* offsets) {
  if (!offsets) return;
  const int32_t n = MemberCount();
  if (n < 1) return;
  const float s = Spacing();
  Group()->MoveLeaderTo(0);
  // The radius: one ring up to six, else a rings about an inner ring sized
  // by b.
  float R;
  if (n <= 6) {
    // The ring's circumference is one spacing per member. The extra 0.05 keeps rounding from
    // pushing the floor below to one place too few.
    R = (static_cast<float>(n) * s + 0.05f) / kDefinerTwoPi;
  } else {
    int32_t a, first, span;
    if (n <= 18) {
      a = 2, first = 7, span = 12;
    } else if (n <= 36) {
      a = 3, first = 19, span = 18;
    } else if (n <= 59) {
      a = 4, first = 37, span = 24;
    } else {
      a = 5, first = 60, span = 30;
    }
    // Within the first three bands b climbs from 1 to 6 as members are added; in the last it keeps
    // growing. For 12 members b is 3, so at spacing 1 the radius is about 1.49, giving an outer
    // ring of 9 and an inner ring of 3.
    const int32_t b = static_cast<int32_t>(static_cast<float>(n - first) / static_cast<float>(span) * 6.0f) + 1;
    R = (static_cast<float>(b) * s + 0.05f) / kDefinerTwoPi + static_cast<float>(a - 1) * s;
  }
  radius = R;
  offsets->resize(static_cast<size_t>(n));
  // Rings from the outside in; angle 0 is the front, the centre R behind.
  float ring = R + s;
  int32_t onRing = 0, left = 0;
  bool firstRing = true;
  outerRingCount = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (left == 0) {
      // The ring starts one spacing beyond R, so this first step lands on R itself and later ones
      // move inwards.
      ring -= s;
      if (i > 0) firstRing = false;
      const float room = std::floor(kDefinerTwoPi * ring / s);
      // The last member, or any left once the rings have no room, stands at
      // the centre.
      if (i == n - 1 || !(room >= 1.0f)) {
        // Eight members put seven on the ring and the eighth here. A lone member also lands here,
        // which leaves outerRingCount at 0 and its row kind default.
        for (int32_t j = i; j < n; ++j) (*offsets)[static_cast<size_t>(j)] = {0.0f, 0.0f, -R};
        return;
      }
      onRing = static_cast<int32_t>(std::min(room, static_cast<float>(n)));
      left = onRing;
    }
    // Places are spread over the ring's whole capacity, so a last ring that is not filled leaves a
    // gap instead of spacing out. The leader, at angle 0 on the outer ring, gets the origin.
    const float t = kDefinerTwoPi * static_cast<float>(onRing - left) / static_cast<float>(onRing);
    (*offsets)[static_cast<size_t>(i)] = {ring * std::sin(t), 0.0f, ring * std::cos(t) - R};
    --left;
    if (firstRing) ++outerRingCount;
  }
}

void TCircleFormationDefiner::DrawOutline(TCDebugLineList* lines, uint32_t colour, const TEMatrix4x4& transform) {
  if (!lines) return;
  for (int32_t k = 0; k < kDefinerCircleSegments; ++k) {
    const float t0 = kDefinerTwoPi * static_cast<float>(k) / kDefinerCircleSegments;
    const float t1 = kDefinerTwoPi * static_cast<float>(k + 1) / kDefinerCircleSegments;
    // The circle's centre lies one radius behind the origin, as in BuildLayout, so the outline
    // passes through the leader's slot.
    DefinerSegment(lines, transform, {radius * std::sin(t0), 0.0f, radius * std::cos(t0) - radius},
                   {radius * std::sin(t1), 0.0f, radius * std::cos(t1) - radius}, colour);
  }
}

float TCircleFormationDefiner::GetDepth() { return 2.0f * radius; }

void TCircleFormationDefiner::GetExtents(TFormationExtents* out) {
  if (out) *out = {0.0f, 0.0f, -radius, radius};
}

bool TTurtleCircleFormationDefiner::IsShieldOverHead(int32_t index) { return index >= outerRingCount; }

// --- Registration ---------------------------------------------------------------------

void RegisterFormationResourceClasses() {
  // The formation's table order: entity, image, view, resource, layouts.
  RegisterObjectClass<TFormationE>();
  RegisterObjectClass<TFormationI>();
  RegisterObjectClass<TFormationV>();
  RegisterObjectClass<TFormationR>();
  // Each definer base is registered ahead of the classes derived from it.
  RegisterObjectClass<TFormationDefiner>();
  RegisterObjectClass<TBoxFormationDefiner>();
  RegisterObjectClass<TTurtleFormationDefiner>();
  RegisterObjectClass<T123WedgeFormationDefiner>();
  RegisterObjectClass<TCircleFormationDefiner>();
  RegisterObjectClass<T123TurtleWedgeFormationDefiner>();
  RegisterObjectClass<TTurtleCircleFormationDefiner>();
  RegisterObjectClass<TFormationController>();
}
