// The behaviour base and the failure list.
#include "base/Math/ERandom.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Skills/EnemyBurnedDelayEffect.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace {

// Runs the shared life cycle of a character behaviour: testing whether it can start, starting,
// noting stop requests, stopping, and arming delays before activation or repetition. Start binds
// the owner and runs the resource's start script, and Stop undoes the character's state and runs
// the end script. The flags, phase and delay fields carry the state between these calls, and times
// are in microseconds. A behaviour without a resource still works, with default answers and no
// scripts. The failure list at the end remembers entities for a short time, until Age removes
// them.
TKZScriptManager* ScriptManagerOf(TCharacterE* character) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  return world ? world->GetScriptManager() : nullptr;
}

void RunBehaviorScript(TCharacterE* character, TKZScriptData* script, const char* text) {
  TKZScriptManager* scripts = ScriptManagerOf(character);
  if (!scripts) return;
  uint8_t result = 0;
  const TKZScriptOrigin origin{TKZScriptOrigin::kResource, text, {0, 0}};
  scripts->ExecuteScript(character, script, &result, character, &origin);
}

// X ± dX seconds in microseconds: uniform in [X - dX, X + dX), drawn from
// the simulation's generator. NaN reads 0, the ends saturate and the draw's
// bound stays within 0 .. 2^31 - 1.
int64_t DrawDelay(float seconds, float spread) {
  // For 2 s with a spread of 0.5 s, base is 2000000, half 500000 and the draw lies below 1000000,
  // so the result runs from 1.5 s to just under 2.5 s.
  const int64_t base = MicrosecondsFromSeconds(seconds);
  const int64_t half = MicrosecondsFromSeconds(spread);
  const int64_t span = MicrosecondsFromSeconds(spread * 2.0f);
  const int64_t bound = span < 0 ? 0 : (span > 0x7fffffff ? 0x7fffffff : span);
  const int64_t draw = RandomIndex(static_cast<int32_t>(bound));
  // Negating INT64_MIN overflows, so that one value is swapped for INT64_MAX.
  return AddMicrosecondsSaturated(AddMicrosecondsSaturated(draw, base), half == INT64_MIN ? INT64_MAX : -half);
}

}  // namespace

bool TCBehavior::CanRunOn(TCharacterE* owner) { return owner && !owner->IsDead(); }

int32_t TCBehavior::Start(TCharacterE* owner) {
  stopRequestTime = -1;
  character = owner;
  // Assigned, not or-ed: a stop request or skip-conditions flag from before is dropped here.
  flags = kFlagRunning;
  if (!character) return 0;
  if (!resource) {
    RemoveLookAtDeformation(character);
  } else {
    RunBehaviorScript(character, &resource->onStartScript, "Behavior activation script");
    // Tells Stop that the start script's turn has come, so the end script is owed.
    activated = 1;
    if (resource->ignoreCharacterFootprints)
      character->stateFlags |= kStateIgnoreFootprints;
    else
      character->stateFlags &= ~kStateIgnoreFootprints;
    TDeformationConfiguration* lookAt = resource->lookAt.GetConfiguration();
    // The configuration's class is checked before the static cast; another kind, or none, removes
    // the look-at deformation a previous behaviour may have left.
    if (lookAt && lookAt->IsKindOf(TLookAtConfiguration::kClassId))
      SetLookAtDeformation(character, static_cast<TLookAtConfiguration*>(lookAt));
    else
      RemoveLookAtDeformation(character);
  }
  character->UpdatePose(false);
  return 0;
}

void TCBehavior::Stop() {
  stopRequestTime = -1;
  phase = kPhaseIdle;
  boosted = 0;
  // The run state is cleared before the owner check, so a behaviour without a character also ends
  // up idle.
  flags = 0;
  if (!character) return;
  if (!character->IsMovementIdle()) character->ResetMovementToIdle();
  if (resource && activated) {
    // Cleared before the script runs, so a second Stop, even one made from within the script,
    // doesn't run it again.
    activated = 0;
    RunBehaviorScript(character, &resource->onEndScript, "Behavior deactivation script");
  }
  character->stateFlags &= ~kStateIgnoreFootprints;
}

void TCBehavior::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
}

void TCBehavior::NoteStopRequest() {
  // Only the first request sets the time; repeated ones keep it, so it tells how long the stop has
  // been pending.
  if (!(flags & kFlagStopRequested)) stopRequestTime = GetCurrentTime();
  flags |= kFlagStopRequested;
}

