#include "game/Objects/Objects.h"

#include "game/Objects/MeshDecals.h"

void RegisterObjectClasses() {
  RegisterObjectClass<TObjectR>();
  RegisterObjectClass<TObjectE>();
  RegisterObjectClass<TCustomOR>();
  RegisterObjectClass<TCustomOE>();
  RegisterObjectClass<TStateOR>();
  RegisterObjectClass<TTransportableOR>();
  RegisterObjectClass<TWebCocoonOR>();
  RegisterMeshDecalClasses();
}
