// The render-side record of one dynamic point light. Point-light images, the
// avatar's image and light effects embed or allocate one, set its position,
// range, attenuation, colour and flicker, and attach it to the scene, whose
// octree indexes it by a bounding sphere (radius = range - 0.05). Each frame
// the scene gathers the lights inside the camera frustum for the deferred
// point-light renderer, which reads the fields below.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EList.h"
#include "render/Scene/REOctree.h"

class TREScene;

class ScenePointLight {
 public:
  static constexpr float kMaximumRange = 31.99f;
  // The bounding sphere's radius is the range less this.
  static constexpr float kRadiusMargin = 0.05f;
  static constexpr float kMinimumAttenuationRange = 0.001f;

  enum Attenuation : int32_t { kLinear = 0, kQuadratic = 1 };
  enum Flicker : int32_t { kNoFlicker = 0, kNoise = 1, kSine = 2 };

  // Unplaced (centre x = +infinity), range 1, white, not attached.
  ScenePointLight();
  ScenePointLight(const ScenePointLight&) = delete;
  ScenePointLight& operator=(const ScenePointLight&) = delete;
  // Leaves the octree.
  ~ScenePointLight() { Detach(); }

  // The constructor's values (after leaving the octree), then base colour
  // white and no flicker.
  void Init();
  // Leaves the scene and its octree.
  void Detach();
  // At most 31.99; the octree entry's radius follows (r - 0.05).
  void SetRange(float range);
  void SetPosition(const TEVector3& position);
  // Mode 0: linear 9 / r; mode 1: quadratic 9 / r^2 (r at least 0.001); both
  // then set the range. Other modes store only the mode.
  void SetAttenuation(int32_t mode, float range);
  // The colour from the base colour and the flicker at the time
  // (microseconds; only the low 32 bits count).
  void UpdateFlicker(int64_t time);

  TREScene* scene = nullptr;
  OctreeEntry entry;
  uint8_t effectFlag = 0;  // set with entry kind 4 by light effects
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  float range = 1.0f;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // after flicker
  float constantAttenuation = 1.0f;
  float linearAttenuation = 0.0f;
  float quadraticAttenuation = 0.0f;
  int32_t attenuationMode = kLinear;
  int32_t reserved[2] = {0, 0};
  float baseColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int32_t flickerMode = kNoFlicker;
  float flickerFrequency = 1.0f;  // cycles per second
  float flickerAmplitude = 0.0f;
};

// The point lights of the current frame (plain pointers, not owned): the
// scene's light gathering appends the visible ones, the deferred point-light
// pass empties the list at its start and draws from it.
class TREPointLightList : public TEList {
  TE_CLASS_INFO(TREPointLightList, TEList, 0x41063a)

 public:
  ScenePointLight* GetLight(int32_t index) const { return reinterpret_cast<ScenePointLight*>(GetAt(index)); }
};

// The program's one list, created on first use.
TREPointLightList& PointLightList();
