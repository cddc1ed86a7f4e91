/*
 * Moves a character along a direction, to a point, by a step, towards a followed target, by a hop
 * or in a skid. FillRequest copies a starter's record into the action, Start sets up the motion
 * and its clip, and Update answers whether the action goes on. Direction, direct and step moves
 * plan a track once and then only watch the character's path and speed; the smart move plans again
 * as its target moves, and the hop sets the transform itself. They share the character's motion
 * and `runningFlags`, where a request to stop and the success are noted.
 */
#include "game/Actions/Movement/DirectionMoves.h"

#include <cmath>

#include "game/Actions/Movement/TurnActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMultimedia.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Movement/LocomotionPlanning.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REMixer.h"

namespace {

constexpr float kPiF = 3.14159265f;

// The moving test: path points left or a velocity.
bool MovingTest(TCActionE* action, const int64_t* now, const int64_t* elapsed) {
  // The answer of IsRunning is dropped on purpose of the test below: here the character's motion
  // alone decides how long the action lasts.
  action->IsRunning(now, elapsed);
  action->UpdateTime(now, elapsed);
  TCharacterE* c = action->character;
  if (!c) return false;
  if (c->moveTrack.Count() > 0) return true;
  const int32_t mode = c->motion.mode;
  // With the path used up, the character still counts as moving in track or heading mode until its
  // speed is exactly 0, so the action stays alive while the character slows down after the last
  // point.
  return (mode == kMotionTrack || mode == kMotionHeading) && c->motion.currentSpeed != 0.0f;
}

// Refuses to give way at once, but starts the stop: the first call stops the character and raises
// the flag, later calls do nothing more. The action then ends through its own Update, and whoever
// asked has to ask again or wait.
bool StopRequest(TCActionE* action) {
  if (!(action->runningFlags & kActionStopRequested)) {
    if (action->character) StopMoving(action->character, true);
    action->runningFlags |= kActionStopRequested;
  }
  return false;
}

// A straight track along the direction for the distance.
bool TraceTrack(TCharacterE* c, const TEVector3& direction, float distance, TCMoveTrack* track) {
  const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  // Written as a negated comparison so that a length that is no number is refused along with 0,
  // before the divisions below.
  if (!(length > 0.0f)) return false;
  TCStraightMoveRequest request;
  request.directionX = direction.x / length;
  request.directionZ = direction.z / length;
  request.distance = distance;
  // A plan can succeed and still hold no points; there would be nothing to follow, so that counts
  // as no track.
  return PlanStraightMove(request, c, track) >= 0 && track->Count() > 0;
}

// The character takes a move as one to a point when it cannot walk the line
// straight: it then plans its way around what is in the way.
bool StraightWalkFree(TCharacterE* c, const TEVector3& direction, float distance) {
  // The height of the direction is dropped: the walk is judged in the plane, like the track that
  // TraceTrack makes.
  return CanWalkStraight(c, c->GetWorldTransform().position, c->GetNode(), {direction.x, 0.0f, direction.z},
                         distance);
}

// The point the distance away along the horizontal direction, height kept.
TEVector3 PointAlong(TCharacterE* c, const TEVector3& direction, float distance) {
  const TEVector3 here = c->GetWorldTransform().position;
  const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  if (!(length > 0.0f)) return here;
  return {here.x + direction.x / length * distance, here.y, here.z + direction.z / length * distance};
}

// A planned route to the point; false without one or without points.
bool PlanToPoint(TCharacterE* c, const TEVector3& point, float searchDistance, TCMoveTrack* track) {
  TCPointTrackRequest request;
  request.point = point;
  request.searchDistance = searchDistance;
  return PlanTrackToPoint(request, c, track) >= 0 && track->Count() > 0;
}

// The track of a move along a direction: traced straight along it, or,
// where moves to a point are allowed and the straight walk over `freeLength`
// is blocked, a route planned to the point `distance` along it (then `point`
// holds it and the answer's `toPoint` is set). False without a track.
bool DirectionTrack(TCharacterE* c, const TEVector3& direction, float distance, float freeLength,
                    float searchDistance, bool pointAllowed, TCMoveTrack* track, TEVector3* point,
                    uint8_t* toPoint) {
  *toPoint = 0;
  const bool hasDirection = direction.x != 0.0f || direction.z != 0.0f;
  // Only `freeLength` has to be clear, not the whole distance. A step of 2 m passes 0.5, so an
  // obstacle at 1.5 m still leaves it on the straight trace, while a direction move passes its
  // full distance and would plan around it.
  if (pointAllowed && hasDirection && !StraightWalkFree(c, direction, freeLength)) {
    *toPoint = 1;
    *point = PointAlong(c, direction, distance);
    return PlanToPoint(c, *point, searchDistance, track);
  }
  return TraceTrack(c, direction, distance, track);
}

// What a move to a point changes in the motion: slower near turns, the
// first factor at three quarters, the point as the target.
void PointMotion(TCMoveMotion* motion, const TEVector3& point) {
  motion->turnSlowDown = 1;
  // Scales the value already there, so the caller has to fill in its own factor first: 0.8 becomes
  // 0.6. A factor assigned after this call would undo the slowing.
  motion->farSpeedMultiplier *= 0.75f;
  motion->position = point;
}

}  // namespace

