// The formation commands as a level script calls them: the controller's
// tactical values with their clamps and mode names, the orders and their
// target reference, and the morale's break points.
#include <gtest/gtest.h>

#include <string>

#include "game/Minions/FormationController.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "game/Script/tests/ScriptCommandFixture.h"

namespace formation_command_tests {

// Runs the formation commands on a formation TROOP, with a plain entity HILL as the target of its
// orders, and reads the results straight from the formation and its controller. The three tests
// cover the tactical values and shapes, the orders with the reference they hold, and the break
// points with the morale queries. Within a test the scripts build on one another, so most
// expectations depend on what ran before. TearDown clears the order first, so the controller no
// longer holds its target when the base fixture takes the entities down.
class FormationCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    formation = Make<TFormationE>("TROOP");
    formation->id = 3;
    // With a maximum of 10, a break fraction of 0.5 comes out as 5 points.
    formation->maxBreakPoints = 10.0f;
    target = Make<TLocalEntity>("HILL");
    target->id = 4;
  }
  void TearDown() override {
    formation->controller.ClearOrder();
    ScriptCommandTest::TearDown();
  }

  TFormationE* formation = nullptr;
  TLocalEntity* target = nullptr;
};

TEST_F(FormationCommandTest, TacticalValuesAreClampedAndModesReadByName) {
  TFormationController& c = formation->controller;
  // Starting from 8 lets the table tell a refused range from an accepted one: -1 leaves 8, while 0
  // is stored.
  c.chargeRange = 8.0f;
  // Each row gives all four values as they stand after its script, and rows run in order on the
  // same controller, so a value that a row does not set is carried over from the row above. The
  // proportion is clamped to 0 to 1. An unknown charge mode name is stored as 3 and a missing one
  // changes nothing, whereas an unknown turtle mode name keeps the last value, here 2.
  const struct {
    const char* script;
    float proportion;
    float range;
    int32_t charge;
    int32_t turtle;
  } cases[] = {
      {"SetFormationStandAndFightProportion('TROOP', 1.5)", 1.0f, 8.0f, 0, 1},
      {"SetFormationStandAndFightProportion('TROOP', -0.2)", 0.0f, 8.0f, 0, 1},
      {"SetFormationStandAndFightProportion('TROOP', 0.25)", 0.25f, 8.0f, 0, 1},
      {"SetFormationChargeRange('TROOP', -1)", 0.25f, 8.0f, 0, 1},
      {"SetFormationChargeRange('TROOP', 0)", 0.25f, 0.0f, 0, 1},
      {"SetFormationChargeMode('TROOP', 'justcharge')", 0.25f, 0.0f, 2, 1},
      {"SetFormationChargeMode('TROOP', 'Charge')", 0.25f, 0.0f, 2, 1},
      {"SetFormationChargeMode('TROOP')", 0.25f, 0.0f, 2, 1},
      {"SetFormationChargeMode('TROOP', 'Teleport')", 0.25f, 0.0f, 3, 1},
      {"SetFormationTurtleMode('TROOP', 'ALWAYS')", 0.25f, 0.0f, 3, 2},
      {"SetFormationTurtleMode('TROOP', 'Sometimes')", 0.25f, 0.0f, 3, 2},
      {"SetFormationTurtleMode('TROOP', 'never')", 0.25f, 0.0f, 3, 0},
      {"SetFormationStandAndFightProportion('NOBODY', 1)", 0.25f, 0.0f, 3, 0},
  };
  for (const auto& k : cases) {
    Run(k.script);
    EXPECT_FLOAT_EQ(k.proportion, c.stopAndFightProportion) << k.script;
    EXPECT_FLOAT_EQ(k.range, c.chargeRange) << k.script;
    EXPECT_EQ(k.charge, c.chargeMode) << k.script;
    EXPECT_EQ(k.turtle, c.turtlingMode) << k.script;
  }
  for (const char* script : {"MakeFormationSquare('TROOP', 0)", "MakeFormationSquare('TROOP', -3)",
                             "MakeFormationSquare('TROOP')"}) {
    // Width and shape are set to other values before each script, so a command that did nothing
    // would fail. A width of 0, of -3 or none at all ends up as 1.
    formation->boxDefiner.width = 5;
    c.shape = kFormationShapeWedge;
    Run(script);
    EXPECT_EQ(1, formation->boxDefiner.width) << script;
    EXPECT_EQ(kFormationShapeSquare, c.shape) << script;
  }
  Run("MakeFormationRound('TROOP')");
  EXPECT_EQ(kFormationShapeCircle, c.shape);
  Run("MakeFormationWedge('TROOP')");
  EXPECT_EQ(kFormationShapeWedge, c.shape);
}

