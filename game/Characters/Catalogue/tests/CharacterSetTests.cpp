// Character sets: activation registers each item's scripts with the world's
// script manager and binds its behaviour mode to the named resource; the
// appearance search; the item's stored form against hand-laid bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/tests/ChunkFields.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

using testsupport::ArchiveChunk;

namespace {

// The local reference ends with this helper, so the returned plain pointer is good only while the
// resource's mode list keeps the object alive.
TCBehaviorMode* AddMode(TCharacterR* resource, const char* name, bool isDefault) {
  TERef made;
  made.Adopt(new TCBehaviorMode);
  auto* mode = made.As<TCBehaviorMode>();
  mode->name = name;
  mode->isDefault = isDefault;
  resource->behaviorResources.modes.Add(mode);
  return mode;
}

TCAppearance* AddAppearance(TCharacterR* resource, int32_t id) {
  TERef made;
  made.Adopt(new TCAppearance);
  auto* appearance = made.As<TCAppearance>();
  appearance->id = id;
  resource->appearances.list.Add(appearance);
  return appearance;
}

// Only the mode's name is set here. The mode pointer stays unset until the set is activated, so
// the tests add every item before they call Activate.
TCharacterSetItem* AddItem(TCharacterSet& set, int32_t resourceId, const char* modeName) {
  TERef made;
  made.Adopt(new TCharacterSetItem);
  auto* item = made.As<TCharacterSetItem>();
  item->itemResourceId = resourceId;
  item->behaviorMode.modeName = modeName;
  set.setItems.Add(item);
  return item;
}

// Compares addresses, so a match means this very control member inside the item, not another
// control with equal contents.
bool Registered(TKZScriptManager* manager, const TEObject* control) {
  const TKZScriptControlList& controls = manager->GetControls();
  for (int32_t i = 0; i < controls.GetCount(); ++i)
    if (controls.GetItem(i) == control) return true;
  return false;
}

class CharacterSet : public worldtest::WorldFixture {
 protected:
  // Id 7 is a character resource and id 8 an animation, which lets a test point an item at a
  // resource that exists but has the wrong class. A failed assertion here keeps the test body from
  // running.
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterObjectClass<TCharacterSetItem>();
    kindHeld.Adopt(new TCharacterR);
    ASSERT_EQ(resources.RegisterResource(kind(), "[SYSTEM]GRUNT\\7", 7), S_OK);
    other = mixertest::MakeTimedAnimation(1000000);
    ASSERT_EQ(resources.RegisterResource(other.As<TREAnimationResource>(), "[SYSTEM]SWING\\8", 8), S_OK);
    Attach(false, nullptr, &resources);
  }
  // The resources leave the manager while kindHeld and other still hold them, since the fixture's
  // members are destroyed only after TearDown.
  void TearDown() override {
    resources.UnregisterResource(kind());
    resources.UnregisterResource(other.As<TREAnimationResource>());
    WorldFixture::TearDown();
  }
  TCharacterR* kind() { return kindHeld.As<TCharacterR>(); }

  // Declared before the two references because members are destroyed in reverse order: the
  // references go first and the manager last.
  TKZResourceManager resources;
  TERef kindHeld;
  TERef other;
};

}  // namespace

