// The tower: its archive (sorted marker, reputation twice), gold accounting,
// minion names per colour, corruption titles, copies and map states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "base/Math/ERandom.h"
#include "game/Settings/Records/SettingsRecords.h"

#include "base/Storage/EStorageStream.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

// An archive of a tower from before the roster was kept sorted: the roster
// under 23 and no marker 88.
class UnsortedTower : public TEObject {
  TE_CLASS_INFO(UnsortedTower, TEObject, 0x7F5101)

 public:
  // Reputation goes out under 33 alone here, so a tower that reads this archive has to manage
  // without the second copy.
  void SerializeFields(TEStorageStream* stream) override {
    TEObject::SerializeFields(stream);
    stream->SerializeEmbedded(&minions, this, 23);
    stream->SerializeIntDefault(reputation, 0, 33);
  }
  TMinionDataList minions;
  int32_t reputation = 0;
};

class Tower : public ::testing::Test {
 protected:
  // gtest runs this once, before the first test of the suite, so the classes are registered before
  // any test reads an archive.
  static void SetUpTestSuite() { campaigntest::RegisterCampaignClasses(); }

  // The local reference ends with this call, so the list's own hold on the record is what keeps it
  // alive. The per-colour counts are not updated here: a test that checks or writes them calls
  // Recount() after its last AddMinion.
  static void AddMinion(TEObjectList& list, int32_t type, int32_t strength) {
    TERef record;
    record.Adopt(new TMinionData);
    record.As<TMinionData>()->minionType = type;
    record.As<TMinionData>()->strength = strength;
    list.Add(record.Get());
  }
};

TEST_F(Tower, ReadWithoutMarkerSortsRosterByColourThenStrength) {
  UnsortedTower old;
  // The strongest minion goes in first on purpose: a sort by strength alone would leave it at the
  // front.
  AddMinion(old.minions, TMinionData::kBlue, 90);
  AddMinion(old.minions, TMinionData::kBrown, 10);
  AddMinion(old.minions, TMinionData::kBrown, 50);
  old.reputation = 7;
  TTower tower;
  ASSERT_TRUE(testsupport::ReadArchive(tower, testsupport::WriteArchive(old)));
  ASSERT_EQ(tower.minions.GetCount(), 3);
  // Stored as blue 90, brown 10, brown 50; read as brown 50, brown 10, blue 90. Colour is the
  // first key, and within a colour the stronger minion comes first.
  EXPECT_EQ(tower.minions.GetMinion(0)->strength, 50);
  EXPECT_EQ(tower.minions.GetMinion(1)->strength, 10);
  EXPECT_EQ(tower.minions.GetMinion(2)->minionType, TMinionData::kBlue);
  // Slot 0 of the counts is brown, so both browns are counted after the read.
  EXPECT_EQ(tower.minions.counts[0], 2);
  EXPECT_EQ(tower.reputation, 7);  // 33 alone
}

TEST_F(Tower, ArchiveRoundTripKeepsFieldsAndMarksRosterSorted) {
  TTower written;
  written.SetGold(120);
  written.reputation = 9;
  // A reset tower has 20 here, so the 0 must come through the archive as a value of its own and
  // not fall back to that default.
  written.maxMinions = 0;
  written.dungeonLocked = 0;
  written.activeQuest = 0;
  written.nameIndices[2] = 5;
  written.spellUpgradeLevels[1] = 4;
  written.redMinionsAllowedTemp = 1;
  written.statistics.kills.AddKill("Troll", 1);
  AddMinion(written.minions, TMinionData::kBrown, 10);
  AddMinion(written.minions, TMinionData::kBrown, 50);  // kept in this order: the marker says sorted
  // Writing does not recount, so the counts have to match the roster before the tower is archived.
  written.minions.Recount();
  TTower read;
  read.activeQuest = 77;  // absent 91 (written value 0 left out) keeps it
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
  EXPECT_EQ(read.gold, 120);
  // The balance was never set directly: SetGold(120) on a new tower raised it by 120, and the
  // archive carries it along.
  EXPECT_EQ(read.statistics.goldBalance, 120);
  EXPECT_EQ(read.reputation, 9);
  EXPECT_EQ(read.maxMinions, 0);
  EXPECT_EQ(read.dungeonLocked, 0);
  EXPECT_EQ(read.activeQuest, 77);
  EXPECT_EQ(read.nameIndices[2], 5);
  EXPECT_EQ(read.spellUpgradeLevels[1], 4);
  EXPECT_EQ(read.redMinionsAllowedTemp, 1);
  // Added as "Troll" and found as "TROLL": kill names are compared without regard to case.
  EXPECT_EQ(read.statistics.kills.GetKillCount("TROLL"), 1);
  // The weaker brown is still first. A read that sorted again would put 50 here, as it does for an
  // archive without the marker.
  EXPECT_EQ(read.minions.GetMinion(0)->strength, 10);
}

