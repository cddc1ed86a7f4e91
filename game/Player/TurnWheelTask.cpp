/*
 * Puts minions to work on a wheel axle by forcing a turning behaviour onto each one that joins. A
 * join first needs a free point, then the base's consent, and only then gets its behaviour, so a
 * refused minion is left as it was. Leaving goes through the removal helper for work tasks.
 */
#include "game/Player/TurnWheelTask.h"

#include "game/Behaviors/Tasks/TurnWheelTaskBehavior.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/WorkObjects.h"
#include "game/Player/PushTask.h"

TWheelAxleOE* TTurnWheelPT::GetAxle() const {
  TEObject* entity = target.entity.Get();
  return entity && entity->IsKindOf(TWheelAxleOE::kClassId) ? static_cast<TWheelAxleOE*>(entity) : nullptr;
}

bool TTurnWheelPT::IsTargetValid() {
  TWheelAxleOE* axle = GetAxle();
  if (!axle || !axle->IsActive()) return false;
  TEIntList offered;
  if (axle->ListInteractions(&offered) < 0) return false;
  for (int32_t i = 0; i < offered.GetCount(); ++i)
    if (offered.GetAt(i) == kKind) return true;
  return false;
}

int32_t TTurnWheelPT::AddMinion(TMinionE* minion) {
  if (!minion) return -1;
  TWheelAxleOE* axle = GetAxle();
  if (!axle || !axle->tracker.HasFreeAttachPoint(minion, TTurnWheelPB::kColour, nullptr)) return -1;
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  // The class is checked before the cast; if no fitting behaviour was made, the minion still
  // counts as joined and the call returns 0.
  if (TCBehavior* made = ForceNewBehavior(minion, TTurnWheelPB::kClassId); made && made->IsKindOf(TTurnWheelPB::kClassId))
    AssignMoveTarget(&static_cast<TTurnWheelPB*>(made)->target, target);
  return 0;
}

void TTurnWheelPT::RemoveMinion(TMinionE* minion) { RemoveWorkMinion(this, minion); }

void RegisterTurnWheelTaskClasses() {
  RegisterObjectClass<TTurnWheelPT>();
  RegisterTurnWheelBehaviorClasses();
}
