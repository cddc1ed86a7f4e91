// The game statistics and the kill tracker: kills found by name in any case,
// totals, reset, and the tracker's map rebuilt after a read.
#include <gtest/gtest.h>

#include "game/Settings/Records/Statistics.h"
#include "testsupport/ArchiveIO.h"

namespace {

class Statistics : public ::testing::Test {
 protected:
  // Reading statistics back creates records by class id, so these classes are registered before
  // any test of the suite runs.
  static void SetUpTestSuite() {
    RegisterObjectClass<TKillRecord>();
    RegisterObjectClass<TKillTracker>();
    RegisterObjectClass<TGameStatistics>();
  }
};

TEST_F(Statistics, KillCountsByNameIgnoringCaseAndTotal) {
  TKillTracker kills;
  kills.AddKill("Troll", 3);
  kills.AddKill("TROLL", 4);  // same creature: one record, its type updated
  kills.AddKill("Elf", 1);
  kills.AddKill("Dwarf", 2);
  // Four kills make three records, because both spellings of the troll share one.
  EXPECT_EQ(kills.GetCount(), 3);
  EXPECT_EQ(kills.GetKillCount("troll"), 2);
  EXPECT_EQ(kills.Find("tRoLl")->typeId, 4);
  EXPECT_EQ(kills.GetKillCount("Orc"), 0);
  // A null name asks for the total over all records: 2 + 1 + 1 = 4.
  EXPECT_EQ(kills.GetKillCount(nullptr), 4);
}

TEST_F(Statistics, ResetForgetsEveryRecordAndCounter) {
  TGameStatistics statistics;
  // One value of each kind is set: a record, a single counter, an array element, a saved byte and
  // a saved name. A reset that missed one kind would show.
  statistics.kills.AddKill("Troll", 3);
  statistics.goldBalance = 7;
  statistics.minionsLost[2] = 1;
  statistics.savedBlock27[5] = 9;
  statistics.savedNames37.Add("x", 0);
  statistics.Reset();
  EXPECT_EQ(statistics.kills.GetKillCount("Troll"), 0);
  // Find gives null, so the record is gone and not merely set to zero.
  EXPECT_EQ(statistics.kills.Find("Troll"), nullptr);
  EXPECT_EQ(statistics.kills.GetKillCount(nullptr), 0);
  EXPECT_EQ(statistics.goldBalance, 0);
  EXPECT_EQ(statistics.minionsLost[2], 0);
  EXPECT_EQ(statistics.savedBlock27[5], 0);
  EXPECT_EQ(statistics.savedNames37.GetCount(), 0);
}

TEST_F(Statistics, ReadTrackerFindsRecordsInAnyCaseAndReplacesOldOnes) {
  TGameStatistics written;
  written.kills.AddKill("Troll", 3);
  written.kills.AddKill("Troll", 3);
  written.kills.AddKill("Giant Spider", 5);
  written.goldBalance = -40;
  written.playerScore = 250;
  written.minionsGained[3] = 12;
  written.savedBlock27[7] = 0xAB;
  written.savedNames38.Add("name", 0);
  const auto bytes = testsupport::WriteArchive(written);

  TGameStatistics read;
  read.kills.AddKill("Old", 1);  // reading empties the list and the map first
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  // Only Troll and Giant Spider are left. The two trolls were written as one record with a count
  // of 2, which the lookups in other cases must find.
  EXPECT_EQ(read.kills.GetCount(), 2);
  EXPECT_EQ(read.kills.GetKillCount("TROLL"), 2);
  EXPECT_EQ(read.kills.GetKillCount("giant spider"), 1);
  EXPECT_EQ(read.kills.GetKillCount("Old"), 0);
  EXPECT_EQ(read.goldBalance, -40);
  EXPECT_EQ(read.playerScore, 250);
  EXPECT_EQ(read.minionsGained[3], 12);
  EXPECT_EQ(read.savedBlock27[7], 0xAB);
  ASSERT_EQ(read.savedNames38.GetCount(), 1);
  // A kill after the read lands in the stored record.
  read.kills.AddKill("troll", 3);
  // The count stays at 2 and the troll reaches 3. If the map were not rebuilt from the records
  // read, this kill would have started a third record.
  EXPECT_EQ(read.kills.GetCount(), 2);
  EXPECT_EQ(read.kills.GetKillCount("Troll"), 3);
}

TEST_F(Statistics, CountsSaturateInsteadOfWrapping) {
  TKillTracker kills;
  // AddKill returns the record it counted in, which lets the test set the limit directly.
  kills.AddKill("A", 1)->count = INT32_MAX;
  kills.AddKill("B", 1);
  // The sum would be one more than INT32_MAX, so the total stops at the limit. The next kill of
  // "A" tests the same for a single record.
  EXPECT_EQ(kills.GetKillCount(nullptr), INT32_MAX);
  kills.AddKill("A", 1);
  EXPECT_EQ(kills.GetKillCount("a"), INT32_MAX);
}

}  // namespace
