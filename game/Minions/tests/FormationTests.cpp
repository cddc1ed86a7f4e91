// The inverse wedge's rows and places, its bounds, and the world places of
// its slots in a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/Minions/Formation.h"

namespace {

// Expected place of one slot in the formation's own coordinates, before any frame is applied:
// negative lateral is to the left, negative forward is behind the origin.
struct Place {
  float lateral, forward;
};

// Counts rows the way the wedge sees them: the leader's place is part of the front row, so the
// total passed on is one more than the troops. Rows(-1, ...) therefore asks for a total of 0
// places.
std::vector<int32_t> Rows(int32_t members, int32_t rowMaximum) {
  std::vector<int32_t> rows;
  TInverseWedgeFormation::CountRows(members + 1, rowMaximum, &rows);
  return rows;
}

// Returns void because a gtest ASSERT leaves its function with a bare return. A failure ends only
// this helper, so the caller's loop still runs its remaining cases.
void ExpectPlaces(const TInverseWedgeFormation& wedge, const std::vector<Place>& places, const char* label) {
  // The sizes must match before the loop, which indexes both vectors by the length of the expected
  // one.
  ASSERT_EQ(wedge.slots.size(), places.size()) << label;
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_FLOAT_EQ(wedge.slots[i].lateral, places[i].lateral) << label << " place " << i;
    EXPECT_FLOAT_EQ(wedge.slots[i].forward, places[i].forward) << label << " place " << i;
  }
}

TEST(InverseWedge, PlacesByTroopCount) {
  struct Case {
    const char* label;
    // In order: count and spacing of the first group, count and spacing of the second, then the
    // row maximum.
    WedgeLayoutInfo info;
    // Includes the leader's place, so the rows add up to one more than the places: {7, 3, 1} makes
    // 11 for ten troops.
    std::vector<int32_t> rows;
    std::vector<Place> places;
  };
  // The leader holds the middle of the front row, and troops stand at 0.5 + k * spacing to either
  // side: 1.5, 2.5, 3.5 at spacing 1, but 2.5, 4.5 at spacing 2. A row takes the spacing of the
  // group that begins it, and the step back to a row is the spacing of the row in front. In "four
  // then six" the rows thus lie at -0.5, then -1.5 (step 1), then -3.5 (step 2).
  const Case cases[] = {
      {"one troop", {1, 1.0f, 0, 0.0f, 9}, {2}, {{-1.5f, -0.5f}}},
      {"two troops", {2, 1.0f, 0, 0.0f, 9}, {3}, {{-1.5f, -0.5f}, {1.5f, -0.5f}}},
      {"three troops", {3, 1.0f, 0, 0.0f, 9}, {3, 1}, {{-1.5f, -0.5f}, {1.5f, -0.5f}, {0.0f, -1.5f}}},
      {"ten troops: the front row left, right, ...; then the centre of each row",
       {10, 1.0f, 0, 0.0f, 9},
       {7, 3, 1},
       {{-1.5f, -0.5f},
        {1.5f, -0.5f},
        {-2.5f, -0.5f},
        {2.5f, -0.5f},
        {-3.5f, -0.5f},
        {3.5f, -0.5f},
        {0.0f, -1.5f},
        {-1.0f, -1.5f},
        {1.0f, -1.5f},
        {0.0f, -2.5f}}},
      {"four then six: the front row at the first spacing, the rest at the second",
       {4, 1.0f, 6, 2.0f, 9},
       {7, 3, 1},
       {{-1.5f, -0.5f},
        {1.5f, -0.5f},
        {-2.5f, -0.5f},
        {2.5f, -0.5f},
        {-3.5f, -0.5f},
        {3.5f, -0.5f},
        {0.0f, -1.5f},
        {-2.0f, -1.5f},
        {2.0f, -1.5f},
        {0.0f, -3.5f}}},
      {"seven then three: a row finishing the first group keeps its spacing",
       {7, 1.0f, 3, 2.0f, 9},
       {7, 3, 1},
       {{-1.5f, -0.5f},
        {1.5f, -0.5f},
        {-2.5f, -0.5f},
        {2.5f, -0.5f},
        {-3.5f, -0.5f},
        {3.5f, -0.5f},
        {0.0f, -1.5f},
        {-1.0f, -1.5f},
        {1.0f, -1.5f},
        {0.0f, -2.5f}}},
      {"second group only: its spacing from the front",
       {0, 1.0f, 5, 2.0f, 5},
       {5, 1},
       {{-2.5f, -0.5f}, {2.5f, -0.5f}, {-4.5f, -0.5f}, {4.5f, -0.5f}, {0.0f, -2.5f}}},
      {"an even row behind the front leaves its middle free",
       {5, 1.0f, 0, 0.0f, 4},
       {4, 2},
       {{-1.5f, -0.5f}, {1.5f, -0.5f}, {-2.5f, -0.5f}, {-1.0f, -1.5f}, {1.0f, -1.5f}}},
      {"row maximum 1: every troop alone in its row at x = 0",
       {3, 1.0f, 0, 0.0f, 1},
       {1, 1, 1, 1},
       {{0.0f, -1.5f}, {0.0f, -2.5f}, {0.0f, -3.5f}}},
  };
  for (const Case& t : cases) {
    TInverseWedgeFormation wedge;
    EXPECT_EQ(wedge.BuildWedge(t.info), 0);
    // Counts the troops of both groups but not the leader, unlike the row counts checked next.
    EXPECT_EQ(wedge.memberCount, t.info.firstCount + t.info.secondCount) << t.label;
    EXPECT_EQ(Rows(t.info.firstCount + t.info.secondCount, t.info.rowMaximum), t.rows) << t.label;
    ExpectPlaces(wedge, t.places, t.label);
  }
}

