// The minion settings and their groups: tables, byte percentages, paired
// stealth delays, the stealth group of a level, fields without defaults and
// the groups' archives inside the minion settings.
#include <gtest/gtest.h>

#include <memory>

#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/tests/SettingsTableCheck.h"
#include "game/Settings/System/tests/TableClasses.h"
#include "testsupport/ArchiveIO.h"

namespace {

using settingstest::CheckSettingsTable;

// gtest builds a new fixture object and runs SetUp for each test, so the registrations below are
// repeated within one process and have to tolerate that.
class MinionSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    settingstest::RegisterSettingsTableClasses();
    RegisterMinionSettingsClasses();
    RegisterTargetPriorityClasses();
    RegisterObjectClass<TDamageResists>();
    // The character classes' effect resources, for the blue killers' effects.
    RegisterObjectClass<TCEffectR>();
    // The last test writes and reads back a list of effects, which is why the list class is
    // registered beside the effect class itself.
    RegisterObjectClass<TCEffectRList>();
  }
};

// Writes through the property interface and reads the same property back, so the result is the
// value the object kept after its set rule, not the value passed in. A refused write is reported
// with the name and the test goes on. The word starts at 0 in case the read leaves it untouched.
int32_t SetInt(TEObject& object, const char* name, int32_t v) {
  EXPECT_TRUE(SetObjectProperty(&object, name, PropertyWordFromInt(v))) << name;
  uintptr_t word = 0;
  GetObjectProperty(&object, name, &word);
  return IntFromPropertyWord(word);
}
// The float counterpart of SetInt: the return value is what the clamp left, so -1.0 for a spawn
// radius comes back as 0.0.
float MinionSettingsSetFloat(TEObject& object, const char* name, float v) {
  EXPECT_TRUE(SetObjectProperty(&object, name, PropertyWordFromFloat(v))) << name;
  uintptr_t word = 0;
  GetObjectProperty(&object, name, &word);
  return FloatFromPropertyWord(word);
}

// The expected labels are spelled out here instead of being taken from kFields, so a label changed
// in a table has to be changed here too. The same strings are the property names that the set-rule
// test passes in.
TEST_F(MinionSettings, TablesDriveNamesClampsAndArchives) {
  CheckSettingsTable([] { return std::make_unique<TMinionRS>(); }, TMinionRS::kFields,
                     {"Minion Respawn Range",
                      "Minion Carry Speed",
                      "Morale Level 1",
                      "Morale Level 2",
                      "Morale Level 3",
                      "Morale Level 4",
                      "Morale Level 5",
                      "Morale Level 6",
                      "Morale Level 7",
                      "Morale Level 8",
                      "Morale Level 9",
                      "Max Morale Points",
                      "Sustain Morale Time (>=0.0 Sec)",
                      "Morale Reduction at Minion Death",
                      "Morale Reduction at Avatar Down",
                      "Morale Multiplier at Enemy Dismemberment",
                      "Morale Multiplier at Enemy Collapse",
                      "Morale Increase at Beverage",
                      "Target Priorities",
                      "Minion Search Dist (>=0.0)",
                      "Minion Search Radius Min (0.0-40.0m)",
                      "Minion Search Radius Max (0.0-40.0m)",
                      "Red Minions Allowed (Default)",
                      "Green Minions Allowed (Default)",
                      "Blue Minions Allowed (Default)",
                      "Drown Settings",
                      "Champion Settings",
                      "Brown Minion Attack Task Spawn Radius (>= 0.0) (m)",
                      "Red Minion Attack Task Spawn Radius (>= 0.0) (m)",
                      "Green Minion Attack Task Spawn Radius (>= 0.0) (m)",
                      "Blue Minion Attack Task Spawn Radius (>= 0.0) (m)",
                      "Minion Stealth Level #01",
                      "Minion Stealth Level #02",
                      "Minion Stealth Level #03",
                      "Minion Stealth Level #04",
                      "Minion Stealth Level #05",
                      "Minion Stealth Level #06",
                      "Minion Stealth Level #07",
                      "Minion Stealth Level #08",
                      "Minion Stealth Level #09",
                      "Minion Stealth Level #10",
                      "Follow Fail Guard Time",
                      "Physics Properties",
                      "Minion Magnet Radius",
                      "Surround Slot Spacing",
                      "Surround Queue Slot Spacing",
                      "Green Minion Specials",
                      "Blue Minion OnDeath killer effects",
                      "Blues Blink In Mixed Sweep Group"});
  // A nested group has a table of its own. "Morale Level 1" in the list above names a whole group,
  // and these four labels are the fields inside it.
  CheckSettingsTable([] { return std::make_unique<TMinionMoraleLink>(); }, TMinionMoraleLink::kFields,
                     {"Required Points (>=0)", "Move Speed Bonus (%)", "Attack Speed Bonus (%)",
                      "Damage Bonus (>=0)"});
  CheckSettingsTable([] { return std::make_unique<TMinionDrownRS>(); }, TMinionDrownRS::kFields,
                     {"Damage Pcnt [0..1]", "Damage Interval [sec]", "Move Speed [m/sec]", "Hold Time [sec]"});
  CheckSettingsTable([] { return std::make_unique<TChampionRS>(); }, TChampionRS::kFields,
                     {"Level 1", "Level 2", "Level 3", "Brown Resist Mod Level 1", "Brown Resist Mod Level 2",
                      "Brown Resist Mod Level 3"});
  CheckSettingsTable([] { return std::make_unique<TMinionStealthRS>(); }, TMinionStealthRS::kFields,
                     {"Alpha for Friendly Observers [0.0 .. 1.0]", "Alpha for Neutral Observers [0.0 .. 1.0]",
                      "Alpha for Hostile Observers [0.0 .. 1.0]", "Going Into Stealth Min. Delay (> 0.0) (s)",
                      "Going Into Stealth Max. Delay (> 0.0) (s)"});
  CheckSettingsTable([] { return std::make_unique<TGreenMinionSpecialsRS>(); }, TGreenMinionSpecialsRS::kFields,
                     {"Omniscient Sphere Detection Reduction [0.0 .. 1.0]"});
}

