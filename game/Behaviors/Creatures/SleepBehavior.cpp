/*
 * Puts a character to sleep once a drawn delay has passed and wakes it again when a stop is
 * requested. Start arms the timer, Update compares the character's world time with sleepAt and
 * starts the hibernate or wake-up action, and HandleEvent moves on when the action recorded in
 * actionId ends. sleepState ties the three together: each decides from it what the same request or
 * event means at that moment.
 */
#include "game/Behaviors/Creatures/SleepBehavior.h"

#include <cstdint>
#include <limits>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/KnockBackBehavior.h"
#include "game/Characters/Core/Character.h"
#include "kz/World/KZAnnouncement.h"

void TSleepBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeFloatDefault(delay, 2.0f, 70);
  stream->SerializeFloatDefault(delaySpread, 1.0f, 71);
  stream->SerializeByteDefault(canTarget, 1, 72);
}

void TSleepBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Delay(sec)", "Delay before Hibernate kicks in", &delay);
  answer.Float("dDelay(sec)", "", &delaySpread);
  answer.Bool("CanTarget", "Determines if the character can be targeted (locked-on) when sleeping.", &canTarget);
}

void TSleepBR::CreateBehavior(TERef& out) { TECreateObject<TSleepB>(out); }

const TSleepBR* TSleepB::Own() const {
  // Null for a missing resource or one of another class; the callers then use a 2 s delay, a 1 s
  // spread and leave the character targetable.
  return resource && resource->IsKindOf(TSleepBR::kClassId) ? static_cast<const TSleepBR*>(resource) : nullptr;
}

int32_t TSleepB::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  actionId = -1;
  sleepState = kNew;
  // Without a character no timer is armed and the state stays kNew, so a later stop request
  // finishes at once.
  if (!character) return started;
  ArmSleep();
  StopCharacterSpeaking(character);
  return started;
}

void TSleepB::ArmSleep() {
  const TSleepBR* own = Own();
  const int64_t wait = MicrosecondsFromSeconds(own ? own->delay : 2.0f);
  int64_t spread = MicrosecondsFromSeconds(own ? own->delaySpread : 1.0f);
  // RandomIndex takes a 32-bit bound, so the spread is capped at 2147483647 microseconds, about
  // 2147 seconds.
  if (spread > std::numeric_limits<int32_t>::max()) spread = std::numeric_limits<int32_t>::max();
  const int64_t drawn = spread > 0 ? RandomIndex(static_cast<int32_t>(spread)) : 0;
  const int64_t now = character ? character->GetEntityWorldTime() : 0;
  // With the default 2 s and 1 s and a world time of 10000000, the result lies from 12000000 to
  // just under 13000000. A negative delay counts as zero, and the saturated additions keep huge
  // values from wrapping into the past.
  sleepAt = AddMicrosecondsSaturated(AddMicrosecondsSaturated(now, wait < 0 ? 0 : wait), drawn);
  sleepState = kWaiting;
}

void TSleepB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  if (sleepState == kWaiting || sleepState == kNew || !character || character->IsDead()) flags |= kFlagFinished;
}

void TSleepB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  if (flags & kFlagStopRequested) {
    // A stop requested during kFallingAsleep waits here: updates do nothing until HandleEvent
    // reaches kSleeping, and the next update starts the wake-up.
    if (sleepState == kSleeping) {
      sleepState = kWakingUp;
      actionId = character->StartWakeUp();
      character->stateFlags |= kStateTargetable;
      // With no wake-up action there is no end event to wait for, so the behaviour finishes here.
      if (actionId < 0) {
        sleepState = kDone;
        flags |= kFlagFinished;
      }
    }
    return;
  }
  if (sleepState == kWaiting && character->GetEntityWorldTime() > sleepAt) {
    sleepState = kFallingAsleep;
    actionId = character->StartHibernate();
    // Without a hibernate action the loop starts directly; the script event and the slept event,
    // raised only in HandleEvent, are then skipped.
    if (actionId < 0) SleepLoop();
  }
}

void TSleepB::SleepLoop() {
  if (sleepState == kSleeping) return;
  sleepState = kSleeping;
  const TSleepBR* own = Own();
  if (own && !own->canTarget) character->stateFlags &= ~kStateTargetable;
  actionId = character->PlayActionSelection(GetActionSelection(), kSleepLoop, 1);
}

int32_t TSleepB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (actionId < 0 || event.actionId != actionId || !character) return event.kind;
  // A failed hibernate or wake-up action ends the behaviour. The sleep loop is exempt: however it
  // ends, the character stays in kSleeping until a stop request.
  if (event.kind == TCBehaviorEvent::kActionFailed && sleepState != kSleeping) {
    flags |= kFlagFinished;
    actionId = -1;
    if (sleepState == kWakingUp) sleepState = kDone;
    return event.kind;
  }
  if (event.kind != TCBehaviorEvent::kActionSucceeded && event.kind != TCBehaviorEvent::kActionFailed)
    return event.kind;
  if (sleepState == kFallingAsleep) {
    character->FireScriptEvent(kEventHibernated, nullptr);
    // Cleared before the notification, so an event handled during it stops at the actionId check;
    // SleepLoop then records the loop's id.
    actionId = -1;
    character->OnActionEvent(TCActionEvent{kBehaviorEventSlept, -1, nullptr});
    SleepLoop();
  } else if (sleepState == kWakingUp) {
    flags |= kFlagFinished;
    sleepState = kDone;
    actionId = -1;
  }
  return event.kind;
}
