#include "game/Characters/States/MultimediaConditions.h"

#include <cmath>
#include <cstdint>

#include "game/Characters/Combat/CharacterHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Characters/Skills/HealingEffects.h"
#include "game/Characters/Skills/HoldEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Characters/States/TakeoverEffects.h"

namespace {

// The life-force absorbing effects live with the items above this layer;
// the effect table knows them by class id.
constexpr uint32_t kAbsorbingBrownEffect = 0x46b00c;
constexpr uint32_t kAbsorbingRedEffect = 0x46b04d;
constexpr uint32_t kAbsorbingGreenEffect = 0x46b04c;
constexpr uint32_t kAbsorbingBlueEffect = 0x46b04e;

// Set when a minion's resurrection ended its death: its death event fired.
constexpr uint32_t kStateDeathEventFired = 0x1000000;

// The conditions that hold while an effect of one class runs.
struct EffectCondition {
  int32_t id;
  uint32_t effect;
};
constexpr EffectCondition kEffectConditions[] = {
    {1, TCBurningDE::kClassId},
    {2, TCPoisonedDE::kClassId},
    {6, TCHealedEffect::kClassId},
    {10, kAbsorbingBrownEffect},
    {12, TCSelfDestructEffect::kClassId},
    {17, TCImmobilizedEffect::kClassId},
    {18, TCDrunkEffect::kClassId},
    {19, TCSlowEffect::kClassId},
    {20, TCSlowHolderEffect::kClassId},
    {27, TCShieldEffect::kClassId},
    {28, TCForceShieldEffect::kClassId},
    {29, TCInfernalShieldEffect::kClassId},
    {30, TCHeavenlyShieldEffect::kClassId},
    {31, TCDefenseBonusEffect::kClassId},
    {32, TCDefenseGroupEffect::kClassId},
    {33, TCBerzerkBonusEffect::kClassId},
    {34, TCBerzerkGroupEffect::kClassId},
    {35, TCTerrorBonusEffect::kClassId},
    {36, TCTerrorGroupEffect::kClassId},
    {37, TCHonorBonusEffect::kClassId},
    {38, TCHonorGroupEffect::kClassId},
    {43, TCFedEffect::kClassId},
    {45, TCHitHardEffect::kClassId},
    {47, TCLuredEffect::kClassId},
    {50, TCCorruptedEffect::kClassId},
    {53, TCHealthPitAbsorb::kClassId},
    {54, TCManaPitAbsorb::kClassId},
    {61, kAbsorbingRedEffect},
    {62, kAbsorbingGreenEffect},
    {63, kAbsorbingBlueEffect},
    {68, TCStunnedDE::kClassId},
    {69, TCEvilPresenceSourceEffect::kClassId},
    {70, TCWebbedDE::kClassId},
    {71, TCKnockbackDE::kClassId},
    {72, TCFireWarningEffect::kClassId},
    {73, TCMagicWarningEffect::kClassId},
    {74, TCPoisonWarningEffect::kClassId},
    {75, TCWaterWarningEffect::kClassId},
    {79, TCHaloChargingEffect::kClassId},
    {80, TCHaloSpellBonusEffect::kClassId},
    {82, TCMinionMissileEffect::kClassId},
    {86, TCMPControlZoneBuffEffect::kClassId},
    {92, TCGateRegenEffect::kClassId},
};

constexpr int32_t kFirstForceFieldCondition = 55;  // 55 to 58: kinds 1 to 4
constexpr int32_t kFirstScriptCondition = 64;  // 64 to 66: script kinds 0 to 2

TMultimediaPlayerCalls playerCalls;

// The avatar's owning player; null for other characters.
TEObject* AvatarPlayer(TCharacterE& character) {
  return character.IsKindOf(TAvatarE::kClassId) ? character.GetOwningPlayer() : nullptr;
}

// A condition value as a whole number: truncated, and saturated where it
// leaves the 32-bit range (NaN gives 0).
int32_t Truncated(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

TCharacterE* OwnerCharacter(TKZEntity* entity) {
  return entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
}

// Whether a force field of the kind (its skill's tag) runs on the character.
bool HasForceFieldOfKind(const TCharacterE& character, int32_t kind) {
  const TCEffect* effect = character.effects.FindExact(TCForceFieldEffect::kClassId);
  return effect && character.effects.IsActiveExact(TCForceFieldEffect::kClassId) &&
         static_cast<const TCForceFieldEffect*>(effect)->ownerTag == kind;
}

bool TestState(TCharacterE& character, int32_t id) {
  for (const EffectCondition& condition : kEffectConditions)
    if (condition.id == id) return character.effects.IsActiveExact(condition.effect);
  switch (id) {
    case 0:
      return character.IsAlive();
    case 3:
      return true;
    case 5:
      return character.IsBeingResurrected();
    case 11:
      return character.IsDead() && (character.stateFlags & kStateDeathEventFired) == 0;
    case 51:
      return character.enchantmentCount > 0;
    case 60:
      return character.lifeTracker.invulnerable != 0 || character.lifeTracker.protectionCount > 0;
    default:
      break;
  }
  if (id >= kFirstScriptCondition && id < kFirstScriptCondition + 3)
    return character.scriptMultimediaTime > 0 && character.scriptMultimediaKind == id - kFirstScriptCondition;
  if (id >= kFirstForceFieldCondition && id < kFirstForceFieldCondition + 4)
    return HasForceFieldOfKind(character, id - kFirstForceFieldCondition + 1);
  return false;
}

}  // namespace

void SetMultimediaPlayerCalls(const TMultimediaPlayerCalls& calls) { playerCalls = calls; }

bool CharacterStateCondition(TKZEntity* owner, int32_t id, bool* value) {
  TCharacterE* character = OwnerCharacter(owner);
  if (!character || !value) return false;
  *value = TestState(*character, id);
  return true;
}

bool CharacterValueCondition(TKZEntity* owner, int32_t id, float value, bool* result) {
  TCharacterE* character = OwnerCharacter(owner);
  if (!character || !result) return false;
  switch (id) {
    case 44:
      *result = value == 0.0f;
      return true;
    case 48: {
      int32_t surface = 0;
      *result = character->GetSurfaceType(&surface) && static_cast<float>(surface) == value;
      return true;
    }
    case 49: {
      // The "Minion Level" of the current appearance; false without one.
      const TCharacterR* own = character->GetCharacterResource();
      const TCAppearance* look = own ? own->FindAppearance(character->GetAppearanceId()) : nullptr;
      *result = look && static_cast<float>(look->minionLevel) == value;
      return true;
    }
    case 67:
      // The forge armour's "Type" the character wears (an avatar: the one
      // it last put on), taken as unsigned.
      *result = static_cast<float>(static_cast<uint32_t>(character->GetArmorKind())) == value;
      return true;
    case 84: {
      // An avatar whose player's spell manager is bound: any state for a
      // value of 0 or less, else that charge state.
      TEObject* player = AvatarPlayer(*character);
      const int32_t state = player && playerCalls.spellChargeState ? playerCalls.spellChargeState(player) : -1;
      const int32_t wanted = Truncated(value);
      *result = state >= 0 && (wanted <= 0 || wanted == state);
      return true;
    }
    case 91: {
      TEObject* player = AvatarPlayer(*character);
      *result = player && playerCalls.selectedMinionType &&
                playerCalls.selectedMinionType(player) == Truncated(value);
      return true;
    }
    case 81: {
      // "Minion Spell Active": value 0 asks for any bonus, a whole 1 to 32
      // for the bonus of that conditional value; anything else holds nowhere.
      const bool whole = value >= 0.0f && value <= 32.0f && std::floor(value) == value;
      *result = whole && IsMinionSpellActive(character, static_cast<int32_t>(value));
      return true;
    }
    case 85: {
      // The minion spell the character is held by: any for 0, else its kind.
      const TMinionSpellHook* spell = AsMinionSpell(character->holdingSpell.Get());
      *result = spell && (value == 0.0f || static_cast<float>(spell->GetMinionSpellKind()) == value);
      return true;
    }
    case 87:
    case 88: {
      const TLifeTrackerE& life = character->lifeTracker;
      const float share = life.maximumLife != 0.0f ? life.life / life.maximumLife : 0.0f;
      *result = id == 87 ? share > value : share < value;
      return true;
    }
    case 89:
    case 90: {
      const float maximum = character->GetMaxMana();
      const float share = maximum != 0.0f ? character->GetMana() / maximum : 0.0f;
      *result = id == 89 ? share > value : share < value;
      return true;
    }
    default:
      return false;
  }
}
