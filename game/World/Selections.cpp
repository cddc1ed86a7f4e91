/*
 * Registers the typed entity selections and three perception classes as object classes;
 * RegisterWorldClasses calls it right after the world's own. The list is kept by hand, so a
 * selection added to the header needs its line here.
 */
#include "game/World/Selections.h"

#include "game/Entity/Core/Perception.h"

void RegisterSelectionClasses() {
  RegisterObjectClass<TSideSelectionE>();
  RegisterObjectClass<TGroupSelectionE>();
  RegisterObjectClass<TPlayerSelectionE>();
  RegisterObjectClass<TCharacterSelectionE>();
  RegisterObjectClass<TVorthaneGateSelectionE>();
  RegisterObjectClass<TGnomeHoleSelectionE>();
  RegisterObjectClass<TPXObjectSelectionE>();
  RegisterObjectClass<TRallyPointSelectionE>();
  RegisterObjectClass<TShipSelectionE>();
  RegisterObjectClass<TTransportableMagnetMarkerOSelectionE>();
  RegisterObjectClass<TCommitGateBSelectionE>();
  RegisterObjectClass<TRedWheelAxleOSelectionE>();
  RegisterObjectClass<TPerceptionList>();
  RegisterObjectClass<TPerceptorList>();
  RegisterObjectClass<TPerceptionManager>();
}
