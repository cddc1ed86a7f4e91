// The inverse wedge's rows and places, its bounds, and the world places of
// its slots in a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Minions/Formation.h"

namespace {

struct Place {
  float lateral, forward;
};

std::vector<int32_t> Rows(int32_t members, int32_t rowMaximum) {
  std::vector<int32_t> rows;
  TInverseWedgeFormation::CountRows(members + 1, rowMaximum, &rows);
  return rows;
}

void ExpectPlaces(const TInverseWedgeFormation& wedge, const std::vector<Place>& places, const char* label) {
  ASSERT_EQ(wedge.slots.size(), places.size()) << label;
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_FLOAT_EQ(wedge.slots[i].lateral, places[i].lateral) << label << " place " << i;
    EXPECT_FLOAT_EQ(wedge.slots[i].forward, places[i].forward) << label << " place " << i;
  }
}

TEST(InverseWedge, PlacesByTroopCount) {
  struct Case {
    const char* label;
    WedgeLayoutInfo info;
    std::vector<int32_t> rows;
    std::vector<Place> places;
  };
  const Case cases[] = {
      {"one troop", {1, 1.0f, 0, 0.0f, 9}, {2}, {{-1.5f, -0.5f}}},
      {"two troops", {2, 1.0f, 0, 0.0f, 9}, {3}, {{-1.5f, -0.5f}, {1.5f, -0.5f}}},
      {"three troops", {3, 1.0f, 0, 0.0f, 9}, {3, 1}, {{-1.5f, -0.5f}, {1.5f, -0.5f}, {0.0f, -1.5f}}},
      {"ten troops: the front row left, right, ...; then the centre of each row",
       {10, 1.0f, 0, 0.0f, 9},
       {7, 3, 1},
       {{-1.5f, -0.5f}, {1.5f, -0.5f}, {-2.5f, -0.5f}, {2.5f, -0.5f}, {-3.5f, -0.5f}, {3.5f, -0.5f},
        {0.0f, -1.5f}, {-1.0f, -1.5f}, {1.0f, -1.5f}, {0.0f, -2.5f}}},
      {"four then six: the front row at the first spacing, the rest at the second",
       {4, 1.0f, 6, 2.0f, 9},
       {7, 3, 1},
       {{-1.5f, -0.5f}, {1.5f, -0.5f}, {-2.5f, -0.5f}, {2.5f, -0.5f}, {-3.5f, -0.5f}, {3.5f, -0.5f},
        {0.0f, -1.5f}, {-2.0f, -1.5f}, {2.0f, -1.5f}, {0.0f, -3.5f}}},
      {"seven then three: a row finishing the first group keeps its spacing",
       {7, 1.0f, 3, 2.0f, 9},
       {7, 3, 1},
       {{-1.5f, -0.5f}, {1.5f, -0.5f}, {-2.5f, -0.5f}, {2.5f, -0.5f}, {-3.5f, -0.5f}, {3.5f, -0.5f},
        {0.0f, -1.5f}, {-1.0f, -1.5f}, {1.0f, -1.5f}, {0.0f, -2.5f}}},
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
    EXPECT_EQ(wedge.memberCount, t.info.firstCount + t.info.secondCount) << t.label;
    EXPECT_EQ(Rows(t.info.firstCount + t.info.secondCount, t.info.rowMaximum), t.rows) << t.label;
    ExpectPlaces(wedge, t.places, t.label);
  }
}

TEST(InverseWedge, RowCountsByWidth) {
  EXPECT_EQ(Rows(9, 7), (std::vector<int32_t>{6, 3, 1}));
  EXPECT_EQ(Rows(0, 9), (std::vector<int32_t>{1})) << "the leader's place alone";
  EXPECT_TRUE(Rows(-1, 9).empty());
  // Rows stop growing at the maximum; an even maximum keeps full rows even.
  EXPECT_EQ(Rows(30, 6), (std::vector<int32_t>{6, 6, 6, 6, 5, 2}));
}

TEST(InverseWedge, RowsGoOnPastThirtyAndEveryTroopGetsAPlace) {
  std::vector<int32_t> thirty(27, 9);
  thirty.insert(thirty.end(), {7, 5, 3});
  EXPECT_EQ(Rows(257, 9), thirty);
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
  EXPECT_FLOAT_EQ(wedge.centreLateral, -2.5f);
  EXPECT_FLOAT_EQ(wedge.centreForward, -0.5f);
  EXPECT_FLOAT_EQ(wedge.radius, std::sqrt(2.0f)) << "half the diagonal of a square of side 2";

  // Ten troops at spacing 1: x from -4 to 4, z from 0 to -3.
  wedge.BuildWedge({10, 1.0f, 0, 0.0f, 9});
  EXPECT_FLOAT_EQ(wedge.minLateral, -4.0f);
  EXPECT_FLOAT_EQ(wedge.maxLateral, 4.0f);
  EXPECT_FLOAT_EQ(wedge.minForward, -3.0f);
  EXPECT_FLOAT_EQ(wedge.maxForward, 0.0f);
  EXPECT_FLOAT_EQ(wedge.centreForward, -1.5f);
  EXPECT_FLOAT_EQ(wedge.radius, std::sqrt(16.0f + 2.25f));

  // A rebuild with none clears the previous layout.
  wedge.BuildWedge({0, 1.0f, 0, 0.0f, 9});
  EXPECT_TRUE(wedge.slots.empty());
  EXPECT_EQ(wedge.radius, 0.0f);
  EXPECT_EQ(wedge.minLateral, 0.0f);
}

TEST(InverseWedge, SlotsAndBoundsInTheWorld) {
  TInverseWedgeFormation wedge;
  wedge.slots.push_back({1.0f, 2.0f});
  wedge.centreLateral = 1.0f;
  wedge.centreForward = 2.0f;
  wedge.radius = 3.0f;
  struct Case {
    TFormationFrame frame;
    float x, z;
  };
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
    EXPECT_EQ(out.size, -1.0f);
    float x = 0.0f, z = 0.0f, r = 0.0f;
    ASSERT_EQ(wedge.GetBounds(t.frame, &x, &z, &r), 0);
    EXPECT_FLOAT_EQ(x, t.x);
    EXPECT_FLOAT_EQ(z, t.z);
    EXPECT_EQ(r, 3.0f);
  }
  for (int32_t index : {-1, 1}) {
    TFormationPlacement out;
    EXPECT_EQ(wedge.GetSlotPlacement({}, index, &out), -1) << index;
    EXPECT_TRUE(std::isinf(out.x) && std::isinf(out.z) && std::isinf(out.spareA) && std::isinf(out.spareB));
    EXPECT_EQ(out.size, -1.0f);
  }
  TGroupFormation base;
  TFormationPlacement out;
  float x, z, r;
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
}

}  // namespace
