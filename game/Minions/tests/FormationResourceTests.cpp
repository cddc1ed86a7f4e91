// Troop formation data: the six layouts over a real group, the resource's
// stored fields and editor rules, and what the formation entity keeps of
// them (the saved square widths, the values copied once, binding its group).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Characters/Core/Character.h"
#include "game/Minions/FormationDefiners.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;

namespace formation_resource_tests {

// Single-precision two pi; the circle radii below are written as a circumference divided by this.
constexpr float kTwoPi = 6.2831855f;

// A formation bound to a group of active characters (ids from 1 in joining
// order) with a resource of its own.
class FormationFixture : public ::testing::Test {
 protected:
  // The resource is hung on the formation by plain assignment, so BindResource does not run and
  // none of the resource's values are copied into the formation. A test that needs the copy has to
  // clear the pointer and bind for itself.
  void SetUp() override {
    groupRef.Adopt(new TGroupE);
    group = groupRef.As<TGroupE>();
    formationRef.Adopt(new TFormationE);
    formation = formationRef.As<TFormationE>();
    resourceRef.Adopt(new TFormationR);
    kind = resourceRef.As<TFormationR>();
    formation->resource = kind;
  }
  // The group and its members hold each other: the members leave it.
  void TearDown() override {
    // The fixture's refs are destroyed in reverse order of declaration: the characters first, then
    // the resource, the formation and the group. The links between them are cut here by hand,
    // while all four are still alive.
    formation->resource = nullptr;
    // The check is needed because a test may never have called Members, or may already have
    // released the group itself.
    if (formation->group) formation->ReleaseGroup(formation->group);
    group->SetLeader(nullptr);
    for (TERef& held : characters) group->RemoveMember(held.As<TCharacterE>());
  }
  // Adds n more members rather than setting the total: ids go on from the current count, so
  // Members(7) followed by Members(6) gives ids 1 to 13. A count of zero or less adds nobody.
  void Members(int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = static_cast<int32_t>(characters.size()) + 1;
      characters.emplace_back();
      characters.back().Adopt(new TCharacterE);
      auto* c = characters.back().As<TCharacterE>();
      c->id = i;
      c->flags |= TKZEntity::kFlagActive;
      group->AddMember(c);
    }
    // The group is assigned directly, so BindGroup is not run: no slots are computed, no revision
    // changes and tooFewMembers is not worked out. Layouts are built on request through Layout.
    formation->group = group;
  }
  // Building a layout has a side effect that the tests rely on: it also moves the leader to its
  // slot in the group's member list. IdAt therefore gives the order after the layout when it is
  // called after this.
  std::vector<TEVector3> Layout(TFormationDefiner& definer) {
    std::vector<TEVector3> offsets;
    definer.BuildLayout(&offsets);
    return offsets;
  }
  int32_t IdAt(int32_t index) { return group->GetMember(index)->id; }

  // These own the objects; the raw pointers below are views into them and are valid from SetUp
  // until the fixture is destroyed.
  TERef groupRef, formationRef, resourceRef;
  std::vector<TERef> characters;
  TGroupE* group = nullptr;
  TFormationE* formation = nullptr;
  TFormationR* kind = nullptr;
};

void ExpectPoints(const std::vector<TEVector3>& got, const std::vector<TEVector3>& expected, const char* what) {
  // The size has to match before the loop indexes both vectors. A fatal assertion in a helper
  // leaves just this helper, so the calling test still runs on after a mismatch.
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, expected[i].x, 1e-4f) << what << " slot " << i;
    EXPECT_NEAR(got[i].y, expected[i].y, 1e-4f) << what << " slot " << i;
    EXPECT_NEAR(got[i].z, expected[i].z, 1e-4f) << what << " slot " << i;
  }
}

// Collects the row kind of the first n indices. As the box tests show, 0 is the front row, 1 a
// member with someone behind, 2 a member at either end of a later row, and 3 the default.
std::vector<int32_t> Kinds(TFormationDefiner& definer, int32_t n) {
  std::vector<int32_t> kinds;
  for (int32_t i = 0; i < n; ++i) kinds.push_back(definer.GetRowKind(i));
  return kinds;
}

TEST_F(FormationFixture, BoxOfSevenFiveWide) {
  Members(7);
  group->SetLeader(group->GetMember(0));  // id 1
  TBoxFormationDefiner& box = formation->boxDefiner;
  // Slots fill row by row from the front. With spacing 1 and width 5, x is column - 2.5 and z is
  // -row, so index 6 (row 1, column 1) stands at (-1.5, 0, -1).
  ExpectPoints(Layout(box),
               {{-2.5f, 0, 0}, {-1.5f, 0, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}, {1.5f, 0, 0}, {-2.5f, 0, -1}, {-1.5f, 0, -1}},
               "box");
  EXPECT_EQ(IdAt(2), 1) << "the leader moved to min(5, 7) / 2";
  // The leader changes places with whoever held the middle slot: id 1 goes to index 2 and id 3
  // comes to index 0, while the others keep their places.
  EXPECT_EQ(IdAt(0), 3);
  // Index 5 is column 0 of the second row and so a side. Index 6 is the last member but not in the
  // last column, and nobody stands behind it, so it falls to the default.
  EXPECT_EQ(Kinds(box, 7), (std::vector<int32_t>{0, 0, 0, 0, 0, 2, 3}));
  // Depth counts rows, not the gaps between them: two rows at spacing 1 give 2, although the last
  // row stands at z = -1.
  EXPECT_FLOAT_EQ(box.GetDepth(), 2.0f);
  TFormationExtents e;
  box.GetExtents(&e);
  EXPECT_FLOAT_EQ(e.z, -1.0f);
  // Half of the five spacings across the front.
  EXPECT_FLOAT_EQ(e.radius, 2.5f);
  // Thirteen members: 5, 5, 3; 6 and 7 have someone behind, 8 has nobody.
  Members(6);
  // The sides are columns 0 and 4, whatever stands behind them: 5, 9 and 10. The short last row
  // has no member in column 4, so its last index, 12, is default and not a side.
  EXPECT_EQ(Kinds(box, 13), (std::vector<int32_t>{0, 0, 0, 0, 0, 2, 1, 1, 3, 2, 2, 3, 3}));
  EXPECT_FLOAT_EQ(box.GetDepth(), 3.0f);
  // The turtle holds shields over heads behind the front row.
  EXPECT_FALSE(formation->turtleBoxDefiner.IsShieldOverHead(4));
  // Both boxes start with width 5, so index 5 is the first one behind the front row.
  EXPECT_TRUE(formation->turtleBoxDefiner.IsShieldOverHead(5));
  EXPECT_FALSE(box.IsShieldOverHead(5));
}

