// The weapon kinds the item resources answer.
#include <gtest/gtest.h>

#include "game/Items/WeaponResources.h"

TEST(WeaponResources, KindsOfTheNineWeaponsAndNothingElse) {
  TSwordIR sword;
  TSwordDoubleIR swordDouble;
  TAxeIR axe;
  TAxeDoubleIR axeDouble;
  TSpearIR spear;
  TBowIR bow;
  TBludgeonIR bludgeon;
  TBludgeonDoubleIR bludgeonDouble;
  TDaggerIR dagger;
  // The order is the expectation: the entry at index i must have kind i + 1, so the spear at index
  // 4 answers 5.
  const TEObject* weapons[] = {&sword, &swordDouble, &axe, &axeDouble, &spear, &bow, &bludgeon, &bludgeonDouble, &dagger};
  for (int32_t kind = 1; kind <= 9; ++kind) EXPECT_EQ(WeaponKindOf(weapons[kind - 1]), kind);
  // The shared strike base, a plain item, a resource that is no item and null all answer 0.
  TItemR plain;
  TStrikeIR strike;
  TLocalEntityResource other;
  EXPECT_EQ(WeaponKindOf(&plain), 0);
  EXPECT_EQ(WeaponKindOf(&strike), 0);
  EXPECT_EQ(WeaponKindOf(&other), 0);
  EXPECT_EQ(WeaponKindOf(nullptr), 0);
  EXPECT_TRUE(bow.IsKindOf(TRangedIR::kClassId));
  EXPECT_TRUE(dagger.IsKindOf(TWeaponIR::kClassId));
}
