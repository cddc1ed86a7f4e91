// The physics wrapper's resource classes as the render and engine layers meet
// them: the model link a physics object names its collision model through
// (a model link). So far its class identity; its own fields come with the
// physics objects. The physics materials and their library are game settings
// (game/Settings/System/PhysicsSettings.h).
#pragma once

#include "render/Models/REModelLinks.h"

class TPhysicsModelResourceLink : public TREModelLink {
  TE_CLASS_INFO(TPhysicsModelResourceLink, TREModelLink, 0x46BCEE)
};

// Registers it with the class registry (a class registered before keeps its
// registration).
void RegisterPhysicsResourceClasses();