// A single row that has no second row behind it gets no front kind at all: once the width reaches
// the member count, each index is default.
TEST_F(FormationFixture, BoxWiderThanItsMembersIsAllDefault) {
  Members(4);
  TBoxFormationDefiner& box = formation->boxDefiner;
  EXPECT_EQ(Kinds(box, 4), (std::vector<int32_t>{3, 3, 3, 3}));
  box.SetWidth(4);
  EXPECT_EQ(Kinds(box, 4), (std::vector<int32_t>{3, 3, 3, 3})) << "width equal to the count";
  TFormationExtents e;
  box.GetExtents(&e);
  // Four members at spacing 1 span 4, half of which is 2.
  EXPECT_FLOAT_EQ(e.radius, 2.0f) << "min(width, n) across";
}

// When a member leaves, those behind it in the same column each step one row forward, so the other
// columns stay as they are.
TEST_F(FormationFixture, BoxCloseGapStepsTheColumnForward) {
  Members(12);
  TBoxFormationDefiner& box = formation->boxDefiner;
  box.SetWidth(3);
  // Rows: 1 2 3 / 4 5 6 / 7 8 9 / 10 11 12; id 2 leaves.
  box.CloseGap(group->GetMember(1), group->GetMemberList());
  // With width 3 the leaver's column holds indices 1, 4, 7 and 10. Id 2 swaps with 5, then 8, then
  // 11, and ends at index 10. It is still in the list afterwards: CloseGap reorders members and
  // removes none.
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < 12; ++i) ids.push_back(IdAt(i));
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 5, 3, 4, 8, 6, 7, 11, 9, 10, 2, 12}));
  TCharacterE stranger;
  box.CloseGap(&stranger, group->GetMemberList());
  EXPECT_EQ(IdAt(10), 2) << "a stranger changes nothing";
}

// Row r of the wedge holds r + 1 members, so six members fill three rows exactly.
TEST_F(FormationFixture, WedgeOfSixAtSpacingTwo) {
  Members(6);
  kind->spacing = 2.0f;
  group->SetLeader(group->GetMember(3));  // id 4
  T123WedgeFormationDefiner& wedge = formation->wedgeDefiner;
  // At spacing 2, x is (column - r / 2) * 2 and z is -2r. Row 2 therefore stands at x = -2, 0 and
  // 2 with z = -4.
  ExpectPoints(Layout(wedge), {{0, 0, 0}, {-1, 0, -2}, {1, 0, -2}, {-2, 0, -4}, {0, 0, -4}, {2, 0, -4}}, "wedge");
  EXPECT_EQ(IdAt(0), 4) << "the leader at the tip";
  // Three rows at spacing 2; as with the box, the row count is used and not the number of gaps.
  EXPECT_FLOAT_EQ(wedge.GetDepth(), 6.0f);
  TFormationExtents e;
  wedge.GetExtents(&e);
  EXPECT_FLOAT_EQ(e.z, -6.0f);
  // The widest row has three members at spacing 2, which is 6 across and 3 to either side.
  EXPECT_FLOAT_EQ(e.radius, 3.0f);
  // Both slanting edges count as front. Of six members, index 4 alone, the middle of the third
  // row, has a neighbour on either side.
  EXPECT_EQ(Kinds(wedge, 6), (std::vector<int32_t>{0, 0, 0, 0, 3, 0}));
  // The edge mask: the ends of each row up to index 55, default beyond 63.
  const std::vector<int32_t> edge = {0, 1, 2, 3, 5, 6, 9, 10, 14, 15, 20, 21, 27, 28, 35, 36, 44, 45, 54, 55};
  // Row r runs from r(r + 1) / 2 to r(r + 3) / 2, so row 9 is 45 to 54 and both ends are edges.
  // Row 10 is 55 to 65: its left end is an edge, but its right end, 65, lies past the mask and is
  // default.
  for (int32_t i = 0; i < 70; ++i) {
    const bool onEdge = std::find(edge.begin(), edge.end(), i) != edge.end();
    EXPECT_EQ(wedge.GetRowKind(i), onEdge ? 0 : 3) << i;
    // The answer comes from the index alone, so the turtle wedge gives it without its layout
    // having been built. The turtle circle differs in this: it depends on its last layout.
    EXPECT_EQ(formation->turtleWedgeDefiner.IsShieldOverHead(i), !onEdge) << i;
  }
  // A negative index must be turned away before it is used as a shift count, since shifting by a
  // negative amount is undefined.
  EXPECT_EQ(wedge.GetRowKind(-1), 3);
}

