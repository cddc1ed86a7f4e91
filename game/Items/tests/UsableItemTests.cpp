// Beer, food and equipment pick-ups: the interactions a lying beer offers,
// drinking and eating once, and equipping what a pick-up stands for through
// the character's item container.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/Object/EList.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemReceivers.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/TimedEffectR.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

using testsupport::ArchiveChunk;

namespace {

// A character's items as the container keeps them: the carried list and
// the five equip slots.
struct Container {
  // RemoveItem erases from items but not from held, so a removed item keeps its reference until
  // the whole container is reset. After a removal the indices of the two lists no longer match.
  std::vector<TERef> held;  // the container counts its items
  std::vector<TItemE*> items;
  TItemE* slots[5] = {};
};
// The services are plain functions without a context argument, so they share this one container
// whichever character they are given. SetUp and TearDown both replace it with an empty one.
Container g_items;

// Knows only weapons and helmets. For other items it returns -1, which makes EquipItem refuse
// them.
int32_t SlotOf(TItemE* item) {
  if (item->IsKindOf(TWeaponIE::kClassId)) return kEquipSlotWeapon;
  if (item->IsKindOf(THelmetIE::kClassId)) return kEquipSlotHelmet;
  return -1;
}

TKZEntity* Worn(TKZEntity*, int32_t slot) { return slot >= 0 && slot < 5 ? g_items.slots[slot] : nullptr; }

// Returns the index of the new last item, which is the index EquipItem expects. The cast is
// unchecked, so the entity must be an item.
int32_t AddItem(TKZEntity*, TKZEntity* entity) {
  auto* item = static_cast<TItemE*>(entity);
  item->SetState(kItemCarried);
  g_items.items.push_back(item);
  g_items.held.emplace_back(item);
  return static_cast<int32_t>(g_items.items.size()) - 1;
}

// The index and slot checks come before the first change, so a refusal leaves slots and states as
// they were.
int32_t EquipItem(TKZEntity*, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(g_items.items.size())) return -1;
  TItemE* item = g_items.items[static_cast<size_t>(index)];
  const int32_t slot = SlotOf(item);
  if (slot < 0) return -1;
  // The displaced item only goes back to carried and stays in items. Doing this before the new
  // state is set also lets an item be equipped again in its own slot and still end as equipped.
  if (g_items.slots[slot]) g_items.slots[slot]->SetState(kItemCarried);
  g_items.slots[slot] = item;
  item->SetState(kItemEquipped);
  return 0;
}

// Returns -1 and changes nothing when the entity is not in items, even if a slot holds it.
int32_t RemoveItem(TKZEntity*, TKZEntity* entity) {
  auto it = std::find(g_items.items.begin(), g_items.items.end(), entity);
  if (it == g_items.items.end()) return -1;
  g_items.items.erase(it);
  // An equipped item is in items and in a slot at once, so both must forget it.
  for (TItemE*& slot : g_items.slots)
    if (slot == entity) slot = nullptr;
  static_cast<TItemE*>(entity)->SetState(kItemReleased);
  return 0;
}

class UsableItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterItemClassTable();
    g_items = Container();
    SetWornItemLookup(&Worn);
    TItemContainerServices services;
    services.addItem = &AddItem;
    services.equipItem = &EquipItem;
    services.removeItem = &RemoveItem;
    SetItemContainerServices(services);
    effect = testsupport::Make<testsupport::TimedEffectR>();
  }
  void TearDown() override {
    // The lookup and the services are global, so TearDown clears them along with the container;
    // otherwise later tests would still reach this fixture's functions.
    g_items = Container();
    SetWornItemLookup(nullptr);
    SetItemContainerServices(TItemContainerServices());
  }
  // The caller's ref keeps the entity alive and the returned pointer is only borrowed from it.
  // ASSERT macros need a void function, hence the EXPECT here.
  TItemE* Spawn(TItemR& res, TERef& ref) {
    res.model = &model;
    EXPECT_EQ(res.SpawnEntity(ref), 0);
    return ref.As<TItemE>();
  }
  TCharacterE* Minion() { return minion.As<TCharacterE>(); }
  // A registered item resource of the class that the pick-up's link names.
  template <class Resource>
  void Link(TEquipmentPickupIR& pickup, const char* name) {
    TERef target = testsupport::Make<Resource>();
    target.As<TItemR>()->model = &model;
    // The id is raised before each use, so two links in one test register as 11 and 12. A failed
    // ASSERT leaves only Link, not the test that called it.
    ASSERT_EQ(resources.RegisterResource(target.As<TEResource>(), name, ++nextId), S_OK);
    pickup.equipment.Attach(&pickup, &resources, nullptr);
    pickup.equipment.SetTargetByName(name);
    ASSERT_NE(pickup.equipment.GetResource(), nullptr);
  }
  int32_t nextId = 10;
  TEResourceManager resources;

  TREModelResource model;
  TERef minion = testsupport::Make<TCharacterE>();
  TERef effect;
};

