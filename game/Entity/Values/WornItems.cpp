/*
 * Passes questions about worn and carried items to callbacks held in three globals, so callers
 * need not know the item classes. Slot questions first find the item through the lookup and then
 * hand it to an operation. Each wrapper checks its callback before calling, so a partly filled
 * operations record works and the wrapper answers its default. Installing a record copies it over
 * the previous one whole, which also clears callbacks the new one leaves null.
 */
#include "game/Entity/Values/WornItems.h"

#include "base/System/EHooks.h"

namespace {

TWornItemLookup g_lookup = nullptr;
TWornItemOperations g_operations;
TCarriedItemOperations g_carried;

}  // namespace

void SetWornItemLookup(TWornItemLookup lookup) { g_lookup = lookup; }
VT_HOOK("SetWornItemLookup", g_lookup != nullptr)
TWornItemLookup GetWornItemLookup() { return g_lookup; }
void SetCarriedItemOperations(const TCarriedItemOperations& operations) { g_carried = operations; }
// The reference is to the global itself, so a later install changes what a holder of it sees.
const TCarriedItemOperations& GetCarriedItemOperations() { return g_carried; }

int32_t GetCarriedItemState(TKZEntity* item) { return item && g_carried.getState ? g_carried.getState(item) : 0; }

void SetCarriedItemState(TKZEntity* item, int32_t state) {
  if (item && g_carried.setState) g_carried.setState(item, state);
}

// Type 4 is the "anything else" type, so a null item is never taken for a weapon, armour or
// helmet.
int32_t GetCarriedItemType(TKZEntity* item) { return item && g_carried.getItemType ? g_carried.getItemType(item) : 4; }

int32_t GetCarriedWeaponKind(TKZEntity* item) {
  return item && g_carried.getWeaponKind ? g_carried.getWeaponKind(item) : 0;
}

void SetWornItemOperations(const TWornItemOperations& operations) { g_operations = operations; }

TKZEntity* GetWornItem(TKZEntity* character, int32_t slot) {
  return character && g_lookup ? g_lookup(character, slot) : nullptr;
}

bool GetWornItemModifiers(TKZEntity* item, TWornItemModifiers* out) {
  // The output pointer is passed on unchecked; the installed callback receives whatever the caller
  // gave.
  return item && g_operations.modifiers && g_operations.modifiers(item, out);
}

// Either output may be null. Totals are built locally and written at the end, so a character with
// nothing worn gets the defaults rather than stale values.
void ApplyWornDefenses(TKZEntity* character, TDamageResists* resists, TWornDefenses* out) {
  TWornDefenses totals;
  const int32_t slots[] = {kEquipSlotShield, kEquipSlotArmour, kEquipSlotHelmet};
  for (int32_t slot : slots) {
    TKZEntity* item = GetWornItem(character, slot);
    TWornItemModifiers mods;
    // An empty slot arrives here as a null item, which answers false and is skipped.
    if (!GetWornItemModifiers(item, &mods)) continue;
    if (resists && mods.resistMod)
      for (int32_t i = 0; i < kDamageChannelCount; ++i) {
        const float sum = resists->values[i] + mods.resistMod->values[i];
        // The cap applies after each item, so order matters: 0.75 plus a shield's 0.5 becomes 1.0,
        // and armour of -0.25 then leaves 0.75, not 1.0.
        resists->values[i] = sum > 1.0f ? 1.0f : sum;
      }
    // A shield contributes resists only; whatever else its modifiers hold is ignored.
    if (slot == kEquipSlotShield) continue;
    totals.maxHitPointsMod += mods.maxHitPointsMod;
    if (slot == kEquipSlotArmour) {
      totals.regenRateMod += mods.regenRateMod;
      // Plain assignment is enough here because the armour slot is visited once.
      totals.manaBonus = mods.maxManaMod;
      totals.armourType = mods.armourType;
    } else {
      totals.maxMinionsBonus = mods.maxMinionsBonus;
    }
  }
  if (out) *out = totals;
}

int32_t WeaponStrikeHit(TKZEntity* striker, TKZEntity* victim, int32_t attackType, float damage) {
  TKZEntity* weapon = GetWornItem(striker, kEquipSlotWeapon);
  // -1 also covers a held weapon when no strike callback is installed.
  if (!weapon || !g_operations.onStrikeHit) return -1;
  return g_operations.onStrikeHit(weapon, victim, attackType, damage);
}

int32_t WeaponAreaStrike(TKZEntity* striker, int32_t attackType) {
  TKZEntity* weapon = GetWornItem(striker, kEquipSlotWeapon);
  if (!weapon || !g_operations.onAreaStrike) return -1;
  return g_operations.onAreaStrike(weapon, attackType);
}

bool GetWeaponStrikeModifiers(TKZEntity* striker, int32_t attackType, TWeaponStrikeModifiers* out) {
  TKZEntity* weapon = GetWornItem(striker, kEquipSlotWeapon);
  // Failing here leaves the output untouched. Past this point it is reset to defaults first, so a
  // callback that fills only some fields leaves no old values behind.
  if (!weapon || !out || !g_operations.strikeModifiers) return false;
  *out = TWeaponStrikeModifiers{};
  return g_operations.strikeModifiers(weapon, attackType, out);
}

bool GetHeldStrikeWeaponLength(TKZEntity* character, float* out) {
  TKZEntity* weapon = GetWornItem(character, kEquipSlotWeapon);
  return weapon && out && g_operations.strikeWeaponLength && g_operations.strikeWeaponLength(weapon, out);
}

void SetWeaponSwinging(TKZEntity* striker, bool swinging) {
  TKZEntity* weapon = GetWornItem(striker, kEquipSlotWeapon);
  if (weapon && g_operations.setSwinging) g_operations.setSwinging(weapon, swinging);
}

int32_t GiveArmourEffectsToAttacker(TKZEntity* wearer, TKZEntity* attacker, float damage) {
  // The negated test also turns away NaN damage. Unlike the weapon calls, failure answers 0,
  // because the result is a count of effects.
  if (!(damage > 0.0f) || !attacker) return 0;
  TKZEntity* armour = GetWornItem(wearer, kEquipSlotArmour);
  if (!armour || !g_operations.giveArmourEffects) return 0;
  return g_operations.giveArmourEffects(armour, wearer, attacker);
}
