// Immobilising, slowing and holding.
//
// Simulation thread only; no locks.
#include "game/Characters/Skills/HoldEffects.h"

#include <algorithm>

#include "game/Characters/Core/Character.h"
#include "game/Entity/Values/EffectResources.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/World/KZWorld.h"

namespace {

// Compared for equality with GetClassId, so a behaviour class with another id does not count as a
// hold, even if it derives from this one.
constexpr uint32_t kHoldBehaviourClass = 0x4640c6;  // THoldB

TCharacterE* CharacterOf(TKZEntity* entity) {
  return entity && entity->IsCharacter() ? static_cast<TCharacterE*>(entity) : nullptr;
}

// Mana covers a cost; a cost that is not a number never is covered.
bool Covers(float mana, float cost) { return cost <= mana; }

}  // namespace

// ---- Immobilising -------------------------------------------------------------------

bool TCAbstractImmobilizedEffect::Start() {
  // The controlled flag marks the player's character. Others are held without further question,
  // and an effect without an owner does not start.
  return owner && (AffectsVorthane() || !(owner->stateFlags & TCharacterE::kStateControlled));
}

void TCAbstractImmobilizedEffect::OnStarted() {
  if (owner) owner->StartHold();
}

void TCAbstractImmobilizedEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  if (!owner) return;
  // A second blow's hold that still runs keeps the character held.
  for (const TERef& ref : owner->effects.effects) {
    auto* other = ref.As<TCAbstractImmobilizedEffect>();
    if (other && other != this && !other->ended) return;
  }
  TCBehaviorManager& behaviors = owner->behaviorManager;
  if (TCBehavior* running = behaviors.GetRunning(); running && running->GetClassId() == kHoldBehaviourClass) {
    // The reference keeps the behaviour alive through RequestStop, even if the manager lets go of
    // it during the call.
    TERef keep(running);
    running->RequestStop(nullptr);
  }
  // A hold queued in the same step never starts.
  for (int32_t i = behaviors.GetQueueCount() - 1; i >= 0; --i) {
    // The queue is walked from the back and the index tested again, because cancelling one
    // behaviour may shorten the queue by more than one entry.
    if (i >= behaviors.GetQueueCount()) continue;
    auto* queued = behaviors.GetQueueEntry(i).behavior.As<TCBehavior>();
    if (queued && queued->GetClassId() == kHoldBehaviourClass) behaviors.CancelBehavior(queued);
  }
}

// Without a resource of the right class the answer is false, which leaves the player's character
// free.
bool TCImmobilizedEffect::AffectsVorthane() {
  return resource && resource->IsKindOf(TCImmobilizedEffectR::kClassId) &&
         static_cast<const TCImmobilizedEffectR*>(resource)->affectVorthane != 0;
}

// ---- Slowing ------------------------------------------------------------------------

TCSlowEffect::~TCSlowEffect() {
  // The mixer was given the address of a member of this effect, so an effect destroyed while
  // registered must take it out or the mixer would keep a dangling pointer.
  if (speedRequest.mixer) speedRequest.mixer->RemoveFloatSource(&speedRequest);
}

void TCSlowEffect::Setup(const TCEffectSetup& setup) {
  TCEffect::Setup(setup);
  speedRequest.value = setup.damage;
}

void TCSlowEffect::OnStarted() {
  if (!owner || speedRequest.mixer) return;
  // The mixer is noted only when the source was accepted, so Finish and the destructor remove just
  // what was added.
  if (owner->timeScaleMixer.AddFloatSource(&speedRequest)) speedRequest.mixer = &owner->timeScaleMixer;
}

void TCSlowEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  if (speedRequest.mixer) speedRequest.mixer->RemoveFloatSource(&speedRequest);
  // Cleared so that the destructor does not remove the source a second time.
  speedRequest.mixer = nullptr;
}

// ---- Holding ------------------------------------------------------------------------

void TCAbstractHolderEffect::Setup(const TCEffectSetup& setup) {
  TCEffect::Setup(setup);
  baseCost = setup.damage;
}

void TCAbstractHolderEffect::SetupHolder(const TCHolderSetup& setup) {
  // The virtual Setup runs first and sets the shared values and the base cost; the holder's own
  // fields follow.
  Setup(setup);
  costPerHealth = setup.costPerHealth;
  target = setup.target;
  multimediaId = setup.multimediaId;
  // The spell's radius is taken over: its victims' neighbours are held too.
  radius = setup.radius;
}

void TCAbstractHolderEffect::PrepareHeldEffectSetup(TCEffectSetup* setup) {
  // The held effect gets no end of its own, so it relies on the holder's Finish to end it.
  setup->count = -1;
  setup->source = owner;
}

