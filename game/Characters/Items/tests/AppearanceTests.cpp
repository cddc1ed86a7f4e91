// Appearances and their particle drops: stored forms pinned against bytes
// built from the field tables, set rules, the minion-only properties, the
// lookup by name and the binding of the drops.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "base/Text/EStrings.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/tests/ChunkFields.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "kz/Entity/KZEntity.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using chunkfields::Bytes;
using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

// Both registrations run once, before the suite's first test. The list archive below names its
// items by class id, so the appearance class has to be known before anything is read.
class Appearances : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
};

// A minion resource as the appearance sees it: only its class answers.
class MinionResource : public TCharacterR {
 public:
  // Adds one id to what the base class answers. Every other id still goes to TCharacterR, so the
  // object keeps passing as a character resource.
  bool IsKindOf(uint32_t id) const override {
    return id == TCAppearance::kMinionResourceClassId || TCharacterR::IsKindOf(id);
  }
};

}  // namespace

// The comparison is byte for byte, so the order of the calls that build the expected form counts
// as much as their values. A value equal to its read default is left out: minionLevel 1 and
// onDeathDropMaxSpeed 3.0 have no entry here, yet come back from an empty archive below.
TEST_F(Appearances, ANewAppearanceStoredForm) {
  TCAppearance look;
  EXPECT_STREQ(look.name.CStr(), "(unknown)");
  const ArchiveChunk empty;
  // The drops' list: its next id (10) and its item list.
  const ArchiveChunk drops = ArchiveChunk().Int(10, 1).Chunk(1, ArchiveChunk());
  const Bytes expected = ArchiveChunk()
                             .String(31, "(unknown)")
                             .Chunk(40, empty)
                             .Chunk(41, empty)
                             .Chunk(42, empty)
                             .Chunk(43, empty)
                             .Float(44, 0.0f)  // the read default is 1.0
                             .Float(45, 0.0f)
                             .Chunk(49, empty)
                             .Chunk(50, empty)
                             .Int(61, 0)  // "Color Shift" has no default: always written
                             .Chunk(65, empty)
                             .Chunk(68, empty)
                             .Chunk(73, ArchiveChunk().Chunk(40, empty).Chunk(41, empty))
                             .Chunk(76, empty)
                             .Chunk(77, drops)
                             .Chunk(82, empty)
                             .Bytes();
  EXPECT_EQ(WriteArchive(look), expected);

  // An archive without fields brings out the read defaults. The two scale values start at 0 in a
  // new object, so 1.0 shows that reading assigns a default for an absent field instead of leaving
  // the member alone.
  TCAppearance read;
  ASSERT_TRUE(ReadArchive(read, ArchiveChunk().Bytes()));
  EXPECT_EQ(read.scaleMinMod, 1.0f) << "absent 44 reads 1.0; a new appearance has 0";
  EXPECT_EQ(read.scaleMaxMod, 1.0f);
  EXPECT_EQ(read.minionLevel, 1);
  EXPECT_EQ(read.onDeathDropMaxSpeed, 3.0f);
}

TEST_F(Appearances, EveryValueInWriteOrder) {
  TCAppearance look;
  look.id = 4;
  look.name = "Red";
  // 1.0 is the read default of both scale values, so ids 44 and 45 are missing from the expected
  // list, while the 0 of a new appearance gets them written.
  look.scaleMinMod = 1.0f;
  look.scaleMaxMod = 1.0f;
  look.runSpeedMod = 1.0f;
  look.walkSpeedMod = 2.0f;
  look.sprintSpeedMod = 3.0f;
  look.hitPointsMod = 5;
  look.attackSpeedMod = 6;
  look.colorShift = 2;
  look.stepSpeedMod = 4.0f;
  look.regenRateMod = 10.0f;
  look.screenName = "Grunt";
  look.minionAbsorbLevel = 3;
  look.minionLevel = 4;
  look.scoreValueMod = 7;
  look.outfitType = 1;
  look.mappingName = "M";
  look.onDeathAppearance = "Dead";
  look.onDeathDropMinSpeed = 1.0f;
  look.onDeathDropMaxSpeed = 2.0f;
  look.onDeathDropDuration = 1.0f;
  std::vector<int32_t> ids;
  // Collects top-level ids in stored order, so a moved field fails as well as a missing or an
  // extra one. What nested chunks contain is not compared here.
  for (const auto& f : chunkfields::TopFields(WriteArchive(look))) ids.push_back(f.first);
  const std::vector<int32_t> expected = {30, 31, 40, 41, 42, 43, 46, 47, 48, 49, 50, 55, 60, 61, 62, 63,
                                         64, 65, 67, 68, 69, 70, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82};
  EXPECT_EQ(ids, expected);

  TCAppearance back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(look)));
  EXPECT_EQ(back.id, 4);
  EXPECT_EQ(back.minionLevel, 4);
  EXPECT_STREQ(back.mappingName.CStr(), "M");
  // Covers the fields not checked one by one: a value lost in reading would fall back to its
  // default and change the second write.
  EXPECT_EQ(WriteArchive(back), WriteArchive(look));
}

