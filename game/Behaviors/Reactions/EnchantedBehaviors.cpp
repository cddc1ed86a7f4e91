/*
 * Runs two reactions that each hang on one action of the character, tracked by actionId. Start
 * queues the action, HandleEvent sets kFlagFinished when that action ends, and Stop interrupts it
 * and releases the source. The enchanted behaviour also holds a count on the character from Start
 * to Stop and restarts its action from Update if it has gone missing. BindBehaviorSource has to
 * run before Start for the enchanted action to receive its source.
 */
#include "game/Behaviors/Reactions/EnchantedBehaviors.h"

#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/States/TakeoverEffects.h"

// ---------------------------------------------------------------------------
// Enchanted.

bool TEnchantedB::IsApplicable() {
  return character && character->effects.FindExact(TCEnchantedEffect::kClassId) != nullptr;
}

int32_t TEnchantedB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  if (!character || !IsApplicable()) return -1;
  if (!character->actionControl.IsCurrentActionOfClass(kEnchantedActionClassId)) {
    // An id left from an earlier action is interrupted and forgotten, so its end event cannot
    // finish this run.
    if (actionId != -1) character->QueueInterruptAction();
    actionId = -1;
  }
  ++character->enchantmentCount;
  raised = 1;
  actionId = character->StartEnchantedAction(source.As<TKZEntity>());
  // Only the character's own line falls silent.
  StopSpeechOf(character);
  return 0;
}

void TEnchantedB::Stop() {
  if (character) {
    if (actionId != -1) character->QueueInterruptAction();
    // Lowered only if this behaviour raised it, and raised is cleared below, so a second Stop
    // leaves the counter alone.
    if (raised) --character->enchantmentCount;
  }
  actionId = -1;
  raised = 0;
  TCBehavior::Stop();
  source.ReleaseRef();
}

void TEnchantedB::RequestStop(TCBehavior* next) {
  // Repeated requests return early. The finished flag is set before the base call, so a request
  // arriving from within that call is turned away too.
  if (flags & (kFlagStopRequested | kFlagFinished)) return;
  flags |= kFlagFinished;
  TCBehavior::RequestStop(next);
}

void TEnchantedB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  if (character->IsDead()) {
    flags |= kFlagFinished;
    return;
  }
  // Covers a start that produced no action: the behaviour keeps running, and the next update tries
  // again while the character lives.
  if (character->actionControl.HasActionOfClass(kEnchantedActionClassId)) return;
  actionId = character->StartEnchantedAction(source.As<TKZEntity>());
}

int32_t TEnchantedB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Ends of other actions are ignored, and -1 stands for no action, so an event carrying -1 cannot
  // match.
  if ((event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) &&
      actionId != -1 && event.actionId == actionId) {
    actionId = -1;
    flags |= kFlagFinished;
  }
  return event.kind;
}

// ---------------------------------------------------------------------------
// Hurting toe.

bool THurtingToeB::IsApplicable() {
  if (!character) return false;
  if (character->stateFlags & kBlockingStateBit) return false;
  return !character->IsDead();
}

int32_t THurtingToeB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  if (!IsApplicable()) return -1;
  actionId = character->StartHurtingToeAction();
  // Any negative result is stored as -1, the one value HandleEvent treats as no action.
  if (actionId < 0) {
    actionId = -1;
    return -1;
  }
  return 0;
}

void THurtingToeB::Stop() {
  if (character) character->QueueInterruptAction();
  actionId = -1;
  source.ReleaseRef();
  TCBehavior::Stop();
}

void THurtingToeB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  // The interrupt is queued on the first request alone; once the finished flag is set, later ones
  // are just noted.
  if (!(flags & kFlagFinished) && character) character->QueueInterruptAction();
  flags |= kFlagFinished;
}

int32_t THurtingToeB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) RequestStop(nullptr);
  // Once finished, further events change nothing. A stop request also leaves here, since
  // RequestStop has just done the interrupting.
  if (flags & kFlagFinished) return event.kind;
  const bool ownEnd = (event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) &&
                      actionId != -1 && event.actionId == actionId;
  // Cleared because the action is over; a hit leaves the id in place while its action is being
  // interrupted.
  if (ownEnd) actionId = -1;
  if (ownEnd || event.kind == TCBehaviorEvent::kHit || event.kind == TCBehaviorEvent::kStopRequest) {
    if (character) character->QueueInterruptAction();
    flags |= kFlagFinished;
  }
  return event.kind;
}

// The two classes each declare their own source field, so each needs its own cast; a new behaviour
// with a source needs a branch here.
void BindBehaviorSource(TEObject* behavior, TEObject* source) {
  if (!behavior) return;
  if (behavior->IsKindOf(TEnchantedB::kClassId))
    static_cast<TEnchantedB*>(behavior)->source = source;
  else if (behavior->IsKindOf(THurtingToeB::kClassId))
    static_cast<THurtingToeB*>(behavior)->source = source;
}
