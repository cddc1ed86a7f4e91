// The physics wrapper's resource classes as the render and engine layers meet
// them: the model link a physics object names its collision model through
// (a model link), and the library of physics materials inside the system pack
// (a pack library). So far their class identities; their own fields come
// with the physics objects and materials.
#pragma once

#include "kz/Core/KZPackLibrary.h"
#include "render/Models/REModelLinks.h"

class TPhysicsModelResourceLink : public TREModelLink {
  TE_CLASS_INFO(TPhysicsModelResourceLink, TREModelLink, 0x46BCEE)
};

class TPhysicsMaterialLibrary : public TKZResourcePackLibrary {
  TE_CLASS_INFO(TPhysicsMaterialLibrary, TKZResourcePackLibrary, 0x46BB15)
};

// Registers both with the class registry (a class registered before keeps
// its registration).
void RegisterPhysicsResourceClasses();
