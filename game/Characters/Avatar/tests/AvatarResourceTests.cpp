// The avatar's resource and its sub-resources: stored forms pinned against
// bytes built from their field tables, absent fields, set rules, the armour
// set conversion, link resolution and damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/tests/ChunkFields.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "kz/Entity/KZEntity.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using chunkfields::Bytes;
using chunkfields::TopFields;
using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

// Pins how the avatar's resource and its parts are stored, read, edited and linked. Expected bytes
// are built by hand with ArchiveChunk and compared with what WriteArchive gives, or fed to
// ReadArchive to see which values come out. Fields at their reading default are left out when
// written, so several tests turn on the gap between a new object's values and the values an absent
// field reads as. Entity and character classes are registered once, before the first test. Later
// tests cover the steps after reading: resolving links, which also sorts the corruption levels,
// and picking a model by armour kind.
class AvatarResource : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
};

// An empty model link: its reference text is left out.
ArchiveChunk EmptyLink() { return ArchiveChunk(); }
// Field 20 of a link holds its reference text. For an empty link the field is missing altogether
// rather than stored as an empty string.
ArchiveChunk Link(const std::string& text) { return ArchiveChunk().String(20, text); }

// Two links under 40 and 41 (armour level or spike model attributes).
ArchiveChunk LinkPair(const ArchiveChunk& first = EmptyLink(), const ArchiveChunk& second = EmptyLink()) {
  // Both chunks are written even when their links are empty, since a link's own chunk is never
  // left out, only the text inside it.
  return ArchiveChunk().Chunk(40, first).Chunk(41, second);
}

// Builds an armour set's bytes in stored order: three legacy links under 20 to 22, the conversion
// flag under 23, the fourth legacy link under 24, then the levels under 40 to 43. The order counts
// because one test compares the bytes exactly. The armor texts go into the second link of each
// pair, the armour model, and the first stays empty.
ArchiveChunk ArmorSetForm(int32_t flag, const std::vector<std::string>& legacy = {"", "", "", ""},
                          const std::vector<std::string>& armor = {"", "", "", ""}) {
  ArchiveChunk set;
  auto link = [](const std::string& text) { return text.empty() ? EmptyLink() : Link(text); };
  set.Chunk(20, link(legacy[0])).Chunk(21, link(legacy[1])).Chunk(22, link(legacy[2]));
  // A flag of 0 is left out, so ArmorSetForm(0, ...) looks like data that has no flag at all, and
  // that is the case that gets converted.
  if (flag != 0) set.Int(23, flag);
  set.Chunk(24, link(legacy[3]));
  for (int32_t i = 0; i < 4; ++i) set.Chunk(40 + i, LinkPair(EmptyLink(), link(armor[i])));
  return set;
}

ArchiveChunk LevelForm(float percent) {
  ArchiveChunk level;
  // A percentage of 0 is the reading default and is not stored; a level without field 40 reads
  // back as 0.
  if (percent != 0.0f) level.Float(40, percent);
  return level;
}

// The level list as the corruption resource files it under 41.
ArchiveChunk CorruptionForm(const std::vector<float>& percents) {
  // Each item's field id is its index in the list, and the class id filed with it tells the reader
  // which object to make. The nesting is 41, then 1, then the items.
  ArchiveChunk items;
  for (size_t i = 0; i < percents.size(); ++i)
    items.Object(static_cast<int32_t>(i), TAvatarCorruptionLevelAttr::kClassId, LevelForm(percents[i]));
  return ArchiveChunk().Chunk(41, ArchiveChunk().Chunk(1, items));
}

// An absent field and one with no content can both come back as empty bytes, so presence is
// checked through the list of ids instead.
Bytes FieldOf(const Bytes& chunk, int32_t id) {
  for (const auto& field : TopFields(chunk, 195))
    if (field.first == id) return field.second;
  return {};
}

// GetLevel's result is used without a null check, so the index must name an existing entry that is
// a level.
float Percent(const TAvatarR& resource, int32_t index) {
  return resource.corruption.levels.GetLevel(index)->corruptionPercent;
}

}  // namespace

