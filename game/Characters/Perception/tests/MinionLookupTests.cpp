// The game resource manager's minion lookups over character resources and
// their appearances, as the character code answers them.
#include <gtest/gtest.h>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/ResourceManager.h"
#include "base/Text/ELocalizedString.h"
#include "kz/Entity/KZEntity.h"

namespace {

// Each test gets its own manager, empty until the test registers resources, so one test's
// characters can't be found by another's lookups.
class MinionLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    RegisterResourceManagerClasses();
    managerRef_.Adopt(new TResourceManager);
    manager_ = managerRef_.As<TResourceManager>();
  }
  // A character resource registered with the manager, with appearances.
  TCharacterR* AddCharacter(const char* name, const char* secondName,
                            std::initializer_list<std::pair<int32_t, const char*>> appearances) {
    // This reference ends with the function, so the raw pointer handed back relies on the
    // manager's registration to keep the character alive. Callers borrow it and must not release
    // it.
    TERef ref;
    ref.Adopt(new TCharacterR);
    auto* character = ref.As<TCharacterR>();
    character->SetSecondName(secondName);
    for (const auto& [id, appearanceName] : appearances) {
      TERef appearance;
      appearance.Adopt(new TCAppearance);
      appearance.As<TCAppearance>()->id = id;
      appearance.As<TCAppearance>()->name = appearanceName;
      character->appearances.list.Add(appearance.Get());
    }
    // Ids run 100, 101, 102 in order of registration within a test. The check is an EXPECT because
    // gtest's ASSERT macros can't be used in a function that returns a value.
    EXPECT_EQ(manager_->RegisterResource(character, name, nextId_++), S_OK);
    return character;
  }

  TERef managerRef_;
  TResourceManager* manager_ = nullptr;
  int32_t nextId_ = 100;
};

TEST_F(MinionLookup, AppearancesAreFoundFromTheEndByExactName) {
  TERef ref;
  ref.Adopt(new TCharacterR);
  auto* character = ref.As<TCharacterR>();
  for (auto [id, name] : {std::pair<int32_t, const char*>{1, "Lvl1"}, {2, "Lvl2"}, {3, "Lvl1"}}) {
    TERef appearance;
    appearance.Adopt(new TCAppearance);
    appearance.As<TCAppearance>()->id = id;
    appearance.As<TCAppearance>()->name = name;
    character->appearances.list.Add(appearance.Get());
  }
  // The result is a position, not an id: "Lvl1" stands at positions 0 and 2, and the later one
  // wins, whose id is 3.
  EXPECT_EQ(character->FindAppearanceByName("Lvl1"), 2);
  EXPECT_EQ(character->FindAppearanceByName("lvl1"), -1);
  EXPECT_EQ(character->FindAppearanceByName(nullptr), -1);
  // This lookup goes by id and gives the appearance itself: id 2 sits at position 1. An unknown id
  // gives null rather than an index of -1.
  EXPECT_EQ(character->FindAppearance(2)->id, 2);
  EXPECT_EQ(character->FindAppearance(9), nullptr);
}

TEST_F(MinionLookup, CharacterListCollectsCharacterKindsOnly) {
  TCharacterListR& list = manager_->GetCharacters();
  EXPECT_TRUE(list.IsKindOf(TLocalEntityListResource::kClassId));
  EXPECT_TRUE(list.IsKindOf(TKZEntityResourceList::kClassId));
  EXPECT_TRUE(list.IsKindOf(TREResourceList::kClassId));
  EXPECT_TRUE(list.IsKindOf(TEResourceList::kClassId));
  EXPECT_TRUE(list.IsKindOf(TEObjectList::kClassId));
  EXPECT_TRUE(list.IsKindOf(TEObject::kClassId));
  // The class name is matched without regard to case, unlike appearance names.
  EXPECT_TRUE(list.IsKindOfName("tcharacterlistr"));
  EXPECT_FALSE(list.IsKindOfName(nullptr));
  EXPECT_EQ(list.GetItemClassId(), TCharacterR::kClassId);
  EXPECT_TRUE(list.AcceptsClass(TCharacterR::kClassId));
  EXPECT_FALSE(list.AcceptsClass(TLocalEntityResource::kClassId));

  AddCharacter("minion", "Red Minion", {});
  TERef block;
  block.Adopt(new TLocalEntityResource);
  // Registration succeeds although neither list counted below takes the resource in; id 500 keeps
  // clear of the ids handed out from 100.
  ASSERT_EQ(manager_->RegisterResource(static_cast<TEResource*>(block.Get()), "block", 500), S_OK);
  // The list was fetched before anything was registered, so the count also shows that the
  // reference follows later registrations.
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(manager_->GetBlocks().GetCount(), 0);
}

