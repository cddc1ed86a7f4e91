// The path planners: they fill a character's move track with points along
// the walk grid, each inside one footprint session around the area it sweeps
// (closed on every way out), and the facing operations.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "kz/Grid/KZNodeManager.h"

class TCharacterE;
class TCMoveTrack;
class TEObjectList;
struct TKZMoveSearchRecord;

struct TCStraightMoveRequest {
  TEVector3 vector = {0.0f, 0.0f, 0.0f};
  float directionX = __builtin_huge_valf();  // +infinity: unset
  float directionZ = 0.0f;
  float targetX = __builtin_huge_valf();  // +infinity: unset
  float targetZ = 0.0f;
  float distance = 0.0f;
};

struct TCRingSpotRequest {
  float directionX = 0.0f;
  float directionZ = 0.0f;
  float distance = 0.0f;
  float minimum = 0.0f;
  float maximum = 0.0f;
  uint8_t sessionFlag = 0;
};

struct TCChargeRequest {
  float directionX = 0.0f;  // world
  float directionZ = 0.0f;
  float distance = 0.0f;
  float angleStep = 0.0f;  // each retry turns by 0.125 of it (radians)
};

struct TCApproachRequest {
  TEVector3 target = {0.0f, 0.0f, 0.0f};  // world
  int32_t stepLimit = 0;
};

struct TCStraightWalkStart {
  TEVector3 position = {0.0f, 0.0f, 0.0f};  // world
  TKZNode node;
};

// The finder's route to the search's targets, cut by the stop distance, with
// the final facing; the finder's result (the track untouched on failure).
int32_t PlanPathMove(TCharacterE* character, const TKZMoveSearchRecord& search, TCMoveTrack* track);
struct TCPointTrackRequest {
  TEVector3 point = {0.0f, 0.0f, 0.0f};  // world
  float searchDistance = 10.0f;         // metres the search may reach out
};
// A path-searched route to the node under the point on the character's
// layer, searching at most the distance away; the character's own footprint
// does not block it. The track may be empty (the point's node is the
// character's own); negative when no route was found.
int32_t PlanTrackToPoint(const TCPointTrackRequest& request, TCharacterE* character, TCMoveTrack* track);
// A route to the free node inside the distance ring nearest to the point
// ahead (into `spot` when given); 0 or -1.
int32_t PlanRingSpotMove(TCharacterE* character, const TCRingSpotRequest& request, TCMoveTrack* track,
                         TKZNode* spot = nullptr);
// A straight walk node by node until blocked or arrived; 0 with a point.
int32_t PlanStraightMove(const TCStraightMoveRequest& request, TCharacterE* character, TCMoveTrack* track);
// How far a straight walk gets: 0 with at least one step (or distance 0).
int32_t ProbeStraightWalk(const TCStraightWalkStart* start, TCharacterE* character,
                          const TCStraightMoveRequest& request, TKZNode* outNode, TEVector3* outPosition,
                          bool useSession);
// Whether a straight walk of the distance is free.
bool CanWalkStraight(TCharacterE* character, const TEVector3& start, const TKZNode& startNode,
                     const TEVector3& direction, float distance);
// A node-by-node approach toward a point inside a session; 0 or -1.
int32_t PlanApproachMove(const TCApproachRequest& request, TCharacterE* character, TCMoveTrack* track);
int32_t PlanGreedyApproach(const TCApproachRequest& request, TCharacterE* character, TCMoveTrack* track);
// A charge line bending around obstacles; 0 with a point. The blocker list
// gets the local entities that stopped it when the distance was not covered.
int32_t PlanChargeMove(TCharacterE* character, const TCChargeRequest& request, TCMoveTrack* track, float* covered,
                       float* largestTurn, TEObjectList* blockers);
