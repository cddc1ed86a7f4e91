// Bonus, aura and balance effects.
//
// Simulation thread only; no locks.
#include "game/Characters/Skills/BonusEffects.h"

#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Entity/Values/EffectResources.h"
#include "kz/Entity/KZEntityList.h"

namespace {

// Carries the bonus numbers of running effects, spreads group auras and picks the multiplayer
// damage factor. A bonus takes its numbers from its resource in ResetTimer or from a record in
// SetupBonus, and the owner is recomputed when it starts or stacks. An aura goes through Spread
// both at its start and on each paid tick, and its Finish ends the members' bonuses by class.
// MatchDamageFactor first finds the attacker's running balance effect, then reads the factor for
// the target from that effect's resource.
constexpr uint32_t kBalanceAvatarClass = 0x46401a;  // TAvatarE
constexpr uint32_t kBalanceMinionClass = 0x464026;  // TMinionE

const TCAbstractBonusEffectR* BonusResourceOf(const TCEffectR* resource) {
  return resource && resource->IsKindOf(TCAbstractBonusEffectR::kClassId)
             ? static_cast<const TCAbstractBonusEffectR*>(resource)
             : nullptr;
}

}  // namespace

// ---- Bonuses ------------------------------------------------------------------------

void TCAbstractBonusEffect::ResetTimer() {
  TCEffect::ResetTimer();
  const TCAbstractBonusEffectR* kind = BonusResourceOf(resource);
  // Without a bonus resource the four numbers stay as they were; only the shared timing has been
  // reset.
  if (!kind) return;
  damageBonus = kind->damageBonus;
  resistMod.Assign(kind->resistMod);
  hitpointsBonus = kind->hitpointsBonus;
  regenRateMod = kind->regenRateMod;
}

void TCAbstractBonusEffect::Setup(const TCEffectSetup& setup) {
  TCEffect::Setup(setup);
  damageBonus = setup.damage;
}

void TCAbstractBonusEffect::SetupBonus(const TCBonusSetup& setup) {
  // Setup is virtual and sets the timing and damage bonus first; the remaining three numbers are
  // filled in after it.
  Setup(setup);
  resistMod.Assign(setup.resists);
  hitpointsBonus = setup.hitpointsBonus;
  regenRateMod = setup.regenRateMod;
}

void TCAbstractBonusEffect::OnStarted() {
  if (!owner) return;
  // The share is taken from the maximum before the recompute, which may already include this
  // bonus. With a maximum of 200 and a bonus of 0.25 the owner is healed by 50; measured on a
  // raised maximum of 250 it would be 62.5.
  const float added = owner->lifeTracker.maximumLife * hitpointsBonus;
  owner->UpdateLifeAndDefenses();
  if (added != 0.0f) owner->Heal(owner, added);
}

void TCAbstractBonusEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  if (recompute) *recompute = true;
}

void TCAbstractBonusEffect::Stack(TCEffect* newcomer) {
  // The check is against the abstract bonus class, so a bonus of any derived class is accepted
  // here.
  if (!newcomer || !newcomer->IsKindOf(kClassId)) return;
  const auto* other = static_cast<const TCAbstractBonusEffect*>(newcomer);
  damageBonus += other->damageBonus;
  resistMod.Add(other->resistMod);
  hitpointsBonus += other->hitpointsBonus;
  regenRateMod += other->regenRateMod;
  if (owner) owner->UpdateLifeAndDefenses();
}

void TCMinionSpellBonusEffect::ResetTimer() {
  TCAbstractBonusEffect::ResetTimer();
  conditionalMask = resource && resource->IsKindOf(TCMinionSpellBonusEffectR::kClassId)
                        ? static_cast<const TCMinionSpellBonusEffectR*>(resource)->GetConditionalMask()
                        : 0;
}