// Members stand on an outer ring, with the rest one spacing further in. The cases cover a lone
// member, one full ring, the first two-ring radius, one member left over in the middle, and two
// left over on an inner ring.
TEST_F(FormationFixture, CircleRings) {
  struct Case {
    int32_t n;
    // At spacing 1 a single ring has a circumference of n + 0.05: six members give 6.05. From
    // seven on, the radius is that of a small inner ring plus one spacing. Seven give 1.05 / 2 pi
    // + 1 = 1.167, a circumference of 7.33 that holds all seven, so nobody stands inside.
    float radius;
    int32_t outer;
    int32_t atCentre;  // index standing at (0, 0, -R), -1 none
  } cases[] = {
      {1, 1.05f / kTwoPi, 0, 0},
      {6, 6.05f / kTwoPi, 6, -1},
      {7, 1.05f / kTwoPi + 1.0f, 7, -1},
      {9, 2.05f / kTwoPi + 1.0f, 8, 8},
      {10, 2.05f / kTwoPi + 1.0f, 8, -1},
  };
  // The cases have to go up in size, because the group grows by the difference from the previous
  // case and is never cut back.
  int32_t have = 0;
  TCircleFormationDefiner& circle = formation->circleDefiner;
  for (const Case& c : cases) {
    Members(c.n - have);
    have = c.n;
    // The newest member is made leader because it sits last in the list; finding it at index 0
    // afterwards proves that the layout moved it.
    group->SetLeader(characters.back().As<TCharacterE>());  // id n
    const std::vector<TEVector3> slots = Layout(circle);
    ASSERT_EQ(static_cast<int32_t>(slots.size()), c.n);
    EXPECT_NEAR(circle.radius, c.radius, 1e-4f) << c.n;
    EXPECT_EQ(circle.outerRingCount, c.outer) << c.n;
    EXPECT_EQ(IdAt(0), c.n) << "the leader first";
    EXPECT_FLOAT_EQ(circle.GetDepth(), 2.0f * circle.radius);
    for (int32_t i = 0; i < c.n; ++i) {
      // The circle's centre is (0, 0, -radius), with the front of the ring at the formation's
      // origin, so the radius is added back to z to measure from the centre.
      const float dx = slots[i].x, dz = slots[i].z + circle.radius;
      const float from = std::sqrt(dx * dx + dz * dz);
      // Nine members have a radius of 1.326 and a circumference of 8.33, which takes eight. The
      // ninth is alone inside and stands at the centre rather than on a ring of 0.326.
      if (i == c.atCentre) {
        EXPECT_NEAR(from, 0.0f, 1e-5f) << c.n << " slot " << i;
      } else if (i < c.outer) {
        EXPECT_NEAR(from, circle.radius, 1e-4f) << c.n << " slot " << i;
      } else {
        EXPECT_NEAR(from, circle.radius - 1.0f, 1e-4f) << c.n << " slot " << i;
      }
      // The outer ring is front and everyone inside it is default. A lone member has an outer
      // count of 0 and so is default, not front.
      EXPECT_EQ(circle.GetRowKind(i), i < c.outer ? 0 : 3);
      EXPECT_TRUE(formation->turtleCircleDefiner.IsShieldOverHead(i)) << "its own layout is unbuilt: no outer ring";
    }
    // Angle 0 is the front.
    EXPECT_NEAR(slots[0].x, 0.0f, 1e-5f);
  }
  // Ten members: the two inner ones on a ring of about 0.326.
  const std::vector<TEVector3> slots = Layout(circle);
  // The radius for ten is 1.326, less one spacing.
  EXPECT_NEAR(std::hypot(slots[9].x, slots[9].z + circle.radius), 2.05f / kTwoPi, 1e-4f);
  TTurtleCircleFormationDefiner& turtle = formation->turtleCircleDefiner;
  Layout(turtle);
  // With ten members laid out, the outer ring is indices 0 to 7, so 7 is the last to hold its
  // shield in front and 8 the first to hold it over its head.
  EXPECT_FALSE(turtle.IsShieldOverHead(7));
  EXPECT_TRUE(turtle.IsShieldOverHead(8));
}

// Members is not called here, so the formation has no group.
TEST_F(FormationFixture, WithoutMembersOrGroupNothingIsLaidOut) {
  // One dummy entry tells apart a layout that leaves the list untouched from one that clears it.
  std::vector<TEVector3> offsets = {{1, 2, 3}};
  formation->circleDefiner.BuildLayout(&offsets);
  formation->wedgeDefiner.BuildLayout(&offsets);
  EXPECT_EQ(offsets.size(), 1u) << "wedge and circle leave the list";
  formation->boxDefiner.BuildLayout(&offsets);
  EXPECT_TRUE(offsets.empty()) << "the box empties it";
  EXPECT_EQ(formation->boxDefiner.GetDepth(), 0.0f);
  EXPECT_EQ(formation->wedgeDefiner.GetDepth(), 0.0f);
  // A definer made on its own belongs to no formation, so it has neither a group nor a resource to
  // ask; depth and layout must cope with that.
  TBoxFormationDefiner orphan;
  EXPECT_EQ(orphan.GetDepth(), 0.0f);
  orphan.BuildLayout(&offsets);
  TFormationDefiner base;
  TFormationExtents e{1, 2, 3, 4};
  base.GetExtents(&e);
  // The fields are x, y, z and radius in that order, so an untouched record still has 4 as its
  // radius.
  EXPECT_EQ(e.radius, 4.0f) << "the base leaves the record";
  EXPECT_EQ(base.GetRowKind(0), 3);
}

// Reading stores what the data holds, and the limits are applied when a layout is computed. Layout
// code must therefore not divide by the raw width or trust the raw spacing.
TEST_F(FormationFixture, StoredWidthAndSpacingBelowTheirMinimaLayOutSafely) {
  Members(5);
  // Data may hold a width of 0 and a spacing of 0; reading keeps them.
  ASSERT_TRUE(testsupport::ReadArchive(formation->boxDefiner, ArchiveChunk().Int(10, 0).Bytes()));
  EXPECT_EQ(formation->boxDefiner.width, 0);
  kind->spacing = 0.0f;
  const std::vector<TEVector3> box = Layout(formation->boxDefiner);
  ASSERT_EQ(box.size(), 5u);
  for (size_t i = 0; i < box.size(); ++i) {
    EXPECT_TRUE(std::isfinite(box[i].x) && std::isfinite(box[i].z)) << i;
    // Width 0 is laid out as 1 and spacing 0 as 0.1, so the five members stand in single file at z
    // = 0, -0.1, -0.2, -0.3 and -0.4.
    EXPECT_NEAR(box[i].z, -0.1f * static_cast<float>(i), 1e-5f) << "one a row at 0.1 m";
  }
  EXPECT_EQ(formation->boxDefiner.GetRowKind(3), 2) << "width 1: every member is on a side";
  // Five rows at 0.1.
  EXPECT_NEAR(formation->boxDefiner.GetDepth(), 0.5f, 1e-5f);
  const std::vector<TEVector3> circle = Layout(formation->circleDefiner);
  for (const TEVector3& p : circle) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
  EXPECT_GT(formation->circleDefiner.radius, 0.0f);
  // NaN compares false with everything, so a plain "less than the minimum" test would let it
  // through into the slots.
  kind->spacing = std::numeric_limits<float>::quiet_NaN();
  for (const TEVector3& p : Layout(formation->wedgeDefiner)) EXPECT_TRUE(std::isfinite(p.x));
  // NaN is the one value that differs from itself, so this shows that the layout worked on a
  // limited copy and did not write back to the resource.
  EXPECT_EQ(kind->spacing != kind->spacing, true) << "the stored value stays";
  // The upper end of the usable spacing; infinity is cut down to it.
  EXPECT_EQ(FormationLayoutSpacing(std::numeric_limits<float>::infinity()), 1000.0f);
}

// --- Resource ---------------------------------------------------------------------------