// Sorts the angle between two directions into four sectors: 0 around `a` itself, 2 opposite, 3 and
// 1 at the sides. The shift of 0.157 (9 degrees) towards 0 makes sector 0 wider and sector 2
// narrower: 50 degrees becomes 41 and still counts as 0, while 140 becomes 131 and counts as 3.
// Unshifted, the limits would lie at 45, 135, 225 and 315 degrees.
int32_t GetDirectionQuadrant(const TEVector2& a, const TEVector2& b) {
  float angle = SignedAngle2D(a, b);
  const float widen = 0.15707964f;
  angle = angle < kPiF ? angle - widen : angle + widen;
  if (angle >= kPiF * 0.25f && angle < kPiF * 0.75f) return 3;
  if (angle >= kPiF * 1.25f && angle < kPiF * 1.75f) return 1;
  if (angle >= kPiF * 0.75f && angle < kPiF * 1.25f) return 2;
  return 0;
}

// Finds the move resource for the kind and direction and puts its multimedia, footsteps and clip
// on the character. Without a clip it reports the gap and answers false before anything has
// changed, so the action keeps its earlier resource; the callers decide whether that ends the
// move.
bool PlayMoveResource(TCCustomMoveAE* action, const TEObject* selection, int32_t moveKind, int32_t direction) {
  TCharacterE* c = action->character;
  TCMoveAR* move = FindMoveResource(c, selection, moveKind, direction);
  TREAnimationResource* clip = move ? move->GetAnimation() : nullptr;
  if (!clip) {
    ReportMissingMoveAction(c);
    return false;
  }
  // Perception is withdrawn while the old resource is still in place and posted again after the
  // swap. Swapped first, the withdrawal would work with the new resource and not with the one that
  // was posted.
  action->WithdrawPerception();
  action->resource = move;
  action->PostPerception();
  SetMultimediaSlot(&c->multimediaSlots, 0, &move->multimedia, -1);
  SetMultimediaSlot(&c->multimediaSlots, TCCustomMoveAE::kFootstepSlot, &move->footsteps,
                    TCCustomMoveAE::kFootstepArgument);
  c->GetMixer()->SetMotionAnimation({clip, move->speed});
  return true;
}

// ---------------------------------------------------------------------------
// Direction move.

bool TCDirectionMoveAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  // Another move or a turn takes over at once, without the character being stopped first. Any
  // other action, or null, only gets the stop under way.
  if (next && (next->IsKindOf(TCCustomMoveAE::kClassId) || next->IsKindOf(TCTurnOldAE::kClassId))) return true;
  return StopRequest(this);
}

// Plans the track, then hands it to the motion, then plays the clip. A direction that gives no
// track is no failure: the character turns to face it and the answer is 0.
int32_t TCDirectionMoveAE::Start(const int64_t* now) {
  TCCustomMoveAE::Start(now);
  pointMode = 0;
  if (!character) return -1;
  TCMoveTrack track;
  TEVector3 point = {0.0f, 0.0f, 0.0f};
  // The search reaches twice the distance but at least 10: a move of 3 searches 10, one of 8
  // searches 16.
  const bool made = DirectionTrack(character, direction, distance, distance, std::fmax(2.0f * distance, 10.0f),
                                   pointAllowed, &track, &point, &pointMode);
  if (!made) {
    // Nothing to follow: face the direction instead.
    TurnTowardDirection(character, direction.x, direction.z, 1.0f);
    // When the turn left nothing to turn to, for example with a zero direction, the character is
    // brought to a stop.
    if (!HasTurnDirection(character)) StopMoving(character, true);
    return 0;
  }
  if (planeRelative) {
    // A direction of exactly zero never gets here, because no track is made for it, so the length
    // can be divided by.
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    facingX = direction.x / length;
    facingZ = direction.z / length;
  }
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.speed = speed;
  motion.acceleration = acceleration;
  motion.moveKind = moveKind;
  motion.farSpeedMultiplier = factors[0];
  motion.farDistanceStart = factors[1];
  motion.farDistanceRange = factors[2];
  motion.speedStart = startMode;
  motion.speedBoost = speedBonus;
  motion.turnSpeed = turnSpeed;
  motion.secondSlowDown = 1;
  if (pointMode) {
    motion.moveKind = kMoveKindWalk;
    PointMotion(&motion, point);
  }
  BeginMoveMotion(track, character, motion);
  // The motion has already begun, so without a clip it has to be stopped again before the start is
  // reported as failed.
  if (!PlayMoveResource(this, actionSelection, moveKind, 0)) {
    StopMoving(character, true);
    return -1;
  }
  return 0;
}

