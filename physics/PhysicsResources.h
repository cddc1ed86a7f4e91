// The physics wrapper's resource classes as the render and engine layers meet
// them: the model link a physics object names its collision model through
// (a model link that also carries pre-cooked convex meshes and their
// bounds). The physics materials and their library are game settings
// (game/Settings/System/PhysicsSettings.h).
#pragma once
#include <vector>

#include "platform/Physics/Physics.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REModelLinks.h"

class TPhysicsModelResourceLink : public TREModelLink {
  TE_CLASS_INFO(TPhysicsModelResourceLink, TREModelLink, 0x46BCEE)

 public:
  // The model's frame: the box around every mesh.
  TREAABBox bounds;
  // Made from the cooked data when the link attaches.
  std::vector<plat::physics::ConvexMesh*> convexMeshes;
};

// Registers it with the class registry (a class registered before keeps its
// registration).
void RegisterPhysicsResourceClasses();