TEST_F(CharacterSet, ActivationRegistersScriptsAndBindsModesUntilDeactivation) {
  TCBehaviorMode* fallback = AddMode(kind(), "DEFAULT", true);
  TCBehaviorMode* attack = AddMode(kind(), "ATTACK", false);
  TCharacterSet set;
  // The four items cover the ways binding can end: a name the resource has, a name it lacks, a
  // resource of the wrong class, and no resource at all.
  TCharacterSetItem* named = AddItem(set, 7, "ATTACK");
  TCharacterSetItem* unknown = AddItem(set, 7, "GUARD");
  TCharacterSetItem* notCharacter = AddItem(set, 8, "ATTACK");
  TCharacterSetItem* none = AddItem(set, -1, "");

  set.Activate(&world);
  // Kept in a local because the checks after Deactivate still need the manager, when the items'
  // own pointers to it are already null.
  TKZScriptManager* scripts = world.GetScriptManager();
  ASSERT_NE(scripts, nullptr);
  EXPECT_EQ(set.setWorld, &world);
  EXPECT_NE(set.flags & TKZEntity::kFlagActive, 0u);
  EXPECT_EQ(named->behaviorMode.mode, attack);
  EXPECT_EQ(unknown->behaviorMode.mode, fallback) << "an unknown name takes the default mode";
  EXPECT_EQ(notCharacter->GetCharacterResource(), nullptr);
  // Resource 7 does have an "ATTACK" mode, but the name is looked up only in the item's own
  // resource, so nothing is bound here and the default mode does not step in either.
  EXPECT_EQ(notCharacter->behaviorMode.mode, nullptr);
  EXPECT_EQ(notCharacter->behaviorMode.resourceManager, nullptr);
  EXPECT_EQ(none->GetCharacterResource(), nullptr);
  EXPECT_EQ(named->GetCharacterResource(), kind());
  // Failing to find a resource or mode does not stop activation: all four items enter the world
  // and register both of their script controls.
  for (TCharacterSetItem* item : {named, unknown, notCharacter, none}) {
    EXPECT_EQ(item->itemActive, 1);
    EXPECT_EQ(item->itemActivating, 0);
    EXPECT_EQ(item->itemWorld, &world);
    EXPECT_TRUE(Registered(scripts, &item->lifeTrackerScripts));
    EXPECT_TRUE(Registered(scripts, &item->characterScripts));
  }

  set.Deactivate();
  EXPECT_EQ(set.flags & TKZEntity::kFlagActive, 0u);
  // The set still holds its items after deactivation, so they can be read here. Their pointers to
  // the world, the script manager and the mode must be null, or they could outlive what they point
  // to.
  for (TCharacterSetItem* item : {named, unknown, notCharacter, none}) {
    EXPECT_FALSE(Registered(scripts, &item->lifeTrackerScripts));
    EXPECT_FALSE(Registered(scripts, &item->characterScripts));
    EXPECT_EQ(item->lifeTrackerScripts.GetScriptManager(), nullptr);
    EXPECT_EQ(item->itemWorld, nullptr);
    EXPECT_EQ(item->behaviorMode.mode, nullptr);
  }
}

TEST_F(CharacterSet, FindAppearanceTakesTheFirstMatchInListOrder) {
  // The ids in list order are 1, 2, 2. Searching for 2 from the front stops at index 1, while
  // searching from the end stops at index 2, so the duplicate tells the two directions apart.
  AddAppearance(kind(), 1);
  TCAppearance* first = AddAppearance(kind(), 2);
  TCAppearance* last = AddAppearance(kind(), 2);
  TCharacterSet set;
  TCharacterSetItem* item = AddItem(set, 7, "");
  set.Activate(&world);
  item->itemAppearanceId = 2;
  EXPECT_EQ(item->FindAppearance(), first);
  EXPECT_EQ(kind()->FindAppearance(2), last) << "the resource's own search runs from the end";
  item->itemAppearanceId = 3;
  EXPECT_EQ(item->FindAppearance(), nullptr);
  item->itemAppearanceId = -1;
  EXPECT_EQ(item->FindAppearance(), nullptr);
  item->itemAppearanceId = 2;
  // The item is already active when its resource id changes, so a null answer here means the
  // search follows the current id and not the resource found at activation.
  item->itemResourceId = 8;
  EXPECT_EQ(item->FindAppearance(), nullptr) << "not a character resource";
  set.Deactivate();
}

