// The hover (take-off to a hover height, a straight hover while turning
// into the flight direction or towards a locked target, a landing on a
// position or node) and the flight dash (one straight flight to a target
// pose). Both set the character's world transform directly, without the
// grid; the hover hands time left over at the end of a phase to the next
// phase within the same update.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Actions/Core/CreatureActionRequests.h"

class TEStrings;

// The hover resource the registry makes under the hover resource's id (the
// character's hover starter takes the first of "Hover Mode" 1).
class TCHoverActionR : public TCHoverAR {
 public:
  TCHoverActionR() { hoverMode = 1; }
  uint32_t GetInstanceSize() const override { return static_cast<uint32_t>(sizeof(TCHoverActionR)); }
  // The action resource's fields, 15 "Multimedia", then 20-25 the phases'
  // animations and multimedia, 26 mode, 27 sync duration, 28-31 lead-ins
  // and lead-outs, 32 target lock rotate duration.
  void SerializeFields(TEStorageStream* stream) override;
  // Durations below 0 as 0; percentages clamped to 0-100 with lead-in <=
  // lead-out kept by moving the other value.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink takeOffAnimation;  // "Take-Off Animation"
  TKZAnimationLink hoverAnimation;    // "Hover Animation"
  TKZAnimationLink landAnimation;     // "Land Animation"
  TMultimediaR takeOffMultimedia;     // "Take-Off Multimedia"
  TMultimediaR hoverMultimedia;       // "Hover Multimedia"
  TMultimediaR landMultimedia;        // "Land Multimedia"
  float directionSyncDuration = 0.5f;     // "Hover Direction Sync Duration (>= 0.0) (s)"
  float targetLockRotateDuration = 0.4f;  // "Hover Target Lock Rotate Duration (>= 0.0) (s)"
  float takeOffLeadIn = 0.0f;    // "Take-Off Lead-in (%)"
  float takeOffLeadOut = 100.0f; // "Take-Off Lead-out (%)"
  float landLeadIn = 0.0f;       // "Land Lead-in (%)"
  float landLeadOut = 100.0f;    // "Land Lead-out (%)"
};

class TCHoverAE : public TCActionE {
  TE_CLASS_INFO(TCHoverAE, TCActionE, 0x46447e)

 public:
  enum Phase : int32_t { kIdle = 0, kTakeOff = 1, kHover = 2, kLanding = 3, kDone = 4 };

  // A TCHoverFill (kActionRequestHover) through Init.
  int32_t FillRequest(const TCActionRequest& request) override;
  // 0, or -1 without a character, with a missing phase animation or an
  // unusable land node (written to the debug log).
  int32_t Init(const TCHoverRequest& request, TCharacterE* owner, TCActionTicket* ticket);
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  int32_t phase = kIdle;
  int64_t totalLength = 0;
  uint8_t takeOff = 0;
  uint8_t keepOrientation = 0;
  int64_t phaseLength = 0;
  int64_t phaseRemaining = 0;
  TKZTransform startPose{};
  TKZTransform hoverStartPose{};
  TKZTransform hoverEndPose{};
  TKZTransform landingStartPose{};
  TKZTransform landPose{};
  TEVector3 hoverStart = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  TEVector3 hoverEnd = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  TEVector3 landPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  int64_t hoverDuration = 0;
  TERef lockTarget;
  int32_t landingKind = 0;
  TKZNode landNode;
  TEQuaternion landOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
  uint8_t alternativeLandStart = 0;
  uint8_t deferredPlacement = 0;
  uint8_t noLanding = 0;
  uint8_t syncActive = 0;
  TEQuaternion syncStart = {0.0f, 0.0f, 0.0f, 1.0f};
  TEQuaternion syncTarget = {0.0f, 0.0f, 0.0f, 1.0f};
  float syncStartFraction = 0.0f;
  float syncEndFraction = 0.0f;

 private:
  void Reset();
  void EnterPhase(int32_t next);
  void LeavePhase();
  void StartSync(float seconds, const TEQuaternion& target);
  int64_t StepPhase(int64_t elapsed);
  TCHoverActionR* Hover() const;
};

class TCFlightDashAR : public TCActionR {
  TE_CLASS_INFO(TCFlightDashAR, TCActionR, 0x464481)

 public:
  // The action resource's fields, 15 "Multimedia", then 20 normal
  // animation, 21 its multimedia, 22 in-flight and 23 land rotate
  // durations, 24 carrying animation, 25 its multimedia.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Flight Dash"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink normalAnimation;    // "Normal Flight Animation"
  TMultimediaR normalMultimedia;       // "Normal Flight Multimedia"
  float inFlightRotateDuration = 0.5f;  // "In-flight Orientation Rotate Duration"
  float landRotateDuration = 0.5f;      // "Land Orientation Rotate Duration"
  TKZAnimationLink carryingAnimation;  // "Carrying Flight Animation"
  TMultimediaR carryingMultimedia;     // "Carrying Flight Multimedia"
};

class TCFlightDashAE : public TCActionE {
  TE_CLASS_INFO(TCFlightDashAE, TCActionE, 0x464480)

 public:
  // The dash parameters (kActionRequestFlightDash); a target pose must be
  // given for the dash to start.
  int32_t FillRequest(const TCActionRequest& request) override;
  void SetParameters(const TCFlightDashParameters& parameters);
  // -1 without a set target pose, for an unknown flight kind or a missing
  // animation (written to the debug log).
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  TCFlightDashParameters parameters;
  uint8_t targetSet = 0;
  TKZTransform startPose{};
  TEQuaternion inFlightRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  int64_t dashStart = 0;
  int64_t dashEnd = 0;
  int64_t inFlightRotationEnd = 0;
  int64_t landRotationStart = 0;
};

// The pose operations the flying actions share: a pose at `position`
// facing away from `source` (the source's rotation when the two lie on a
// vertical line), and the rotation looking along `direction` (a random
// horizontal up when degenerate, then the fallback).
TKZTransform FacingPose(const TEVector3& position, const TKZTransform& source);
TEQuaternion LookRotation(const TEVector3& direction, const TEQuaternion& fallback);
