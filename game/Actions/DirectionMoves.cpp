/*
 * Drives character moves: along a direction, to a target point, as a step, a hop or a skid.
 * FillRequest copies the caller's record into the action, Start turns it into motion, animation
 * and sound, and Update reports whether the move still goes on. Direction, direct and step moves
 * plan a straight track, pass it to BeginMoveMotion and then only watch the character's motion
 * state. Hop has no track and writes the position itself, while skid starts a mixer animation and
 * follows the motion mode. In runningFlags, one bit remembers a stop request and another records
 * success.
 */
#include "game/Actions/DirectionMoves.h"

#include <cmath>

#include "game/Actions/TurnActions.h"
#include "game/Characters/Character.h"
#include "game/Characters/CharacterMultimedia.h"
#include "game/Characters/CharacterStarters.h"
#include "game/Characters/MovementController.h"
#include "game/Characters/LocomotionPlanning.h"

namespace {

constexpr float kPiF = 3.14159265f;

// The moving test: path points left or a velocity.
bool MovingTest(TCActionE* action, const int64_t* now, const int64_t* elapsed) {
  action->IsRunning(now, elapsed);
  action->UpdateTime(now, elapsed);
  TCharacterE* c = action->character;
  if (!c) return false;
  // Points left on the track count as moving even at zero speed, so a character that has not yet
  // picked up speed is still under way. With the track used up, a nonzero speed counts only in the
  // track and heading modes.
  if (c->moveTrack.Count() > 0) return true;
  const int32_t mode = c->motion.mode;
  return (mode == kMotionTrack || mode == kMotionHeading) && c->motion.currentSpeed != 0.0f;
}

// Asks the character to halt once and refuses the interruption. The flag makes repeated calls
// harmless to the motion: StopMoving runs on the first call only. The result is false each time,
// so the waiting action gets in when this one has ended, not through this answer.
bool StopRequest(TCActionE* action) {
  if (!(action->runningFlags & kActionStopRequested)) {
    if (action->character) StopMoving(action->character, true);
    action->runningFlags |= kActionStopRequested;
  }
  return false;
}

// A straight track along the direction for the distance.
bool TraceTrack(TCharacterE* c, const TEVector3& direction, float distance, TCMoveTrack* track) {
  // Only x and z count, so a purely vertical direction has length zero and gives no track. The
  // negated comparison also turns away a NaN length before the division.
  const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  if (!(length > 0.0f)) return false;
  TCStraightMoveRequest request;
  request.directionX = direction.x / length;
  request.directionZ = direction.z / length;
  request.distance = distance;
  // A plan that succeeds but holds no points is treated like a failed one, so callers may rely on
  // at least one point after true.
  return PlanStraightMove(request, c, track) >= 0 && track->Count() > 0;
}

}  // namespace

// Sorts the angle from a to b into four sectors, with the front one widened by 0.05 pi (9 degrees)
// on each side at the cost of the back. Shifting the angle towards the front before the even 90
// degree split does this: 50 degrees becomes 41 and gives 0, 60 becomes 51 and gives 3, 140
// becomes 131 and still gives 3, 150 becomes 141 and gives 2, and 300 becomes 309 and gives 1.
int32_t GetDirectionQuadrant(const TEVector2& a, const TEVector2& b) {
  float angle = SignedAngle2D(a, b);
  const float widen = 0.15707964f;
  angle = angle < kPiF ? angle - widen : angle + widen;
  if (angle >= kPiF * 0.25f && angle < kPiF * 0.75f) return 3;
  if (angle >= kPiF * 1.25f && angle < kPiF * 1.75f) return 1;
  if (angle >= kPiF * 0.75f && angle < kPiF * 1.25f) return 2;
  return 0;
}

bool PlayMoveResource(TCCustomMoveAE* action, const TEObject* selection, int32_t moveKind, int32_t direction) {
  TCharacterE* c = action->character;
  TCMoveAR* move = FindMoveResource(c, selection, moveKind, direction);
  // The lookup is finished before anything is changed, so on failure the action keeps its old
  // resource and perception, and the caller decides whether to stop the motion.
  TREAnimationResource* clip = move ? move->GetAnimation() : nullptr;
  if (!clip) {
    ReportMissingMoveAction(c);
    return false;
  }
  // The withdrawal has to run while the old resource is still set, and the posting after the new
  // one is in place; swapping the lines would pair a call with the wrong resource.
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
  // Another move or a turn may take over at once, without a halt in between. Anything else, a null
  // action included, makes the character stop first.
  if (next && (next->IsKindOf(TCCustomMoveAE::kClassId) || next->IsKindOf(TCTurnOldAE::kClassId))) return true;
  return StopRequest(this);
}