bool TCDirectionMoveAE::Update(const int64_t* now, const int64_t* elapsed) { return MovingTest(this, now, elapsed); }

// ---------------------------------------------------------------------------
// Direct move.

int32_t TCDirectMoveAE::Setup(TCharacterE*, const TCDirectMoveSettings& request) {
  description = request;
  requiredFacingX = requiredFacingZ = 0.0f;
  pointMode = 0;
  return 0;
}

// Gives way to another move at once and raises the flag without StopMoving, so the new move takes
// over a character still in motion. Anything else goes through StopRequest.
bool TCDirectMoveAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  if (next && next->IsKindOf(TCCustomMoveAE::kClassId)) {
    runningFlags |= kActionStopRequested;
    return true;
  }
  return StopRequest(this);
}

int32_t TCDirectMoveAE::Start(const int64_t* now) {
  TCCustomMoveAE::Start(now);
  pointMode = 0;
  if (!character) return -1;
  const TEVector3 here = character->GetLayerTransform().position;
  const TEVector3& target = description.target;
  // Already on the target: no track is made and the start succeeds. With no motion to watch the
  // action soon ends, and Stop finds the position equal and marks the success.
  if (here.x == target.x && here.z == target.z) return 0;
  const TEVector3 toward = {target.x - here.x, 0.0f, target.z - here.z};
  TCMoveTrack track;
  bool made;
  // A blocked straight line leads to a planned route only where that is allowed; otherwise the
  // straight plan is tried all the same and may fail.
  if (description.pointAllowed &&
      !StraightWalkFree(character, toward, std::sqrt(toward.x * toward.x + toward.z * toward.z))) {
    pointMode = 1;
    made = PlanToPoint(character, target, 10.0f, &track);
  } else {
    TCStraightMoveRequest request;
    request.targetX = target.x;
    request.targetZ = target.z;
    made = PlanStraightMove(request, character, &track) >= 0 && track.Count() > 0;
  }
  if (!made) {
    StopMoving(character, true);
    return -1;
  }
  // Keeps the unit direction towards the target for Stop, which then asks for this facing as well
  // as the position. While both values are 0, no facing is asked for.
  if (description.face) {
    TEVector2 d = {toward.x, toward.z};
    Vector2Normalize(&d);
    requiredFacingX = d.x;
    requiredFacingZ = d.y;
  }
  if (description.requiredLayer != -1 && track.Point(track.Count() - 1).node.layer != description.requiredLayer) {
    StopMoving(character, true);
    return -1;
  }
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.moveKind = description.moveKind;
  motion.speed = description.speed;
  motion.acceleration = description.acceleration;
  motion.turnSpeed = description.turnSpeed;
  motion.farSpeedMultiplier = description.factors[0];
  motion.farDistanceStart = description.factors[1];
  motion.farDistanceRange = description.factors[2];
  motion.speedStart = description.startMode;
  // Comes after the factors are set, since PointMotion scales the first of them.
  if (pointMode) PointMotion(&motion, target);
  BeginMoveMotion(track, character, motion);
  // The answer is not used: a direct move goes on without a clip, while a direction move or a step
  // fails without one.
  PlayMoveResource(this, description.actionSelection, description.moveKind, 0);
  return 0;
}

bool TCDirectMoveAE::Update(const int64_t* now, const int64_t* elapsed) { return MovingTest(this, now, elapsed); }

