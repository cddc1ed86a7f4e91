/*
 * Lets a character take over others through paired effects: a source effect on the shooter holds
 * the target list, and an endless victim effect on a target character switches its behaviour mode.
 * Placing builds the source effect with its targets, TakeOver adds the victim effects, Tick drops
 * dead victims, and Finish ends the effects of those still listed. The victim effects set the mode
 * in OnStarted and leave it in Finish. Enchantment stands apart: it counts itself on its owner and
 * holds the behaviour it started so that it can cancel it.
 */
#include "game/Characters/States/TakeoverEffects.h"

#include "base/Object/EObject.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"

namespace {

constexpr const char* kLuredMode = "LURED";
constexpr const char* kCorruptMode = "CORRUPT";
constexpr const char* kDefaultMode = "DEFAULT";

TCharacterE* AsCharacter(TEObject* object) {
  return object && object->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(object) : nullptr;
}

// Endless, first after a second, then every second, from the source's
// owner, unnamed.
void AddVictimEffect(TCharacterE* victim, uint32_t classId, TCharacterE* source) {
  TERef made;
  // The class is looked up by id, so it must be registered before the first takeover; on failure
  // the victim simply gets no effect.
  if (CreateObjectByClassId(classId, made) < 0) return;
  auto* effect = made.As<TCEffect>();
  if (!effect) return;
  TCEffectSetup setup;
  setup.count = -1;
  setup.firstDelay = 1.0f;
  setup.period = 1.0f;
  setup.source = source;
  effect->Setup(setup);
  victim->effects.AddEffect(effect);
}

// The victim effect of the class for the character unless its newest one
// of that class is already there.
void TakeOver(TEObject* entity, uint32_t victimClassId, TCharacterE* source) {
  TCharacterE* victim = AsCharacter(entity);
  if (!victim) return;
  const TCEffect* newest = victim->effects.FindExact(victimClassId);
  // An effect that has ended can still be found in the list, and it must not block a new takeover.
  if (newest && !newest->ended) return;
  AddVictimEffect(victim, victimClassId, source);
}

// Back to "DEFAULT" when the mode is still the one the effect set.
void LeaveMode(TCharacterE* character, const char* mode) {
  // The test keeps a later mode intact: a character lured and then corrupted stands in CORRUPT, so
  // the end of the lure changes nothing.
  if (character && character->behaviorManager.IsCurrentMode(mode)) character->behaviorManager.SetModeByName(kDefaultMode);
}

// Lets the victims that died go; an empty list ends the source effect in
// this advance.
void ReleaseDeadVictims(TLocalEntityList& victims, int32_t* remainingCount) {
  // Runs from the end so that a removal cannot make the loop skip an item: after taking out 1 of 0
  // to 2, item 0 is next and 2 was already seen.
  for (int32_t i = victims.GetCount() - 1; i >= 0; --i) {
    TCharacterE* victim = AsCharacter(victims.GetItem(i));
    if (!victim || !victim->IsAlive()) victims.RemoveAt(i);
  }
  if (victims.GetCount() == 0) *remainingCount = -1;
}

void EndVictimEffects(TEObject* source, const TLocalEntityList& victims, uint32_t victimClassId) {
  // The list belongs to the source effect, so this reference keeps both alive if ending a victim's
  // effect drops the last other hold on it.
  TERef keep(source);
  for (int32_t i = 0; i < victims.GetCount(); ++i)
    if (TCharacterE* victim = AsCharacter(victims.GetItem(i))) victim->effects.EndEffectsOfClass(victimClassId);
}

template <class Effect>
void PlaceTakeover(TCharacterE* shooter, const TLocalEntityList& targets) {
  if (!shooter) return;
  TERef made;
  made.Adopt(new Effect);
  auto* effect = made.As<Effect>();
  TCEffectTargetsSetup setup;
  setup.count = -1;
  setup.firstDelay = 1.0f;
  setup.period = 1.0f;
  setup.source = shooter;
  // The targets go in before AddEffect, because OnStarted and Stack work from the effect's own
  // list.
  setup.targets.AddList(targets);
  effect->SetupTargets(setup);
  shooter->effects.AddEffect(effect);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lurer and corrupter.

void TCLurerEffect::SetupTargets(const TCEffectTargetsSetup& setup) {
  Setup(setup);
  entities.AddList(setup.targets);
}

void TCLurerEffect::OnStarted() {
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    TakeOver(entities.GetItem(i), TCLuredEffect::kClassId, owner);
}

void TCLurerEffect::Stack(TCEffect* newcomer) {
  if (!newcomer || newcomer->GetClassId() != GetClassId()) return;
  const TLocalEntityList& more = static_cast<TCLurerEffect*>(newcomer)->entities;
  for (int32_t i = 0; i < more.GetCount(); ++i) {
    auto* entity = static_cast<TKZEntity*>(more.GetItem(i));
    if (!entity) continue;
    // The running effect takes the newcomer's targets into its own list, so that its Tick and
    // Finish look after them too.
    entities.Add(entity);
    TakeOver(entity, TCLuredEffect::kClassId, owner);
  }
}

void TCLurerEffect::Tick() { ReleaseDeadVictims(entities, &remainingCount); }

void TCLurerEffect::Finish(bool* recompute) {
  TOEffect::Finish(recompute);
  EndVictimEffects(this, entities, TCLuredEffect::kClassId);
}

void TCCorrupterEffect::SetupTargets(const TCEffectTargetsSetup& setup) {
  Setup(setup);
  entities.AddList(setup.targets);
}

void TCCorrupterEffect::CorruptTargets() {
  for (int32_t i = 0; i < entities.GetCount(); ++i) TakeOver(entities.GetItem(i), TCCorruptedEffect::kClassId, owner);
}

void TCCorrupterEffect::Tick() { ReleaseDeadVictims(entities, &remainingCount); }

void TCCorrupterEffect::Finish(bool* recompute) {
  TOEffect::Finish(recompute);
  EndVictimEffects(this, entities, TCCorruptedEffect::kClassId);
}

// ---------------------------------------------------------------------------
// Victims.

void TCLuredEffect::OnStarted() {
  if (!owner) return;
  if (owner->IsKindOf(TMinionE::kClassId)) {
    auto* minion = static_cast<TMinionE*>(owner);
    if (TEObject* task = minion->task.Get(); task && GetMinionTaskCalls().releaseMinion)
      GetMinionTaskCalls().releaseMinion(task, minion);
  }
  owner->behaviorManager.SetModeByName(kLuredMode);
}

void TCLuredEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  LeaveMode(owner, kLuredMode);
}

void TCCorruptedEffect::OnStarted() {
  if (!owner) return;
  owner->behaviorManager.SetModeByName(kCorruptMode);
  // Comes after the mode change so that the update runs under the new mode; Finish keeps the same
  // order.
  owner->UpdateEnemySpotted();
}

void TCCorruptedEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  if (!owner) return;
  LeaveMode(owner, kCorruptMode);
  owner->UpdateEnemySpotted();
}

