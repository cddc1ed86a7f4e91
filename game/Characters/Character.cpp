/*
 * Moves a live character from one resource to another and brings its life, resists and mana into
 * line. The base class rebinds first; the life tracker is then recomputed and the request's
 * options decide what carries over. Dismounting takes the same path, with the resource saved
 * before mounting.
 */
#include "game/Characters/Character.h"

#include "kz/Entity/KZResourceChangeRequest.h"

// ---------------------------------------------------------------------------
// Character.

TCharacterR* TCharacterE::GetCharacterResource() const {
  TKZEntityResource* bound = resource;
  return bound && bound->IsKindOf(TCharacterR::kClassId) ? static_cast<TCharacterR*>(bound) : nullptr;
}

HRESULT TCharacterE::ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                                    TKZEntityResource* newResource) {
  const HRESULT result = TKZLocalEntity::ChangeResource(request, world, newResource);
  TCharacterR* now = GetCharacterResource();
  // Without a character resource there are no life values to apply, so the base result stands.
  if (result < 0 || !now) return result;
  // The tracker is still bound to the life values it had.
  UpdateLifeAndDefenses();
  if (request->takeResists) lifeTracker.SetExtraResists(&now->lifeValues.resists);
  if (!request->keepLife) {
    lifeTracker.Bind(&now->lifeValues);
    // Binding changes where the defences come from, so the maximum and resists computed above are
    // stale.
    UpdateLifeAndDefenses();
  }
  if (!request->keepMana) mana = GetMaxMana();
  return 0;
}

void TCharacterE::UpdateLifeAndDefenses() {
  TDefenseValues defenses;
  lifeTracker.GetDefenses(defenses);
  lifeTracker.maximumLife = defenses.maximumLife < 1.0f ? 1.0f : defenses.maximumLife;
  // Life is only ever lowered: with a maximum of 50, 80 becomes 50 but 30 stays 30.
  if (lifeTracker.life > lifeTracker.maximumLife) lifeTracker.life = lifeTracker.maximumLife;
  lifeTracker.resists = defenses.resists;
}

float TCharacterE::GetMaxMana() {
  const TCharacterR* bound = GetCharacterResource();
  return (bound ? bound->mana : 0.0f) + manaBonus;
}

int32_t TCharacterE::PerformDismount(TKZWorld* world) {
  auto* context = dismountContext.As<TCDismountContext>();
  if (!context) return -1;
  TKZResourceChangeRequest request;
  request.name = "Dismounting";
  request.keepLife = request.takeResists = request.keepMana = 1;
  const int32_t result = ChangeResource(&request, world, context->resource.As<TKZEntityResource>());
  if (result < 0) return result;
  // Released only after success, so a failed change keeps the context for another try.
  dismountContext.ReleaseRef();
  riddenCharacter.ReleaseRef();
  return 0;
}

void RegisterCharacterClasses() {
  RegisterObjectClass<TCharacterR>();
  RegisterObjectClass<TCDismountContext>();
  RegisterObjectClass<TCharacterE>();
}
