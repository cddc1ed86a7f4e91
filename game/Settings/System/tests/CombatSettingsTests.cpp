// Combat, behaviour, task-colour and dungeon-enemy settings: their editor
// clamps, their archive forms, the source infos combat settings translate and
// link when the system pack resolves them, and the dungeon enemies the
// gameplay settings translate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/SystemSettings.h"
#include "game/Settings/System/tests/TableClasses.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ReadArchive;
using testsupport::WriteArchive;

// The classes are registered once, before the suite's first test, because object lists need them
// registered to create or read back items. Each test then builds its own settings objects on the
// stack, so no values carry over from one test to the next.
class CombatSettings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    settingstest::RegisterSettingsTableClasses();
    RegisterSystemSettingsClasses();
    RegisterObjectClass<TSourceInfo>();
  }
};

// Goes through the property setter and not the field, so the clamps under test run. The result
// only tells whether the property took the value; callers read the stored number back separately,
// since a clamped set also succeeds.
bool CombatSettingsSetFloat(TEObject& object, const char* name, float value) {
  return SetObjectProperty(&object, name, PropertyWordFromFloat(value));
}
// The word starts at 0, so when the name is unknown the test is marked as failed and carries on
// with a defined value instead of an uninitialised one.
float GetFloat(TEObject& object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(&object, name, &word)) << name;
  return FloatFromPropertyWord(word);
}

// The item is made by the list itself and gets its key before it is added. The local reference
// ends on return, so the pointer handed back relies on the list keeping the item alive; callers
// must not use it after removing the item.
TSourceInfo* AddSourceInfo(TSourceInfoList& list, const char* key) {
  TERef item;
  list.CreateItem(item);
  auto* info = item.As<TSourceInfo>();
  info->description.SetKey(key);
  list.AddItem(info);
  return info;
}

TEST_F(CombatSettings, DamageNoiseAndTheDeviationAreClampedWhenSet) {
  TCombatRS combat;
  EXPECT_STREQ(combat.GetDisplayName().CStr(), "Combat");
  // One value below the range, one above it and one inside: -5 becomes 0, 250 becomes 100 and 42.5
  // stays exactly as given.
  const struct {
    float given, stored;
  } noises[] = {{-5.0f, 0.0f}, {250.0f, 100.0f}, {42.5f, 42.5f}};
  for (const auto& n : noises) {
    ASSERT_TRUE(CombatSettingsSetFloat(combat, "Damage Noise (%)", n.given));
    EXPECT_EQ(GetFloat(combat, "Damage Noise (%)"), n.stored) << n.given;
  }

  // The ballistics are a member of the combat settings. Their property hands out the address of
  // that member, so an edit made through it changes the combat settings directly.
  TCombatRSFloorProjectionBallistics& ballistics = combat.ballistics;
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&combat, "Floor Projection Clipping Ballistics", &word));
  EXPECT_EQ(word, PropertyWordFromPointer(&ballistics));
  const char* angle = "Max. Deviation Angle [0.0 .. 180.0] (degrees)";
  // Setting the angle stores two values: 200 is cut to 180 degrees, and the radians are derived
  // from the clamped figure, giving pi and not 200 degrees' worth. The distance must keep its 0.05
  // throughout.
  ASSERT_TRUE(CombatSettingsSetFloat(ballistics, angle, 200.0f));
  EXPECT_EQ(GetFloat(ballistics, angle), 180.0f);
  EXPECT_FLOAT_EQ(ballistics.maxDeviationRadians, 3.1415927f);
  EXPECT_EQ(ballistics.maxDeviationDistance, 0.05f);
  // The lower bound has to refresh the radians as well; otherwise they would still hold pi beside
  // an angle of 0.
  ASSERT_TRUE(CombatSettingsSetFloat(ballistics, angle, -10.0f));
  EXPECT_EQ(ballistics.maxDeviationAngle, 0.0f);
  EXPECT_EQ(ballistics.maxDeviationRadians, 0.0f);
  EXPECT_EQ(ballistics.maxDeviationDistance, 0.05f);
  ASSERT_TRUE(CombatSettingsSetFloat(ballistics, "Max. Deviation Distance (>= 0.0) (m/m)", -0.5f));
  EXPECT_EQ(ballistics.maxDeviationDistance, 0.0f);
  EXPECT_EQ(ballistics.maxDeviationAngle, 0.0f);
  // The radians have no property of their own.
  EXPECT_FALSE(GetObjectProperty(&ballistics, "", &word));
}