TEST_F(AvatarResource, ANewResourceStoresItsFieldsFromTheTable) {
  TAvatarR resource;
  const Bytes form = WriteArchive(resource);
  // Defaults are left out: 305-309 and 312; the light offset is written
  // because a new resource holds (0, 3.5, 0), not the reading default.
  EXPECT_EQ(chunkfields::Ids(TopFields(form, 195)), (std::vector<int32_t>{300, 301, 303, 304, 211, 310, 311}));
  // Three little-endian floats: the middle one, 00 00 60 40, is 0x40600000, which is 3.5.
  EXPECT_EQ(FieldOf(form, 300), (Bytes{0, 0, 0, 0, 0, 0, 0x60, 0x40, 0, 0, 0, 0}));
  EXPECT_EQ(FieldOf(form, 301), ArmorSetForm(1).Bytes()) << "a new set carries the conversion flag 1";
  ArchiveChunk banners;
  // Seven banner colours under 40 to 46, each opaque black. They are stored because an absent
  // colour reads as 0, which is not the same value.
  for (int32_t i = 0; i < 7; ++i) banners.UInt(40 + i, 0xFF000000u);
  EXPECT_EQ(FieldOf(form, 304), banners.Bytes());
  EXPECT_EQ(FieldOf(form, 211), ArchiveChunk().Bytes()) << "the damage bonuses at their defaults";

  // Each of these three moves off its reading default (8, 7.5 and 1), so fields 305, 309 and 312,
  // left out above, now appear. As a float 9.0 is 0x41100000, hence the bytes 00 00 10 41.
  resource.respawnInvulnerability = 9.0f;
  resource.idleRepeatSpread = 1.0f;
  resource.avatarType = 2;
  const Bytes changed = WriteArchive(resource);
  EXPECT_EQ(FieldOf(changed, 305), (Bytes{0, 0, 0x10, 0x41}));
  EXPECT_EQ(FieldOf(changed, 309), (Bytes{0, 0, 0x80, 0x3f}));
  EXPECT_EQ(FieldOf(changed, 312), (Bytes{2, 0, 0, 0}));
}

TEST_F(AvatarResource, AbsentFieldsReadTheirReadingDefaults) {
  TAvatarR resource;
  // Every field starts at a value other than its reading default, so a reader that merely skipped
  // absent fields would leave these behind and fail the checks.
  resource.lightOffset = {1.0f, 2.0f, 3.0f};
  resource.respawnInvulnerability = 1.0f;
  resource.idleInitialTime = resource.idleInitialSpread = resource.idleRepeatDelay = resource.idleRepeatSpread = 0.0f;
  resource.avatarType = 3;
  // The character part alone: no avatar field at all.
  TCharacterR plain;
  ASSERT_TRUE(ReadArchive(resource, WriteArchive(plain)));
  EXPECT_EQ(resource.lightOffset.x, 0.0f);
  EXPECT_EQ(resource.lightOffset.y, 0.0f) << "the reading default, not the new resource's 3.5";
  EXPECT_EQ(resource.lightOffset.z, 0.0f);
  EXPECT_EQ(resource.respawnInvulnerability, 8.0f);
  EXPECT_EQ(resource.idleInitialTime, 10.0f);
  EXPECT_EQ(resource.idleInitialSpread, 1.5f);
  EXPECT_EQ(resource.idleRepeatDelay, 20.0f);
  EXPECT_EQ(resource.idleRepeatSpread, 7.5f);
  EXPECT_EQ(resource.avatarType, 1);

  // A banner colour and a corruption colour absent read 0, not opaque black.
  TAvatarBannerColorsResource banners;
  // Field ids start at 40, so 42 is colors[2]; the other colours are absent from this form.
  ASSERT_TRUE(ReadArchive(banners, ArchiveChunk().UInt(42, 0x11223344u).Bytes()));
  EXPECT_EQ(banners.colors[0], 0u);
  EXPECT_EQ(banners.colors[2], 0x11223344u);
  TAvatarCorruptionColor color;
  ASSERT_TRUE(ReadArchive(color, ArchiveChunk().Bytes()));
  EXPECT_EQ(color.color, 0u);
  EXPECT_EQ(color.valid, 0);
}

