// The enchanted and hurting-toe behaviours a character makes for itself: made
// by class (the behaviours live above the characters) and queued.
#include "base/Object/EObject.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"

// Null means dead, already enchanted, not made, or refused by the queue. The returned pointer
// carries no count of its own, and made lets go on return.
TCBehavior* TCharacterE::StartEnchanted(TKZEntity* source) {
  if (IsDead() || HasBehavior(kEnchantedBehaviorClassId)) return nullptr;
  TERef made;
  MakeBehaviorById(kEnchantedBehaviorClassId, made);
  auto* enchanted = made.As<TCBehavior>();
  if (!enchanted || !enchanted->IsKindOf(kEnchantedBehaviorClassId)) return nullptr;
  // Without an installed binder the behaviour is still queued, only with no source handed to it.
  if (auto bind = GetBehaviorServices().setBehaviorSource) bind(enchanted, source);
  TCBehaviorQueueRequest entry;
  entry.priority = -1;
  entry.timeToLive = -1;
  if (behaviorManager.QueueBehaviorWithPriority(enchanted, entry) < 0) return nullptr;
  return enchanted;
}

// False covers a behaviour already present, one that could not be made and one the queue refused.
bool TCharacterE::StartHurtingToe(TKZEntity* source) {
  if (HasBehavior(kHurtingToeBehaviorClassId)) return false;
  TERef made;
  MakeBehaviorById(kHurtingToeBehaviorClassId, made);
  auto* hurting = made.As<TCBehavior>();
  if (!hurting || !hurting->IsKindOf(kHurtingToeBehaviorClassId)) return false;
  if (auto bind = GetBehaviorServices().setBehaviorSource) bind(hurting, source);
  return behaviorManager.QueueBehavior(hurting) >= 0;
}

// Only makes the behaviour: no source is bound and nothing is queued. The slot keeps its content
// when nothing was made.
void TCharacterE::MakeEnchantedBehavior(TERef& slot) {
  TERef made;
  MakeBehaviorById(kEnchantedBehaviorClassId, made);
  if (made.Get()) slot = made.Get();
}
