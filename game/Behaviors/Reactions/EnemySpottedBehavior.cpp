/*
 * Delays a character's change of stance until partway through a spotted action, and keeps that
 * action from repeating too soon. Contact modes arrive through HandleContactMode and are stored by
 * SetContactMode, which either commits them at once or raises the priority so that the behaviour
 * gets picked. Start then sets changeAt, Update commits the stance when that time comes, and
 * UpdatePriority runs down the no-repeat timer. For both changeAt and noRepeatTimer a negative
 * value means that nothing is pending.
 */
#include "game/Behaviors/Reactions/EnemySpottedBehavior.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EString.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/InteractionManager.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace enemyspottedbehavior {

// Seconds as microseconds, saturated; NaN and negative give 0.
int64_t SpottedMicroseconds(float seconds) { return seconds > 0.0f ? MicrosecondsFromSeconds(seconds) : 0; }

// With the behaviour present, the mode goes through it and may wait for the action; otherwise the
// stance changes directly.
void HandleContactMode(TCharacterE* character, int32_t mode) {
  if (!character) return;
  TCBehavior* found = character->behaviorManager.FindLastBehavior(TEnemySpottedB::kClassId);
  if (found)
    static_cast<TEnemySpottedB*>(found)->SetContactMode(mode);
  else
    character->SetStance(mode);
}

}  // namespace enemyspottedbehavior

// ---- The resource ---------------------------------------------------------------------

void TEnemySpottedBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeFloatDefault(changeModeTime, 0.5f, 30);
  stream->SerializeFloatDefault(noRepeatTime, 15.0f, 31);
  stream->SerializeByteDefault(startsEnabled, 1, 32);
}

void TEnemySpottedBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Change Mode Time", "Time into the action that we change the contact mode in the character",
               &changeModeTime);
  // Clamped only when this property has just been set, so reading properties does not alter the
  // resource.
  if (answer.IsSetOf("Change Mode Time") && changeModeTime < 0.0f) changeModeTime = 0.0f;
  answer.Float("No Repeat Time", "Stops behavior being repeated too soon afterenemy is spotted", &noRepeatTime);
  if (answer.IsSetOf("No Repeat Time") && noRepeatTime < 0.0f) noRepeatTime = 0.0f;
  answer.Bool("Starts Enabled", "Should the behavior start enabled or not?", &startsEnabled);
}

void TEnemySpottedBR::CreateBehavior(TERef& out) { TECreateObject<TEnemySpottedB>(out); }

// ---- The behaviour --------------------------------------------------------------------

const TEnemySpottedBR* TEnemySpottedB::Own() const {
  return resource && resource->IsKindOf(TEnemySpottedBR::kClassId) ? static_cast<const TEnemySpottedBR*>(resource)
                                                                    : nullptr;
}

void TEnemySpottedB::Reset(TCharacterE* owner) {
  TCBehavior::Reset(owner);
  const TEnemySpottedBR* own = Own();
  const bool starts = !own || own->startsEnabled;
  // Flipped first so that the setting is always applied.
  enabled = starts ? 0 : 1;
  SetEnabled(starts);
  if (character) character->stateFlags |= kStateHasEnemySpotted;
}

// Acts on a change alone. Enabling lifts the contact lock and drops any no-repeat wait; disabling
// asks a running behaviour to stop and sets the lock.
void TEnemySpottedB::SetEnabled(bool on) {
  if ((enabled != 0) == on) return;
  enabled = on ? 1 : 0;
  if (on) {
    if (character) character->stateFlags &= ~kStateContactLock;
    noRepeatTimer = -1;
    return;
  }
  if (flags & kFlagRunning) RequestStop(nullptr);
  if (character) character->stateFlags |= kStateContactLock;
}

void TEnemySpottedB::Commit() {
  if (character) character->SetStance(contactMode);
}

void TEnemySpottedB::SetContactMode(int32_t mode) {
  if (mode == contactMode) return;
  contactMode = mode;
  // While running, the mode is just stored: Update commits it at changeAt, or Stop does if the run
  // ends sooner.
  if (flags & kFlagRunning) return;
  // With no wait pending and the behaviour enabled, an enemy contact raises the priority and
  // leaves the stance for the run to change. While disabled or waiting, the stance is committed at
  // once and no action is asked for.
  if (noRepeatTimer < 0 && enabled) {
    if (character && mode == character->stance) return;
    if (mode == kEnemyContact) {
      priority = kSpottedPriority;
      return;
    }
    priority = kIdlePriority;
  }
  Commit();
}