// Decides success afterwards from where the character stands. Position and, if asked for, facing
// have to be exactly equal, with no tolerance, so a move cut short does not count as done.
void TCDirectMoveAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!character) return;
  const TEVector3 here = character->GetLayerTransform().position;
  bool done = here.x == description.target.x && here.z == description.target.z;
  if (done && (requiredFacingX != 0.0f || requiredFacingZ != 0.0f)) {
    float x = 0.0f, z = 0.0f;
    GetWorldFacing2D(character, &x, &z);
    done = x == requiredFacingX && z == requiredFacingZ;
  }
  if (done) runningFlags |= kActionSucceeded;
}

// ---------------------------------------------------------------------------
// Step.

bool TCStepAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  if (next && next->IsKindOf(TCCustomMoveAE::kClassId)) return true;
  return StopRequest(this);
}

// Like the direction move, but with only the first half metre checked for a free walk, and with a
// clip chosen by where the step goes relative to the character's facing.
int32_t TCStepAE::Start(const int64_t* now) {
  TCCustomMoveAE::Start(now);
  pointMode = 0;
  if (!character) return -1;
  TCMoveTrack track;
  TEVector3 point = {0.0f, 0.0f, 0.0f};
  const bool made = DirectionTrack(character, direction, distance, 0.5f, 10.0f, pointAllowed, &track, &point, &pointMode);
  if (!made) {
    // A finite x means there is a point to face. The origin stands for "look along the step's
    // direction", so a point at exactly (0, 0, 0) cannot be faced as a place.
    if (std::isfinite(facePoint.x)) {
      const bool origin = facePoint.x == 0.0f && facePoint.y == 0.0f && facePoint.z == 0.0f;
      const TEVector3 here = character->GetLayerTransform().position;
      const TEVector3 toward = origin ? direction : TEVector3{facePoint.x - here.x, 0.0f, facePoint.z - here.z};
      TurnTowardDirection(character, toward.x, toward.z, 1.0f);
    }
    return 0;
  }
  // Set as soon as there is a track and not on arrival; Update only watches the movement and does
  // not look at where it ended.
  runningFlags |= kActionSucceeded;
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.moveKind = kMoveKindStep;
  motion.speed = values[0];
  motion.acceleration = values[1];
  motion.turnSpeed = values[2];
  motion.farSpeedMultiplier = pointMode ? 0.75f : 1.0f;
  motion.facePoint = facePoint;
  // Without a finite point to face the character keeps its present facing, so a step to the side
  // stays a side step.
  motion.keepFacing = std::isfinite(facePoint.x) ? 0 : 1;
  BeginMoveMotion(track, character, motion);
  // The starting value (0, 1) is there in case no facing is written. The quadrant is taken from
  // the facing at this moment and is not worked out again if the character turns during the step.
  TEVector2 facing = {0.0f, 1.0f};
  GetWorldFacing2D(character, &facing.x, &facing.y);
  quadrant = GetDirectionQuadrant(facing, TEVector2{direction.x, direction.z});
  if (!PlayMoveResource(this, nullptr, kMoveKindStep, quadrant)) {
    StopMoving(character, true);
    return -1;
  }
  return 0;
}

bool TCStepAE::Update(const int64_t* now, const int64_t* elapsed) { return MovingTest(this, now, elapsed); }

// ---------------------------------------------------------------------------
// Smart move.

