#include "game/Objects/Objects.h"

void RegisterObjectClasses() {
  RegisterObjectClass<TObjectR>();
  RegisterObjectClass<TObjectE>();
  RegisterObjectClass<TCustomOR>();
  RegisterObjectClass<TCustomOE>();
  RegisterObjectClass<TStateOR>();
  RegisterObjectClass<TTransportableOR>();
  RegisterObjectClass<TWebCocoonOR>();
  RegisterObjectClass<TStateOE>();
  RegisterObjectClass<TDamageOE>();
  RegisterObjectClass<TPropOE>();
  RegisterObjectClass<TSuckablePropOE>();
  RegisterObjectClass<TFlammableObjectE>();
}

void TSuckablePropOE::StartSucking(TKZEntity* character) {
  if (sucked || !character || !character->IsCharacter()) return;
  sucker = character;
  sucked = 1;
}

bool TFlammableObjectE::TouchesCapsule(const TRECapsule& capsule) {
  const TRESphere& sphere = GetEntityBoundingSphere();
  return sphere.radius > 0.0f && CapsuleIntersectsSphere(capsule, sphere.centre, sphere.radius);
}
