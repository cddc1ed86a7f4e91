// Stored forms of the campaign's archived classes pinned byte for byte: each
// class written with set values is compared with an archive laid out by hand
// from its field table, and a hand-laid archive with every field changed from
// its default reads back into those values.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/DetailSettings.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/Maps/Map.h"
#include "game/Settings/Maps/MapHeader.h"
#include "game/Settings/Maps/MapState.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/Records/Statistics.h"
#include "game/Settings/Campaign/Tower.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/LocationChunk.h"
#include "base/Object/EProperty.h"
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
    RegisterSideClasses();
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

// --- Campaign records ------------------------------------------------------------

template <class T>
TERef Make(const std::function<void(T&)>& fill) {
  TERef ref;
  ref.Adopt(new T);
  if (fill) fill(*ref.As<T>());
  return ref;
}

struct StoredFormFixtureRecordCase {
  const char* name;
  std::function<TERef()> make;       // a fresh record
  std::function<void(TEObject&)> set;  // every field away from its new value and 0
  ArchiveChunk set_form;             // the set record, laid out from the field table
  ArchiveChunk fresh_form;           // a fresh record
};

ArchiveChunk QuestFields(int32_t id, int32_t state, int32_t counter, uint8_t hidden) {
  ArchiveChunk c;
  c.Int(20, id).Int(21, state).Int(22, counter).Byte(23, hidden);
  return c;
}

std::vector<StoredFormFixtureRecordCase> RecordCases() {
  auto fresh = [](auto tag) {
    using T = decltype(tag);
    return [] { return Make<T>(nullptr); };
  };
  return {
      {"TMinionData", fresh(TMinionData{}),
       [](TEObject& o) {
         auto& m = static_cast<TMinionData&>(o);
         m.appearanceId = 7;
         m.weaponId = 8;
         m.armourId = 9;
         m.shieldId = 10;
         m.helmetId = 11;
         m.minionType = TMinionData::kRed;
         m.resourceId = 12;
         m.level = 0;
         m.strength = 13;
         m.nameIndex = 14;
         m.deathCauseId = 15;
       },
       ArchiveChunk()
           .Int(20, 7).Int(21, 8).Int(22, 9).Int(23, 10).Int(24, 11).Int(25, 2)
           .Int(26, 12).Byte(27, 0).Int(28, 13).Int(33, 14).Int(34, 15),
       // Read defaults 1, 6 and 50 differ from the new values -1, 0 and 0.
       ArchiveChunk().Int(20, -1).Int(26, 0).Int(28, 0)},
      {"TItemData", fresh(TItemData{}),
       [](TEObject& o) {
         auto& d = static_cast<TItemData&>(o);
         for (int32_t i = 0; i < 4; ++i) d.values[i] = i + 1;
         d.resourceId = 5;
       },
       ArchiveChunk().Int(20, 1).Int(21, 2).Int(22, 3).Int(23, 4).Int(24, 5), ArchiveChunk()},
      {"TTaskData", fresh(TTaskData{}),
       [](TEObject& o) {
         auto& t = static_cast<TTaskData&>(o);
         t.id = 3;
         t.state = 2;
         t.counter = 4;
         t.hidden = 1;
       },
       QuestFields(3, 2, 4, 1), ArchiveChunk().Int(21, 0)},
      {"TQuestData", fresh(TQuestData{}),
       [](TEObject& o) {
         auto& q = static_cast<TQuestData&>(o);
         q.id = 6;
         q.state = 1;
         q.counter = 9;
         q.hidden = 1;
         TERef task = Make<TTaskData>([](TTaskData& t) {
           t.id = 3;
           t.state = 2;
           t.counter = 4;
           t.hidden = 1;
         });
         q.tasks.Add(task.Get());
       },
       QuestFields(6, 1, 9, 1).Chunk(40, ArchiveChunk().Chunk(1, ArchiveChunk().Object(0, 0x460142, QuestFields(3, 2, 4, 1)))),
       ArchiveChunk().Int(21, 0).Chunk(40, ArchiveChunk().Chunk(1, ArchiveChunk()))},
      {"TBuyableData", fresh(TBuyableData{}),
       [](TEObject& o) {
         auto& b = static_cast<TBuyableData&>(o);
         b.id = 6;
         b.state = 3;
       },
       ArchiveChunk().Int(20, 6).Int(21, 3), ArchiveChunk().Int(21, 0)},
      {"TForgePlan", fresh(TForgePlan{}),
       [](TEObject& o) {
         auto& f = static_cast<TForgePlan&>(o);
         f.itemId = 7;
         f.isNew = 0;
       },
       ArchiveChunk().Int(20, 7).Byte(21, 0), ArchiveChunk()},
      {"TDungeonEnemyData", fresh(TDungeonEnemyData{}),
       [](TEObject& o) {
         auto& d = static_cast<TDungeonEnemyData&>(o);
         d.typeId = 8;
         d.enabled = 1;
         d.defeated = 1;
       },
       ArchiveChunk().Int(20, 8).Byte(21, 1).Byte(22, 1), ArchiveChunk()},
      {"TMapStatus", fresh(TMapStatus{}),
       [](TEObject& o) {
         auto& m = static_cast<TMapStatus&>(o);
         m.domain = 9;
         m.activatedGates.Add(4);
         m.activatedGates.Add(5);
         m.unlocked = 1;
         m.mapIndex = 2;
       },
       // The gate list: its count under 22, the array under 23.
       ArchiveChunk()
           .Int(10, 9)
           .Chunk(11, ArchiveChunk().Int(22, 2).Raw(23, ByteFixture().I32(4).I32(5)))
           .Byte(13, 1)
           .Int(14, 2),
       ArchiveChunk().Chunk(11, ArchiveChunk())},
      {"TEnabledSkill", fresh(TEnabledSkill{}),
       [](TEObject& o) {
         auto& e = static_cast<TEnabledSkill&>(o);
         e.name = "Fire";
         e.key = 3;
       },
       ArchiveChunk().String(10, "Fire").Int(11, 3), ArchiveChunk()},
      {"TSideRelationItem", fresh(TSideRelationItem{}),
       [](TEObject& o) {
         auto& r = static_cast<TSideRelationItem&>(o);
         r.sideId = 77;
         r.relation = 1;
       },
       ArchiveChunk().Int(10, 77).Int(11, 1), ArchiveChunk().Int(10, -1).Int(11, 0)},
  };
}

TEST_F(CampaignStoredForms, CampaignRecordsWriteAndReadTheirFieldTables) {
  for (const StoredFormFixtureRecordCase& c : RecordCases()) {
    SCOPED_TRACE(c.name);
    TERef fresh = c.make();
    EXPECT_EQ(c.fresh_form.Bytes(), testsupport::WriteArchive(*fresh.Get()));
    TERef set = c.make();
    c.set(*set.Get());
    EXPECT_EQ(c.set_form.Bytes(), testsupport::WriteArchive(*set.Get()));
    // Read into a fresh record, the hand-laid form gives a record that writes
    // it again: every field was read from its own id.
    TERef back = c.make();
    ASSERT_TRUE(testsupport::ReadArchive(*back.Get(), c.set_form.Bytes()));
    EXPECT_EQ(c.set_form.Bytes(), testsupport::WriteArchive(*back.Get()));
  }
}

