// What the item actions ask of real items once the item family is
// registered: slots, busy items, power levels, champion marks, the
// resource a fresh item comes from and the tint.
#include <gtest/gtest.h>

#include "base/Resource/EResourceManager.h"
#include "game/Entity/Values/ItemActionServices.h"
#include "game/Items/ItemClasses.h"
#include "render/Models/REModelResource.h"
#include "testsupport/MakeObject.h"

namespace {

// Registration runs before each test because the operations table the tests fetch is filled in
// once the item family is registered. The model and the resource manager are members, so they
// outlive whatever a test body spawns.
class ItemActionServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterItemClassTable(); }
  TItemE* Spawn(TItemR& res, TERef& ref) {
    // An item refuses to bind to a resource without a model, so each kind gets the shared empty
    // one first.
    res.model = &model;
    EXPECT_EQ(res.SpawnEntity(ref), 0);
    return ref.As<TItemE>();
  }
  TREModelResource model;
  TEResourceManager resources;
};

TEST_F(ItemActionServiceTest, SlotsPowerLevelsChampionsAndBusyItems) {
  const TItemActionOperations& ops = GetItemActionOperations();
  ASSERT_TRUE(ops.equipSlot && ops.isBusy && ops.powerLevel && ops.isChampion && ops.setTint && ops.drinkHeld &&
              ops.eatHeld && ops.giveToPlayer && ops.spawnResourceOf);
  // The kinds are declared before the references, so the references are released first, while the
  // resources behind the items still exist.
  TShieldIR shieldKind;
  TStrikeIR swordKind;
  THelmetIR helmetKind;
  TBeerIR beerKind;
  swordKind.powerLevel = 5;
  helmetKind.championItem = 1;
  TERef shield, sword, helmet, beer;
  struct Case {
    TItemE* item;
    int32_t slot;
  };
  for (const Case c : {Case{Spawn(shieldKind, shield), 0}, Case{Spawn(swordKind, sword), 1},
                       Case{Spawn(helmetKind, helmet), 3}, Case{Spawn(beerKind, beer), 4}})
    EXPECT_EQ(ops.equipSlot(c.item), c.slot) << c.item->GetClassName();
  EXPECT_EQ(ops.powerLevel(sword.As<TItemE>()), 5);
  EXPECT_EQ(ops.powerLevel(shield.As<TItemE>()), 0);
  EXPECT_TRUE(ops.isChampion(helmet.As<TItemE>()));
  EXPECT_FALSE(ops.isChampion(sword.As<TItemE>()));

  // Two separate flags make an item busy: inUse on a usable item and removePending on any item
  // here. The beer is asked before and after, so the change is what is seen.
  EXPECT_FALSE(ops.isBusy(beer.As<TItemE>()));
  beer.As<TUseIE>()->inUse = 1;
  EXPECT_TRUE(ops.isBusy(beer.As<TItemE>())) << "a beer being drunk";
  sword.As<TItemE>()->removePending = 1;
  EXPECT_TRUE(ops.isBusy(sword.As<TItemE>())) << "about to leave the world";

  // The first number lands in the fourth tint component; the second is not checked here.
  ops.setTint(helmet.As<TItemE>(), 0.25f, 1.0f);
  EXPECT_EQ(helmet.As<TItemE>()->tint[3], 0.25f);
}

TEST_F(ItemActionServiceTest, AFreshItemComesFromTheMinionPickupVariantWhenSet) {
  const TItemActionOperations& ops = GetItemActionOperations();
  TERef plain = testsupport::Make<TStrikeIR>();
  TERef variant = testsupport::Make<TStrikeIR>();
  ASSERT_EQ(resources.RegisterResource(variant.As<TEResource>(), "[SYSTEM]VARIANT\\1", 1), S_OK);
  EXPECT_EQ(ops.spawnResourceOf(plain.As<TEResource>()), plain.As<TKZEntityResource>()) << "unset: itself";
  auto* item = plain.As<TItemR>();
  // The link gets its owner and manager before the name, so that the name has a manager to be
  // looked up in.
  item->minionPickupVariant.Attach(item, &resources, nullptr);
  item->minionPickupVariant.SetTargetByName("[SYSTEM]VARIANT\\1");
  ASSERT_NE(item->minionPickupVariant.GetResource(), nullptr);
  EXPECT_EQ(ops.spawnResourceOf(item), variant.As<TKZEntityResource>());
  EXPECT_EQ(ops.spawnResourceOf(nullptr), nullptr);
  TERef other = testsupport::Make<TREModelResource>();
  EXPECT_EQ(ops.spawnResourceOf(other.As<TEResource>()), nullptr) << "not an item resource";
  // The link lets go before the manager drops the variant it points to.
  item->minionPickupVariant.Detach();
  resources.UnregisterResource(variant.As<TEResource>());
}

}  // namespace