// A stored save's maxima are never below 0: a negative one, or one that is
// no finite number, reads as 0, and the avatar's health and mana never take
// it.
TEST_F(Tower, StoredMaximaReadAsZeroWhenBelowZeroOrNoNumber) {
  const float inf = std::numeric_limits<float>::infinity();
  // NaN fails every ordered comparison and +infinity is above 0, so a plain "below 0" test would
  // let both through. That is why they stand here beside -5.
  const struct {
    float stored, read;
  } cases[] = {{56.5f, 56.5f}, {0.0f, 0.0f}, {-5.0f, 0.0f}, {std::nanf(""), 0.0f}, {inf, 0.0f}, {-inf, 0.0f}};
  for (const auto& c : cases) {
    TTower written;
    // Both maxima take the same value, so each case checks the two fields in a single round trip.
    written.maxHitPoints = c.stored;
    written.maxMana = c.stored;
    TTower read;
    ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
    EXPECT_EQ(read.maxHitPoints, c.read) << c.stored;
    EXPECT_EQ(read.maxMana, c.read) << c.stored;
  }
}

TEST_F(Tower, GoldNeverBelowZeroAndBalanceFollows) {
  TTower tower;
  tower.SetGold(30);
  // SetGold returns the amount the tower ends up with, not the one asked for: -5 becomes 0.
  EXPECT_EQ(tower.SetGold(-5), 0);
  EXPECT_EQ(tower.gold, 0);
  EXPECT_EQ(tower.statistics.goldBalance, 0);  // +30, then -30
  tower.SetGold(INT32_MAX);
  tower.statistics.goldBalance = INT32_MAX;
  // The tower already holds this amount, so the change is 0 and the balance stays at the top of
  // its range instead of wrapping.
  tower.SetGold(INT32_MAX);
  EXPECT_EQ(tower.statistics.goldBalance, INT32_MAX);
}

TEST_F(Tower, MinionTypesUnlocked) {
  TTower tower;
  tower.greenMinionsAllowed = 1;
  // Types are single bits: 1 brown, 2 red, 4 green, 8 blue. Brown is unlocked although no
  // permission was set for it.
  EXPECT_TRUE(tower.IsMinionTypeUnlocked(1));
  EXPECT_FALSE(tower.IsMinionTypeUnlocked(2));
  EXPECT_TRUE(tower.IsMinionTypeUnlocked(4));
  EXPECT_FALSE(tower.IsMinionTypeUnlocked(8));
  // 3 is the brown and red bits together. A mix is not a type, so the answer is false even though
  // brown alone is unlocked.
  EXPECT_FALSE(tower.IsMinionTypeUnlocked(3));
}

