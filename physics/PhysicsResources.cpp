#include "physics/PhysicsResources.h"

void RegisterPhysicsResourceClasses() {
  RegisterObjectClass<TPhysicsModelResourceLink>();
  RegisterObjectClass<TPhysicsMaterialLibrary>();
}