bool SetFloat(TEObject* object, const char* name, float v) {
  // Goes through the property interface as the editor does, so the editor's limits apply. Writing
  // the member directly, or reading an archive, bypasses them.
  return SetObjectProperty(object, name, PropertyWordFromFloat(v));
}
float GetFloat(TEObject* object, const char* name) {
  // Starts at 0 so that a failed lookup, which is reported without stopping the test, still leaves
  // a defined value to convert.
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(object, name, &word)) << name;
  return FloatFromPropertyWord(word);
}

// Each row sets one property by name, then checks the member and reads the property back. The rows
// share one resource and point into it, so repeated names overwrite the value left by the row
// before.
TEST(FormationResource, EditorRules) {
  TFormationR r;
  struct Case {
    const char* name;
    float set;
    const float* field;
    float stored;
  } cases[] = {
      {"Move Speed", -1.0f, &r.moveSpeed, 0.0f},
      {"Spacing", 0.0f, &r.spacing, 0.1f},
      {"Spacing", 0.05f, &r.spacing, 0.1f},
      {"Spacing", 3.0f, &r.spacing, 3.0f},
      {"Attack Range", -2.0f, &r.attackRange, 0.0f},
      {"Charge Attack Range", -2.0f, &r.chargeAttackRange, 0.0f},
      {"Charge Range", 0.0f, &r.chargeRange, 0.0f},
      {"Charge Range", 7.0f, &r.chargeRange, 7.0f},
      {"Charge Speed", -3.0f, &r.chargeSpeed, 0.0f},
      {"Low Morale Charge Mod", -3.0f, &r.lowMoraleChargeMod, -3.0f},
      {"Charge Collision Knockback Threshold", -1.0f, &r.chargeKnockbackThreshold, 0.0f},
      {"Charge Collision Tumble Threshold", -1.0f, &r.chargeTumbleThreshold, 0.0f},
      {"Charge Collision Time", -1.0f, &r.chargeCollisionTime, 0.0f},
      {"Charge Collision Recharge Time", -1.0f, &r.chargeCollisionRechargeTime, 0.0f},
      {"Max Break Points", -1.0f, &r.maxBreakPoints, 0.0f},
      {"Break Points Falloff", -1.0f, &r.breakPointsFalloff, 0.0f},
      {"Wait For Reform Time", -4.0f, &r.waitForReformTime, -4.0f},
      {"Stop And Fight Proportion", 1.5f, &r.stopAndFightProportion, 1.0f},
      {"Stop And Fight Proportion", -0.5f, &r.stopAndFightProportion, 0.0f},
      {"Stop And Fight Proportion", 0.4f, &r.stopAndFightProportion, 0.4f},
      {"Turtle Time", -1.0f, &r.turtleTime, -1.0f},
      {"Follow Distance", -1.0f, &r.followDistance, 0.0f},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetFloat(&r, c.name, c.set)) << c.name;
    // Exact comparison is right here: the stored value is either the float passed in or the limit
    // itself, with no arithmetic between. Three properties take negative numbers unchanged: Low
    // Morale Charge Mod, Wait For Reform Time and Turtle Time.
    EXPECT_EQ(*c.field, c.stored) << c.name << " set to " << c.set;
    EXPECT_EQ(GetFloat(&r, c.name), c.stored) << c.name;
  }
  // The editor works in degrees and the member holds radians, so 90 is stored as half of pi and
  // converted back on reading. The conversion rounds, hence the tolerance.
  ASSERT_TRUE(SetFloat(&r, "Turn Speed", 90.0f));
  EXPECT_NEAR(r.turnSpeed, 1.5707964f, 1e-6f) << "stored in radians";
  EXPECT_NEAR(GetFloat(&r, "Turn Speed"), 90.0f, 1e-4f);
  ASSERT_TRUE(SetFloat(&r, "Turn Speed", -30.0f));
  EXPECT_EQ(r.turnSpeed, 0.0f);
  ASSERT_TRUE(SetObjectProperty(&r, "Hits Before Turtling", PropertyWordFromInt(0)));
  EXPECT_EQ(r.hitsBeforeTurtling, 1);
  ASSERT_TRUE(SetObjectProperty(&r, "Hits Before Turtling", PropertyWordFromInt(7)));
  EXPECT_EQ(r.hitsBeforeTurtling, 7);
  ASSERT_TRUE(SetObjectProperty(&r, "Auto Charge", 0));
  EXPECT_EQ(r.autoCharge, 0);
  // Any non-zero word is stored as exactly 1.
  ASSERT_TRUE(SetObjectProperty(&r, "Auto Charge", 5));
  EXPECT_EQ(r.autoCharge, 1);
  ASSERT_TRUE(SetObjectProperty(&r, "Minimum Members", PropertyWordFromInt(-3)));
  // The formation entity's own property of the same name does have a lower limit, 0; the
  // resource's has none.
  EXPECT_EQ(r.minimumMembers, -3) << "stored unchanged";
  ASSERT_TRUE(SetObjectProperty(&r, "Charge Mode", PropertyWordFromInt(3)));
  EXPECT_EQ(r.chargeMode, 3);
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&r, "Da Task", &word));
  // Embedded objects are handed out as the address of the member itself, converted to its TEObject
  // base. The caller gets a view into the resource and must not outlive it or free it.
  EXPECT_EQ(word, PropertyWordFromPointer(static_cast<TEObject*>(&r.task)));
  ASSERT_TRUE(GetObjectProperty(&r, "Multimediaz", &word));
  EXPECT_EQ(word, PropertyWordFromPointer(static_cast<TEObject*>(&r.multimedia)));
  ASSERT_TRUE(GetObjectProperty(&r, "Side Modifier", &word));
  EXPECT_EQ(word, PropertyWordFromPointer(static_cast<TEObject*>(&r.sideModifier)));
  EXPECT_FALSE(SetObjectProperty(&r, "Da Task", 0)) << "get only";
  EXPECT_STREQ(r.GetTypeTag(), "Formation");
}

