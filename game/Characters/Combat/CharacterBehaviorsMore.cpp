// The character's hold, possession and sweep command starters.
#include "game/Characters/Combat/CharacterBehaviorsMore.h"

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"

namespace {

constexpr uint32_t kHoldAction = 0x46442c;
constexpr uint32_t kSweepCommandAction = 0x4644ba;

// Makes the behaviour, binds it and queues it with the entry.
template <class B>
B* QueueNew(TCharacterE* character, TERef& made,
            const TCBehaviorQueueRequest& entry = TCBehaviorQueueRequest{}) {
  TECreateObject<B>(made);
  auto* behavior = made.As<B>();
  if (!behavior) return nullptr;
  behavior->character = character;
  character->behaviorManager.QueueBehaviorWithPriority(behavior, entry);
  return behavior;
}

}  // namespace

void TCharacterE::StartHold() {
  if (IsDead()) return;
  TERef made;
  if (THoldB* hold = QueueNew<THoldB>(this, made)) {
    hold->holdTime = -1;
    hold->actionId = -1;
  }
}

void TCharacterE::StopHold() {
  if (TActionEntity* running = actionControl.GetCurrentAction(); running && running->IsKindOf(kHoldAction)) {
    TERef keep(running);
    const TCActionRequest release{kActionRequestHoldRelease, nullptr, 0};
    running->FillRequest(release);
  }
  actionControl.EndQueuedActionsOfClass(kHoldAction);
}

void TCharacterE::StartPossess() {
  if (IsDead()) return;
  TERef made;
  QueueNew<TPossessB>(this, made);
}

void TCharacterE::EndPossess() {
  TCBehavior* running = behaviorManager.GetRunning();
  if (!running || !running->IsKindOf(TPossessB::kClassId)) return;
  auto* possess = static_cast<TPossessB*>(running);
  TERef keep(possess);
  possess->possessState = 3;
  possess->HandleEndEvent(0);
}

void TCharacterE::UpdateSweepCommand() {
  TActionEntity* running = actionControl.GetCurrentAction();
  if (!running || !running->IsKindOf(kSweepCommandAction)) return;
  TERef keep(running);
  const TCEndTimeRequest now{GetEntityWorldTime()};
  running->FillRequest(MakeActionRequest(kActionRequestSweepTime, now));
}