TEST_F(CampaignStoredForms, AbsentFieldsTakeTheirReadDefaults) {
  TMinionData minion;
  ASSERT_TRUE(testsupport::ReadArchive(minion, ArchiveChunk().Bytes()));
  EXPECT_EQ(1, minion.appearanceId);
  EXPECT_EQ(-1, minion.weaponId);
  EXPECT_EQ(TMinionData::kBrown, minion.minionType);
  EXPECT_EQ(6, minion.resourceId);
  EXPECT_EQ(1, minion.level);
  EXPECT_EQ(50, minion.strength);
  EXPECT_EQ(-1, minion.deathCauseId);

  TSideRelationItem relation;
  ASSERT_TRUE(testsupport::ReadArchive(relation, ArchiveChunk().Int(10, 4).Bytes()));
  EXPECT_EQ(4, relation.sideId);
  EXPECT_EQ(1, relation.relation);

  // "None" read defaults keep the value held.
  TItemData item;
  item.values[2] = 42;
  item.resourceId = 9;
  ASSERT_TRUE(testsupport::ReadArchive(item, ArchiveChunk().Int(20, 1).Bytes()));
  EXPECT_EQ(1, item.values[0]);
  EXPECT_EQ(42, item.values[2]);
  EXPECT_EQ(9, item.resourceId);
}

// The minion list: its items under 1, then the four colour counts under
// 11-14 (default -1, so a count of 0 is stored).
TEST_F(CampaignStoredForms, MinionListStoresItsItemsThenTheColourCounts) {
  TMinionDataList list;
  list.Add(Make<TMinionData>([](TMinionData& m) { m.minionType = TMinionData::kRed; m.strength = 20; }).As<TMinionData>());
  list.Add(Make<TMinionData>([](TMinionData& m) { m.strength = 30; }).As<TMinionData>());
  ArchiveChunk items;
  items.Object(0, 0x46003F, ArchiveChunk().Int(20, -1).Int(26, 0).Int(28, 30))
      .Object(1, 0x46003F, ArchiveChunk().Int(20, -1).Int(25, 2).Int(26, 0).Int(28, 20));
  ArchiveChunk expected;
  expected.Chunk(1, items).Int(11, 1).Int(12, 1).Int(13, 0).Int(14, 0);
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(list));

  TMinionDataList back;
  ASSERT_TRUE(testsupport::ReadArchive(back, expected.Bytes()));
  ASSERT_EQ(2, back.GetCount());
  EXPECT_EQ(30, back.GetMinion(0)->strength);
  EXPECT_EQ(TMinionData::kRed, back.GetMinion(1)->minionType);
  EXPECT_EQ(1, back.counts[0]);
  EXPECT_EQ(1, back.counts[1]);
}

// --- Sides ------------------------------------------------------------------------

// The entity's fields (ID 10, resource id 11, component chunks 13 and 14),
// then 60 name, 61 the relation list (items under 1), 62 the player link (its
// entity id under 10, default -1), 63 OnDamageHostile, 64 OnDeathHostile.
ArchiveChunk SideChunk() {
  ArchiveChunk relations;
  relations.Object(0, 0x460077, ArchiveChunk().Int(10, 12).Int(11, 1))
      .Object(1, 0x460077, ArchiveChunk().Int(10, 13).Int(11, 0));
  ArchiveChunk side;
  side.Int(10, 5).Int(11, 6).Chunk(13, ArchiveChunk()).Chunk(14, ArchiveChunk());
  side.String(60, "Horde").Chunk(61, ArchiveChunk().Chunk(1, relations)).Chunk(62, ArchiveChunk().Int(10, 40));
  side.Int(63, 2).Int(64, 3);
  return side;
}

TEST_F(CampaignStoredForms, SideWritesEntityFieldsNameRelationsLinkAndScopes) {
  TSideE side;
  side.id = 5;
  side.resourceId = 6;
  side.name = "Horde";
  side.relations.SetRelation(12, 1);
  side.relations.SetRelation(13, 0);
  side.relations.SetRelation(14, 2);  // hostile: not stored
  side.playerLink.targetId = 40;
  side.onDamageHostile = 2;
  side.onDeathHostile = 3;
  EXPECT_EQ(SideChunk().Bytes(), testsupport::WriteArchive(side));

  TSideE fresh;
  ArchiveChunk expected;
  expected.Int(10, -1).Int(11, -1).Chunk(13, ArchiveChunk()).Chunk(14, ArchiveChunk());
  expected.String(60, "noname").Chunk(61, ArchiveChunk().Chunk(1, ArchiveChunk())).Chunk(62, ArchiveChunk());
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(fresh));
}

TEST_F(CampaignStoredForms, SideReadsAHandLaidArchive) {
  TSideE side;
  ASSERT_TRUE(testsupport::ReadArchive(side, SideChunk().Bytes()));
  EXPECT_STREQ("Horde", side.name.CStr());
  EXPECT_EQ(1, side.relations.GetRelation(12));
  EXPECT_EQ(0, side.relations.GetRelation(13));
  EXPECT_EQ(2, side.relations.GetRelation(14));
  EXPECT_EQ(40, side.playerLink.targetId);
  EXPECT_EQ(2, side.onDamageHostile);
  EXPECT_EQ(3, side.onDeathHostile);
}

// --- Map header -------------------------------------------------------------------

// The version record as the writing build fills it: build 2607 under 20, the
// first extra number 0 (left out), the second 1 under 22, the builder text
// under 23, the build stamp (low word 0, high word 0x4A2546E1) under 24, the
// flag 0 (left out).
ArchiveChunk OwnVersionChunk(const std::string& builder) {
  ArchiveChunk c;
  c.Int(20, 2607).Int(22, 1).String(23, builder).Eight(24, uint64_t{0x4A2546E1} << 32);
  return c;
}

// The engine header (20 width, 21 depth, 22 version), then the game's: 30
// display name, 31 time limit (default -1), 32 and 33 the player limits
// (bytes, default 1), 36 mode, 37 score limit, 38 and 39 (default -1), 40
// the second text.
ArchiveChunk MapHeaderChunk(const std::string& builder) {
  ArchiveChunk c;
  c.Int(20, 64).Int(21, 48).Chunk(22, OwnVersionChunk(builder));
  c.String(30, "MAP_NAME").Int(31, 15).Byte(32, 2).Byte(33, 4).Int(36, 2).Int(37, 500).Int(38, 7).Int(39, 8);
  c.String(40, "Second");
  return c;
}

TEST_F(CampaignStoredForms, MapHeaderWritesTheEngineFieldsThenTheGames) {
  TMapHeader header;
  header.width = 64;
  header.depth = 48;
  header.displayName = "MAP_NAME";
  header.timeLimit = 15;
  header.minPlayers = 2;
  header.maxPlayers = 4;
  header.gameMode = 2;
  header.scoreLimit = 500;
  header.value38 = 7;
  header.value39 = 8;
  header.secondText = "Second";
  const std::vector<uint8_t> written = testsupport::WriteArchive(header);
  // The builder text is this program's own: taken from the written record.
  const std::string builder = header.version.builder.CStr();
  ASSERT_FALSE(builder.empty());
  EXPECT_EQ(MapHeaderChunk(builder).Bytes(), written);

  // New: the limits 0 differ from their stored defaults and are written.
  TMapHeader fresh;
  ArchiveChunk expected;
  expected.Chunk(22, OwnVersionChunk(builder)).Int(31, 0).Byte(32, 0).Byte(33, 0);
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(fresh));
}