int32_t TCDirectionMoveAE::Start(const int64_t* now) {
  TCCustomMoveAE::Start(now);
  pointMode = 0;
  if (!character) return -1;
  TCMoveTrack track;
  if (!TraceTrack(character, direction, distance, &track)) {
    // Nothing to follow: face the direction instead.
    TurnTowardDirection(character, direction.x, direction.z, 1.0f);
    // When the turn call leaves no turn pending, there is nothing more to do and the character is
    // brought to rest. Either way Start returns 0, as a missing track is not an error here.
    if (!HasTurnDirection(character)) StopMoving(character, true);
    return 0;
  }
  if (planeRelative) {
    // The division needs no zero check, because TraceTrack has already rejected a direction
    // without horizontal length. A direction of x 3 and z 4 gives a facing of 0.6 and 0.8.
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    facingX = direction.x / length;
    facingZ = direction.z / length;
  }
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.speed = speed;
  motion.acceleration = acceleration;
  motion.moveKind = moveKind;
  // The three factors are positional: multiplier, start distance, then range. Whoever fills the
  // description must keep that order.
  motion.farSpeedMultiplier = factors[0];
  motion.farDistanceStart = factors[1];
  motion.farDistanceRange = factors[2];
  motion.speedStart = startMode;
  motion.speedBoost = speedBonus;
  motion.turnSpeed = turnSpeed;
  motion.secondSlowDown = 1;
  BeginMoveMotion(track, character, motion);
  // The motion is already running at this point, so a missing clip has to stop it again before the
  // failure is returned.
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
  // A zero pair means that no facing is required. Start fills it in only when the description asks
  // for one, and Stop tests it against zero.
  requiredFacingX = requiredFacingZ = 0.0f;
  pointMode = 0;
  return 0;
}

bool TCDirectMoveAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  if (next && next->IsKindOf(TCCustomMoveAE::kClassId)) {
    // Marks the stop request without calling StopMoving. The next move takes the character over in
    // motion, and a later StopRequest on this action finds the bit set and leaves that motion
    // alone.
    runningFlags |= kActionStopRequested;
    return true;
  }
  return StopRequest(this);
}

int32_t TCDirectMoveAE::Start(const int64_t* now) {
  TCCustomMoveAE::Start(now);
  if (!character) return -1;
  const TEVector3 here = character->GetLayerTransform().position;
  const TEVector3& target = description.target;
  // Already being at the target in x and z starts no motion and plays no clip, but counts as a
  // good start. Stop then finds the positions equal and marks success.
  if (here.x == target.x && here.z == target.z) return 0;
  TCStraightMoveRequest request;
  request.targetX = target.x;
  request.targetZ = target.z;
  TCMoveTrack track;
  if (PlanStraightMove(request, character, &track) < 0 || track.Count() == 0) {
    StopMoving(character, true);
    return -1;
  }
  if (description.face) {
    // The 2D vector carries world z in its y member. A target 3 away in x and 4 away in z gives a
    // required facing of 0.6 and 0.8.
    TEVector2 d = {target.x - here.x, target.z - here.z};
    Vector2Normalize(&d);
    requiredFacingX = d.x;
    requiredFacingZ = d.y;
  }
  // A required layer of -1 accepts any layer. Otherwise the last track point must lie on the given
  // one, and the test comes before BeginMoveMotion so that a track ending on the wrong layer is
  // never followed.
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
  motion.farSpeedMultiplier = description.factor;
  motion.speedStart = description.startMode;
  BeginMoveMotion(track, character, motion);
  PlayMoveResource(this, description.actionSelection, description.moveKind, 0);
  return 0;
}

bool TCDirectMoveAE::Update(const int64_t* now, const int64_t* elapsed) { return MovingTest(this, now, elapsed); }

// Success is decided here and not in Update: the character must stand at the target's x and z, and
// must also have the required facing if one was set. Height is not compared, and a move that was
// cut short ends without the success bit.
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

int32_t TCStepAE::Start(const int64_t* now) {
  TCCustomMoveAE::Start(now);
  pointMode = 0;
  if (!character) return -1;
  TCMoveTrack track;
  if (!TraceTrack(character, direction, distance, &track)) {
    // A finite x marks the face point as set; a non-finite one means there is none, and then a
    // step without a track does nothing at all.
    if (std::isfinite(facePoint.x)) {
      const bool origin = facePoint.x == 0.0f && facePoint.y == 0.0f && facePoint.z == 0.0f;
      const TEVector3 here = character->GetLayerTransform().position;
      // A face point of exactly zero stands for the step direction itself, not for the world
      // origin. Other points are turned into an offset from the character, with height left out.
      const TEVector3 toward = origin ? direction : TEVector3{facePoint.x - here.x, 0.0f, facePoint.z - here.z};
      TurnTowardDirection(character, toward.x, toward.z, 1.0f);
    }
    return 0;
  }
  // A step counts as successful once it has a track, not when it arrives, so an interruption on
  // the way does not take the success away.
  runningFlags |= kActionSucceeded;
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.moveKind = kMoveKindStep;
  motion.speed = values[0];
  motion.acceleration = values[1];
  motion.turnSpeed = values[2];
  motion.farSpeedMultiplier = 1.0f;
  motion.facePoint = facePoint;
  // Keeping the present facing and turning to a face point exclude each other, so this is 1 only
  // when no face point is set.
  motion.keepFacing = std::isfinite(facePoint.x) ? 0 : 1;
  BeginMoveMotion(track, character, motion);
  TEVector2 facing = {0.0f, 1.0f};
  GetWorldFacing2D(character, &facing.x, &facing.y);
  // The clip depends on where the step goes relative to the character's facing, not on its world
  // direction. Both vectors hold x and z, with z stored in y.
  quadrant = GetDirectionQuadrant(facing, TEVector2{direction.x, direction.z});
  if (!PlayMoveResource(this, nullptr, kMoveKindStep, quadrant)) {
    StopMoving(character, true);
    return -1;
  }
  return 0;
}

