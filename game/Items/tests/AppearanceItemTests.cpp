// What an appearance's item links give the character that wears it, and the
// title of a kept minion from the items it carries, with the real item
// classes and a resource manager.
#include <gtest/gtest.h>

#include "base/Text/ELocalizedString.h"
#include "game/Characters/Items/AppearanceItems.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Items/ItemClasses.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"
#include "testsupport/MakeObject.h"

namespace {

// Checks how an appearance's four item links turn into equipped items on a character, and how a
// kept minion's title is picked from item and appearance ids. The fixture registers one sword,
// shield, helmet and armour resource in its own manager; a test then links the appearance by name,
// may give the character items of its own, and calls the code under test directly or through the
// character. Characters, appearance and resources are fixture members that refer to each other, so
// they are untied in TearDown before they are destroyed.
class AppearanceItems : public ::testing::Test {
 protected:
  // The classes are registered before the manager and the resources are created. A failed
  // assertion here skips the test body, but TearDown still runs.
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    RegisterResourceManagerClasses();
    RegisterItemClassTable();
    managerRef_.Adopt(new TResourceManager);
    manager_ = managerRef_.As<TResourceManager>();
    // Held by counted references: the manager counts them too.
    swordRef_.Adopt(new TSwordIR);
    shieldRef_.Adopt(new TShieldIR);
    helmetRef_.Adopt(new THelmetIR);
    armourRef_.Adopt(new TArmorIR);
    sword = swordRef_.As<TSwordIR>();
    shield = shieldRef_.As<TShieldIR>();
    helmet = helmetRef_.As<THelmetIR>();
    armour = armourRef_.As<TArmorIR>();
    // Ids follow the order of the list below: sword 500, shield 501, helmet 502, armour 503. The
    // title test uses these numbers directly, so reordering the list changes its cases.
    int32_t id = 500;
    for (auto [ref, name] : {std::pair<TERef*, const char*>{&swordRef_, "Sword"},
                             {&shieldRef_, "Shield"},
                             {&helmetRef_, "Helmet"},
                             {&armourRef_, "Armour"}}) {
      // Item entities are spawned from these resources, and armour without a model refuses to
      // bind, so each resource shares the fixture's single model.
      ref->As<TItemR>()->model = &model;
      ASSERT_EQ(manager_->RegisterResource(ref->As<TItemR>(), name, id++), S_OK);
    }
  }
  // Works from the users down to the used: the characters drop their items, then the test's own
  // references go, then the appearance's links, and the resources leave the manager last.
  void TearDown() override {
    for (TCharacterE* c : {static_cast<TCharacterE*>(&character), static_cast<TCharacterE*>(&avatar)})
      c->items.ClearAll();
    made.clear();
    look.ReleaseLinks();
    for (TERef* ref : {&swordRef_, &shieldRef_, &helmetRef_, &armourRef_}) {
      // The model is a plain member and not a heap object, so the resources let go of it while it
      // still exists.
      ref->As<TItemR>()->model = nullptr;
      manager_->UnregisterResource(ref->As<TItemR>());
    }
  }
  // The appearance's four links at the registered resources.
  void LinkAll() {
    // The names must match those given to RegisterResource in SetUp. Resolving comes last because
    // it looks up the names set so far.
    look.weapon.SetTargetByName("Sword");
    look.shield.SetTargetByName("Shield");
    look.helmet.SetTargetByName("Helmet");
    look.armor.SetTargetByName("Armour");
    look.ResolveLinks(manager_, nullptr);
  }
  // Adds an item without equipping it, so it fills no slot until the test calls SetEquipSlot. The
  // entity is a sword whichever resource is passed. The reference kept in made lets a test still
  // compare the pointer after the character has dropped the item.
  TItemE* Carry(TCharacterE& who, TItemR* resource) {
    made.push_back(testsupport::Make<TSwordIE>());
    auto* item = made.back().As<TItemE>();
    item->resource = resource;
    who.items.AddItem(item);
    return item;
  }