TEST_F(CampaignStoredForms, MapHeaderReadsAHandLaidArchiveAndItsReadDefaults) {
  TMapHeader header;
  ArchiveChunk stored = MapHeaderChunk("builder@machine");
  ASSERT_TRUE(testsupport::ReadArchive(header, stored.Bytes()));
  EXPECT_EQ(64, header.width);
  EXPECT_EQ(48, header.depth);
  EXPECT_EQ(2607, header.version.buildNumber);
  EXPECT_STREQ("builder@machine", header.version.builder.CStr());
  EXPECT_EQ(uint64_t{0x4A2546E1} << 32, header.version.buildStamp);
  EXPECT_STREQ("MAP_NAME", header.displayName.CStr());
  EXPECT_EQ(15, header.timeLimit);
  EXPECT_EQ(2, header.minPlayers);
  EXPECT_EQ(4, header.maxPlayers);
  EXPECT_EQ(2, header.gameMode);
  EXPECT_EQ(500, header.scoreLimit);
  EXPECT_EQ(7, header.value38);
  EXPECT_EQ(8, header.value39);
  EXPECT_STREQ("Second", header.secondText.CStr());

  TMapHeader bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Bytes()));
  EXPECT_EQ(-1, bare.timeLimit);
  EXPECT_EQ(1, bare.minPlayers);
  EXPECT_EQ(1, bare.maxPlayers);
  EXPECT_EQ(-1, bare.value38);
}

// --- Occlusion fade settings ------------------------------------------------------

// 40 the scan-line step (default 1.0), 41 the default gradient: 40 strongest
// alpha (0.0), 41 weak threshold (1.6), 42 strong threshold (0.1), 43 fade-in
// speed (10.0), 44 fade-out speed (1.5), 45 weakest alpha (1.0), 46 forced
// clamping (byte, false).
ArchiveChunk OcclusionFadeChunk() {
  ArchiveChunk gradient;
  gradient.Float(40, 0.25f).Float(41, 3.0f).Float(42, 0.5f).Float(43, 4.0f).Float(44, 2.0f).Float(45, 0.75f).Byte(46, 1);
  return ArchiveChunk().Float(40, 2.5f).Chunk(41, gradient);
}

TEST_F(CampaignStoredForms, OcclusionFadeSettingsWriteTheStepThenTheGradient) {
  TOcclusionFadeRS settings;
  EXPECT_EQ(ArchiveChunk().Chunk(41, ArchiveChunk()).Bytes(), testsupport::WriteArchive(settings))
      << "new settings hold every default";
  settings.scanLineStep = 2.5f;
  TOcclusionFadingGradientR& g = settings.defaultGradient;
  g.strongestAlpha = 0.25f;
  g.weakThreshold = 3.0f;
  g.strongThreshold = 0.5f;
  g.fadeInSpeed = 4.0f;
  g.fadeOutSpeed = 2.0f;
  g.weakestAlpha = 0.75f;
  g.forcedClamping = 1;
  EXPECT_EQ(OcclusionFadeChunk().Bytes(), testsupport::WriteArchive(settings));
}

TEST_F(CampaignStoredForms, OcclusionFadeSettingsReadAHandLaidArchive) {
  TOcclusionFadeRS settings;
  ASSERT_TRUE(testsupport::ReadArchive(settings, OcclusionFadeChunk().Bytes()));
  EXPECT_EQ(2.5f, settings.scanLineStep);
  const TOcclusionFadingGradientR& g = settings.defaultGradient;
  EXPECT_EQ(0.25f, g.strongestAlpha);
  EXPECT_EQ(3.0f, g.weakThreshold);
  EXPECT_EQ(0.5f, g.strongThreshold);
  EXPECT_EQ(4.0f, g.fadeInSpeed);
  EXPECT_EQ(2.0f, g.fadeOutSpeed);
  EXPECT_EQ(0.75f, g.weakestAlpha);
  EXPECT_EQ(1, g.forcedClamping);
}

// --- Task colours -----------------------------------------------------------------

// The task colours by property, with their archive ids and defaults; id 61
// has no property. Written in id order 40 to 61, each left out when it equals
// its default.
struct TaskColour {
  const char* property;
  int32_t id;
  uint32_t byDefault;
};
constexpr TaskColour kTaskColours[] = {
    {"Trigger", 40, 0xFF0000},       {"Circle color", 59, 0x0000FF},
    {"Attack", 41, 0x0000FF},        {"Friendly", 42, 0xFFFFFF},
    {"Retrieve", 43, 0xFFFF4040},    {"Absorb", 44, 0x00FF00},
    {"Transform", 45, 0xFF0000},     {"TeleportToTower", 46, 0xFF0000},
    {"Guard", 47, 0xFF0000},         {"Push - not enough minions", 48, 0x666666},
    {"Push", 49, 0xFF0000},          {"Explosive - idle", 50, 0x666666},
    {"Explosive - fuse burning", 51, 0x0000FF}, {"Turn Wheel - not enough minions", 52, 0x666666},
    {"Turn Wheel", 53, 0xFF0000},    {"Rally", 54, 0xFF0000},
    {"Talk", 55, 0xFF0000},          {"HealingStone", 56, 0xFF0000},
    {"Resurrect", 57, 0xFF0000},     {"Sacrifice", 58, 0xFF0000},
    {"Neutral", 60, 0xFFFFFF},
};

uint32_t SetColourOf(int32_t id) { return 0x00102030u + static_cast<uint32_t>(id) * 0x111u; }

TEST_F(CampaignStoredForms, TaskColoursWriteInIdOrderLeavingDefaultsOut) {
  TTaskColorsRS colours;
  EXPECT_EQ(ArchiveChunk().Bytes(), testsupport::WriteArchive(colours)) << "every colour at its default";
  for (const TaskColour& c : kTaskColours)
    ASSERT_TRUE(SetObjectProperty(&colours, c.property, SetColourOf(c.id))) << c.property;
  ArchiveChunk expected;
  for (int32_t id = 40; id <= 60; ++id) expected.UInt(id, SetColourOf(id));
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(colours));
}

TEST_F(CampaignStoredForms, TaskColoursReadAHandLaidArchive) {
  ArchiveChunk stored;
  for (int32_t id = 40; id <= 61; ++id) stored.UInt(id, SetColourOf(id));
  TTaskColorsRS colours;
  ASSERT_TRUE(testsupport::ReadArchive(colours, stored.Bytes()));
  for (const TaskColour& c : kTaskColours) {
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&colours, c.property, &word)) << c.property;
    EXPECT_EQ(SetColourOf(c.id), static_cast<uint32_t>(word)) << c.property;
  }
  EXPECT_EQ(SetColourOf(61), colours.colours[TTaskColorsRS::kUnnamed]);
  // Absent ids read their defaults.
  TTaskColorsRS bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Bytes()));
  for (const TaskColour& c : kTaskColours) {
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&bare, c.property, &word));
    EXPECT_EQ(c.byDefault, static_cast<uint32_t>(word)) << c.property;
  }
  EXPECT_EQ(0xFF0000u, bare.colours[TTaskColorsRS::kUnnamed]);
}

