// The possession-obelisk, lock-idle, bully and lost tasks, the task
// classes' registration and what minions ask of their task.
#include <algorithm>
#include <vector>

#include "game/Behaviors/Reactions/LostBehavior.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Machines/WorkObjects.h"
#include "game/Player/AttackTask.h"
#include "game/Player/GateTasks.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Player/PushTask.h"

// ---- Possession obelisk ---------------------------------------------------------------

TPossessionObeliskOE* TPossessionObeliskPT::GetObelisk() const {
  // The entity is looked up and class-checked on each call, so the result is null both when the
  // target holds no entity and when it holds something other than an obelisk. Callers test for
  // null each time and don't keep the pointer.
  TEObject* entity = target.entity.Get();
  return entity && entity->IsKindOf(TPossessionObeliskOE::kClassId) ? static_cast<TPossessionObeliskOE*>(entity)
                                                                     : nullptr;
}

namespace {

// The character's own behaviour of the class when it has one, else a new
// one, as its single forced behaviour. Nothing while the class makes none.
void ForceOwnOrNew(TMinionE* minion, uint32_t classId) {
  if (TCBehavior* own = minion->behaviorManager.FindLastBehavior(classId)) {
    minion->behaviorManager.ForceBehavior(own);
    return;
  }
  ForceNewBehavior(minion, classId);
}

}  // namespace

int32_t TPossessionObeliskPT::AddMinion(TMinionE* minion) {
  // The base class decides whether the minion is admitted. A negative result goes straight back
  // before any behaviour is forced, so a refused minion keeps doing what it did.
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  // The count is read after the base add and so includes the newcomer: at 1 this minion is the one
  // that stands and is announced to the obelisk, at 2 or more it dances.
  if (GetMinionCount() == 1) {
    ForceOwnOrNew(minion, kStandBehaviorClassId);
    if (TPossessionObeliskOE* obelisk = GetObelisk()) obelisk->OnMinionStands(minion);
  } else {
    ForceOwnOrNew(minion, kDanceBehaviorClassId);
  }
  return 0;
}

void TPossessionObeliskPT::RemoveMinion(TMinionE* minion) {
  if (!minion) return;
  // The minion is still used after the base removal, so a reference is held until the method
  // returns.
  TERef keep(minion);
  TPlayerTask::RemoveMinion(minion);
  minion->behaviorManager.ClearForced();
  // The obelisk hears of the lower count at once instead of at the next Update, and gets the
  // separate call for the last departure only after its count has been set.
  if (TPossessionObeliskOE* obelisk = GetObelisk()) {
    obelisk->SetMinionCount(GetMinionCount());
    if (slots.empty()) obelisk->OnAllMinionsLeft();
  }
}

void TPossessionObeliskPT::Update(int64_t* elapsed, TPlayerTaskManager* owner) {
  TPlayerTask::Update(elapsed, owner);
  // The count is pushed again after the base update, so a change in membership made there reaches
  // the obelisk in the same pass.
  if (TPossessionObeliskOE* obelisk = GetObelisk()) obelisk->SetMinionCount(GetMinionCount());
}

// ---- Lock idle --------------------------------------------------------------------------

int32_t TLockIdlePT::AddMinion(TMinionE* minion) {
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  // Makes a new behaviour on each join, where the obelisk task first looks for one the minion
  // already owns.
  ForceNewBehavior(minion, kLockIdleBehaviorClassId);
  return 0;
}

void TLockIdlePT::RemoveMinion(TMinionE* minion) {
  if (!minion) return;
  TERef keep(minion);
  TPlayerTask::RemoveMinion(minion);
  minion->behaviorManager.ClearForced();
}

// ---- Bully ----------------------------------------------------------------------------