TEST(FormationResource, PropertiesInOrderWithoutTheBases) {
  TFormationR r;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&r, &list);
  const std::vector<std::string> expected = {
      "Move Speed", "Turn Speed", "Spacing", "Attack Range", "Charge Attack Range", "Charge Range", "Charge Speed",
      "Da Task", "Charge Mode", "Shape", "Front Row Modifier", "Back Row Modifier", "Side Modifier",
      "Default Modifier", "Low Morale Damage Reduction", "Low Morale Resist Mod", "Low Morale Charge Mod",
      "Charge Collision Knockback Threshold", "Charge Collision Tumble Threshold", "Charge Collision Time",
      "Charge Collision Recharge Time", "Max Break Points", "Break Points Falloff", "Wait For Reform Time",
      "Stop And Fight Proportion", "Turtling Mode", "Hits Before Turtling", "Turtle Time", "Auto Charge",
      "Follow Distance", "Minimum Members", "Multimediaz"};
  // Fatal on purpose: the loop and the fixed indices below need the full list. Those indices
  // follow its order, so inserting a property shifts them.
  ASSERT_EQ(list.count, static_cast<int32_t>(expected.size()));
  // The expected side is a std::string, so this compares text and not pointers.
  for (int32_t i = 0; i < list.count; ++i) EXPECT_EQ(list.items[i].name, expected[i]) << i;
  EXPECT_EQ(list.items[8].type, kPropertyTypeFormationChargeMode);
  EXPECT_EQ(list.items[9].type, kPropertyTypeFormationShape);
  EXPECT_EQ(list.items[25].type, kPropertyTypeFormationTurtlingMode);
  EXPECT_EQ(list.items[28].type, kPropertyTypeBool);
  EXPECT_EQ(list.items[26].type, kPropertyTypeInt);
}

// Field numbers are the saved format: changing one makes existing data load into the wrong member
// or fall back to a default.
TEST(FormationResource, StoredFieldsByNumber) {
  // Each own field under its number, read into its member.
  ArchiveChunk c;
  c.Float(70, 2.5f).Float(71, 0.5f).Float(72, 1.5f).Float(73, 3.0f);
  // Numbers inside a nested chunk belong to the nested type, so field 7 can appear in all four
  // modifiers without clashing.
  c.Chunk(74, ArchiveChunk().Float(7, 1.25f)).Chunk(75, ArchiveChunk().Float(7, 1.5f));
  c.Chunk(76, ArchiveChunk().Float(7, 1.75f)).Chunk(77, ArchiveChunk().Float(7, 2.0f));
  c.Float(78, 6.0f).Float(79, 12.0f).Float(82, 2.25f).Float(83, 4.25f).Float(84, 1.5f).Float(85, 5.5f);
  c.Float(86, 5.25f).Float(87, 20.0f).Float(88, 0.75f).Float(91, 0.9f).Int(92, 2).Int(93, 3).Float(94, 0.3f);
  c.Int(95, 2).Int(96, 0).Float(97, 6.0f).Byte(98, 0).Float(99, 9.0f).Float(100, 12.0f);
  c.Chunk(102, ArchiveChunk().Float(23, 3.5f)).Int(103, 6);
  c.Chunk(104, ArchiveChunk().Chunk(21, ArchiveChunk().Float(2, 2.5f)).Chunk(22, ArchiveChunk().Float(1, 0.5f)));
  // These two nested types both use field 34, so the outer number alone decides the member: 105 is
  // the resistance and 106 the damage reduction, the reverse of their order in the editor's list.
  c.Chunk(105, ArchiveChunk().Float(34, 0.25f)).Chunk(106, ArchiveChunk().Float(34, 3.0f));
  TFormationR r;
  ASSERT_TRUE(testsupport::ReadArchive(r, c.Bytes()));
  EXPECT_EQ(r.moveSpeed, 2.5f);
  EXPECT_EQ(r.turnSpeed, 0.5f);
  EXPECT_EQ(r.spacing, 1.5f);
  EXPECT_EQ(r.attackRange, 3.0f);
  EXPECT_EQ(r.frontRowModifier.chargeStrengthModifier, 1.25f);
  EXPECT_EQ(r.backRowModifier.chargeStrengthModifier, 1.5f);
  EXPECT_EQ(r.sideModifier.chargeStrengthModifier, 1.75f);
  EXPECT_EQ(r.defaultModifier.chargeStrengthModifier, 2.0f);
  EXPECT_EQ(r.chargeSpeed, 6.0f);
  EXPECT_EQ(r.chargeRange, 12.0f);
  EXPECT_EQ(r.chargeKnockbackThreshold, 2.25f);
  EXPECT_EQ(r.chargeTumbleThreshold, 4.25f);
  EXPECT_EQ(r.chargeCollisionTime, 1.5f);
  EXPECT_EQ(r.chargeCollisionRechargeTime, 5.5f);
  EXPECT_EQ(r.chargeAttackRange, 5.25f);
  EXPECT_EQ(r.maxBreakPoints, 20.0f);
  EXPECT_EQ(r.breakPointsFalloff, 0.75f);
  EXPECT_EQ(r.lowMoraleChargeMod, 0.9f);
  EXPECT_EQ(r.chargeMode, 2);
  EXPECT_EQ(r.shape, 3);
  EXPECT_EQ(r.stopAndFightProportion, 0.3f);
  EXPECT_EQ(r.turtlingMode, 2);
  // The editor would raise this to 1. Code that uses the stored count has to expect 0.
  EXPECT_EQ(r.hitsBeforeTurtling, 0) << "reading applies no clamp";
  EXPECT_EQ(r.turtleTime, 6.0f);
  EXPECT_EQ(r.autoCharge, 0);
  EXPECT_EQ(r.followDistance, 9.0f);
  EXPECT_EQ(r.waitForReformTime, 12.0f);
  EXPECT_EQ(r.task.spawnRadius, 3.5f);
  EXPECT_EQ(r.minimumMembers, 6);
  EXPECT_EQ(r.multimedia.shieldInFront.baseAnimationSpeed, 2.5f);
  EXPECT_EQ(r.multimedia.shieldOverHead.baseAnimationLength, 0.5f);
  EXPECT_EQ(r.lowMoraleResistMod.values[kChannelPhysical], 0.25f);
  EXPECT_EQ(r.lowMoraleDamageReduction.channels[kChannelPhysical], 3.0f);

  // Absent fields take the defaults; a round trip keeps every value.
  TFormationR fresh;
  ASSERT_TRUE(testsupport::ReadArchive(fresh, ArchiveChunk().Bytes()));
  EXPECT_EQ(fresh.moveSpeed, 2.0f);
  // Sixty degrees a second in radians.
  EXPECT_NEAR(fresh.turnSpeed, 3.1415927f / 3.0f, 1e-7f);
  EXPECT_EQ(fresh.chargeRange, 10.0f);
  EXPECT_EQ(fresh.turtlingMode, 1);
  EXPECT_EQ(fresh.autoCharge, 1);
  EXPECT_EQ(fresh.minimumMembers, 4);
  EXPECT_EQ(fresh.lowMoraleChargeMod, 0.8f);
  TFormationR copy;
  ASSERT_TRUE(testsupport::ReadArchive(copy, testsupport::WriteArchive(r)));
  // Comparing the written bytes also covers stored fields that have no check of their own here.
  EXPECT_EQ(testsupport::WriteArchive(copy), testsupport::WriteArchive(r));
  EXPECT_EQ(copy.hitsBeforeTurtling, 0);
  EXPECT_EQ(copy.multimedia.shieldInFront.baseAnimationSpeed, 2.5f);
}

