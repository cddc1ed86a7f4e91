// The engine core's camera: the render camera with the engine's default
// projection and a binding to the object that drives it and the scene it
// shows. The game's cameras derive from it; the camera manager binds every
// camera it creates to its own owner and scene.
#pragma once
#include <cstdint>

#include "render/Scene/RECamera.h"

class TKZCamera : public TRECamera {
  TE_CLASS_INFO(TKZCamera, TRECamera, 0x4000059)

 public:
  // The engine's field of view (70 degrees) and far distance.
  static constexpr float kEngineFieldOfView = 1.2217305f;
  static constexpr float kEngineFar = 130.0f;

  TKZCamera() = default;
  ~TKZCamera() override = default;

  // The base defaults and recomputation, then the engine's field of view
  // and far distance, which take effect at the next recomputation.
  void Reset() override;
  // 0, or -1 (binding kept) when either is null.
  virtual int32_t Bind(TEObject* owner, TEObject* scene);
  virtual void Unbind();

  TEObject* GetOwner() const { return owner_; }
  TEObject* GetScene() const { return scene_; }

 private:
  TEObject* owner_ = nullptr;  // not counted
  TEObject* scene_ = nullptr;  // not counted
};
