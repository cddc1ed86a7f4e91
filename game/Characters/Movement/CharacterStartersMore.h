// What the character's reaction, machine, ship, posture and knock-back
// starters hand the running actions they make: the request kinds of
// TActionEntity::FillRequest (numbered apart from the locomotion starters'
// kinds) and the records the starters build themselves. Records an action
// class owns (warps, hovers, side steps, interactions...) come from the
// caller as a TCActionRequest and are passed on unchanged.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "game/Characters/Core/CharacterActionControl.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Movement/CharacterStarters.h"

class TCharacterE;
class TKZGoalEdge;
class TCActionR;
class TCActionSelection;
struct TCMoveRequest;
struct TKZMoveSearchRecord;

enum TCReactionRequestKind : int32_t {
  kActionRequestTargetValue = 100,  // TCTargetValueRequest: targeted, turn wheel, transport, absorb
  kActionRequestPickup,        // TCPickupRequest
  kActionRequestEntity,        // TCEntityRequest: equip, enchanted source, ship steering
  kActionRequestTrigger,       // TCLocation: the trigger's source
  kActionRequestTunnel,        // TCTunnelRequest
  kActionRequestJump,          // TCJumpFill
  kActionRequestEndTime,       // TCEndTimeRequest: hurting toe
  kActionRequestGlobalSkill,   // TCGlobalSkillRequest
  kActionRequestSweepCommand,  // the caller's command, passed on
  kActionRequestSweepTime,     // TCEndTimeRequest: the world time of a sweep update
  kActionRequestMoveTarget,    // TCLocation: bully
  kActionRequestShip,          // TCShipRequest
  kActionRequestMachine,       // TCMachineRequest
  kActionRequestMoveAction,    // TCMoveActionFill
  kActionRequestHoldRelease,   // no record: a hold action clears its two hold values
  kActionRequestHoldTime,      // TCEndTimeRequest: a new hold action's time (microseconds, negative until stopped)
};

// A target with a value (targeted actions, turn wheels, transports,
// absorbs).
struct TCTargetValueRequest {
  TCLocation target;
  int32_t value = 0;
};

// The item picked up: its entity id and the flag byte.
struct TCPickupRequest {
  int32_t itemId = -1;
  uint8_t flag = 0;
};

struct TCEntityRequest {
  TERef entity;
};

// The kind in value (0 through the edge, 1 dig in, 2 and 3 dig out at the
// edge's first or second end); the edge by the slot that holds it, with the
// character that starts the action (both null: no edge).
struct TCTunnelRequest {
  int32_t value = 0;
  TCLocation target;
  TEObject* context = nullptr;  // the world's tunnel context; not counted
  TKZGoalEdge* const* edge = nullptr;
  TCharacterE* character = nullptr;
};

// A jump's fill: the move request, the character and where the jump's
// total duration goes (may be null).
struct TCJumpFill {
  const TCMoveRequest* request = nullptr;
  TCharacterE* character = nullptr;
  int64_t* outDuration = nullptr;
};

struct TCEndTimeRequest {
  int64_t time = 0;
};

// A global skill by the id of its action resource; urgent queues (2, 1).
struct TCGlobalSkillRequest {
  int32_t actionId = -1;
  uint8_t urgent = 0;
  TCLocation target;
  float value = 0.0f;
};

struct TCShipRequest {
  TERef ship;
  uint8_t oarSide = 0;
};

struct TCMachineRequest {
  TERef machine;
  int32_t seat = -1;
};

// A path move's fill: the character and the move search it walks.
struct TCMoveActionFill {
  TCharacterE* character = nullptr;
  const TKZMoveSearchRecord* search = nullptr;
};

// The knock-back record the knock-back behaviour copies whole: the
// direction, the kind (1: a tumble first), the value handed to both actions
// (the distance), a spare value, the duration and the value handed to the
// tumble (its landing damage factor).
struct TCKnockBackRecord {
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  int32_t kind = 0;
  float distance = 0.0f;
  float spare = 0.0f;
  int64_t duration = 1000000;
  float damageFactor = 0.0f;
};

// An impulse handed to KnockBackInDirection: the entity it comes from, a
// direction and two values (A the damage factor, B the distance).
struct TCKnockBackImpulse {
  TKZEntity* entity = nullptr;  // not counted
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  float valueA = 0.0f;
  float valueB = 0.0f;
};

// The phase actions' request (the park-mount, resurrection and champion
// phases): which phase, how its duration is found, and whether the track
// fades out at the stop.
enum TCPhaseRequestKind : int32_t {
  kActionRequestPhase = 1010,  // TCPhaseRequest
  kActionRequestPhaseFill,     // TCPhaseFill
};

// Six 32-bit words, copied whole into the running action.
struct TCPhaseRequest {
  int32_t phase = -1;
  int32_t durationMode = 0;
  int64_t duration = 0;  // microseconds; for the modes that take one
  uint8_t fadeOut = 1;   // 1: the action track fades out when the action stops
  uint8_t padding[3] = {};
  int32_t spare = 0;
};
static_assert(sizeof(TCPhaseRequest) == 24, "a phase request is six words");

// What a character jumps away from: a point and radius, the flag byte, and
// a node (layer -1 none).
struct TCThreatRecord {
  TEVector3 position = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float radius = 0.0f;
  uint8_t flag = 0;
  int32_t nodeX = -1;
  int32_t nodeZ = -1;
  int32_t layer = -1;
};

// A world link between walkable areas as the link jump reads it: its
// nodes, centre, radius and its entity's flag word (0x100000: a jump of
// kind 4).
struct TCMovementLink {
  const TKZNode* nodes = nullptr;
  int32_t nodeCount = 0;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  uint32_t entityFlags = 0;
};

struct TCHopDescription;

// ResolveChargeCollision: settles a collision of two charging characters by
// their group charge strengths; true when one was knocked back.
bool ResolveChargeCollision(TCharacterE* a, TCharacterE* b, float weakMargin, float strongMargin);
