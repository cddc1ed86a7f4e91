// The tower's campaign records: the minion roster grouped by colour and
// ordered by strength, its counters through the archive, and the lists that
// find their records by id or add them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/Object/ESettings.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Settings/Records/CampaignRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds rosters in memory and reads them back as type and strength pairs, which is what most
// checks compare. The fixture keeps a reference to each record made by Minion, so a test can still
// compare a record's pointer after a list has dropped it.
class CampaignRecords : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Reading an archive has to create the records it names, so their classes are registered
    // before the first test runs.
    RegisterObjectClass<TMinionData>();
    RegisterObjectClass<TMinionDataList>();
    RegisterObjectClass<TBonusData>();
  }

  // A new record owned by the test (the list adds its own reference).
  TMinionData* Minion(int32_t type, int32_t strength, uint8_t level = 1) {
    // The slot reference is used only before the next emplace_back, which may move the vector's
    // elements. The returned pointer is to the record itself and survives such a move.
    TERef& ref = owned_.emplace_back();
    ref.Adopt(new TMinionData);
    auto* minion = ref.As<TMinionData>();
    minion->minionType = type;
    minion->strength = strength;
    minion->level = level;
    return minion;
  }

  static Bytes Write(TEObject* object) {
    TEMemoryStream target;
    {
      // The inner block ends the writer before the stream's bytes are copied out.
      TEWriteStorageStream writer(&target);
      object->Serialize(&writer);
      EXPECT_EQ(writer.Complete(), S_OK);
    }
    return Bytes(target.GetBuffer(), target.GetBuffer() + target.GetSize());
  }

  // Types and strengths of the list, in order.
  static std::vector<std::pair<int32_t, int32_t>> Contents(const TMinionDataList& list) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      const TMinionData* minion = list.GetMinion(i);
      // A position that yields no minion shows up as the pair -1, -1 instead of being skipped, so
      // indices stay true.
      out.emplace_back(minion ? minion->minionType : -1, minion ? minion->strength : -1);
    }
    return out;
  }

  std::vector<TERef> owned_;
};

constexpr int32_t B = TMinionData::kBrown;
constexpr int32_t R = TMinionData::kRed;
constexpr int32_t G = TMinionData::kGreen;
constexpr int32_t L = TMinionData::kBlue;

TEST_F(CampaignRecords, AddKeepsColoursGroupedAndStrongestFirst) {
  TMinionDataList list;
  // Type 16 belongs to none of the four colours. It goes behind all groups despite its strength of
  // 99, and the blue 30 added after it still lands in front of it.
  const int32_t adds[][2] = {{L, 10}, {R, 50}, {B, 5}, {R, 80}, {G, 1}, {R, 50}, {B, 9}, {16, 99}, {L, 30}};
  for (const auto& add : adds) list.Add(Minion(add[0], add[1]));
  EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int32_t>>{
                                {B, 9}, {B, 5}, {R, 80}, {R, 50}, {R, 50}, {G, 1}, {L, 30}, {L, 10}, {16, 99}}));
  // The counters add up to 8 for 9 records, because the colourless one is not counted.
  EXPECT_EQ(std::vector<int32_t>(list.counts, list.counts + 4), (std::vector<int32_t>{2, 3, 1, 2}));

  // A record of equal strength goes in front of the one already there.
  TMinionData* equal = Minion(R, 50);
  EXPECT_EQ(list.Add(equal), 3);
  EXPECT_EQ(list.GetItem(3), equal);

  int32_t begin = -7;
  int32_t end = -7;
  // Each range is half open: with the extra red, the reds fill indices 2 to 5, so their end is 6.
  // The colourless record at index 9 lies in no range.
  const int32_t ranges[][3] = {{B, 0, 2}, {R, 2, 6}, {G, 6, 7}, {L, 7, 9}};
  for (const auto& range : ranges) {
    ASSERT_EQ(list.GroupRange(range[0], &begin, &end), 0);
    EXPECT_EQ(begin, range[1]) << range[0];
    EXPECT_EQ(end, range[2]) << range[0];
  }
  begin = end = -7;
  // 3 is not a colour value, so the call fails and begin keeps the -7 set above.
  EXPECT_EQ(list.GroupRange(3, &begin, &end), -1);
  EXPECT_EQ(begin, -7);

  // RemoveAt uncounts its record's colour; outside the list it answers -1.
  EXPECT_EQ(list.RemoveAt(2), 0);
  EXPECT_EQ(list.GetKindCount(R), 3);
  EXPECT_EQ(list.RemoveAt(list.GetCount()), -1);
  EXPECT_EQ(list.RemoveAt(-1), -1);
  EXPECT_EQ(list.GetCount(), 9);
  EXPECT_EQ(list.Add(static_cast<TMinionData*>(nullptr)), -1);
}

