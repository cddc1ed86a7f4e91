// The character's hold, possession and sweep command starters.
#include "game/Characters/Combat/CharacterBehaviorsMore.h"

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"

namespace {

constexpr uint32_t kHoldAction = 0x46442c;
constexpr uint32_t kSweepCommandAction = 0x4644ba;

}  // namespace

// Returns -1 when the action can't be made, is of another class or refuses its time; the time is
// filled in before queueing, so a refused hold never reaches the queue.
int32_t TCharacterE::StartHoldAction(int64_t holdTime) {
  TERef made;
  CreateObjectByClassId(kHoldAction, made);
  auto* action = made.As<TActionEntity>();
  if (!action || !action->IsKindOf(kHoldAction)) return -1;
  const TCEndTimeRequest time{holdTime};
  if (action->FillRequest(MakeActionRequest(kActionRequestHoldTime, time)) < 0) return -1;
  return actionControl.QueueAction(action, 2, 0);
}

void TCharacterE::StopHold() {
  if (TActionEntity* running = actionControl.GetCurrentAction(); running && running->IsKindOf(kHoldAction)) {
    // The reference keeps the action alive through the call, even if handling the release drops it
    // from the control.
    TERef keep(running);
    const TCActionRequest release{kActionRequestHoldRelease, nullptr, 0};
    running->FillRequest(release);
  }
  // Runs even when the current action is no hold, so a stop also covers holds not yet started.
  actionControl.EndQueuedActionsOfClass(kHoldAction);
}

void TCharacterE::UpdateSweepCommand() {
  TActionEntity* running = actionControl.GetCurrentAction();
  if (!running || !running->IsKindOf(kSweepCommandAction)) return;
  TERef keep(running);
  // Carries the current world time, not a duration; a sweep that isn't the current action gets no
  // update.
  const TCEndTimeRequest now{GetEntityWorldTime()};
  running->FillRequest(MakeActionRequest(kActionRequestSweepTime, now));
}