bool TBullyPT::IsTargetValid() {
  // A bully target has to pass three tests: it resolves, it is a character, and that character,
  // asked on behalf of this task's player, answers with the interaction that equals this task's
  // kind. A failed query counts as invalid.
  TKZMoveDestination resolved;
  if (ResolveTarget(&resolved) < 0) return false;
  TEObject* entity = target.entity.Get();
  if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) return false;
  TCharacterE::TaskRequest request;
  request.group = GetPlayer();
  TCharacterE::TaskDetail detail;
  if (static_cast<TCharacterE*>(entity)->QueryComponentInteraction(request, &detail) < 0) return false;
  return detail.interaction == GetKind();
}

bool TBullyPT::KeepsMinion(TMinionE* minion, int64_t idleTime) {
  (void)idleTime;
  if (!minion) return false;
  // The attack target counts as missing only when it has neither an entity nor a set x, so a bare
  // position is enough to keep the minion. AddMinion fills this target and RemoveMinion clears it.
  if (!minion->attackTarget.entity && minion->attackTarget.x == kMoveTargetUnset) return false;
  if (!minion->IsActive() || minion->IsDead()) return false;
  return minion->task.Get() == this;
}

int32_t TBullyPT::AddMinion(TMinionE* minion) {
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  // The target is stored before the mode changes and the running behaviour is asked to stop, so
  // whatever runs next in the new mode already finds it.
  AssignMoveTarget(&minion->attackTarget, target);
  minion->behaviorManager.SetModeByName("BULLY");
  if (TCBehavior* running = minion->behaviorManager.GetRunning()) running->RequestStop(nullptr);
  return 0;
}

void TBullyPT::RemoveMinion(TMinionE* minion) {
  if (!minion) return;
  TERef keep(minion);
  // Target and mode are undone while the minion still belongs to the task; the base removal comes
  // last.
  ClearMoveTarget(&minion->attackTarget);
  minion->behaviorManager.SetModeByName("DEFAULT");
  TPlayerTask::RemoveMinion(minion);
}

// ---- Lost -------------------------------------------------------------------------------

int32_t TLostPT::AddMinion(TMinionE* minion) {
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  TKZMoveDestination resolved;
  // The home is written only when the target resolves. Otherwise the minion still joins, with its
  // guardHome left as it was.
  if (ResolveTarget(&resolved) >= 0) AssignMoveTarget(&minion->guardHome, target);
  minion->behaviorManager.SetModeByName("LOST");
  minion->guarding = 1;
  // A provisional place at the end: the third minion gets slot 2. Setting resort below makes the
  // next Update rank everybody again.
  minion->guardSlot = static_cast<uint8_t>(GetMinionCount() - 1);
  minion->lostSince = minion->GetEntityWorldTime();
  resort = 1;
  return 0;
}

void TLostPT::RemoveMinion(TMinionE* minion) {
  if (!minion) return;
  TERef keep(minion);
  minion->behaviorManager.SetModeByName("DEFAULT");
  minion->guarding = 0;
  minion->ClearTaskTarget();
  resort = 1;
  TPlayerTask::RemoveMinion(minion);
}

void TLostPT::Update(int64_t* elapsed, TPlayerTaskManager* owner) {
  // The base update runs first, so a minion it removes through RemoveMinion sets resort in time
  // for the ranking below.
  TPlayerTask::Update(elapsed, owner);
  if (!resort) return;
  struct Keyed {
    int32_t key;
    TMinionE* minion;
  };
  std::vector<Keyed> keyed;
  for (int32_t i = 0; i < GetMinionCount(); ++i)
    if (TMinionE* minion = GetMinion(i)) keyed.push_back({GuardKindKey(minion->GetMinionKind(), i), minion});
  // Higher keys come first and the stable sort keeps equal keys in list order. Keys 5, 9, 5 give
  // the minion with 9 slot 0, the first 5 slot 1 and the second 5 slot 2.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
  for (size_t place = 0; place < keyed.size(); ++place) keyed[place].minion->guardSlot = static_cast<uint8_t>(place);
  resort = 0;
}

