// Healing, draining and gate regeneration.
//
// Simulation thread only; no locks.
#include "game/Characters/Skills/HealingEffects.h"

#include <algorithm>

#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"

namespace {

// A marker of one tick after a second naming the victim, added to the
// receiver's list.
template <class Marker>
void AddPitMarker(TCharacterE* receiver, TCharacterE* victim) {
  TERef made;
  made.Adopt(new Marker);
  TCEffectSetup setup;
  setup.count = 1;
  setup.source = victim;
  // Set up before it joins the list, so the marker enters the receiver's effects with its count
  // and its victim already in place.
  made.As<TCEffect>()->Setup(setup);
  receiver->effects.AddEffect(made.As<TCEffect>());
}

TCharacterE* CharacterOf(const TERef& ref) {
  auto* entity = ref.As<TKZEntity>();
  return entity && entity->IsCharacter() ? static_cast<TCharacterE*>(entity) : nullptr;
}

}  // namespace

// ---- Healing ----------------------------------------------------------------------

void TCHealingEffect::ResetTimer() {
  TCEffect::ResetTimer();
  // The base call comes first and a healing resource then sets the amount. With any other
  // resource, or none, the amount from Setup stays.
  if (const auto* kind = resource && resource->IsKindOf(TCHealingEffectR::kClassId)
                             ? static_cast<const TCHealingEffectR*>(resource)
                             : nullptr)
    amount = kind->healPerTick;
}

// The healing amount travels in the record's damage field, so a positive damage here means health
// gained.
void TCHealingEffect::Setup(const TCEffectSetup& setup) {
  TCEffect::Setup(setup);
  amount = setup.damage;
}

// The first heal falls at the start, before any tick: with an amount of 5 and three ticks the
// owner is healed four times, 20 in all.
void TCHealingEffect::OnStarted() {
  if (owner) owner->Heal(owner, amount);
}

void TCHealingEffect::Tick() {
  if (owner) owner->Heal(owner, amount);
}

// ---- Drains -------------------------------------------------------------------------

void TCLifeStolenEffect::ResetTimer() {
  TCEffect::ResetTimer();
  if (resource && resource->IsKindOf(TCLifeStolenEffectR::kClassId))
    hitpoints = static_cast<const TCLifeStolenEffectR*>(resource)->hitpoints;
  // Set after the shared timing, so that the resource's duration does not decide how long the
  // drain stays.
  remainingCount = 0;
}

bool TCLifeStolenEffect::Start() { return owner && owner->IsDead(); }

void TCLifeStolenEffect::OnStarted() {
  TCharacterE* drawer = CharacterOf(source);
  if (!drawer || !owner) return;
  TLifeTrackerE& tracker = drawer->lifeTracker;
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With 90
  // life, 30 hit points and a maximum of 100 the drawer ends at 100.
  tracker.SetLife(std::clamp(tracker.life + hitpoints, 0.0f, std::max(0.0f, tracker.maximumLife)));
  // The roles turn round here: the marker's owner is the drawer and its source is the corpse that
  // owns this effect.
  AddPitMarker<TCHealthPitAbsorb>(drawer, owner);
}

void TCManaStolenEffect::ResetTimer() {
  TCEffect::ResetTimer();
  if (resource && resource->IsKindOf(TCManaStolenEffectR::kClassId))
    mana = static_cast<const TCManaStolenEffectR*>(resource)->mana;
  remainingCount = 0;
}

bool TCManaStolenEffect::Start() { return owner && owner->IsDead(); }

void TCManaStolenEffect::OnStarted() {
  TCharacterE* drawer = GetSourceCharacter(this);
  if (!drawer || !owner || drawer->IsDead() || !drawer->IsInWorld()) return;
  drawer->SetMana(drawer->GetMana() + mana);
  AddPitMarker<TCManaPitAbsorb>(drawer, owner);
}

// ---- The gate -----------------------------------------------------------------------

TGateRegenSettings GateRegenSettingsOf(TCharacterE* character) {
  TGateRegenSettings settings;
  const TCharacterR* kind = character ? character->GetCharacterResource() : nullptr;
  TELibrary* library = kind ? kind->GetLibrary() : nullptr;
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  // Each link from the character to the pack may be null and passes null on, so one test here
  // covers the whole chain and the record's defaults are returned.
  if (!pack) return settings;
  const TCombatRS& combat = pack->GetCombatSettings();
  settings.delay = combat.gateRegenDelay;
  settings.healthRate = combat.gateHealthRegenRate;
  settings.manaRate = combat.gateManaRegenRate;
  return settings;
}

bool TCGateRegenEffect::OnOwnerDamaged() {
  // The delay is set anew, not added to: with the default 5 seconds, a hit while 2 are left brings
  // it back to 5.
  delayLeft = EffectMicroseconds(GateRegenSettingsOf(owner).delay);
  return false;
}

bool TCGateRegenEffect::Advance(int64_t elapsed, bool* recompute) {
  // The base's answer is what each path returns, so the regeneration has no say in whether the
  // effect goes on.
  const bool going = TCEffect::Advance(elapsed, recompute);
  if (!owner) return going;
  int64_t regenerating = elapsed;
  if (delayLeft > 0) {
    // With 300000 left and a step of 500000 the delay falls to -200000, so 200000 microseconds
    // regenerate and the delay is put back to 0.
    delayLeft -= elapsed;
    // The step in which the delay runs out regenerates only what follows it
    // (nothing when it runs out exactly at the step's end).
    regenerating = delayLeft < 0 ? -delayLeft : 0;
    if (delayLeft < 0) delayLeft = 0;
  }
  if (delayLeft > 0 || regenerating <= 0) return going;
  const float maxMana = owner->GetMaxMana();
  // Leaves only when neither value is below its maximum; if just one is, both calls below still
  // run.
  if (!(owner->lifeTracker.maximumLife > owner->lifeTracker.life) && !(maxMana > owner->GetMana())) return going;
  const TGateRegenSettings settings = GateRegenSettingsOf(owner);
  const float seconds = static_cast<float>(static_cast<double>(regenerating) * 0.000001);
  // The effect's source is named as the healer, not the owner. A step of 200000 microseconds at a
  // rate of 50 gives 10 points.
  owner->Heal(source.As<TKZEntity>(), seconds * settings.healthRate);
  owner->SetMana(std::min(owner->GetMana() + seconds * settings.manaRate, maxMana));
  return going;
}
