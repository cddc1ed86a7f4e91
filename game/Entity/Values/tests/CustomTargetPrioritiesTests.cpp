/*
 * Checks the eight-slot priority table through its public calls. The first test covers reading,
 * writing and clearing single slots; the second runs the search over the table with a mode for
 * each slot, then with null arguments. Outputs start at -9, a value no case expects as a priority,
 * so a written 0 can be told from an untouched variable.
 */
#include <gtest/gtest.h>

#include "game/Entity/Values/CustomTargetPriorities.h"

namespace {

TEST(CustomTargetPriorities, GetAnswersTheSlotAndRejectsEveryIndexOutsideTheTable) {
  CustomTargetPriorities table;
  table.Init();
  ASSERT_TRUE(table.Set(3, true, 55));
  int32_t out = -9;
  EXPECT_TRUE(table.Get(3, &out));
  EXPECT_EQ(out, 55);
  EXPECT_FALSE(table.Get(4, &out));
  EXPECT_EQ(out, 0) << "a disabled slot answers 0";
  // Outside 0..7 (negative ones too): false, the out value untouched.
  for (int32_t index : {8, -1, 0x7fffffff, static_cast<int32_t>(0x80000000u)}) {
    out = -9;
    EXPECT_FALSE(table.Get(index, &out)) << index;
    EXPECT_EQ(out, -9) << index;
    EXPECT_FALSE(table.Set(index, true, 1)) << index;
  }
  // Disabling slot 3 makes the read fail, here with a null output that must be tolerated.
  table.Set(3, false, 70);
  EXPECT_FALSE(table.Get(3, nullptr));
  table.Set(5, true, 5);
  // A second Init must disable slots set earlier.
  table.Init();
  EXPECT_FALSE(table.Get(5, &out));
}

// Mode 0 skips a slot, mode 1 takes it if enabled, and mode 2 ends the search with nothing found.
// Both mode 2 slots reached here are enabled.
TEST(CustomTargetPriorities, FindFirstFollowsTheModesInSlotOrder) {
  struct Case {
    const char* what;
    int32_t modes[8];
    bool enabled[8];
    int32_t priorities[8];
    bool found;
    int32_t priority;
  };
  // Entries left out of the braces are zero, meaning mode 0, disabled and priority 0.
  const Case cases[] = {
      {"slot 1 taken", {0, 1}, {false, true}, {0, 70}, true, 70},
      {"slot 1 disabled, slot 2 at 20", {0, 1, 1}, {false, false, true}, {0, 70, 20}, true, 20},
      {"mode 2 first ends at once", {2, 1, 1}, {true, true, true}, {1, 2, 3}, false, 0},
      {"mode 2 after a disabled slot", {1, 2, 1}, {false, true, true}, {1, 2, 3}, false, 0},
      {"ignored slots are skipped even when enabled", {0, 0, 1}, {true, true, true}, {4, 5, 6}, true, 6},
      {"nothing enabled", {1, 1, 1, 1, 1, 1, 1, 1}, {}, {}, false, 0},
  };
  for (const Case& c : cases) {
    CustomTargetPriorities table;
    table.Init();
    for (int32_t i = 0; i < 8; ++i) table.Set(i, c.enabled[i], c.priorities[i]);
    int32_t out = -9;
    EXPECT_EQ(CustomTargetPriorities::FindFirst(c.modes, &out, table.slots), c.found) << c.what;
    EXPECT_EQ(out, c.priority) << c.what;
  }
  CustomTargetPriorities table;
  table.Init();
  const int32_t modes[8] = {1};
  int32_t out = -9;
  // Even with null modes the output is expected to be set to 0.
  EXPECT_FALSE(CustomTargetPriorities::FindFirst(nullptr, &out, table.slots));
  EXPECT_EQ(out, 0);
  EXPECT_FALSE(CustomTargetPriorities::FindFirst(modes, nullptr, table.slots));
  EXPECT_FALSE(CustomTargetPriorities::FindFirst(modes, &out, nullptr));
}

}  // namespace
