// What the skill actions hold before their set-up: one table of the values
// each kind is constructed with.
#include <gtest/gtest.h>

#include "game/Actions/Strikes/SkillActions.h"
#include "game/Actions/Strikes/SkillActionsRanged.h"

namespace {

// These are the values an action holds until Setup copies a record into it, so a change to a
// constructor shows up here under the name of the row.
TEST(SkillActionConstruction, EveryKindStartsFromItsValues) {
  TCSkillAE plain;
  TCMultiBoltSAE burst;
  TCRangedAreaSAE area;
  // Integers, floats and flags are all widened to double to fit one table. The repeat delay is
  // compared with 0.1f and not 0.1, because the float widened to double is not equal to the double
  // 0.1.
  const struct {
    const char* what;
    double value;
    double expected;
  } rows[] = {
      {"skill id", static_cast<double>(plain.skillId), -1},
      {"speed", plain.speed, 0.0},
      {"fade in", plain.fadeIn, 0.0},
      {"fade out", plain.fadeOut, 0.0},
      {"target position", plain.target.x, kMoveTargetUnset},
      {"triggered", plain.triggered ? 1.0 : 0.0, 0},
      {"burst shots", static_cast<double>(burst.shotsLeft), 10},
      {"burst repeat delay", burst.repeatDelay, 0.1f},
      {"burst factor", burst.turnSpeedFactor, 1.0},
      {"burst float accessor", burst.GetAimDistance(), 50.0},
      {"burst mana", burst.manaPerShot, 0.0},
      {"area count", static_cast<double>(area.ticksLeft), 5},
      {"area first tick", static_cast<double>(area.tickCountdown), 1000000.0},
      {"area major delay", static_cast<double>(area.majorDelay), 1000000},
      {"area minor delay", static_cast<double>(area.minorDelay), 100000},
      {"area minor radius", area.minorRadius, 1.0},
      {"area major radius", area.majorRadius, 5.0},
      {"area float accessor", area.GetAimDistance(), 50.0},
      {"area mana", area.manaPerTick, 0.0},
  };
  // The comparison is exact, which works because both sides pass through the same conversion.
  for (const auto& row : rows) EXPECT_EQ(row.value, row.expected) << row.what;
  // Pointers and containers do not fit the table of doubles and are checked separately.
  EXPECT_EQ(burst.middleAnimation.Get(), nullptr);
  EXPECT_EQ(burst.startMedia, nullptr);
  EXPECT_EQ(area.centerMedia, nullptr);
  EXPECT_TRUE(area.placed.empty());
}

}  // namespace