// ---------------------------------------------------------------------------
// Enchanted.

bool TCEnchantedEffect::Start() { return owner && !owner->IsKindOf(TAvatarE::kClassId); }

void TCEnchantedEffect::Setup(const TCEffectSetup& setup) {
  // References from an earlier setup go first, so that releasing them cannot undo what the base
  // takes from the new one.
  source.ReleaseRef();
  behavior.ReleaseRef();
  TCEffect::Setup(setup);
}

void TCEnchantedEffect::OnStarted() {
  if (!owner) return;
  // A count, not a flag: with two enchantments the first to finish leaves 1, and state condition
  // 51 still holds.
  ++owner->enchantmentCount;
  Enchant();
}

void TCEnchantedEffect::Enchant() {
  if (!owner) return;
  auto* enchanter = source.As<TKZEntity>();
  // A source that is not a TLocalEntity counts as no enchanter; StartEnchanted is called all the
  // same.
  if (enchanter && !enchanter->IsKindOf(TLocalEntity::kClassId)) enchanter = nullptr;
  TCBehavior* made = owner->StartEnchanted(enchanter);
  // A null result keeps the behaviour already held, so Finish can still cancel it.
  if (made && made != behavior.Get()) behavior = made;
}

void TCEnchantedEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  if (owner) {
    --owner->enchantmentCount;
    if (auto* held = behavior.As<TCBehavior>()) owner->behaviorManager.CancelBehavior(held);
  }
  source.ReleaseRef();
  behavior.ReleaseRef();
}

void PlaceLurer(TCharacterE* shooter, const TLocalEntityList& targets) {
  PlaceTakeover<TCLurerEffect>(shooter, targets);
}

void PlaceCorrupter(TCharacterE* shooter, const TLocalEntityList& targets) {
  PlaceTakeover<TCCorrupterEffect>(shooter, targets);
}

void RegisterTakeoverEffectClasses() {
  RegisterObjectClass<TCLurerEffect>();
  RegisterObjectClass<TCLuredEffect>();
  RegisterObjectClass<TCCorrupterEffect>();
  RegisterObjectClass<TCCorruptedEffect>();
  RegisterObjectClass<TCEnchantedEffect>();
}
