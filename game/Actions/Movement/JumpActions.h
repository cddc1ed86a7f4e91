// The jump: a character carried through the air to a position, a ground
// node or a moving target, in four phases driven by one progress value:
// anticipation (0 to 1), flight along an arc (1 to 2), landing (2 to 3),
// done.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "game/Actions/Core/ActionEntity.h"
#include "game/Actions/Core/MoveRequests.h"

class TAttachPoint;
class TREAnimationResource;

// An arc range: the jump height is a scale between these times half the
// distance to the target.
class TCJAJumpArcR : public TEObject {
  TE_CLASS_INFO(TCJAJumpArcR, TEObject, 0x464475)

 public:
  TCJAJumpArcR() = default;
  TCJAJumpArcR(float low, float high) : minimum(low), maximum(high) {}
  // 20 minimum, 21 maximum.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The minimum raises a smaller maximum to it; the maximum (at least 0)
  // lowers a larger minimum to it.
  void SetMinimum(float value);
  void SetMaximum(float value);

  float minimum = 0.9f;  // "Min. Arc Scale (>= 0.0)"
  float maximum = 1.1f;  // "Max. Arc Scale (>= 0.0)"
};

class TCJumpAR : public TCActionR {
  TE_CLASS_INFO(TCJumpAR, TCActionR, 0x464428)

 public:
  TCJumpAR() { significance = 2; }
  // The action resource's fields, 15 "Multimedia", then 20-53.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Jump"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  // The class test and the jump context (carried in the query's context
  // slot as a number).
  bool MatchesQuery(const TCActionQuery& query) const override;
  // The speed scale of the jump kind (1 horizontal, else vertical); a scale
  // not above 0 or not finite reads as 1.0.
  float SpeedScale(int32_t jumpKind) const;
  // The jump animation of the animation kind (0 action, 1 forward, 2
  // backward); null when it does not resolve.
  TREAnimationResource* JumpAnimation(int32_t animationKind) const;

  TREAnimationLink anticipateAnimation;  // 20
  TREAnimationLink actionAnimation;      // 21 "Jump Action Animation"
  TREAnimationLink forwardAnimation;     // 22
  TREAnimationLink landAnimation;        // 23
  TREAnimationLink backwardAnimation;    // 25
  TMultimediaR anticipateMultimedia;     // 27
  TMultimediaR actionMultimedia;         // 28
  TMultimediaR forwardMultimedia;        // 29
  TMultimediaR backwardMultimedia;       // 30
  TMultimediaR landMultimedia;           // 31
  TCJAJumpArcR horizontalArc;            // 32
  TCJAJumpArcR verticalArc;              // 33
  float horizontalSpeedScale = 1.0f;     // 34
  float verticalSpeedScale = 1.0f;       // 35
  float anticipateDistance = 1.5f;       // 36
  int32_t contextType = 0;               // 37
  float selectionWeight = 1.0f;          // 38
  TREAnimationLink tumbleAnimation;      // 39
  TMultimediaR tumbleMultimedia;         // 40
  float tumbleRotationSpeed = 25.0f;     // 41
  float suppressLandSpeed = 1000.0f;     // 43
  float jumpHeight = 3.0f;               // 44
  float waterDipDistance = 0.0f;         // 45
  TMultimediaR splashMultimedia;         // 46
  bool forcedOrientation = false;        // 47
  bool motionBoneLanding = false;        // 48
  bool motionBoneAnticipation = false;   // 49
  float jumpFadeIn = 0.0f;               // 50
  float jumpFadeOut = 0.25f;             // 51
  bool alwaysAnticipate = false;         // 52
  bool alwaysLand = false;               // 53
};

// 1 horizontal when the unit direction to the target points at most 45
// degrees up or down, else 2 vertical.
int32_t JumpKindByAngle(const TEVector3& from, const TEVector3& to);

