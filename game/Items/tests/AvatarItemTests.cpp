// The avatar's stored items with the real item classes: what it stores of
// its equipped and carried items, and the items it gets back, spawned from
// the manager's item resources, equipped in the slot of their resource class.
#include <gtest/gtest.h>

#include <vector>

#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Items/ItemClasses.h"
#include "game/Settings/Campaign/Game.h"
#include "base/Resource/ELibrary.h"
#include "game/Settings/System/ResourceManager.h"
#include "render/Models/REModelResource.h"

namespace {

// SetUp registers the first six ids with the manager but not kLater, so a stored 16 stands for an
// id that no resource answers.
enum : int32_t { kSword = 10, kShield = 11, kArmour = 12, kHelmet = 13, kPotion = 14, kBow = 15, kLater = 16 };

// Members are destroyed in reverse order of declaration, so the avatars go before the library, the
// resources and the manager. The model, declared first, outlives every resource that points at it.
class AvatarItems : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    RegisterResourceManagerClasses();
    RegisterItemClassTable();
    managerRef.Adopt(new TResourceManager);
    manager = managerRef.As<TResourceManager>();
    Register<TSwordIR>("SWORD", kSword);
    Register<TShieldIR>("SHIELD", kShield);
    Register<TForgeArmorIR>("ARMOUR", kArmour);
    Register<THelmetIR>("HELMET", kHelmet);
    Register<TPotionIR>("POTION", kPotion);
    Register<TBowIR>("BOW", kBow);
    // The order matters from here on: the avatar resource is registered and given its attached
    // library before NewAvatar binds an avatar to it.
    avatarResource.Adopt(new TAvatarR);
    ASSERT_EQ(manager->RegisterResource(avatarResource.As<TAvatarR>(), "AVATAR", 300), S_OK);
    // The avatar finds the item resources through its resource's library.
    library.Adopt(new TELibrary);
    ASSERT_EQ(library.As<TELibrary>()->AttachToManager(manager), S_OK);
    avatarResource.As<TAvatarR>()->SetLibrary(library.As<TELibrary>());
    avatars.push_back(NewAvatar());
  }
  // The loop also covers avatars that a test pushed itself. Items and resource links are let go
  // while the manager still holds the item resources, and the library link is cut before the
  // library member is destroyed.
  void TearDown() override {
    for (TERef& held : avatars) {
      held.As<TAvatarE>()->items.ClearAll();
      held.As<TAvatarE>()->UnbindResource();
    }
    avatarResource.As<TAvatarR>()->SetLibrary(nullptr);
  }
  // The local reference ends with this call, so the resource lives on through the manager's
  // registration. ASSERT_EQ needs a function returning void, which is why the helper answers
  // nothing.
  template <class T>
  void Register(const char* name, int32_t id) {
    TERef ref;
    ref.Adopt(new T);
    ref.As<TItemR>()->model = &model;
    ASSERT_EQ(manager->RegisterResource(ref.As<TItemR>(), name, id), S_OK);
  }
  // It returns a value, so it can check only with EXPECT; ASSERT would not compile here. The
  // caller has to clear and unbind the avatar later, which TearDown does for those put in avatars.
  TERef NewAvatar() {
    TERef ref;
    ref.Adopt(new TAvatarE);
    auto* avatar = ref.As<TAvatarE>();
    EXPECT_EQ(avatar->BindResource(avatarResource.As<TAvatarR>()), 0);
    avatar->lifeTracker.maximumLife = 40.0f;
    return ref;
  }
  TAvatarE* Avatar(size_t i = 0) { return avatars[i].As<TAvatarE>(); }
  // A new item of the resource, carried by the avatar and equipped when asked.
  TItemE* Give(TAvatarE* avatar, int32_t id, bool equip) {
    TERef item;
    EXPECT_EQ(GetAvatarItemServices().spawn(manager, id, item), 0);
    const int32_t index = avatar->items.AddItem(item.As<TKZEntity>());
    if (equip) avatar->items.EquipItem(index);
    return item.As<TItemE>();
  }
  // Items are told apart by pointer, not by id, and come in list order. With one sword equipped
  // and a second one beside it, the answer is {10} for the second.
  std::vector<int32_t> CarriedIds(TAvatarE* avatar) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < avatar->items.GetEntityCount(); ++i) {
      TKZEntity* item = avatar->items.GetEntity(i);
      bool equipped = false;
      for (int32_t slot = 0; slot < TCItemSlots::kSlotCount; ++slot) equipped |= avatar->items.GetEquipped(slot) == item;
      if (!equipped) ids.push_back(item->GetResource()->GetId());
    }
    return ids;
  }

  TREModelResource model;
  TERef managerRef;
  TResourceManager* manager = nullptr;
  TERef avatarResource;
  TERef library;
  std::vector<TERef> avatars;
};