// --- Small settings groups --------------------------------------------------------

// The floor-projection ballistics: 40 the angle in degrees (20.0), 41 the
// same in radians (0.34906584), 42 the distance deviation (0.05); the
// announce group: 20 the active range (25.0). Floats left out at their
// defaults.
TEST_F(CampaignStoredForms, SettingsGroupsWriteAndReadTheirFloats) {
  TCombatRSFloorProjectionBallistics ballistics;
  EXPECT_EQ(ArchiveChunk().Bytes(), testsupport::WriteArchive(ballistics));
  ballistics.maxDeviationAngle = 30.0f;
  ballistics.maxDeviationRadians = 0.5f;
  ballistics.maxDeviationDistance = 0.25f;
  const ArchiveChunk ballisticsForm = ArchiveChunk().Float(40, 30.0f).Float(41, 0.5f).Float(42, 0.25f);
  EXPECT_EQ(ballisticsForm.Bytes(), testsupport::WriteArchive(ballistics));
  TCombatRSFloorProjectionBallistics ballisticsBack;
  ASSERT_TRUE(testsupport::ReadArchive(ballisticsBack, ballisticsForm.Bytes()));
  EXPECT_EQ(30.0f, ballisticsBack.maxDeviationAngle);
  EXPECT_EQ(0.5f, ballisticsBack.maxDeviationRadians);
  EXPECT_EQ(0.25f, ballisticsBack.maxDeviationDistance);

  TAnnounceBProperties announce;
  EXPECT_EQ(ArchiveChunk().Bytes(), testsupport::WriteArchive(announce));
  announce.activeRange = 40.0f;
  EXPECT_EQ(ArchiveChunk().Float(20, 40.0f).Bytes(), testsupport::WriteArchive(announce));
  TAnnounceBProperties announceBack;
  ASSERT_TRUE(testsupport::ReadArchive(announceBack, ArchiveChunk().Float(20, 12.5f).Bytes()));
  EXPECT_EQ(12.5f, announceBack.activeRange);
}

// --- Detail levels ----------------------------------------------------------------

// Archive order 0, 25, 26, 27, 34-39, 40-44, 46-52: 0 soil cover range
// (float, default 24), 25 shadows enabled (plain byte), 26 and 27 the shadow
// fade start and range (plain floats), 34-39 bloom, soil cover, water
// reflection, sun glare, normal mapping, distortion (bytes, default true), 40
// anti-alias (enum, default 0), 41 particle detail (1), 42 debris detail (1),
// 43 texture detail (enum, 2), 44 view distance (enum, 2), 46 terrain range
// (80), 47 fur fade range (40), 48-51 visibility ranges (40, 70, 110, 250),
// 52 the cross-fader distances: 40 high (18), 41 low (20), 42 fade speed (1).
ArchiveChunk DetailLevelChunk() {
  ArchiveChunk c;
  c.Float(0, 24.5f).Byte(25, 1).Float(26, 45.0f).Float(27, 25.0f);
  for (int32_t id = 34; id <= 39; ++id) c.Byte(id, 0);
  c.Int(40, 1).Float(41, 0.5f).Float(42, 0.25f).Int(43, 1).Int(44, 1);
  c.Float(46, 90.0f).Float(47, 45.0f).Float(48, 41.0f).Float(49, 71.0f).Float(50, 111.0f).Float(51, 251.0f);
  c.Chunk(52, ArchiveChunk().Float(40, 10.0f).Float(41, 15.0f).Float(42, 2.0f));
  return c;
}

TEST_F(CampaignStoredForms, DetailLevelWritesInItsDeclaredOrder) {
  TDetailLevelRS fresh;
  // The starting values that differ from the stored defaults are written.
  EXPECT_EQ(ArchiveChunk().Float(0, 36.0f).Byte(25, 1).Float(26, 40.0f).Float(27, 20.0f).Chunk(52, ArchiveChunk()).Bytes(),
            testsupport::WriteArchive(fresh));

  TDetailLevelRS level;
  level.soilCoverRange = 24.5f;
  level.shadowFadeStart = 45.0f;
  level.shadowFadeRange = 25.0f;
  level.bloomFilter = level.soilCover = level.waterReflection = false;
  level.sunGlare = level.normalMapping = level.distortionEffect = false;
  level.antiAlias = 1;
  level.maxParticleDetail = 0.5f;
  level.debrisDetail = 0.25f;
  level.textureDetail = 1;
  level.viewDistance = 1;
  level.highDetailTerrainRange = 90.0f;
  level.furFadeOutRange = 45.0f;
  level.visibilityNear = 41.0f;
  level.visibilityMid = 71.0f;
  level.visibilityFar = 111.0f;
  level.visibilityVeryFar = 251.0f;
  level.crossFaderDistances.highDetailRange = 10.0f;
  level.crossFaderDistances.lowDetailRange = 15.0f;
  level.crossFaderDistances.fadeSpeed = 2.0f;
  EXPECT_EQ(DetailLevelChunk().Bytes(), testsupport::WriteArchive(level));
}

TEST_F(CampaignStoredForms, DetailLevelReadsAHandLaidArchiveAndItsReadDefaults) {
  TDetailLevelRS level;
  ASSERT_TRUE(testsupport::ReadArchive(level, DetailLevelChunk().Bytes()));
  EXPECT_EQ(24.5f, level.soilCoverRange);
  EXPECT_EQ(45.0f, level.shadowFadeStart);
  EXPECT_EQ(25.0f, level.shadowFadeRange);
  EXPECT_TRUE(level.shadowsEnabled);
  EXPECT_FALSE(level.bloomFilter || level.soilCover || level.waterReflection || level.sunGlare ||
               level.normalMapping || level.distortionEffect);
  EXPECT_EQ(1, level.antiAlias);
  EXPECT_EQ(0.5f, level.maxParticleDetail);
  EXPECT_EQ(0.25f, level.debrisDetail);
  EXPECT_EQ(1, level.textureDetail);
  EXPECT_EQ(1, level.viewDistance);
  EXPECT_EQ(90.0f, level.highDetailTerrainRange);
  EXPECT_EQ(45.0f, level.furFadeOutRange);
  EXPECT_EQ(41.0f, level.visibilityNear);
  EXPECT_EQ(251.0f, level.visibilityVeryFar);
  EXPECT_EQ(10.0f, level.crossFaderDistances.highDetailRange);
  EXPECT_EQ(15.0f, level.crossFaderDistances.lowDetailRange);
  EXPECT_EQ(2.0f, level.crossFaderDistances.fadeSpeed);

  TDetailLevelRS bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Bytes()));
  EXPECT_EQ(24.0f, bare.soilCoverRange);
  EXPECT_EQ(0.0f, bare.shadowFadeStart);
  EXPECT_FALSE(bare.shadowsEnabled);
  EXPECT_TRUE(bare.bloomFilter);
  EXPECT_EQ(2, bare.textureDetail);
}