TEST_F(CampaignRecords, AColourNeverHoldsMoreThan9999) {
  TMinionDataList list;
  list.Add(Minion(B, 1));
  // Strengths fall from 20000 to 10002, so each red is appended to its group. The brown takes
  // index 0, the reds 1 to 9999 and the green 10000.
  for (int32_t i = 0; i < TMinionDataList::kMaxPerColour; ++i) list.Add(Minion(R, 20000 - i));
  list.Add(Minion(G, 1));
  TEObject* secondWeakest = list.GetItem(9998);
  TEObject* weakest = list.GetItem(9999);
  ASSERT_EQ(list.GetKindCount(R), 9999);

  // The 10,000th red lands first; the red then at the 9,999th place (the
  // former second weakest) leaves.
  EXPECT_EQ(list.Add(Minion(R, 99999)), 1);
  EXPECT_EQ(list.GetKindCount(R), 9999);
  EXPECT_EQ(list.GetCount(), 10001);
  // The insertion at index 1 pushes the second weakest from 9998 to 9999, the last place allowed,
  // where it is removed. The weakest, pushed to 10000, then slides back to 9999, so the record
  // dropped is not the weakest one.
  EXPECT_EQ(list.IndexOf(secondWeakest), -1);
  EXPECT_EQ(list.IndexOf(weakest), 9999);
  EXPECT_EQ(list.GetMinion(10000)->minionType, G);

  // A new weakest red lands after the 9,999th place: the one there leaves.
  TMinionData* weaker = Minion(R, -1);
  // The answer is the index after the removal: the record goes in at 10000 and moves down to 9999
  // when its neighbour leaves.
  EXPECT_EQ(list.Add(weaker), 9999);
  EXPECT_EQ(list.IndexOf(weakest), -1);
  EXPECT_EQ(list.GetKindCount(R), 9999);
  EXPECT_EQ(list.GetCount(), 10001);
}

TEST_F(CampaignRecords, RemoveWeakestTakesTheLowestLevelsOfOneColour) {
  TMinionDataList list;
  list.Add(Minion(B, 10, 1));
  list.Add(Minion(G, 10, 3));
  list.Add(Minion(G, 5, 2));
  list.Add(Minion(R, 10, 1));
  // Three are asked for but only two greens exist, so both go and the other colours stay
  // untouched.
  list.RemoveWeakest(3, G);
  EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int32_t>>{{B, 10}, {R, 10}}));
  EXPECT_EQ(list.GetKindCount(G), 0);

  // Level 255 is never chosen; of equal levels the first goes; any type.
  list.Add(Minion(L, 7, 255));
  list.Add(Minion(L, 6, 1));
  // Level decides, not strength: the brown and the red of strength 10 go before the blue of
  // strength 6, since all three have level 1 and those two stand earlier.
  list.RemoveWeakest(2, TMinionDataList::kAnyType);
  EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int32_t>>{{L, 7}, {L, 6}}));
  // Five are asked for, but only the level 1 blue can go; the call stops with the level 255 record
  // left.
  list.RemoveWeakest(5, TMinionDataList::kAnyType);
  EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int32_t>>{{L, 7}}));
  EXPECT_EQ(std::vector<int32_t>(list.counts, list.counts + 4), (std::vector<int32_t>{0, 0, 0, 1}));
}

