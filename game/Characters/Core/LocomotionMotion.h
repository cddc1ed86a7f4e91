// The motion state of a character: the mode of its locomotion, the speeds and
// directions the per-tick motion update reads, and the operations that start,
// step and stop a movement.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "kz/Grid/KZNodeManager.h"

class TCharacterE;
class TCMoveTrack;

// Motion modes.
enum : int32_t {
  kMotionNone = 0,
  kMotionHeading = 1,
  kMotionTrack = 2,
  kMotionSkid = 3,
  kMotionBlocked = 4,
  kMotionAction = 5,
};

struct TCMotionState {
  int32_t mode = kMotionNone;
  int32_t moveKind = 2;
  TEVector3 finalFacing = {0.0f, 0.0f, 0.0f};  // (0, 0, 0): none
  float speedFactor = 1.0f;
  uint8_t turnSlowDown = 0;
  uint8_t secondSlowDown = 0;
  float targetSpeed = 0.0f;   // m/s
  float acceleration = 0.0f;  // m/s2
  float turnSpeed = 0.0f;     // rad/s
  float farSpeedMultiplier = 1.0f;
  float farDistanceStart = 1.0f;
  float farDistanceRange = 8.0f;
  uint8_t keepFacing = 0;
  float facePointX = __builtin_huge_valf();  // layer frame; +infinity: none
  float facePointZ = __builtin_huge_valf();
  uint8_t turnInPlace = 0;
  uint8_t thirdFlag = 0;
  uint8_t fourthFlag = 0;  // the second flag of MoveAlongTrack's sessions
  uint8_t speedModifiers = 1;
  float currentSpeed = 0.0f;
  float slope = 0.0f;
  float headingX = 0.0f;  // mode 1's direction, layer frame
  float headingZ = 0.0f;
  float startFacingX = 0.0f;
  float startFacingZ = 0.0f;
  float preserved = 0.0f;
  float headingSpeedFactor = 1.0f;
  uint8_t showPath = 0;  // MoveAlongTrack lists the remaining nodes for display
  // The facing kept from the layer rotation: (x, z) in the layer frame and the
  // world direction.
  float facingX = 0.0f;
  float facingZ = 1.0f;
  TEVector3 worldFacing = {0.0f, 0.0f, 1.0f};
  // The layer rotation the facing above was last worked out from, and the
  // facing then written (off a walk plane both frames agree).
  uint8_t facingKept = 0;
  TEQuaternion facingRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  float keptFacingX = 0.0f;
  float keptFacingZ = 1.0f;
};

// What a move action hands to BeginMoveMotion.
struct TCMoveMotionParams {
  int32_t moveKind = 2;
  uint8_t keepFacing = 0;
  TEVector3 position = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float speed = -1.0f;         // -1: by the move kind from the resource
  float acceleration = -1.0f;  // -1: the resource's
  int32_t speedStart = 1;      // 1 from standing only, 2 always
  float farSpeedMultiplier = 1.0f;
  float farDistanceStart = 1.0f;
  float farDistanceRange = 8.0f;
  float turnSpeed = -1.0f;  // -1: the resource's
  uint8_t turnSlowDown = 0;
  TEVector3 facePoint = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};  // world
  uint8_t secondSlowDown = 0;
  int32_t word = 0;
  float speedBoost = -1.0f;
  uint8_t turnInPlace = 0;
  uint8_t thirdFlag = 0;
  uint8_t fourthFlag = 0;
  uint8_t speedModifiers = 1;
};

struct TCDirectionProbe {
  TKZNode node;
  TEVector3 position = {0.0f, 0.0f, 0.0f};  // layer frame
  float directionX = 0.0f;
  float directionZ = 0.0f;
  float distance = 0.0f;
};

struct TCMoveProbeResult {
  TEVector3 position = {0.0f, 0.0f, 0.0f};  // layer frame
  TKZNode node;
  float distance = 0.0f;
};

// Longest move a probe or a planner takes at once (metres).
constexpr float kMaxMoveVector = 20.0f;

// Copies the track and sets up speeds and flags from the parameters; mode 2,
// or a new heading when the character is in mode 1. 0.
int32_t BeginMoveMotion(const TCMoveTrack& track, TCharacterE* character, const TCMoveMotionParams& params);
// Mode 1 along the unit direction (layer frame). 0.
int32_t StartDirectionMotion(TCharacterE* character, float directionX, float directionZ, float factor);
// The world direction in the character's layer frame, flattened and
// normalised; -1 (nothing changes) without a horizontal part.
int32_t MoveInDirection(const TEVector3& direction, TCharacterE* character, float factor);
void ResetMotion(TCharacterE* character, bool release);
// ResetMotion in modes 1, 2, 3 and 5; in 0 and 4 the track, speed, slope and
// final facing are cleared and the mode stays.
void StopMoving(TCharacterE* character, bool release);
void BeginActionMotion(TCharacterE* character, float speed);
// Moves the character by the velocity (layer frame, m/s) over the step (s),
// taking the points it passed when it may occupy them (mode 4 otherwise).
void MoveAlongTrack(TCharacterE* character, float velocityX, float velocityZ, float step);
// The mixer's root motion, reduced to a yaw, moved through walkable nodes.
void ApplyRootMotion(TCharacterE* character);
// Walks the grid from the probe's node along its direction for its distance
// (at most 20 m): 0 with how far it got, -1 when the start node cannot be
// occupied.
int32_t ProbeDirectionMove(TCharacterE* character, const TCDirectionProbe& probe, TCMoveProbeResult* out);
// The per-tick motion: mode 2 steers to the next stop point, approaching the
// target speed by the acceleration and never stepping past the point, and
// ends in mode 0 (facing the final facing) when the track is used up; mode 1
// goes along the heading; a skid ends as a stop.
void UpdateCharacterMotion(TCharacterE* character, int64_t elapsed);

// The facing from a layer-relative rotation: (0, 0, 1) turned, flattened and
// normalised ((0, 0, 1) without a horizontal part), kept in the layer frame
// and, turned by the walk plane for layers 128 and above, in the world.
void UpdateFacingFromRotation(const TEQuaternion& rotation, TCharacterE* character);
// The world facing's (x, z), normalised; 0 when longer than 0.01, else -1
// with (0, 0).
int32_t GetWorldFacing2D(TCharacterE* character, float* x, float* z);
// Turns the character to the world direction (flattened in its layer frame);
// nothing for a direction without a horizontal part.
void FaceWorldDirection(TCharacterE* character, const TEVector3& direction);
