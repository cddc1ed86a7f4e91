/*
 * Applies the engine's projection defaults after the base reset, and sets or clears the owner and
 * scene as a pair.
 */
#include "kz/Entity/KZCamera.h"

void TKZCamera::Reset() {
  TRECamera::Reset();
  fieldOfView_ = kEngineFieldOfView;
  far_ = kEngineFar;
}

int32_t TKZCamera::Bind(TEObject* owner, TEObject* scene) {
  if (!owner || !scene) return -1;
  owner_ = owner;
  scene_ = scene;
  return 0;
}

void TKZCamera::Unbind() {
  owner_ = nullptr;
  scene_ = nullptr;
}