TEST(CharacterSetItemStoredForm, IdsOrderAndDefaults) {
  TCharacterSetItem fresh;
  // The script controls' bytes come from their own writer, so the expected records below pin only
  // the item's layout around them.
  const std::vector<uint8_t> lifeScripts = testsupport::WriteArchive(fresh.lifeTrackerScripts);
  const std::vector<uint8_t> characterScripts = testsupport::WriteArchive(fresh.characterScripts);
  // A new item: empty name and view range 127 are left out; both ids are -1,
  // away from their stored default 0.
  ArchiveChunk expected;
  // The -1 ids have to be written out. A reader fills a missing id with 0, so leaving them out
  // would turn "no resource" into resource 0.
  expected.Int(21, -1).Int(22, -1).Raw(26, testsupport::ByteFixture().Bytes(lifeScripts.data(), lifeScripts.size()));
  expected.Raw(27, testsupport::ByteFixture().Bytes(characterScripts.data(), characterScripts.size()));
  // The behaviour mode's chunk is written even when it is empty; only the name inside it is left
  // out.
  expected.Chunk(28, ArchiveChunk());
  EXPECT_EQ(testsupport::WriteArchive(fresh), expected.Bytes());

  TCharacterSetItem item;
  item.itemName = "GRUNTS";
  item.itemAppearanceId = 2;
  item.itemResourceId = 7;
  item.behaviorMode.modeName = "ATTACK";
  // The view range lives in the character scripts but is stored as the item's own field 29. That
  // is why field 27 below can reuse the bytes taken from a fresh item whose range is 127.
  item.characterScripts.viewRange = 64;
  ArchiveChunk full;
  full.String(20, "GRUNTS").Int(21, 2).Int(22, 7);
  full.Raw(26, testsupport::ByteFixture().Bytes(lifeScripts.data(), lifeScripts.size()));
  full.Raw(27, testsupport::ByteFixture().Bytes(characterScripts.data(), characterScripts.size()));
  full.Chunk(28, ArchiveChunk().String(30, "ATTACK")).Int(29, 64);
  EXPECT_EQ(testsupport::WriteArchive(item), full.Bytes());

  // Reads the hand-laid bytes, not the writer's output, so a mistake shared by writer and reader
  // cannot cancel itself out.
  TCharacterSetItem read;
  ASSERT_TRUE(testsupport::ReadArchive(read, full.Bytes()));
  EXPECT_STREQ(read.itemName.CStr(), "GRUNTS");
  EXPECT_EQ(read.itemAppearanceId, 2);
  EXPECT_EQ(read.itemResourceId, 7);
  EXPECT_STREQ(read.behaviorMode.modeName.CStr(), "ATTACK");
  EXPECT_EQ(read.characterScripts.viewRange, 64);
}

TEST(CharacterSetItemStoredForm, AbsentIdsReadZeroAndAbsentViewRangeReads127) {
  TCharacterSetItem read;
  // Starts away from the default, so finding 127 afterwards proves that the read itself sets the
  // value when the field is absent.
  read.characterScripts.viewRange = 5;
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().String(20, "A").Bytes()));
  EXPECT_EQ(read.itemAppearanceId, 0);
  EXPECT_EQ(read.itemResourceId, 0);
  EXPECT_EQ(read.characterScripts.viewRange, 127);
}

TEST(CharacterSetItemStoredForm, TruncatedRecordsFailWithoutHarm) {
  // This test runs without the fixture, so it registers the item class itself before a list of
  // items is read back.
  RegisterObjectClass<TCharacterSetItem>();
  TCharacterSet set;
  for (int32_t i = 0; i < 2; ++i) {
    TERef made;
    made.Adopt(new TCharacterSetItem);
    made.As<TCharacterSetItem>()->itemName = "GRUNTS";
    set.setItems.Add(made.Get());
  }
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(set);
  // Cuts the record at 0, 3, 6 and so on, always short of its full length. Each read must return
  // and leave no more than the two items that were written.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    TCharacterSet read;
    testsupport::ReadArchive(read, bytes.data(), cut);
    EXPECT_LE(read.setItems.GetCount(), 2);
  }
  // The uncut bytes must give both items back; otherwise the loop above could pass simply because
  // nothing was ever read.
  TCharacterSet whole;
  ASSERT_TRUE(testsupport::ReadArchive(whole, bytes));
  ASSERT_EQ(whole.setItems.GetCount(), 2);
  EXPECT_EQ(whole.setItems.GetItem(1)->GetClassId(), TCharacterSetItem::kClassId);
}

TEST(CharacterSetProperties, EnumeratedInOrderAndViewRangeIsAWord) {
  TCharacterSetItem item;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&item, &list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.emplace_back(list.items[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"Behavior Mode", "LifeTracker Scripts", "Character Scripts", "View Range"}));
  // The property is set on the item but lands in its character scripts, as 33 packed into a
  // property word.
  ASSERT_TRUE(SetObjectProperty(&item, "View Range", PropertyWordFromInt(33)));
  EXPECT_EQ(item.characterScripts.viewRange, 33);
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&item, "Character Scripts", &word));
  // An object property's word is the address of the member inside the item, not of a copy, so it
  // must not be used after the item is gone.
  EXPECT_EQ(reinterpret_cast<TEObject*>(word), &item.characterScripts);
  TCharacterSet set;
  EXPECT_TRUE(GetObjectProperty(&set, "Alias", &word));
  // Behaviour modes belong to the items, so the set that holds them does not answer to that name.
  EXPECT_FALSE(GetObjectProperty(&set, "Behavior Mode", &word));
}

