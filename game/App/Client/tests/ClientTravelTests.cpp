// What the world stone reads of the player's tower: the unlocked maps of
// travel kinds with their gates and quest counts, and the shown quests with
// their tasks' places, audiences only in the tower.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/App/Client/ClientTravel.h"
#include "game/Settings/Campaign/Tower.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"

namespace clienttraveltests {

// Settings go into gameplay and progress into tower, and the read joins the two by domain and map
// index. AddMap therefore has to run in the order that gives each map the index which Unlock and
// Quest name.
class TravelCampaign : public ::testing::Test {
 protected:
  // A map's index is its position in its domain's list: in the test below Fields becomes map 0 of
  // domain 1 and Arena map 1.
  TMapSettings* AddMap(int32_t domain, int32_t type, const char* name, int32_t gates) {
    TERef ref;
    // The reference ends with this method, so the returned pointer is borrowed and relies on the
    // domain's list holding the map.
    ref.Adopt(new TMapSettings);
    auto* map = ref.As<TMapSettings>();
    map->type = type;
    map->displayName = TELocalizedString::FromUtf8(name);
    for (int32_t g = 0; g < gates; ++g) {
      TERef gate;
      gate.Adopt(new TGateSettings);
      gate.As<TGateSettings>()->displayName = TELocalizedString::FromUtf8(("gate " + std::to_string(g)).c_str());
      map->gates.AddItem(gate.As<TGateSettings>());
    }
    gameplay.GetDomainSettings(domain)->maps.AddItem(map);
    return map;
  }
  // Gates are activated in the order given, which the read must keep. Passing false still records
  // a status with its gates, but for a locked map.
  void Unlock(int32_t domain, int32_t map, std::vector<int32_t> gates, bool unlocked = true) {
    TERef ref;
    ref.Adopt(new TMapStatus);
    auto* status = ref.As<TMapStatus>();
    status->domain = domain;
    status->mapIndex = map;
    status->unlocked = unlocked ? 1 : 0;
    for (int32_t g : gates) status->ActivateGate(g);
    tower.mapStatuses.Add(status);
  }
  // The returned settings are shared, while the state sits in the tower's own entry, which tests
  // reach again through FindQuest with the quest's id.
  TQuestSettings* Quest(int32_t domain, int32_t map, int32_t state, int32_t priority = 0) {
    TERef ref;
    ref.Adopt(new TQuestSettings);
    auto* quest = ref.As<TQuestSettings>();
    gameplay.quests.AddItem(quest);
    quest->domain.index = domain;
    quest->map.index = map;
    quest->priority = priority;
    tower.quests.FindOrAdd(quest)->state = state;
    return quest;
  }