bool TCStepAE::Update(const int64_t* now, const int64_t* elapsed) { return MovingTest(this, now, elapsed); }

// ---------------------------------------------------------------------------
// Hop.

int32_t TCHopMoveAE::Setup(TCharacterE* value, int32_t kind, const TEVector3& point, float hopSpeed,
                           int32_t queryDirection) {
  moveKind = kind;
  target = point;
  direction = queryDirection;
  speed = hopSpeed;
  // A speed that is not positive means "use the character's own" for the move kind, with run speed
  // for kinds other than walk and sprint. Without a character or its resource the speed becomes 0,
  // which Start takes as a sign to try again.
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
  // FillRequest calls Setup without a character, so a request that left its speed open still has
  // none here. Now that the character is known, the same Setup can look it up.
  if (!(speed > 0.0f)) Setup(character, moveKind, target, speed, direction);
  character->motion.currentSpeed = speed;
  PlayMoveResource(this, actionSelection, moveKind, direction);
  return 0;
}

bool TCHopMoveAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!character) return false;
  // Elapsed time is in microseconds: 20000 at speed 5 gives a step of 0.1. With 0.4 remaining, the
  // fraction below is 0.25, so a quarter of the offset is added.
  const float step = static_cast<float>(*elapsed) * 0.000001f * speed;
  const TKZTransform placed = character->GetLayerTransform();
  const TEVector3 d = {target.x - placed.position.x, target.y - placed.position.y, target.z - placed.position.z};
  const float remaining = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Landing exactly on the target prevents overshooting. It also catches a remaining distance of
  // zero, even with a zero step, so the division below never has a zero divisor.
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
  runningFlags |= kActionSucceeded;
  // After a stop request StopMoving has already been called, so it is made up for only when the
  // hop ended in another way.
  if (!(runningFlags & kActionStopRequested) && character) StopMoving(character, true);
}

// ---------------------------------------------------------------------------
// Skid.

int32_t TCSkidAE::Setup(TCharacterE* value, float x, float z) {
  if (!(x != 0.0f || z != 0.0f) || !value) return -1;
  directionX = x;
  directionZ = z;
  // Start repeats this lookup with the same arguments, so the two must be changed together. Doing
  // it here lets Setup fail early when the character has no such move.
  TCMoveAR* skid = FindMoveResource(value, nullptr, kMoveKindRun, 5);
  if (!skid) return -1;
  resource = skid;
  return 0;
}

int32_t TCSkidAE::Start(const int64_t* now) {
  TCCustomMoveAE::Start(now);
  // An action filled through FillRequest has a direction but no resource yet, as only Setup looks
  // one up.
  if (!resource && character) resource = FindMoveResource(character, nullptr, kMoveKindRun, 5);
  auto* skid = resource && resource->IsKindOf(TCMoveAR::kClassId) ? static_cast<TCMoveAR*>(resource) : nullptr;
  TREAnimationResource* clip = skid ? skid->GetAnimation() : nullptr;
  if (!clip || !character) return -1;
  SetMultimediaSlot(&character->multimediaSlots, 0, &skid->multimedia, -1);
  character->GetMixer()->StartSkid({clip, skid->speed});
  return 0;
}

bool TCSkidAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // The skid lasts as long as the motion mode says so; neither a timer nor a distance is checked.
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
  // The null character postpones the choice of a default speed to Start.
  return Setup(nullptr, d->moveKind, d->target, d->speed, d->direction);
}

int32_t TCSkidAE::FillRequest(const TCActionRequest& request) {
  const auto* d = RequestRecord<TCSkidDescription>(request, kActionRequestSkid);
  // A zero direction is refused, under the same rule as in Setup.
  if (!d || !(d->directionX != 0.0f || d->directionZ != 0.0f)) return -1;
  directionX = d->directionX;
  directionZ = d->directionZ;
  return 0;
}

int32_t TCDirectMoveAE::FillRequest(const TCActionRequest& request) {
  const auto* d = RequestRecord<TCDirectMoveRequest>(request, kActionRequestDirectMove);
  if (!d || !d->description) return -1;
  // Only the fields copied below come from the request; the others, such as the facing wish and
  // the required layer, stay as TCDirectMoveSettings creates them.
  TCDirectMoveSettings settings;
  settings.moveKind = d->description->moveKind;
  settings.target = d->description->destination;
  settings.acceleration = d->description->acceleration;
  settings.speed = d->description->speed;
  settings.turnSpeed = d->description->turnSpeed;
  return Setup(d->character, settings);
}