// The scanner colours: ids 1180-1183 (wide directory entries), each left out
// at its default.
TEST_F(CampaignStoredForms, ScannerColoursUseWideIds) {
  TScannerRS scanner;
  EXPECT_EQ(ArchiveChunk().Bytes(), testsupport::WriteArchive(scanner));
  scanner.waterColour = 0x11223344u;
  scanner.walkplaneColour = 0x55667788u;
  scanner.inaccessibleTerrainColour = 0x99AABBCCu;
  scanner.inaccessibleWaterColour = 0xDDEEFF00u;
  const ArchiveChunk form =
      ArchiveChunk().UInt(1180, 0x11223344u).UInt(1181, 0x55667788u).UInt(1182, 0x99AABBCCu).UInt(1183, 0xDDEEFF00u);
  EXPECT_EQ(form.Bytes(), testsupport::WriteArchive(scanner));
  TScannerRS back;
  ASSERT_TRUE(testsupport::ReadArchive(back, form.Bytes()));
  EXPECT_EQ(0x11223344u, back.waterColour);
  EXPECT_EQ(0x55667788u, back.walkplaneColour);
  EXPECT_EQ(0x99AABBCCu, back.inaccessibleTerrainColour);
  EXPECT_EQ(0xDDEEFF00u, back.inaccessibleWaterColour);
}

// The particle icons, in archive order 40-61: the starting values that differ
// from the stored defaults are written (40 talk icon, 41 task cancel
// distance, 42 icon distance scale, 43 icon base size, the three arrow pairs
// 44-46 as raw 2-byte runs, 59 the focused colour, 61 the focus-only back
// glow); "Pie Base Size" is not archived.
TEST_F(CampaignStoredForms, IconSettingsWriteTheirStartingValuesAgainstTheStoredDefaults) {
  TIconRS icons;
  ArchiveChunk expected;
  expected.Byte(40, 55).Float(41, 40.0f).Float(42, 0.015f).Float(43, 0.14f);
  expected.Raw(44, ByteFixture{84, 86}).Raw(45, ByteFixture{83, 85}).Raw(46, ByteFixture{82, 1});
  expected.UInt(59, 0xFF).Byte(61, 85);
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(icons));

  // Each of the defaulted fields away from its default.
  icons.pieSwapInterval = 0.6f;
  icons.pieNearFadeStart = 6.0f;
  icons.pieNearFadeEnd = 4.0f;
  icons.attachIcon = 7;
  icons.pushIcon = 8;
  icons.pieBack = 9;
  icons.pieBackGlow = 10;
  icons.pieFocused = 11;
  icons.pieFocusedGlow = 12;
  icons.pieBackGlowScale = 2.0f;
  icons.pieFocusedOffset = 0.5f;
  icons.pieFocusedGlowScale = 2.5f;
  icons.pieFocusOnlyBack = 13;
  icons.pieBaseSize = 9.0f;
  ArchiveChunk all;
  all.Byte(40, 55).Float(41, 40.0f).Float(42, 0.015f).Float(43, 0.14f);
  all.Raw(44, ByteFixture{84, 86}).Raw(45, ByteFixture{83, 85}).Raw(46, ByteFixture{82, 1});
  all.Float(47, 0.6f).Float(48, 6.0f).Float(49, 4.0f).Int(50, 7).Int(51, 8);
  all.Byte(52, 9).Byte(53, 10).Byte(54, 11).Byte(55, 12).Float(56, 2.0f).Float(57, 0.5f).Float(58, 2.5f);
  all.UInt(59, 0xFF).Byte(60, 13).Byte(61, 85);
  EXPECT_EQ(all.Bytes(), testsupport::WriteArchive(icons));
}

TEST_F(CampaignStoredForms, IconSettingsReadTheirDefaultsWhenAbsent) {
  TIconRS icons;
  ASSERT_TRUE(testsupport::ReadArchive(icons, ArchiveChunk().Raw(45, ByteFixture{7, 8}).Bytes()));
  EXPECT_EQ(0, icons.talkIcon) << "no declared default: absent reads 0";
  EXPECT_EQ(0.0f, icons.taskCancelDistance);
  EXPECT_EQ(84, icons.arrowUp[0]) << "an absent arrow pair stays as constructed";
  EXPECT_EQ(7, icons.arrowDown[0]);
  EXPECT_EQ(8, icons.arrowDown[1]);
  EXPECT_EQ(83, icons.attachIcon);
  EXPECT_EQ(0.5f, icons.pieSwapInterval);
  EXPECT_EQ(0u, icons.pieFocusedColour);
  EXPECT_EQ(1, icons.pieFocusOnlyBackGlow);
  EXPECT_EQ(0.25f, icons.pieBaseSize);
}

// --- Tower ------------------------------------------------------------------------

// An int list: its count under 22, the values under 23; empty, nothing.
ArchiveChunk IntListChunk(std::initializer_list<int32_t> values) {
  ArchiveChunk c;
  if (values.size() == 0) return c;
  ByteFixture data;
  for (int32_t v : values) data.I32(v);
  return c.Int(22, static_cast<int32_t>(values.size())).Raw(23, data);
}
using testsupport::LocationChunk;
// A minion list: the items under 1, then the four colour counts (11-14).
ArchiveChunk MinionListChunk(const ArchiveChunk& items, int32_t browns) {
  return ArchiveChunk().Chunk(1, items).Int(11, browns).Int(12, 0).Int(13, 0).Int(14, 0);
}

// The tower's fields in ascending id order. Set: every scalar away from its
// read default (or, for fields without one, from 0); at defaults (`set`
// false): every scalar at its read default.
void SetTowerScalars(TTower& t, bool set) {
  t.savedInt30 = set ? 30 : 0;
  t.savedInt31 = set ? 31 : 0;
  t.gold = set ? 29 : 0;
  t.value2 = set ? 102 : 0;
  t.value3 = set ? 103 : 0;
  t.activeQuest = set ? 91 : 0;
  t.reputation = set ? 33 : 0;
  t.tyranny = set ? -87 : 0;
  t.maxMinions = set ? 28 : 20;
  t.savedInt27 = set ? 27 : 0;
  t.currentBanner = set ? 76 : -1;
  t.achievement23Awarded = set ? 1 : 0;
  t.achievement9Awarded = set ? 1 : 0;
  t.achievement25Awarded = set ? 1 : 0;
  t.redMinionsAllowed = t.greenMinionsAllowed = t.blueMinionsAllowed = set ? 1 : 0;
  t.redMinionsAllowedTemp = t.greenMinionsAllowedTemp = t.blueMinionsAllowedTemp = set ? 1 : 0;
  t.towerRoomsOpen = t.teleportationGateEnabled = set ? 1 : 0;
  t.dungeonLocked = set ? 0 : 1;
  t.goodMistressJoined = t.darkMistressJoined = set ? 1 : 0;
  for (int32_t i = 0; i < 4; ++i) {
    t.magicObjectCounts[i] = set ? static_cast<uint8_t>(i + 1) : 0;
    t.minionsUpgraded[i] = set ? 1 : 0;
    t.nameIndices[i] = set ? 108 + i : -1;
  }
  t.duriumUpgraded = t.arcaniumUpgraded = set ? 1 : 0;
  t.maxHitPoints = set ? 55.5f : 0.0f;
  t.maxMana = set ? 56.5f : 0.0f;
  t.selectedMistress = set ? 2 : 0;
  t.achievement10Count = set ? 115 : 0;
  t.achievement11Count = set ? 116 : 0;
  t.savedByte85 = set ? 85 : 0;
  t.resurrectionEnabled = set ? 1 : 0;
  t.lastGateAccessed = set ? 92 : -1;
  t.difficultyLevel = set ? 1 : 0;
  for (int32_t i = 0; i < 3; ++i) t.spellUpgradeLevels[i] = set ? 95 + i : 0;
  t.spellUpgrades = set ? 100 : 0;
  t.startMapType = set ? 3 : 1;
  t.achievement32Awarded = set ? 1 : 0;
}