  TGameplayRS gameplay;
  TTower tower;
  TTravelCampaign campaign;
};

TEST_F(TravelCampaign, MapsOfTravelKindsWithGatesAndCountsAndQuestsWithTaskPlaces) {
  // Domain 0's map supplies the tower's name. It has no status and is not expected among the maps.
  AddMap(0, 1, "Home", 0);
  AddMap(1, 0, "Fields", 3);
  AddMap(1, 2, "Arena", 1);  // no travel kind
  AddMap(2, 7, "Caves", 2);
  Unlock(1, 0, {2, 0});
  // Arena is unlocked with an active gate, so only its type can keep it off the list.
  Unlock(1, 1, {0});
  Unlock(2, 0, {1}, false);
  TQuestSettings* fields = Quest(1, 0, 1, 5);
  TERef taskRef;
  taskRef.Adopt(new TTaskSettings);
  auto* task = taskRef.As<TTaskSettings>();
  fields->tasks.AddItem(task);
  task->domain.index = 1;
  task->map.index = 0;
  task->gate.index = 2;
  task->priority = 3;
  // A task's state comes from the tower's quest entry, its place and priority from the settings;
  // the read merges both into one record.
  tower.FindQuest(fields->id)->tasks.FindOrAdd(task)->state = 1;
  Quest(-1, -1, 1);
  TQuestSettings* audience = Quest(1, 0, 5);
  Quest(1, 0, 2);  // done: not listed, not counted

  ReadTravelCampaign(tower, &gameplay, &gameplay.quests, true, &campaign);
  ASSERT_EQ(campaign.maps.size(), 1u);
  EXPECT_EQ(campaign.maps[0].name, "Fields");
  // Activation order, not sorted order: Unlock was given 2, then 0.
  EXPECT_EQ(campaign.maps[0].gates, (std::vector<int32_t>{2, 0}));
  // Names cover locked gates too, so a gate number from gates indexes this list directly.
  EXPECT_EQ(campaign.maps[0].gateNames, (std::vector<std::string>{"gate 0", "gate 1", "gate 2"}));
  // Three quests name Fields, with states 1, 5 and 2, yet only one counts.
  EXPECT_EQ(campaign.maps[0].questCount, 1);
  EXPECT_EQ(campaign.towerName, "Home");
  EXPECT_EQ(campaign.towerQuestCount, 1);
  ASSERT_EQ(campaign.quests.size(), 3u);
  // The audience has priority 0 and still precedes the quest with priority 5.
  EXPECT_EQ(campaign.quests[0].id, audience->id) << "audiences lead";
  EXPECT_EQ(campaign.quests[1].id, fields->id) << "then by priority";
  ASSERT_EQ(campaign.quests[1].tasks.size(), 1u);
  const TTravelTask& place = campaign.quests[1].tasks[0];
  EXPECT_EQ((std::vector<int32_t>{place.domain, place.map, place.gate, place.priority, place.state}),
            (std::vector<int32_t>{1, 0, 2, 3, 1}));

  // The same campaign object is passed again, so a read must replace the earlier lists; appending
  // would give five quests here instead of two.
  ReadTravelCampaign(tower, &gameplay, &gameplay.quests, false, &campaign);
  EXPECT_EQ(campaign.quests.size(), 2u) << "no audience away from the tower";
  // Hiding is set on the tower's entry, which leaves only the quest without a place.
  tower.FindQuest(fields->id)->hidden = 1;
  ReadTravelCampaign(tower, &gameplay, &gameplay.quests, false, &campaign);
  EXPECT_EQ(campaign.quests.size(), 1u) << "a hidden quest is not listed";
}

// The pit lists its colour's living minions, the graveyard every fallen one;
// the counts are by colour, the base levels the tower's upgrade levels.
TEST(PitCampaign, ColourOrGraveyardWithCountsAndBaseLevels) {
  TTower tower;
  auto add = [](TMinionDataList& list, int32_t type, int32_t name) {
    TERef ref;
    ref.Adopt(new TMinionData);
    ref.As<TMinionData>()->minionType = type;
    ref.As<TMinionData>()->nameIndex = name;
    list.Add(ref.As<TMinionData>());
  };
  add(tower.minions, TMinionData::kRed, 1);
  add(tower.minions, TMinionData::kBrown, 2);
  add(tower.minions, TMinionData::kRed, 3);
  add(tower.deadMinions, TMinionData::kBlue, 4);
  add(tower.deadMinions, TMinionData::kBrown, 5);
  tower.minionUpgradeLevels[1] = 3;
  tower.resurrectionEnabled = 1;
  TPitCampaign pit;
  ReadPitCampaign(tower, nullptr, TMinionData::kRed, &pit);
  std::vector<int32_t> names;
  for (const TPitMinion& m : pit.minions) names.push_back(m.nameNumber);
  // Red minions 1 and 3 were added in that order, and the later one is expected first.
  EXPECT_EQ(names, (std::vector<int32_t>{3, 1})) << "the red ones in the tower's order";
  // Counts span the colours although only red was asked for: slot 0 is brown with one alive and
  // one lost, slot 1 red with two alive, slot 3 blue with one lost.
  EXPECT_EQ((std::vector<int32_t>{pit.alive[0], pit.alive[1], pit.lost[0], pit.lost[3], pit.baseLevel[1]}),
            (std::vector<int32_t>{1, 2, 1, 1, 3}));
  EXPECT_TRUE(pit.graveyardUsable);
  ReadPitCampaign(tower, nullptr, TSpawningPitWindow::kAllColours, &pit);
  // The loop below appends, so without clearing the two red names would remain and the size would
  // be 4.
  names.clear();
  for (const TPitMinion& m : pit.minions) names.push_back(m.nameNumber);
  EXPECT_EQ(names.size(), 2u);
}

// The shop lists the offered buyables of its category with their costs, and
// what the player has.
TEST(ShopCampaign, OfferedBuyablesOfTheCategoryWithTheirCosts) {
  TGameplayRS gameplay;
  TTower tower;
  tower.gold = 120;
  // Price and category belong to the settings, the state to the tower; a buyable needs both
  // entries to be offered.
  auto add = [&](int32_t listType, int32_t state, int32_t gold) {
    TERef ref;
    ref.Adopt(new TBuyableSettings);
    auto* buyable = ref.As<TBuyableSettings>();
    buyable->listType = listType;
    buyable->gold = gold;
    buyable->blues = 1;
    buyable->type = 2;
    gameplay.buyables.AddItem(buyable);
    tower.buyables.FindOrAdd(buyable)->state = state;
    return buyable->id;
  };
  // The next two each miss one condition, state or category, so a single entry shows that both are
  // checked.
  const int32_t offered = add(1, 1, 50);
  add(1, 0, 10);  // locked
  add(2, 1, 10);  // another category
  TBuyableCampaign shop;
  ReadShopCampaign(tower, &gameplay, 1, &shop);
  ASSERT_EQ(shop.entries.size(), 1u);
  EXPECT_EQ(shop.entries[0].id, offered);
  // Gold 50 lands in cost slot 0 and the one blue in minion slot 3, the slot the pit's counts use
  // for blue.
  EXPECT_EQ((std::vector<int32_t>{shop.entries[0].costs[0], shop.entries[0].minionCosts[3], shop.entries[0].type}),
            (std::vector<int32_t>{50, 1, 2}));
  EXPECT_EQ(shop.owned[0], 120);
}

}  // namespace clienttraveltests