TEST_F(AvatarItems, StoringKeepsEquippedIdsWithValuesAndEveryOtherCarriedItem) {
  TAvatarE* avatar = Avatar();
  Give(avatar, kSword, true);
  auto* armour = static_cast<TForgeArmorIE*>(Give(avatar, kArmour, true));
  const int32_t values[4] = {4, 3, 2, 1};
  armour->SetItemData(values);
  Give(avatar, kPotion, false);
  Give(avatar, kPotion, false);

  TAvatarData data;
  // An entry left from before shows that storing replaces the list: the count below is 2, not 3.
  data.items.Add(99);
  StoreAvatar(&data, avatar);
  EXPECT_EQ(data.weapon, kSword);
  EXPECT_EQ(data.armour, kArmour);
  EXPECT_EQ(data.shield, -1);
  EXPECT_EQ(data.helmet, -1);
  // Row 2 of itemValues belongs to the armour slot; the four words must arrive in their order, not
  // only as a set.
  EXPECT_EQ(std::vector<int32_t>(data.itemValues[2], data.itemValues[2] + 4), std::vector<int32_t>({4, 3, 2, 1}));
  ASSERT_EQ(data.items.GetCount(), 2);
  EXPECT_EQ(data.items.GetAt(0), kPotion);
  EXPECT_EQ(data.items.GetAt(1), kPotion);

  // A second sword, carried beside the equipped one, is kept too.
  Give(avatar, kSword, false);
  // The same data is stored into again. Two potions and the sword make 3; appending to the
  // previous list would have made 5.
  StoreAvatar(&data, avatar);
  ASSERT_EQ(data.items.GetCount(), 3);
  EXPECT_EQ(data.items.GetAt(2), kSword);
}

TEST_F(AvatarItems, RestoringRecreatesItemsInTheSlotsOfTheirResourceClass) {
  TAvatarE* avatar = Avatar();
  TItemE* oldSword = Give(avatar, kSword, true);
  // The second restore takes the old sword out of the items, and its state is still read after
  // that, so the test holds its own reference.
  const TERef keepOld(oldSword);
  TAvatarData data;
  data.weapon = kShield;  // a weapon id naming a shield: the shield slot
  data.armour = kArmour;
  // Only the first of the armour's values is set, and it has to reach itemData[0] of the newly
  // spawned armour.
  data.itemValues[2][0] = 7;
  data.helmet = 404;  // names no resource: skipped
  data.items.Add(kPotion);
  data.items.Add(kLater);  // likewise
  data.items.Add(kSword);
  RestoreAvatar(&data, avatar);

  TCItems& items = avatar->items;
  ASSERT_NE(items.GetEquipped(TCItems::kSlotShield), nullptr);
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotShield)->GetResource()->GetId(), kShield);
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotWeapon), oldSword) << "the shield replaced nothing in the weapon slot";
  auto* armour = static_cast<TForgeArmorIE*>(items.GetEquipped(TCItems::kSlotArmour));
  ASSERT_NE(armour, nullptr);
  EXPECT_EQ(armour->itemData[0], 7);
  EXPECT_EQ(armour->state, kItemEquipped);
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotHelmet), nullptr);
  // The old sword is still equipped and therefore not listed; the sword seen here is the one made
  // from the stored list. The ids 404 and 16 leave no entry behind.
  EXPECT_EQ(CarriedIds(avatar), std::vector<int32_t>({kPotion, kSword}));
  for (int32_t i = 0; i < items.GetEntityCount(); ++i) EXPECT_EQ(static_cast<TItemE*>(items.GetEntity(i))->carrier, avatar);
  // Carried items are added last and in stored order, so the potion is next to last, just before
  // the sword.
  EXPECT_EQ(static_cast<TItemE*>(items.GetEntity(items.GetEntityCount() - 2))->state, kItemCarried) << "the potion";

  // Replacing: the stored weapon takes the old sword's place; the old one
  // leaves the items, dropped.
  TAvatarData weapon;
  // Only the weapon is named this time, so the weapon slot is the one place where an item has to
  // give way.
  weapon.weapon = kSword;
  RestoreAvatar(&weapon, avatar);
  EXPECT_NE(items.GetEquipped(TCItems::kSlotWeapon), oldSword);
  EXPECT_EQ(items.IndexOfItem(oldSword), -1);
  EXPECT_EQ(oldSword->state, kItemReleased);
}

