/*
 * Runs as a small state machine that starts no action of its own: Start moves state to kRunning,
 * and Update closes the behavior once state is kDone or out of range. HandleEvent listens only for
 * the action named in actionId, whose success closes the behavior when a stop is pending. Stop
 * interrupts that action before Reset clears everything for the next run.
 */
#include "game/Behaviors/Creatures/MouseTrapSlaveBehavior.h"

#include "game/Characters/Core/Character.h"

void TMouseTrapSlaveB::Reset() {
  state = kReset;
  actionId = -1;
  ended = 0;
  priority = kDefaultPriority;
  held[0].ReleaseRef();
  held[1].ReleaseRef();
}

void TMouseTrapSlaveB::Finish() {
  flags |= kFlagFinished;
  state = kDone;
}

int32_t TMouseTrapSlaveB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  state = kRunning;
  return 0;
}

void TMouseTrapSlaveB::Stop() {
  if (actionId != -1 && character) character->QueueInterruptAction();
  actionId = -1;
  TCBehavior::Stop();
  Reset();
}

void TMouseTrapSlaveB::RequestStop(TCBehavior* next) {
  if (flags & (kFlagStopRequested | kFlagFinished)) return;
  TCBehavior::RequestStop(next);
}

void TMouseTrapSlaveB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (state == kDone) {
    Finish();
  } else if (state < kReset || state > kDone) {
    flags |= kFlagFinished;
    ended = 1;
    Finish();
  }
}

int32_t TMouseTrapSlaveB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // An id of -1 means no action is awaited, so an event that itself carries -1 must not match.
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    actionId = -1;
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    actionId = -1;
    if (flags & kFlagStopRequested) {
      flags |= kFlagFinished;
      ended = 1;
      if (state != kDone) Finish();
    } else if (state < kHeld || state > kDone) {
      flags |= kFlagFinished;
      ended = 1;
      Finish();
    }
  }
  return event.kind;
}
