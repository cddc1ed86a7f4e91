// The render-side scene as far as the renderer reads it: the camera it draws
// with, the extent of its grid, the time of its last update and the time
// since, the wind clock its update advances, and the two hooks the renderer
// calls around a frame (a derived scene applies its environment in
// PrepareRender). Its octree of point lights comes with the full scene.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "render/Scene/RECamera.h"

class TRERenderer;

// The render engine's process-wide scene values: the wind the scene's
// animation reads. A scene copies its own into them before it is drawn.
struct TRESceneGlobals {
  float windSpeed = 1.0f;
  float windDirection[2] = {0.0f, 0.0f};
};
TRESceneGlobals& GetRenderSceneGlobals();

// What a render scene is initialised with.
struct TRESceneSettings {
  TEVector3 gridMinimum = {0.0f, 0.0f, 0.0f};
  TEVector3 gridMaximum = {0.0f, 0.0f, 0.0f};
  TRECamera* camera = nullptr;
};

class TREScene : public TEObject {
  TE_CLASS_INFO(TREScene, TEObject, 0x4100c2)

 public:
  TREScene() = default;
  ~TREScene() override = default;

  // Keeps the camera (counted) and the grid's extent. 0.
  HRESULT InitializeScene(const TRESceneSettings& settings);
  // The update time and elapsed time; the wind clock advances by the elapsed
  // seconds times the global wind speed.
  void UpdateScene(int64_t currentTime, int64_t elapsedTime);

  // The renderer is about to draw this scene: the scene's wind values go to
  // the render engine's globals.
  virtual void PrepareRender(TRERenderer* renderer);
  virtual void SetRenderer(TRERenderer*) {}

  TRECamera* GetCamera() const { return camera.As<TRECamera>(); }

  TERef camera;
  TEVector3 gridMinimum = {0.0f, 0.0f, 0.0f};
  TEVector3 gridMaximum = {0.0f, 0.0f, 0.0f};
  int64_t lastUpdateTime = 0;  // microseconds
  int64_t elapsed = 0;         // microseconds since the previous update
  float windClock = 0.0f;      // seconds of animation, scaled by the wind speed
  float windSpeed = 1.0f;
  float windDirection[2] = {0.0f, 0.0f};
};
