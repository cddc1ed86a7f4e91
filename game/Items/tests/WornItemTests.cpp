// Worn shields, armour and helmets reach their wearer's life and defences
// through the values their resources answer; other items answer none.
#include <gtest/gtest.h>

#include <vector>

#include "game/Characters/Character.h"
#include "game/Items/ItemClasses.h"

namespace {

class Wearer : public TCharacterE {
 public:
  TKZEntity* GetEquippedItem(int32_t slot) override { return slot >= 0 && slot < 5 ? slots[slot] : nullptr; }
  void OnHelmetKindChanged(int32_t kind) override { helmetKind = kind; }
  TKZEntity* slots[5] = {};
  int32_t helmetKind = -1;
};

}  // namespace

TEST(WornItems, ShieldArmourAndHelmetResourcesAddToTheirWearer) {
  RegisterEntityClasses();
  RegisterCharacterClasses();
  TShieldIR shieldKind;
  TArmorIR armourKind;
  TForgeHelmetIR helmetKind;  // a forge helmet answers as a helmet
  TSwordIR swordKind;
  EXPECT_EQ(swordKind.GetWornItemValues(), nullptr);
  for (TWornItemValues* worn : {&shieldKind.worn, &armourKind.worn, &helmetKind.worn})
    worn->resistMod.values[kChannelPhysical] = 0.5f;
  armourKind.worn.maxHitPointsMod = 40.0f;
  armourKind.worn.maxManaMod = 6.0f;
  helmetKind.worn.maxHitPointsMod = 10.0f;
  helmetKind.worn.kind = 2;

  TShieldIE shield;
  TArmorIE armour;
  TForgeHelmetIE helmet;
  TSwordIE sword;
  shield.resource = &shieldKind;
  armour.resource = &armourKind;
  helmet.resource = &helmetKind;
  sword.resource = &swordKind;

  TCharacterR kind;
  kind.lifeValues.maximumLife = 100.0f;
  Wearer wearer;
  ASSERT_EQ(wearer.BindResource(&kind), 0);
  wearer.lifeTracker.Bind(&kind.lifeValues);
  wearer.slots[0] = &shield;
  wearer.slots[1] = &sword;
  wearer.slots[2] = &armour;
  wearer.slots[3] = &helmet;
  wearer.UpdateLifeAndDefenses();
  EXPECT_EQ(wearer.lifeTracker.maximumLife, 150.0f);
  EXPECT_EQ(wearer.lifeTracker.resists.values[kChannelPhysical], 1.0f) << "three times 0.5 gives 1.0";
  EXPECT_EQ(wearer.manaBonus, 6.0f);
  EXPECT_EQ(wearer.helmetKind, 2);

  wearer.UnbindResource();
  for (TKZEntity* item : std::vector<TKZEntity*>{&shield, &armour, &helmet, &sword}) item->resource = nullptr;
}
