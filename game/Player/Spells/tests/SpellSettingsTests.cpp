// The spell settings library and the per-spell settings: what a new library
// holds, the stored form of its own values and their absent defaults, the
// editor's names and clamps, archive reads that replace the level lists,
// and the level selection that checks what a pack stored.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/System/EBaseLibrary.h"
#include "game/Player/Spells/PlayerSpell.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;
using testsupport::ArchiveEntries;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

class SpellSettingsTest : public ::testing::Test {
 protected:
  // Registering here is early enough because the tests construct their libraries inside their
  // bodies, after SetUp has run.
  void SetUp() override {
    StartupBaseLibrary();
    RegisterPlayerSpellClasses();
  }
  // Property values travel as an untyped machine word, so a float has to be converted on the way
  // in and out. An unknown name fails the test and prints that name.
  static float GetFloat(TEObject& object, const char* name) {
    uintptr_t word = 0;
    EXPECT_TRUE(GetObjectProperty(&object, name, &word)) << name;
    return FloatFromPropertyWord(word);
  }
  static void SetFloat(TEObject& object, const char* name, float value) {
    EXPECT_TRUE(SetObjectProperty(&object, name, PropertyWordFromFloat(value))) << name;
  }
  // Keeps the order of the enumeration, since the tests compare the listing as a sequence and not
  // as a set.
  static std::vector<std::string> PropertyNames(TEObject& object) {
    TEPropertyInfoList list;
    EnumerateObjectProperties(&object, &list);
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.count; ++i) names.emplace_back(list.items[i].name);
    return names;
  }
};