// `set`: the scalars of SetTowerScalars, a minion in the roster, a last
// location, values in the two int lists. `startMapType`: the value under
// 107 when written. The variables: an empty property list (its number lists
// 22-25 as empty chunks, its string lists left out).
ArchiveChunk TowerChunk(bool set, int32_t startMapType) {
  ArchiveChunk c;
  c.Chunk(20, ArchiveChunk().Chunk(22, ArchiveChunk()).Chunk(23, ArchiveChunk()).Chunk(24, ArchiveChunk()).Chunk(25, ArchiveChunk()));
  c.Chunk(21, ArchiveChunk().Raw(27, ByteFixture().Zeros(8)).Chunk(39, ArchiveChunk().Chunk(1, ArchiveChunk())));
  c.Chunk(23, set ? MinionListChunk(ArchiveChunk().Object(0, 0x46003F, ArchiveChunk().Int(20, -1).Int(26, 0).Int(28, 40)), 1)
                  : MinionListChunk(ArchiveChunk(), 0));
  c.Chunk(24, ArchiveChunk().Chunk(1, ArchiveChunk()));
  c.Chunk(25, ArchiveChunk().Chunk(1, ArchiveChunk()));
  c.Chunk(26, ArchiveChunk().Chunk(1, ArchiveChunk()));
  if (set) c.Int(27, 27).Int(28, 28).Int(29, 29).Int(30, 30).Int(31, 31);
  c.Chunk(32, set ? IntListChunk({7, -8}) : IntListChunk({}));
  if (set) {
    c.Int(33, 33);
    for (int32_t id = 34; id <= 41; ++id) c.Byte(id, id == 39 ? 0 : 1);
    for (int32_t i = 0; i < 4; ++i) c.Byte(42 + i, static_cast<uint8_t>(i + 1));
    for (int32_t id = 46; id <= 49; ++id) c.Byte(id, 1);
    c.Byte(51, 1).Byte(52, 1);
  }
  c.Chunk(53, ArchiveChunk().Chunk(1, ArchiveChunk()));
  if (set) c.Int(54, 33).Float(55, 55.5f).Float(56, 56.5f);
  c.Chunk(75, ArchiveChunk().Chunk(1, ArchiveChunk()));
  if (set) c.Int(76, 76);
  c.Chunk(81, ArchiveChunk().Chunk(1, ArchiveChunk()));
  if (set) c.Byte(82, 1).Byte(83, 1).Byte(84, 1).Byte(85, 85).Byte(86, 1).Int(87, -87);
  c.Byte(88, 1);  // the roster is stored sorted
  c.Chunk(89, set ? LocationChunk(3, 2, 1, 4, "Gate") : LocationChunk(0, 0, 0, -1, ""));
  if (set) c.Int(90, 1).Int(91, 91).Int(92, 92);
  c.Chunk(94, MinionListChunk(ArchiveChunk(), 0));
  if (set) c.Int(95, 95).Int(96, 96).Int(97, 97).Int(100, 100).Int(102, 102).Int(103, 103);
  c.Chunk(104, set ? IntListChunk({5}) : IntListChunk({}));
  if (set) c.Byte(106, 1);
  if (startMapType != 1) c.Int(107, startMapType);
  if (set) c.Int(108, 108).Int(109, 109).Int(110, 110).Int(111, 111).Int(112, 2).Byte(113, 1).Byte(114, 1);
  if (set) c.Int(115, 115).Int(116, 116).Byte(117, 1);
  c.Chunk(118, MinionListChunk(ArchiveChunk(), 0));
  return c;
}

TEST_F(CampaignStoredForms, TowerWritesItsFieldsInIdOrderAndReadsThemBack) {

  TTower fresh;
  EXPECT_EQ(TowerChunk(false, 2).Bytes(), testsupport::WriteArchive(fresh)) << "new (start map type 2)";

  TTower set;
  SetTowerScalars(set, true);
  set.minions.Add(Make<TMinionData>([](TMinionData& m) { m.strength = 40; }).As<TMinionData>());
  set.lastLocation.kind = 3;
  set.lastLocation.domain = 2;
  set.lastLocation.map = 1;
  set.lastLocation.index = 4;
  set.lastLocation.name = "Gate";
  set.savedIntList32.Add(7);
  set.savedIntList32.Add(-8);
  set.enabledLoadingTips.Add(5);
  const ArchiveChunk setForm = TowerChunk(true, 3);
  EXPECT_EQ(setForm.Bytes(), testsupport::WriteArchive(set));

  TTower back;
  ASSERT_TRUE(testsupport::ReadArchive(back, setForm.Bytes()));
  EXPECT_EQ(setForm.Bytes(), testsupport::WriteArchive(back)) << "every field read from its own id";

  TTower atDefaults;
  SetTowerScalars(atDefaults, false);
  EXPECT_EQ(TowerChunk(false, 1).Bytes(), testsupport::WriteArchive(atDefaults));
  TTower bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Bytes()));
  EXPECT_EQ(TowerChunk(false, 1).Bytes(), testsupport::WriteArchive(bare)) << "read defaults";
}

// The avatar's data: 21-24 the shield, weapon, armour and helmet ids (no
// default), 25 the other items (an int list), 26 hit points and 27 mana
// (default -1.0), 28-31 each item's four data values (16 raw bytes, always
// written), 32 the armour set (4 bytes, always written). New: ids -1.
ArchiveChunk AvatarChunk(bool set) {
  ArchiveChunk c;
  if (!set) {
    c.Int(21, -1).Int(22, -1).Int(23, -1).Int(24, -1).Chunk(25, IntListChunk({}));
    for (int32_t i = 0; i < 4; ++i) c.Raw(28 + i, ByteFixture().Zeros(16));
    return c.Int(32, 1);
  }
  c.Int(21, 101).Int(22, 102).Int(23, 103).Int(24, 104).Chunk(25, IntListChunk({7, 8}));
  c.Float(26, 250.0f).Float(27, 40.0f);
  for (int32_t i = 0; i < 4; ++i) c.Raw(28 + i, ByteFixture().I32(i).I32(10 + i).I32(-i).I32(100));
  return c.Int(32, 2);
}

// --- Saved game -------------------------------------------------------------------

