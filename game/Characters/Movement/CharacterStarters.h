// What the character's action starters hand the running actions they make:
// the request kinds of TActionEntity::FillRequest and their records. Each
// action class takes the kinds it knows and copies the record.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Characters/Core/CharacterActionControl.h"
#include "game/Characters/Core/CharacterServices.h"
#include "kz/Grid/KZNodeManager.h"

class TCActionR;
class TCActionSelection;
struct TCStrikeTurnRequest;
struct TStrikeRequest;
struct TMoveTarget;
class TKZAnimationLink;
class TREAnimationResource;

enum TCActionRequestKind : int32_t {
  kActionRequestDirectionMove = 1,  // TCDirectionMoveDescription
  kActionRequestSmartMove,          // TCSmartMoveRequest
  kActionRequestDirectMove,         // TCDirectMoveRequest
  kActionRequestHopMove,            // TCHopDescription
  kActionRequestSkid,               // TCSkidDescription
  kActionRequestPushBack,           // TCPushBackDescription
  kActionRequestChargeMove,         // TCChargeMoveRequest
  kActionRequestAnimation,          // TCAnimationStart
  kActionRequestErupt,              // TCEruptRequest
  kActionRequestSend,               // TCSendRequest
  kActionRequestStep,               // TCStepDescription
  // Postures and thrown bodies.
  kActionRequestTumble,         // TCTumbleRequest
  kActionRequestFall,           // TCFallRequest
  kActionRequestLaunch,         // TCLaunchRecord (plummet, thrown)
  kActionRequestThrowTarget,    // TCThrowTarget
  kActionRequestSubduedPhase,   // TCSubduedPhase
  kActionRequestStumble,        // TCStumbleDescription
  // The charges' and the slides' records.
  kActionRequestCharge,  // TCChargeActionRequest
  kActionRequestSlide,   // TCSlideRequest
  // The strike's turn, strikes and grasps.
  kActionRequestTurn,               // TCTurnStart
  kActionRequestStrike,             // TCStrikeStart
  kActionRequestGrasp,              // TCGraspStart
};

template <class T>
TCActionRequest MakeActionRequest(int32_t kind, const T& record) {
  return TCActionRequest{kind, &record, static_cast<uint32_t>(sizeof(T))};
}
// The record of the kind, or null when the request is of another kind or
// size.
template <class T>
const T* RequestRecord(const TCActionRequest& request, int32_t kind) {
  return request.kind == kind && request.size == sizeof(T) ? static_cast<const T*>(request.data) : nullptr;
}

// Moving along a direction for a distance.
struct TCDirectionMoveDescription {
  int32_t moveKind = 2;  // 1 walk, 2 run, 3 sprint, 4 step
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  float distance = 10.0f;
  float acceleration = -1.0f;  // -1: the character resource's
  float speed = -1.0f;
  float turnSpeed = -1.0f;
  float speedBonus = -1.0f;
  const TCActionSelection* selection = nullptr;  // searched first for the move resource
  float factors[3] = {1.0f, 1.0f, 8.0f};
  int32_t startMode = 1;
  uint8_t planeRelative = 0;
  uint8_t pointAllowed = 1;
};

// A step in a direction.
struct TCStepDescription {
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  float distance = 10.0f;
  float motionValues[3] = {-1.0f, -1.0f, -1.0f};
  TEVector3 facePoint = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};  // none
  uint8_t pointAllowed = 1;
};

struct TCDirectMoveDescription;
// A direct move with the character it is for.
struct TCDirectMoveRequest {
  const TCDirectMoveDescription* description = nullptr;
  TCharacterE* character = nullptr;
};

// A hop to a node's position.
struct TCHopDescription {
  int32_t moveKind = 2;
  TEVector3 target = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  TKZNode node;
  const TCActionSelection* selection = nullptr;
  float speed = 0.0f;  // 0 or less: the resource's speed of the move kind
  int32_t direction = 0;
};

struct TCSkidDescription {
  float directionX = 0.0f;
  float directionZ = 0.0f;
};

// Five words: the point pushed from, the distance and the speed.
struct TCPushBackDescription {
  TEVector3 point = {0.0f, 0.0f, 0.0f};
  float distance = 0.0f;
  float speed = 0.0f;
};

// A charge at a move target, with the charge resource to use (none: a
// random one of the character's charge classes).
struct TCChargeMoveRequest {
  TCLocation target;
  TCActionR* resource = nullptr;  // not counted
};

// A charge action's move target.
struct TCChargeActionRequest {
  TCLocation target;
};