TEST_F(CampaignRecords, AppendingCopiesReferencesAndCountsAgain) {
  TMinionDataList source;
  source.Add(Minion(B, 3));
  source.Add(Minion(R, 2));
  source.Add(Minion(R, 1));
  TMinionDataList reds;
  reds.AppendOfType(source, R);
  EXPECT_EQ(Contents(reds), (std::vector<std::pair<int32_t, int32_t>>{{R, 2}, {R, 1}}));
  // Both lists hold the same object, so a change made through one shows in the other.
  EXPECT_EQ(reds.GetItem(0), source.GetItem(1));
  EXPECT_EQ(reds.GetKindCount(R), 2);
  reds.AppendAll(source);
  EXPECT_EQ(reds.GetCount(), 5);
  // Appending does not filter duplicates: the two reds already present are joined by the same two
  // again, which makes 4 reds and 1 brown.
  EXPECT_EQ(std::vector<int32_t>(reds.counts, reds.counts + 4), (std::vector<int32_t>{1, 4, 0, 0}));
}

// Saved counters are not trusted: a read regroups the records stably by
// colour, records of no colour last, and counts them again.
TEST_F(CampaignRecords, AReadRegroupsAndRecountsWhateverTheStoredCounters) {
  TMinionDataList written;
  for (int32_t i = 0; i < 5; ++i) written.Add(Minion(B, 10 - i));
  // This false counter is written to the archive, while the list really holds 5 browns.
  written.counts[0] = 100;
  TMinionDataList read;
  Bytes bytes = Write(&written);
  ASSERT_EQ(ReadObjectFromMemory(&read, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  EXPECT_EQ(read.GetKindCount(B), 5);

  // Records stored out of group order with counters that cover them all.
  TMinionDataList mixed;
  const int32_t order[][2] = {{L, 4}, {16, 1}, {B, 7}, {R, 3}, {L, 2}, {B, 9}};
  // The base class's Add is called by name to skip the sorting and counting of the minion list,
  // which leaves the records in the order given.
  for (const auto& item : order) mixed.TEObjectList::Add(Minion(item[0], item[1]));
  mixed.counts[0] = 0;
  mixed.counts[1] = 0;
  mixed.counts[2] = 0;
  // The stored total of 6 matches the number of records, so comparing the sum with the count would
  // not reveal that the grouping is wrong.
  mixed.counts[3] = 6;
  bytes = Write(&mixed);
  TMinionDataList regrouped;
  ASSERT_EQ(ReadObjectFromMemory(&regrouped, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  // Only the colours are regrouped. Brown 7 stays ahead of brown 9 because the stored order within
  // a group is kept, not sorted by strength.
  EXPECT_EQ(Contents(regrouped),
            (std::vector<std::pair<int32_t, int32_t>>{{B, 7}, {B, 9}, {R, 3}, {L, 4}, {L, 2}, {16, 1}}));
  int32_t begin = 0;
  int32_t end = 0;
  ASSERT_EQ(regrouped.GroupRange(L, &begin, &end), 0);
  EXPECT_EQ(begin, 3);
  EXPECT_EQ(end, 5);  // the colourless record is no blue
  regrouped.Add(Minion(L, 3));
  // Strength 3 fits between the blues 4 and 2 at indices 3 and 5, and the colourless record moves
  // on from 5 to 6.
  EXPECT_EQ(regrouped.GetMinion(4)->strength, 3);
  EXPECT_EQ(regrouped.GetMinion(6)->minionType, 16);
}

TEST_F(CampaignRecords, TruncatedAndDamagedRostersReadSafely) {
  TMinionDataList written;
  const int32_t adds[][2] = {{B, 3}, {R, 2}, {G, 1}, {L, 0}};
  for (const auto& add : adds) written.Add(Minion(add[0], add[1]));
  // A record that is no minion is mixed in through the base class. The Release below gives up the
  // reference from new, so the list alone holds the record.
  written.TEObjectList::Add(new TBonusData);
  written.GetItem(4)->Release();
  const Bytes bytes = Write(&written);
  // Every proper prefix of the archive is read twice, once as it is and once with its middle byte
  // changed; the empty prefix has no byte to change.
  for (size_t size = 0; size < bytes.size(); ++size) {
    for (int flip = 0; flip < 2; ++flip) {
      Bytes damaged(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
      if (flip && size > 0) damaged[size / 2] ^= 0x5A;
      TMinionDataList read;
      ReadObjectFromMemory(&read, damaged.data(), static_cast<int32_t>(damaged.size()));
      int32_t total = 0;
      for (int32_t count : read.counts) total += count;
      // The sum may be smaller than the count, as records without a colour are not counted, but a
      // larger sum would place groups beyond the end of the list.
      EXPECT_LE(total, read.GetCount());
      int32_t begin = 0;
      int32_t end = 0;
      read.GroupRange(L, &begin, &end);
      EXPECT_LE(end, read.GetCount());
      // The read's result is ignored on purpose: whatever it left behind must still take an
      // insertion and a removal.
      read.Add(Minion(R, 1));
      read.RemoveWeakest(2, TMinionDataList::kAnyType);
    }
  }
}

TEST_F(CampaignRecords, ListsFindTheirRecordsOrAddThem) {
  TESettings settings;
  settings.id = 12;
  TBuyableDataList buyables;
  TBuyableData* buyable = buyables.FindOrAdd(&settings);
  ASSERT_NE(buyable, nullptr);
  EXPECT_EQ(buyable->id, 12);
  EXPECT_EQ(buyable->state, 0);
  EXPECT_EQ(buyables.GetItem(0), buyable);
  // A second call with the same id returns the existing record, and a null settings pointer adds
  // nothing, so the count stays 1.
  EXPECT_EQ(buyables.FindOrAdd(&settings), buyable);
  EXPECT_EQ(buyables.FindOrAdd(nullptr), nullptr);
  EXPECT_EQ(buyables.GetCount(), 1);
  // The fixture does not register this class, so it has to happen here before the list is read
  // back.
  RegisterObjectClass<TBuyableData>();
  const Bytes bytes = Write(&buyables);
  TBuyableDataList read;
  ASSERT_EQ(ReadObjectFromMemory(&read, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  ASSERT_EQ(read.GetCount(), 1);
  EXPECT_EQ(static_cast<TBuyableData*>(read.GetItem(0))->id, 12);

  TQuestDataList quests;
  TQuestData* quest = quests.FindOrAdd(&settings);
  ASSERT_NE(quest, nullptr);
  // The same settings object now serves as the key of a task, since the lookup uses the id it
  // holds at the time of the call.
  settings.id = 3;
  TTaskData* task = quest->tasks.FindOrAdd(&settings);
  EXPECT_EQ(quest->tasks.Find(3), task);
  EXPECT_EQ(quest->tasks.Find(4), nullptr);
  EXPECT_EQ(task->state, TAbstractQuestData::kInactive);

  TForgePlanList plans;
  TForgePlan* plan = plans.FindOrAdd(40);
  EXPECT_EQ(plan->isNew, 1);
  TForgePlan* second = plans.FindOrAdd(41);
  // New plans are appended, so 41 sits at index 1 and the later lookup of 40 still finds the
  // first.
  EXPECT_EQ(plans.GetItem(1), second);
  EXPECT_EQ(plans.FindOrAdd(40), plan);
  TDungeonEnemyDataList enemies;
  TDungeonEnemyData* enemy = enemies.FindOrAdd(2);
  EXPECT_EQ(enemy->typeId, 2);
  EXPECT_EQ(enemies.FindOrAdd(2), enemy);
  EXPECT_EQ(enemies.GetCount(), 1);

  // A skill is the pair of name and key.
  TEnabledSkillList skills;
  TEnabledSkill* fire = skills.Add(1, "Fire");
  EXPECT_EQ(skills.Add(1, "Fire"), fire);
  EXPECT_NE(skills.Add(2, "Fire"), fire);
  // Names are compared with case, so this makes a third skill beside the two named "Fire". Note
  // that Find takes the name first and Add the key first.
  EXPECT_NE(skills.Add(1, "fire"), fire);
  EXPECT_EQ(skills.Find("Fire", 1), fire);
  EXPECT_EQ(skills.Find("Fire", 3), nullptr);
  EXPECT_EQ(skills.GetCount(), 3);

  // A map keeps each activated gate once.
  TMapStatus status;
  status.ActivateGate(4);
  status.ActivateGate(2);
  status.ActivateGate(4);
  EXPECT_EQ(status.activatedGates.GetCount(), 2);
}

}  // namespace