TEST(InverseWedge, RowCountsByWidth) {
  // Nine troops and the leader make ten places, and 6 + 3 + 1 uses them exactly without reaching
  // the maximum of 7.
  EXPECT_EQ(Rows(9, 7), (std::vector<int32_t>{6, 3, 1}));
  EXPECT_EQ(Rows(0, 9), (std::vector<int32_t>{1})) << "the leader's place alone";
  // A total of 0 places gives no rows at all, whereas a total of 1 still gives the leader's row.
  EXPECT_TRUE(Rows(-1, 9).empty());
  // Rows stop growing at the maximum; an even maximum keeps full rows even.
  EXPECT_EQ(Rows(30, 6), (std::vector<int32_t>{6, 6, 6, 6, 5, 2}));
}

TEST(InverseWedge, RowsGoOnPastThirtyAndEveryTroopGetsAPlace) {
  // 27 full rows of 9 hold 243 places and the tapering 7 + 5 + 3 hold 15 more, together the 258 of
  // 257 troops and the leader.
  std::vector<int32_t> thirty(27, 9);
  thirty.insert(thirty.end(), {7, 5, 3});
  EXPECT_EQ(Rows(257, 9), thirty);
  // One more troop no longer fits those thirty rows, so it opens a row of its own.
  const std::vector<int32_t> more = Rows(258, 9);
  ASSERT_EQ(more.size(), 31u);
  EXPECT_EQ(more.back(), 1);

  TInverseWedgeFormation wedge;
  wedge.BuildWedge({258, 1.0f, 0, 0.0f, 9});
  ASSERT_EQ(wedge.slots.size(), 258u);
  EXPECT_FLOAT_EQ(wedge.slots.back().lateral, 0.0f);
  EXPECT_FLOAT_EQ(wedge.slots.back().forward, -30.5f) << "the 31st row, one spacing behind the 30th";

  // With row maximum 1 the rows run far past thirty.
  wedge.BuildWedge({100, 1.0f, 0, 0.0f, 1});
  ASSERT_EQ(wedge.slots.size(), 100u);
  for (const TFormationSlot& slot : wedge.slots) EXPECT_EQ(slot.lateral, 0.0f);
  // The leader alone fills the front row at -0.5, so the hundredth troop stands in row 101, at
  // -0.5 - 100.
  EXPECT_FLOAT_EQ(wedge.slots.back().forward, -100.5f);
}

