/*
 * Puts minions to work on a pushable by forcing push behaviours onto them, and passes the player's
 * steering to that pushable. AddMinion makes the behaviours with InstantiateKindBehaviors and aims
 * them at the task's target before forcing them; RemoveWorkMinion undoes this when a minion goes.
 * Both helpers take any task or behaviour class, so other work tasks can use them.
 */
#include "game/Player/PushTask.h"

#include "game/Player/ControlMachineTask.h"
#include "game/Player/IntakeTasks.h"
#include "game/Player/TransportTask.h"
#include "game/Player/TurnWheelTask.h"

#include "game/Behaviors/Tasks/PushTaskBehavior.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/WorkObjects.h"

void RemoveWorkMinion(TPlayerTask* task, TMinionE* minion) {
  if (!task || !minion) return;
  // Holds the minion for the whole function, since the calls below may drop other references to
  // it.
  TERef keep(minion);
  minion->behaviorManager.ClearForced();
  minion->ClearTaskTarget();
  // Named with its class to bypass virtual dispatch: TPushPT::RemoveMinion calls this function, so
  // a virtual call would recurse without end.
  task->TPlayerTask::RemoveMinion(minion);
}

// The list should arrive empty, because the resets and the returned count cover everything in it.
// Behaviours with no resource, or whose resource fails to make one of the class, are skipped.
int32_t InstantiateKindBehaviors(TMinionE* minion, uint32_t classId, TEObjectList* made) {
  const TEObjectList& own = minion->behaviorManager.behaviors;
  for (int32_t i = 0; i < own.GetCount(); ++i) {
    TEObject* item = own.GetItem(i);
    if (!item || !item->IsKindOf(classId)) continue;
    TCBehaviorResource* resource = static_cast<TCBehavior*>(item)->resource;
    TERef fresh;
    if (!resource || resource->Instantiate(fresh) < 0 || !fresh->IsKindOf(classId)) continue;
    made->Add(fresh.Get());
  }
  for (int32_t i = 0; i < made->GetCount(); ++i) static_cast<TCBehavior*>(made->GetItem(i))->Reset(minion);
  return made->GetCount();
}

TPushableOE* TPushPT::GetPushable() const {
  TEObject* entity = target.entity.Get();
  return entity && entity->IsKindOf(TPushableOE::kClassId) ? static_cast<TPushableOE*>(entity) : nullptr;
}

bool TPushPT::IsTargetValid() {
  TPushableOE* pushable = GetPushable();
  if (!pushable || !pushable->IsActive()) return false;
  TEIntList offered;
  if (pushable->ListInteractions(&offered) < 0) return false;
  for (int32_t i = 0; i < offered.GetCount(); ++i)
    if (offered.GetAt(i) == kKind) return true;
  return false;
}

// Every refusal comes before the minion's behaviours are changed. The base add runs ahead of the
// forcing, so a minion it refuses keeps its behaviours and the fresh ones are simply released.
int32_t TPushPT::AddMinion(TMinionE* minion) {
  if (!minion || (minion->stateFlags & kRefusedStateFlag)) return -1;
  TPushableOE* pushable = GetPushable();
  TAttachTrackerParentE* tracker = pushable ? GetParentTracker(pushable) : nullptr;
  if (!tracker || !tracker->HasFreeAttachPoint(minion, TPushPB::kColour, nullptr)) return -1;
  TEObjectList made;
  if (InstantiateKindBehaviors(minion, TPushPB::kClassId, &made) == 0) return -1;
  for (int32_t i = 0; i < made.GetCount(); ++i)
    AssignMoveTarget(&static_cast<TPushPB*>(made.GetItem(i))->target, target);
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  minion->behaviorManager.ForceBehaviors(made);
  return 0;
}

void TPushPT::ClearFocused() {
  TPlayerTask::ClearFocused();
  // Otherwise the last input stored by Steer would stay on the pushable after the focus has gone.
  if (TPushableOE* pushable = GetPushable()) pushable->ClearSteering();
}

bool TPushPT::IsSteerable() {
  TPushableOE* pushable = GetPushable();
  return pushable && pushable->GetAutoPushMode() == TPushableOE::kAutoPushSteered;
}

void TPushPT::Steer(const TEVector3& direction, const TEVector3& stick, float strength, bool* handled) {
  // A strength of 0.2 reports handled and 0.15 does not, yet both reach SetSteering below.
  if (handled) *handled = strength >= kSteerThreshold;
  if (TPushableOE* pushable = GetPushable())
    pushable->SetSteering(direction.x, direction.z, stick.x, stick.z, strength);
}

bool TPushPT::IsFull() {
  TPushableOE* pushable = GetPushable();
  TAttachTrackerParentE* tracker = pushable ? GetParentTracker(pushable) : nullptr;
  // Asks without a particular minion. A lost pushable or tracker counts as full, so no minion is
  // sent to it.
  return !tracker || !tracker->HasFreeAttachPoint(nullptr, TPushPB::kColour, nullptr);
}

void RegisterWorkTaskClasses() {
  RegisterObjectClass<TPushPT>();
  RegisterPushBehaviorClasses();
  RegisterTransportTaskClasses();
  RegisterTurnWheelTaskClasses();
  RegisterControlMachineTaskClasses();
  RegisterIntakeTaskClasses();
}
