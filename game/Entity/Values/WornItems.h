// What characters and their actions ask of the items they wear and hold:
// the item in an equip slot (answered by the character's item container),
// the defensive modifiers of shields, armour and helmets, the weapon's hooks
// when a strike lands and the armour's effects on an attacker (answered by
// the items). The items sit above the characters and actions, so both sides
// meet here through installed operations; without them every slot is empty.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "game/Entity/Values/Damage.h"

class TKZEntity;
class TREModelResource;

// Equip slots.
constexpr int32_t kEquipSlotShield = 0;
constexpr int32_t kEquipSlotWeapon = 1;
constexpr int32_t kEquipSlotArmour = 2;
constexpr int32_t kEquipSlotHelmet = 3;
constexpr int32_t kEquipSlotHand = 4;

// What one worn item adds to its wearer.
struct TWornItemModifiers {
  const TDamageResists* resistMod = nullptr;  // "Resist Mod": shield, armour, helmet
  float maxHitPointsMod = 0.0f;               // armour and helmet
  float regenRateMod = 0.0f;                  // armour
  float maxManaMod = 0.0f;                    // armour
  int32_t maxMinionsBonus = 0;                // helmet
  int32_t armourType = 0;                     // armour
  int32_t kind = 0;                           // helmet: its item resource's kind
};

// What the character's shield, armour and helmet add together.
struct TWornDefenses {
  float maxHitPointsMod = 0.0f;  // armour + helmet, before the life multiplier
  float regenRateMod = 0.0f;     // armour
  float manaBonus = 0.0f;        // armour's "MaxMana (mod)"
  int32_t maxMinionsBonus = 0;   // helmet
  int32_t armourType = 0;        // 0 without armour
};

// The weapon's part in one strike of the given attack type: what its strike
// and area settings add (none for every weapon but the forge weapons).
struct TWeaponStrikeModifiers {
  bool hasSettings = false;
  TDamageValues damageMod;            // "Damage (mod)"
  float speedFactor = 1.0f;           // "Speed (multiplier)" + "Swing Speed (mod)"
  const void* swingMultimedia = nullptr;  // the override when it has items, else the weapon's (a TMultimediaR)
  bool hasAreaSettings = false;
  TDamageValues areaDamage;
  float areaRadius = 0.0f;
};

struct TWornItemOperations {
  bool (*modifiers)(TKZEntity* item, TWornItemModifiers* out) = nullptr;
  int32_t (*onStrikeHit)(TKZEntity* weapon, TKZEntity* victim, int32_t attackType, float damage) = nullptr;
  int32_t (*onAreaStrike)(TKZEntity* weapon, int32_t attackType) = nullptr;
  bool (*strikeModifiers)(TKZEntity* weapon, int32_t attackType, TWeaponStrikeModifiers* out) = nullptr;
  void (*setSwinging)(TKZEntity* weapon, bool swinging) = nullptr;
  // The armour's "Effects" onto the attacker's effects, the wearer as source.
  int32_t (*giveArmourEffects)(TKZEntity* armour, TKZEntity* wearer, TKZEntity* attacker) = nullptr;
  // A strike weapon's "Length"; false for any other item.
  bool (*strikeWeaponLength)(TKZEntity* weapon, float* out) = nullptr;
};

// The one answer to "which item does the character hold in the slot": the
// characters' item component installs it; items, actions and the
// character's own code all ask through GetWornItem.
using TWornItemLookup = TKZEntity* (*)(TKZEntity* character, int32_t slot);
void SetWornItemLookup(TWornItemLookup lookup);
TWornItemLookup GetWornItemLookup();
void SetWornItemOperations(const TWornItemOperations& operations);

// The item in the character's slot; none without a lookup.
TKZEntity* GetWornItem(TKZEntity* character, int32_t slot);

// What the character's item component, drops, throws and pick-ups ask of
// the item entities they hold; the item family installs it with its
// classes. Without it items have state 0 and type 4, and nothing is picked
// up.
struct TCarriedItemOperations {
  int32_t (*getState)(TKZEntity* item) = nullptr;
  // Stores the state word; a change queues the item's view update.
  void (*setState)(TKZEntity* item, int32_t state) = nullptr;
  // 1 weapons, 2 armour, 3 helmets, 4 anything else.
  int32_t (*getItemType)(TKZEntity* item) = nullptr;
  // The weapon kind of the item's resource (0 for non-weapons).
  int32_t (*getWeaponKind)(TKZEntity* item) = nullptr;
  // The carrying character (null: none).
  void (*setCarrier)(TKZEntity* item, TKZEntity* carrier) = nullptr;
  // The item lies loose in the world again (its loose placement).
  void (*placeLoose)(TKZEntity* item) = nullptr;
  // The item's motion description: the model its picture flies with when
  // thrown (its resource's model); null when the resource has none.
  TREModelResource* (*getMotionModel)(TKZEntity* item) = nullptr;
  // Pick-ups (life force, treasure, potion): whether the item is of use to
  // the character, and the receive with the character and its group (the
  // player): 0 when taken. A taken item then leaves its spawner.
  bool (*canReceive)(TKZEntity* item, TKZEntity* character) = nullptr;
  int32_t (*receive)(TKZEntity* item, TKZEntity* character, TKZEntity* player) = nullptr;
  void (*takeFromWorld)(TKZEntity* item) = nullptr;
  // A carried flag's carrying offset (a 4 x 4 matrix applied before the
  // bone's); false for other items.
  bool (*getCarryingOffset)(TKZEntity* item, TEMatrix4x4* out) = nullptr;
};
void SetCarriedItemOperations(const TCarriedItemOperations& operations);
const TCarriedItemOperations& GetCarriedItemOperations();
int32_t GetCarriedItemState(TKZEntity* item);
void SetCarriedItemState(TKZEntity* item, int32_t state);
int32_t GetCarriedItemType(TKZEntity* item);
int32_t GetCarriedWeaponKind(TKZEntity* item);

// What the worn item adds (everything its kind has; the wearer picks per
// slot); false for an item that adds nothing or without the items' answer.
bool GetWornItemModifiers(TKZEntity* item, TWornItemModifiers* out);

// The "Resist Mod" of the shield, armour and helmet added to the resists
// channel by channel, each sum capped at 1.0; the other modifiers into
// `out`.
void ApplyWornDefenses(TKZEntity* character, TDamageResists* resists, TWornDefenses* out);

// The weapon in the striker's weapon slot told of a landed hit and of an
// area strike; -1 without a weapon.
int32_t WeaponStrikeHit(TKZEntity* striker, TKZEntity* victim, int32_t attackType, float damage);
int32_t WeaponAreaStrike(TKZEntity* striker, int32_t attackType);
// The striker's weapon's part in a strike of the type; false without a
// weapon.
bool GetWeaponStrikeModifiers(TKZEntity* striker, int32_t attackType, TWeaponStrikeModifiers* out);
// The swing flag of the striker's weapon.
void SetWeaponSwinging(TKZEntity* striker, bool swinging);
// The "Length" of the strike weapon the character holds; false when it
// holds none.
bool GetHeldStrikeWeaponLength(TKZEntity* character, float* out);
// A strike of the attacker that dealt damage above 0 to the wearer: the
// wearer's armour gives its effects to the attacker; the count added.
int32_t GiveArmourEffectsToAttacker(TKZEntity* wearer, TKZEntity* attacker, float damage);