  // Declared first and so destroyed last, after the resources that point to it. For the same
  // reason look stands above the two characters that may refer to it.
  TREModelResource model;
  TERef swordRef_, shieldRef_, helmetRef_, armourRef_;
  TSwordIR* sword = nullptr;
  TShieldIR* shield = nullptr;
  THelmetIR* helmet = nullptr;
  TArmorIR* armour = nullptr;
  TCAppearance look;
  TCharacterE character;
  TAvatarE avatar;
  std::vector<TERef> made;
  TERef managerRef_;
  TResourceManager* manager_ = nullptr;
};

TEST_F(AppearanceItems, ACharacterLosesItsItemsAndWearsTheFourDefaultsEquipped) {
  LinkAll();
  ASSERT_EQ(look.weapon.GetResource(), sword);
  // Carried but not equipped, so its disappearance shows that the whole item list was emptied and
  // not just the weapon slot.
  TItemE* old = Carry(character, sword);
  ASSERT_EQ(EquipAppearanceItems(&look, &character), 0);
  TCItems& items = character.items;
  EXPECT_EQ(items.IndexOfItem(old), -1) << "a plain character's items go first";
  EXPECT_EQ(items.GetEntityCount(), 4);
  // The array order is also the expected spawn order: index i picks both the slot to look up and
  // the position in the item list.
  const std::pair<int32_t, TItemR*> expected[] = {{TCItems::kSlotWeapon, sword},
                                                  {TCItems::kSlotShield, shield},
                                                  {TCItems::kSlotHelmet, helmet},
                                                  {TCItems::kSlotArmour, armour}};
  for (int32_t i = 0; i < 4; ++i) {
    auto [slot, resource] = expected[i];
    auto* item = static_cast<TItemE*>(items.GetEquipped(slot));
    ASSERT_NE(item, nullptr) << slot;
    EXPECT_EQ(item->resource, resource) << slot;
    EXPECT_EQ(item->state, kItemEquipped) << slot << ": a shield is equipped with force";
    EXPECT_EQ(items.GetEntity(i), item) << "spawned weapon, shield, helmet, armour in that order";
    EXPECT_EQ(item->carrier, &character);
  }
  // Back at zero, so every refresh hold taken while equipping was released again.
  EXPECT_EQ(items.refreshDepth, 0);
}

TEST_F(AppearanceItems, TheAvatarKeepsItsItemsAndOnlyEmptySlotsAreFilled) {
  LinkAll();
  TItemE* ownWeapon = Carry(avatar, sword);
  // The weapon has to be equipped before the carried slot is filled, because filling that slot is
  // what puts the weapon away and leaves it in the carried state checked below.
  ASSERT_EQ(avatar.items.SetEquipSlot(TCItems::kSlotWeapon, avatar.items.IndexOfItem(ownWeapon), true), 0);
  TItemE* carriedObject = Carry(avatar, sword);
  ASSERT_EQ(avatar.items.SetEquipSlot(TCItems::kSlotCarried, avatar.items.IndexOfItem(carriedObject), true), 0);
  ASSERT_EQ(ownWeapon->state, kItemCarried) << "put away while carrying";

  ASSERT_EQ(EquipAppearanceItems(&look, &avatar), 0);
  TCItems& items = avatar.items;
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotWeapon), ownWeapon) << "no world, so not passive: the avatar keeps";
  EXPECT_EQ(ownWeapon->state, kItemEquipped) << "shown again";
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotCarried), nullptr);
  EXPECT_EQ(carriedObject->state, kItemCarried);
  EXPECT_NE(items.IndexOfItem(carriedObject), -1) << "still carried";
  // The own weapon still holds the weapon slot, so the appearance's sword is not spawned: 2 own
  // items + 3 new ones = 5.
  EXPECT_EQ(items.GetEntityCount(), 5) << "two kept, shield, helmet and armour added";
  EXPECT_EQ(static_cast<TItemE*>(items.GetEquipped(TCItems::kSlotShield))->resource, shield);
}

