// The records the creature actions take from their creators: the
// request kinds of TActionEntity::FillRequest (numbered apart from the
// characters' starter kinds) and the records behind them. The starters
// (StartSideStep, StartHover, StartAttackMove) pass the caller's request on
// unchanged; the succubus sets and the flight dash are filled by their
// creators directly.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "kz/Grid/KZNodeManager.h"

class TCharacterE;
class TCActionR;
class TKZGoalEdge;

enum TCCreatureRequestKind : int32_t {
  kActionRequestSideStep = 300,  // TCSideStepRequest
  kActionRequestHover,           // TCHoverFill
  kActionRequestAttackMove,      // TCAttackMoveRequest
  kActionRequestFlightDash,      // TCFlightDashParameters
  kActionRequestSuccubusSet,     // TCSuccubusSetParameters
  kActionRequestVictimSet,       // TCVictimSetParameters
  kActionRequestTunnelEdge,      // TCTunnelEdgeFill
  kActionRequestWhirlwind,       // TCWhirlwindRequest
};

// A side step: 1 left, 2 right, 3 left around the target, 4 right around
// the target, 5 along the ground vector (its length the step).
struct TCSideStepRequest {
  int32_t kind = 0;
  TERef target;  // faced during the step when set
  float vectorX = 0.0f;
  float vectorZ = 0.0f;
};

// A hover: take-off to the hover start, the hover for its duration to the
// hover end, then landing kind 1 (none), 2 (on the land position) or 3 (on
// the land node).
struct TCHoverRequest {
  uint8_t takeOff = 0;
  uint8_t keepOrientation = 0;
  TEVector3 hoverStart = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  int64_t hoverDuration = 0;
  TEVector3 hoverEnd = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  TERef lockTarget;
  int32_t landingKind = 0;
  TEVector3 landPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  TKZNode landNode;
  TEQuaternion landOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
  uint8_t alternativeLandStart = 0;
};
// Back to the cleared values above, the lock target released.
void InitHoverRequest(TCHoverRequest* request);

// What a hover's creator may get back: the action and its expected length.
struct TCActionTicket {
  TERef action;
  int64_t length = 0;
};

// A hover's fill: the request, the character and the optional ticket.
struct TCHoverFill {
  const TCHoverRequest* request = nullptr;
  TCharacterE* character = nullptr;
  TCActionTicket* ticket = nullptr;
};

// One attack-move state (1 take-off, 2 flight, 3 land) of a resource (null:
// the one the character finds); the reply gets the resource and the
// state's length.
struct TCAttackMoveReply {
  TCActionR* resource = nullptr;
  int64_t length = 0;
};
struct TCAttackMoveRequest {
  TCActionR* resource = nullptr;
  int32_t state = 0;
  TCAttackMoveReply* reply = nullptr;
};

// A flight dash: kind 0 normal, 1 carrying; rotate durations -1 take the
// resource's.
struct TCFlightDashParameters {
  int32_t flightKind = 0;
  int64_t flightDuration = 0;
  int64_t inFlightRotateDuration = -1;
  int64_t landRotateDuration = -1;
  TEVector3 targetPosition = {0.0f, 0.0f, 0.0f};
  TEQuaternion targetRotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

// A succubus set: the set, the play mode (1-3 blended, else with motion),
// the duration (all ones: no end) and whether Stop fades the track.
struct TCSuccubusSetParameters {
  int32_t setIndex = -1;
  int32_t durationMode = 0;
  int64_t setDuration = 0;
  uint8_t fadeOut = 1;
};

// A victim set: the set, looped (no end) or once.
struct TCVictimSetParameters {
  int32_t setIndex = -1;
  int32_t loop = 0;
};

// A tunnel: kind 0 through the edge, 1 dig in only, 2 and 3 dig out at the
// edge's first or second end; the edge by the slot that holds it (the
// action keeps the slot, so an edge the graph removes reads as none).
struct TCTunnelEdgeFill {
  int32_t kind = 0;
  TKZGoalEdge* const* edge = nullptr;
  TCharacterE* character = nullptr;
};

// A whirlwind move's path: the first way-point marker.
struct TCWhirlwindRequest {
  TERef startWaypoint;  // TWaypointMarkerOE
};
