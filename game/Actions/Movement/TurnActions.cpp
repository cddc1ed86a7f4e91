/*
 * Turns a character on the spot, in one of two ways chosen by QueueTurnAction. Without a turn
 * resource, TCTurnOldAE stores the goal in the character's motion.finalFacing, and StepTurn
 * rotates toward it at a set speed until it clears that goal. With one, TCSpecialTurnAE plays a
 * left or right animation and derives the facing from the time gone by. Both take their direction
 * through TakeDirection, which falls back on the request's point, so Setup has to run before
 * Start.
 */
#include "game/Actions/Movement/TurnActions.h"

#include <cmath>

#include "game/Actions/Movement/MoveActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

namespace {

// The horizontal offset from the character to the point, in its walk
// plane's frame.
TEVector2 OffsetInPlane(TCharacterE* c, const TEVector3& point) {
  TEVector3 offset = {point.x - c->worldTransform.position.x, point.y - c->worldTransform.position.y,
                      point.z - c->worldTransform.position.z};
  // With no world, or when the rotation reports failure, the offset stays in world axes. The
  // separate local copy keeps a failed call from spoiling it.
  TKZWorld* world = c->GetEntityWorld();
  if (world) {
    TEVector3 local = offset;
    if (world->GetNodeManagerObject().PlaneRotateToLocal(c->nodeLayer, &local, offset) >= 0) offset = local;
  }
  return TEVector2{offset.x, offset.z};
}

// Copies the request; without a direction the point gives it.
float TakeDirection(TCTurnRequest* mine, const TCTurnRequest& request, TCharacterE* c, bool keepLength) {
  *mine = request;
  // A direction counts as given only when both parts are finite; it is kept as it stands, neither
  // normalised nor checked for zero. Otherwise the result is the distance to the point if
  // keepLength is set, and 0 if not.
  if (std::isfinite(mine->directionX) && std::isfinite(mine->directionZ)) return 1.0f;
  TEVector2 d = c ? OffsetInPlane(c, mine->point) : TEVector2{0.0f, 0.0f};
  float length = 0.0f;
  if (keepLength)
    length = Vector2NormalizeLength(&d);
  else
    Vector2Normalize(&d);
  mine->directionX = d.x;
  mine->directionZ = d.y;
  return length;
}

TEVector2 Facing(TCharacterE* c) {
  TEVector2 f = {0.0f, 0.0f};
  // The motion's own facing stands in when no world facing can be had.
  if (GetWorldFacing2D(c, &f.x, &f.y) < 0) f = {c->motion.facingX, c->motion.facingZ};
  return f;
}

}  // namespace

void InitTurnRequest(TCTurnRequest* request) { *request = TCTurnRequest(); }

bool TurnRequestFromStart(const TCActionRequest& given, TCTurnRequest* out, TCharacterE** character) {
  const auto* start = RequestRecord<TCTurnStart>(given, kActionRequestTurn);
  if (!start || !start->request) return false;
  InitTurnRequest(out);
  // The request's point gives the direction as its offset from the
  // character: the character's position plus the world direction.
  const TEVector3& direction = start->request->direction;
  const TEVector3 at = start->character ? start->character->worldTransform.position : TEVector3{0.0f, 0.0f, 0.0f};
  // TakeDirection later subtracts the position again: a character at (10, 0, 5) with direction (0,
  // 0, 1) gets the point (10, 0, 6), and from it the offset (0, 1). This matters only if the two
  // further values below are not both finite.
  out->point = {at.x + direction.x, at.y + direction.y, at.z + direction.z};
  out->directionX = start->request->further[0];
  out->directionZ = start->request->further[1];
  out->speedFactor = start->request->speedFactor;
  *character = start->character;
  return true;
}

// ---------------------------------------------------------------------------
// Turning with the motion state.