void TCAbstractHolderEffect::HoldCharacter(TCharacterE* character) {
  if (!owner || !character) return;
  // A maximum life of 200 at 0.1 per point costs 20 mana; an owner with 15 leaves the character
  // alone and pays nothing.
  const float cost = character->lifeTracker.maximumLife * costPerHealth;
  if (!Covers(owner->GetMana(), cost) || character->IsImmuneToEffect(GetHeldEffectClassId())) return;
  owner->SpendMana(cost);
  // A character held again is not listed twice, or Tick would charge for it twice.
  if (std::none_of(held.begin(), held.end(), [character](const TERef& ref) { return ref.Get() == character; }))
    held.emplace_back(character);
  TERef made;
  if (CreateObjectByClassId(GetHeldEffectClassId(), made) < 0) return;
  auto* effect = made.As<TCEffect>();
  if (!effect) return;
  // One record of the holder serves all its victims, so it is prepared afresh before each use.
  TCEffectSetup* setup = GetHeldEffectSetup();
  PrepareHeldEffectSetup(setup);
  effect->Setup(*setup);
  character->effects.AddEffect(effect);
  if (multimediaId != 0) character->TriggerMultimediaEvent(multimediaId, nullptr);
}

void TCAbstractHolderEffect::OnStarted() {
  auto* victim = CharacterOf(target.As<TKZEntity>());
  // A null victim is let through here because HoldCharacter ignores it. With a radius the target
  // gets no special treatment: it is held as one of the characters in the sphere, if hostile.
  if (radius <= 0.0f || !victim) {
    HoldCharacter(victim);
  } else if (TKZWorld* world = victim->GetEntityWorld(); world && owner) {
    // The hostile characters around the target, in id order, none of them
    // twice (one already under the held effect is passed over).
    std::vector<TCharacterE*> around;
    TKZEOctreeHandler handler;
    handler.user = &around;
    handler.callback = [](TKZLocalEntity* entity, void* user, bool*) {
      if (TCharacterE* character = CharacterOf(entity)) static_cast<std::vector<TCharacterE*>*>(user)->push_back(character);
    };
    world->GetEntityManager().GetEntityOctree().VisitSphere(TRESphere{victim->GetWorldTransform().position, radius},
                                                            handler);
    // The order decides who is held when mana is short: with 50 mana and three victims at 20 each,
    // the two lowest ids are held. Sorting also puts duplicates side by side, as std::unique
    // needs.
    std::sort(around.begin(), around.end(), [](TCharacterE* a, TCharacterE* b) { return a->id < b->id; });
    around.erase(std::unique(around.begin(), around.end()), around.end());
    for (TCharacterE* character : around) {
      if (owner->GetHostility(character) != TCharacterE::kHostile) continue;
      if (character->effects.FindExact(GetHeldEffectClassId())) continue;
      HoldCharacter(character);
    }
  }
  // With nobody held there is nothing to pay for, and this value makes the holder finish; Tick
  // uses it the same way.
  if (held.empty()) remainingCount = -1;
}

void TCAbstractHolderEffect::Tick() {
  if (!owner) return;
  float cost = baseCost;
  // Walked from the back so that an erase does not shift entries still to be visited.
  for (int32_t i = static_cast<int32_t>(held.size()) - 1; i >= 0; --i) {
    auto* character = held[static_cast<size_t>(i)].As<TCharacterE>();
    if (!character || character->IsDead()) {
      held.erase(held.begin() + i);
      continue;
    }
    // A living character that lost the effect stays listed but costs nothing. A base cost of 5 and
    // two affected victims of 100 life at 0.1 make 25 per period.
    if (character->effects.FindExact(GetHeldEffectClassId()))
      cost += costPerHealth * character->lifeTracker.maximumLife;
  }
  if (!held.empty() && Covers(owner->GetMana(), cost))
    owner->SpendMana(cost);
  else
    remainingCount = -1;
}

void TCAbstractHolderEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  // A copy is walked, so a change to the list while the effects end cannot upset the loop.
  const std::vector<TERef> released = held;
  for (const TERef& ref : released)
    if (auto* character = ref.As<TCharacterE>()) character->effects.EndEffectsOfClass(GetHeldEffectClassId());
}

void TCSlowHolderEffect::SetupHolder(const TCHolderSetup& setup) {
  TCAbstractHolderEffect::SetupHolder(setup);
  slowValue = setup.slowValue;
}

void TCSlowHolderEffect::PrepareHeldEffectSetup(TCEffectSetup* setup) {
  TCAbstractHolderEffect::PrepareHeldEffectSetup(setup);
  // TCSlowEffect::Setup reads the damage field as its speed value, so this is how the slow reaches
  // the victim.
  setup->damage = slowValue;
}