TEST(InverseWedge, BoundsCentreAndRadius) {
  TInverseWedgeFormation wedge;
  wedge.BuildWedge({0, 1.0f, 0, 0.0f, 9});
  EXPECT_TRUE(wedge.slots.empty());
  EXPECT_EQ(wedge.hasSlots, 0);
  EXPECT_EQ(wedge.radius, 0.0f);
  EXPECT_EQ(wedge.centreLateral, 0.0f);
  EXPECT_EQ(wedge.centreForward, 0.0f);
  EXPECT_EQ(wedge.minLateral, 0.0f);
  EXPECT_EQ(wedge.maxForward, 0.0f);

  wedge.BuildWedge({1, 2.0f, 0, 0.0f, 9});
  // The bounds cover the troops and not the leader's place, so with one troop the centre is that
  // troop's own slot: 0.5 + 2 to the left.
  EXPECT_FLOAT_EQ(wedge.centreLateral, -2.5f);
  EXPECT_FLOAT_EQ(wedge.centreForward, -0.5f);
  EXPECT_FLOAT_EQ(wedge.radius, std::sqrt(2.0f)) << "half the diagonal of a square of side 2";

  // Ten troops at spacing 1: x from -4 to 4, z from 0 to -3.
  wedge.BuildWedge({10, 1.0f, 0, 0.0f, 9});
  // Each edge lies half a spacing beyond the outermost slot: -3.5 - 0.5 = -4 at the side, and -2.5
  // - 0.5 = -3 at the back.
  EXPECT_FLOAT_EQ(wedge.minLateral, -4.0f);
  EXPECT_FLOAT_EQ(wedge.maxLateral, 4.0f);
  EXPECT_FLOAT_EQ(wedge.minForward, -3.0f);
  EXPECT_FLOAT_EQ(wedge.maxForward, 0.0f);
  EXPECT_FLOAT_EQ(wedge.centreForward, -1.5f);
  // The circle goes through the corners of the box, so its radius is half the diagonal, from half
  // extents of 4 and 1.5.
  EXPECT_FLOAT_EQ(wedge.radius, std::sqrt(16.0f + 2.25f));

  // A rebuild with none clears the previous layout.
  wedge.BuildWedge({0, 1.0f, 0, 0.0f, 9});
  EXPECT_TRUE(wedge.slots.empty());
  EXPECT_EQ(wedge.radius, 0.0f);
  EXPECT_EQ(wedge.minLateral, 0.0f);
}

