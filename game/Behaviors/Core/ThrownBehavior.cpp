/*
 * Turns a launch record into a queued action of the character and finishes the behaviour when that
 * action's end is reported. The number kept at the start ties the two halves together.
 */
#include "game/Behaviors/Core/ThrownBehavior.h"

#include "game/Characters/Core/Character.h"

int32_t StartThrownAction(TCharacterE* character, const TCLaunchRecord& launch) {
  if (!character) return -1;
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TThrownB::kThrownResource;
  TCActionR* resource = character->FindActionResource(nullptr, query);
  if (!resource) return -1;
  TERef made;
  if (const int32_t created = resource->CreateAction(made); created < 0) return created;
  auto* action = made.As<TActionEntity>();
  if (!action) return -1;
  if (const int32_t filled = action->FillRequest(MakeActionRequest(kActionRequestLaunch, launch)); filled < 0)
    return filled;
  return character->actionControl.QueueAction(action, 2, 0);
}

int32_t TThrownB::Start() {
  actionId = StartThrownAction(character, throwRequest);
  return actionId < 0 ? -1 : 0;
}

void TThrownB::HandleActionEvent(const TCActionEvent& event) {
  // Kind 4 finishes without a number check. The two end kinds also need a kept number of 0 or
  // more, so after a failed start an event numbered -1 matches nothing.
  if (event.kind == 4 ||
      ((event.kind == TCActionEvent::kEnded || event.kind == TCActionEvent::kSucceeded) &&
       event.sequenceNumber == actionId && actionId >= 0))
    flags |= kFinished;
}

