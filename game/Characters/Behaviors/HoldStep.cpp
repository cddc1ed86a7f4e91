// The character's hold and possession behaviours: made by their class
// through the behaviour services (they live with the behaviours), the hold
// handed its time, and queued.
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Combat/CharacterBehaviorsMore.h"
#include "game/Characters/Core/Character.h"

namespace {

TCBehavior* MakeAndBind(TCharacterE* character, uint32_t classId, TERef& made) {
  MakeBehaviorById(classId, made);
  auto* behavior = made.As<TCBehavior>();
  if (!behavior || !behavior->IsKindOf(classId)) return nullptr;
  behavior->character = character;
  return behavior;
}

}  // namespace

void TCharacterE::StartHold(int64_t holdTime) {
  if (IsDead()) return;
  TERef made;
  TCBehavior* hold = MakeAndBind(this, kHoldBehaviorClassId, made);
  const auto bind = GetBehaviorServices().setHoldTime;
  if (!hold || !bind) return;
  bind(hold, holdTime);
  behaviorManager.QueueBehavior(hold);
}

void TCharacterE::StartPossess() {
  if (IsDead()) return;
  TERef made;
  if (TCBehavior* possess = MakeAndBind(this, kPossessBehaviorClassId, made)) behaviorManager.QueueBehavior(possess);
}

void TCharacterE::EndPossess() {
  TCBehavior* running = behaviorManager.GetRunning();
  if (!running || !running->IsKindOf(kPossessBehaviorClassId)) return;
  TERef keep(running);
  running->RequestStop(nullptr);
}
