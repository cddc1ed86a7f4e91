// A character's life and defences: maximum life, resists, regeneration and
// mana bonus recomputed from every source, the extra and multiplayer
// defences, the slippery surface in force, the refill of life and mana,
// combat-stat modifiers and effect immunity; and the combat-stat modifier
// record itself.
#include <algorithm>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Values/WornItems.h"
#include "kz/Network/KZNetworkThread.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

// ---------------------------------------------------------------------------
// Combat-stat modifier.

void TCombatStatsModifier::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(chargeStrengthModifier, 1.0f, 7);
  stream->SerializeEmbedded(&resistMod, this, 8);
  stream->SerializeEmbedded(&damageMod, this, 9);
}

void TCombatStatsModifier::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Charge Strength Modifier", "Charge strength multiplier (1 = no change, 2= double defense etc)",
               &chargeStrengthModifier);
  answer.Object("Resist Mod", "Bonuses that characters receive to their damage resistances", &resistMod);
  answer.Object("Damage Mod", "Bonuses the character receives to damage", &damageMod);
}

void TCombatStatsModifier::Reset() {
  chargeStrengthModifier = 1.0f;
  resistMod = TDamageResists{};
  damageMod = TDamageValues{};
  damageMod.fallOff = 0.0f;
}

void TCombatStatsModifier::CopyFrom(const TCombatStatsModifier& other) {
  chargeStrengthModifier = other.chargeStrengthModifier;
  resistMod.Assign(other.resistMod);
  damageMod = other.damageMod;
  damageMod.fallOff = other.damageMod.fallOff;
}

// ---------------------------------------------------------------------------
// Life and defences.

void TCharacterE::UpdateLifeAndDefenses() {
  // 1. The tracker's defences, with the multiplayer override.
  TDefenseValues defenses;
  lifeTracker.GetDefenses(defenses);
  GetMultiplayerDefenses(&defenses);
  float life = defenses.maximumLife;
  TDamageResists resists = defenses.resists;
  float regenerationBonus = 0.0f;
  float manaBonusValue = 0.0f;
  int32_t helmetKind = 0;
  // 2. Appearance.
  if (const auto* worn = appearance.As<TCAppearance>()) {
    life += static_cast<float>(worn->hitPointsMod);
    resists.Add(worn->resistMod);
  }
  // 3-5. Shield, armour, helmet.
  // A shield adds its resist; an armour all but a kind; a helmet its resist,
  // hit points and kind.
  TWornItemModifiers worn;
  if (GetWornItemModifiers(GetEquippedItem(kEquipShield), &worn) && worn.resistMod) resists.Add(*worn.resistMod);
  if (TWornItemModifiers armour; GetWornItemModifiers(GetEquippedItem(kEquipArmour), &armour)) {
    if (armour.resistMod) resists.Add(*armour.resistMod);
    life += armour.maxHitPointsMod;
    regenerationBonus = armour.regenRateMod;
    manaBonusValue = armour.maxManaMod;
  }
  if (TWornItemModifiers helmet; GetWornItemModifiers(GetEquippedItem(kEquipHelmet), &helmet)) {
    if (helmet.resistMod) resists.Add(*helmet.resistMod);
    life += helmet.maxHitPointsMod;
    helmetKind = helmet.kind;
  }
  // 6. The scripts' raise counts in a network game only.
  if (IsNetworkGame()) life += maxHitPointsIncrease;
  // 7. Bonus effects that have not ended, in list order.
  float multiplier = 1.0f;
  for (const TERef& held : effects.effects) {
    TEObject* object = held.Get();
    if (!object || !object->IsKindOf(TCAbstractBonusEffect::kClassId)) continue;
    const auto* bonus = static_cast<const TCAbstractBonusEffect*>(object);
    if (bonus->ended) continue;
    multiplier += bonus->hitpointsBonus;
    resists.Add(bonus->resistMod);
    regenerationBonus += bonus->regenRateMod;
  }
  // 8-9. Combat stats and the extra resists.
  resists.Add(combatStats.resistMod);
  TDamageResists extra;
  GetExtraResists(&extra);
  resists.Add(extra);
  // 10-11. Maximum and current life, resists.
  const float maximum = multiplier * life;
  lifeTracker.maximumLife = maximum >= 1.0f ? maximum : 1.0f;
  if (lifeTracker.life > lifeTracker.maximumLife) lifeTracker.life = lifeTracker.maximumLife;
  lifeTracker.resists.Assign(resists);
  // 12-14. Regeneration, mana bonus, helmet kind.
  const float baseRegeneration = lifeTracker.settings ? lifeTracker.settings->regenerationRate : 0.0f;
  lifeTracker.regenerationRate = baseRegeneration + regenerationBonus;
  manaBonus = manaBonusValue;
  OnHelmetKindChanged(helmetKind);
}

float TCharacterE::GetMaxMana() {
  const TCharacterR* bound = GetCharacterResource();
  return (bound ? bound->mana : 0.0f) + manaBonus;
}

void TCharacterE::GetExtraResists(TDamageResists* out) {
  if (!out) return;
  for (float& value : out->values) value = 0.0f;
  out->values[kChannelSiege] = 1.0f;
}

void TCharacterE::GetMultiplayerDefenses(TDefenseValues* values) {
  if (!values || !IsNetworkGame()) return;
  const TCharacterR* own = GetCharacterResource();
  if (!own) return;
  const TCMultiplayerLifeTrackerOverrides& life = own->multiPlayerInfo.overrides.life;
  if (!life.enabled) return;
  values->maximumLife = life.maximumHitPoints;
  values->resists.Assign(life.resistModifiers);
}

const TCSlipperyDetachInfo* TCharacterE::GetSlipperySurfaceInfo() const {
  const TCharacterR* own = GetCharacterResource();
  if (!own) return nullptr;
  const TCMultiplayerSlipperyDetachOverrides& multiplayer = own->multiPlayerInfo.overrides.slipperyDetach;
  if (IsNetworkGame() && multiplayer.enabled) return &multiplayer.info;
  return &own->slipperySurface;
}

void TCharacterE::RestoreLifeAndMana() {
  lifeTracker.invulnerable = 1;
  lifeTracker.Heal(nullptr, lifeTracker.maximumLife - lifeTracker.life);
  const float maximum = GetMaxMana();
  mana = maximum < 0.0f ? 0.0f : maximum;
}

void TCharacterE::ApplyCombatStats(const TCombatStatsModifier& modifier) {
  combatStats.CopyFrom(modifier);
  UpdateLifeAndDefenses();
}

bool TCharacterE::IsImmuneToEffect(uint32_t effectClassId) {
  if (lifeTracker.invulnerable || lifeTracker.protectionCount > 0) return true;
  const TCharacterR* own = GetCharacterResource();
  if (!own || !own->bossProperties.bigBadBoss) return false;
  // Stored order of the immunities: confusion, betrayal, slow, submission,
  // legion of terror, legion of honour.
  int32_t index = -1;
  switch (effectClassId) {
    case 0x46b017:  // TCSlowEffect
    case 0x46b02c:  // TCSlowHolderEffect
      index = 2;
      break;
    case 0x46b019:
    case 0x46b02e:
      index = 3;
      break;
    case 0x46b01b:
    case 0x46b02f:
      index = 1;
      break;
    case 0x46b029:  // TCTerrorGroupEffect
      index = 4;
      break;
    case 0x46b02a:  // TCHonorGroupEffect
      index = 5;
      break;
    case 0x46b04a:
    case 0x46b04b:
      index = 0;
      break;
    default:
      return false;
  }
  return own->bossProperties.spellImmunities.immune[index] != 0;
}
