// The gameplay camera: follows the character in focus from behind and above
// at the distances of the manager's current profile, swings around it at a
// limited angular speed, tilts with the slope of the ground ahead, keeps a
// looked-at, turned-toward or locked-on target in view, stays clear of
// images and ground and eases toward its goal.
//
// Modes: 0 follow, 1 look at a point, 2 turn toward a point, 3 lock on an
// image. Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Camera/Camera.h"

class TCameraProfile;
class TCameraRS;
class TCameraViewSettings;

// A camera goal: the wanted position, the look-at point and a second point
// to keep in view (unset: +infinity).
struct TCameraGoal {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEVector3 lookAt = {0.0f, 0.0f, 0.0f};
  TEVector3 secondary = {0.0f, 0.0f, 0.0f};
};

// The terrain tilt the ground ahead of a goal asks for: ground rays down at
// 3, 6 and 9 m from the look-at point toward the camera's far side; 0 when a
// probe fails or the heights do not change monotonically. *probes counts the
// ground rays cast.
float WantedTerrainTilt(TKZScene* scene, const TCameraProfile& profile, const TCameraRS& settings, float s, float t,
                        const TCameraGoal& goal, int32_t* probes);
// The goal height change that turns the camera by the tilt about the look-at
// point, keeping its horizontal distance.
float TerrainTiltHeight(const TCameraProfile& profile, float s, float t, float tilt);
// The current tilt moved toward the wanted one (at most 2 rad/s, blended by
// 6 x dt).
float FollowTilt(float current, float wanted, float dt);

class TFollowCamera : public TCamera {
  TE_CLASS_INFO(TFollowCamera, TCamera, 0x46008f)

 public:
  enum Mode : int32_t { kFollow = 0, kLookAtPoint = 1, kTurnTowardPoint = 2, kLockOn = 3 };
  // View indices: the profile's low, high and close-up views.
  static constexpr int32_t kViewLow = 1;
  static constexpr int32_t kViewHigh = 3;
  static constexpr int32_t kViewCloseUp = 4;

  TFollowCamera();

  // The follow state's defaults; the lens is left alone.
  void Reset() override;
  // -1 when either is missing; else binds, resets, s 0.5, t and target t 1.
  int32_t Bind(TEObject* owner, TEObject* scene) override;
  void Update(const TCameraFrameInfo& frame) override;
  // The profile's camera offset at t.
  void GetViewOffset(TEVector3* out) override;

  void SetView(int32_t index);
  void SetZoom(float s, float t);
  void ForceDirection(const TEVector2& direction);
  void SetLookAtPoint(const TEVector3& point);
  void ClearLookAtPoint();
  void ClearTurnPoint();
  void SetLockOn(int32_t imageId, float timeout, float angleLimit, float turnRate, uint8_t overrideFlag);
  void ClearLockOn();
  // Behind the point along the horizontal direction at once.
  void PlaceBehind(const TEVector3& point, const TEVector2& direction);

  int32_t currentMode = kFollow;
  int32_t requestedMode = kFollow;
  float modeTimer = 0.0f;
  uint8_t snap = 0;
  float turnConeAngle = 0.15f;
  TEVector3 turnPoint;
  float turnSpeed = 0.0f;
  float maxTurnSpeed = 8.0f;
  TEVector3 lookAtPoint;
  TCameraGoal lastGoal;
  float s = 1.0f;
  float t = 1.0f;
  float targetT = 0.0f;
  float followRate = 12.0f;
  TEVector2 pivot;
  TEVector2 smoothedPivot;
  float remainingSwing = 0.0f;
  uint8_t forcedPending = 0;
  TEVector2 forcedDirection = {0.0f, 0.0f};
  TEVector2 forcedFrom = {0.0f, 0.0f};
  float terrainTilt = 0.0f;
  uint8_t tiltSnap = 0;
  float pitchCorrection = 0.0f;
  int32_t lockOnId = -1;
  float lockOnAngleLimit = 0.0f;
  float lockOnTurnRate = 1.0f;
  float lockOnTimeout = 0.0f;
  uint8_t lockOnOverride = 0;
  int32_t viewIndex = kViewLow;
  float rotationInput = 0.0f;

  // Ground probes of the last tilt step.
  int32_t lastGroundProbes = 0;

 protected:
  const TCameraProfile* Profile() const;
  // The single view the view index selects.
  const TCameraViewSettings* SelectedView() const;
  // The horizontal position of a lock-on image; false when it is missing or
  // not the game's image.
  bool FindLockOnImage(TEVector3* position) const;

 private:
  void ModeStep(float dt);
  bool LockOnTest();
  void PlacePivot(const TCameraGoal& goal);
  TCameraGoal FollowGoal(const TEVector3& look, float dt);
  TCameraGoal LookAtGoal(const TEVector3& look, float dt);
  TCameraGoal TurnGoal(const TEVector3& look, float dt);
  TCameraGoal LockOnGoal(const TEVector3& look, float dt);
  TEVector2 RemoveOffset(const TEVector2& toward, const TEVector3& point, const TEVector3& look,
                         const TEVector2& fallback);
  void Orient(const TCameraGoal& goal, float dt);
};