// Who keeps what it carries: a minion or the avatar while the world is not
// passive (bit 3 clear); a plain character never, and nobody in a passive
// world.
TEST_F(AppearanceItems, OnlyAMinionOrTheAvatarOutsideAPassiveWorldKeepItsItems) {
  LinkAll();
  TKZWorld world;
  ASSERT_EQ(world.GetEntityManager().Open(&world), S_OK);  // the entities' world
  enum Who { kPlain, kMinion, kAvatar };
  struct Case {
    Who who;
    bool passive;
    bool keeps;
  };
  const Case cases[] = {{kPlain, false, false},  {kPlain, true, false},  {kMinion, false, true},
                        {kMinion, true, false},  {kAvatar, false, true}, {kAvatar, true, false}};
  for (const Case& c : cases) {
    TERef held = c.who == kPlain    ? testsupport::Make<TCharacterE>()
                 : c.who == kMinion ? testsupport::Make<TMinionE>()
                                    : testsupport::Make<TAvatarE>();
    auto* who = held.As<TCharacterE>();
    // Set by hand without adding the character to the world; this is enough for the character to
    // find the world and its passive flag.
    who->manager = &world.GetEntityManager();
    if (c.passive)
      world.SetFlags(TKZWorld::kFlagPassive);
    else
      world.ClearFlags(TKZWorld::kFlagPassive);
    TItemE* own = Carry(*who, sword);
    ASSERT_EQ(EquipAppearanceItems(&look, who), 0);
    EXPECT_EQ(who->items.IndexOfItem(own) != -1, c.keeps) << c.who << " passive " << c.passive;
    // With the own sword kept, the weapon slot is still empty and all four defaults are spawned: 1
    // + 4 = 5. Otherwise only the four remain.
    EXPECT_EQ(who->items.GetEntityCount(), c.keeps ? 5 : 4) << "an unequipped own sword fills no slot";
    // The items go while the character still has its manager, and the pointer is taken back before
    // the character itself is released.
    who->items.ClearAll();
    who->manager = nullptr;
  }
  // The last case leaves the world passive.
  world.ClearFlags(TKZWorld::kFlagPassive);
}

// Applying an appearance gives its items to a character in the world (or
// entering it), as do resetting the stats, a resource swap and a resource
// change; a character outside the world and a clone of the avatar get none.
TEST_F(AppearanceItems, AppearanceSettingsGiveTheItemsOnlyInTheWorld) {
  LinkAll();
  character.appearance = &look;
  character.ApplyAppearance();
  EXPECT_EQ(character.items.GetEntityCount(), 0) << "outside the world";
  // Each flag is tried alone, since either one is enough. It is cleared at the end of the round so
  // that the next round does not pass because of the previous flag.
  for (uint32_t flag : {TKZEntity::kFlagActive, TKZEntity::kFlagEntering}) {
    character.flags |= flag;
    character.ApplyAppearance();
    EXPECT_NE(character.items.GetEquipped(TCItems::kSlotHelmet), nullptr) << flag;
    EXPECT_EQ(character.items.GetEntityCount(), 4) << flag << ": a plain character's items go first";
    // Emptied first, so the four items counted next can only come from ResetStats.
    character.items.ClearAll();
    character.ResetStats();
    EXPECT_EQ(character.items.GetEntityCount(), 4) << flag << ": resetting the stats applies them";
    character.items.ClearAll();
    character.flags &= ~flag;
  }

  // A swap to a resource whose default appearance is this one.
  TERef kindRef;
  kindRef.Adopt(new TCharacterR);
  auto* kind = kindRef.As<TCharacterR>();
  // An id that shows up in appearanceId after the swap. The appearance is the only one in the
  // list, which makes it the default.
  look.id = 7;
  kind->appearances.list.Add(&look);
  // Both world flags are clear by now, so unlike ApplyAppearance the swap hands out the items
  // outside the world too.
  character.SwapResource(kind);
  EXPECT_EQ(character.appearanceId, 7);
  EXPECT_EQ(character.items.GetEntityCount(), 4) << "settings after a swap, in the world or not";
  character.items.ClearAll();

  avatar.appearance = &look;
  avatar.flags |= TKZEntity::kFlagActive | TKZEntity::kFlagCopy;
  avatar.ApplyAppearance();
  EXPECT_EQ(avatar.items.GetEntityCount(), 0) << "a clone keeps what it was copied with";
  avatar.flags &= ~TKZEntity::kFlagCopy;
  avatar.ApplyAppearance();
  EXPECT_EQ(avatar.items.GetEntityCount(), 4);
  avatar.flags &= ~TKZEntity::kFlagActive;
  // The appearance is a fixture member borrowed by the characters and the resource's list, so each
  // of them gives it up before the local resource goes away.
  avatar.appearance.ReleaseRef();
  character.appearance.ReleaseRef();
  character.resource = nullptr;
  kind->appearances.list.Remove(&look);
}