void TurnTowardDirection(TCharacterE* c, float x, float z, float factor) {
  if (!c || !std::isfinite(x) || !std::isfinite(z)) return;
  if (IsCharacterMoving(c)) StopMoving(c, true);
  // The zero check comes after the stop, so a zero direction still halts a moving character but
  // leaves its turn goal as it was.
  TEVector2 d = {x, z};
  if (!(Vector2NormalizeLength(&d) > 0.0f)) return;
  const TCharacterR* kind = c->GetCharacterResource();
  c->motion.finalFacing = {d.x, 0.0f, d.y};
  c->motion.turnSpeed = factor * (kind ? kind->turnSpeed : 0.0f);
}

bool HasTurnDirection(const TCharacterE* c) {
  // A zero vector stands for no turn, which is why TurnTowardDirection never stores one.
  const TEVector3& f = c->motion.finalFacing;
  return f.x != 0.0f || f.z != 0.0f;
}

void StepTurn(TCharacterE* c, int64_t elapsed) {
  if (!c || !HasTurnDirection(c)) return;
  const TEVector2 target = {c->motion.finalFacing.x, c->motion.finalFacing.z};
  const TEVector2 facing = Facing(c);
  const float angle = AngleBetween2D(facing, target);
  // Radians for this step, with elapsed in microseconds: a turn speed of 2 over 50,000
  // microseconds gives 0.1. With 0.4 radians to go, the facing moves a quarter of the way.
  const float step = c->motion.turnSpeed * static_cast<float>(elapsed) * 0.000001f;
  TEVector2 next = target;
  if (angle > step && angle > 0.0f) InterpolateDirection2D(facing, target, step / angle, &next);
  FaceWorldDirection(c, TEVector3{next.x, 0.0f, next.y});
  // Once the rest fits into one step, the facing was set to the target itself, so clearing the
  // goal leaves no residue. This is what ends TCTurnOldAE's Update.
  if (!(angle > step)) c->motion.finalFacing = {0.0f, 0.0f, 0.0f};
}

// ---------------------------------------------------------------------------
// The old-style turn.

int32_t TCTurnOldAE::Setup(const TCTurnRequest& given, TCharacterE* value) {
  // A point with no horizontal offset from the character gives length 0 and is refused here.
  return TakeDirection(&request, given, value, true) > 0.0f ? 0 : -1;
}

int32_t TCTurnOldAE::FillRequest(const TCActionRequest& given) {
  TCTurnRequest turn;
  TCharacterE* turning = nullptr;
  return TurnRequestFromStart(given, &turn, &turning) ? Setup(turn, turning) : -1;
}

bool TCTurnOldAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  if (next && (next->IsKindOf(TCCustomMoveAE::kClassId) || next->IsKindOf(TCTurnOldAE::kClassId))) return true;
  // Other actions have to wait: the refusal only requests a stop, which ends the turn at the next
  // Update and withholds success in Stop. The flag check makes sure the motion is reset once,
  // however often the question is asked.
  if (!(runningFlags & kActionStopRequested)) {
    if (character) ResetMotion(character, true);
    runningFlags |= kActionStopRequested;
  }
  return false;
}

int32_t TCTurnOldAE::Start(const int64_t* now) {
  TCActionE::Start(now);
  TurnTowardDirection(character, request.directionX, request.directionZ, request.speedFactor);
  return 0;
}

bool TCTurnOldAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!running || (runningFlags & kActionStopRequested) || !character) return false;
  StepTurn(character, *elapsed);
  return HasTurnDirection(character);
}

void TCTurnOldAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!(runningFlags & kActionStopRequested)) runningFlags |= kActionSucceeded;
}

// ---------------------------------------------------------------------------
// The special turn.

int32_t TCSpecialTurnAE::Setup(const TCTurnRequest& given, TCharacterE* value) {
  TakeDirection(&request, given, value, false);
  return 0;
}

int32_t TCSpecialTurnAE::FillRequest(const TCActionRequest& given) {
  TCTurnRequest turn;
  TCharacterE* turning = nullptr;
  return TurnRequestFromStart(given, &turn, &turning) ? Setup(turn, turning) : -1;
}