// Works on groups inside a TMinionRS rather than on separate objects, so the rules are checked on
// the instances the settings own.
TEST_F(MinionSettings, SetRulesOfTheEdgeCases) {
  TMinionRS minion;
  TMinionMoraleLink& morale = minion.moraleLevels[0];
  // Byte percentages are clamped whole, then narrowed: 256 stores 100.
  EXPECT_EQ(SetInt(morale, "Move Speed Bonus (%)", 250), 100);
  // A value inside the range passes unchanged, which shows that the 100 before it came from the
  // upper limit and not from a fixed result.
  EXPECT_EQ(SetInt(morale, "Move Speed Bonus (%)", 60), 60);
  // Only this input shows the order of the steps. 250 fits in a byte either way, but 256 narrowed
  // first would become 0 and pass the clamp as 0.
  EXPECT_EQ(SetInt(morale, "Attack Speed Bonus (%)", 256), 100);
  EXPECT_EQ(SetInt(minion, "Max Morale Points", -5), 0);
  // The four radii are separate fields with the same lower bound. The label is assembled per
  // colour, so it must match the table's text including the range and the unit.
  for (const char* colour : {"Brown", "Red", "Green", "Blue"}) {
    const std::string name = std::string(colour) + " Minion Attack Task Spawn Radius (>= 0.0) (m)";
    EXPECT_EQ(MinionSettingsSetFloat(minion, name.c_str(), -1.0f), 0.0f) << colour;
    EXPECT_EQ(MinionSettingsSetFloat(minion, name.c_str(), 3.0f), 3.0f) << colour;
  }
  // The search radii are clamped on their own.
  EXPECT_EQ(MinionSettingsSetFloat(minion, "Minion Search Radius Min (0.0-40.0m)", 30.0f), 30.0f);
  // The minimum is now 30 while the maximum still holds 20. Code that reads the two radii can
  // therefore meet a minimum above the maximum.
  EXPECT_EQ(minion.searchRadiusMax, 20.0f);

  // Stealth delays keep minimum <= maximum.
  TMinionStealthRS& stealth = minion.stealthLevels[4];
  // Here the edited side wins and the other one follows. A maximum of 1.0 pulls the minimum down
  // to 1.0, and from that state a minimum of 3.0 pushes the maximum up to 3.0.
  EXPECT_EQ(MinionSettingsSetFloat(stealth, "Going Into Stealth Max. Delay (> 0.0) (s)", 1.0f), 1.0f);
  EXPECT_EQ(stealth.minDelay, 1.0f);
  EXPECT_EQ(MinionSettingsSetFloat(stealth, "Going Into Stealth Min. Delay (> 0.0) (s)", 3.0f), 3.0f);
  EXPECT_EQ(stealth.maxDelay, 3.0f);
}

// Levels count from 1 while the arrays count from 0, so level n is element n - 1. Numbers outside
// the range, negative ones included, give null, and a caller has to check for it.
TEST_F(MinionSettings, StealthGroupsBelongToLevelsOneToTen) {
  TMinionRS minion;
  EXPECT_EQ(minion.GetStealthGroup(0), nullptr);
  EXPECT_EQ(minion.GetStealthGroup(11), nullptr);
  EXPECT_EQ(minion.GetStealthGroup(-3), nullptr);
  EXPECT_EQ(minion.GetStealthGroup(1), &minion.stealthLevels[0]);
  EXPECT_EQ(minion.GetStealthGroup(10), &minion.stealthLevels[9]);
  // There are nine morale levels against ten stealth levels, so 10 is valid for the stealth lookup
  // above and null for this one.
  EXPECT_EQ(minion.GetMoraleLevel(9), &minion.moraleLevels[8]);
  EXPECT_EQ(minion.GetMoraleLevel(10), nullptr);
}