TEST_F(Appearances, AttackModIsLostOverASave) {
  TCAppearance look;
  ASSERT_TRUE(props::SetInt(&look, "Attack (mod)", 9));
  // Shows that the set took effect, so the 0 after the round trip does not come from a refused
  // set.
  EXPECT_EQ(props::GetInt(&look, "Attack (mod)"), 9);
  TCAppearance back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(look)));
  EXPECT_EQ(back.attackMod, 0);
}

// An out-of-range value is clamped and the set still succeeds. The minimum speed stays between 0
// and the current maximum, the maximum does not go below the current minimum (1.5 in a new
// appearance), and the duration is at least 0.75.
TEST_F(Appearances, DeathDropSetRules) {
  TCAppearance look;
  ASSERT_TRUE(props::SetFloat(&look, "On Death Drop Max Speed", 1.0f));
  EXPECT_EQ(look.onDeathDropMaxSpeed, 1.5f) << "not below the minimum";
  // Direct assignment goes past the set rule and fixes the upper bound for the next step: 5.0 is
  // then stored as 3.0.
  look.onDeathDropMaxSpeed = 3.0f;
  ASSERT_TRUE(props::SetFloat(&look, "On Death Drop Min Speed", 5.0f));
  EXPECT_EQ(look.onDeathDropMinSpeed, 3.0f) << "not above the maximum";
  ASSERT_TRUE(props::SetFloat(&look, "On Death Drop Min Speed", -1.0f));
  EXPECT_EQ(look.onDeathDropMinSpeed, 0.0f);
  ASSERT_TRUE(props::SetFloat(&look, "On Death Drop Duration", 0.5f));
  EXPECT_EQ(look.onDeathDropDuration, 0.75f);
}

TEST_F(Appearances, MinionRowsOnlyForAMinionResource) {
  TCharacterR plain;
  TCAppearance look;
  look.owner = &plain;
  EXPECT_FALSE(props::Has(&look, "Minion Level"));
  EXPECT_FALSE(props::Has(&look, "OutfitType"));
  EXPECT_FALSE(props::Has(&look, "Minion Title"));
  EXPECT_TRUE(props::Has(&look, "Mapping Name"));

  MinionResource minion;
  // The rows follow the current owner: changing the pointer is enough to make them appear on the
  // same appearance.
  look.owner = &minion;
  // Levels are held to 1..10: 0 and -3 become 1, 11 becomes 10, and 5 passes unchanged.
  const struct {
    int32_t set;
    int32_t stored;
  } levels[] = {{0, 1}, {11, 10}, {5, 5}, {-3, 1}};
  for (const auto& c : levels) {
    ASSERT_TRUE(props::SetInt(&look, "Minion Level", c.set));
    EXPECT_EQ(look.minionLevel, c.stored) << c.set;
  }
  EXPECT_TRUE(props::Has(&look, "OutfitType"));
}

TEST_F(Appearances, TheManagerSetsOwnersAfterReadingAndFindsTheLaterName) {
  TCharacterR resource;
  ArchiveChunk one = ArchiveChunk().Int(30, 1).String(31, "Twin");
  ArchiveChunk two = ArchiveChunk().Int(30, 2).String(31, "Twin");
  const ArchiveChunk list = ArchiveChunk().Chunk(
      1, ArchiveChunk().Object(0, TCAppearance::kClassId, one).Object(1, TCAppearance::kClassId, two));
  // The nesting follows the members: 63 leads to the resource's appearances, 20 to their list, and
  // 1 to the items. No owner is stored, so the owner checked below must be set by the read.
  ASSERT_TRUE(ReadArchive(resource, ArchiveChunk().Chunk(63, ArchiveChunk().Chunk(20, list)).Bytes()));
  ASSERT_EQ(resource.appearances.list.GetCount(), 2);
  EXPECT_EQ(resource.appearances.list.GetAppearance(0)->owner, &resource);
  // FindByName answers an index, not an id: of the twins at 0 and 1 the later wins. Case matters,
  // and no match gives -1. FindAppearance takes the id instead, so 2 finds the item at index 1.
  EXPECT_EQ(resource.appearances.list.FindByName("Twin"), 1);
  EXPECT_EQ(resource.appearances.list.FindByName("twin"), -1);
  EXPECT_EQ(resource.FindAppearance(2)->id, 2);
  EXPECT_EQ(resource.FindAppearance(3), nullptr);
}

