#include "game/Machines/WorkObjects.h"

TPushableOE::~TPushableOE() { tracker.Unbind(); }

int32_t TPushableOE::BindAttachPoints(TAttachTrackerR* resource) {
  TAttachPlacement placement;
  return tracker.Bind(this, resource, &placement);
}

int32_t TPushableOE::ListInteractions(TEIntList* list) {
  if (!list) return -1;
  if (enabled) list->Add(kInteractionPush);
  return 0;
}

int32_t TPushableOE::GetCurrentAnimationType() const {
  if (moveDirection > 0) return animationTypeForward;
  if (moveDirection < 0) return animationTypeBackwards;
  return 0;
}

void TPushableOE::SetSteering(float directionX, float directionZ, float secondX, float secondZ, float strength) {
  steerDirection[0] = directionX;
  steerDirection[1] = directionZ;
  steerSecond[0] = secondX;
  steerSecond[1] = secondZ;
  steerStrength = strength;
  ApplySteering();
}

TWheelAxleOE::~TWheelAxleOE() { tracker.Unbind(); }

int32_t TWheelAxleOE::BindAttachPoints(TAttachTrackerR* resource) {
  TAttachPlacement placement;
  return tracker.Bind(this, resource, &placement);
}

int32_t TWheelAxleOE::ListInteractions(TEIntList* list) {
  if (!list) return -1;
  if (enabled) list->Add(kInteractionTurnWheel);
  return 0;
}

void RegisterWorkObjectClasses() {
  RegisterObjectClass<TPushableOE>();
  RegisterObjectClass<TWheelAxleOE>();
  RegisterObjectClass<TMinionConverterOE>();
  RegisterObjectClass<TMinionChangingRoomOE>();
}

void TPossessionObeliskOE::SetMinionCount(int32_t count) {
  minionCount = count;
  if (count < minionsToActivate) {
    active = 0;
  } else if (!active) {
    active = 1;
    ++activations;
  }
}

void TPossessionObeliskOE::OnMinionStands(TKZEntity* minion) {
  standingMinion = minion;
  ++stands;
}

void TPossessionObeliskOE::OnAllMinionsLeft() {
  ++leaves;
  standingMinion = nullptr;
  minionCount = 0;
}