namespace {

constexpr int64_t kReplanInterval = 500000;  // microseconds between path plans
// Squared, so the target may drift by 0.1 m; the arrival limit below likewise stands for 0.01 m.
constexpr float kTargetMoved2 = 0.01f;       // squared metres the target may drift
constexpr float kArrived2 = 0.0001f;         // squared horizontal metres on the target
// Compared as the length of the difference between two facings; for unit vectors 0.01 is a little
// over half a degree.
constexpr float kFacingTolerance = 0.01f;

float Distance2(const TEVector3& a, const TEVector3& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

}  // namespace

TCSmartMoveAE::TCSmartMoveAE() { InitSmartMoveRequest(&request); }

// Puts the action back to its first state, so the same object can be set up again with nothing
// left of an earlier plan, failure or turn.
int32_t TCSmartMoveAE::Setup(const TCSmartMoveRequest& given) {
  // Holds a reference to the target entity while the stored request is overwritten, and puts it
  // back afterwards.
  const TERef entity = given.target.entity;
  request = given;
  request.target.entity = entity;
  state = kSteer;
  // Infinitely far from any real target, so until a motion has begun the target counts as moved
  // and a plan is not held back.
  lastTarget = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  lastPlanTime = 0;
  failing = 0;
  failedSince = 0;
  upperBody = 0;
  approachFacing[0] = approachFacing[1] = 0.0f;
  turning = 0;
  return 0;
}

// Resolves the target anew on each call, so an entity that walks is followed. False means there is
// no usable place; `error`, if given, then holds a negative code, with -1 for a target that
// resolved to a position that is not finite.
bool TCSmartMoveAE::ReadTarget(TEVector3* out, int32_t* error) const {
  TMoveTarget target;
  target.entity = request.target.entity;
  target.node = request.target.node;
  target.x = request.target.position.x;
  target.y = request.target.position.y;
  target.z = request.target.position.z;
  TKZMoveDestination destination;
  const int32_t result = ResolveMoveTarget(&destination, target, character ? character->GetEntityWorld() : nullptr);
  if (error) *error = result;
  if (result < 0 || !std::isfinite(destination.worldPosition.x)) {
    if (error && result >= 0) *error = -1;
    return false;
  }
  *out = destination.worldPosition;
  return true;
}

bool TCSmartMoveAE::BeginMotion(const TCMoveTrack& track) {
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.moveKind = request.moveKind;
  motion.speed = request.speed;
  motion.acceleration = request.acceleration;
  motion.speedStart = request.startMode;
  motion.farSpeedMultiplier = request.factor;
  motion.turnSpeed = request.turnSpeed;
  motion.turnInPlace = request.turnInPlace;
  motion.thirdFlag = upperBody;
  // `lastTarget` is updated only once the motion has begun. After a failure it keeps the old
  // place, so the target still counts as moved.
  if (BeginMoveMotion(track, character, motion) < 0) return false;
  TEVector3 target;
  if (ReadTarget(&target)) lastTarget = target;
  return true;
}

// Heads straight for the target without looking for a way around. From (1, 1) to (4, 5) the
// differences are 3 and 4, so the direction is (0.6, 0.8) and the distance 5. On the target itself
// the direction falls back to +z with distance 0.
bool TCSmartMoveAE::Steer(const TEVector3& target) {
  const TEVector3 here = character->GetWorldTransform().position;
  const float x = target.x - here.x, z = target.z - here.z;
  const float length = std::sqrt(x * x + z * z);
  TCMoveTrack track;
  TCStraightMoveRequest straight;
  straight.directionX = length > 0.0f ? x / length : 0.0f;
  straight.directionZ = length > 0.0f ? z / length : 1.0f;
  straight.distance = length;
  if (PlanStraightMove(straight, character, &track) < 0 || track.Count() == 0) return false;
  return BeginMotion(track);
}

// Plans a route to the target point in mode 0, or to one of the approaches found for the target in
// mode 1, and begins the motion. Any other mode plans nothing and counts as a failure. The time is
// noted even when planning fails, which spaces out the next tries.
bool TCSmartMoveAE::PlanPath(const int64_t* now) {
  lastPlanTime = *now;
  bool planned = false;
  if (request.approachMode == 0) {
    TEVector3 target;
    TKZNode node;
    const TKZNode here = character->GetNode();
    TKZWorld* world = character->GetEntityWorld();
    if (ReadTarget(&target) && world && world->GetNodeManagerObject().WorldToNode(&node, target, here.layer)) {
      TKZMoveSearchRecord search;
      ConstructMoveSearch(&search);
      TKZMoveTargetPoint point;
      SetMoveTargetPointLocation(target, node, &point);
      search.targets.Add(point);
      TCMoveTrack track;
      planned = PlanPathMove(character, search, &track) >= 0 && BeginMotion(track);
    }
  } else if (request.approachMode == 1) {
    // The target entity's approaches for this character, looking at the
    // target on arrival; an entity that offers none fails.
    TMoveTarget location;
    location.entity = request.target.entity;
    location.node = request.target.node;
    location.x = request.target.position.x;
    location.y = request.target.position.y;
    location.z = request.target.position.z;
    TKZMoveSearchRecord search;
    ConstructMoveSearch(&search);
    TEVector3 target;
    if (character->BuildApproachTargets(location, &search) >= 0 && search.targets.GetCount() > 0 &&
        ReadTarget(&target)) {
      // Set before the plan, because the facing taken from the finished track below comes from
      // that search.
      search.lookAt = target;
      TCMoveTrack track;
      if (PlanPathMove(character, search, &track) >= 0 && BeginMotion(track)) {
        planned = true;
        // The facing to take on arrival. It is stored only when the motion has begun, so a failed
        // plan leaves the last good one for Finish.
        approachFacing[0] = track.extra[0];
        approachFacing[1] = track.extra[1];
      }
    }
  }
  if (planned) {
    failing = 0;
    failedSince = 0;
  } else if (!failing) {
    // Only the first failure in a row sets the time, so `failedSince` measures the whole stretch
    // without a plan. Setting it on each failure would keep the retry limit from being reached.
    failing = 1;
    failedSince = *now;
  }
  return planned;
}

// Ends the move once the character has arrived. Mode 1 first turns it to the facing of its
// approach, which may take several updates; the other modes are done at once.
void TCSmartMoveAE::Finish(int64_t elapsed) {
  if (request.approachMode != 1) {
    runningFlags |= kActionSucceeded;
    state = kDone;
    return;
  }
  const float x = approachFacing[0], z = approachFacing[1];
  // An approach without a usable facing still ends the move, but without success. The negated test
  // also takes values that are no number.
  if (!(x != 0.0f || z != 0.0f) || !std::isfinite(x) || !std::isfinite(z)) {
    runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
    state = kDone;
    return;
  }
  // The turn is advanced before the facing is read, so the update that completes it also ends the
  // action. On the first call there is no turn yet and a character that already faces the right
  // way needs none.
  if (turning) StepTurn(character, elapsed);
  float fx = character->motion.facingX, fz = character->motion.facingZ;
  GetWorldFacing2D(character, &fx, &fz);
  const float dx = fx - x, dz = fz - z;
  if (dx * dx + dz * dz <= kFacingTolerance * kFacingTolerance) {
    // The facing asked for by the turn is cleared, so that it does not linger in the motion after
    // this action.
    if (turning) character->motion.finalFacing = {0.0f, 0.0f, 0.0f};
    turning = 0;
    runningFlags |= kActionSucceeded;
    state = kDone;
    return;
  }
  if (!turning) {
    // Asked for once; the calls after this one advance the same turn.
    TurnTowardDirection(character, x, z, 1.0f);
    turning = 1;
  }
}

// Mode 1 plans a path at once, the other modes set off in a straight line. A plan or a line that
// fails does not fail the start, because Update tries again; an unreadable target does, except in
// mode 1.
int32_t TCSmartMoveAE::Start(const int64_t* now) {
  TCCustomMoveAE::Start(now);
  if (!character) return -1;
  TCMoveAR* move = FindMoveResource(character, request.actionSelection, request.moveKind, 0);
  // Worked out before anything is planned, because BeginMotion copies it into the motion.
  upperBody = move && move->upperBody.GetAnimationResourceLink()->GetResource() ? 1 : 0;
  if (request.approachMode == 1) {
    state = kPath;
    PlanPath(now);
  } else {
    TEVector3 target;
    int32_t error = -1;
    if (!ReadTarget(&target, &error)) return error;
    state = kSteer;
    Steer(target);
  }
  TREAnimationResource* clip = move ? move->GetAnimation() : nullptr;
  // A missing clip is reported, but the move goes on without animation and the start still
  // succeeds.
  if (!clip) {
    ReportMissingMoveAction(character);
    return 0;
  }
  WithdrawPerception();
  resource = move;
  PostPerception();
  SetMultimediaSlot(&character->multimediaSlots, 0, &move->multimedia, -1);
  SetMultimediaSlot(&character->multimediaSlots, kFootstepSlot, &move->footsteps, kFootstepArgument);
  if (upperBody) PlayBlendedAnimation(&move->upperBody, 0.0f, 1.0f, false);
  character->GetMixer()->SetMotionAnimation({clip, move->speed});
  return 0;
}

// Runs the states: steer straight, then path if that stops short, then the final turn. False ends
// the action, whether by arrival, by a lost target, or by one of the two limits; only the success
// flag tells them apart.
bool TCSmartMoveAE::Update(const int64_t* now, const int64_t* elapsed) {
  if (!IsRunning(now, elapsed) || !character) return false;
  TEVector3 target;
  if (!ReadTarget(&target)) return false;
  // -1 means no limit. Otherwise the time since the start is compared in the clock's own
  // microseconds, so a limit of 2,000,000 ends the move after 2 s.
  if (request.timeLimit != -1 && *now - startTime >= request.timeLimit) return false;
  const bool moving = IsCharacterMoving(character);
  // Negated so that an infinite distance, or one that is no number, counts as a moved target and
  // leads to a new plan.
  const bool targetMoved = !(Distance2(target, lastTarget) <= kTargetMoved2);
  switch (state) {
    case kSteer: {
      if (moving) {
        if (targetMoved) Steer(target);
        break;
      }
      const TEVector3 here = character->GetWorldTransform().position;
      const float x = target.x - here.x, z = target.z - here.z;
      // The character has stopped: within a centimetre of the target, height ignored, it has
      // arrived. Farther off, something stood in the way and a path is planned in this same
      // update.
      if (x * x + z * z <= kArrived2) {
        runningFlags |= kActionSucceeded;
        state = kDone;
        break;
      }
      state = kPath;
      PlanPath(now);
      break;
    }
    case kPath:
      // Standing still means arrival only if the last plan worked and the character is not
      // skidding. Without the test of `failing`, a character that never set off would be taken for
      // one that arrived.
      if (!moving && character->motion.mode != kMotionSkid && !failing) {
        state = kFinish;
        Finish(*elapsed);
      } else if (*now - lastPlanTime >= kReplanInterval && !(moving && !targetMoved)) {
        // At most one plan each half second, and none while the character walks towards a target
        // that has stayed put. A character left standing by a failed plan gets its next try here.
        PlanPath(now);
      }
      break;
    case kFinish:
      Finish(*elapsed);
      break;
    default:
      break;
  }
  // Gives up once planning has failed for longer than the limit, with -1 for never. The comparison
  // is strict, so even a limit of 0 lets the update of the first failure pass and ends the action
  // at a later one.
  if (failing && request.retryLimit != -1 && *now - failedSince > request.retryLimit) return false;
  return state != kDone;
}

void TCSmartMoveAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!character) return;
  // Fades out the upper-body track that Start may have begun; it runs beside the motion clip, so
  // stopping the movement would not end it.
  if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.StopTrack(track, TCCustomAE::kStopFade);
  StopMoving(character, true);
  ResetMotion(character, true);
}