TEST_F(SpellSettingsTest, ANewLibraryHoldsFiveWhipLevelsAndThreeListsOfFivePerStagedSpell) {
  TPlayerSpellSettingsLibrary library;
  ASSERT_EQ(library.whipLevels.GetCount(), 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(library.whipLevels.GetItem(i)->IsKindOf(TWhipSpellSettings::kClassId));
  const struct {
    TPlayerSpellSettingsArchive* archive;
    uint32_t levelClass;
  } archives[] = {{&library.targetLevels, TTargetSpellSettings::kClassId},
                  {&library.haloLevels, THaloSpellSettings::kClassId},
                  {&library.minionLevels, TMinionSpellSettings::kClassId}};
  for (const auto& a : archives) {
    ASSERT_EQ(a.archive->GetCount(), 3);
    for (int32_t l = 0; l < 3; ++l) {
      // The kind is asserted before the cast to TEObjectList below, which is unchecked.
      TEObject* list = a.archive->GetItem(l);
      ASSERT_TRUE(list && list->IsKindOf(TPreviewableSpellSettingsList::kClassId));
      auto* levels = static_cast<TEObjectList*>(list);
      ASSERT_EQ(levels->GetCount(), 5);
      // Compares the exact class id, where the whip levels above accept a derived class as well.
      for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(levels->GetItem(i)->GetClassId(), a.levelClass);
    }
  }
  // The level settings' constructor values differ from their archive
  // defaults; the globals hold theirs.
  auto* target = library.GetLevelSettings(TPlayerSpellSettingsLibrary::kTargetSpell, 2, 1);
  ASSERT_NE(target, nullptr);
  // The constructor leaves 0 here, while reading a chunk without this id gives 1. A new object and
  // one read from an empty archive are therefore not equal.
  EXPECT_EQ(target->stageOneDuration, 0.0f);
  EXPECT_EQ(library.whipGlobal.missManaCost, 10.0f);
  EXPECT_EQ(library.kidWhipGlobal.missManaCost, 10.0f);
  EXPECT_EQ(library.targetGlobal.disconnectRange, 5.0f);
  EXPECT_EQ(library.haloGlobal.GetFlatlineTime(), 0.5f);
  EXPECT_EQ(library.targetGlobal.GetFlatlineTime(), 0.0f);
  EXPECT_EQ(library.possession.cancelTime, 1.0f);
}

// The library's own values by id: a new library writes none of them (all
// defaults), each changed value is written under its id, and a chunk that
// holds none reads the defaults back.
TEST_F(SpellSettingsTest, TheLibrarysIdsAndTheirDefaultsArePinnedByBytes) {
  // In each row the stored value differs from the default, so a value that was not read can't pass
  // for one that was.
  const struct {
    int32_t id;
    bool isInt;
    double fallback;  // the absent default
    double stored;
  } kRows[] = {
      {40, false, 0.2, 0.5},   {41, false, 4.0, 6.0},   {42, false, 1.5707964, 1.0},
      {51, false, 5.0, 7.0},   {53, false, 1.0, 2.0},   {54, false, 0.5, 3.0},
      {55, false, -1.0, 4.0},  {59, false, 0.8, 0.25},  {63, true, 1, 11},
      {64, true, 2, 12},       {65, true, 3, 13},       {66, true, 4, 14},
      {67, false, -25.0, -30.0}, {68, false, 25.0, 35.0}, {69, false, 1.0, 1.5},
      {70, false, 0.5, 0.75},  {71, false, 2.0, 3.5},
  };
  // Ties an archive id to its member. An id without a case gives NaN, which equals nothing, so a
  // row added to the table without its member fails.
  auto field = [](TPlayerSpellSettingsLibrary& l, int32_t id) -> double {
    switch (id) {
      case 40: return l.holdTimeThreshold;
      case 41: return l.targetMaxRange;
      case 42: return l.targetConeAngle;
      case 51: return l.noTargetManaCost;
      case 53: return l.stageSoundDelays[0];
      case 54: return l.stageSoundDelays[1];
      case 55: return l.stageSoundDelays[2];
      case 59: return l.stageSoundVolume;
      case 63: return l.upgradeCost[0];
      case 64: return l.upgradeCost[1];
      case 65: return l.upgradeCost[2];
      case 66: return l.upgradeCost[3];
      case 67: return l.tyrannyNeutralMin;
      case 68: return l.tyrannyNeutralMax;
      case 69: return l.targetConeYOffset;
      case 70: return l.targetPriorityAngleWeight;
      case 71: return l.targetPriorityDistanceWeight;
      default: return std::nan("");
    }
  };
  // The ids written by an untouched library are those of its embedded members. One of the plain
  // values turning up here would mean that its constructor value and its archive default had
  // drifted apart.
  TPlayerSpellSettingsLibrary fresh;
  std::vector<int32_t> written;
  for (const auto& entry : ArchiveEntries(WriteArchive(fresh))) written.push_back(entry.first);
  // Only the embedded members: 43-50, 52, 56-58, 61, 62, 72, 73 (60 unused).
  EXPECT_EQ(written, (std::vector<int32_t>{43, 44, 45, 46, 47, 48, 49, 50, 52, 56, 57, 58, 61, 62, 72, 73}));

  ArchiveChunk chunk;
  for (const auto& row : kRows) {
    if (row.isInt)
      chunk.Int(row.id, static_cast<int32_t>(row.stored));
    else
      chunk.Float(row.id, static_cast<float>(row.stored));
  }
  TPlayerSpellSettingsLibrary read;
  ASSERT_TRUE(ReadArchive(read, chunk.Bytes()));
  for (const auto& row : kRows) EXPECT_FLOAT_EQ(field(read, row.id), row.stored) << row.id;
  const std::vector<uint8_t> again = WriteArchive(read);
  for (const auto& row : kRows) {
    ArchiveChunk one;
    if (row.isInt)
      one.Int(row.id, static_cast<int32_t>(row.stored));
    else
      one.Float(row.id, static_cast<float>(row.stored));
    // Each id is compared with a chunk holding that single value, which pins its type and bytes as
    // well as the number.
    EXPECT_EQ(testsupport::ArchiveEntriesBetween(again, row.id, row.id), ArchiveEntries(one.Bytes())) << row.id;
  }
  // `read` still holds the stored values of the previous step, so an empty chunk has to set the
  // defaults actively. Leaving the fields alone would fail in each row.
  read.holdTimeThreshold = 9.0f;
  ASSERT_TRUE(ReadArchive(read, ArchiveChunk().Bytes()));
  for (const auto& row : kRows) EXPECT_FLOAT_EQ(field(read, row.id), row.fallback) << row.id;
}

// Reading a stored library replaces the lists: a shorter whip list, a list
// of another class's items, an archive of one list.
TEST_F(SpellSettingsTest, ArchiveReadsReplaceTheLevelListsAndSelectionChecksWhatWasStored) {
  // Id 23 is the whip's mana cost and id 40 in the next line the target's maximum number of
  // targets, as the checks on manaCost and maxTargets below show.
  const ArchiveChunk whip = ArchiveChunk().Float(23, 40.0f);
  const ArchiveChunk target = ArchiveChunk().Int(40, 3);
  // A list keeps its items in an inner chunk with id 1, each stored under its index with its class
  // id. The second item is deliberately of the halo's class.
  const ArchiveChunk oneList =
      ArchiveChunk().Chunk(1, ArchiveChunk()
                                  .Object(0, TTargetSpellSettings::kClassId, target)
                                  .Object(1, THaloSpellSettings::kClassId, ArchiveChunk()));
  ArchiveChunk halos;
  for (int32_t i = 0; i < 7; ++i) halos.Object(i, THaloSpellSettings::kClassId, ArchiveChunk());
  const ArchiveChunk sevenHalos = ArchiveChunk().Chunk(1, halos);
  // The nesting follows the library: 44 holds the whip levels directly, while 46 and 48 hold
  // archives whose items are lists of levels.
  const ArchiveChunk stored =
      ArchiveChunk()
          .Chunk(44, ArchiveChunk().Chunk(1, ArchiveChunk()
                                                 .Object(0, TWhipSpellSettings::kClassId, whip)
                                                 .Object(1, TTargetSpellSettings::kClassId, ArchiveChunk())))
          .Chunk(46, ArchiveChunk().Chunk(1, ArchiveChunk().Object(0, TPreviewableSpellSettingsList::kClassId, oneList)))
          .Chunk(48, ArchiveChunk().Chunk(1, ArchiveChunk().Object(0, TPreviewableSpellSettingsList::kClassId,
                                                                   sevenHalos)));
  TPlayerSpellSettingsLibrary library;
  ASSERT_TRUE(ReadArchive(library, stored.Bytes()));
  // Two stored items replace the five of the constructor; they are not merged over them, or the
  // count would still be 5.
  ASSERT_EQ(library.whipLevels.GetCount(), 2);
  ASSERT_NE(library.GetWhipLevel(1), nullptr);
  // Levels count from 1 and list items from 0, so level 1 is item 0. In GetLevelSettings the list
  // index counts from 0 and just the level from 1.
  EXPECT_EQ(library.GetWhipLevel(1)->manaCost, 40.0f);
  EXPECT_EQ(library.GetWhipLevel(2), nullptr) << "an item of another class gives no settings";
  EXPECT_EQ(library.GetWhipLevel(3), nullptr) << "past the stored list";
  ASSERT_EQ(library.targetLevels.GetCount(), 1);
  using L = TPlayerSpellSettingsLibrary;
  const auto* first = static_cast<TTargetSpellSettings*>(library.GetLevelSettings(L::kTargetSpell, 0, 1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->maxTargets, 3);
  EXPECT_EQ(first->stageOneDuration, 1.0f) << "absent: the archive default";
  EXPECT_EQ(library.GetLevelSettings(L::kTargetSpell, 0, 2), nullptr) << "halo settings in a target list";
  EXPECT_EQ(library.GetLevelSettings(L::kTargetSpell, 1, 1), nullptr) << "no second list";
  // Levels outside 1-5 select nothing, whatever the lists hold.
  for (int32_t level : {-1, 0, 6, 7}) {
    EXPECT_EQ(library.GetLevelSettings(L::kMinionSpell, 2, level), nullptr) << level;
    EXPECT_EQ(library.GetWhipLevel(level), nullptr) << level;
  }
  ASSERT_EQ(library.haloLevels.GetCount(), 1);
  // Level 5 is item 4 of the seven stored. Level 6 would exist as item 5, but the limit on levels
  // applies before the length of the list.
  EXPECT_NE(library.GetLevelSettings(L::kHaloSpell, 0, 5), nullptr);
  EXPECT_EQ(library.GetLevelSettings(L::kHaloSpell, 0, 6), nullptr) << "a stored list of 7: still 1-5 only";
  EXPECT_EQ(library.GetLevelSettings(L::kHaloSpell, 0, 0), nullptr);
}

TEST_F(SpellSettingsTest, EditorNamesAreListedInTheirOrderWithTheirClamps) {
  TPlayerSpellSettingsLibrary library;
  // The order is part of what is checked. The names are also the keys for reading and setting a
  // value, so they are compared letter by letter, brackets included.
  const std::vector<std::string> expected = {
      "NoTarget Mana Cost",          "Level 2 Upgrade Cost",       "Level 3 Upgrade Cost",
      "Level 4 Upgrade Cost",        "Level 5 Upgrade Cost",       "TyrannyNeutralMin (%)",
      "TyrannyNeutralMax (%)",       "Hold Time Threshold (sec)",  "Target Max Range (meters)",
      "Target Cone Angle (radians)", "Target Cone Y Offset)",      "Magic Sustain Animation",
      "Magic Multimedia",            "Global Whip Settings",       "Global Kid Settings",
      "Global Target Settings",      "Global Halo Settings",       "Global Minion Settings",
      "Global Possession Settings",  "Stage 1 SFX",                "Stage 2 SFX",
      "Stage 3 SFX",                 "Stage 1 SFX Delay",          "Stage 2 SFX Delay",
      "Stage 3 SFX Delay",           "Stage SFX Volume(0-1)",      "Target Priority Angle Weight",
      "Target Priority Distance Weight"};
  EXPECT_EQ(PropertyNames(library), expected);

  // Each row gives the value set and the value read back. For the delay of stage 3 the lower limit
  // is -1, so -1 is kept and -2 is raised to -1, while most of the other fields stop at 0.
  const struct {
    TEObject* object;
    const char* name;
    float set;
    float stored;
  } cases[] = {
      {&library, "Target Cone Angle (radians)", 7.0f, 6.2831855f},
      {&library, "Target Cone Angle (radians)", -1.0f, 0.0f},
      {&library, "Stage 3 SFX Delay", -1.0f, -1.0f},
      {&library, "Stage 3 SFX Delay", -2.0f, -1.0f},
      {&library, "NoTarget Mana Cost", -3.0f, 0.0f},
      {&library, "Hold Time Threshold (sec)", -0.5f, 0.0f},
      {&library, "Stage SFX Volume(0-1)", 1.5f, 1.0f},
      {&library.whipGlobal, "Cast Key Frame", 1.5f, 1.0f},
      {&library.whipGlobal, "Miss Mana Cost", -2.0f, 0.0f},
      {&library.targetGlobal, "Disconnect Range", 0.5f, 1.0f},
      {&library.haloGlobal, "Key Frame Domination", -0.5f, 0.0f},
      {&library.possession, "Cast Key Frame", 1.5f, 1.0f},
      {&library.possession, "Cancel Time", -1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SetFloat(*c.object, c.name, c.set);
    EXPECT_FLOAT_EQ(GetFloat(*c.object, c.name), c.stored) << c.name << " " << c.set;
  }
  // The stage sounds answer their own links; the texts as written.
  for (int32_t i = 0; i < 3; ++i) {
    const std::string name = "Stage " + std::to_string(i + 1) + " SFX";
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&library, name.c_str(), &word)) << name;
    // The word holds the address of the library's own link, not of a copy, so an editor that
    // follows it changes the library directly.
    EXPECT_EQ(reinterpret_cast<void*>(word), static_cast<void*>(&library.stageSounds[i])) << name;
  }
  TEPropertyInfoList infos;
  EnumerateObjectProperties(&library, &infos);
  const char* kOrdinals[3] = {"one", "two", "three"};
  // A name that is missing from the list is simply passed over here; the comparison of the whole
  // listing above is what catches it.
  for (int32_t i = 0; i < infos.count; ++i)
    for (int32_t k = 0; k < 3; ++k) {
      const std::string n = std::to_string(k + 1);
      const std::string name = infos.items[i].name;
      const std::string description = infos.items[i].description;
      if (name == "Stage " + n + " SFX Delay") {
        EXPECT_EQ(description, std::string("Time between sample plays for stage ") + kOrdinals[k] +
                                   " SFX (<=0 is looping)");
      }
      if (name == "Stage " + n + " SFX") {
        EXPECT_EQ(description, std::string("SFX that plays when a spell is at stage ") + kOrdinals[k]);
      }
    }
  SetFloat(library.minionGlobal, "Aim Turn Speed", -1.0f);
  EXPECT_EQ(library.minionGlobal.aimTurnSpeed, 0.0f);
  // The key-frame names of the global settings edit the base's fields.
  EXPECT_EQ(library.whipGlobal.destructionKeyFrame, 1.0f);
  EXPECT_EQ(library.haloGlobal.dominationKeyFrame, 0.0f);

  TTargetSpellSettings target;
  // At least one target is kept: both 0 and -4 become 1.
  for (int32_t v : {0, -4}) {
    ASSERT_TRUE(SetObjectProperty(&target, "Max Targets", PropertyWordFromInt(v)));
    EXPECT_EQ(target.maxTargets, 1) << v;
  }
  const std::vector<std::string> whipGlobal = {"Cast At", "Cast Animation", "Cast Key Frame", "Miss Mana Cost"};
  EXPECT_EQ(PropertyNames(library.whipGlobal), whipGlobal);
  const std::vector<std::string> halo = {"MM Default",          "Upgrade Description",   "ManaCost (Domination)",
                                         "ManaCost (Destruction)", "Duration (Stage 1)", "Duration (Stage 2)",
                                         "Effects (Domination)", "Effects (Destruction)", "Damage",
                                         "DamageRadius (m)",     "DamageDuration (s)",    "MM Shockwave"};
  THaloSpellSettings haloSettings;
  EXPECT_EQ(PropertyNames(haloSettings), halo);
  // The halo's editor durations are its own; the minion's are the base's.
  SetFloat(haloSettings, "Duration (Stage 1)", 3.0f);
  // The halo has a second field of its own for this duration. The editor name writes that one and
  // leaves the base's at 0, so code reading stageOneDuration doesn't see the edit.
  EXPECT_EQ(haloSettings.ownStageOneDuration, 3.0f);
  EXPECT_EQ(haloSettings.stageOneDuration, 0.0f);
  TMinionSpellSettings minion;
  SetFloat(minion, "Duration (Stage 1)", 3.0f);
  EXPECT_EQ(minion.stageOneDuration, 3.0f);
  EXPECT_EQ(PropertyNames(minion).size(), 25u);
}

// Links resolve and release over whatever the lists hold, empty entries too.
TEST_F(SpellSettingsTest, LinksResolveAndReleaseOverEmptyEntries) {
  TPlayerSpellSettingsLibrary library;
  // Setting item 6 of a list of five makes it grow to seven, with item 5 left empty as well. The
  // next two lines put a hole inside an inner list and in place of a whole list.
  library.whipLevels.SetItem(6, nullptr);
  static_cast<TEObjectList*>(library.haloLevels.GetItem(1))->SetItem(2, nullptr);
  library.minionLevels.SetItem(1, nullptr);
  // Resolving without a manager reports failure, yet it has to walk past the empty entries without
  // following them, and so does the release after it.
  EXPECT_LT(library.ResolveLinks(nullptr), 0) << "no manager: no Vorthane";
  EXPECT_EQ(library.ReleaseLinks(), 0);
  EXPECT_EQ(library.whipLevels.GetCount(), 7);
}

TEST_F(SpellSettingsTest, UpgradeCostsAnswerLevelsTwoToFiveOnly) {
  TPlayerSpellSettingsLibrary library;
  const struct {
    int32_t level;
    int32_t cost;
  } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 0}};
  // Level n costs upgradeCost[n - 2]: level 2 reads item 0, which is 1, and level 5 reads item 3,
  // which is 4. Level 1 and levels out of range cost 0 and don't index the array.
  for (const auto& c : cases) EXPECT_EQ(library.GetUpgradeCost(c.level), c.cost) << c.level;
}

