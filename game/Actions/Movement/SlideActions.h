// Involuntary moves: slides down a forced-slide walk plane (along the
// component's fixed direction, or downhill and steerable by the player) and
// the push-back toward a point.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Actions/Movement/MoveActions.h"

class TForcedSlideDWPCE;

class TCMoveTrack;

// Whether a probe track keeps to the slide direction: the horizontal way
// from the start to its last point (turned by the slide's plane when one is
// given) has a dot product of at least 0.77 with the direction. An empty
// track passes.
bool ProbeTrackFollows(const TCMoveTrack& track, const TEVector3& from, const TEVector3& direction,
                       TForcedSlideDWPCE* plane);

class TCSlideAR : public TCCustomAR {
  TE_CLASS_INFO(TCSlideAR, TCCustomAR, 0x46445b)

 public:
  // The custom action's fields, then 30 "Steer Strength".
  void SerializeFields(TEStorageStream* stream) override;
  // The custom action's properties, then "Steer Strength" (set clamps it
  // to 0..1).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Slide"; }
  // -1 unless the component is a forced slide; a directable slide when asked
  // or in the component's mode 1, else a forced one, with the component and
  // this resource.
  int32_t CreateSlide(TERef& out, TEObject* component, bool directable);

  float steerStrength = 0.5f;  // 30
};

class TCSlideAE : public TCCustomAE {
  TE_CLASS_INFO(TCSlideAE, TCCustomAE, 0x46445a)

 public:
  static constexpr uint32_t kStateSliding = 0x400;
  static constexpr float kTraceFactor = 0.3f;

  // The slide's record (CharacterStarters.h): the component, which must be
  // a forced slide.
  int32_t FillRequest(const TCActionRequest& request) override;
  // The action start, the locomotion animation faded, the resource's
  // animation blended on track 3, the sliding flag, the component's mode
  // (a slide without a component keeps mode 6 and ends at its first
  // update).
  int32_t Start(const int64_t* now) override;
  void Stop(const int64_t* now) override;
  virtual TEVector3 GetSlideDirection() { return {0.0f, 0.0f, 0.0f}; }
  virtual TEVector3 GetSlideVelocity() { return {0.0f, 0.0f, 0.0f}; }

  TForcedSlideDWPCE* Component() const;
  float SteerStrength() const;
  bool StillActive() const;
  // The slide direction of a mode: 0 the character's movement direction
  // (its facing while it has none), 2 to 5 the plane's axes, else (0, 0, 1).
  TEVector3 DirectionOfMode(int32_t mode) const;
  // A straight track (probe false) or one planned to the point the
  // distance ahead, which must not bend away by more than acos 0.77; then
  // the motion (kind 2, the speed, acceleration 10, flag F clear). -1 for
  // no track.
  int32_t StartSlideMotion(const TEVector3& direction, float speed, float distance, bool probe);

  TERef component;  // TForcedSlideDWPCE
  int32_t slideMode = 6;
};

class TCSlideForcedAE : public TCSlideAE {
  TE_CLASS_INFO(TCSlideForcedAE, TCSlideAE, 0x46bc8b)

 public:
  int32_t Start(const int64_t* now) override;
  // Running while the component stays active in the mode and the character
  // moves; success unless the component stopped or changed.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  TEVector3 GetSlideDirection() override { return direction; }
  // The direction laid along the plane, times the strength.
  TEVector3 GetSlideVelocity() override;

  TEVector3 direction = {0.0f, 0.0f, 0.0f};
};

class TCSlideDirectableAE : public TCSlideAE {
  TE_CLASS_INFO(TCSlideDirectableAE, TCSlideAE, 0x46c00a)

 public:
  static constexpr float kTurnRate = 3.14159265f;  // rad/s toward downhill in mode 1

  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  TEVector3 GetSlideDirection() override;
  TEVector3 GetSlideVelocity() override;
  // The input (x, z) times the scale held to 0..1.
  void SetSteerInput(float x, float z, float scale);
  // The plane's downhill direction at the character in the world ((0, 0, 1)
  // where the slope field has none).
  TEVector3 Downhill() const;
  // The steering direction bent by the input's sideways part.
  TEVector3 SteeredDirection() const;
  bool SlideStep(bool first);

  TEVector3 lastPosition = {0.0f, 0.0f, 0.0f};
  TEVector3 slideDirection = {0.0f, 0.0f, 0.0f};
  TEVector3 steering = {0.0f, 0.0f, 0.0f};
  float steerX = 0.0f, steerZ = 0.0f;
};

// Pushes a character back toward a point; made bare by the character's
// push-back starter.
class TCPushBackAE : public TCCustomAE {
  TE_CLASS_INFO(TCPushBackAE, TCCustomAE, 0x464462)

 public:
  // The starter's record (CharacterStarters.h).
  int32_t FillRequest(const TCActionRequest& request) override;
  // Only another push-back or a movement action; the first refusal stops
  // the character.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  // A walked path to the point; without one a straight push onto a free
  // node nearby, facing kept. The failure of both is answered.
  int32_t Start(const int64_t* now) override;
  // Running while the character moves.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Success unless the movement failed.
  void Stop(const int64_t* now) override;

  TEVector3 point = {0.0f, 0.0f, 0.0f};
  float distance = 0.0f;
  float speed = 0.0f;
};