TEST_F(Appearances, ADropIsNamedAndNumberedByItsList) {
  TCParticleDropSettingsList drops;
  drops.SetNextId(4);
  TERef made;
  // Creating uses up id 4 for both the name and the id, which is why the first add below hands out
  // 5.
  drops.CreateItem(made);
  auto* drop = made.As<TCParticleDropSettings>();
  ASSERT_NE(drop, nullptr);
  EXPECT_STREQ(drop->name.CStr(), "Particle Drops4");
  EXPECT_EQ(drop->id, 4);
  EXPECT_EQ(drops.GetCount(), 0) << "created, not added";

  // Adding takes the list's next id even when the drop already has one, so an id noted before the
  // add is stale afterwards.
  ASSERT_EQ(drops.AddItem(drop), 0);
  EXPECT_EQ(drop->id, 5);
  ASSERT_EQ(drops.AddItem(drop), 0);
  EXPECT_EQ(drop->id, 6) << "re-adding renumbers";
  EXPECT_EQ(drops.GetCount(), 1);

  // The drop has a name and stores it, but offers no row for it. Row names are matched by case.
  EXPECT_FALSE(props::Has(drop, "Name"));
  EXPECT_FALSE(props::Has(drop, "model"));
  EXPECT_TRUE(props::Has(drop, "Model"));
  EXPECT_TRUE(props::Has(drop, "Bone"));

  // Stored: the record's id and name, then 40 bone, 41 model.
  TCParticleDropSettings fresh;
  fresh.id = 3;
  fresh.name = "D";
  EXPECT_EQ(
      WriteArchive(fresh),
      ArchiveChunk().Int(1, 3).String(2, "D").Chunk(40, ArchiveChunk()).Chunk(41, ArchiveChunk()).Bytes());
}

TEST_F(Appearances, ADropWithoutAnAppearanceBodyTakesTheResourceBody) {
  TEResourceManager manager;
  TERef model;
  // Adopt takes over the reference that comes with new, so no Release follows.
  model.Adopt(new TREModelResource);
  // The body is set by name, so the model is registered under that name before the body attaches.
  ASSERT_EQ(manager.RegisterResource(static_cast<TEResource*>(model.Get()), "[SYSTEM]BODY\\1", 1), S_OK);
  TCharacterR resource;
  resource.body.SetTargetByName("[SYSTEM]BODY\\1");
  resource.body.Attach(&resource, &manager, nullptr);
  TERef lookHeld;
  lookHeld.Adopt(new TCAppearance);
  auto* look = lookHeld.As<TCAppearance>();
  // Nothing is read from an archive here, so the test sets the owner itself; through it the drop
  // reaches the resource's body.
  look->owner = &resource;
  TERef dropHeld;
  dropHeld.Adopt(new TCParticleDropSettings);
  auto* drop = dropHeld.As<TCParticleDropSettings>();
  look->onDeathDrops.Add(drop);

  TCParticleDropSettings never;
  // Detaching without an earlier bind must leave modelBound at 0 and not count it down to -1.
  never.Detach();
  EXPECT_EQ(never.modelBound, 0) << "a drop never bound stays as it is";

  look->ResolveLinks(&manager, nullptr);
  EXPECT_EQ(drop->modelBound, 1);
  EXPECT_EQ(drop->model.GetManager(), &manager);
  // The bone's model is the resource's body: its bone choices come from it.
  TEStringList choices;
  drop->bone.ListBones(&choices);
  EXPECT_EQ(choices.GetCount(), 1) << "an empty entry, the model has no named frames";

  // Undoes ResolveLinks: the drop is unbound and the list forgets its appearance. The body the
  // drop borrowed is detached after that.
  look->ReleaseLinks();
  EXPECT_EQ(drop->modelBound, 0);
  EXPECT_EQ(look->onDeathDrops.appearance, nullptr);
  resource.body.Detach();
}