// Possession ids 21 and 22 have no archive default: an absent value keeps
// the object's; the global settings' ids 14-18 alike.
TEST_F(SpellSettingsTest, ValuesWithoutArchiveDefaultsKeepWhatTheObjectHolds) {
  TPossessionSpellSettings possession;
  ASSERT_TRUE(ReadArchive(possession, ArchiveChunk().Bytes()));
  EXPECT_EQ(possession.castKeyFrame, 0.0f);
  EXPECT_EQ(possession.cancelTime, 1.0f);
  // 0 is the telling value here. Were it left out on writing, `copy` would keep the 1 from its
  // constructor.
  possession.cancelTime = 0.0f;
  TPossessionSpellSettings copy;
  ASSERT_TRUE(ReadArchive(copy, WriteArchive(possession)));
  EXPECT_EQ(copy.cancelTime, 0.0f) << "a value of 0 is written, not left out";

  TWhipSpellGlobalSettings whip;
  whip.destructionKeyFrame = 0.4f;
  whip.freezeDestruction = 1;
  TWhipSpellGlobalSettings read;
  ASSERT_TRUE(ReadArchive(read, WriteArchive(whip)));
  EXPECT_EQ(read.destructionKeyFrame, 0.4f);
  EXPECT_EQ(read.freezeDestruction, 1);
  EXPECT_EQ(read.missManaCost, 10.0f);
}