TEST_F(CombatSettings, CombatSettingsKeepEveryFieldThroughTheArchive) {
  TCombatRS combat;
  TCombatRS fresh;
  // Two untouched objects must give identical bytes. The comparison further down depends on this,
  // as it takes equal bytes to mean equal fields.
  EXPECT_EQ(WriteArchive(combat), WriteArchive(fresh));
  combat.damageNoise = 12.0f;
  combat.healthRegenDelay = 2.0f;
  combat.hardModeDamageTaken = 2.0f;
  combat.hardModeDamageDealt = 0.5f;
  // Uses the setter because the radians follow from the angle: 45 degrees gives about 0.785.
  // Writing the angle field alone would leave the two out of step, and the later comparison of
  // radians would mean nothing.
  combat.ballistics.SetMaxDeviationAngle(45.0f);
  combat.ballistics.maxDeviationDistance = 0.1f;
  combat.gateRegenDelay = 6.0f;
  combat.gateHealthRegenRate = 7.0f;
  combat.gateManaRegenRate = 8.0f;
  combat.hitHardThreshold = 0.5f;
  combat.hitHardRepeatDelay = 3.0f;
  combat.hitHardRepeatDelayDelta = 2.0f;
  AddSourceInfo(combat.sourceInfos, "DEATH_UNKNOWN");
  // Plain numbers that are never looked up here. The list holds a single source info, yet an id of
  // 3 must still come back as 3, because archiving carries ids without checking that they exist.
  combat.unknownSourceInfo.id = 1;
  combat.drownedSourceInfo.id = 2;
  combat.sacrificedSourceInfo.id = 3;

  TCombatRS read;
  const std::vector<uint8_t> bytes = WriteArchive(combat);
  ASSERT_TRUE(ReadArchive(read, bytes));
  // Writing the copy again compares all the stored fields at once. A field that was never written
  // would slip through, which is why some values are also checked directly.
  EXPECT_EQ(WriteArchive(read), bytes);
  EXPECT_EQ(read.ballistics.maxDeviationAngle, 45.0f);
  EXPECT_EQ(read.ballistics.maxDeviationRadians, combat.ballistics.maxDeviationRadians);
  EXPECT_EQ(read.hitHardRepeatDelayDelta, 2.0f);
  EXPECT_EQ(read.sacrificedSourceInfo.id, 3);
  ASSERT_EQ(read.sourceInfos.GetCount(), 1);

  // Values read are taken as found.
  combat.damageNoise = 400.0f;
  // The 400 went straight into the field, past the setter that would have made it 100. The same
  // object is read into again, so its earlier 12 must be replaced.
  ASSERT_TRUE(ReadArchive(read, WriteArchive(combat)));
  EXPECT_EQ(read.damageNoise, 400.0f);

  // Every cut of the archive reads without harm.
  for (size_t n = 0; n < bytes.size(); n += 3) {
    // Starts with an empty archive and uses a new object for each length, so one partial read
    // cannot influence the next. The result is ignored, since the loop only requires that the read
    // returns.
    TCombatRS cut;
    ReadArchive(cut, bytes.data(), n);
  }
}