TEST_F(Tower, BrownNamesWrapPastUniqueNames) {
  TTower tower;
  // Ten brown names, then six each for red, green and blue; the 4 says that the first four brown
  // names, 0 to 3, are unique.
  TMinionNameCounts names{{10, 6, 6, 6}, 4};
  tower.nameIndices[0] = 9;
  EXPECT_EQ(tower.NextNameIndex(1, names), 9);
  // 9 was the last brown name, so the next draw wraps. It goes to 4, not 0, so that the unique
  // names are not handed out again.
  EXPECT_EQ(tower.NextNameIndex(1, names), 4);
  EXPECT_EQ(tower.NextNameIndex(0x40, names), 5);  // any other type names a brown
}

TEST_F(Tower, EveryColourStaysInItsNamesOverTwoWraps) {
  const TMinionNameCounts names{{10, 6, 5, 7}, 4};
  // The colours share one run of indices, so each begins where the one before ends: 10, then 10 +
  // 6 = 16, then 16 + 5 = 21.
  const int32_t begin[4] = {0, 10, 16, 21};
  for (int32_t round = 0; round < 20; ++round) {
    TTower tower;
    tower.InitNameIndices(names);
    for (int32_t c = 0; c < 4; ++c) {
      const int32_t type = 1 << c;
      std::set<int32_t> seen;
      // Two full passes and one more draw, 13 for the six red names, so the index wraps wherever
      // it started.
      for (int32_t i = 0; i < 2 * names.counts[c] + 1; ++i) {
        const int32_t index = tower.NextNameIndex(type, names);
        // Red must stay in 10 to 15, green in 16 to 20 and blue in 21 to 27. A wrap to the wrong
        // start would hand out another colour's name.
        ASSERT_GE(index, begin[c]) << c;
        ASSERT_LT(index, begin[c] + names.counts[c]) << c;
        seen.insert(index);
      }
      // Red, green and blue use all their names; brown all but the unique
      // ones it started past.
      if (c > 0) {
        EXPECT_EQ(static_cast<int32_t>(seen.size()), names.counts[c]) << c;
      }
    }
  }
}

TEST_F(Tower, ColourWithoutNamesGivesNoName) {
  TTower tower;
  // Red has no names, so both its stored index and its draws are -1.
  const TMinionNameCounts names{{10, 0, 5, 7}, 4};
  tower.InitNameIndices(names);
  EXPECT_EQ(tower.nameIndices[1], -1);
  EXPECT_EQ(tower.NextNameIndex(2, names), -1);
  tower.nameIndices[2] = 1000;  // far index from an old save
  const int32_t green = tower.NextNameIndex(4, names);
  // With 10 brown and 0 red names before it, green covers 10 to 14. An index of 1000 lies outside
  // that and falls back to the first green name.
  EXPECT_EQ(green, 10);
}

TEST_F(Tower, CorruptionTitleCountsOnceAndUnknownIsLogged) {
  TGameplayRS settings;
  TERef title;
  title.Adopt(new TCorruptionTitle);
  title.As<TCorruptionTitle>()->name = "Tyrant";
  title.As<TCorruptionTitle>()->corruptionPoints = 300;
  settings.corruptionTitles.AddItem(title.As<TCorruptionTitle>());
  TTower tower;
  tower.ActivateCorruptionTitle("Tyrant", &settings);
  tower.ActivateCorruptionTitle("Tyrant", &settings);
  // The second activation adds nothing: the points stay at 300 and do not become 600, in the tower
  // and in its statistics alike.
  EXPECT_EQ(tower.tyranny, 300);
  EXPECT_EQ(tower.statistics.titleTyranny, 300);
  testsupport::DebugCapture capture;
  tower.ActivateCorruptionTitle("Nobody", &settings);
  // The text is compared as it is logged, spelling included, so a change to the message has to be
  // made here too.
  EXPECT_TRUE(capture.Contains(4, "Tyring to activate corruption title: 'Nobody'"));
  tower.DumpActiveCorruptionTitles(&settings);
  // The unknown name was logged but not added, and the repeated "Tyrant" holds a single entry.
  EXPECT_EQ(tower.activeCorruptionTitles.GetCount(), 1);
}

