// The render-side scene as far as the renderer reads it: the camera it draws
// with, the time of its last update and the time since, and the two hooks
// the renderer calls around a frame (a derived scene applies its
// environment in PrepareRender). The scene's lights and wind come with the
// scene itself.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "render/Scene/RECamera.h"

class TRERenderer;

class TREScene : public TEObject {
  TE_CLASS_INFO(TREScene, TEObject, 0x4100c2)

 public:
  TREScene() = default;
  ~TREScene() override = default;

  // The renderer is about to draw this scene (null: it has finished).
  virtual void PrepareRender(TRERenderer*) {}
  virtual void SetRenderer(TRERenderer*) {}

  TRECamera* GetCamera() const { return camera.As<TRECamera>(); }

  TERef camera;
  int64_t lastUpdateTime = 0;  // microseconds
  int64_t elapsed = 0;         // microseconds since the previous update
};