// The base settings' stored forms: the global settings write ids 11-19
// always (no archive default), then their own; the staged level settings
// 20-23 after 10 and 11 with the archive defaults 1, 1, 0, 0 against a
// new object's 0s.
TEST_F(SpellSettingsTest, TheBaseSettingsIdsArePinnedByBytes) {
  auto ids = [](TEObject& object) {
    std::vector<int32_t> out;
    for (const auto& entry : ArchiveEntries(WriteArchive(object))) out.push_back(entry.first);
    return out;
  };
  TWhipSpellGlobalSettings whip;
  // Id 21, the miss cost, is absent because it still equals its default of 10. Once it is set to
  // 12 below, it is written.
  EXPECT_EQ(ids(whip), (std::vector<int32_t>{11, 12, 13, 14, 15, 16, 17, 18, 19}));
  whip.missManaCost = 12.0f;
  whip.destructionKeyFrame = 0.25f;
  whip.freezeDestruction = 1;
  const auto written = WriteArchive(whip);
  // The two values changed above appear as 0.25 under id 15 and as a byte of 1 under id 18. The
  // other three are written although they are 0.
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(written, 14, 18),
            ArchiveEntries(ArchiveChunk()
                               .Float(14, 0.0f)
                               .Float(15, 0.25f)
                               .Byte(16, 0)
                               .Byte(17, 0)
                               .Byte(18, 1)
                               .Bytes()));
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(written, 21, 21), ArchiveEntries(ArchiveChunk().Float(21, 12.0f).Bytes()));

  TTargetSpellSettings target;
  // The durations under 20 and 21 are 0 in a new object against a default of 1, so they are
  // written. The costs under 22 and 23 are 0 and equal their default, so they are left out.
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(WriteArchive(target), 20, 23),
            ArchiveEntries(ArchiveChunk().Float(20, 0.0f).Float(21, 0.0f).Bytes()));
  TTargetSpellSettings absent;
  ASSERT_TRUE(ReadArchive(absent, ArchiveChunk().Bytes()));
  EXPECT_EQ(absent.stageOneDuration, 1.0f);
  EXPECT_EQ(absent.stageTwoDuration, 1.0f);
  EXPECT_EQ(absent.dominationManaCost, 0.0f);
  EXPECT_EQ(absent.maxTargets, 1);
  EXPECT_EQ(absent.stageThreeThreshold, 500.0f);
  EXPECT_EQ(absent.manaPerSecond, 25.0f);
  EXPECT_EQ(absent.stageThreeDuration, 0.5f);
  TWhipSpellSettings whipLevel;
  ASSERT_TRUE(ReadArchive(whipLevel, ArchiveChunk().Bytes()));
  EXPECT_EQ(whipLevel.manaCost, 25.0f);
  TMinionSpellGlobalSettings minion;
  ASSERT_TRUE(ReadArchive(minion, ArchiveChunk().Bytes()));
  EXPECT_EQ(minion.flatlineTime, 0.5f);
  EXPECT_EQ(minion.aimTurnSpeed, 3.1415927f);
  // The same object is read a second time, so the defaults taken from the empty chunk have to give
  // way to the stored values.
  ASSERT_TRUE(ReadArchive(minion, ArchiveChunk().Float(20, 0.25f).Float(24, 2.0f).Bytes()));
  EXPECT_EQ(minion.flatlineTime, 0.25f);
  EXPECT_EQ(minion.aimTurnSpeed, 2.0f);
  TMinionSpellSettings minionLevel;
  ASSERT_TRUE(ReadArchive(minionLevel, ArchiveChunk().Bytes()));
  EXPECT_EQ(minionLevel.sendSpeedMultiplier, 1.0f);
  // The minion's heal values by colour, each under its own id.
  ASSERT_TRUE(ReadArchive(minionLevel, ArchiveChunk()
                                           .Float(42, 1.0f)
                                           .Float(44, 2.0f)
                                           .Float(51, 3.0f)
                                           .Float(52, 4.0f)
                                           .Float(53, 5.0f)
                                           .Float(54, 6.0f)
                                           .Float(55, 7.0f)
                                           .Float(56, 8.0f)
                                           .Float(57, 9.0f)
                                           .Float(43, 10.0f)
                                           .Bytes()));
  // Listed in the order of the values 1 to 10 stored above, not in the order of the ids: id 43,
  // the missile radius, holds 10 and so comes last. Two swapped ids would show as two wrong
  // numbers.
  const float heals[] = {minionLevel.brownHitPoints, minionLevel.brownMana, minionLevel.redHitPoints,
                         minionLevel.redMana,        minionLevel.greenHitPoints, minionLevel.greenMana,
                         minionLevel.blueHitPoints,  minionLevel.blueMana,  minionLevel.sendSpeedMultiplier,
                         minionLevel.missileDamageRadius};
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(heals[i], static_cast<float>(i + 1)) << i;
  // The minion global settings write 11-19, then 21-23 (the two sounds and
  // the camera); 20 and 24 at their defaults are left out.
  TMinionSpellGlobalSettings fresh;
  std::vector<int32_t> minionIds;
  for (const auto& entry : ArchiveEntries(WriteArchive(fresh))) minionIds.push_back(entry.first);
  EXPECT_EQ(minionIds, (std::vector<int32_t>{11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23}));
  THaloSpellSettings halo;
  ASSERT_TRUE(ReadArchive(halo, ArchiveChunk().Float(49, 2.0f).Bytes()));
  // Id 49 is the shockwave's duration. The halo's own stage one duration is absent from the chunk
  // and reads as 1.
  EXPECT_EQ(halo.shockwaveDuration, 2.0f);
  EXPECT_EQ(halo.ownStageOneDuration, 1.0f);
}