TEST_F(Tower, CorruptionPercentAndBands) {
  TGameplayRS settings;
  settings.tyrannyMax = 1000;
  settings.tyrannyMin = -500;
  TTower tower;
  tower.tyranny = 250;
  // A tyranny above 0 is measured against the maximum: 250 of 1000 is 25 percent.
  EXPECT_FLOAT_EQ(tower.CorruptionPercent(&settings), 25.0f);
  tower.tyranny = -250;
  // Below 0 the minimum is the measure and the sign is kept: -250 against -500 gives -50 percent.
  EXPECT_FLOAT_EQ(tower.CorruptionPercent(&settings), -50.0f);
  // Bands compare the percentage, not the points: -50 lies below -40 and gives 1, 500 points are
  // 50 percent and give 0, and 0 lies between the limits and gives 2.
  EXPECT_EQ(tower.TyrannyBand(&settings, -40.0f, 40.0f), 1);
  tower.tyranny = 500;
  EXPECT_EQ(tower.TyrannyBand(&settings, -40.0f, 40.0f), 0);
  tower.tyranny = 0;
  EXPECT_EQ(tower.TyrannyBand(&settings, -40.0f, 40.0f), 2);
  settings.tyrannyMax = 0;  // a bound of 0 gives 0, not a division by zero
  tower.tyranny = 10;
  EXPECT_FLOAT_EQ(tower.CorruptionPercent(&settings), 0.0f);
}

TEST_F(Tower, CopyKeepsPerMapPermissionsAndSelections) {
  TTower source, target;
  source.SetGold(50);
  source.redMinionsAllowed = 1;
  source.redMinionsAllowedTemp = 1;
  source.selectedForgeItem = 4;
  source.nameIndices[3] = 2;
  source.statistics.kills.AddKill("Troll", 1);
  source.statistics.playerScore = 7;
  source.activeCorruptionTitles.Add("Tyrant", 0);
  AddMinion(source.minions, TMinionData::kRed, 20);
  source.minions.Recount();
  source.selectedLocation.domain = 3;

  // A target that was played on: everything it held is replaced but the
  // per-map permissions, the selections and the failure reason.
  target.SetGold(99);
  // The source does not allow blue, so the copy has to overwrite this 1 with a 0 and not merge the
  // two towers.
  target.blueMinionsAllowed = 1;
  target.statistics.playerScore = 100;
  target.statistics.deaths = 4;
  target.statistics.minionsLost[2] = 6;
  target.statistics.kills.AddKill("Orc", 2);
  target.activeCorruptionTitles.Add("Old", 0);
  AddMinion(target.minions, TMinionData::kBrown, 5);
  AddMinion(target.minions, TMinionData::kGreen, 5);
  target.minions.Recount();
  target.greenMinionsAllowedTemp = 1;
  target.selectedBarracksMinion = 2;
  target.selectedGraveyardMinion = 1;
  target.towerInterfaceFailureReason = 3;
  target.CopyFrom(source);

  EXPECT_EQ(target.gold, 50);
  EXPECT_EQ(target.redMinionsAllowed, 1);
  EXPECT_EQ(target.blueMinionsAllowed, 0);
  EXPECT_EQ(target.statistics.goldBalance, 50);
  EXPECT_EQ(target.statistics.playerScore, 7);
  EXPECT_EQ(target.statistics.deaths, 0);
  EXPECT_EQ(target.statistics.minionsLost[2], 0);
  EXPECT_EQ(target.statistics.kills.GetKillCount("troll"), 1);
  // The kill table is replaced, not added to: the target's two orcs are gone.
  EXPECT_EQ(target.statistics.kills.GetKillCount("Orc"), 0);
  ASSERT_EQ(target.activeCorruptionTitles.GetCount(), 1);
  EXPECT_STREQ(target.activeCorruptionTitles.GetItem(0)->CStr(), "Tyrant");
  EXPECT_EQ(target.minions.GetCount(), 1);
  // No Recount() follows the copy, so the counts must arrive together with the roster: brown and
  // green drop to 0 and red becomes 1.
  EXPECT_EQ(target.minions.counts[0], 0);
  EXPECT_EQ(target.minions.counts[1], 1);
  EXPECT_EQ(target.minions.counts[2], 0);
  EXPECT_EQ(target.nameIndices[3], 2);
  EXPECT_EQ(target.selectedLocation.domain, 3);

  // The source's temporary red permission is not carried over, while its lasting red permission
  // is.
  EXPECT_EQ(target.redMinionsAllowedTemp, 0);
  EXPECT_EQ(target.greenMinionsAllowedTemp, 1);
  // The source had 4 selected. The target keeps its own -1, since a selection made in one roster
  // need not fit another.
  EXPECT_EQ(target.selectedForgeItem, -1);
  EXPECT_EQ(target.selectedBarracksMinion, 2);
  EXPECT_EQ(target.selectedGraveyardMinion, 1);
  EXPECT_EQ(target.towerInterfaceFailureReason, 3);
}