int32_t TEnemySpottedB::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  if (started < 0 || !character) return -1;
  actionId = character->StartEnemySpottedAction(GetActionSelection());
  // A missing action does not fail the start; the stance change depends on changeAt and still
  // takes place.
  if (actionId < 0) actionId = -1;
  const TEnemySpottedBR* own = Own();
  // With a current time of 10000000 and the default 0.5 seconds, the stance changes at 10500000.
  changeAt = AddMicrosecondsSaturated(GetCurrentTime(),
                                      enemyspottedbehavior::SpottedMicroseconds(own ? own->changeModeTime : 0.5f));
  TCInteractionManager& manager = character->interactionManager;
  // Interactions stay off for the whole run, and Stop turns them on again.
  if (manager.enabled) {
    manager.enabled = 0;
    manager.Clear();
  }
  return 0;
}

void TEnemySpottedB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character || changeAt < 0 || GetCurrentTime() < changeAt) return;
  // The lock is set before the refresh, and the commit comes last. A mode passed to SetContactMode
  // during these calls is merely stored, as the behaviour is running, so Commit applies the latest
  // one.
  character->stateFlags |= kStateContactLock;
  character->interactionManager.Refresh();
  character->UpdateEnemySpotted();
  changeAt = -1;
  Commit();
  if (contactMode == kEnemyContact) {
    const TEnemySpottedBR* own = Own();
    noRepeatTimer = enemyspottedbehavior::SpottedMicroseconds(own ? own->noRepeatTime : 15.0f);
    character->FireScriptEvent(kEventEnemySpotted, nullptr);
    return;
  }
  // The enemy contact is gone by the time of the change, so no wait is armed: the lock is lifted
  // and RequestStop can finish the run.
  character->stateFlags &= ~kStateContactLock;
  RequestStop(nullptr);
}

void TEnemySpottedB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  if (noRepeatTimer < 0) return;
  const TEnemySpottedBR* own = Own();
  // The timer is kept full during enemy contact, so the wait counts from the moment contact is
  // lost. At 15 seconds it starts from 15000000, and the contact lock is lifted once it drops
  // below zero.
  if (contactMode == kEnemyContact) {
    noRepeatTimer = enemyspottedbehavior::SpottedMicroseconds(own ? own->noRepeatTime : 15.0f);
    return;
  }
  noRepeatTimer = AddMicrosecondsSaturated(noRepeatTimer, elapsed == INT64_MIN ? INT64_MAX : -elapsed);
  if (noRepeatTimer < 0 && character) character->stateFlags &= ~kStateContactLock;
}

void TEnemySpottedB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  // During enemy contact a request is noted without ending the run, so the spotted action can play
  // out.
  if (contactMode != kEnemyContact) flags |= kFlagFinished;
}

int32_t TEnemySpottedB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if ((event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) &&
      actionId >= 0 && event.actionId == actionId) {
    RequestStop(nullptr);
    // Set outright because RequestStop would leave the behaviour running during enemy contact,
    // although its action has ended.
    flags |= kFlagFinished;
  }
  return event.kind;
}

void TEnemySpottedB::Stop() {
  TCBehavior::Stop();
  // Applies the mode even if the run was cut short before changeAt, so the stance does not lag
  // behind the contact.
  Commit();
  if (character) character->interactionManager.enabled = 1;
  // Back to idle, so another run needs SetContactMode to raise the priority again.
  priority = kIdlePriority;
}

TEString TEnemySpottedB::GetDebugStateName() {
  TEString name("Switching To: ");
  if (contactMode == kNoContact) name.AppendCString("No Contact");
  if (contactMode == kFriendlyContact) name.AppendCString("Friendly Contact");
  if (contactMode == kEnemyContact) name.AppendCString("Enemy Contact");
  return name;
}

// Routes contact mode changes to HandleContactMode, the way by which they reach SetContactMode
// here.
void InstallEnemySpottedContactHandler() { SetContactModeHandler(&enemyspottedbehavior::HandleContactMode); }
