// The knock-back behaviour's reaction and the character's hold, possession
// and sweep command starters.
#include "game/Characters/Combat/CharacterBehaviorsMore.h"

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"

namespace {

constexpr uint32_t kHoldAction = 0x46442c;
constexpr uint32_t kSweepCommandAction = 0x4644ba;
constexpr float kTumbleSpinRate = 18.849556f;  // three turns a second
constexpr float kLaunchSpeed = 12.0f;
constexpr uint32_t kHighArcLimit = 1u << 29;  // one 31-bit draw in four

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

int32_t TKnockBackB::StartReaction() {
  if (!character) return -1;
  const bool player = (character->stateFlags & TCharacterE::kStateControlled) != 0;
  const int64_t duration = player ? 0 : knockInfo.duration;
  actionId = -1;
  if (knockInfo.kind == 1) {
    TCTumbleRequest tumble;
    tumble.extraTime = duration;
    tumble.push = knockInfo.direction;
    tumble.damageFactor = knockInfo.damageFactor;
    tumble.distance = knockInfo.distance;
    tumble.spinRate = kTumbleSpinRate;
    tumble.speed = kLaunchSpeed;
    tumble.highArc = static_cast<uint32_t>(RandomRange(0, 0x7fffffff)) < kHighArcLimit ? 1 : 0;
    actionId = character->StartTumble(tumble);
    if (actionId >= 0) knockState = kTumbling;
  }
  if (actionId < 0) {
    TCFallRequest fall;
    fall.push = knockInfo.direction;
    fall.distance = knockInfo.distance;
    fall.speed = kLaunchSpeed + 4.0f * RandomUnit();
    fall.extraTime = duration;
    actionId = character->StartFall(fall);
    if (actionId >= 0) knockState = kFalling;
  }
  return actionId >= 0 ? 0 : -1;
}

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
