// What components ask of their owner entity beyond the entity model: a
// bone of its current pose, and a rebuild of its footprint. The owner
// classes above the components answer; start-up installs them.
#pragma once
#include <cstdint>

class TKZEntity;
struct TEMatrix4x4;

// Unset services find no bone and tell no footprint.
struct TComponentOwnerServices {
  // The bone's matrix index in the owner's current model, -1 when absent;
  // `model` is the model asked (a cache key: a changed model asks again).
  int32_t (*findBone)(TKZEntity* owner, const char* name, const void** model) = nullptr;
  // The bone's matrix of the owner's current pose, owner space: 0, or -1.
  int32_t (*boneMatrix)(TKZEntity* owner, int32_t index, TEMatrix4x4* out) = nullptr;
  // The owner's model now (compared with the cached one).
  const void* (*currentModel)(TKZEntity* owner) = nullptr;
  // The owner's footprint is rebuilt at its next update.
  void (*footprintChanged)(TKZEntity* owner) = nullptr;
};
void SetComponentOwnerServices(const TComponentOwnerServices& services);
const TComponentOwnerServices& GetComponentOwnerServices();