TEST_F(CombatSettings, ResolvingTranslatesTheSourceInfosAndLinksThemById) {
  TCombatRS combat;
  TSourceInfo* unknown = AddSourceInfo(combat.sourceInfos, "DEATH_UNKNOWN");
  TSourceInfo* drowned = AddSourceInfo(combat.sourceInfos, "DEATH_DROWNED");
  TSourceInfo* gone = AddSourceInfo(combat.sourceInfos, "DEATH_SACRIFICED");
  combat.unknownSourceInfo.id = unknown->id;
  combat.drownedSourceInfo.id = drowned->id;
  // The id is copied before the item is removed, as the object may not outlive its place in the
  // list. From here on only the number is used, and it no longer matches an item.
  combat.sacrificedSourceInfo.id = gone->id;
  combat.sourceInfos.RemoveItem(2);

  // Through the system pack's resolve path.
  TResourceSettingsList settings;
  // The settings list is declared after the combat settings, so it is destroyed before the object
  // it refers to.
  settings.Add(&combat);
  settings.ResolveAll(nullptr);
  EXPECT_TRUE(unknown->description.IsResolved());
  EXPECT_STREQ(unknown->description.GetText().CStr(), "DEATH_UNKNOWN") << "a key no dictionary holds";
  EXPECT_EQ(combat.unknownSourceInfo.GetSourceInfo(), unknown);
  EXPECT_EQ(combat.drownedSourceInfo.GetSourceInfo(), drowned);
  EXPECT_EQ(combat.sacrificedSourceInfo.GetSourceInfo(), nullptr) << "a deleted source info stays unresolved";
  EXPECT_EQ(combat.unknownSourceInfo.list, &combat.sourceInfos);

  // Releasing clears both halves of a link, the source info and the list it was found in, while
  // the ids are left for a later resolve to use.
  settings.ReleaseAll();
  EXPECT_EQ(combat.unknownSourceInfo.GetSourceInfo(), nullptr);
  EXPECT_EQ(combat.unknownSourceInfo.list, nullptr);
}

TEST_F(CombatSettings, BehaviourSettingsHoldTheBehavioursPrioritySets) {
  TBehaviorRS behaviour;
  EXPECT_STREQ(behaviour.GetDisplayName().CStr(), "Behavior");
  EXPECT_EQ(behaviour.npcAvoidBlockDistance, 2.0f);
  EXPECT_EQ(behaviour.announce.activeRange, 25.0f);
  EXPECT_EQ(behaviour.enemyBurnedStatusDelay, 5.0f);
  TEPropertyInfoList list;
  EnumerateObjectProperties(&behaviour, &list);
  ASSERT_EQ(list.count, 4);
  EXPECT_STREQ(list.items[0].name, "Target Priorities");
  EXPECT_EQ(list.items[0].type, kPropertyTypeObjectList);
  EXPECT_STREQ(list.items[2].name, "Announce");
  // The announce record has properties of its own, so it is set through the nested object. Its 30
  // is later expected in the copy, which shows that the record is archived along with the
  // behaviour settings.
  ASSERT_TRUE(CombatSettingsSetFloat(behaviour.announce, "ActiveRange (m)", 30.0f));

  TERef set;
  behaviour.targetPriorities.CreateItem(set);
  set.As<TTargetPrioritySet>()->weakenedPriority = 4;
  behaviour.targetPriorities.AddItem(set.As<TTargetPrioritySet>());
  behaviour.npcAvoidBlockDistance = 3.0f;
  TBehaviorRS read;
  ASSERT_TRUE(ReadArchive(read, WriteArchive(behaviour)));
  EXPECT_EQ(read.npcAvoidBlockDistance, 3.0f);
  EXPECT_EQ(read.announce.activeRange, 30.0f);
  ASSERT_EQ(read.targetPriorities.GetCount(), 1);
  // The list returns its items as a base type, so the cast relies on the list holding nothing but
  // priority sets.
  EXPECT_EQ(static_cast<TTargetPrioritySet*>(read.targetPriorities.GetItem(0))->weakenedPriority, 4);
  EXPECT_EQ(read.ResolveLinks(nullptr), 0);
}