TEST_F(AppearanceItems, LinksWithoutAResolvedResourceGiveNothing) {
  // No link was given a name, so resolving finds no resource. Equipping still succeeds with 0, as
  // it does for a null appearance.
  look.ResolveLinks(manager_, nullptr);
  ASSERT_EQ(EquipAppearanceItems(&look, &character), 0);
  EXPECT_EQ(character.items.GetEntityCount(), 0);
  EXPECT_EQ(EquipAppearanceItems(nullptr, &character), 0);
}

// A kept minion's title: its helmet's "Minion Title", else its weapon's,
// else its appearance's display name; an empty title counts as none.
TEST_F(AppearanceItems, AKeptMinionsTitleComesFromItsHelmetThenWeaponThenAppearance) {
  TERef characterRef;
  characterRef.Adopt(new TCharacterR);
  auto* minion = characterRef.As<TCharacterR>();
  TERef lookRef;
  lookRef.Adopt(new TCAppearance);
  lookRef.As<TCAppearance>()->id = 3;
  lookRef.As<TCAppearance>()->screenName = "APPEARANCE_TITLE";
  minion->appearances.list.Add(lookRef.Get());
  ASSERT_EQ(manager_->RegisterResource(minion, "Minion", 600), S_OK);
  helmet->minionTitle.SetKey("HELMET_TITLE");
  sword->minionTitle.SetKey("SWORD_TITLE");

  TMinionData record;
  record.resourceId = 600;
  record.appearanceId = 3;
  struct Case {
    int32_t helmetId, weaponId;
    const char* helmetTitle;
    const char* expected;
  };
  // With ids 501 and 503 the record names the shield and the armour, which exist but are neither
  // helmet nor weapon; 999 and 998 are not registered. Both pairs fall through to the appearance.
  // In the third case the helmet 502 is found, but its empty title passes the choice on to sword
  // 500.
  const Case cases[] = {
      {502, 500, "HELMET_TITLE", "HELMET_TITLE"}, {-1, 500, "HELMET_TITLE", "SWORD_TITLE"},
      {502, 500, "", "SWORD_TITLE"},              {-1, -1, "", "APPEARANCE_TITLE"},
      {501, 503, "", "APPEARANCE_TITLE"},         {999, 998, "", "APPEARANCE_TITLE"},
  };
  for (const Case& c : cases) {
    record.helmetId = c.helmetId;
    record.weaponId = c.weaponId;
    helmet->minionTitle.SetKey(c.helmetTitle);
    TELocalizedString title;
    ASSERT_TRUE(record.GetTitleFrom(manager_, &title)) << c.helmetId << " " << c.weaponId;
    EXPECT_STREQ(title.GetKey().CStr(), c.expected) << c.helmetId << " " << c.weaponId;
  }
  record.helmetId = record.weaponId = -1;
  // The minion's only appearance has id 3, so 9 matches nothing. With no item ids either there is
  // no source left, and the caller's string must stay as it was.
  record.appearanceId = 9;
  TELocalizedString untouched = TELocalizedString::FromKey("KEEP");
  EXPECT_FALSE(record.GetTitleFrom(manager_, &untouched));
  EXPECT_STREQ(untouched.GetKey().CStr(), "KEEP");
  // TearDown unregisters only the four items, so this resource is removed here.
  manager_->UnregisterResource(minion);
}

}  // namespace