TEST(FormationResource, MultimediaBandsAndAnimations) {
  TFormationMMR mm;
  const struct {
    int32_t members;
    int32_t band;
  } bands[] = {{0, 0}, {8, 0}, {9, 1}, {16, 1}, {17, 2}, {30, 2}, {31, 3}, {500, 3}};
  // The bands are 0 to 8, 9 to 16, 17 to 30, and 31 upwards; both sides of each boundary are
  // tried, and a huge count stays in the last band. Comparing addresses shows that the getters
  // return the member itself, not a copy.
  for (const auto& b : bands) {
    EXPECT_EQ(TFormationMMR::BandOf(b.members), b.band) << b.members;
    EXPECT_EQ(mm.GetMarchMultimedia(b.members), &mm.march[b.band]);
    EXPECT_EQ(mm.GetChargeMultimedia(b.members), &mm.charge[b.band]);
  }
  for (int32_t code = -1; code <= 7; ++code)
    EXPECT_EQ(IsTurtleShapeCode(code), code == 2 || code == 4 || code == 6) << code;
  for (int32_t code : {2, 4, 6}) EXPECT_EQ(mm.GetAnimConfig(code), &mm.shieldOverHead) << code;
  // Codes outside the known shapes fall back to the shield in front, so the result is never null
  // for the codes tried.
  for (int32_t code : {0, 1, 3, 5, 7}) EXPECT_EQ(mm.GetAnimConfig(code), &mm.shieldInFront) << code;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&mm, &list);
  // Four march bands, four charge bands and two shield animations, in that order, which puts the
  // first charge entry at index 4.
  ASSERT_EQ(list.count, 10);
  EXPECT_STREQ(list.items[0].name, "MarchMM < 9 people");
  EXPECT_STREQ(list.items[4].name, "ChargeMM < 9 people");
  EXPECT_STREQ(list.items[7].name, "ChargeMM > 30 people");
  EXPECT_EQ(list.items[7].type, kPropertyTypeMultimedia);
  EXPECT_STREQ(list.items[9].name, "Shield Over Head Anim");
  // Stored: each multimedia under its number.
  TFormationMMR read;
  ArchiveChunk c;
  c.Chunk(13, ArchiveChunk()).Chunk(18, ArchiveChunk()).Chunk(21, ArchiveChunk().Float(1, 3.0f));
  ASSERT_TRUE(testsupport::ReadArchive(read, c.Bytes()));
  EXPECT_EQ(read.shieldInFront.baseAnimationLength, 3.0f);
  TFormationMMAnimConfig anim;
  EXPECT_EQ(testsupport::WriteArchive(anim), ArchiveChunk().Bytes()) << "both defaults left out";
  anim.baseAnimationLength = 0.5f;
  anim.baseAnimationSpeed = 2.0f;
  EXPECT_EQ(testsupport::WriteArchive(anim), ArchiveChunk().Float(1, 0.5f).Float(2, 2.0f).Bytes());
}

TEST(FormationResource, MultimediaStoredFormInFieldOrder) {
  // Every part under its number, in order: march 10-13, charge 15-18, the
  // shield in front 21 and over head 22.
  TFormationMMR mm;
  mm.shieldOverHead.baseAnimationSpeed = 3.0f;
  const std::vector<uint8_t> list = testsupport::WriteArchive(mm.march[0]);
  // An empty multimedia need not be written as an empty chunk, so the real bytes of one are taken
  // and used as the payload for all eight.
  const auto emptyList = testsupport::ByteFixture().Bytes(list.data(), list.size());
  ArchiveChunk expected;
  for (int32_t field : {10, 11, 12, 13, 15, 16, 17, 18}) expected.Raw(field, emptyList);
  // The shield in front holds nothing but defaults, yet its chunk is still written, with no fields
  // in it. Defaults are left out for single values, not for whole parts.
  expected.Chunk(21, ArchiveChunk()).Chunk(22, ArchiveChunk().Float(2, 3.0f));
  EXPECT_EQ(testsupport::WriteArchive(mm), expected.Bytes());
}

// Converting a float that does not fit the integer type is undefined in C++, so the value has to
// be limited before the cast.
TEST(FormationResource, SecondsToMicrosecondsSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(FormationSecondsToMicros(1.5f), 1500000);
  EXPECT_EQ(FormationSecondsToMicros(0.0f), 0);
  EXPECT_EQ(FormationSecondsToMicros(-2.0f), 0);
  EXPECT_EQ(FormationSecondsToMicros(nan), 0);
  // The ceiling is 86,400 seconds, one day, in microseconds. Infinity and 1e30 both end there.
  EXPECT_EQ(FormationSecondsToMicros(inf), 86400000000LL);
  EXPECT_EQ(FormationSecondsToMicros(1e30f), 86400000000LL);
}

TEST(FormationResource, EnumerationWords) {
  EXPECT_STREQ(FormationShapeName(1), "Square");
  EXPECT_STREQ(FormationShapeName(2), "Circle");
  EXPECT_STREQ(FormationShapeName(3), "Wedge");
  // Codes without a name give a null pointer, not an empty string, so callers must check before
  // printing.
  EXPECT_EQ(FormationShapeName(0), nullptr);
  EXPECT_STREQ(FormationChargeModeName(1), "WedgeTurnAndCharge");
  EXPECT_STREQ(FormationChargeModeName(3), "Teleport");
  EXPECT_EQ(FormationChargeModeName(4), nullptr);
  EXPECT_EQ(FormationChargeModeName(-1), nullptr);
  EXPECT_STREQ(FormationTurtlingModeName(2), "Always");
  EXPECT_EQ(FormationTurtlingModeName(3), nullptr);
}

// --- Entity -----------------------------------------------------------------------------

