// The physics wrapper's resource classes as the render and engine layers meet
// them: the model link a physics object names its collision model through,
// which also carries pre-cooked convex meshes and their bounds. The physics
// materials and their library are game settings
// (game/Settings/System/PhysicsSettings.h).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Physics/Physics.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REModelLinks.h"

class TPhysicsModelResourceLink : public TREModelLink {
  TE_CLASS_INFO(TPhysicsModelResourceLink, TREModelLink, 0x46BCEE)

 public:
  TPhysicsModelResourceLink() = default;
  ~TPhysicsModelResourceLink() override;

  // The link's reference text, then 40 the cooked size, 41 the cooked bytes
  // (read only when the size is above 0; a size of 0 frees the buffer), 42
  // and 43 the bounds' corners.
  void SerializeFields(TEStorageStream* stream) override;
  // The model link's attach; then the cooked data becomes convex meshes and
  // is freed. The base attach's result.
  HRESULT Attach(TEObject* owner, TEResourceManager* manager, TELibrary* library) override;
  // Gives up the holds on the meshes (the physics system frees them later)
  // and the model link's attach. 0.
  HRESULT Detach() override;

  // Replaces the cooked data (a 16-bit count, then the meshes in the SDK's
  // cooked form); an empty block frees it.
  void SetCookedData(const void* bytes, int32_t size);
  int32_t GetCookedSize() const { return cookedSize_; }

  // The model's frame: the box around every mesh.
  TREAABBox bounds;
  // Made from the cooked data when the link attaches.
  std::vector<plat::physics::ConvexMesh*> convexMeshes;

 private:
  void ResizeCooked(int32_t size);

  uint8_t* cooked_ = nullptr;  // thread heap
  int32_t cookedSize_ = 0;
};

// Registers it with the class registry (a class registered before keeps its
// registration).
void RegisterPhysicsResourceClasses();
