/*
 * Changes state on the owner when an effect starts and undoes or completes it in Finish: the home
 * is swapped and restored, an attach lock is counted up and down, and the self-destruct ends in a
 * blast. The Finish overrides call TCEffect::Finish first and then act on the owner. An effect
 * placed again is merged in Stack, which checks for the same class before casting and leaves the
 * timing to RefreshEffect.
 */
#include "game/Characters/States/MarkerEffects.h"

#include "game/Characters/States/StateClasses.h"
#include "game/Characters/States/TakeoverEffects.h"

#include <cstdint>

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/EnemyBurnedDelayEffect.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Values/EffectResources.h"

namespace {

// Null stands for no character, no tracker parent or a parent of another class; the callers then
// do nothing.
TAttachTrackerParentE* AttachParentOf(TCharacterE* character) {
  TEObject* parent = character ? character->GetAttachTrackerParent() : nullptr;
  return parent && parent->IsKindOf(TAttachTrackerParentE::kClassId) ? static_cast<TAttachTrackerParentE*>(parent)
                                                                       : nullptr;
}

}  // namespace

void RefreshEffect(TCEffect* running, const TCEffect* newcomer) {
  if (!running || !newcomer) return;
  // The newcomer's count replaces the running one and is not added to it: 2 left and a newcomer
  // with 5 gives 5, not 7.
  running->remainingCount = newcomer->remainingCount;
  running->timeToNextTick = 1000000;
}

// ---------------------------------------------------------------------------
// Temporary home.

void TCTempHomeEffect::SetupHome(const TCTempHomeSetup& setup) {
  Setup(setup);
  AssignMoveTarget(&temporaryHome, setup.home);
  returnDelay = setup.returnDelay;
}

void TCTempHomeEffect::OnStarted() {
  if (!owner) return;
  // The old home must be saved before the next line overwrites it, since Finish restores from this
  // copy.
  AssignMoveTarget(&savedHome, owner->GetHomePosition());
  AssignMoveTarget(&owner->homeLocation, temporaryHome);
}

void TCTempHomeEffect::Stack(TCEffect* newcomer) {
  if (!newcomer || newcomer->GetClassId() != GetClassId()) return;
  RefreshEffect(this, newcomer);
  // savedHome stays untouched: with home A, a first effect to B and a second to C, the owner goes
  // from B to C and Finish brings back A.
  AssignMoveTarget(&temporaryHome, static_cast<TCTempHomeEffect*>(newcomer)->temporaryHome);
  if (owner) AssignMoveTarget(&owner->homeLocation, temporaryHome);
}

void TCTempHomeEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  if (owner) AssignMoveTarget(&owner->homeLocation, savedHome);
}

// ---------------------------------------------------------------------------
// Attach immunity and the consumed mark.

void TCAttachbleImmunityEffect::OnStarted() {
  TAttachTrackerParentE* parent = AttachParentOf(owner);
  if (!parent) return;
  // The lock is a count, so overlapping holders add one each and Finish takes one back. It goes up
  // before the detaching, so the lock already stands while attached things are released.
  ++parent->lockCount;
  parent->OnLockChanged();
  parent->DetachAllOfType(254, nullptr);
}

void TCAttachbleImmunityEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  TAttachTrackerParentE* parent = AttachParentOf(owner);
  if (!parent) return;
  --parent->lockCount;
  parent->OnLockChanged();
}

void TCConsumedEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  if (owner && owner->IsInWorld() && owner->IsAlive()) owner->KillWithoutKiller();
}

// ---------------------------------------------------------------------------
// Minion missile and self-destruct (declared with the effect base).

void TCMinionMissileEffect::Stack(TCEffect* newcomer) {
  if (!newcomer || newcomer->GetClassId() != GetClassId()) return;
  const auto* other = static_cast<const TCMinionMissileEffect*>(newcomer);
  RefreshEffect(this, other);
  damage.Assign(other->damage);
  speedFactor = other->speedFactor;
  blastRadius = other->blastRadius;
}

void TCSelfDestructEffect::ResetTimer() {
  TCEffect::ResetTimer();
  // Without a resource of this class the radius, damage and collapse flag keep the values they
  // had.
  if (!resource || !resource->IsKindOf(TCSelfDestructEffectR::kClassId)) return;
  const auto* own = static_cast<const TCSelfDestructEffectR*>(resource);
  radius = own->radius;
  damage.Assign(own->damage);
  canCollapse = own->canCollapse;
}

void TCSelfDestructEffect::OnStarted() {
  if (!owner) return;
  owner->lifeTracker.invulnerable = 1;
  owner->FireScriptEvent(1, nullptr);
}

void TCSelfDestructEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  if (!owner) return;
  // Keeps the owner alive through the blast, as the event and the lines below still use it.
  TERef keep(owner);
  TDamageEvent event;
  InitDamageEvent(&event);
  event.source = owner;
  event.hitPoint = owner->GetWorldTransform().position;
  event.damage.Assign(damage);
  event.canCollapse = canCollapse;
  const TRESphere sphere = {owner->GetWorldTransform().position, radius};
  owner->SelfDestruct(sphere, &event, gibbed != 0);
  DestroyDamageEvent(&event);
}

void RegisterMarkerEffectClasses() {
  RegisterObjectClass<TCDrunkEffect>();
  RegisterObjectClass<TCFedEffect>();
  RegisterObjectClass<TCConsumedEffect>();
  RegisterObjectClass<TCHaloStartingEffect>();
  RegisterObjectClass<TCHaloChargingEffect>();
  RegisterObjectClass<TCFireWarningEffect>();
  RegisterObjectClass<TCMagicWarningEffect>();
  RegisterObjectClass<TCPoisonWarningEffect>();
  RegisterObjectClass<TCWaterWarningEffect>();
  RegisterObjectClass<TCEnemyBurnedDelayEffect>();
  RegisterObjectClass<TCTempHomeEffect>();
  RegisterObjectClass<TCAttachbleImmunityEffect>();
}

void RegisterStateEffectClasses() {
  RegisterTakeoverEffectClasses();
  RegisterMarkerEffectClasses();
}
