// The stored forms of the tower and absorbable classes: their own fields
// after the custom object's, under the ids and in the order of the field
// table, pinned by byte fixtures.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/Objects/Objects.h"
#include "game/Objects/States/Absorbable.h"
#include "game/Objects/States/TowerObject.h"
#include "kz/Script/KZScriptControl.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::ByteFixture;

// Keeps the stored order and does not sort, so a comparison with a literal list checks the order
// of writing as well as which fields are present.
std::vector<int32_t> Ids(const testsupport::ArchiveEntryList& entries) {
  std::vector<int32_t> ids;
  for (const auto& entry : entries) ids.push_back(entry.first);
  return ids;
}

// Looks up the first entry with the id. A missing id gives the shared empty vector, so an absent
// field compares as no bytes. The reference otherwise points into entries, which must outlive it.
const Bytes& Entry(const testsupport::ArchiveEntryList& entries, int32_t id) {
  static const Bytes kNone;
  for (const auto& entry : entries)
    if (entry.first == id) return entry.second;
  return kNone;
}

TEST(TowerAbsorbableForms, TheTowerResourceWrites70To77InTheTablesOrder) {
  RegisterObjectClasses();
  TTowerOR tower;
  tower.kind = 13;
  tower.description = "Forge";
  tower.bonusValue = 40;
  tower.autoActivationRadius = 3.0f;
  tower.randomizeAnimationStart = 0;
  // The range runs on to 79 although the last field is 77, so a stray 78 or 79 would show up in
  // the list.
  const auto entries = testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(tower), 70, 79);
  // The table puts 75 between 71 and 72. Readers of the list must not expect rising ids.
  EXPECT_EQ(Ids(entries), (std::vector<int32_t>{70, 71, 75, 72, 73, 74, 76, 77}));
  EXPECT_EQ(Entry(entries, 70), ByteFixture().I32(13).Vector());
  EXPECT_EQ(Entry(entries, 72), ByteFixture().I32(40).Vector());
  EXPECT_EQ(Entry(entries, 74), ByteFixture().F32(3.0f).Vector());
  EXPECT_EQ(Entry(entries, 77), ByteFixture().U8(0).Vector());
  EXPECT_EQ(Entry(entries, 73), testsupport::WriteArchive(tower.task));
  EXPECT_STREQ(tower.GetTypeTag(), "Tower Object");
  // The defaults leave out what they may (an empty text too).
  TTowerOR plain;
  // With nothing set, 70, 71, 72, 74 and 77 drop out. Entry 77 was there above because 0 differs
  // from its default.
  EXPECT_EQ(Ids(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(plain), 70, 79)),
            (std::vector<int32_t>{75, 73, 76}));
}

TEST(TowerAbsorbableForms, TheTowerObjectWritesItsLinkAndItsSevenTriggersUnderTheirTags) {
  RegisterObjectClasses();
  RegisterScriptControlClasses();
  TTowerOE object;
  TERef link;
  TECreateObject<TKZScriptTriggerLink>(link);
  link.As<TKZScriptTriggerLink>()->scriptId = 12;
  object.towerControl.onOpen.links.Add(link.Get());
  const auto entries = testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(object), 60, 61);
  // Must stop the test on a mismatch, because entries[0] and entries[1] are read next.
  ASSERT_EQ(Ids(entries), (std::vector<int32_t>{60, 61}));
  EXPECT_EQ(entries[0].second, testsupport::WriteArchive(object.cameraSequence));
  // Entry 61 is an archive in itself, with its own ids 30 to 36, so its bytes are split a second
  // time.
  const auto triggers = testsupport::ArchiveEntriesBetween(entries[1].second, 30, 36);
  EXPECT_EQ(Ids(triggers), (std::vector<int32_t>{30, 31, 32, 33, 34, 35, 36}));
  TKZScriptTrigger empty;
  // Only onOpen holds a link, so its bytes differ from an empty trigger's, and swapping tags 30
  // and 31 would fail here and on the next check.
  EXPECT_EQ(Entry(triggers, 30), testsupport::WriteArchive(empty)) << "30 is OnClose";
  EXPECT_EQ(Entry(triggers, 31), testsupport::WriteArchive(object.towerControl.onOpen)) << "31 is OnOpen";
  TTowerOE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(object)));
  EXPECT_EQ(read.towerControl.onOpen.links.GetCount(), 1);
  EXPECT_EQ(read.towerControl.onClose.links.GetCount(), 0);
}

TEST(TowerAbsorbableForms, TheAbsorbableResourceWritesItsFieldsInTheTablesOrder) {
  RegisterObjectClasses();
  TAbsorbableOR pool;
  pool.blocksPath = 1;
  pool.damageInterval = 1.0f;
  pool.absorbPoints = 10;
  pool.showModelInGame = 0;
  pool.removeOnAbsorb = 1;
  pool.heatDistortionSize[0] = 2.0f;
  pool.heatDistortionSize[1] = 3.5f;
  pool.heatDistortionOffset = -1.0f;
  pool.useStateAnimation = 1;
  const auto entries = testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(pool), 71, 86);
  // Each id from 71 to 86 occurs once, but 79 and 85 lead and 83 comes last, so the list pins the
  // order of the table and not a numeric one.
  EXPECT_EQ(Ids(entries), (std::vector<int32_t>{79, 85, 71, 72, 73, 78, 74, 75, 76, 77, 82, 86, 80, 81, 84, 83}));
  EXPECT_EQ(Entry(entries, 85), ByteFixture().U8(1).Vector());
  EXPECT_EQ(Entry(entries, 72), ByteFixture().F32(1.0f).Vector());
  EXPECT_EQ(Entry(entries, 73), ByteFixture().I32(10).Vector());
  EXPECT_EQ(Entry(entries, 74), ByteFixture().U8(0).Vector());
  EXPECT_EQ(Entry(entries, 75), ByteFixture().U8(1).Vector());
  // The two sizes share one entry, element 0 first: 2.0 and then 3.5 as consecutive floats.
  EXPECT_EQ(Entry(entries, 76), ByteFixture().F32(2.0f).F32(3.5f).Vector());
  EXPECT_EQ(Entry(entries, 77), ByteFixture().F32(-1.0f).Vector());
  EXPECT_EQ(Entry(entries, 84), ByteFixture().U8(1).Vector());
  EXPECT_STREQ(pool.GetTypeTag(), "[OBSOLETE!] Absorbable Object");
}

TEST(TowerAbsorbableForms, TheAbsorbableObjectWritesItsTwoTriggersUnder41And42) {
  RegisterObjectClasses();
  RegisterScriptControlClasses();
  TAbsorbableOE object;
  // The two triggers sit one level down, inside the archive stored as entry 75.
  const auto entries = testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(object), 75, 75);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Ids(testsupport::ArchiveEntriesBetween(entries[0].second, 41, 42)), (std::vector<int32_t>{41, 42}));
  // Compares addresses, so the lookup has to return the member and no copy. "OnAbsorb" is also the
  // beginning of "OnAbsorbed", so a match on the prefix alone could pick the wrong trigger.
  EXPECT_EQ(object.absorbControl.FindTrigger("OnAbsorb"), &object.absorbControl.onAbsorb);
  EXPECT_EQ(object.absorbControl.FindTrigger("OnAbsorbed"), &object.absorbControl.onAbsorbed);
}

}  // namespace
