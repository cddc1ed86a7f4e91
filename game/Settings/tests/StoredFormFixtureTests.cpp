// Stored forms of the campaign's archived classes pinned byte for byte: each
// class written with set values is compared with an archive laid out by hand
// from its field table, and a hand-laid archive with every field changed from
// its default reads back into those values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Settings/Game.h"
#include "game/Settings/Statistics.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

constexpr uint32_t kKillRecord = 0x46900A;

class CampaignStoredForms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartupBaseLibrary();
    RegisterCampaignStateClasses();
  }
  static void TearDownTestSuite() { ShutdownBaseLibrary(); }
};

// --- Kill records and the kill tracker --------------------------------------

// Name 1, resource id 2, count 3: plain fields, so 0 is left out and -1 kept.
ArchiveChunk KillRecordChunk(const char* name, int32_t typeId, int32_t count) {
  ArchiveChunk c;
  if (*name) c.String(1, name);
  if (typeId != 0) c.Int(2, typeId);
  if (count != 0) c.Int(3, count);
  return c;
}

// The tracker is an object list: its records under ids 0, 1, ... of the
// chunk under id 1.
ArchiveChunk KillTrackerChunk() {
  ArchiveChunk items;
  items.Object(0, kKillRecord, KillRecordChunk("Goblin", 0x1234, 3))
      .Object(1, kKillRecord, KillRecordChunk("Rat", -1, 0))
      .Object(2, kKillRecord, KillRecordChunk("Wolf", 0, 2));
  return ArchiveChunk().Chunk(1, items);
}

void FillKills(TKillTracker& kills) {
  for (int i = 0; i < 3; ++i) kills.AddKill("Goblin", 0x1234);
  kills.AddKill("Rat", -1)->count = 0;
  kills.AddKill("Wolf", 0);
  kills.AddKill("Wolf", 0);
}

TEST_F(CampaignStoredForms, KillTrackerWritesEachRecordsPlainFields) {
  TKillTracker kills;
  FillKills(kills);
  EXPECT_EQ(KillTrackerChunk().Bytes(), testsupport::WriteArchive(kills));
}

TEST_F(CampaignStoredForms, KillTrackerReadsAHandLaidArchiveAndFindsEveryRecord) {
  TKillTracker kills;
  kills.AddKill("Old", 5);
  ASSERT_TRUE(testsupport::ReadArchive(kills, KillTrackerChunk().Bytes()));
  ASSERT_EQ(3, kills.GetCount());
  EXPECT_EQ(nullptr, kills.Find("Old")) << "reading replaces the records";
  ASSERT_NE(nullptr, kills.Find("goblin"));
  EXPECT_EQ(0x1234, kills.Find("GOBLIN")->typeId);
  EXPECT_EQ(3, kills.GetKillCount("Goblin"));
  ASSERT_NE(nullptr, kills.Find("Rat"));
  EXPECT_EQ(-1, kills.Find("Rat")->typeId);
  EXPECT_EQ(0, kills.Find("Rat")->count);
  // An absent resource id is 0, not the new record's -1.
  ASSERT_NE(nullptr, kills.Find("Wolf"));
  EXPECT_EQ(0, kills.Find("Wolf")->typeId);
  EXPECT_EQ(5, kills.GetKillCount(nullptr));
}

// --- Game statistics ------------------------------------------------------------

// Ids in saved order: 20-23 gained, 24, 25, 26 gold, 27 the 8-byte run,
// 28-31 lost, 32-35 transformed, 36, 37 and 38 the name lists, 39 the kill
// tracker (embedded), 40 deaths, 41-44, 45 score, 46 tower-object counter.
ArchiveChunk StatisticsChunk() {
  ArchiveChunk c;
  for (int32_t i = 0; i < 4; ++i) c.Int(20 + i, 1 + i);
  c.Int(24, 5).Int(25, 6).Int(26, -7);
  c.Raw(27, ByteFixture{1, 2, 3, 4, 5, 6, 7, 8});
  for (int32_t i = 0; i < 4; ++i) c.Int(28 + i, 8 + i);
  for (int32_t i = 0; i < 4; ++i) c.Int(32 + i, 12 + i);
  c.Int(36, 16);
  c.StringList(37, {"a", "bc"}).StringList(38, {"x"});
  c.Chunk(39, KillTrackerChunk());
  c.Int(40, 17);
  for (int32_t i = 0; i < 4; ++i) c.Int(41 + i, 18 + i);
  c.Int(45, 22).Int(46, 23);
  return c;
}

TEST_F(CampaignStoredForms, GameStatisticsWritesEveryCounterInSavedOrder) {
  TGameStatistics statistics;
  for (int32_t i = 0; i < 4; ++i) {
    statistics.minionsGained[i] = 1 + i;
    statistics.minionsLost[i] = 8 + i;
    statistics.minionsTransformed[i] = 12 + i;
    statistics.savedCounters41[i] = 18 + i;
  }
  statistics.savedCounter24 = 5;
  statistics.titleTyranny = 6;
  statistics.goldBalance = -7;
  for (int i = 0; i < 8; ++i) statistics.savedBlock27[i] = static_cast<uint8_t>(i + 1);
  statistics.savedCounter36 = 16;
  statistics.savedNames37.Add("a", 0);
  statistics.savedNames37.Add("bc", 0);
  statistics.savedNames38.Add("x", 0);
  FillKills(statistics.kills);
  statistics.deaths = 17;
  statistics.playerScore = 22;
  statistics.playerTowerObjectCounter = 23;
  EXPECT_EQ(StatisticsChunk().Bytes(), testsupport::WriteArchive(statistics));

  // New statistics: zero counters are left out, the byte run and the
  // (empty) kill tracker are always there.
  TGameStatistics fresh;
  ArchiveChunk expected;
  expected.Raw(27, ByteFixture().Zeros(8)).Chunk(39, ArchiveChunk().Chunk(1, ArchiveChunk()));
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(fresh));
}

TEST_F(CampaignStoredForms, GameStatisticsReadsAHandLaidArchive) {
  TGameStatistics statistics;
  ASSERT_TRUE(testsupport::ReadArchive(statistics, StatisticsChunk().Bytes()));
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(1 + i, statistics.minionsGained[i]);
    EXPECT_EQ(8 + i, statistics.minionsLost[i]);
    EXPECT_EQ(12 + i, statistics.minionsTransformed[i]);
    EXPECT_EQ(18 + i, statistics.savedCounters41[i]);
  }
  EXPECT_EQ(5, statistics.savedCounter24);
  EXPECT_EQ(6, statistics.titleTyranny);
  EXPECT_EQ(-7, statistics.goldBalance);
  const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(0, std::memcmp(block, statistics.savedBlock27, 8));
  EXPECT_EQ(16, statistics.savedCounter36);
  ASSERT_EQ(2, statistics.savedNames37.GetCount());
  EXPECT_STREQ("bc", statistics.savedNames37.GetItem(1)->CStr());
  ASSERT_EQ(1, statistics.savedNames38.GetCount());
  EXPECT_STREQ("x", statistics.savedNames38.GetItem(0)->CStr());
  EXPECT_EQ(3, statistics.kills.GetKillCount("Goblin"));
  EXPECT_EQ(17, statistics.deaths);
  EXPECT_EQ(22, statistics.playerScore);
  EXPECT_EQ(23, statistics.playerTowerObjectCounter);
}

}  // namespace