// ---------------------------------------------------------------------------
// Hop.

int32_t TCHopMoveAE::Setup(TCharacterE* value, int32_t kind, const TEVector3& point, float hopSpeed,
                           int32_t queryDirection) {
  moveKind = kind;
  target = point;
  direction = queryDirection;
  speed = hopSpeed;
  // Without a speed of its own the hop takes the character's walk, sprint or run speed by its
  // kind. With no character or resource it stays 0, which leaves the choice to Start.
  if (!(speed > 0.0f)) {
    const TCharacterR* own = value ? value->GetCharacterResource() : nullptr;
    speed = !own ? 0.0f : kind == kMoveKindWalk ? own->walkSpeed : kind == kMoveKindSprint ? own->sprintSpeed
                                                                                             : own->runSpeed;
  }
  return 0;
}

bool TCHopMoveAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) { return StopRequest(this); }

int32_t TCHopMoveAE::Start(const int64_t* now) {
  TCCustomMoveAE::Start(now);
  if (!character) return -1;
  // FillRequest calls Setup without a character, so a speed that was not given can only be looked
  // up here, once the action has its owner.
  if (!(speed > 0.0f)) Setup(character, moveKind, target, speed, direction);
  character->motion.currentSpeed = speed;
  // The answer is not used: the hop moves the character itself and goes on without a clip.
  PlayMoveResource(this, actionSelection, moveKind, direction);
  return 0;
}

