// The effects manager of a scene, as the scene drives it (the effects layer
// sits above the engine core and provides it).
#pragma once
#include <cstdint>

class TEObject;
class TRECamera;
class TRERenderer;

class IKZSceneEffects {
 public:
  virtual ~IKZSceneEffects() = default;
  virtual void RenderEffects(TRECamera* camera, const int32_t viewport[2], TRERenderer* renderer, TEObject* scene) = 0;
  virtual void ClearEffects() = 0;
};