TEST_F(AvatarItems, AStoredShieldGivesWayToAStoredTwoHandedWeapon) {
  TAvatarData data;
  data.shield = kShield;
  data.weapon = kBow;
  RestoreAvatar(&data, Avatar());
  TCItems& items = Avatar()->items;
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotShield), nullptr);
  ASSERT_NE(items.GetEquipped(TCItems::kSlotWeapon), nullptr);
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotWeapon)->GetResource()->GetId(), kBow);
  // The shield is not lost when the bow takes its place: it stays with the avatar as a carried
  // item.
  EXPECT_EQ(CarriedIds(Avatar()), std::vector<int32_t>({kShield}));
}

TEST_F(AvatarItems, ItemsReachAnotherAvatarThroughTheStoredData) {
  Give(Avatar(), kShield, false);
  // Index 0 is the shield, the first item given. It is forced into its slot because an unforced
  // request for a shield is refused.
  Avatar()->items.SetEquipSlot(TCItems::kSlotShield, 0, true);
  Give(Avatar(), kSword, true);
  Give(Avatar(), kHelmet, true);
  Give(Avatar(), kPotion, false);
  TAvatarData data;
  StoreAvatar(&data, Avatar());

  avatars.push_back(NewAvatar());
  RestoreAvatar(&data, Avatar(1));
  TCItems& items = Avatar(1)->items;
  // Indexed by slot number: 0 shield, 1 weapon, 2 armour, 3 helmet. No armour was given, so slot 2
  // must stay empty and reads as -1.
  const int32_t expected[4] = {kShield, kSword, -1, kHelmet};
  for (int32_t slot = 0; slot < 4; ++slot) {
    TKZEntity* item = items.GetEquipped(slot);
    EXPECT_EQ(item ? item->GetResource()->GetId() : -1, expected[slot]) << slot;
  }
  EXPECT_EQ(CarriedIds(Avatar(1)), std::vector<int32_t>({kPotion}));
}

TEST_F(AvatarItems, RespawnRefreshShowsEquippedItemsInUseAgain) {
  TItemE* sword = Give(Avatar(), kSword, true);
  TItemE* potion = Give(Avatar(), kPotion, false);
  // Only the state changes; the sword keeps its slot. The refresh goes by the slots, so the sword
  // is shown again while the potion, in no slot, stays as it was.
  sword->SetState(kItemCarried);  // put away while carrying something
  RefreshAvatarItems(Avatar());
  EXPECT_EQ(sword->state, kItemEquipped);
  EXPECT_EQ(potion->state, kItemCarried);
}

}  // namespace

namespace {

TEST_F(AvatarItems, ACloneWearsCopiesOfTheWeaponAndHelmet) {
  TAvatarE* avatar = Avatar();
  TItemE* sword = Give(avatar, kSword, true);
  TItemE* helmet = Give(avatar, kHelmet, true);
  Give(avatar, kArmour, true);
  avatar->SetArmorSetIndex(3);

  TERef cloned;
  ASSERT_EQ(avatar->CloneDetached(cloned), 0);
  auto* clone = cloned.As<TAvatarE>();
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->stateFlags & 0x2000000u);
  // The index set on the avatar reaches the clone as its armour kind, although the clone's armour
  // slot is empty.
  EXPECT_EQ(clone->GetArmorKind(), 3);
  TKZEntity* weapon = clone->items.GetEquipped(TCItems::kSlotWeapon);
  TKZEntity* hat = clone->items.GetEquipped(TCItems::kSlotHelmet);
  ASSERT_NE(weapon, nullptr);
  ASSERT_NE(hat, nullptr);
  EXPECT_NE(weapon, sword) << "a copy, not the avatar's own";
  EXPECT_NE(hat, helmet);
  EXPECT_EQ(weapon->GetResource()->GetId(), kSword);
  EXPECT_EQ(hat->GetResource()->GetId(), kHelmet);
  EXPECT_EQ(clone->items.GetEquipped(TCItems::kSlotArmour), nullptr) << "only the weapon and the helmet";
  EXPECT_EQ(avatar->items.GetEquipped(TCItems::kSlotWeapon), sword);
  // The clone is not in avatars, so TearDown does not reach it and the test must clear and unbind
  // it.
  clone->items.ClearAll();
  clone->UnbindResource();
}

}  // namespace