void TCMinionSpellBonusEffect::Stack(TCEffect* newcomer) {
  // Here kClassId is the minion spell's own, so other bonuses are ignored. The base Stack is not
  // called, as it would add the numbers instead of replacing them.
  if (!newcomer || !newcomer->IsKindOf(kClassId)) return;
  const auto* other = static_cast<const TCMinionSpellBonusEffect*>(newcomer);
  damageBonus = other->damageBonus;
  resistMod.Assign(other->resistMod);
  hitpointsBonus = other->hitpointsBonus;
  regenRateMod = other->regenRateMod;
  remainingCount = other->remainingCount;
  conditionalMask = other->conditionalMask;
  timeToNextTick = 1000000;
  if (owner) owner->UpdateLifeAndDefenses();
}

void TCMPControlZoneBuffEffect::ResetTimer() {
  TCAbstractBonusEffect::ResetTimer();
  // Any negative count makes IsStackable true, so a second buff adds its numbers to the running
  // one.
  remainingCount = -2;
}

bool IsMinionSpellActive(TCharacterE* character, int32_t value) {
  // The upper bound keeps the shift below within the 32 bits of the mask.
  if (!character || value < 0 || value > TCMinionSpellBonusEffectR::kMaxConditionalValue) return false;
  for (const TERef& ref : character->effects.effects) {
    const auto* bonus = ref.As<TCMinionSpellBonusEffect>();
    // An ended bonus waiting for the sweep no longer counts.
    if (!bonus || bonus->ended) continue;
    // Value 3 tests bit 2, mask 4. Value 0 accepts any running bonus, even one whose mask is 0.
    if (value == 0 || (bonus->conditionalMask & (1u << (value - 1)))) return true;
  }
  return false;
}

// ---- Balance ------------------------------------------------------------------------

void TCMultiplayerBalanceBuffEffect::ResetTimer() {
  TCEffect::ResetTimer();
  // Times are in microseconds, so the effect ticks once a second whatever timing the base reset
  // has just set.
  timeToNextTick = 1000000;
  period = 1000000;
  remainingCount = -2;
}

float TCMultiplayerBalanceBuffEffect::GetDamageFactor(TKZEntity* target, const TCMultiplayerBalanceBuffEffect* balance) {
  const TCEffectR* resource = balance ? balance->resource : nullptr;
  if (!target || !resource || !resource->IsKindOf(TCMultiplayerBalanceBuffEffectR::kClassId)) return 1.0f;
  const auto* factors = static_cast<const TCMultiplayerBalanceBuffEffectR*>(resource);
  if (target->IsKindOf(kBalanceAvatarClass)) return factors->avatarBonus;
  if (!target->IsKindOf(kBalanceMinionClass)) return 1.0f;
  const TCharacterR* kind = static_cast<TCharacterE*>(target)->GetCharacterResource();
  // The colour must match exactly: a combined value such as 3, or a missing resource, gives 1.
  switch (kind ? kind->minionColour : 0) {
    case 1:
      return factors->brownBonus;
    case 2:
      return factors->redBonus;
    case 4:
      return factors->greenBonus;
    case 8:
      return factors->blueBonus;
    default:
      return 1.0f;
  }
}

const TCMultiplayerBalanceBuffEffect* BalanceEffectOf(TKZEntity* attacker) {
  if (!attacker || !attacker->IsCharacter()) return nullptr;
  const TCEffectList& list = static_cast<TCharacterE*>(attacker)->effects;
  // The walk runs from the back, so the last running balance effect in the list wins. Ended ones
  // can still be listed and are passed over.
  for (auto it = list.effects.rbegin(); it != list.effects.rend(); ++it) {
    const auto* balance = it->As<TCMultiplayerBalanceBuffEffect>();
    if (balance && !balance->ended) return balance;
  }
  return nullptr;
}

float MatchDamageFactor(TKZEntity* attacker, TKZEntity* target) {
  const TCMultiplayerBalanceBuffEffect* balance = BalanceEffectOf(attacker);
  return balance ? TCMultiplayerBalanceBuffEffect::GetDamageFactor(target, balance) : 1.0f;
}