TEST(InverseWedge, SlotsAndBoundsInTheWorld) {
  TInverseWedgeFormation wedge;
  // The slot is set by hand to the same point as the centre, so one expected position per frame
  // serves both GetSlotPlacement and GetBounds.
  wedge.slots.push_back({1.0f, 2.0f});
  wedge.centreLateral = 1.0f;
  wedge.centreForward = 2.0f;
  wedge.radius = 3.0f;
  struct Case {
    TFormationFrame frame;
    float x, z;
  };
  // A frame is the origin x, z followed by the facing x, z. World x is origin + forward * facing x
  // + lateral * facing z, and world z is origin + forward * facing z - lateral * facing x. Facing
  // (1, 0) gives 10 + 2 = 12 and 20 - 1 = 19.
  const Case cases[] = {
      {{10.0f, 20.0f, 0.0f, 1.0f}, 11.0f, 22.0f},
      {{10.0f, 20.0f, 1.0f, 0.0f}, 12.0f, 19.0f},
      {{10.0f, 20.0f, 0.0f, 0.0f}, 10.0f, 20.0f},  // no facing: at the origin
  };
  for (const Case& t : cases) {
    TFormationPlacement out;
    ASSERT_EQ(wedge.GetSlotPlacement(t.frame, 0, &out), 0);
    EXPECT_FLOAT_EQ(out.x, t.x);
    EXPECT_FLOAT_EQ(out.z, t.z);
    // A wedge slot carries no size of its own, which the placement reports as -1.
    EXPECT_EQ(out.size, -1.0f);
    float x = 0.0f, z = 0.0f, r = 0.0f;
    ASSERT_EQ(wedge.GetBounds(t.frame, &x, &z, &r), 0);
    EXPECT_FLOAT_EQ(x, t.x);
    EXPECT_FLOAT_EQ(z, t.z);
    EXPECT_EQ(r, 3.0f);
  }
  // With one slot these are the nearest invalid indices on either side. A failed call still writes
  // the placement, with infinite coordinates, so a caller that ignores the result can't mistake it
  // for a real place.
  for (int32_t index : {-1, 1}) {
    TFormationPlacement out;
    EXPECT_EQ(wedge.GetSlotPlacement({}, index, &out), -1) << index;
    EXPECT_TRUE(std::isinf(out.x) && std::isinf(out.z) && std::isinf(out.spareA) && std::isinf(out.spareB));
    EXPECT_EQ(out.size, -1.0f);
  }
  TGroupFormation base;
  TFormationPlacement out;
  float x, z, r;
  // The base class has no layout, so both queries fail even for index 0.
  EXPECT_EQ(base.GetSlotPlacement({}, 0, &out), -1);
  EXPECT_EQ(base.GetBounds({}, &x, &z, &r), -1);
}

TEST(InverseWedge, RegisteredByClassId) {
  RegisterFormationClassTable();
  TERef made;
  CreateObjectByClassId(TInverseWedgeFormation::kClassId, made);
  auto* wedge = made.As<TInverseWedgeFormation>();
  ASSERT_NE(wedge, nullptr);
  EXPECT_TRUE(wedge->IsKindOf(TGroupFormation::kClassId));
  EXPECT_STREQ(wedge->GetClassName(), "TInverseWedgeFormation");
  EXPECT_TRUE(wedge->slots.empty());
  EXPECT_EQ(wedge->memberCount, 0);

  TERef other;
  CreateObjectByClassId(TFlexCircleFormation::kClassId, other);
  ASSERT_NE(other.Get(), nullptr);
  EXPECT_STREQ(other->GetClassName(), "TFlexCircleFormation");
  EXPECT_TRUE(other->IsKindOf(TGroupFormation::kClassId));
  TSweepCircleFormation sweep;
  EXPECT_TRUE(sweep.IsKindOf(TGroupFormation::kClassId));
  EXPECT_STREQ(sweep.GetClassName(), "TSweepCircleFormation");
  TERef flex;
  CreateObjectByClassId(TFlexCircleFormation::kClassId, flex);
  // A new object's definition must equal a default-constructed one, since BuildFlexCircle reads
  // its input from this member and not from an argument.
  EXPECT_TRUE(flex.As<TFlexCircleFormation>()->definition.IsEqual(TFCFDefinitionInfo()))
      << "reset at construction";
  // A centre size of -1 means none is set, and the centre member then uses its own size.
  EXPECT_EQ(flex.As<TFlexCircleFormation>()->definition.centreSize, -1.0f);
}

TEST(InverseWedge, NearestSlotDistance) {
  TInverseWedgeFormation wedge;
  // A squared distance can't be negative, so -1 is free to mean that there is nothing to measure.
  EXPECT_EQ(wedge.NearestSlotDistanceSquared(0.0f, 0.0f), -1.0f) << "no slots";
  wedge.BuildWedge({2, 1.0f, 0, 0.0f, 9});  // slots at (-1.5, -0.5) and (1.5, -0.5)
  // The query is in formation coordinates. The nearer slot is (1.5, -0.5), so the offsets are 0.5
  // and 1, and the result stays squared: 1.25.
  EXPECT_FLOAT_EQ(wedge.NearestSlotDistanceSquared(1.0f, 0.5f), 0.25f + 1.0f);
  EXPECT_FLOAT_EQ(wedge.NearestSlotDistanceSquared(-1.5f, -0.5f), 0.0f);
}