TEST_F(SpellSettingsTest, SecondsBecomeMicrosecondsWithinRange) {
  // NaN and negative times become 0, and large ones stop at 10,000,000 s, which is 10^13
  // microseconds. Without that limit 1e30 s would be 10^36, far beyond what an int64_t holds.
  // 1.0000005 s loses its fraction of a microsecond.
  const struct {
    float seconds;
    int64_t micros;
  } cases[] = {
      {0.2f, 200000},
      {1.0000005f, 1000000},
      {0.0f, 0},
      {-1.0f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 10000000LL * 1000000LL},
      {1e30f, 10000000LL * 1000000LL},
  };
  for (const auto& c : cases) EXPECT_EQ(SpellSecondsToMicroseconds(c.seconds), c.micros) << c.seconds;
}

// Each level settings class makes its own spell (count 1, a kind of the
// spell base, base id the staged base's), also by class id; the previewable
// base makes none and releases what the slot held.
TEST_F(SpellSettingsTest, EachLevelSettingsClassMakesItsOwnSpell) {
  TWhipSpellSettings whip;
  TTargetSpellSettings target;
  THaloSpellSettings halo;
  const struct {
    TPreviewableSpellSettings* settings;
    uint32_t classId;
    int32_t type;
  } rows[] = {{&whip, 0x46bcca, 1}, {&target, 0x46bccc, 3}, {&halo, 0x46bccd, 4}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.classId);
    TERef made;
    row.settings->CreateSpell(made);
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClassId(), row.classId);
    EXPECT_EQ(made->GetBaseClassId(), 0x46bccbu);
    EXPECT_TRUE(made->IsKindOfName("TPlayerSpell"));
    // The slot holds the single reference, so the creator kept none and the spell goes when the
    // slot lets go.
    EXPECT_EQ(made->GetRefCount(), 1);
    EXPECT_EQ(made.As<TPlayerSpell>()->GetSpellType(), row.type);
    // The second way to make a spell, by class id, depends on the registration done in SetUp.
    TERef byId;
    ASSERT_EQ(CreateObjectByClassId(row.classId, byId), S_OK);
    EXPECT_EQ(byId->GetClassId(), row.classId);
  }
  TPreviewableSpellSettings none;
  TERef made;
  whip.CreateSpell(made);
  // The slot still holds the whip's spell from the line before. Settings that make no spell have
  // to empty it, or a caller would take the old spell for a new one.
  none.CreateSpell(made);
  EXPECT_EQ(made.Get(), nullptr) << "the slot is released";
  TERef staged;
  staged.Adopt(new TPlayerStagedSpell);
  EXPECT_TRUE(staged->IsKindOfName("TPlayerStagedSpell"));
  EXPECT_TRUE(staged->IsKindOfName("TPlayerSpell"));
  EXPECT_EQ(staged->GetClassId(), 0x46bccbu);
  // The staged class gives its own id as its base id, so walking up by GetBaseClassId would not
  // get past it. The kind checks by name above do reach TPlayerSpell.
  EXPECT_EQ(staged->GetBaseClassId(), 0x46bccbu);
}

}  // namespace