// A slide on a forced-slide component (TForcedSlideDWPCE; anything else is
// refused), directable or along the component's mode.
struct TCSlideRequest {
  TEObject* component = nullptr;  // not counted
  uint8_t directable = 0;
};

// What an animation action starts with: the start record (what to play, a
// word, the flag, two words and the caller's word), the animation element
// and the primary animation.
struct TCAnimationStart {
  TREAnimationResource* animation = nullptr;
  int32_t word = 0;
  int32_t flag = 1;  // the explicit duration loses the fade-out
  int64_t duration = 0;  // microseconds: 0 the animation's own length, -1 until interrupted
  int32_t words[2] = {0, 0};
  int32_t extra = 0;
  TKZAnimationLink* element = nullptr;
  TREAnimationResource* primary = nullptr;
};

struct TCEruptRequest {
  TCLocation target;
  uint8_t canTarget = 0;
};

// Where a send points: the entity sent at and the destination.
struct TCSendRequest {
  TERef entity;
  TEVector3 position = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
};

// A tumble: pushed along a ballistic arc while somersaulting.
struct TCTumbleRequest {
  int64_t extraTime = 0;  // microseconds added to the total time
  TEVector3 push = {0.0f, 0.0f, 0.0f};  // in the walk plane's frame
  float directionX = __builtin_huge_valf();  // +infinity: from the push
  float directionZ = 0.0f;
  float damageFactor = 0.0f;  // of the current life, on landing
  float distance = 0.0f;      // metres; 0 means 1, at most 20
  float spinRate = 0.0f;      // radians per second
  float speed = 0.0f;         // launch speed, m/s
  uint8_t highArc = 0;
};

// A fall along a flatter arc onto the front or back.
struct TCFallRequest {
  TEVector3 push = {0.0f, 0.0f, 0.0f};
  float directionX = __builtin_huge_valf();  // +infinity: from the push
  float directionZ = 0.0f;
  float distance = 0.0f;  // metres, at most 20
  float speed = 0.0f;
  float unused = 0.0f;
  int64_t extraTime = 0;
  float gravity = 9.81f;
  uint8_t turnToPush = 0;
  float turnTime = 0.0f;  // seconds
  int32_t side = 2;       // 0 forward, 1 backward, 2 by the facing
};

class TKZEntity;
// What a thrown body flies with (eight words from the thrower).
struct TCLaunchRecord {
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};  // m/s, y up
  int32_t ignoredLayer = -1;  // ground nodes of this layer are never landed on
  uint8_t failOnForcedSlide = 0;
  TKZEntity* ignoredEntity = nullptr;  // the thrower; never a contact; not counted
  const TDamageValues* damage = nullptr;  // the thrower resource's; not counted
  float damageRadius = 0.0f;
};

// Whom a throw throws at.
struct TCThrowTarget {
  TKZEntity* entity = nullptr;  // counted by the throw once filled
};

struct TCSubduedPhase {
  int32_t phase = 0;  // 1-8; 0 is refused
};

// Which way and how far a stumble pushes.
struct TCStumbleDescription {
  TEVector3 push = {0.0f, 0.0f, 0.0f};
  float distance = 0.0f;
};
// A turn on the spot: the character's turn request (world direction, the
// direction in the walk plane's frame or +infinity, speed factor, special
// flag) and the character it turns, whose walk plane converts the world
// direction.
struct TCTurnStart {
  const TCStrikeTurnRequest* request = nullptr;
  TCharacterE* character = nullptr;
};

// A strike: the request it copies (target, direction, damage, the values
// carried along), the moment of its strike event when the caller gave one
// (null: the strike's own) and the striker, whose world resolves a target
// given as a node.
struct TCStrikeStart {
  const TStrikeRequest* request = nullptr;
  const float* eventTime = nullptr;
  TCharacterE* character = nullptr;
};

// A grasp: what it reaches for, how many it may lift (-1 any), the flag of
// its targeting test and the grasper.
struct TCGraspStart {
  const TMoveTarget* target = nullptr;
  int32_t value = 0;
  uint8_t flag = 0;
  TCharacterE* character = nullptr;
};

// The world position of a starter's target that names no entity: resolved
// through the character's world (a node's layer carries the position), else
// the position as given. -1 when neither is set (the out position kept).
int32_t ResolveStarterTargetPosition(const TMoveTarget& target, TCharacterE* character, TEVector3* out);

// The forward share of a motion for the mixer: the motion direction's dot
// product with the facing over its dot product with the move direction,
// clamped to 0..1; 0 without a motion direction and whenever the divisor is
// 0 (a zero or perpendicular move direction) or the ratio is not a number.
float ComputeForwardShare(const TEVector3& motion, const TEVector3& facing, const TEVector3& move);
