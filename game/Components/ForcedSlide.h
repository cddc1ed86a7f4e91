// The forced-slide component of a dynamic walk plane: while active (a mode
// other than 6 and a strength above 0) characters on its plane slide at the
// strength in metres per second, along their own motion (mode 0), steered
// downhill (1) or along one of the plane's axes (2 to 5: +z, -z, +x, -x).
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "kz/Grid/KZWalkPlaneComponent.h"

class TForcedSlideDWPCE : public TKZDynamicWalkPlaneCE {
  TE_CLASS_INFO(TForcedSlideDWPCE, TKZDynamicWalkPlaneCE, 0x46bc8a)

 public:
  static constexpr int32_t kModeOwnMotion = 0;
  static constexpr int32_t kModeDirectable = 1;
  static constexpr int32_t kModeInactive = 6;

  bool IsActive() const { return mode != kModeInactive && strength > 0.0f; }
  // The walk plane's binding, then the slide speed and direction of a
  // forced-slide resource.
  void BindResource(TKZEComponentR* componentResource) override;
  // The plane's axis of modes 2 to 5 in the world; (0, 0, 1) for the
  // others.
  TEVector3 GetModeAxis(int32_t forMode);
  // The downhill direction of the slope field at a point of the plane
  // (plane frame; the field is sampled at twice the point's x and z), or -1
  // where the field has no value.
  int32_t GetSlopeDirection(float x, float z, TEVector3* out) const;
  // Plane frame to world, and the plane's up axis in the world.
  void RotateToWorld(const TEVector3& direction, TEVector3* out);
  TEVector3 GetUpAxis();

  float strength = 0.0f;   // m/s
  int32_t mode = kModeInactive;
  float distance = 0.0f;   // the plane's sphere radius; a forced slide's track is twice as long
  // The slope field so far: one downhill direction for the whole plane
  // (plane frame), used while hasSlope is set.
  TEVector3 slope = {0.0f, 0.0f, 1.0f};
  uint8_t hasSlope = 0;
};

class TKZDynamicWalkPlane;
// The forced-slide component that owns the plane (on the plane's owner
// entity), or null.
TForcedSlideDWPCE* FindForcedSlide(TKZDynamicWalkPlane* plane);

void RegisterForcedSlideClasses();