bool TCSpecialTurnAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  // Only a custom move may cut in at once; for anything else, another turn included, this one is
  // asked to stop first.
  if (next && next->IsKindOf(TCCustomMoveAE::kClassId)) return true;
  runningFlags |= kActionStopRequested;
  return false;
}

int32_t TCSpecialTurnAE::Start(const int64_t* now) {
  TCActionE::Start(now);
  if (!character) return 0;
  const TEVector2 facing = Facing(character);
  // Kept for the whole turn, since TurnStep interpolates from this facing and not from the current
  // one.
  startFacingX = facing.x;
  startFacingZ = facing.y;
  // An angle of exactly pi takes the right animation.
  const float a = SignedAngle2D(TEVector2{request.directionX, request.directionZ}, facing);
  if (TCTurnOldAR* turn = request.turnResource) PlayAnimation(a > kPi ? &turn->turnLeft : &turn->turnRight, 0.0f, 0.0f);
  return 0;
}

void TCSpecialTurnAE::TurnStep(const int64_t* now) {
  if (!character || !request.turnResource) return;
  // The moments are fractions of the duration. With 0.2 and 0.8, the facing holds still until a
  // fifth of the time has passed, is a quarter of the way at 0.35 and has arrived at 0.8. A
  // duration of 0 counts as finished.
  const float f = duration > 0 ? static_cast<float>(*now - startTime) / static_cast<float>(duration) : 1.0f;
  const float span = request.turnResource->endMoment - request.turnResource->startMoment;
  // Equal moments leave no span to divide by, so the facing jumps to the target at the end moment.
  float p = span > 0.0f ? (f - request.turnResource->startMoment) / span : (f >= request.turnResource->endMoment ? 1.0f : 0.0f);
  p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
  TEVector2 facing;
  InterpolateDirection2D(TEVector2{startFacingX, startFacingZ}, TEVector2{request.directionX, request.directionZ}, p,
                         &facing);
  FaceWorldDirection(character, TEVector3{facing.x, 0.0f, facing.y});
}

bool TCSpecialTurnAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // Runs even when the action is about to end, so the facing keeps up with the last update.
  TurnStep(now);
  return running;
}

void TCSpecialTurnAE::Stop(const int64_t* now) {
  TCCustomAE::Stop(now);  // fades the action track out under a stop request
  // The facing depends on time alone, so this extra call cannot overshoot; it brings the character
  // to where the turn stands at the moment of stopping.
  TurnStep(now);
  if (!(runningFlags & kActionStopRequested)) runningFlags |= kActionSucceeded;
}

// ---------------------------------------------------------------------------
// The turn resource's action.

bool TCTurnAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  if (next && (next->IsKindOf(TCCustomMoveAE::kClassId) || next->IsKindOf(TCTurnOldAE::kClassId))) return true;
  runningFlags |= kActionStopRequested;
  return false;
}

bool TCTurnAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // No clock ends this action, only a stop request.
  return !(runningFlags & kActionStopRequested);
}

void TCTurnAE::Stop(const int64_t* now) {
  TCCustomAE::Stop(now);
  if (!(runningFlags & kActionStopRequested)) runningFlags |= kActionSucceeded;
}

// ---------------------------------------------------------------------------
// The starter.

int32_t QueueTurnAction(TCharacterE* character, const TCTurnRequest& request) {
  if (!character) return -1;
  // Owns the new action from here on, so the early returns need no clean-up of their own.
  TERef held;
  if (request.turnResource) {
    held.Adopt(new TCSpecialTurnAE);
    auto* turn = held.As<TCSpecialTurnAE>();
    if (!turn) return -1;
    turn->resource = request.turnResource;
    // The result can be ignored, as this Setup returns 0 in every case; the old-style one below
    // can fail.
    turn->Setup(request, character);
    return character->QueueActionDefault(turn, 0x09);
  }
  held.Adopt(new TCTurnOldAE);
  auto* turn = held.As<TCTurnOldAE>();
  if (!turn || turn->Setup(request, character) < 0) return -1;
  return character->QueueActionDefault(turn, 0x09);
}