TEST_F(Tower, MapStatusesFromSettings) {
  TGameplayRS settings;
  TERef map;
  map.Adopt(new TMapSettings);
  TERef gate;
  gate.Adopt(new TGateSettings);
  gate.As<TGateSettings>()->defaultUnlocked = true;
  map.As<TMapSettings>()->gates.AddItem(gate.As<TGateSettings>());
  map.As<TMapSettings>()->defaultUnlocked = true;
  map.As<TMapSettings>()->type = 5;
  settings.domains[1].maps.AddItem(map.As<TMapSettings>());  // domain 2, map 0

  TTower tower;
  // Map 4 of domain 1 is not in the settings, yet the call makes a status for it, unlocked and
  // without gates. The lookup in domain 3 below makes one that is locked.
  TMapStatus* unlisted = tower.FindOrAddMapStatus(1, 4, &settings);
  EXPECT_EQ(unlisted->unlocked, 1);
  EXPECT_EQ(unlisted->activatedGates.GetCount(), 0);
  // The same pointer comes back, so asking twice does not add a second status.
  EXPECT_EQ(tower.FindOrAddMapStatus(1, 4, &settings), unlisted);
  EXPECT_EQ(tower.FindOrAddMapStatus(3, 0, &settings)->unlocked, 0);

  tower.UnlockDefaultMaps(&settings);
  EXPECT_TRUE(tower.IsMapUnlocked(2, 0));
  EXPECT_TRUE(tower.IsGateActivated(2, 0, 0));
  // The map has a single gate, index 0, so index 1 counts as not activated.
  EXPECT_FALSE(tower.IsGateActivated(2, 0, 1));
  TEObjectList destinations;
  tower.CollectTravelDestinations(&settings, &destinations);
  ASSERT_EQ(destinations.GetCount(), 1);  // the unlisted map has no settings
  // The list is filled with map statuses, not map settings, which is what this cast relies on.
  EXPECT_EQ(static_cast<TMapStatus*>(destinations.GetItem(0))->domain, 2);
}

TEST_F(Tower, ReviveFromGraveyardChecksTheIndex) {
  TTower tower;
  AddMinion(tower.deadMinions, TMinionData::kGreen, 30);
  tower.deadMinions.Recount();
  tower.selectedGraveyardMinion = 0;
  // One past the end and -1 are both refused with -1 and change nothing, so the revival of index 0
  // below still finds its minion.
  EXPECT_EQ(tower.ReviveFromGraveyard(1), -1);
  EXPECT_EQ(tower.ReviveFromGraveyard(-1), -1);
  // The result is the minion's index in the living roster, here 0 because that roster was empty.
  EXPECT_EQ(tower.ReviveFromGraveyard(0), 0);
  EXPECT_EQ(tower.deadMinions.GetCount(), 0);
  // The minion selected in the graveyard has left it, so the selection is cleared. The revived one
  // becomes the barracks selection, and the green count rises without a Recount() by the caller.
  EXPECT_EQ(tower.selectedGraveyardMinion, -1);
  EXPECT_EQ(tower.minions.counts[2], 1);
  EXPECT_EQ(tower.selectedBarracksMinion, 0);
}

