// Whom the multimedia effect and beam items aim at: the owner character's
// current target, the targets of the spell its player casts, the entity it
// interacts with, its player's own character, the first player's controlled
// character, and the point a target-point owner reports.
#include "game/World/EffectTargets.h"

#include "effects/MultimediaBeam.h"
#include "effects/MultimediaFX.h"
#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Behaviors/Tasks/InteractionBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Objects/Props/Props.h"
#include "game/Player/Player.h"
#include "game/World/World.h"

namespace {

TCharacterE* AsCharacter(TKZEntity* entity) {
  return entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
}

TPlayerE* OwningPlayerOf(TCharacterE* character) {
  TEObject* player = character ? character->GetOwningPlayer() : nullptr;
  return player && player->IsKindOf(TPlayerE::kClassId) ? static_cast<TPlayerE*>(player) : nullptr;
}

// The entity whose interaction the character's running interaction
// behaviour uses; null when it runs none.
TKZEntity* InteractionPartnerOf(TCharacterE* character) {
  TCBehavior* running = character ? character->behaviorManager.GetRunning() : nullptr;
  if (!running || !running->IsKindOf(TInteractionB::kClassId)) return nullptr;
  TEObject* component = static_cast<TInteractionB*>(running)->engagedComponent.Get();
  if (!component || !component->IsKindOf(TCharacterInteractionCE::kClassId)) return nullptr;
  return static_cast<TCharacterInteractionCE*>(component)->entity;
}

// What the character attacks: its own current target, else the one the
// behaviour it runs goes for (a target behaviour's target, the attack
// behaviour's struck one).
TKZEntity* CurrentTargetOf(TCharacterE* character) {
  if (!character) return nullptr;
  if (auto* target = character->currentTarget.As<TKZEntity>()) return target;
  TCBehavior* running = character->behaviorManager.GetRunning();
  if (running && running->IsKindOf(TTargetB::kClassId))
    return static_cast<TTargetB*>(running)->currentTarget.entity.As<TKZEntity>();
  if (running && running->IsKindOf(TAttackB::kClassId))
    return static_cast<TAttackB*>(running)->hostilityLink.target.As<TKZEntity>();
  return nullptr;
}

}  // namespace

bool EffectTargetsOf(TKZEntity* owner, int32_t type, std::vector<TKZEntity*>* out) {
  if (!owner || !out) return false;
  out->clear();
  TCharacterE* character = AsCharacter(owner);
  switch (type) {
    case 2:
      if (!character) return false;
      if (TKZEntity* target = CurrentTargetOf(character)) out->push_back(target);
      return !out->empty();
    case 3: {
      TPlayerE* player = owner->IsKindOf(TAvatarE::kClassId) ? OwningPlayerOf(character) : nullptr;
      if (!player) return false;
      player->control.spellManager.GetTargets(out);
      return !out->empty();
    }
    case 4:
      if (TKZEntity* partner = InteractionPartnerOf(character)) out->push_back(partner);
      return !out->empty();
    case 5: {
      TPlayerE* player = OwningPlayerOf(character);
      if (TCharacterE* own = player ? player->GetAvatar() : nullptr) out->push_back(own);
      return !out->empty();
    }
    case 8: {
      auto* world = dynamic_cast<TWorld*>(owner->GetEntityWorld());
      TPlayerE* first = world && world->GetPlayerCount() > 0 ? world->GetPlayer(0) : nullptr;
      if (!first) return false;
      // The possessed character while there is one, else the main one.
      TKZEntity* controlled = first->control.possessedCharacter.As<TKZEntity>();
      if (!controlled) controlled = first->GetMainCharacter();
      if (controlled) out->push_back(controlled);
      return !out->empty();
    }
    default:
      return false;
  }
}

bool EffectTargetPointOf(TKZEntity* owner, TEVector3* out) {
  if (!owner || !out) return false;
  if (TCharacterE* character = AsCharacter(owner)) {
    const TMoveTarget& target = character->forcedTarget;
    if (target.x == kMoveTargetUnset || target.y == kMoveTargetUnset || target.z == kMoveTargetUnset) return false;
    *out = {target.x, target.y, target.z};
    return true;
  }
  if (owner->IsKindOf(TSuckablePropOE::kClassId)) {
    TKZEntity* sucker = nullptr;
    return static_cast<TSuckablePropOE*>(owner)->GetSuckTarget(&sucker, out) >= 0;
  }
  return false;
}

void InstallEffectTargets() {
  TMultimediaFXItem::targetsOf = &EffectTargetsOf;
  TMultimediaBeamItem::targetPointOf = &EffectTargetPointOf;
}
