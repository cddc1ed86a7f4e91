#include "game/Machines/Machine.h"

#include "game/Machines/GnomeHole.h"

int32_t TMachineOE::BindCrewPoints(TAttachTrackerR* resource) {
  TAttachPlacement placement;
  return crew.Bind(this, resource, &placement);
}

int32_t TMachineOE::ListInteractions(TEIntList* list) {
  if (!list) return -1;
  if (IsActive()) list->Add(kInteractionControl);
  return 0;
}

void RegisterMachineClasses() {
  RegisterObjectClass<TMachineOE>();
  RegisterObjectClass<TBaseCatapultOE>();
  RegisterObjectClass<TCatapultOE>();
  RegisterObjectClass<TBallistaOE>();
  RegisterGnomeHoleClasses();
}