// Moves the character straight at the target on all three axes, by time and speed, with no track.
// At speed 4, 50,000 us give a step of 0.2.
bool TCHopMoveAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!character) return false;
  const float step = static_cast<float>(*elapsed) * 0.000001f * speed;
  const TKZTransform placed = character->GetLayerTransform();
  const TEVector3 d = {target.x - placed.position.x, target.y - placed.position.y, target.z - placed.position.z};
  const float remaining = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A last step that would reach or pass the target lands exactly on it. This also catches a
  // distance of 0, so the division below never meets one.
  if (remaining <= step) {
    character->SetLayerTransform(TKZTransform{target, placed.rotation});
    return false;
  }
  const float f = step / remaining;
  character->SetLayerTransform(TKZTransform{
      {placed.position.x + d.x * f, placed.position.y + d.y * f, placed.position.z + d.z * f}, placed.rotation});
  return true;
}

void TCHopMoveAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  // A hop counts as succeeded whenever it stops, even if it was cut short before the target.
  runningFlags |= kActionSucceeded;
  // If a stop was requested, StopRequest has already stopped the character, so it is not done
  // twice.
  if (!(runningFlags & kActionStopRequested) && character) StopMoving(character, true);
}

// ---------------------------------------------------------------------------
// Skid.

int32_t TCSkidAE::Setup(TCharacterE* value, float x, float z) {
  if (!(x != 0.0f || z != 0.0f) || !value) return -1;
  directionX = x;
  directionZ = z;
  TCMoveAR* skid = FindMoveResource(value, nullptr, kMoveKindRun, 5);
  if (!skid) return -1;
  resource = skid;
  return 0;
}