TEST_F(CombatSettings, TaskColoursKeepTheirDefaultsForFieldsTheDataLacks) {
  TTaskColorsRS colours;
  EXPECT_STREQ(colours.GetDisplayName().CStr(), "Task Colors");
  TEPropertyInfoList list;
  EnumerateObjectProperties(&colours, &list);
  ASSERT_EQ(list.count, 21) << "field 61 has no property";
  EXPECT_STREQ(list.items[0].name, "Trigger");
  EXPECT_STREQ(list.items[1].name, "Circle color");
  EXPECT_STREQ(list.items[20].name, "Neutral");
  EXPECT_EQ(list.items[4].type, kPropertyTypeColor);
  EXPECT_EQ(colours.colours[TTaskColorsRS::kRetrieve], 0xFFFF4040u);
  EXPECT_EQ(colours.colours[TTaskColorsRS::kUnnamed], 0xFF0000u);

  ASSERT_TRUE(SetObjectProperty(&colours, "Circle color", 0x12345678u));
  EXPECT_EQ(colours.colours[TTaskColorsRS::kCircle], 0x12345678u);
  TTaskColorsRS read;
  // A marker that is neither the default nor the written value. If the reader left missing fields
  // alone, the 7 would survive; it has to be replaced by 0xFF0000.
  read.colours[TTaskColorsRS::kUnnamed] = 7;
  ASSERT_TRUE(ReadArchive(read, WriteArchive(colours)));
  EXPECT_EQ(read.colours[TTaskColorsRS::kCircle], 0x12345678u);
  EXPECT_EQ(read.colours[TTaskColorsRS::kUnnamed], 0xFF0000u) << "absent: the default";
  // Once the colour differs from its default it is written, so this time the copy gets it from the
  // archive and not from the fallback.
  colours.colours[TTaskColorsRS::kUnnamed] = 0xABCDEFu;
  ASSERT_TRUE(ReadArchive(read, WriteArchive(colours)));
  EXPECT_EQ(read.colours[TTaskColorsRS::kUnnamed], 0xABCDEFu);
}

TEST_F(CombatSettings, DungeonEnemiesAreStoredWholeAndTranslatedWithTheGameplaySettings) {
  TGameplayRS gameplay;
  TERef item;
  gameplay.dungeonEnemies.CreateItem(item);
  auto* enemy = item.As<TDungeonEnemySettings>();
  ASSERT_NE(enemy, nullptr);
  // The name comes from the list's CreateItem, before the enemy has been added.
  EXPECT_STREQ(enemy->name.CStr(), "Dungeon Enemy1");
  enemy->screenName.SetKey("ENEMY_TROLL");
  enemy->enabledAtStartup = 1;
  enemy->hideWhenDefeated = 1;
  enemy->entryPointAlias = "TROLL_GATE";
  gameplay.dungeonEnemies.AddItem(enemy);

  TEPropertyInfoList list;
  EnumerateObjectProperties(enemy, &list);
  ASSERT_EQ(list.count, 7);
  EXPECT_STREQ(list.items[1].name, "Screen Name");
  EXPECT_STREQ(list.items[6].name, "Script OnSelectedDelay");
  ASSERT_TRUE(SetObjectProperty(enemy, "Enabled (At Startup)", 0));
  EXPECT_EQ(enemy->enabledAtStartup, 0);
  // Puts the flag back to 1 after the property test, so that the archive check below has a
  // non-zero value to lose.
  enemy->enabledAtStartup = 1;

  // Archives the enemy list by itself. Saving the whole gameplay settings would also write their
  // progression file, which this test does not need.
  TDungeonEnemySettingsList read;
  ASSERT_TRUE(ReadArchive(read, WriteArchive(gameplay.dungeonEnemies)));
  ASSERT_EQ(read.GetCount(), 1);
  auto* copy = static_cast<TDungeonEnemySettings*>(read.GetItem(0));
  EXPECT_EQ(copy->id, enemy->id);
  EXPECT_STREQ(copy->entryPointAlias.CStr(), "TROLL_GATE");
  EXPECT_STREQ(copy->screenName.GetKey().CStr(), "ENEMY_TROLL");
  EXPECT_EQ(copy->enabledAtStartup, 1);
  EXPECT_EQ(copy->hideWhenDefeated, 1);
  EXPECT_EQ(WriteArchive(read), WriteArchive(gameplay.dungeonEnemies));

  EXPECT_FALSE(enemy->screenName.IsResolved());
  // Neither archiving nor setting the key translates the name; only resolving does. It works here
  // without a resource manager, and the text falls back to the key.
  gameplay.ResolveLinks(nullptr);
  EXPECT_TRUE(enemy->screenName.IsResolved());
  EXPECT_STREQ(enemy->screenName.GetText().CStr(), "ENEMY_TROLL");
  gameplay.ReleaseLinks();
}

}  // namespace
