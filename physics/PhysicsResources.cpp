#include "physics/PhysicsResources.h"

void RegisterPhysicsResourceClasses() {
  RegisterObjectClass<TPhysicsModelResourceLink>();
}