// The script events a jump raises between a floor and a steep walk plane.
enum : int32_t { kEventLandedWallToFloor = 44, kEventLandedFloorToWall = 45 };
// 44 from a steep start node to a floor, 45 from a floor onto a steep target
// node, -1 when both or neither are steep.
int32_t JumpLandingEvent(bool startSteep, bool targetSteep);

class TCJumpAE : public TCActionE {
  TE_CLASS_INFO(TCJumpAE, TCActionE, 0x464429)

 public:
  static constexpr float kEndMarker = 3.3028235e38f;
  enum : int32_t { kNone = 0, kAnticipation = 1, kFlight = 2, kLanding = 3, kDone = 4 };

  // The request read; -1 for what a jump cannot do. The out duration is
  // the jump's total duration.
  int32_t Setup(const TCMoveRequest& request, TCharacterE* value, int64_t* outDuration);
  // The character's jump starter's fill: Setup from its record.
  int32_t FillRequest(const TCActionRequest& request) override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  TCJumpAR* Jump() const;
  // The target position now (attach targets and moving walk planes read
  // live); false when there is none.
  bool TargetPosition(TEVector3* out, TEQuaternion* rotation);
  // An entity's attach point (attach target kind 1): the point the
  // character's request of the target's key holds on the target entity;
  // null while the entity is dead, when the request or its point is gone.
  TAttachPoint* TargetAttachPoint();
  bool TargetsAttachPoint() const { return targetKind == kMoveTargetKindAttach && attachTarget.kind == 1; }
  void EnterAnticipation();
  void EnterFlight();
  void EnterLanding();
  void EnterDone();
  // The body stops spinning: its roll rotation upright again.
  void EndTumbleRotation();
  // The flight's per-tick multimedia: the tumble spin, the crouch's list
  // stopped, a dead body's tumble list and the animation kind's list driven
  // from the action track's time.
  void DriveFlightMultimedia();
  // Sets the character's transform along the arc; false on failure.
  bool PlaceInFlight();
  // The upright facing along the flight (else along the facing, else the
  // rotation given), kept while the flight's direction stays the same.
  const TEQuaternion& FlightFacing(const TEVector3& along, const TEQuaternion& rotation);
  void MarkStopped();

  int32_t animationKind = 1;
  uint8_t anticipate = 1;
  uint8_t land = 1;
  float progress = 0.0f;
  TEVector3 startPosition = {0.0f, 0.0f, 0.0f};
  float arcHeight = 0.0f;
  float anticipationRate = 0.0f;
  float flightRate = 1.0f;
  float jumpAnimationSpeed = 1.0f;
  int64_t totalDuration = 0;
  int32_t targetKind = 0;
  TEVector3 targetPosition = {0.0f, 0.0f, 0.0f};
  TKZNode targetNode;
  float nodeOffset = 0.0f;
  TCAttachTarget attachTarget;
  uint8_t attachTargetByte = 0;
  int32_t jumpKind = 1;
  int32_t phase = kNone;
  TKZNode startNode;
  uint8_t tumble = 0;
  uint8_t tumbleRotating = 0;  // the body spins about its x axis in flight
  int64_t tumbleStart = 0;     // world clock, microseconds
  TEVector3 takeOffPosition = {0.0f, 0.0f, 0.0f};
  TEQuaternion takeOffRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  int32_t orientationMode = 1;
  TEVector3 facing = {0.0f, 0.0f, 1.0f};
  uint8_t flewWithoutAnimation = 0;  // the kind's jump animation was missing
  uint8_t flightFacingKept = 0;
  TEVector3 flightFacingAlong = {0.0f, 0.0f, 0.0f};
  TEQuaternion flightFacing = {0.0f, 0.0f, 0.0f, 1.0f};
};

// The character's jump starter: a jump resource for the request's context
// (its selection first), set up and queued with priority 2 and flags 0.
// -1 without a resource; else the setup's failure or the queue's result.
int32_t StartJumpAction(TCharacterE* character, const TCMoveRequest& request, int64_t* outDuration);
