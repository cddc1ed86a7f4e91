// The base of the game's cameras (TCamera, on the engine camera) with the
// collision step that keeps the line from the look-at point to the camera
// free of images and ground, and the output camera the client renders with.
//
// A camera is bound to the world (owner) and the scene; it reads the scene's
// image octree and, under the ground model's shared read lock taken through
// the scene, the world's ground model. Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "kz/Entity/KZCamera.h"

class TCameraManager;
class TKZScene;

// What the client hands the cameras each frame.
struct TCameraFrameInfo {
  int64_t time = 0;     // simulation time, microseconds
  int64_t elapsed = 0;  // step, microseconds; only the low 32 bits count (unsigned)
  TEVector3 focus = {0.0f, 0.0f, 0.0f};
  float facing[2] = {0.0f, 0.0f};  // not read by the cameras
  uint8_t mapFlag = 0;             // not read by the cameras
};

// The step of a frame in seconds.
float CameraFrameSeconds(const TCameraFrameInfo& frame);

// A ray from an origin along a unit direction, with what box tests use.
struct TCameraRay {
  TEVector3 direction = {0.0f, 0.0f, 1.0f};
  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  TEVector3 inverse = {0.0f, 0.0f, 1.0f};  // +infinity for a zero component
  uint8_t hasZeroComponent = 0;
  uint8_t sign[3] = {0, 0, 0};  // 1 where the direction is negative
};
void InitCameraRay(TCameraRay* ray, const TEVector3& origin, const TEVector3& direction);

class TCamera : public TKZCamera {
  TE_CLASS_INFO(TCamera, TKZCamera, 0x460093)

 public:
  // Collision states.
  static constexpr int32_t kCollisionFree = 0;
  static constexpr int32_t kCollisionRecovering = 1;
  static constexpr int32_t kCollisionBlocked = 2;
  // The reachable goal keeps this far from the look-at point.
  static constexpr float kNearestGoal = 0.75f;
  static constexpr int32_t kMaxProbes = 100;

  TCamera() = default;
  ~TCamera() override = default;

  // After the engine camera's Bind and Unbind.
  virtual void Activate() { active = 1; }
  virtual void Deactivate() { active = 0; }
  // The camera's own pose for this frame; nothing here.
  virtual void Update(const TCameraFrameInfo&) {}
  // The look-at offset in camera space; zero here.
  virtual void GetViewOffset(TEVector3* out) { *out = {0.0f, 0.0f, 0.0f}; }
  virtual void GetPositionOffset(TEVector3* out) { *out = positionOffset; }

  // --- Collision -------------------------------------------------------------
  // From the goal P and look-at point L to the reachable goal: the view
  // offset is moved with the goal, the line from L is shortened to what is
  // free and eased back out when the obstruction goes, the offset scaled to
  // the free part. The goal keeps at least kNearestGoal from L.
  void ResolveCollision(float dt, const TEVector3& goal, const TEVector3& lookAt, TEVector3* reachable);
  // The distance from the eye to a near-plane corner plus 0.01: the radius of
  // the probe sphere.
  float NearPlaneCornerDistance() const;
  // forward = unit(from - to) (the view direction when zero); side =
  // unit(+y x forward); up = unit(forward x side); side is handed out negated.
  void BuildLookBasis(const TEVector3& from, const TEVector3& to, TEVector3* forward, TEVector3* up,
                      TEVector3* side) const;
  // Whether an image (or, when asked, the ground) lies between the points;
  // the nearest hit distance in *hit.
  bool IsRayBlocked(const TEVector3& from, const TEVector3& to, bool testGround, float* hit);
  // The free distance from L toward G over three rays, or -1 when nothing
  // blocks.
  float ClearDistance(const TEVector3& lookAt, const TEVector3& goal);
  // The farthest distance up to `distance` along the direction at which the
  // probe sphere is clear (a binary search); half the distance without a
  // ground model.
  float FindClearDistance(const TEVector3& direction, const TEVector3& origin, float distance);

  // The scene the camera is bound to, when it is the engine's scene.
  TKZScene* GetBoundScene() const;
  // The position and the rotation of the (-side, up, direction) basis.
  void GetPose(TEVector3* position, TEQuaternion* rotation) const;
  // Position, direction and up together, the view rebuilt once.
  void SetPose(const TEVector3& position, const TEVector3& direction, const TEVector3& up);

  TCameraManager* manager = nullptr;  // not counted
  uint8_t active = 0;
  TEVector3 positionOffset = {0.0f, 0.0f, 0.0f};
  int32_t collisionState = kCollisionFree;
  float recoveryProgress = 0.0f;
  float recoverySpeed = 1.0f;
  // Set when the collision step pulls the camera in while blocked.
  uint8_t collisionSnap = 0;

  // Work of the last collision step (ray tests and sphere probes).
  int32_t lastRayTests = 0;
  int32_t lastProbes = 0;
};

// The output camera the client renders with.
class TMainCamera : public TCamera {
  TE_CLASS_INFO(TMainCamera, TCamera, 0x460739)
};
