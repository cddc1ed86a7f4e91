/*
 * Registers the item and projectile classes under their class ids, so that objects can be created
 * from an id. The item classes stand in one constant table, which RegisterItemClassTable walks and
 * GetItemClassRows hands out for reading. After the rows come two classes kept outside the table
 * and then the service installers through which other subsystems reach the items. Projectiles have
 * a registration function of their own, which the item registration does not call.
 */
#include "game/Items/ItemClasses.h"

#include "game/Items/ItemSets.h"
#include "game/Items/ItemSpawners.h"
#include "game/Items/LifeForce.h"
#include "game/Items/ProjectileKinds.h"
#include "game/Items/ProjectileResources.h"
#include "game/Items/SkillProjectiles.h"

namespace {

// Ids and creator all come from the class named in the row, so they cannot drift apart. The class
// has to declare kClassId and kBaseClassId and be creatable through TECreateObject.
#define VT_ROW(Class) {Class::kClassId, Class::kBaseClassId, &TECreateObject<Class>}
// The rows are registered from top to bottom. A class added elsewhere in the family needs its own
// row to be registered by the loop and to be seen by callers of GetItemClassRows.
const TItemClassRow kItemClassRows[] = {
    VT_ROW(TItemE),
    VT_ROW(TItemR),
    VT_ROW(TWeaponIE),
    VT_ROW(TWeaponIR),
    VT_ROW(TStrikeSettings),
    VT_ROW(TStrikeAreaSettings),
    VT_ROW(TStrikeIE),
    VT_ROW(TStrikeIR),
    VT_ROW(TSwordIE),
    VT_ROW(TSwordIR),
    VT_ROW(TSwordDoubleIE),
    VT_ROW(TSwordDoubleIR),
    VT_ROW(TForgeSwordDoubleIE),
    VT_ROW(TForgeSwordDoubleIR),
    VT_ROW(TDaggerIE),
    VT_ROW(TDaggerIR),
    VT_ROW(TAxeIE),
    VT_ROW(TAxeIR),
    VT_ROW(TAxeDoubleIE),
    VT_ROW(TAxeDoubleIR),
    VT_ROW(TForgeAxeDoubleIE),
    VT_ROW(TForgeAxeDoubleIR),
    VT_ROW(TBludgeonIE),
    VT_ROW(TBludgeonIR),
    VT_ROW(TBludgeonDoubleIE),
    VT_ROW(TBludgeonDoubleIR),
    VT_ROW(TForgeBludgeonDoubleIE),
    VT_ROW(TForgeBludgeonDoubleIR),
    VT_ROW(TSpearIE),
    VT_ROW(TSpearIR),
    VT_ROW(TRangedIE),
    VT_ROW(TRangedIR),
    VT_ROW(TBowIE),
    VT_ROW(TBowIR),
    VT_ROW(TArmorIE),
    VT_ROW(TArmorIR),
    VT_ROW(TForgeArmorIE),
    VT_ROW(TForgeArmorIR),
    VT_ROW(THelmetIE),
    VT_ROW(THelmetIR),
    VT_ROW(TForgeHelmetIE),
    VT_ROW(TForgeHelmetIR),
    VT_ROW(TForgeLegendaryHelmetIE),
    VT_ROW(TForgeLegendaryHelmetIR),
    VT_ROW(TShieldIE),
    VT_ROW(TShieldIR),
    VT_ROW(TUseIE),
    VT_ROW(TUseIR),
    VT_ROW(TBeerIE),
    VT_ROW(TBeerIR),
    VT_ROW(TFoodIE),
    VT_ROW(TFoodIR),
    VT_ROW(TLifeForceIE),
    VT_ROW(TLifeForceIR),
    VT_ROW(TTreasureIE),
    VT_ROW(TTreasureIR),
    VT_ROW(TExplosiveIE),
    VT_ROW(TExplosiveIR),
    VT_ROW(TEquipmentPickupIE),
    VT_ROW(TEquipmentPickupIR),
    VT_ROW(TPotionIE),
    VT_ROW(TPotionIR),
    VT_ROW(TFlagIE),
    VT_ROW(TFlagIR),
};
#undef VT_ROW

}  // namespace

// The count is optional; with null only the table is returned. The table has static lifetime, so
// the pointer stays valid and the caller must not free it.
const TItemClassRow* GetItemClassRows(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kItemClassRows / sizeof kItemClassRows[0]);
  return kItemClassRows;
}

void RegisterItemClassTable() {
  for (const TItemClassRow& row : kItemClassRows) RegisterObjectClass(row.classId, row.baseClassId, row.creator);
  // The item spawner's link to its item set, created by class id when a map
  // is read.
  RegisterObjectClass<TItemSetLink>();
  // The brown life force's absorbing effect, an effect class of its own.
  RegisterObjectClass<TCAbsorbingBrownEffect>();
  RegisterWeaponServices();
  RegisterCarriedItemServices();
  RegisterItemActionServices();
  RegisterCampaignItemServices();
  InstallSkillProjectileServices();
  // Besides registering classes, this installs the functions that pass a removal or an item pickup
  // on to the spawner concerned.
  RegisterItemSpawnerClasses();
}

// --- The projectile family, in its registration order ------------------------------

void RegisterProjectileClassTable() {
  // These classes have no row table, so GetItemClassRows does not list them.
  RegisterObjectClass<TProjectileR>();
  RegisterObjectClass<TProjectileE>();
  RegisterObjectClass<TArrowPR>();
  RegisterObjectClass<TArrowPE>();
  RegisterObjectClass<TMassivePR>();
  RegisterObjectClass<TMassivePE>();
  RegisterObjectClass<TLurePR>();
  RegisterObjectClass<TLurePE>();
  RegisterObjectClass<TCorruptPR>();
  RegisterObjectClass<TCorruptPE>();
  RegisterObjectClass<TProjectileSpecialEffectsR>();
  RegisterObjectClass<TSuctionPR>();
  RegisterObjectClass<TSuctionPE>();
  RegisterObjectClass<TSuckablePropOLinkR>();
  RegisterObjectClass<TProjectileDeflectionR>();
  RegisterObjectClass<TAnimationStateDataLODR>();
  RegisterObjectClass<TProjectileLinkR>();
}