// The engine game's fields (10 name, 11 value, 12 version (default 1), 14 and
// 15, 16 the content packs), then the game's own in the order 20 the tower,
// 21 the next location, 22 the travelling minions, 23 the avatar data, 24 the
// new-game byte, 25 play time, 26 the mode (4 bytes, default 1), 27 minimap
// data, 28 progression events (object lists), 29 the text. The tower's own
// form is pinned above.
ArchiveChunk GameChunk(bool set, int32_t mode) {
  ArchiveChunk c;
  if (set) c.String(10, "Save One").Int(11, 11).Int(12, 2).Int(14, 14).Int(15, -15);
  else c.Int(12, 803763);  // a new game's save version
  c.Chunk(16, set ? IntListChunk({3, 4}) : IntListChunk({}));
  c.Chunk(20, TowerChunk(false, 2));
  c.Chunk(21, set ? LocationChunk(1, 2, 3, 0, "Start") : LocationChunk(0, 0, 0, -1, ""));
  c.Chunk(22, set ? MinionListChunk(ArchiveChunk().Object(0, 0x46003F, ArchiveChunk().Int(20, -1).Int(26, 0).Int(28, 60)), 1)
                  : MinionListChunk(ArchiveChunk(), 0));
  c.Chunk(23, AvatarChunk(false));
  if (set) c.Byte(24, 1).Float(25, 12.5f);
  if (mode != 1) c.Int(26, mode);
  c.Chunk(27, ArchiveChunk().Chunk(1, ArchiveChunk())).Chunk(28, ArchiveChunk().Chunk(1, ArchiveChunk()));
  if (set) c.String(29, "Tower Map");
  return c;
}

TEST_F(CampaignStoredForms, SavedGameWritesTheEngineFieldsThenItsOwnAndReadsThemBack) {
  TGame fresh;
  EXPECT_EQ(GameChunk(false, 1).Bytes(), testsupport::WriteArchive(fresh));

  TGame set;
  set.name = "Save One";
  set.value = 11;
  set.version = 2;
  set.values[0] = 14;
  set.values[1] = -15;
  set.contentPacks.Add(3);
  set.contentPacks.Add(4);
  set.nextLocation.kind = 1;
  set.nextLocation.domain = 2;
  set.nextLocation.map = 3;
  set.nextLocation.index = 0;
  set.nextLocation.name = "Start";
  set.travellingMinions.Add(Make<TMinionData>([](TMinionData& m) { m.strength = 60; }).As<TMinionData>());
  set.newGame = 1;
  set.playTime = 12.5f;
  set.savedMode26 = 3;
  set.savedText29 = "Tower Map";
  const ArchiveChunk setForm = GameChunk(true, 3);
  EXPECT_EQ(setForm.Bytes(), testsupport::WriteArchive(set));

  TGame back;
  ASSERT_TRUE(testsupport::ReadArchive(back, setForm.Bytes()));
  EXPECT_EQ(setForm.Bytes(), testsupport::WriteArchive(back)) << "every field read from its own id";
  EXPECT_STREQ("Start", back.nextLocation.name.CStr());
  EXPECT_EQ(12.5f, back.playTime);

  // Absent: the version reads 1 and the mode 1; the fields without a default
  // keep what the game held.
  TGame bare;
  bare.savedText29 = "Kept";
  bare.playTime = 3.0f;
  bare.savedMode26 = 4;
  bare.newGame = 1;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Bytes()));
  EXPECT_EQ(1, bare.version);
  EXPECT_EQ(1, bare.savedMode26);
  EXPECT_STREQ("Kept", bare.savedText29.CStr());
  EXPECT_EQ(3.0f, bare.playTime);
  EXPECT_EQ(1, bare.newGame);
}

// --- Game map and map state -------------------------------------------------------

// The game map's own fields, after the engine map's, in ascending id order:
// 100 character sets, 102 camera settings, 103 camera map resources (object
// lists), 104 (no default), 105-108 bytes (1), 109 (1), 110-113 starting
// minions (0), 114 display name, 115 time limit (-1), 116 and 117 player
// counts (bytes, 1), 120 cut-scene events, 121 minion cap (20), 122 and 123
// the title-window scripts, 124 item-object sets, 125 game mode (0), 126
// score limit (0), 127 the play-start script, 128 and 129 (-1), 130 minimap
// resources, 131 move paths, 132 machine walls, 133 the transition script,
// 134 the second text. The scripts and the machine walls (records of other
// subsystems, pinned there) are taken as new ones write themselves.
ArchiveChunk MapChunk(bool set, const std::vector<uint8_t>& script, const std::vector<uint8_t>& walls) {
  const ArchiveChunk list = ArchiveChunk().Chunk(1, ArchiveChunk());
  const ByteFixture scriptBytes = ByteFixture().Bytes(script.data(), script.size());
  ArchiveChunk c;
  c.Chunk(100, list).Chunk(102, list).Chunk(103, list);
  if (set) {
    c.Int(104, 4).Byte(105, 0).Byte(106, 0).Byte(107, 0).Byte(108, 0).Int(109, 9);
    c.Int(110, 10).Int(111, 11).Int(112, 12).Int(113, 13).String(114, "MP_MAP").Int(115, 15).Byte(116, 2).Byte(117, 4);
  }
  c.Chunk(120, list);
  if (set) c.Int(121, 21);
  c.Raw(122, scriptBytes).Raw(123, scriptBytes).Chunk(124, list);
  if (set) c.Int(125, 2).Int(126, 500);
  c.Raw(127, scriptBytes);
  if (set) c.Int(128, 28).Int(129, 29);
  c.Chunk(130, list).Chunk(131, list).Raw(132, ByteFixture().Bytes(walls.data(), walls.size())).Raw(133, scriptBytes);
  if (set) c.String(134, "Second");
  return c;
}

void SetMapFields(TMap& map, bool set) {
  map.value104 = set ? 4 : 0;
  map.byte105 = map.redMinionsAllowed = map.greenMinionsAllowed = map.blueMinionsAllowed = set ? 0 : 1;
  map.value109 = set ? 9 : 1;
  for (int32_t i = 0; i < 4; ++i) map.startingMinions[i] = set ? 10 + i : 0;
  map.displayName = set ? "MP_MAP" : "";
  map.timeLimit = set ? 15 : -1;
  map.minPlayers = set ? 2 : 1;
  map.maxPlayers = set ? 4 : 1;
  map.minionCap = set ? 21 : 20;
  map.gameKind = set ? 2 : 0;
  map.scoreLimit = set ? 500 : 0;
  map.value38 = set ? 28 : -1;
  map.value39 = set ? 29 : -1;
  map.secondText = set ? "Second" : "";
}

testsupport::ArchiveEntryList MapEntries(const std::vector<uint8_t>& bytes) {
  return testsupport::ArchiveEntriesBetween(bytes, 100, 199);
}

