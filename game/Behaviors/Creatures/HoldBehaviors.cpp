/*
 * Runs three forced behaviours that share one pattern: Start begins an action or a wait, and a
 * stop request, an update or an action event ends it. The hold and the possess keep the id of the
 * action they started and set it to -1 once they have asked it to stop. The resurrected one is a
 * small state machine driven by Update, with HandleEvent closing the stand-up branch.
 */
#include "game/Behaviors/Creatures/HoldBehaviors.h"

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterActionControl.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZAnnouncement.h"

void BindHoldTime(TEObject* behavior, int64_t holdTime) {
  if (!behavior || !behavior->IsKindOf(THoldB::kClassId)) return;
  auto* hold = static_cast<THoldB*>(behavior);
  // Every negative time becomes -1. Start passes holdTime on to the action, so it has to be bound
  // before the start.
  hold->holdTime = holdTime < 0 ? -1 : holdTime;
  hold->actionId = -1;
}

int32_t THoldB::Start(TCharacterE* owner) {
  if (TCBehavior::Start(owner) < 0 || !character || character->IsDead()) return -1;
  actionId = character->StartHoldAction(holdTime);
  return actionId >= 0 ? 0 : -1;
}

void THoldB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
  if (actionId >= 0 && character) {
    // Cleared before the call, so a repeated request does not stop the hold twice.
    actionId = -1;
    character->StopHold();
  }
}

void THoldB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  if (holdTime < 0) return;
  // With 500 left, an elapsed 200 leaves 300, while 500 or 600 gives 0; an elapsed time of 0 or
  // less changes nothing. The clamp matters because a negative holdTime would read as unlimited.
  holdTime = elapsed > 0 && holdTime > elapsed ? holdTime - elapsed : elapsed > 0 ? 0 : holdTime;
  if (holdTime > 0) return;
  phase = kPhaseFailed;
  RequestStop(nullptr);
}

int32_t TPossessB::Start(TCharacterE* owner) {
  if (TCBehavior::Start(owner) < 0 || !character || character->IsDead()) return -1;
  actionId = character->StartPossessAction();
  return actionId >= 0 ? 0 : -1;
}

void TPossessB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
  if (actionId < 0 || !character) return;
  actionId = -1;
  // The running action is found by its class, not by the stored id, and is just flagged to stop;
  // the queued ones are ended separately below.
  if (TActionEntity* running = character->actionControl.GetCurrentAction();
      running && running->IsKindOf(kPossessActionClassId))
    running->runningFlags |= kActionStopRequested;
  character->actionControl.EndQueuedActionsOfClass(kPossessActionClassId);
}

namespace {

// The death animation's length: the resource's death animation time, or
// with -1 the length of the death action it would play.
int64_t ResurrectedDeathAnimationLength(TCharacterE* character) {
  const TCharacterR* own = character->GetCharacterResource();
  if (!own) return 0;
  const float seconds = own->GetDeathAnimationTime();
  if (seconds == -1.0f) return character->GetDeadActionLength(0, nullptr);
  // Negative values other than -1 give 0, so removal then waits for kRemoveDelay alone.
  return seconds > 0.0f ? MicrosecondsFromSeconds(seconds) : 0;
}

}  // namespace

bool TResurrectedB::CanRunOn(TCharacterE* owner) { return owner && owner->IsDead(); }

int32_t TResurrectedB::Start(TCharacterE* owner) {
  const int32_t result = TCBehavior::Start(owner);
  resurrectState = kWaiting;
  actionId = -1;
  if (!character) return result;
  // Stays off until Stop turns it on again.
  character->behaviorManager.picking = 0;
  if (character->interactionManager.enabled) character->interactionManager.Clear();
  return result;
}

void TResurrectedB::Stop() {
  if (character) {
    character->behaviorManager.picking = 1;
    character->interactionManager.enabled = 1;
  }
  TCBehavior::Stop();
}

void TResurrectedB::Update(int64_t now, int64_t elapsed) {
  (void)elapsed;
  // A stop request takes effect at the next update, whatever the state.
  if (flags & kFlagStopRequested) flags |= kFlagFinished;
  if (!character) return;
  if (resurrectState == kWaiting) {
    if (character->IsBeingResurrected()) return;
    if (character->IsDead()) {
      // At time 10000000 with a 2.5 second animation this gives 12500000, and kRemoveDelay below
      // makes it 13500000. Saturated sums keep a huge length from wrapping into the past and
      // removing the body early.
      removeAt = AddMicrosecondsSaturated(now, ResurrectedDeathAnimationLength(character));
      character->RecordDeathTime();
      removeAt = AddMicrosecondsSaturated(removeAt, kRemoveDelay);
      resurrectState = kRemoving;
    } else {
      character->characterState = 2;
      actionId = character->StartStandUp();
      resurrectState = kStandingUp;
    }
  } else if (resurrectState == kRemoving && now >= removeAt) {
    // Set before the removal, so a later update cannot remove the character a second time.
    resurrectState = kDone;
    phase = kPhaseFailed;
    // Last: the root defers the removal while it walks its entities.
    if (TKZEntityManager* manager = character->manager) manager->GetRoot().RemoveEntity(character);
  }
}

int32_t TResurrectedB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Success and failure of the stand-up both end the behaviour, so a broken-off animation does not
  // leave it waiting.
  if (resurrectState == kStandingUp && actionId >= 0 && event.actionId == actionId &&
      (event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded)) {
    resurrectState = kDone;
    phase = kPhaseFailed;
  }
  return event.kind;
}