TEST(UsableResources, TimesAndEffectsFollowTheirTables) {
  TBeerIR beer;
  EXPECT_EQ(beer.drunkenTime, 3.0f);
  ASSERT_TRUE(testsupport::ReadArchive(beer, ArchiveChunk().Float(50, 7.5f).Bytes()));
  EXPECT_EQ(beer.drunkenTime, 7.5f);
  TFoodIR food;
  // An archive without fields leaves the default of 3.0 in place.
  ASSERT_TRUE(testsupport::ReadArchive(food, ArchiveChunk().Bytes()));
  EXPECT_EQ(food.fedTime, 3.0f);
  EXPECT_EQ(food.GetEffects(), &food.effects);
  EXPECT_STREQ(food.GetTypeTag(), "Food");
  EXPECT_EQ(food.GetDefaultSignificance(), 2);
}

TEST_F(UsableItemTest, ALyingBeerOffersDrinkingUntilItIsDrunk) {
  TBeerIR res;
  TERef ref;
  auto* beer = static_cast<TBeerIE*>(Spawn(res, ref));
  TEIntList list;
  ASSERT_EQ(beer->ListInteractions(&list), 0);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetItems()[0], 20) << "drinking, not picking up (40)";
  TInteractionQuery query;
  InteractionMatch match;
  ASSERT_EQ(beer->QueryComponentInteraction(&query, &match), 0);
  EXPECT_EQ(static_cast<TItemInteraction*>(match.record)->kind, 20);

  // SlotOf never answers the hand slot, so the tests put hand items there directly instead of
  // going through EquipItem.
  g_items.slots[kEquipSlotHand] = beer;
  // Eating is tried first: the refused attempt must not use up the beer, or the drink that follows
  // would fail.
  EXPECT_FALSE(EatHeldFood(Minion())) << "a beer is not eaten";
  EXPECT_TRUE(DrinkHeldBeer(Minion()));
  // A fresh list, so the count of 0 shows that the refused call added nothing.
  TEIntList after;
  EXPECT_EQ(beer->ListInteractions(&after), -1);
  EXPECT_EQ(after.GetCount(), 0);
  EXPECT_EQ(beer->QueryComponentInteraction(&query, &match), -1);
}

TEST_F(UsableItemTest, FoodEatenTwiceGivesItsEffectsOnce) {
  TFoodIR res;
  res.effects.Add(effect.Get());
  TERef ref;
  TItemE* food = Spawn(res, ref);
  g_items.slots[kEquipSlotHand] = food;
  EXPECT_TRUE(EatHeldFood(Minion()));
  // The one-effect resource must be applied by the first call alone, so the count below is 1 and
  // not 2.
  EXPECT_FALSE(EatHeldFood(Minion()));
  EXPECT_EQ(Minion()->effects.GetCount(), 1);
  // An effect from food names no source.
  EXPECT_EQ(static_cast<TCAbstractEffect*>(Minion()->effects.effects[0].Get())->source.Get(), nullptr);
}