TEST_F(FormationCommandTest, OrdersHoldOneReferenceOnTheirTarget) {
  // The entity already has references from the fixture, so the counts are checked relative to this
  // one.
  const int32_t before = target->GetRefCount();
  // Giving the same order twice must still leave one reference, not two.
  Run("MakeFormationFollowEntity('TROOP', 'HILL') MakeFormationFollowEntity('TROOP', 'HILL')");
  EXPECT_EQ(kFormationOrderFollow, formation->controller.orderMode);
  EXPECT_EQ(target, formation->controller.GetOrderTarget());
  EXPECT_EQ(before + 1, target->GetRefCount());
  Run("MakeFormationFollowEntityAndCharge('TROOP', 'HILL')");
  EXPECT_EQ(kFormationOrderFollowAndCharge, formation->controller.orderMode);
  EXPECT_EQ(before + 1, target->GetRefCount());
  // An unknown target leaves the running order as it was instead of cancelling it.
  Run("MakeFormationFollowEntity('TROOP', 'NOWHERE')");
  EXPECT_EQ(kFormationOrderFollowAndCharge, formation->controller.orderMode);
  Run("MakeFormationStop('TROOP')");
  EXPECT_EQ(kFormationOrderNone, formation->controller.orderMode);
  EXPECT_EQ(nullptr, formation->controller.GetOrderTarget());
  EXPECT_EQ(before, target->GetRefCount());
  Run("MoveFormationToEntity('TROOP', 'HILL')");
  EXPECT_EQ(kFormationOrderMoveTo, formation->controller.orderMode);
  // The group name is stored in upper case, whatever case the script uses.
  Run("SetFormationGroup('TROOP', 'archers')");
  EXPECT_STREQ("ARCHERS", formation->groupAlias.CStr());
}

TEST_F(FormationCommandTest, BreakPointsAndMoraleQueries) {
  // HILL exists but is no formation, which gives -1, so a script can tell it from a formation with
  // 0 break points.
  EXPECT_TRUE(Returns("return GetFormationBreakFraction('HILL') == -1"));
  EXPECT_TRUE(Returns("return GetFormationBreakFraction('TROOP') == 0"));
  Run("SetFormationBreakFraction('TROOP', 0.5)");
  EXPECT_FLOAT_EQ(5.0f, formation->breakPoints);
  // A negative fraction is refused rather than clamped: the 5 points stay.
  Run("SetFormationBreakFraction('TROOP', -0.5)");
  EXPECT_FLOAT_EQ(5.0f, formation->breakPoints);
  // Negative amounts are allowed here: 5 - 2 leaves 3, and the next -20 stops at 0 instead of
  // going below.
  Run("AddFormationBreakPoints('TROOP', -2)");
  EXPECT_FLOAT_EQ(3.0f, formation->breakPoints);
  Run("AddFormationBreakPoints('TROOP', -20)");
  EXPECT_FLOAT_EQ(0.0f, formation->breakPoints);
  EXPECT_TRUE(Returns("return GetFormationBreakFraction('TROOP') == 0"));
  // State 1 reads as low morale but not broken, and state 2 as broken.
  formation->moraleState = 1;
  EXPECT_TRUE(Returns("return FormationHasLowMorale('TROOP') and not FormationIsBroken('TROOP')"));
  formation->moraleState = 2;
  EXPECT_TRUE(Returns("return FormationIsBroken('TROOP') and not FormationHasHighMorale('TROOP')"));
  EXPECT_FALSE(Returns("return FormationHasHighMorale('NOBODY')"));
  // Set by hand so that the next script has something to switch off: the number 1 is not the
  // boolean true and counts as false.
  formation->controller.autoCharge = 1;
  Run("SetFormationAutoCharge('TROOP', 1)");
  EXPECT_EQ(0, formation->controller.autoCharge);
  Run("SetFormationAutoCharge('TROOP', true)");
  EXPECT_EQ(1, formation->controller.autoCharge);
}

}  // namespace formation_command_tests
