/*
 * Gives an avatar regeneration for as long as it stays in a sphere around the gate. Activation
 * hands the sphere to the region manager; its enter and leave calls reach the gate through the
 * region, and the gate then adds or ends the effect on the character.
 */
#include "game/Blocks/VorthaneGate.h"

#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/HealingEffects.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZWorld.h"

namespace {

TCharacterE* AvatarOf(TKZEntity* entity) {
  return entity && entity->IsKindOf(TAvatarE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
}

}  // namespace

void TGateRegenRegion::OnEnter(TKZEntity* entity) {
  if (gate && AvatarOf(entity)) gate->OnRegenEnter(entity);
}

void TGateRegenRegion::OnLeave(TKZEntity* entity) {
  if (gate && AvatarOf(entity)) gate->OnRegenLeave(entity);
}

TVorthaneGateBE::TVorthaneGateBE() { regenRegion.gate = this; }

TVorthaneGateBE::~TVorthaneGateBE() {
  // The region is a member of the gate, so a manager still holding it would be left with a
  // dangling pointer.
  if (regenRegion.owner) regenRegion.owner->RemoveRegion(&regenRegion);
  regenRegion.gate = nullptr;
}

void TVorthaneGateBE::Activate(TKZWorld* world) {
  TCommitGateBE::Activate(world);
  const TEVector3 at = GetWorldTransform().position;
  regenRegion.SetSphere(&at, regenRadius);
  // The owner check keeps a repeated activation from adding the region twice.
  if (manager && !regenRegion.owner) manager->GetRegionManager().AddRegion(&regenRegion);
}

void TVorthaneGateBE::Deactivate() {
  if (regenRegion.owner) regenRegion.owner->RemoveRegion(&regenRegion);
  TCommitGateBE::Deactivate();
}

void TVorthaneGateBE::OnRegenEnter(TKZEntity* entity) {
  TCharacterE* character = AvatarOf(entity);
  if (!character || IsNetworkGame()) return;
  if (TKZWorld* world = GetEntityWorld(); world && world->IsPassive()) return;
  TERef made;
  if (CreateObjectByClassId(TCGateRegenEffect::kClassId, made) < 0) return;
  auto* regen = made.As<TCEffect>();
  if (!regen) return;
  TCEffectSetup setup;
  setup.count = -1;
  setup.firstDelay = 1.0f;
  setup.period = 1.0f;
  regen->Setup(setup);
  character->effects.AddEffect(regen);
}

void TVorthaneGateBE::OnRegenLeave(TKZEntity* entity) {
  // Leaving has none of the network or pause checks of entering, so an effect gained earlier still
  // ends.
  if (TCharacterE* character = AvatarOf(entity)) character->effects.EndEffectsOfClass(TCGateRegenEffect::kClassId);
}

void RegisterVorthaneGateClasses() {
  RegisterObjectClass<TCommitGateBE>();
  RegisterObjectClass<TVorthaneGateBE>();
}
