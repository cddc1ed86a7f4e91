/*
 * Sends minions to crew the machine that the task's target refers to. The machine is asked anew at
 * each step: it must offer the task's kind for the target to be valid, have a crew point free
 * before a minion joins, and allow the release before one is let go. A minion that joins gets its
 * own forced behaviour, which is handed the task's target.
 */
#include "game/Player/ControlMachineTask.h"

#include "game/Behaviors/Tasks/ControlMachineTaskBehavior.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/Machine.h"
#include "game/Player/PushTask.h"

TMachineOE* TControlMachinePT::GetMachine() const {
  TEObject* entity = target.entity.Get();
  return entity && entity->IsKindOf(TMachineOE::kClassId) ? static_cast<TMachineOE*>(entity) : nullptr;
}

bool TControlMachinePT::IsTargetValid() {
  TMachineOE* machine = GetMachine();
  if (!machine || !machine->IsActive()) return false;
  TEIntList offered;
  if (machine->ListInteractions(&offered) < 0) return false;
  for (int32_t i = 0; i < offered.GetCount(); ++i)
    if (offered.GetAt(i) == kKind) return true;
  return false;
}

int32_t TControlMachinePT::AddMinion(TMinionE* minion) {
  if (!minion || (minion->stateFlags & kRefusedStateFlag)) return -1;
  TMachineOE* machine = GetMachine();
  // Asked before the base adds the minion, so a refusal leaves the task's list as it was.
  if (!machine || !machine->crew.HasFreeAttachPoint(minion, TMachineOE::kCrewColour, nullptr)) return -1;
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  TCBehavior* made = ForceNewBehavior(minion, TControlMachinePB::kClassId);
  if (!made || !made->IsKindOf(TControlMachinePB::kClassId)) return -2;
  AssignMoveTarget(&static_cast<TControlMachinePB*>(made)->target, target);
  return 0;
}

void TControlMachinePT::RemoveMinion(TMinionE* minion) { RemoveWorkMinion(this, minion); }

bool TControlMachinePT::IsSteerable() {
  TMachineOE* machine = GetMachine();
  return machine && machine->IsSteerable();
}

// A target that is not a machine reads as not full; AddMinion still refuses it.
bool TControlMachinePT::IsFull() {
  TMachineOE* machine = GetMachine();
  return machine && machine->IsCrewFull();
}

int32_t TControlMachinePT::ReleaseMinion(TMinionE* minion) {
  TMachineOE* machine = GetMachine();
  if (!machine || !machine->MayReleaseCrew()) return -1;
  RemoveMinion(minion);
  return 0;
}

void RegisterControlMachineTaskClasses() {
  RegisterObjectClass<TControlMachinePT>();
  RegisterControlMachineBehaviorClasses();
}