TEST_F(CampaignStoredForms, GameMapWritesItsFieldsAfterTheEngineMapsAndReadsThemBack) {
  TKZScriptData newScript;
  TMachineWallManager newWalls;
  const std::vector<uint8_t> script = testsupport::WriteArchive(newScript);
  const std::vector<uint8_t> walls = testsupport::WriteArchive(newWalls);
  const std::vector<uint8_t> fresh = MapChunk(false, script, walls).Bytes();
  const std::vector<uint8_t> setForm = MapChunk(true, script, walls).Bytes();

  TERef ref;
  auto* map = new TMap;
  ref.Adopt(map);
  EXPECT_EQ(MapEntries(fresh), MapEntries(testsupport::WriteArchive(*map))) << "new";
  SetMapFields(*map, true);
  const std::vector<uint8_t> written = testsupport::WriteArchive(*map);
  EXPECT_EQ(MapEntries(setForm), MapEntries(written)) << "set";
  ASSERT_FALSE(testsupport::ArchiveEntriesBetween(written, 0, 99).empty()) << "the engine map's fields come first";
  EXPECT_LT(testsupport::ArchiveEntries(written).back().first, 135);

  // The engine map's part as written, then the hand-laid fields.
  TERef backRef;
  auto* back = new TMap;
  backRef.Adopt(back);
  ASSERT_TRUE(testsupport::ReadArchive(*back, written));
  EXPECT_EQ(MapEntries(setForm), MapEntries(testsupport::WriteArchive(*back))) << "read back";
  TERef atDefaultsRef;
  auto* atDefaults = new TMap;
  atDefaultsRef.Adopt(atDefaults);
  SetMapFields(*atDefaults, true);
  SetMapFields(*atDefaults, false);
  EXPECT_EQ(MapEntries(fresh), MapEntries(testsupport::WriteArchive(*atDefaults))) << "at the defaults";
  TERef bareRef;
  auto* bare = new TMap;
  bareRef.Adopt(bare);
  SetMapFields(*bare, true);
  ASSERT_TRUE(testsupport::ReadArchive(*bare, ArchiveChunk().Bytes()));
  EXPECT_EQ(MapEntries(fresh), MapEntries(testsupport::WriteArchive(*bare))) << "read defaults";
}

// The map state: the engine state's fields 31 name, 32 the layer ids (an int
// list), 33 and 34 the indoor and outdoor environment-set links (19 the
// resource id, default -1), 35 the script control (pinned with the scripts,
// taken as a new one writes itself); then the game's 50 the music and 51 the
// default-state flag (byte, 0).
TEST_F(CampaignStoredForms, MapStateWritesTheEngineFieldsThenMusicAndDefaultFlag) {
  TMapState fresh;
  const std::vector<uint8_t> scripts = testsupport::WriteArchive(fresh.scripts);
  auto form = [&](bool set) {
    ArchiveChunk c;
    c.String(31, "Battle State");
    c.Chunk(32, set ? IntListChunk({2, 5}) : IntListChunk({}));
    c.Chunk(33, set ? ArchiveChunk().Int(19, 7) : ArchiveChunk()).Chunk(34, ArchiveChunk());
    c.Raw(35, ByteFixture().Bytes(scripts.data(), scripts.size()));
    if (set) c.String(50, "Battle.mp3").Byte(51, 1);
    return c;
  };
  fresh.name = "Battle State";
  EXPECT_EQ(form(false).Bytes(), testsupport::WriteArchive(fresh));
  TMapState state;
  state.name = "Battle State";
  state.layerIds.Add(2);
  state.layerIds.Add(5);
  state.indoorSet.SetResourceId(7);
  state.music = "Battle.mp3";
  state.SetDefaultState(1);
  EXPECT_EQ(form(true).Bytes(), testsupport::WriteArchive(state));

  TMapState back;
  ASSERT_TRUE(testsupport::ReadArchive(back, form(true).Bytes()));
  EXPECT_EQ(form(true).Bytes(), testsupport::WriteArchive(back));
  EXPECT_STREQ("Battle.mp3", back.music.CStr());
  EXPECT_TRUE(back.IsDefaultState());
  TMapState bare;
  bare.music = "Old";
  bare.SetDefaultState(1);
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().String(31, "Battle State").Bytes()));
  EXPECT_EQ(form(false).Bytes(), testsupport::WriteArchive(bare)) << "read defaults";
}

TEST_F(CampaignStoredForms, AvatarDataWritesItsItemsHealthAndArmourSet) {
  TAvatarData fresh;
  EXPECT_EQ(AvatarChunk(false).Bytes(), testsupport::WriteArchive(fresh));
  TAvatarData set;
  set.shield = 101;
  set.weapon = 102;
  set.armour = 103;
  set.helmet = 104;
  set.items.Add(7);
  set.items.Add(8);
  set.hitPoints = 250.0f;
  set.mana = 40.0f;
  for (int32_t i = 0; i < 4; ++i) {
    set.itemValues[i][0] = i;
    set.itemValues[i][1] = 10 + i;
    set.itemValues[i][2] = -i;
    set.itemValues[i][3] = 100;
  }
  set.armourSet = 2;
  EXPECT_EQ(AvatarChunk(true).Bytes(), testsupport::WriteArchive(set));

  TAvatarData back;
  ASSERT_TRUE(testsupport::ReadArchive(back, AvatarChunk(true).Bytes()));
  EXPECT_EQ(AvatarChunk(true).Bytes(), testsupport::WriteArchive(back));
  EXPECT_EQ(250.0f, back.hitPoints);
  ASSERT_EQ(2, back.items.GetCount());

  // Absent: health and mana -1, item values kept, armour set 0 read as 1.
  TAvatarData bare;
  bare.itemValues[1][2] = 9;
  bare.armourSet = 3;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Bytes()));
  EXPECT_EQ(-1.0f, bare.hitPoints);
  EXPECT_EQ(9, bare.itemValues[1][2]);
  EXPECT_EQ(1, bare.armourSet);
}

// An absent item id is no item (-1): read as 0 it would re-create the item
// resource with id 0. A present id, 0 included where written, reads as is.
TEST_F(CampaignStoredForms, AvatarDataReadsAbsentItemIdsAsNone) {
  TAvatarData bare;
  bare.shield = bare.weapon = bare.armour = bare.helmet = 5;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Int(22, 17).Bytes()));
  EXPECT_EQ(-1, bare.shield);
  EXPECT_EQ(17, bare.weapon);
  EXPECT_EQ(-1, bare.armour);
  EXPECT_EQ(-1, bare.helmet);

  // Resource id 0 is written, so it comes back as 0.
  TAvatarData zero;
  zero.weapon = 0;
  ArchiveChunk form;
  form.Int(21, -1).Int(22, 0).Int(23, -1).Int(24, -1).Chunk(25, IntListChunk({}));
  for (int32_t i = 0; i < 4; ++i) form.Raw(28 + i, ByteFixture().Zeros(16));
  form.Int(32, 1);
  EXPECT_EQ(form.Bytes(), testsupport::WriteArchive(zero));
  TAvatarData back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(zero)));
  EXPECT_EQ(0, back.weapon);
  EXPECT_EQ(-1, back.shield);
}

// A raw value block cut short (the archive ends inside it) keeps the current
// values whole, as an absent one does: never half-filled.
TEST_F(CampaignStoredForms, AvatarDataKeepsItemValuesOfAShortBlock) {
  TAvatarData data;
  for (int32_t i = 0; i < 4; ++i) data.itemValues[3][i] = 40 + i;
  const std::vector<uint8_t> full = ArchiveChunk().Raw(31, ByteFixture().I32(1).I32(2).I32(3).I32(4)).Bytes();
  for (size_t cut = 1; cut < 16; ++cut) {
    TAvatarData read;
    for (int32_t i = 0; i < 4; ++i) read.itemValues[3][i] = 40 + i;
    testsupport::ReadArchive(read, full.data(), full.size() - cut);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(40 + i, read.itemValues[3][i]) << "cut " << cut;
  }
  TAvatarData whole;
  ASSERT_TRUE(testsupport::ReadArchive(whole, full));
  EXPECT_EQ(4, whole.itemValues[3][3]);
}

}  // namespace
