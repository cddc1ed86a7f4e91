// Worn shields, armour and helmets reach their wearer's life and defences
// through the values their resources answer; other items answer none.
#include <gtest/gtest.h>

#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Items/ItemClasses.h"

namespace {

class Wearer : public TCharacterE {
 public:
  // Records the kind the wearer is told. It starts at -1, so a call that never came would show.
  void OnHelmetKindChanged(int32_t kind) override { helmetKind = kind; }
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
  shieldKind.resistMod.values[kChannelPhysical] = 0.5f;
  armourKind.resistMod.values[kChannelPhysical] = 0.5f;
  helmetKind.resistMod.values[kChannelPhysical] = 0.5f;
  // Together with the resource's 100, the armour's 40 and the helmet's 10 give the 150 expected
  // below.
  armourKind.maxHitPointsMod = 40.0f;
  armourKind.maxManaMod = 6.0f;
  helmetKind.maxHitPointsMod = 10.0f;
  TShieldIE shield;
  TArmorIE armour;
  TForgeHelmetIE helmet;
  TSwordIE sword;
  RegisterItemClassTable();  // installs the items' answers
  // The items are linked to their resources by hand instead of being spawned; the last line of the
  // test undoes this.
  shield.resource = &shieldKind;
  armour.resource = &armourKind;
  helmet.resource = &helmetKind;
  sword.resource = &swordKind;
  TWornItemModifiers none;
  EXPECT_FALSE(GetWornItemModifiers(&sword, &none)) << "a sword adds nothing worn";

  TCharacterR kind;
  kind.lifeValues.maximumLife = 100.0f;
  Wearer wearer;
  ASSERT_EQ(wearer.BindResource(&kind), 0);
  // The tracker needs the base life values before the update adds the worn items to them.
  wearer.lifeTracker.Bind(&kind.lifeValues);
  // The sword sits among the worn items to show that the update passes over an item without
  // modifiers and goes on to the ones after it.
  TKZEntity* worn[] = {&shield, &sword, &armour, &helmet};
  for (int32_t slot = 0; slot < 4; ++slot) wearer.items.equipSlots.SetItem(slot, worn[slot]);
  wearer.UpdateLifeAndDefenses();
  EXPECT_EQ(wearer.lifeTracker.maximumLife, 150.0f);
  // A plain sum would be 1.5, so the resistance stops at 1.0.
  EXPECT_EQ(wearer.lifeTracker.resists.values[kChannelPhysical], 1.0f) << "three times 0.5 gives 1.0";
  EXPECT_EQ(wearer.manaBonus, 6.0f);
  EXPECT_EQ(wearer.helmetKind, 5) << "the helmet resource's kind: a forge helmet's";

  // The items are locals of this test, so the wearer must let go of them and of its resource
  // before they go out of scope.
  wearer.items.ClearAll();
  wearer.UnbindResource();
  for (TKZEntity* item : std::vector<TKZEntity*>{&shield, &armour, &helmet, &sword}) item->resource = nullptr;
}