int32_t TCSkidAE::Start(const int64_t* now) {
  TCCustomMoveAE::Start(now);
  // FillRequest sets only the direction, so an action made that way gets its resource here; one
  // made through Setup already has it.
  if (!resource && character) resource = FindMoveResource(character, nullptr, kMoveKindRun, 5);
  // The resource may be of another class, so it is cast only after the check; a wrong kind ends
  // like a missing clip, with -1.
  auto* skid = resource && resource->IsKindOf(TCMoveAR::kClassId) ? static_cast<TCMoveAR*>(resource) : nullptr;
  TREAnimationResource* clip = skid ? skid->GetAnimation() : nullptr;
  if (!clip || !character) return -1;
  SetMultimediaSlot(&character->multimediaSlots, 0, &skid->multimedia, -1);
  character->GetMixer()->StartSkid({clip, skid->speed});
  return 0;
}

// The skid lasts as long as the motion stays in skid mode. Time sets no limit here, and
// IsRunning's answer is not used.
bool TCSkidAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  return character && character->motion.mode == kMotionSkid;
}

void TCSkidAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (character) StopMoving(character, false);
}

// ---------------------------------------------------------------------------
// The starters' records.

int32_t TCDirectionMoveAE::FillRequest(const TCActionRequest& request) {
  const auto* d = RequestRecord<TCDirectionMoveDescription>(request, kActionRequestDirectionMove);
  if (!d) return -1;
  moveKind = d->moveKind;
  direction = d->direction;
  distance = d->distance;
  acceleration = d->acceleration;
  speed = d->speed;
  turnSpeed = d->turnSpeed;
  speedBonus = d->speedBonus;
  actionSelection = d->selection;
  for (int32_t i = 0; i < 3; ++i) factors[i] = d->factors[i];
  startMode = d->startMode;
  planeRelative = d->planeRelative;
  pointAllowed = d->pointAllowed;
  return 0;
}

int32_t TCStepAE::FillRequest(const TCActionRequest& request) {
  const auto* d = RequestRecord<TCStepDescription>(request, kActionRequestStep);
  if (!d) return -1;
  direction = d->direction;
  distance = d->distance;
  for (int32_t i = 0; i < 3; ++i) values[i] = d->motionValues[i];
  facePoint = d->facePoint;
  pointAllowed = d->pointAllowed;
  return 0;
}

int32_t TCHopMoveAE::FillRequest(const TCActionRequest& request) {
  const auto* d = RequestRecord<TCHopDescription>(request, kActionRequestHopMove);
  if (!d) return -1;
  actionSelection = d->selection;
  // No character is passed, so a speed of 0 in the record stays 0 here and is replaced in Start.
  return Setup(nullptr, d->moveKind, d->target, d->speed, d->direction);
}

int32_t TCSkidAE::FillRequest(const TCActionRequest& request) {
  const auto* d = RequestRecord<TCSkidDescription>(request, kActionRequestSkid);
  // The same refusal of a zero direction as in Setup; a direction that is no number passes, since
  // it compares unequal to 0.
  if (!d || !(d->directionX != 0.0f || d->directionZ != 0.0f)) return -1;
  directionX = d->directionX;
  directionZ = d->directionZ;
  return 0;
}

int32_t TCSmartMoveAE::FillRequest(const TCActionRequest& request) {
  const auto* d = RequestRecord<TCSmartMoveRequest>(request, kActionRequestSmartMove);
  // Goes through Setup, so that the state, the failure times and the last target are reset along
  // with the request.
  return d ? Setup(*d) : -1;
}

int32_t TCDirectMoveAE::FillRequest(const TCActionRequest& request) {
  const auto* d = RequestRecord<TCDirectMoveRequest>(request, kActionRequestDirectMove);
  // The record only points at its description, so both have to be there before any field is read.
  if (!d || !d->description) return -1;
  TCDirectMoveSettings settings;
  settings.moveKind = d->description->moveKind;
  settings.target = d->description->destination;
  settings.acceleration = d->description->acceleration;
  settings.speed = d->description->speed;
  settings.turnSpeed = d->description->turnSpeed;
  for (int32_t i = 0; i < 3; ++i) settings.factors[i] = d->description->factors[i];
  settings.pointAllowed = d->description->pointAllowed;
  settings.targetLayer = d->description->layer;
  settings.actionSelection = d->description->actionSelection;
  settings.startMode = d->description->startMode;
  return Setup(d->character, settings);
}
