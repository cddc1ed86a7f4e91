// The character settings: table, the wall sine kept by set and by resolving,
// and the interaction lists attached to the manager with the system pack.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/Settings/System/CharacterSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Settings/System/tests/SettingsTableCheck.h"
#include "testsupport/ArchiveIO.h"

namespace {

class CharacterSettings : public ::testing::Test {
 protected:
  // Runs before each test, so the same classes are registered repeatedly when the tests share a
  // process.
  void SetUp() override {
    RegisterResourceManagerClasses();
    RegisterCharacterSettingsClasses();
    RegisterObjectClass<TInteractionType>();
    RegisterObjectClass<TInteractionTypeList>();
    RegisterObjectClass<TInteractionTypeSet>();
    RegisterObjectClass<TInteractionTypeSetList>();
    RegisterObjectClass<TInteractionTypeSetItem>();
    RegisterObjectClass<TInteractionTypeSetItemList>();
  }
  // The lookup is set through a free function and would outlast the fixture; clearing it keeps one
  // test's lookup from reaching the next.
  void TearDown() override { SetInteractionTypeListLookup(nullptr); }
};

// Sets a float by its property name and returns what the object then reports, so callers see the
// value after clamping. A refused set fails the test under that name but does not stop it.
float SetFloat(TEObject& object, const char* name, float v) {
  EXPECT_TRUE(SetObjectProperty(&object, name, PropertyWordFromFloat(v))) << name;
  uintptr_t word = 0;
  GetObjectProperty(&object, name, &word);
  return FloatFromPropertyWord(word);
}

TEST_F(CharacterSettings, TablesDriveNamesClampsAndArchives) {
  settingstest::CheckSettingsTable([] { return std::make_unique<TCharacterRS>(); }, TCharacterRS::kFields,
                                   {"Death Fade Moment (>=0.0 Sec)", "Death Fade Duration (>=0.0 Sec)",
                                    "Pulse Radius Moving (0.0-3.0m)", "Pulse Radius Stationary (0.0-3.0m)",
                                    "Pulse Distance (>=0.0m)", "Combat Idle Range (>=0.0m)", "Hop Distance Threshold",
                                    "Wall Angle Threshold", "Interactions"});
  settingstest::CheckSettingsTable([] { return std::make_unique<TCharacterRSInteraction>(); },
                                   TCharacterRSInteraction::kFields, {"Interaction Types", "Interaction Type Sets"});
  TCharacterRS settings;
  EXPECT_STREQ(settings.GetDisplayName().CStr(), "Characters");
  // 4.0 lies above the limit of 3.0 that the name states, so the limit itself comes back.
  EXPECT_EQ(SetFloat(settings, "Pulse Radius Moving (0.0-3.0m)", 4.0f), 3.0f);
}

TEST_F(CharacterSettings, WallSineFollowsSetsAndResolving) {
  TCharacterRS settings;
  EXPECT_TRUE(std::isinf(settings.wallSine));
  // 120 is clamped to 90 degrees, and the sine is taken from the clamped angle, giving 1; likewise
  // -5 becomes 0 and gives 0.
  EXPECT_EQ(SetFloat(settings, "Wall Angle Threshold", 120.0f), 90.0f);
  EXPECT_EQ(settings.wallSine, 1.0f);
  EXPECT_EQ(SetFloat(settings, "Wall Angle Threshold", -5.0f), 0.0f);
  EXPECT_EQ(settings.wallSine, 0.0f);

  // Read from an archive: +infinity until the links are resolved.
  settings.wallAngleThreshold = 30.0f;
  // A fresh object is needed, because the sets above have already given the first one a finite
  // sine.
  TCharacterRS read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(settings)));
  EXPECT_EQ(read.wallAngleThreshold, 30.0f);
  EXPECT_TRUE(std::isinf(read.wallSine));
  // No manager is needed for the sine, and the interaction lists are empty here.
  read.ResolveLinks(nullptr);
  // The sine of 30 degrees is 0.5; the tolerance allows for float rounding.
  EXPECT_NEAR(read.wallSine, 0.5f, 1e-6f);
  read.ReleaseLinks();
}

TEST_F(CharacterSettings, ThePackAttachesTheInteractionListsToTheManager) {
  TERef managerRef;
  managerRef.Adopt(new TResourceManager);
  auto* manager = managerRef.As<TResourceManager>();
  TERef packRef;
  ASSERT_EQ(manager->CreateSystemPack(packRef), 0);
  // This refers into the pack, so it may be used only until the pack is unloaded at the end.
  TCharacterRS& settings = manager->GetSystemPack()->GetCharacterSettings();
  for (int32_t i = 0; i < 3; ++i) {
    TERef type;
    settings.interaction.types.CreateItem(type);
    ASSERT_GE(settings.interaction.types.AddItem(type.As<TInteractionType>()), 0);
  }
  TERef set;
  settings.interaction.typeSets.CreateItem(set);
  auto* typeSet = set.As<TInteractionTypeSet>();
  TERef item;
  typeSet->items.CreateItem(item);
  auto* setItem = item.As<TInteractionTypeSetItem>();
  // Only the id of the second type is stored; the pointer to it is expected to be filled in once
  // the pack is locked.
  setItem->interactionType.id = static_cast<TInteractionType*>(settings.interaction.types.GetItem(1))->id;
  typeSet->items.AddItem(setItem);
  settings.interaction.typeSets.AddItem(typeSet);

  TSystemResourcePack* pack = manager->GetSystemPack();
  ASSERT_GE(manager->AddPack(pack), 0);
  // Adding the pack may already have locked it. Locking only when bit 0 is clear avoids a second
  // lock, which the single Unlock below would not balance.
  if (!(pack->GetLockBits() & 1u)) {
    ASSERT_EQ(pack->Lock(), 0);
  }
  // The first type outranks every later one; the set item names its type.
  EXPECT_EQ(static_cast<TInteractionType*>(settings.interaction.types.GetItem(0))->index, 0);
  EXPECT_EQ(static_cast<TInteractionType*>(settings.interaction.types.GetItem(2))->index, 2);
  EXPECT_EQ(setItem->interactionType.target, settings.interaction.types.GetItem(1));
  // No angle was set in this test, so the sine must come from the starting threshold of 45
  // degrees.
  EXPECT_EQ(settings.wallSine, TCharacterRS::WallSine(45.0f));
  ASSERT_EQ(pack->Unlock(), 0);
  // Unlocking must clear the pointer that locking filled in, while the item itself is still held
  // by its reference.
  EXPECT_EQ(setItem->interactionType.target, nullptr);
  manager->UnloadSystemPack();
}

}  // namespace