TEST_F(AvatarResource, CorruptionLevelAndColourStoredForms) {
  TAvatarCorruptionLevelAttr level;
  // A new level leaves out its percentage (40), spike index (41) and first light vector (45), all
  // zero. Each colour chunk holds only its colour under 41, since the valid byte under 40 is 0,
  // and the list under 48 is written even when it is empty.
  EXPECT_EQ(WriteArchive(level), ArchiveChunk()
                                     .Chunk(42, ArchiveChunk().UInt(41, 0xFF000000u))
                                     .Chunk(43, ArchiveChunk().UInt(41, 0xFF000000u))
                                     .Chunk(44, ArchiveChunk().UInt(41, 0xFF000000u))
                                     .Chunk(46, ArchiveChunk().UInt(41, 0xFF000000u))
                                     .Chunk(48, ArchiveChunk().Chunk(1, ArchiveChunk()))
                                     .Chunk(49, ArchiveChunk().UInt(41, 0xFF000000u))
                                     .Chunk(50, ArchiveChunk().UInt(41, 0xFF000000u))
                                     .Bytes());
  level.corruptionPercent = 25.0f;
  level.spikeModelIndex = 4;
  level.skinColor.valid = 1;
  level.skinColor.color = 0x80402010u;
  level.light1Vector = {1.0f, 0.0f, 0.0f};
  const auto fields = TopFields(WriteArchive(level));
  // Fields 40, 41 and 45 join the list once they are not zero. The indices below are positions in
  // this list, not ids: fields[2] is 42, the skin colour, and fields[5] is 45, the light vector.
  EXPECT_EQ(chunkfields::Ids(fields), (std::vector<int32_t>{40, 41, 42, 43, 44, 45, 46, 48, 49, 50}));
  // 25.0 is 0x41C80000, stored low byte first.
  EXPECT_EQ(fields[0].second, (Bytes{0, 0, 0xc8, 0x41}));
  EXPECT_EQ(fields[1].second, (Bytes{4, 0, 0, 0}));
  // The valid flag takes a single byte under 40, ahead of the colour.
  EXPECT_EQ(fields[2].second, ArchiveChunk().Byte(40, 1).UInt(41, 0x80402010u).Bytes());
  EXPECT_EQ(fields[5].second, (Bytes{0, 0, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(AvatarResource, SetsClampCorruptionAndSpikeIndex) {
  struct Case {
    float percent;
    float storedPercent;
    int32_t spike;
    int32_t storedSpike;
  };
  // The percentage is held to 0 to 100 and the spike index to 0 to 5: 150 becomes 100 and 9
  // becomes 5, -5 and -1 become 0, and values inside the range pass unchanged. The limits belong
  // to the property set; a plain assignment to the field does not apply them.
  for (const Case& c : {Case{150.0f, 100.0f, 9, 5}, Case{-5.0f, 0.0f, -1, 0}, Case{42.5f, 42.5f, 3, 3}}) {
    TAvatarCorruptionLevelAttr level;
    ASSERT_TRUE(props::SetFloat(&level, "Corruption %", c.percent));
    ASSERT_TRUE(props::SetInt(&level, "Spike Model Index", c.spike));
    EXPECT_EQ(level.corruptionPercent, c.storedPercent) << c.percent;
    EXPECT_EQ(level.spikeModelIndex, c.storedSpike) << c.spike;
  }
  // Names match exactly; the avatar's own properties follow the character's.
  TAvatarR resource;
  EXPECT_TRUE(props::Has(&resource, "Respawn Invulnerability"));
  EXPECT_TRUE(props::Has(&resource, "Scale Min"));
  EXPECT_FALSE(props::Has(&resource, "respawn invulnerability"));
  ASSERT_TRUE(props::SetInt(&resource, "Avatar Type", 2));
  EXPECT_EQ(resource.avatarType, 2);
  TAvatarBannerColorsResource banners;
  EXPECT_TRUE(props::Has(&banners, "Banner 03 R02"));
  EXPECT_FALSE(props::Has(&banners, "Banner 03 R 02"));
}

TEST_F(AvatarResource, LegacyArmourConversionOnlyForDataWithoutTheFlag) {
  // The second legacy link is empty while the second armour model is not, which shows whether
  // conversion skips empty links or copies them.
  const std::vector<std::string> legacy = {"[SYSTEM]OLD\\1", "", "[SYSTEM]OLD\\3", "[SYSTEM]OLD\\4"};
  const std::vector<std::string> armor = {"[SYSTEM]NEW\\1", "[SYSTEM]NEW\\2", "", ""};

  TAvatarArmorSet kept;
  // With the flag at 1 the legacy links are ignored even where a level has no armour model: level
  // 3 stays empty although its legacy link has a text.
  ASSERT_TRUE(ReadArchive(kept, ArmorSetForm(1, legacy, armor).Bytes()));
  EXPECT_STREQ(kept.levels[0].armorModel.GetReference().CStr(), "[SYSTEM]NEW\\1") << "flag 1: no conversion";
  EXPECT_STREQ(kept.levels[2].armorModel.GetReference().CStr(), "");

  TAvatarArmorSet converted;
  // Conversion replaces each level's armour model with its legacy link, empty ones included, so
  // NEW\\1 becomes OLD\\1 and NEW\\2 is cleared.
  ASSERT_TRUE(ReadArchive(converted, ArmorSetForm(0, legacy, armor).Bytes()));
  EXPECT_STREQ(converted.levels[0].armorModel.GetReference().CStr(), "[SYSTEM]OLD\\1");
  EXPECT_STREQ(converted.levels[1].armorModel.GetReference().CStr(), "") << "an empty legacy link gives none";
  EXPECT_STREQ(converted.levels[2].armorModel.GetReference().CStr(), "[SYSTEM]OLD\\3");
  EXPECT_STREQ(converted.levels[3].armorModel.GetReference().CStr(), "[SYSTEM]OLD\\4");
  EXPECT_EQ(converted.converted, 1);
  // Fields 20 to 22 come first, so the flag is the fourth entry, index 3. Once it is stored, the
  // next read does not convert the set again.
  EXPECT_EQ(TopFields(WriteArchive(converted))[3].first, 23) << "the next write stores the flag";
}

// A set made here and written keeps its levels' models when read back (it
// used to start with the flag 0, left out, and be converted again).
TEST_F(AvatarResource, ANewArmourSetKeepsItsModelsThroughAWriteAndRead) {
  TAvatarArmorSet made;
  // The legacy links of this set are empty, so a conversion on reading would blank the model;
  // finding it again proves that the flag was written.
  made.levels[1].armorModel.SetTargetByName("[SYSTEM]ARMOR\\2");
  TAvatarArmorSet back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(made)));
  EXPECT_STREQ(back.levels[1].armorModel.GetReference().CStr(), "[SYSTEM]ARMOR\\2");
}

TEST_F(AvatarResource, LinkResolutionSortsLevelsAndSetsOwners) {
  TAvatarR resource;
  // The percentages are out of order on purpose. The middle one, 0, is also missing from the
  // bytes, so it has to come from the reading default.
  ASSERT_TRUE(ReadArchive(resource.corruption, CorruptionForm({50.0f, 0.0f, 100.0f}).Bytes()));
  ASSERT_EQ(resource.corruption.levels.GetCount(), 3);
  EXPECT_EQ(Percent(resource, 0), 50.0f) << "read order is kept until resolution";
  // Resolution sorts by percentage, turning 50, 0, 100 into 0, 50, 100. The order matters because
  // a look is bracketed by the first level at or above the corruption and the one before it.
  ASSERT_EQ(resource.ResolveLinks(), S_OK);
  EXPECT_EQ(Percent(resource, 0), 0.0f);
  EXPECT_EQ(Percent(resource, 1), 50.0f);
  EXPECT_EQ(Percent(resource, 2), 100.0f);
  // The owner is the whole avatar resource, not the corruption part that holds the list.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(resource.corruption.levels.GetLevel(i)->owner, &resource);
  EXPECT_EQ(resource.lookAtIdle.owner, &resource);
  resource.ReleaseLinks();
  EXPECT_EQ(resource.lookAtIdle.owner, nullptr);
}

TEST_F(AvatarResource, ClassAnswersAndArmourKindModels) {
  TAvatarR resource;
  EXPECT_STREQ(resource.GetTypeTag(), "Avatar");
  EXPECT_EQ(resource.GetKindCode(), 4);
  TERef entity;
  ASSERT_EQ(resource.CreateEntity(entity), 0);
  ASSERT_TRUE(entity.Get());
  EXPECT_TRUE(entity->IsKindOf(TAvatarE::kClassId));
  // The count of 1 means the reference passed in is the entity's only holder, so CreateEntity
  // keeps none of its own.
  EXPECT_EQ(entity->GetRefCount(), 1);

  TAvatarCorruptionResource corruption;
  TAvatarSpikeDependencies spikes;
  TAvatarBannerColorsResource banners;
  TAvatarCorruptionLevelAttr level;
  EXPECT_STREQ(corruption.GetDisplayName(), "Avatar Corruption Resource");
  EXPECT_STREQ(spikes.GetDisplayName(), "Spike Dependencies");
  EXPECT_STREQ(banners.GetDisplayName(), "Avatar Single Player Banner Colors");
  EXPECT_STREQ(level.GetDisplayName(), "Avatar Corruption Level Attribute");

  // Declared after the resource and so destroyed before it; the links attached to this manager
  // must be detached by the end of the test.
  TEResourceManager manager;
  TERef body;
  body.Adopt(new TREModelResource);
  TERef old1;
  old1.Adopt(new TREModelResource);
  ASSERT_EQ(manager.RegisterResource(static_cast<TEResource*>(body.Get()), "[SYSTEM]BODY\\1", 1), S_OK);
  ASSERT_EQ(manager.RegisterResource(static_cast<TEResource*>(old1.Get()), "[SYSTEM]OLD\\1", 2), S_OK);
  // The target is named first and attached afterwards, when the manager already has a model
  // registered under that name.
  resource.body.SetTargetByName("[SYSTEM]BODY\\1");
  resource.body.Attach(&resource, &manager, nullptr);
  resource.armor.legacy[0].SetTargetByName("[SYSTEM]OLD\\1");
  resource.armor.AttachLinks(&resource, &manager, nullptr);
  // Asked as a character resource: the armour kind alone decides, whatever
  // the appearance and mode.
  TCharacterR& asCharacter = resource;
  // The second argument is the armour kind and counts from 1, so kind 1 takes legacy[0]. Kind 3
  // finds an empty link, and 0 and 5 lie outside 1 to 4; all three fall back to the body.
  EXPECT_EQ(asCharacter.GetAppearanceModel(7, 1, 1), old1.Get());
  EXPECT_EQ(asCharacter.GetAppearanceModel(-1, 3, 0), body.Get()) << "an empty legacy link gives the body";
  EXPECT_EQ(asCharacter.GetAppearanceModel(-1, 0, 0), body.Get());
  EXPECT_EQ(asCharacter.GetAppearanceModel(-1, 5, 0), body.Get());
  resource.armor.DetachLinks();
  resource.body.Detach();
}

TEST_F(AvatarResource, DamagedFormsReadWithoutHarm) {
  TAvatarR full;
  ASSERT_TRUE(ReadArchive(full.corruption, CorruptionForm({10.0f, 90.0f}).Bytes()));
  full.armor.legacy[2].SetTargetByName("[SYSTEM]X\\1");
  full.bannerColors.colors[3] = 0x01020304u;
  const Bytes form = WriteArchive(full);
  // Cuts the stored form at every seventh byte, from empty input upwards. Since 7 is not a
  // multiple of 4, the cuts fall inside four-byte values as well as between them.
  for (size_t n = 0; n <= form.size(); n += 7) {
    TAvatarR resource;
    // The result is not checked, because a cut form may be refused. What counts is that the
    // resource, however far it was filled, can still be written and that its output reads back.
    ReadArchive(resource, form.data(), n);
    TAvatarR back;
    const Bytes again = WriteArchive(resource);
    ASSERT_TRUE(ReadArchive(back, again)) << "prefix " << n;
    // The character part settles its own older forms over a few rounds;
    // the avatar's fields read back as written.
    EXPECT_EQ(TopFields(WriteArchive(back), 195), TopFields(again, 195)) << "prefix " << n;
  }
  // A level list holding an object of another class keeps levels only.
  TAvatarCorruptionResource corruption;
  ArchiveChunk items;
  // A colour stands where a level is expected, followed by a real level, so the reader meets the
  // foreign class first.
  items.Object(0, TAvatarCorruptionColor::kClassId, ArchiveChunk())
      .Object(1, TAvatarCorruptionLevelAttr::kClassId, LevelForm(5.0f));
  ReadArchive(corruption, ArchiveChunk().Chunk(41, ArchiveChunk().Chunk(1, items)).Bytes());
  for (int32_t i = 0; i < corruption.levels.GetCount(); ++i) {
    TEObject* item = corruption.levels.GetItem(i);
    // A slot may be null, and the number of slots is left open; the rule checked is that whatever
    // object is in the list is a level.
    if (item) {
      EXPECT_TRUE(item->IsKindOf(TAvatarCorruptionLevelAttr::kClassId));
    }
  }
}