TEST_F(Tower, ResetClearsEverything) {
  TTower tower;
  tower.SetGold(5);
  tower.maxMinions = 3;
  tower.startMapType = 1;
  tower.activeQuest = 4;
  tower.variables.SetInt("x", 1);
  AddMinion(tower.minions, 1, 1);
  tower.Reset();
  EXPECT_EQ(tower.gold, 0);
  // Two fields do not go back to 0: maxMinions returns to 20 and startMapType to 2.
  EXPECT_EQ(tower.maxMinions, 20);
  EXPECT_EQ(tower.startMapType, 2);
  EXPECT_EQ(tower.activeQuest, 0);
  EXPECT_EQ(tower.variables.GetCount(), 0);
  EXPECT_EQ(tower.minions.GetCount(), 0);
  EXPECT_EQ(tower.statistics.goldBalance, 0);
}

// The loading screen's two tips: candidates are the tower's enabled tips of
// the category, in list order; the second is drawn from those the first left,
// so the two never repeat.
TEST_F(Tower, LoadingTipsOfTheCategoryNeverRepeat) {
  // The random slot is set up before the first SeedRandom call; the test stops here if none can be
  // had.
  ASSERT_TRUE(AllocRandomSlot());
  RegisterObjectClass<TLoadingHintSettings>();
  TLoadingWindowSettings window;
  // Returns a borrowed pointer so that picks can be compared by identity; window.tips holds the
  // tip after the local reference ends.
  auto add = [&](int32_t category, bool enabled) {
    TERef made;
    window.tips.CreateItem(made);
    auto* hint = made.As<TLoadingHintSettings>();
    hint->modelType = category;
    hint->defaultEnabled = enabled;
    window.tips.AddItem(hint);
    return hint;
  };
  TLoadingHintSettings* a = add(3, true);
  add(4, true);                          // another category
  add(3, false);                         // not enabled in the tower
  TLoadingHintSettings* b = add(3, true);
  TTower tower;
  tower.ResetLoadingTips(&window);
  // Two tips of category 3 and one of category 4; the one that is not enabled by default is left
  // out.
  ASSERT_EQ(tower.enabledLoadingTips.GetCount(), 3);
  tower.enabledLoadingTips.Add(999);  // a tip the settings no longer hold

  std::set<TLoadingHintSettings*> firsts;
  // Each seed gives a repeatable draw, and forty of them leave room for both orders to turn up.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SeedRandom(seed);
    TLoadingHintSettings* first = nullptr;
    TLoadingHintSettings* second = nullptr;
    tower.PickLoadingTips(&window, 3, &first, &second);
    ASSERT_TRUE((first == a && second == b) || (first == b && second == a)) << "seed " << seed;
    firsts.insert(first);
  }
  EXPECT_EQ(firsts.size(), 2u) << "either tip may come first";

  // One candidate: the second output keeps the caller's value.
  TLoadingHintSettings sentinel;
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SeedRandom(seed);
    // Both outputs start at a tip outside the window, which shows whether the call wrote to them.
    TLoadingHintSettings* first = &sentinel;
    TLoadingHintSettings* second = &sentinel;
    tower.PickLoadingTips(&window, 4, &first, &second);
    EXPECT_NE(first, &sentinel);
    EXPECT_EQ(first->modelType, 4);
    EXPECT_EQ(second, &sentinel);
  }
  TLoadingHintSettings* first = &sentinel;
  // The second output may be null. With no candidate the first one keeps the caller's value as
  // well.
  tower.PickLoadingTips(&window, 7, &first, nullptr);
  EXPECT_EQ(first, &sentinel) << "no tip of the category";
}

}  // namespace