int32_t TLostPT::ReleaseMinion(TMinionE* minion) {
  if (!minion) return 0;
  // The search start has to be moved back before RemoveMinion, which switches the mode away from
  // LOST. Set to the minion's local time less kReleaseBackdate, it makes the search look that much
  // older. Any other running behaviour is left alone.
  TCBehavior* running = minion->behaviorManager.GetRunning();
  if (running && running->IsKindOf(TGoalGraphLostB::kClassId))
    static_cast<TGoalGraphLostB*>(running)->searchStart = minion->localTime - kReleaseBackdate;
  RemoveMinion(minion);
  return 0;
}

// Every behaviour a task forces has landed.
const TTaskBehaviorWait* GetTaskBehaviorWaits(int32_t* count) {
  if (count) *count = 0;
  return nullptr;
}

// ---- Registration and the minions' task calls -------------------------------------------

namespace {

TPlayerTask* AsTask(TEObject* task) {
  // Gives null for a null object as well as for one of another class; the calls installed below
  // turn that into their neutral answer, such as -1, 0 or false.
  return task && task->IsKindOf(TPlayerTask::kClassId) ? static_cast<TPlayerTask*>(task) : nullptr;
}

}  // namespace

void InstallPlayerTaskCalls() {
  InstallPlayerSurroundCalls();
  InstallGuardTaskCalls();
  // Starts from the calls already installed, so entries not assigned below survive the final set.
  // Since the two installers above run first, an entry assigned here wins over theirs.
  TMinionTaskCalls calls = GetMinionTaskCalls();
  calls.kind = [](TEObject* task) {
    TPlayerTask* own = AsTask(task);
    return own ? own->GetKind() : -1;
  };
  calls.removeMinion = [](TEObject* task, TMinionE* minion) {
    if (TPlayerTask* own = AsTask(task)) own->RemoveMinion(minion);
  };
  calls.addMinion = [](TEObject* task, TMinionE* minion) {
    if (TPlayerTask* own = AsTask(task)) own->AddMinion(minion);
  };
  calls.releaseMinion = [](TEObject* task, TMinionE* minion) {
    TPlayerTask* own = AsTask(task);
    if (!own) return -1;
    // Through the manager's release when the task is listed there.
    return own->ReleaseMinion(minion);
  };
  calls.championLevel = [](TEObject* task, int32_t kindIndex) {
    TPlayerTask* own = AsTask(task);
    // Indices 0 to 3 are valid; any other index, or an object that is no player task, reads as
    // level 0.
    return own && kindIndex >= 0 && kindIndex < 4 ? static_cast<int32_t>(own->championLevels[kindIndex]) : 0;
  };
  calls.brownStance = [](TEObject* task) {
    TPlayerTask* own = AsTask(task);
    // Reads the same slot as championLevel with index 0.
    return own ? static_cast<int32_t>(own->championLevels[0]) : 0;
  };
  calls.guardLetsGo = [](TEObject* task) {
    TPlayerTask* own = AsTask(task);
    // True only for a guard task whose avatarGuard is clear; every other kind of task answers
    // false.
    return own && own->IsKindOf(TGuardPT::kClassId) && !static_cast<TGuardPT*>(own)->avatarGuard;
  };
  calls.taskId = [](TEObject* task) {
    TPlayerTask* own = AsTask(task);
    return own ? own->id : -1;
  };
  calls.taskTarget = [](TEObject* task, TMoveTarget* out) {
    TPlayerTask* own = AsTask(task);
    // On -1 the caller's target has not been written.
    if (!own || !out) return -1;
    AssignMoveTarget(out, own->target);
    return 0;
  };
  SetMinionTaskCalls(calls);
}

void RegisterPlayerTaskKindClasses() {
  RegisterGateTaskClasses();
  RegisterObjectClass<TGuardPT>();
  RegisterObjectClass<TFlagBearerFailure>();
  RegisterObjectClass<TFlagBearerFailureList>();
  RegisterObjectClass<TPossessionObeliskPT>();
  RegisterObjectClass<TLockIdlePT>();
  RegisterObjectClass<TBullyPT>();
  RegisterObjectClass<TLostPT>();
  RegisterAttackTaskClasses();
  RegisterWorkTaskClasses();
}