TEST(SweepCircle, SevenAtSpacingOne) {
  TSweepCircleFormation sweep;
  ASSERT_EQ(sweep.BuildSweepCircle({0, 3.0f, 7, 1.0f}), 0);
  EXPECT_EQ(sweep.memberCount, 7);
  EXPECT_FLOAT_EQ(sweep.radius, 1.0f);
  EXPECT_FLOAT_EQ(sweep.centreForward, -1.0f) << "the outer ring passes through the origin";
  ASSERT_EQ(sweep.slots.size(), 7u);
  // Slots 0-5 on the ring of 6 (radius 1 around (0, -1)), from the front
  // pairwise, then the centre.
  const float s30 = 0.5f, c30 = std::sqrt(3.0f) / 2.0f;
  // An even ring has no slot at its front point: six slots are 60 degrees apart and begin 30
  // degrees to either side of it. Here the positive lateral side comes first in each pair, the
  // reverse of the wedge.
  const Place expected[] = {{s30, -1.0f + c30}, {-s30, -1.0f + c30}, {1.0f, -1.0f}, {-1.0f, -1.0f},
                            {s30, -1.0f - c30}, {-s30, -1.0f - c30}, {0.0f, -1.0f}};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_NEAR(sweep.slots[i].lateral, expected[i].lateral, 1e-5f) << i;
    EXPECT_NEAR(sweep.slots[i].forward, expected[i].forward, 1e-5f) << i;
  }
  float x, z, r;
  ASSERT_EQ(sweep.GetBounds({10.0f, 20.0f, 0.0f, 1.0f}, &x, &z, &r), 0);
  EXPECT_FLOAT_EQ(x, 10.0f);
  // The centre is one behind the origin, and facing (0, 1) turns that into 20 - 1.
  EXPECT_FLOAT_EQ(z, 19.0f);
  EXPECT_FLOAT_EQ(sweep.NearestSlotDistanceSquared(0.0f, -1.0f), 0.0f);
  for (int32_t index : {-1, 7}) {
    TFormationPlacement out;
    EXPECT_EQ(sweep.GetSlotPlacement({}, index, &out), -1) << index;
    EXPECT_TRUE(std::isinf(out.x));
  }
}

TEST(SweepCircle, RingsAndKinds) {
  TSweepCircleFormation sweep;
  // An odd outer ring starts at its front point; the first group (spacing
  // 3) takes the outer ring once the second is used up.
  sweep.BuildSweepCircle({2, 3.0f, 6, 1.0f});  // rings 1, 6 (5 + 1 of the first), then 1 of 12
  // Rings are filled from the centre outwards but numbered from the outermost inwards, so slot 0
  // is the lone member of the last ring.
  ASSERT_EQ(sweep.slots.size(), 8u);
  EXPECT_FLOAT_EQ(sweep.radius, 3.0f + 3.0f) << "both rings reach into the first group";
  EXPECT_FLOAT_EQ(sweep.slots[0].lateral, 0.0f);
  EXPECT_FLOAT_EQ(sweep.slots[0].forward, 0.0f) << "the front point of the outer ring is the origin";

  // No members: nothing, no NaN. Spacing 0: rings take the members left.
  sweep.BuildSweepCircle({0, 1.0f, 0, 1.0f});
  EXPECT_TRUE(sweep.slots.empty());
  EXPECT_EQ(sweep.radius, 0.0f);
  // Both layouts hold nine members, the first in a single group and the second split 4 and 5, so
  // zero spacing is also met where one group gives way to the other.
  for (const SweepLayoutInfo& info : {SweepLayoutInfo{0, 0.0f, 9, 0.0f}, SweepLayoutInfo{4, 0.0f, 5, 0.0f}}) {
    sweep.BuildSweepCircle(info);
    ASSERT_EQ(sweep.slots.size(), 9u);
    for (const TFormationSlot& slot : sweep.slots) {
      EXPECT_FALSE(std::isnan(slot.lateral) || std::isnan(slot.forward));
    }
  }
}

