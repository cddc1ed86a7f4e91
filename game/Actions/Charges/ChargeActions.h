// The charge: a character runs straight at a target with acceleration,
// steering toward where the target is now at a limited turn rate and
// skimming along obstacles, and ends in a slow-down (the target fell out of
// the abort angle) or a collision (the way ahead is blocked). Each phase has
// an animation and a multimedia list of its own; the phase changes raise
// the character's script events.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Actions/Movement/MoveActions.h"
#include "game/Characters/Core/CharacterServices.h"
#include "kz/World/KZHookUp.h"

class TCMoveTrack;

// The character's script events the charges raise.
enum : int32_t {
  kScriptEventCollide = 0,
  kScriptEventChargeStarted = 5,
  kScriptEventChargeStopped = 18,
  kScriptEventChargeBreak = 19,
};

class TCChargeAR : public TCCustomMoveAR {
  TE_CLASS_INFO(TCChargeAR, TCCustomMoveAR, 0x46bced)

 public:
  TCChargeAR() { significance = 2; }
  // The custom move's fields, then 34-43 and 45-49.
  void SerializeFields(TEStorageStream* stream) override;
  // The custom move's properties, the four multimedia lists, the four
  // animations and the seven values (set clamps each to its minimum).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Charge"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // The phase's animation on the preview's action track (the charge phase:
  // the charge animation as its locomotion).
  void EditorPreview(TEObject* preview) override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink startupAnimation;    // 34
  TKZAnimationLink chargeAnimation;     // 35
  TKZAnimationLink slowDownAnimation;   // 36
  TKZAnimationLink collisionAnimation;  // 37
  TMultimediaR startupMultimedia;       // 38
  TMultimediaR chargeMultimedia;        // 39
  TMultimediaR slowDownMultimedia;      // 40
  TMultimediaR collisionMultimedia;     // 41
  float chargeAnimationSpeed = 1.0f;    // 42, at least 0.1
  float chargeSpeed = 5.0f;             // 43, m/s, at least 0.1
  float maxSkimAngle = 0.3926991f;      // 45, radians, at least 0
  float maxTurnSpeed = 0.3926991f;      // 46, rad/s, at least 0
  float abortAngle = 1.5707964f;        // 47, radians, at least 0
  float acceleration = 5.0f;            // 48, m/s2, at least 0.1
  float minChargeTime = 1.0f;           // 49, seconds, at least 0
  int32_t previewPhase = 0;             // the editor's chosen phase
};

class TCChargeAE : public TCCustomMoveAE {
  TE_CLASS_INFO(TCChargeAE, TCCustomMoveAE, 0x46bcec)

 public:
  enum Phase : int32_t { kNone = 0, kStartUp = 1, kCharge = 2, kCollision = 3, kSlowDown = 4, kDone = 5 };
  static constexpr float kTrackLength = 2.0f;

  // The starter's record (CharacterStarters.h); other kinds are refused.
  int32_t FillRequest(const TCActionRequest& request) override;
  // The current phase's multimedia stops, its animation fades out; Done.
  // Never yes.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  // The custom-move start, then the start-up (or the charge at once). -1
  // when the move target names nothing to run at.
  int32_t Start(const int64_t* now) override;
  // The action's stop, then the charge-stopped event.
  void Stop(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;

  TCChargeAR* Charge() const;
  // Where the charge runs at now: the target entity's position, else the
  // move target's position, else its node's; false for none of the three.
  bool TargetPosition(TEVector3* out) const;
  // On track 3; the phase timer becomes the play length. The mixer's
  // answer (negative: not played).
  int32_t PlayPhaseAnimation(TKZAnimationLink* link, bool hold);
  void UpdatePhaseMultimedia(TMultimediaR* list, int32_t track);
  // False when the target fell out of the abort angle after the minimum
  // charge time; else the direction to run along.
  bool SteerTowardTarget(int64_t elapsed, TEVector3* direction);
  void BeginCharge(int64_t elapsed);
  void UpdateCharge(int64_t elapsed);
  void BeginSlowDown();
  void BeginCollision();

  int32_t phase = kNone;
  TCLocation target;
  int64_t phaseTimer = -1;
};

// A straight charge track from the character along (x, z) over the
// distance, skimming up to the angle; the planned length into `length`.
// Negative when the planner fails or the track has no point to follow.
int32_t PlanChargeTrack(TCharacterE* character, float x, float z, float distance, float skimAngle,
                        TCMoveTrack* track, float* length, TEObjectList* blockers);