// Separates two sources of starting values: what the constructor sets, and what a field holds
// after reading an archive that lacks it. The two differ for some fields, so a change to a
// constructor default does not carry over to such archives.
TEST_F(MinionSettings, StartingValuesAndArchivedGroups) {
  TMinionRS fresh;
  EXPECT_STREQ(fresh.GetDisplayName().CStr(), "Minion");
  EXPECT_EQ(fresh.maxMoralePoints, 1200);
  EXPECT_EQ(fresh.sustainMoraleTime, 2.0f);
  EXPECT_EQ(fresh.moraleMultiplierAtCollapse, 3.0f);
  EXPECT_EQ(fresh.physics.kickBlastStrength, 100.0f);
  EXPECT_EQ(fresh.champion.brownResistMods[2].values[kChannelSiege], 1.0f);
  EXPECT_EQ(fresh.stealthLevels[9].maxDelay, 2.3f);

  // An archive without id 44 reads 0.
  settingstest::TEmptyArchive empty;
  // This object starts with the constructor's 1200 points. Finding 0 after the read proves that
  // the reader overwrites the field even when its id is absent, while the respawn range still ends
  // at 48.
  TMinionRS read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(empty)));
  EXPECT_EQ(read.maxMoralePoints, 0);
  EXPECT_EQ(read.moraleReductionAtMinionDeath, 0);
  EXPECT_EQ(read.respawnRange, 48);

  // Groups travel inside the settings.
  fresh.moraleLevels[8].attackSpeedBonus = 77;
  // The values go into array elements other than the first, so a reader that filled the wrong
  // element would be noticed.
  fresh.stealthLevels[3].hostileAlpha = 0.5f;
  fresh.champion.levelMinions[1] = 33;
  fresh.champion.brownResistMods[1].values[kChannelFire] = 0.25f;
  fresh.drown.holdTime = 4.0f;
  fresh.greenSpecials.omniscientSphereReduction = 0.5f;
  fresh.physics.kickBlastRadius = 2.0f;
  fresh.savedValue56 = 9.0f;
  TERef set;
  // CreateItem hands the new priority set back through the reference, and AddItem returns a
  // negative number when it fails. The set stays referenced here because its id is needed for the
  // lookup in the copy.
  fresh.targetPriorities.CreateItem(set);
  ASSERT_GE(fresh.targetPriorities.AddItem(set.As<TESettings>()), 0);
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(fresh);
  TMinionRS back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.moraleLevels[8].attackSpeedBonus, 77);
  EXPECT_EQ(back.stealthLevels[3].hostileAlpha, 0.5f);
  EXPECT_EQ(back.champion.levelMinions[1], 33);
  EXPECT_EQ(back.champion.brownResistMods[1].values[kChannelFire], 0.25f);
  EXPECT_EQ(back.drown.holdTime, 4.0f);
  EXPECT_EQ(back.greenSpecials.omniscientSphereReduction, 0.5f);
  EXPECT_EQ(back.physics.kickBlastRadius, 2.0f);
  EXPECT_EQ(back.savedValue56, 9.0f);
  ASSERT_EQ(back.targetPriorities.GetCount(), 1);
  EXPECT_NE(back.targetPriorities.FindSet(set.As<TESettings>()->id), nullptr);
  // Writing the copy again must give identical bytes. This covers written fields that have no
  // check of their own above.
  EXPECT_EQ(testsupport::WriteArchive(back), bytes);
  // Reads prefixes of 0, 5, 10 and more bytes, each into a new object. The result is ignored on
  // purpose: the point is that a cut-off archive ends the read without a crash or a hang.
  for (size_t n = 0; n < bytes.size(); n += 5) {
    TMinionRS partial;
    testsupport::ReadArchive(partial, bytes.data(), n);
  }

  // The effect list keeps effect resources only.
  TERef effect;
  effect.Adopt(new TCEffectR);
  fresh.blueKillerEffects.Add(effect.Get());
  TERef stranger;
  // A settings group is an object too, but not an effect resource, so it serves as the entry that
  // must not survive.
  stranger.Adopt(new TMinionDrownRS);
  fresh.blueKillerEffects.Add(stranger.Get());
  TMinionRS withEffects;
  ASSERT_TRUE(testsupport::ReadArchive(withEffects, testsupport::WriteArchive(fresh)));
  // Counted on the copy that was read back, so the check holds no matter whether the stranger is
  // dropped when added, written or read.
  ASSERT_EQ(withEffects.blueKillerEffects.GetCount(), 1);
  EXPECT_TRUE(withEffects.blueKillerEffects.GetItem(0)->IsKindOf(TCEffectR::kClassId));
}

}  // namespace