TEST_F(UsableItemTest, APickupEquipsItsItemAndDropsTheOldWeaponOnlyForAWeapon) {
  TAxeIR axeRes;
  TERef axeRef;
  TItemE* axe = Spawn(axeRes, axeRef);
  // AddItem returns 0 here and 1 for the old helmet below, and EquipItem turns those indices into
  // the weapon and helmet slots.
  EquipItem(Minion(), AddItem(Minion(), axe));
  THelmetIR oldHelmetRes;
  TERef oldHelmetRef;
  TItemE* oldHelmet = Spawn(oldHelmetRes, oldHelmetRef);
  EquipItem(Minion(), AddItem(Minion(), oldHelmet));

  // A helmet: the weapon stays, the old helmet stays among the items.
  TEquipmentPickupIR helmetPickup;
  Link<THelmetIR>(helmetPickup, "HELMET");
  TERef p1;
  // The received helmet joins the axe and the old helmet, which makes three items. EquipItem sets
  // the old helmet back to carried.
  ASSERT_EQ(ReceiveEquipment(Minion(), Spawn(helmetPickup, p1)), 0);
  EXPECT_EQ(g_items.slots[kEquipSlotWeapon], axe);
  EXPECT_EQ(oldHelmet->state, kItemCarried);
  EXPECT_EQ(g_items.items.size(), 3u);

  // A sword: equipped, the axe removed.
  TEquipmentPickupIR swordPickup;
  Link<TSwordIR>(swordPickup, "SWORD");
  TERef p2;
  TItemE* pickup = Spawn(swordPickup, p2);
  // The sword makes four items and the removal of the axe brings them back to three. axeRef still
  // holds the axe, so its state can be read afterwards.
  ASSERT_EQ(ReceiveEquipment(Minion(), pickup), 0);
  ASSERT_NE(g_items.slots[kEquipSlotWeapon], nullptr);
  EXPECT_TRUE(g_items.slots[kEquipSlotWeapon]->IsKindOf(TSwordIE::kClassId));
  EXPECT_EQ(axe->state, kItemReleased);
  EXPECT_EQ(std::count(g_items.items.begin(), g_items.items.end(), axe), 0);

  // A second receive makes nothing.
  const size_t held = g_items.items.size();
  EXPECT_EQ(ReceiveEquipment(Minion(), pickup), -1);
  EXPECT_EQ(g_items.items.size(), held);

  // An empty link gives nothing and still marks the pick-up received.
  TEquipmentPickupIR empty;
  TERef p3;
  auto* emptyPickup = static_cast<TEquipmentPickupIE*>(Spawn(empty, p3));
  EXPECT_EQ(ReceiveEquipment(Minion(), emptyPickup), -1);
  EXPECT_EQ(emptyPickup->received, 1);
  // Only the two pick-ups that went through Link were attached to the manager, so only they are
  // detached.
  helmetPickup.equipment.Detach();
  swordPickup.equipment.Detach();
}

TEST_F(UsableItemTest, AWeaponThatCannotBeEquippedKeepsTheOldOne) {
  TAxeIR axeRes;
  TERef axeRef;
  TItemE* axe = Spawn(axeRes, axeRef);
  EquipItem(Minion(), AddItem(Minion(), axe));
  // Copies the services in use and replaces only equipItem, so adding and removing still work on
  // g_items. The axe was equipped before the swap by a direct call.
  TItemContainerServices refusing = GetItemContainerServices();
  refusing.equipItem = [](TKZEntity*, int32_t) { return -1; };
  SetItemContainerServices(refusing);
  TEquipmentPickupIR pickup;
  Link<TSwordIR>(pickup, "SWORD");
  TERef ref;
  // Receiving succeeds even though equipping is refused. The old weapon is given up only once the
  // new one is in its slot, so the axe stays equipped.
  ASSERT_EQ(ReceiveEquipment(Minion(), Spawn(pickup, ref)), 0);
  EXPECT_EQ(g_items.slots[kEquipSlotWeapon], axe);
  EXPECT_EQ(g_items.items.size(), 2u) << "the new sword stays carried";
  // AddItem appends, so the last item is the sword, still in the carried state that AddItem gave
  // it.
  EXPECT_EQ(g_items.items.back()->state, kItemCarried);
  pickup.equipment.Detach();
}

}  // namespace
