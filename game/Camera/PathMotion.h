// Small motion helpers shared by the cameras, the character actions and the
// world objects:
// - polylines: a point list walked by a float parameter (i is point i, i + f
//   lies f of the way from point i to point i + 1);
// - pull-into motion: something accelerating from a start pose into the pose
//   of an attach point of a target entity;
// - SignedRandom: a process-wide generator of floats in [-1, 1) for effects
//   (nothing the simulation computes reads it).
//
// The polyline functions answer 0 on success and -1 on failure; a failure
// leaves the output unchanged. A parameter that is not a number fails.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "render/Models/REPose.h"

class TEVectorList3;
class TKZEntity;

// --- Polylines -------------------------------------------------------------------

// The position at t: t outside [0, count] fails; t at or beyond the last
// point gives the last point; one point gives that point, none fails.
int32_t PolylinePointAt(TEVector3* out, const TEVectorList3& list, float t);
// The parameter reached by walking the distance along the segments from t
// (negative walks backward); the walk stops at the ends. One point gives 0,
// none fails.
int32_t PolylineAdvance(const TEVectorList3& list, float t, float distance, float* out);
// Walks by the distance from t towards the limit without passing it; the
// walk's result.
int32_t PolylineAdvanceTowards(const TEVectorList3& list, float* out, float t, float limit, float distance);
// The parameter of the path's point nearest to the point; a tie keeps the
// earlier segment. One point gives 0, none fails.
int32_t PolylineNearestParameter(const TEVectorList3& list, const TEVector3& point, float* out);

// --- Pull-into motion ------------------------------------------------------------------

// Where the motion ends: attach point `index` of the pose source (a parent
// attach tracker, counted), or with index -1 the entity's own world pose;
// the offset (its position scaled) is applied in that pose. The bone index
// is kept for character images, which place the point by the bone instead.
struct TPullIntoAttachment {
  TKZEntity* entity = nullptr;  // not counted
  TERef poseSource;             // TAttachTrackerParentE
  int32_t index = -1;
  TREPositionRotation offset;
  float scale = 1.0f;
  int32_t bone = -1;
};

struct TPullIntoParameters {
  TPullIntoAttachment attachment;
  float rotationShare = 0.9f;
  float settleDistance = 0.5f;
  float startSpeed = 0.0f;
  float maxSpeed = __builtin_huge_valf();
  float acceleration = 10.0f;  // per second
  TREPositionRotation startPose;
};

struct TPullIntoMotion {
  TERef object;  // the pulled entity (TKZEntity)
  TPullIntoParameters parameters;
  TREPositionRotation objectStart;
  float initialDistance = 0.0f;
  float remaining = 0.0f;
  float speed = 0.0f;
  // Position +infinity while unset.
  TREPositionRotation smoothed;

  TPullIntoMotion();
};

void PullIntoInit(TPullIntoMotion* motion);
// -1 (nothing kept) without an object, with a negative start speed or a
// maximum speed or acceleration not above 0; else 0 with the object and the
// parameters kept (the pose source shared).
int32_t PullIntoStart(TPullIntoMotion* motion, const TPullIntoParameters& parameters, TKZEntity* object);
// Records the object's own pose and the distance to the target pose.
int32_t PullIntoBegin(TPullIntoMotion* motion);
// The target pose; the identity pose and -1 when there is none.
int32_t PullIntoTargetPose(const TPullIntoMotion* motion, TREPositionRotation* out);
// One step: accelerates, shortens the remaining distance and blends from the
// start pose into the (smoothed) target pose; the exact target pose once the
// distance runs out.
int32_t PullIntoUpdate(TPullIntoMotion* motion, TREPositionRotation* out, int64_t elapsed);

// --- Signed random numbers ---------------------------------------------------------------

// state = state x 16807 (32 bits, from 4660); the float of bits 0x40000000
// with the state's low 23 bits as mantissa, minus 3.
float SignedRandom();
// Puts the generator back to its start state (tests).
void ResetSignedRandom(uint32_t state = 4660);
