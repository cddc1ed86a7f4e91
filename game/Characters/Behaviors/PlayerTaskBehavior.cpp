// The task behaviour base and the forced pattern the player tasks use.
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Minions/Minion.h"

namespace {

// Each record is replaced whole by its setter. The getters return references, so a kept reference
// shows a later replacement too.
TMinionSurroundCalls g_surroundCalls;
TMinionGuardTaskCalls g_guardTaskCalls;
TMinionPlayerCalls g_playerCalls;

}  // namespace

void SetMinionSurroundCalls(const TMinionSurroundCalls& calls) { g_surroundCalls = calls; }
const TMinionSurroundCalls& GetMinionSurroundCalls() { return g_surroundCalls; }
VT_HOOK("SetMinionSurroundCalls", IsSetRecord(g_surroundCalls))

void SetMinionGuardTaskCalls(const TMinionGuardTaskCalls& calls) { g_guardTaskCalls = calls; }
const TMinionGuardTaskCalls& GetMinionGuardTaskCalls() { return g_guardTaskCalls; }
VT_HOOK("SetMinionGuardTaskCalls", IsSetRecord(g_guardTaskCalls))

void SetMinionPlayerCalls(const TMinionPlayerCalls& calls) { g_playerCalls = calls; }
const TMinionPlayerCalls& GetMinionPlayerCalls() { return g_playerCalls; }
VT_HOOK("SetMinionPlayerCalls", IsSetRecord(g_playerCalls))

int32_t TPlayerTaskB::Start(TCharacterE* owner) {
  // The task id is noted whatever the base answers; an owner that is not a minion gives -1.
  const int32_t result = TCBehavior::Start(owner);
  TMinionE* minion = KindCast<TMinionE>(owner);
  taskId = minion ? minion->GetPlayerTaskId() : -1;
  release = 0;
  return result;
}

// Clears the minion's task only when release is 1 and the minion still has the task noted at
// Start. With taskId 5 and a minion now on 6, the newer task stays.
void TPlayerTaskB::Stop() {
  TCBehavior::Stop();
  TMinionE* minion = KindCast<TMinionE>(character);
  if (minion && release == 1 && taskId != -1 && minion->GetPlayerTaskId() == taskId) {
    minion->ClearPlayerTask();
    minion->behaviorManager.SetDefaultMode();
  }
  taskId = -1;
  release = 0;
}

// Finishes as soon as the minion's task differs from the noted one, so a new order ends the old
// behaviour by itself. A taskId of -1 finishes at the first update.
void TPlayerTaskB::Update(int64_t now, int64_t elapsed) {
  TCBehavior::Update(now, elapsed);
  TMinionE* minion = KindCast<TMinionE>(character);
  const int32_t current = minion ? minion->GetPlayerTaskId() : -1;
  if (taskId == -1 || current != taskId) flags |= kFlagFinished;
}

// Answers -1 without a minion, owning group or avatar. An avatar is only reached through the
// minion, so minion is set past that check.
int32_t TPlayerTaskB::MoveToAvatar(int32_t moveMode) {
  TMinionE* minion = KindCast<TMinionE>(character);
  TGroupE* player = minion ? minion->GetOwningPlayerGroup() : nullptr;
  TCharacterE* avatar = player ? player->GetPlayerAvatar() : nullptr;
  if (!avatar) return -1;
  TCLocation target;
  target.entity = avatar;
  return minion->StartSmartMoveTo(target, moveMode);
}

// Makes the object by class id through CreateObjectByClassId, not the behaviour services. Null
// means no character, a failed creation or a class that is not a behaviour.
TCBehavior* ForceNewBehavior(TCharacterE* character, uint32_t classId) {
  if (!character) return nullptr;
  TERef made;
  if (CreateObjectByClassId(classId, made) < 0 || !made || !made->IsKindOf(TCBehavior::kClassId)) return nullptr;
  auto* behavior = made.As<TCBehavior>();
  behavior->Reset(character);
  character->behaviorManager.ForceBehavior(behavior);
  // The forced list holds it now.
  return behavior;
}