// ---- Auras --------------------------------------------------------------------------

void TCAbstractGroupEffect::Setup(const TCEffectSetup& setup) {
  TCEffect::Setup(setup);
  // The record's damage field carries the mana cost here; the damage bonus handed to members comes
  // separately through SetupGroup.
  manaCost = setup.damage;
}

void TCAbstractGroupEffect::SetupGroup(const TCGroupEffectSetup& setup) {
  Setup(setup);
  damageBonus = setup.damageBonus;
  resistMod.Assign(setup.resists);
  hitpointsBonus = setup.hitpointsBonus;
}

void TCAbstractGroupEffect::CreateBonusEffect(TERef& out) {
  TERef made;
  // On failure, or when the object made is not a bonus, out is left untouched. Spread passes an
  // empty reference and so sees null.
  if (CreateObjectByClassId(GetBonusEffectClassId(), made) >= 0 && made.As<TCAbstractBonusEffect>()) out = made;
}

void TCAbstractGroupEffect::Spread() {
  TGroupE* group = owner ? owner->GetGroup() : nullptr;
  if (!group) return;
  // The reference keeps the group alive through the walk, even if adding a bonus makes others let
  // go of it.
  TERef keepGroup(group);
  const uint32_t bonusClass = GetBonusEffectClassId();
  // A member's bonus may reach back into the group: the walk goes over a
  // copy of the members as they stand.
  std::vector<TERef> members;
  const TKZEntityList& list = group->GetMemberList()->members;
  for (int32_t i = 0; i < list.GetCount(); ++i) members.emplace_back(list.GetEntity(i));
  for (const TERef& ref : members) {
    auto* member = ref.As<TKZEntity>();
    if (!member || member == owner || !member->IsCharacter()) continue;
    auto* character = static_cast<TCharacterE*>(member);
    // Spread runs again on each paid tick. Without this check a member's endless bonus would be
    // merged with a new one every time and its numbers would grow; with it, a tick serves just
    // those who lack the bonus, such as a new member.
    if (character->effects.FindExact(bonusClass)) continue;
    TERef made;
    CreateBonusEffect(made);
    auto* bonus = made.As<TCAbstractBonusEffect>();
    if (!bonus) continue;
    TCBonusSetup setup;
    setup.count = -1;
    setup.damage = damageBonus;
    setup.resists.Assign(resistMod);
    setup.hitpointsBonus = hitpointsBonus;
    bonus->SetupBonus(setup);
    character->effects.AddEffect(bonus);
  }
}

void TCAbstractGroupEffect::OnStarted() { Spread(); }

void TCAbstractGroupEffect::Tick() {
  if (!owner) return;
  // A cost that is not a number is never covered.
  if (!(manaCost <= owner->GetMana())) {
    // The aura ends before any mana is taken: with 10 mana and a cost of 15 the owner keeps the
    // 10, and no bonus is handed out on this tick.
    remainingCount = -1;
    return;
  }
  owner->SpendMana(manaCost);
  Spread();
}

void TCAbstractGroupEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  TGroupE* group = owner ? owner->GetGroup() : nullptr;
  if (!group) return;
  TERef keepGroup(group);
  std::vector<TERef> members;
  const TKZEntityList& list = group->GetMemberList()->members;
  for (int32_t i = 0; i < list.GetCount(); ++i) members.emplace_back(list.GetEntity(i));
  for (const TERef& ref : members) {
    auto* member = ref.As<TKZEntity>();
    // Bonuses are ended by class, not by the aura that gave them. The group is walked over a held
    // copy, as in Spread, because ending effects may change its members.
    if (member && member->IsCharacter())
      static_cast<TCharacterE*>(member)->effects.EndEffectsOfClass(GetBonusEffectClassId());
  }
}
