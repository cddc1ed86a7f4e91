// The render-side scene: what drawing needs beyond the images themselves.
// It owns the octree of the scene's point lights, a counted reference to the
// camera, the scene clock, the wind values the shaders read and the wind
// field (gust signal and local disturbances). The engine core's scene
// derives from it; it calls Initialize when a map is set up, Update and
// PrepareRender once per frame, and the deferred point-light pass gathers
// the visible lights through CollectVisibleLights.
//
// Main thread only; the published wind values and the shared lists are
// program-wide and unlocked.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REOctree.h"
#include "render/Scene/REWindField.h"

class TRERenderer;

// What a render scene is initialised with.
struct TRESceneSettings {
  TEVector3 gridMinimum = {0.0f, 0.0f, 0.0f};
  TEVector3 gridMaximum = {0.0f, 0.0f, 0.0f};
  TRECamera* camera = nullptr;
};

class TREScene : public TEObject {
  TE_CLASS_INFO(TREScene, TEObject, 0x4100c2)

 public:
  // Octree root cells of 64, nodes down to 8; the octree reaches this far
  // below and above the grid's y extent.
  static constexpr int32_t kOctreeRootSize = 64;
  static constexpr int32_t kOctreeMinimumNodeSize = 8;
  static constexpr float kOctreeVerticalMargin = 32.0f;

  // The empty octree, the wind field reporting its table position and wind
  // strength into this scene's fields, the default wind.
  TREScene();
  TREScene(const TREScene&) = delete;
  TREScene& operator=(const TREScene&) = delete;
  // The wind field goes first, then the camera, then the octree (member
  // order).
  ~TREScene() override = default;

  // The renderer is about to draw this scene: the scene's wind speed,
  // setting, strength and direction become the published wind values. The
  // argument is for derived scenes.
  virtual void PrepareRender(TRERenderer* renderer);
  // Empty here; derived scenes keep the renderer.
  virtual void SetRenderer(TRERenderer*) {}

  // -1 without a camera (nothing changes). Else the octree over the bounds
  // widened by 32 on y both ways, the wind field over the bounds as given,
  // and the camera (kept counted; the same camera keeps its reference). 0.
  int32_t Initialize(const TRESceneSettings& settings);
  // Once per frame, `now` in microseconds: the elapsed time since the last
  // update (0 on the first and when the clock went back), the wind phase and
  // gusts (while gusts are enabled), the disturbances' ageing, and the gust
  // table published.
  void Update(int64_t now);
  // Appends the lights of kinds 1 and 4 whose spheres the camera's frustum
  // sees to the program's point-light list (not emptied here); the shared
  // octree result list is emptied first. Nothing without a camera.
  void CollectVisibleLights();

  TRECamera* GetCamera() const { return camera.As<TRECamera>(); }

  TREOctree octree;
  TERef camera;
  int64_t lastUpdateTime = 0;  // microseconds; 0: none yet
  int64_t elapsed = 0;         // microseconds since the previous update
  float windSpeed = 0.5f;
  int32_t auxiliaryValue = 0;
  int16_t windSetting = 0;
  float windStrength = 0.70710677f;
  float windDirectionX = 0.5f;
  float windDirectionZ = -0.5f;
  float auxiliarySetting = 40.0f;
  SceneWindField windField;
  float windPhase = 0.0f;  // accumulated wind time
};