TEST_F(MinionLookup, MinionsOfEachColourComeFromTheirLastResource) {
  AddCharacter("red1", "Red Minion", {{5, "Red Minion - Lvl1"}});
  // Both red resources have an appearance of the same name, so the id tells which resource
  // answered: 5 for the first, 7 for this one.
  TCharacterR* second = AddCharacter("red2", "red minion", {{7, "Red Minion - Lvl1"}, {8, "Red Minion - Lvl2"}});
  AddCharacter("green", "Green Minion", {{9, "green minion - lvl1"}});

  TERef character, appearance;
  EXPECT_EQ(manager_->FindCharacterAppearance("Red Minion", "Red Minion - Lvl1", character, appearance), 0);
  EXPECT_EQ(character.Get(), second);  // the last, second names ignoring case
  EXPECT_EQ(appearance.As<TCAppearance>()->id, 7);
  // Appearance names compare exactly.
  EXPECT_EQ(manager_->FindCharacterAppearance("Green Minion", "Green Minion - Lvl1", character, appearance), -1);
  // A failed lookup can still fill the character: the resource was found and only its appearance
  // was not. The appearance reference, which held id 7 from the call before, is emptied.
  EXPECT_NE(character.Get(), nullptr);
  EXPECT_EQ(appearance.Get(), nullptr);

  TERef spawned;
  ASSERT_EQ(manager_->CreateMinionOfType(TMinionData::kRed, spawned), 0);
  auto* minion = spawned.As<TCharacterE>();
  ASSERT_NE(minion, nullptr);
  EXPECT_EQ(minion->appearance.As<TCAppearance>()->id, 7);

  TERef record;
  ASSERT_EQ(manager_->CreateMinionData(42, record, TMinionData::kRed), 0);
  auto* data = record.As<TMinionData>();
  ASSERT_NE(data, nullptr);
  // The record refers to its resource and appearance by id, here 101 and 7, which is what the
  // title lookup later starts from.
  EXPECT_EQ(data->resourceId, second->GetId());
  EXPECT_EQ(data->appearanceId, 7);
  EXPECT_EQ(data->minionType, TMinionData::kRed);
  EXPECT_EQ(data->nameIndex, 42);
  EXPECT_EQ(data->level, 1);
  EXPECT_EQ(data->weaponId, -1);
  EXPECT_EQ(data->deathCauseId, -1);

  // Other types, and colours whose resource or appearance is missing, fail
  // without touching the reference.
  for (int32_t type : {3, 0, 16, TMinionData::kGreen, TMinionData::kBlue}) {
    // One reference starts out holding the minion and the other empty, so a failing call that
    // cleared or filled its output would show. Green fails here because its only appearance is
    // spelt in lower case, blue because no resource was added for it.
    TERef untouched(spawned.Get());
    EXPECT_EQ(manager_->CreateMinionOfType(type, untouched), -1) << type;
    EXPECT_EQ(untouched.Get(), spawned.Get());
    TERef none;
    EXPECT_EQ(manager_->CreateMinionData(1, none, type), -1) << type;
    EXPECT_EQ(none.Get(), nullptr);
  }
}

}  // namespace

TEST_F(MinionLookup, AKeptMinionsTitleIsItsAppearancesDisplayName) {
  TCharacterR* character = AddCharacter("[SYSTEM]CHAR\\1", "Brown Minion", {{1, "Lvl1"}, {2, "Lvl2"}});
  // Only appearance 2 gets a display name; appearance 1 stays without one for the first failing
  // case below.
  character->FindAppearance(2)->screenName = "MINION_TITLE_LVL2";
  TMinionData record;
  record.resourceId = character->GetId();
  record.appearanceId = 2;
  TELocalizedString title;
  // The record holds only ids, so the title is reached through the manager: resource id, then
  // appearance id 2, then that appearance's screen name as the text key.
  ASSERT_TRUE(record.GetTitleFrom(manager_, &title));
  EXPECT_STREQ(title.GetKey().CStr(), "MINION_TITLE_LVL2");
  EXPECT_TRUE(title.IsResolved()) << "the key is translated";

  // No display name, no appearance, no resource: nothing written.
  TELocalizedString untouched = TELocalizedString::FromKey("KEEP");
  record.appearanceId = 1;
  EXPECT_FALSE(record.GetTitleFrom(manager_, &untouched));
  record.appearanceId = 7;
  EXPECT_FALSE(record.GetTitleFrom(manager_, &untouched));
  record.resourceId = 9999;
  // Back to the appearance that has a display name, so the unknown resource id alone makes this
  // call fail.
  record.appearanceId = 2;
  EXPECT_FALSE(record.GetTitleFrom(manager_, &untouched));
  // One check after the three failures is enough, since a write by any of them would have replaced
  // the key.
  EXPECT_STREQ(untouched.GetKey().CStr(), "KEEP");
}