TEST_F(FormationFixture, SavedSquareWidthsAndTheirDefault) {
  // The square layouts' widths are fields 36 and 37, each a chunk whose
  // field 10 is the width (5 left out).
  formation->turtleBoxDefiner.SetWidth(0);
  EXPECT_EQ(formation->turtleBoxDefiner.width, 1) << "the editor keeps at least 1";
  // Written directly to the member, past the editor's limit, to have a width other than the
  // default of 5 to save.
  formation->boxDefiner.width = 7;
  TBoxFormationDefiner fresh;
  EXPECT_EQ(fresh.width, 5);
  EXPECT_EQ(testsupport::WriteArchive(fresh), ArchiveChunk().Bytes());
  EXPECT_EQ(testsupport::WriteArchive(formation->boxDefiner), ArchiveChunk().Int(10, 7).Bytes());
  ASSERT_TRUE(SetObjectProperty(&formation->boxDefiner, "Width", PropertyWordFromInt(-4)));
  EXPECT_EQ(formation->boxDefiner.width, 1);
  TFormationE read;
  ArchiveChunk c;
  c.String(35, "ENEMIES").Chunk(36, ArchiveChunk().Int(10, 9)).Chunk(37, ArchiveChunk().Int(10, 3));
  c.Float(40, 6.0f).Float(41, 12.0f).Byte(42, 1).Int(43, 5).Float(44, 0.5f).Float(45, 8.0f);
  ASSERT_TRUE(testsupport::ReadArchive(read, c.Bytes()));
  EXPECT_STREQ(read.groupAlias.CStr(), "ENEMIES");
  EXPECT_EQ(read.boxDefiner.width, 9);
  EXPECT_EQ(read.turtleBoxDefiner.width, 3);
  EXPECT_EQ(read.safeAreaRadius, 6.0f);
  EXPECT_EQ(read.maxBreakPoints, 12.0f);
  // This flag is saved along with the values, so a loaded formation is known to have taken its
  // copy already and keeps its edited values when its resource is bound.
  EXPECT_EQ(read.valuesInitialised, 1);
  EXPECT_EQ(read.minimumMembers, 5);
  EXPECT_EQ(read.stopAndFightProportion, 0.5f);
  EXPECT_EQ(read.waitForReformTime, 8.0f);
  TFormationE copy;
  ASSERT_TRUE(testsupport::ReadArchive(copy, testsupport::WriteArchive(read)));
  EXPECT_EQ(copy.boxDefiner.width, 9);
  EXPECT_EQ(testsupport::WriteArchive(copy), testsupport::WriteArchive(read));
}

TEST_F(FormationFixture, AbsentEntityFieldsReadTheirDefaults) {
  TFormationE read;
  // Non-default values are put in first, so that the checks below prove that reading resets absent
  // fields and does not merely leave them alone.
  read.safeAreaRadius = 3.0f;
  read.maxBreakPoints = 9.0f;
  read.valuesInitialised = 1;
  read.minimumMembers = 9;
  read.stopAndFightProportion = 0.9f;
  read.waitForReformTime = 9.0f;
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Bytes()));
  EXPECT_EQ(read.maxBreakPoints, 0.0f);
  EXPECT_EQ(read.valuesInitialised, 0);
  EXPECT_EQ(read.minimumMembers, 0);
  EXPECT_EQ(read.stopAndFightProportion, 0.0f);
  EXPECT_EQ(read.waitForReformTime, 0.0f);
  // The safe area's waypoint link is kept by its target's id (field 39),
  // between the triggers and the radius in the editor's list.
  TFormationE linked;
  linked.safeAreaWaypoint.targetId = 4980;
  TFormationE back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(linked)));
  EXPECT_EQ(back.safeAreaWaypoint.targetId, 4980);
  TEPropertyInfoList names;
  EnumerateObjectProperties(&linked, &names);
  // -1 means not found. The first check below has to reject it, or a missing "Triggers" would make
  // the order checks compare against a meaningless index.
  int32_t triggers = -1, centre = -1, radius = -1;
  for (int32_t i = 0; i < names.count; ++i) {
    if (std::string(names.items[i].name) == "Triggers") triggers = i;
    if (std::string(names.items[i].name) == "Safe Area Center WP") centre = i;
    if (std::string(names.items[i].name) == "Safe Area Radius") radius = i;
  }
  EXPECT_GE(triggers, 0);
  EXPECT_EQ(centre, triggers + 1);
  EXPECT_EQ(radius, centre + 1);
  // Defaults are left out of the written form; others are written.
  TFormationE fresh, edited;
  edited.minimumMembers = 1;
  EXPECT_LT(testsupport::WriteArchive(fresh).size(), testsupport::WriteArchive(edited).size());
}

TEST_F(FormationFixture, DebugOutlines) {
  Members(7);
  TEMatrix4x4 at;
  MatrixIdentity(&at);
  // The translation is in the matrix's fourth row, so the outlines are moved by 10 along x.
  at.m[3][0] = 10.0f;
  TCDebugLineList lines;
  ResetDebugLineList(&lines);
  formation->boxDefiner.DrawOutline(&lines, 0xFF0000FFu, at);
  ASSERT_EQ(lines.count, 2) << "front and back";
  // A segment holds its start in values 0 to 2 and its end in 3 to 5. The front edge starts at the
  // box's left side, -2.5, moved to 7.5.
  EXPECT_FLOAT_EQ(lines.segments[0].values[0], 10.0f - 2.5f);
  EXPECT_FLOAT_EQ(lines.segments[1].values[2], -2.0f) << "the back edge at the depth";
  EXPECT_EQ(lines.segments[0].colour, 0xFF0000FFu);
  // Drawing appends to the list, so it is emptied between shapes for each count to be that shape's
  // own.
  ResetDebugLineList(&lines);
  std::vector<TEVector3> slots;
  // The circle's radius is stored by BuildLayout, so the layout has to be built before the outline
  // is drawn.
  formation->circleDefiner.BuildLayout(&slots);
  formation->circleDefiner.DrawOutline(&lines, 1u, at);
  ASSERT_EQ(lines.count, 16);
  const float R = formation->circleDefiner.radius;
  for (int32_t k = 0; k < lines.count; ++k) {
    const float* v = lines.segments[k].values;
    EXPECT_NEAR(std::hypot(v[0] - 10.0f, v[2] + R), R, 1e-4f) << k;
    EXPECT_NEAR(std::hypot(v[3] - 10.0f, v[5] + R), R, 1e-4f) << k;
  }
  // The last segment ends where the first one starts; the tolerance allows for sine and cosine at
  // a full turn not matching those at zero exactly.
  EXPECT_NEAR(lines.segments[15].values[3], lines.segments[0].values[0], 1e-4f) << "closed";
  EXPECT_NEAR(lines.segments[15].values[5], lines.segments[0].values[2], 1e-4f);
  ResetDebugLineList(&lines);
  formation->wedgeDefiner.DrawOutline(&lines, 1u, at);
  EXPECT_EQ(lines.count, 2);
  // A null list must be accepted and ignored.
  formation->boxDefiner.DrawOutline(nullptr, 1u, at);
}