int64_t TCBehavior::GetCurrentTime() const { return character ? character->localTime : 0; }

int32_t TCBehavior::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) RequestStop(nullptr);
  return event.kind;
}

int32_t TCBehavior::GetPriority() {
  if (!(flags & kFlagRunning)) return GetIdlePriority();
  const int32_t priority = GetRunningPriority();
  // The boost is a floor, not a replacement: a running priority already above kBoostedPriority
  // stays. It has no effect while the behaviour isn't running.
  return boosted && priority < kBoostedPriority ? kBoostedPriority : priority;
}

int32_t TCBehavior::GetPickWeight() { return resource ? resource->pickWeight : 1; }

void TCBehavior::ClearDelay() {
  // A delay that has been armed is kept; only a leftover one is cleared.
  if (phase != kPhaseDelayed) delay = 0;
}

void TCBehavior::ArmActivateDelay() {
  delay = resource ? DrawDelay(resource->activateDelay, resource->activateDelaySpread) : 0;
  // The draw can be zero or negative when the spread exceeds the delay: 0.2 s with a spread of 0.5
  // s can give -0.3 s. The phase then stays as it was.
  if (delay > 0) phase = kPhaseDelayed;
}

void TCBehavior::ArmRepeatDelay() {
  delay = resource ? DrawDelay(resource->repeatDelay, resource->repeatDelaySpread) : 0;
  if (delay > 0) phase = kPhaseDelayed;
}

void TCBehavior::Reset(TCharacterE* owner) {
  character = owner;
  phase = kPhaseIdle;
  boosted = 0;
}

bool TCBehavior::TestCondition() {
  if (!resource) return true;
  // The flag skips the resource's condition list only; the leader check below still applies.
  if (!(flags & kFlagSkipConditions) && !resource->conditions.TestAll(character)) return false;
  if (resource->condition == TCBehaviorResource::kConditionLeaderDead) {
    TCharacterE* leader = character ? character->GetGroupLeader() : nullptr;
    // Without a leader the condition fails.
    return leader && leader->IsDead();
  }
  // This test has a side effect: once the condition list passes, it calls StartEnemyBurnedDelay,
  // so it shouldn't be called just to look.
  if (resource->condition == TCBehaviorResource::kConditionEnemyBurned)
    StartEnemyBurnedDelay(character ? character->GetGroupLeader() : nullptr);
  return true;
}

bool TCBehavior::CanStart() {
  if (TestCondition()) return true;
  // The phase isn't changed, so ClearDelay can drop this delay unless the behaviour is already in
  // kPhaseDelayed.
  delay = kFailedStartDelay;
  return false;
}

bool TCBehavior::AllowsStumbleInterrupt() { return resource && resource->allowStumbleInterrupt; }

const TCActionSelection* TCBehavior::GetActionSelection() const { return resource ? &resource->actions : nullptr; }

// --- Failures -----------------------------------------------------------------

void TBEntityFailureList::Age(int64_t elapsed) {
  // Walks backwards so that removing an entry doesn't shift those still to be visited.
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    auto* failure = static_cast<TBEntityFailure*>(GetItem(i));
    if (!failure) {
      RemoveAt(i);
      continue;
    }
    failure->timeLeft = AddMicrosecondsSaturated(failure->timeLeft, elapsed == INT64_MIN ? INT64_MAX : -elapsed);
    if (failure->timeLeft <= 0) RemoveAt(i);
  }
}

void RecordEntityFailure(TEObject* entity, TBEntityFailureList* list) {
  if (!list) return;
  TERef made;
  made.Adopt(new TBEntityFailure);
  auto* failure = made.As<TBEntityFailure>();
  failure->entity = entity;
  // An avatar is remembered for 0.5 s, anything else, null included, for 2.5 s. Existing entries
  // aren't looked up, so an entity can be listed more than once and is found until its last entry
  // expires.
  failure->timeLeft = entity && entity->IsKindOf(TAvatarE::kClassId) ? 500000 : 2500000;
  list->Add(failure);
}

int32_t FindFailure(const TBEntityFailureList* list, const TEObject* entity) {
  if (!list) return -1;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    const auto* failure = static_cast<const TBEntityFailure*>(list->GetItem(i));
    if (failure && failure->entity.Get() == entity) return i;
  }
  return -1;
}


