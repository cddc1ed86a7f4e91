// Movement actions without a resource class of their own: they borrow a
// path move resource for their move kind and direction: the direction
// move, the direct move, the step, the smart move, the hop and the skid.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Actions/Movement/MoveActions.h"
#include "game/Characters/Core/CharacterServices.h"

// The quadrant of direction b seen from facing a: the angle between them
// (0 to 2 pi) widened by pi/20 away from pi; pi/4 to 3 pi/4 gives 3, 5 pi/4
// to 7 pi/4 gives 1, 3 pi/4 to 5 pi/4 gives 2, anything else 0.
int32_t GetDirectionQuadrant(const TEVector2& a, const TEVector2& b);

// The move resource for the kind and direction, its multimedia and
// footsteps into slots 0 and 2 and its animation as the locomotion
// animation; false (with the debug text) without a resource or animation.
bool PlayMoveResource(TCCustomMoveAE* action, const TEObject* selection, int32_t moveKind, int32_t direction);

class TCDirectionMoveAE : public TCCustomMoveAE {
  TE_CLASS_INFO(TCDirectionMoveAE, TCCustomMoveAE, 0x46440c)

 public:
  // The starter's record of this move (CharacterStarters.h); other kinds
  // are refused.
  int32_t FillRequest(const TCActionRequest& request) override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  // A straight track along the direction for the distance; without one the
  // character turns toward the direction (and ends at the next update).
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;

  int32_t moveKind = 2;
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  float distance = 10.0f;
  float acceleration = -1.0f, speed = -1.0f, turnSpeed = -1.0f, speedBonus = -1.0f;
  const TEObject* actionSelection = nullptr;  // not counted
  float factors[3] = {1.0f, 1.0f, 8.0f};
  int32_t startMode = 1;
  uint8_t planeRelative = 0;
  uint8_t pointAllowed = 1;
  uint8_t pointMode = 0;
  float facingX = 0.0f, facingZ = 0.0f;
};

// What a direct move is set up with.
struct TCDirectMoveSettings {
  int32_t moveKind = 2;
  TEVector3 target = {0.0f, 0.0f, 0.0f};
  int32_t targetLayer = -1;
  float acceleration = -1.0f, speed = -1.0f, turnSpeed = -1.0f;
  float factors[3] = {1.0f, 1.0f, 8.0f};  // far-speed multiplier, its start distance and range
  uint8_t pointAllowed = 0;
  uint8_t face = 0;
  int32_t requiredLayer = -1;  // the layer the move must end on; -1 any
  const TEObject* actionSelection = nullptr;  // not counted
  int32_t startMode = 1;
};

class TCDirectMoveAE : public TCCustomMoveAE {
  TE_CLASS_INFO(TCDirectMoveAE, TCCustomMoveAE, 0x464443)

 public:
  // The starter's record of this move (CharacterStarters.h); other kinds
  // are refused.
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Setup(TCharacterE* value, const TCDirectMoveSettings& request);
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  // Straight toward the point; a required layer the track does not end on
  // stops the character and fails.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Success on the point (x and z) with the required facing.
  void Stop(const int64_t* now) override;

  TCDirectMoveSettings description;
  float requiredFacingX = 0.0f, requiredFacingZ = 0.0f;
  uint8_t pointMode = 0;
};

class TCStepAE : public TCCustomMoveAE {
  TE_CLASS_INFO(TCStepAE, TCCustomMoveAE, 0x464447)

 public:
  // The starter's record of this move (CharacterStarters.h); other kinds
  // are refused.
  int32_t FillRequest(const TCActionRequest& request) override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;

  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  float distance = 10.0f;
  float values[3] = {-1.0f, -1.0f, -1.0f};  // speed, acceleration, turn speed
  TEVector3 facePoint = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  uint8_t pointAllowed = 1;
  uint8_t pointMode = 0;
  int32_t quadrant = 0;
};

// Follows a target, an entity or a point: straight at it while it can, by a
// planned path otherwise.
class TCSmartMoveAE : public TCCustomMoveAE {
  TE_CLASS_INFO(TCSmartMoveAE, TCCustomMoveAE, 0x464459)

 public:
  enum : int32_t { kSteer = 1, kPath = 2, kFinish = 3, kDone = 4 };
  // The starter's record (a TCSmartMoveRequest); other kinds are refused.
  int32_t FillRequest(const TCActionRequest& request) override;
  // Copies the request, the target's entity counted.
  int32_t Setup(const TCSmartMoveRequest& given);
  // Steers at the target (approach mode 0; an unreadable target fails with
  // its error) or plans along the approaches the target entity offers the
  // character (mode 1).
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Fades the action track, stops the character and resets its motion.
  void Stop(const int64_t* now) override;

  TCSmartMoveRequest request;
  int32_t state = kSteer;
  TEVector3 lastTarget = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  int64_t lastPlanTime = 0;
  int64_t failedSince = 0;  // when re-planning began failing, while `failing`
  uint8_t failing = 0;
  uint8_t upperBody = 0;
  // The facing (walk plane's frame) the target's approach asks for, from the
  // last path along its approaches; (0, 0) none.
  float approachFacing[2] = {0.0f, 0.0f};
  uint8_t turning = 0;  // turning toward the approach facing

  TCSmartMoveAE();

 private:
  // The target's world position; false when it cannot be read.
  bool ReadTarget(TEVector3* out, int32_t* error = nullptr) const;
  // A straight track at the target; false without one.
  bool Steer(const TEVector3& target);
  // A path to the target or along its approaches; notes or clears the
  // failure time.
  bool PlanPath(const int64_t* now);
  bool BeginMotion(const TCMoveTrack& track);
  // Approach mode 0 succeeds at once; mode 1 turns toward the approach
  // facing and succeeds once it faces it, and ends without success when
  // there is no facing to read.
  void Finish(int64_t elapsed);
};

class TCHopMoveAE : public TCCustomMoveAE {
  TE_CLASS_INFO(TCHopMoveAE, TCCustomMoveAE, 0x46be10)

 public:
  // The starter's record of this move (CharacterStarters.h); other kinds
  // are refused.
  int32_t FillRequest(const TCActionRequest& request) override;
  // The target kept; a speed of 0 or less becomes the resource's walk,
  // sprint or run speed by move kind.
  int32_t Setup(TCharacterE* value, int32_t kind, const TEVector3& target, float hopSpeed, int32_t queryDirection);
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  int32_t Start(const int64_t* now) override;
  // Moves the character toward the target by speed x elapsed; ends on it.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  int32_t moveKind = 2;
  TEVector3 target = {0.0f, 0.0f, 0.0f};
  float speed = 0.0f;
  int32_t direction = 0;
  const TEObject* actionSelection = nullptr;  // not counted
};

class TCSkidAE : public TCCustomMoveAE {
  TE_CLASS_INFO(TCSkidAE, TCCustomMoveAE, 0x4644c5)

 public:
  // The starter's record of this move (CharacterStarters.h); other kinds
  // are refused.
  int32_t FillRequest(const TCActionRequest& request) override;
  // A zero direction or no skid resource (mode 2, direction 5): -1.
  int32_t Setup(TCharacterE* value, float x, float z);
  int32_t Start(const int64_t* now) override;
  // Running while the character's motion skids.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  float directionX = 0.0f, directionZ = 0.0f;
};