TEST_F(FormationFixture, ResourceValuesAreCopiedOnce) {
  kind->maxBreakPoints = 30.0f;
  kind->minimumMembers = 6;
  kind->stopAndFightProportion = 0.7f;
  kind->waitForReformTime = 3.0f;
  // The fixture has already assigned the resource directly; it is taken off so that BindResource
  // does the real work.
  formation->resource = nullptr;
  TLocalEntityResource other;
  EXPECT_LT(formation->BindResource(&other), 0) << "a formation takes formation resources only";
  ASSERT_GE(formation->BindResource(kind), 0);
  EXPECT_EQ(formation->maxBreakPoints, 30.0f);
  EXPECT_EQ(formation->minimumMembers, 6);
  EXPECT_EQ(formation->stopAndFightProportion, 0.7f);
  EXPECT_EQ(formation->waitForReformTime, 3.0f);
  EXPECT_EQ(formation->valuesInitialised, 1);
  // Edited on the placed formation: the formation's values win.
  formation->maxBreakPoints = 4.0f;
  kind->maxBreakPoints = 50.0f;
  formation->resource = nullptr;
  // Undoes the first bind by hand so that a second one can run. valuesInitialised is left at 1,
  // and that is what keeps the 4 from being replaced by the resource's 50.
  formation->flags &= ~TKZEntity::kFlagBound;
  ASSERT_GE(formation->BindResource(kind), 0);
  EXPECT_EQ(formation->maxBreakPoints, 4.0f);
}

TEST_F(FormationFixture, BindingTheGroup) {
  Members(3);
  // Members has already assigned the group, and binding the same group again does nothing, so the
  // pointer is cleared to make this a new binding.
  formation->group = nullptr;
  formation->minimumMembers = 4;
  EXPECT_EQ(formation->BindGroup(group), 0);
  EXPECT_EQ(formation->group, group);
  // Three members against a minimum of four only raises this flag; the bind still succeeds and
  // lays out three slots.
  EXPECT_EQ(formation->tooFewMembers, 1);
  EXPECT_EQ(formation->slotOffsets.size(), 3u);
  const int32_t revision = formation->revision;
  EXPECT_EQ(formation->BindGroup(group), 0);
  EXPECT_EQ(formation->revision, revision) << "the same group binds once";
  EXPECT_EQ(formation->BindGroup(nullptr), -1);
  EXPECT_EQ(formation->group, group) << "a refused bind keeps the old binding";
  // The alias is kept upper-cased; the same alias again does not rebind.
  formation->bindPending = 0;
  formation->SetGroupAlias("Enemies");
  EXPECT_STREQ(formation->groupAlias.CStr(), "ENEMIES");
  EXPECT_EQ(formation->bindPending, 1);
  // The flag is cleared by hand before each call, so a 1 afterwards can come from that call alone.
  formation->bindPending = 0;
  formation->SetGroupAlias("ENEMIES");
  EXPECT_EQ(formation->bindPending, 0);
  // Shapes: the wedge changes family and lays out anew.
  formation->familyChanged = 0;
  formation->SetShapeCode(kFormationShapeCodeWedge);
  EXPECT_EQ(formation->currentDefiner, &formation->wedgeDefiner);
  EXPECT_EQ(formation->familyChanged, 1);
  // Changing shape rebuilds the slots at once: the second member of a wedge is in row 1, one
  // spacing back.
  EXPECT_NEAR(formation->slotOffsets[1].z, -1.0f, 1e-6f);
  formation->familyChanged = 0;
  formation->SetShapeCode(kFormationShapeCodeTurtleWedge);
  // The plain and turtle versions of a shape are one family, so the definer changes while the flag
  // stays down.
  EXPECT_EQ(formation->familyChanged, 0) << "same family";
  formation->SetShapeCode(0);
  formation->SetShapeCode(9);
  EXPECT_EQ(formation->currentDefiner, &formation->turtleWedgeDefiner) << "0 and unknown codes keep it";
  EXPECT_EQ(formation->shapeCode, kFormationShapeCodeTurtleWedge);
  // Releasing: the pointer and the alias go.
  TGroupE other;
  // Release compares the group passed in with the bound one, so a group that was never bound
  // cannot detach the real one.
  formation->ReleaseGroup(&other);
  EXPECT_EQ(formation->group, group) << "another group's release changes nothing";
  formation->ReleaseGroup(group);
  EXPECT_EQ(formation->group, nullptr);
  EXPECT_TRUE(formation->groupAlias.IsEmpty());
}

TEST_F(FormationFixture, BreakFraction) {
  formation->breakPoints = 5.0f;
  formation->maxBreakPoints = 10.0f;
  EXPECT_FLOAT_EQ(formation->GetFormationBreakFraction(), 0.5f);
  // A limit of zero or below cannot be divided by, so the fraction is taken as 1, the full value.
  // NaN needs catching as well, since it slips past a plain "max <= 0" test.
  for (float max : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    formation->maxBreakPoints = max;
    EXPECT_EQ(formation->GetFormationBreakFraction(), 1.0f) << max;
  }
  ASSERT_TRUE(SetFloat(formation, "Max Breakpoints", 0.0f));
  EXPECT_EQ(formation->maxBreakPoints, 1.0f) << "the editor keeps at least 1";
  ASSERT_TRUE(SetObjectProperty(formation, "Minimum Members", PropertyWordFromInt(-2)));
  EXPECT_EQ(formation->minimumMembers, 0);
  ASSERT_TRUE(SetFloat(formation, "Safe Area Radius", -2.0f));
  EXPECT_EQ(formation->safeAreaRadius, 0.0f);
  ASSERT_TRUE(SetFloat(formation, "Stop And Fight Proportion", 2.0f));
  EXPECT_EQ(formation->stopAndFightProportion, 1.0f);
  // For text the property word carries a pointer to the characters, and the alias is upper-cased
  // on this route just as in SetGroupAlias.
  ASSERT_TRUE(SetObjectProperty(formation, "Group Alias", PropertyWordFromPointer("squad")));
  EXPECT_STREQ(formation->groupAlias.CStr(), "SQUAD");
}

}  // namespace formation_resource_tests