TEST(FlexCircle, SnapAngleOffTheAxes) {
  const float pi = 3.14159265f;
  struct Case {
    float in, out;
  };
  // The angle is first wrapped into one turn, so -pi/2 counts as 1.5 pi. If it then lies within
  // 0.1 of an axis, on either side, it moves to 0.1 past that axis: pi - 0.05 goes forward to pi +
  // 0.1, while 0.11 stays.
  const Case cases[] = {{0.0f, 0.1f},
                        {0.05f, 0.1f},
                        {0.11f, 0.11f},
                        {pi / 2.0f, pi / 2.0f + 0.1f},
                        {pi - 0.05f, pi + 0.1f},
                        {-pi / 2.0f, 1.5f * pi + 0.1f},
                        {2.0f * pi + 1.0f, 1.0f}};
  for (const Case& t : cases) EXPECT_NEAR(TFlexCircleFormation::SnapAngle(t.in), t.out, 1e-5f) << t.in;
}

TEST(FlexCircle, CentreAndRings) {
  TFlexCircleFormation flex;
  // One member: the centre, with the centre size or else its own size.
  flex.definition.secondCount = 1;
  flex.definition.secondSize = 0.5f;
  flex.BuildFlexCircle();
  ASSERT_EQ(flex.slots.size(), 1u);
  EXPECT_EQ(flex.slots[0].lateral, 0.0f);
  EXPECT_EQ(flex.slots[0].size, 0.5f);
  flex.definition.centreSize = 2.0f;
  flex.BuildFlexCircle();
  EXPECT_EQ(flex.slots[0].size, 2.0f);
  // A lone centre gives a radius of twice its size, here 2 * 2.
  EXPECT_FLOAT_EQ(flex.radius, 4.0f);

  // Four of size 0.5: the centre, then a ring of 3 at distance 0.5 (ring
  // 1 starts at angle 0, snapped to 0.1).
  flex.ResetDefinition();
  flex.definition.secondCount = 4;
  flex.definition.secondSize = 0.5f;
  flex.BuildFlexCircle();
  ASSERT_EQ(flex.slots.size(), 4u);
  // The ring lies at the centre's size plus the member's, 0.5 + 0.5 = 1, so the first ring slot is
  // simply the cosine and sine of the snapped angle.
  EXPECT_FLOAT_EQ(flex.slots[1].lateral, std::cos(0.1f));
  EXPECT_FLOAT_EQ(flex.slots[1].forward, std::sin(0.1f));
  // Ring distance 1 plus the member's own size of 0.5.
  EXPECT_FLOAT_EQ(flex.radius, 1.5f);
  EXPECT_EQ(flex.memberCount, 4);
  for (size_t i = 1; i < 4; ++i)
    EXPECT_FLOAT_EQ(std::hypot(flex.slots[i].lateral, flex.slots[i].forward), 1.0f);

  // Filling backwards puts the centre in the last slot.
  flex.definition.fillForward = 0;
  flex.BuildFlexCircle();
  EXPECT_EQ(flex.slots[3].lateral, 0.0f);
  EXPECT_EQ(flex.slots[3].forward, 0.0f);

  // A zero facing is taken as (1, 0); the size is the slot's.
  TFormationPlacement out;
  ASSERT_EQ(flex.GetSlotPlacement({5.0f, 5.0f, 0.0f, 0.0f}, 0, &out), 0);
  // With facing (1, 0) the slot's forward runs along world x and its lateral along negative z. The
  // wedge differs here: without a facing it puts each slot at the origin.
  EXPECT_FLOAT_EQ(out.x, 5.0f + flex.slots[0].forward);
  EXPECT_FLOAT_EQ(out.z, 5.0f - flex.slots[0].lateral);
  EXPECT_EQ(out.size, 0.5f);
  EXPECT_EQ(flex.GetSlotPlacement({}, 4, &out), -1);
  // The failed call overwrites the 0.5 left in the same record by the call before it.
  EXPECT_EQ(out.size, -1.0f);
}

