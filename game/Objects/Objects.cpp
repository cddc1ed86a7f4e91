#include "game/Objects/Objects.h"

#include "game/Objects/MeshDecals.h"
#include "game/Objects/WaypointMarkers.h"

void RegisterObjectClasses() {
  RegisterObjectClass<TObjectR>();
  RegisterObjectClass<TObjectE>();
  RegisterObjectClass<TCustomOR>();
  RegisterObjectClass<TCustomOE>();
  RegisterObjectClass<TStateOR>();
  RegisterObjectClass<TTransportableOR>();
  RegisterObjectClass<TWebCocoonOR>();
  RegisterMeshDecalClasses();
  RegisterWaypointMarkerClasses();
}
