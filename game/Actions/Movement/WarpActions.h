// The warp: a character leaves (an animation), glides in a straight line to
// a point or node over a set time while turning and fading, and arrives (an
// animation).
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "game/Actions/Core/ActionEntity.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZHookUp.h"

class TCWarpAR : public TCActionR {
  TE_CLASS_INFO(TCWarpAR, TCActionR, 0x46447b)

 public:
  TCWarpAR() { significance = 1; }
  // The action resource's fields, 15 "Multimedia", then 20-36.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Warp"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  // Negative: -1; the other durations: 0 when not above 0; the value 0..100.
  void SetRotateForwardsDuration(float value) { rotateForwardsDuration = value < 0.0f ? -1.0f : value; }
  static float PositiveOrZero(float value) { return value > 0.0f ? value : 0.0f; }
  void SetFadeOutValue(float value) { fadeOutValue = value < 0.0f ? 0.0f : (value > 100.0f ? 100.0f : value); }

  TMultimediaR leaveMultimedia;   // "Leave Multimedia"
  TMultimediaR arriveMultimedia;  // "Arrive Multimedia"
  TMultimediaR trailMultimedia;   // "Trail Multimedia"
  TKZAnimationLink warpAnimation;    // "Warp Animation"
  float rotateForwardsDuration = 0.25f;  // seconds; -1: no turn
  bool rotateForwardsXZ = true;
  float fadeOutDuration = 0.5f;
  float fadeOutValue = 50.0f;  // opacity (%) during the warp
  float fadeInDuration = 0.5f;
  bool lockWhileLeaving = true;
  bool lockWhileWarping = true;
  bool lockWhileArriving = true;
  float rotateArrivalDuration = 0.5f;
  bool rotateArrivalXZ = true;
  bool syncWithWayPoint = false;
  TKZAnimationLink leaveAnimation;   // "Leave Animation"
  TKZAnimationLink arriveAnimation;  // "Arrive Animation"
};

// What the caller fills; a reset gives these defaults.
struct TCWarpRequest {
  int32_t kind = 0;  // 1 a point, 2 a node; 0 is refused
  TEVector3 point = {0.0f, 0.0f, 0.0f};
  TKZNode node;
  uint8_t trail = 1;
  int64_t warpTime = 1000000;  // microseconds
  int32_t orientation = 0;     // 0 none, 1 the rotation, 2 the way-point's
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  TERef wayPoint;
  int32_t keepOpacity = 0;
};
void ResetWarpRequest(TCWarpRequest* request);

// What a started warp hands back: the total time and the action.
struct TCWarpResult {
  int64_t totalTime = 0;
  TERef action;
};

class TCWarpAE : public TCActionE {
  TE_CLASS_INFO(TCWarpAE, TCActionE, 0x46447a)

 public:
  enum : int32_t { kNone = 0, kLeaving = 1, kWarping = 2, kArriving = 3, kDone = 4 };

  int32_t Setup(const TCWarpRequest& request, TCharacterE* value, TCWarpResult* result);
  // The character's vanish count rises once the warp has started.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  // ... and drops again when it leaves the control, however it ended.
  void End() override;

  TCWarpAR* Warp() const;
  void EnterPhase(int32_t next);
  void EnterWarp();
  void UpdateWarp(int64_t elapsed);
  void ExitWarp();
  void ApplyTargetLock(bool allowed);
  void FadeOpacityTo(float value, int64_t time);

  int32_t phase = kNone;
  int64_t totalTime = 0;
  int64_t warpEnd = 0;
  int32_t destinationKind = 0;
  TEVector3 destination = {0.0f, 0.0f, 0.0f};
  TKZNode destinationNode;
  uint8_t occupyDeferred = 0;
  uint8_t trail = 1;
  int64_t warpTime = 0;
  int64_t remaining = 0;
  TEVector3 startPosition = {0.0f, 0.0f, 0.0f};
  TEQuaternion startRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  TEQuaternion forwardRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  int64_t forwardStart = -1, forwardEnd = -1;
  TEQuaternion arrivalRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  uint8_t hasArrival = 0;
  int64_t arrivalStart = -1, arrivalEnd = -1;
  uint8_t keepOpacity = 0;
  int64_t fadeInStart = -1;
  float fadeInOpacity = 1.0f;
  int64_t fadeOutTime = 0;  // of the last warp entry
  int64_t fadeInTime = 0;
  int32_t opacityChanges = 0;  // fades asked of the character's image
  uint8_t holdsTargetLock = 0;
  int32_t rotationStage = 0;
  uint8_t turning = 0;
  int64_t turnStart = 0, turnEnd = 0;
  TEQuaternion turnFrom = {0.0f, 0.0f, 0.0f, 1.0f}, turnTo = {0.0f, 0.0f, 0.0f, 1.0f};
  int64_t leaveLength = 0;
  int64_t arriveLength = 0;
  int64_t phaseTime = 0;
  uint8_t vanished = 0;
};

// The character's warp starter: a random warp resource of its resource,
// set up and queued with priority 2 and flags 0; -1 without one.
int32_t StartWarp(TCharacterE* character, const TCWarpRequest& request, TCWarpResult* result);