TEST(FlexCircle, MixingTheKinds) {
  // Three of size 1: the centre, then a partial ring of 2 (capacity 6)
  // beside which the two of size 2 fit when mixing.
  struct Case {
    int32_t mixing;
    std::vector<float> sizes;  // slot sizes in order
  };
  // Modes 0 and 1 list the second kind first and then the first kind, while mode 2 alternates the
  // two after the centre.
  const Case cases[] = {
      {0, {1.0f, 1.0f, 1.0f, 2.0f, 2.0f}},  // separate rings: the big ones ring on their own
      {1, {1.0f, 1.0f, 1.0f, 2.0f, 2.0f}},
      {2, {1.0f, 1.0f, 2.0f, 1.0f, 2.0f}},
  };
  for (const Case& t : cases) {
    TFlexCircleFormation flex;
    flex.definition.firstCount = 2;
    flex.definition.firstSize = 2.0f;
    flex.definition.secondCount = 3;
    flex.definition.secondSize = 1.0f;
    flex.definition.mixing = t.mixing;
    flex.BuildFlexCircle();
    ASSERT_EQ(flex.slots.size(), t.sizes.size());
    for (size_t i = 0; i < t.sizes.size(); ++i)
      EXPECT_EQ(flex.slots[i].size, t.sizes[i]) << t.mixing << " " << i;
    if (t.mixing == 0) {
      // The centre of size 1 puts the small ring at distance 2, with its outer edge at 3. The big
      // members, of size 2, then stand at 3 + 2 = 5.
      EXPECT_FLOAT_EQ(std::hypot(flex.slots[3].lateral, flex.slots[3].forward), 3.0f + 2.0f)
          << "the first kind's own ring past the second's";
    } else {
      EXPECT_FLOAT_EQ(std::hypot(flex.slots[1].lateral, flex.slots[1].forward), 1.0f + 1.0f + 0.0f);
    }
  }
}

TEST(FlexCircle, SizeZeroTakesTheRestWithoutNaN) {
  // A centre size of -1 leaves it unset and 1 sets it. Neither kind is given a size, so both keep
  // the default of the definition.
  for (float centre : {-1.0f, 1.0f}) {
    for (int32_t mixing : {0, 1, 2}) {
      TFlexCircleFormation flex;
      flex.definition.firstCount = 5;
      flex.definition.secondCount = 9;
      flex.definition.mixing = mixing;
      flex.definition.centreSize = centre;
      flex.BuildFlexCircle();
      ASSERT_EQ(flex.slots.size(), 14u);
      for (const TFlexSlot& slot : flex.slots) {
        EXPECT_TRUE(std::isfinite(slot.lateral) && std::isfinite(slot.forward)) << mixing;
      }
      EXPECT_EQ(flex.radius, centre > 0.0f ? 2.0f : 0.0f);
    }
  }
  // Any number of members without size fits on a ring, so the count is the largest integer and not
  // the result of a division by zero.
  EXPECT_EQ(TFlexCircleFormation::FitCount(1.0f, 1.0f, 2, 0.0f), std::numeric_limits<int32_t>::max());
  // The hundred members already on the ring use up more than its circumference, and the count
  // stops at 0 instead of going negative.
  EXPECT_EQ(TFlexCircleFormation::FitCount(1.0f, 1.0f, 100, 0.5f), 0);
  // 3 * 2pi is about 18.85; less the 4 already taken that leaves 14.85, and half of it, 7.42, is
  // rounded down.
  EXPECT_EQ(TFlexCircleFormation::FitCount(2.0f, 1.0f, 2, 1.0f), 7) << "(3 * 2pi - 4) / 2";
}

}  // namespace
