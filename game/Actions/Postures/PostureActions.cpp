/*
 * Knocks characters over and gets them up again: a tumble spins the body along an arc, a fall
 * carries it down without the spin, and a stand-up returns it to its feet. The resources link the
 * animations and cache their lengths. The tumble and fall take a request in Setup, solve an arc to
 * a reachable node in Start, and move the body by small steps in Update. The character's posture
 * connects the three: tumble and fall record the side it lies on, and the stand-up picks its
 * animation by it and sets it back to 0.
 */
#include "game/Actions/Postures/PostureActions.h"

#include <cmath>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Core/Character.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

// Used both to solve the tumble's arc and to step along it. The two must agree, or the body would
// not come down at the landing point when the flight time is over.
constexpr float kTumbleGravity = 9.81f;
constexpr float kMaxDistance = 20.0f;
constexpr int64_t kPostureActionsTrackFade = 200000;

// Length at normal speed, in microseconds. A link without a loaded animation gives 0, which
// GetAnimationDuration takes as absent.
int64_t LengthOf(TKZAnimationLink& link) {
  TEResource* target = link.GetAnimationResourceLink()->GetResource();
  return target && target->IsKindOf(TREAnimationResource::kClassId)
             ? static_cast<TREAnimationResource*>(target)->duration
             : 0;
}

// Seconds to microseconds, kept within about 30 years (not a number: 0).
int64_t PostureActionsMicros(double seconds) {
  const double us = seconds * 1000000.0;
  if (!(us == us)) return 0;
  // The limits are applied before the cast because converting a double outside the integer's range
  // is undefined.
  return static_cast<int64_t>(us < -1e15 ? -1e15 : (us > 1e15 ? 1e15 : us));
}

TKZNodeManager* NodesOf(TCharacterE* character) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  return world ? &world->GetNodeManagerObject() : nullptr;
}

// The push turned from the character's walk plane into the world, reduced
// to x and z and normalised; (0, 0) for no push.
void DirectionFromPush(TCharacterE* character, const TEVector3& push, float* x, float* z) {
  TEVector3 world = push;
  // Without a node manager the push is taken as already being in world axes.
  if (TKZNodeManager* nodes = NodesOf(character)) nodes->PlaneRotateToWorld(character->nodeLayer, &world, push);
  const float length = std::sqrt(world.x * world.x + world.z * world.z);
  // Written as a negation so that a length that is not a number is caught along with zero. A world
  // push of x 3 and z 4 has length 5 and becomes 0.6 and 0.8.
  if (!(length > 0.0f) || !std::isfinite(length)) {
    *x = 0.0f;
    *z = 0.0f;
    return;
  }
  *x = world.x / length;
  *z = world.z / length;
}

// A direction of x = +infinity comes from the push: at once with a
// character, else at the start (answers 1 then: still pending).
uint8_t DirectionFromPushWhenKnown(TCharacterE* character, const TEVector3& push, float* x, float* z) {
  if (!(std::isinf(*x) && *x > 0.0f)) return 0;
  if (!character) return 1;
  DirectionFromPush(character, push, x, z);
  return 0;
}

void FadePostureTrack(TCharacterE* character) {
  if (!character) return;
  if (TRETrackAM* track = character->GetMixer()->GetTrack(TCActionE::kActionTrack))
    character->GetMixer()->animationMixer.FadeOutTrack(track, kPostureActionsTrackFade);
}

// The carried item goes down with the body.
void DropCarried(TCharacterE* character) {
  if (TKZEntity* item = character->GetCarriedItem()) character->DropItem(item->id);
}

// Position after t seconds of flight at the velocity and gravity, from p.
TEVector3 FlightStep(const TEVector3& p, const TEVector3& v, float gravity, double t0, double t1) {
  // Here v is the launch velocity, not the current one, and both times count from the launch. At 5
  // up and gravity 9.81, steps from 0 to 0.1 and 0.1 to 0.2 rise 0.45095 and 0.35285, together the
  // 0.8038 of a single step to 0.2, so the frame rate does not change the arc.
  const double dt = t1 - t0;
  // The vertical velocity falls linearly, so the rule over the step is exact.
  const double dy = v.y * dt - 0.5 * gravity * (t1 * t1 - t0 * t0);
  return {p.x + static_cast<float>(v.x * dt), p.y + static_cast<float>(dy), p.z + static_cast<float>(v.z * dt)};
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared motion.

TEVector3 HorizontalFacing(TCharacterE* character) {
  TEVector3 forward = {0.0f, 0.0f, 1.0f};
  QuaternionRotateVector(character->GetLayerTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  // A body facing straight up or down has no horizontal part to normalise, so the z axis stands
  // in.
  if (!(length > 1e-6f)) return {0.0f, 0.0f, 1.0f};
  return {forward.x / length, 0.0f, forward.z / length};
}

// Walks the nodes on the line from the character and keeps the last one it may occupy before the
// first obstacle. The direction is expected at unit length, since it is multiplied by the
// distance. False means only that there is no node manager or layer; a blocked path still
// succeeds, possibly with the character's own node.
bool TraceLandingNode(TCharacterE* character, float dirX, float dirZ, float distance, TKZNode* out) {
  TKZNodeManager* nodes = NodesOf(character);
  if (!nodes || character->nodeLayer == -1) return false;
  // The negated test also turns a distance that is not a number into 0. The upper limit bounds the
  // number of nodes walked: 25 becomes 20.
  if (!(distance > 0.0f)) distance = 0.0f;
  if (distance > kMaxDistance) distance = kMaxDistance;
  const TKZNode start = character->GetNode();
  const TEVector3& at = character->GetLayerTransform().position;
  const TEVector3 end = {at.x + dirX * distance, at.y, at.z + dirZ * distance};
  int32_t endX = 0, endZ = 0;
  TKZNodeManager::PointToNodeXZ(end.x, end.z, &endX, &endZ);
  *out = start;
  if (endX == start.x && endZ == start.z) return true;
  TKZNodeLineWalker walker;
  walker.Start(start.x, start.z, endX, endZ);
  while (walker.NextNode()) {
    const TKZNode next = {walker.x, walker.z, start.layer};
    if (!nodes->IsValidNode(next) || !character->CanOccupyNode(nodes, next)) break;
    *out = next;
  }
  return true;
}

// Moves the body to a point of its flight. Height is always applied, but x and z only when the
// node there can be entered, so a body that meets an obstacle keeps rising or falling in place.
void StepBodyToward(TCharacterE* character, const TEVector3& point) {
  TKZNodeManager* nodes = NodesOf(character);
  if (!nodes || character->nodeLayer == -1) return;
  TEVector3 next = character->GetLayerTransform().position;
  TKZNode node;
  int32_t x = 0, z = 0;
  TKZNodeManager::PointToNodeXZ(point.x, point.z, &x, &z);
  node = {x, z, character->nodeLayer};
  // Movement inside the current node skips the occupancy test, so the body can still move within a
  // node it would not be allowed to enter.
  const bool same = node == character->GetNode();
  const bool stepped = same || (nodes->IsValidNode(node) && character->CanOccupyNode(nodes, node));
  if (stepped) {
    next.x = point.x;
    next.z = point.z;
  }
  next.y = point.y;
  character->SetLayerPosition(next);
  if (stepped && !same) character->SetNode(node);
}

// ---------------------------------------------------------------------------
// Resources.

void TCPostureAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&forwardAnimation, this, 21);
  stream->SerializeEmbedded(&backwardAnimation, this, 20);
  // Stored for every posture resource, although only the stand-up offers it as a property.
  stream->SerializeEmbedded(&kneltAnimation, this, 22);
}

void TCPostureAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.IsSet()) return;  // embedded links are edited in place
  answer.Member("Forward Animation", "", 0x400203, &forwardAnimation);
  answer.Member("Backward Animation", "", 0x400203, &backwardAnimation);
  if (IsKindOf(TCStandUpAR::kClassId))
    answer.Member("Knelt Animation", "The character is sitting on its knees.", 0x400203, &kneltAnimation);
}

void TCPostureAR::CreateActionEntity(TERef& out) { MakeAction<TCPostureAE>(out); }

void TCPostureAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (table) {
    forwardAnimation.AttachAnimation(newOwner, table);
    backwardAnimation.AttachAnimation(newOwner, table);
    kneltAnimation.AttachAnimation(newOwner, table);
  }
  // Start and the landing use these cached lengths instead of following the links again. They are
  // taken after attaching, because before that a link may have no animation to measure.
  forwardLength = LengthOf(forwardAnimation);
  backwardLength = LengthOf(backwardAnimation);
  kneltLength = LengthOf(kneltAnimation);
}

void TCPostureAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  kneltAnimation.DetachAnimation();
  backwardAnimation.DetachAnimation();
  forwardAnimation.DetachAnimation();
}

void TCPostureAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  names->Add("Forwards", 0);
  names->Add("Backwards", 1);
}

// The first link with a real animation decides, backward before forward before knelt. A speed that
// is not above zero cannot be used to scale, so the plain length is returned.
int64_t TCPostureAR::GetAnimationDuration() {
  TKZAnimationLink* links[] = {&backwardAnimation, &forwardAnimation, &kneltAnimation};
  const int32_t count = IsKindOf(TCStandUpAR::kClassId) ? 3 : 2;
  for (int32_t i = 0; i < count; ++i)
    if (const int64_t length = LengthOf(*links[i]); length > 0) {
      const float speed = links[i]->GetSpeed();
      return speed > 0.0f ? PlayDurationAtSpeed(length, speed) : length;
    }
  return 0;
}

void TCTumbleAR::SerializeFields(TEStorageStream* stream) {
  TCPostureAR::SerializeFields(stream);
  stream->SerializeEmbedded(&fallForward, this, 31);
  stream->SerializeEmbedded(&fallBackward, this, 30);
  stream->SerializeBoolDefault(disableFootprint, false, 32);
}

void TCTumbleAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCPostureAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (!answer.IsSet()) {
    answer.Member("Fall Forward", "", 0x400203, &fallForward);
    answer.Member("Fall Backward", "", 0x400203, &fallBackward);
  }
  // Outside the check above because this is a plain value and has to be reached when a property is
  // being set, unlike the embedded links.
  answer.Bool("Disable Footprint", "Should the character's footprint be disabled while the action runs?",
              &disableFootprint);
}

void TCTumbleAR::CreateActionEntity(TERef& out) { MakeAction<TCTumbleAE>(out); }

void TCTumbleAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCPostureAR::ResolveLinks(newOwner, table);
  if (table) {
    fallForward.AttachAnimation(newOwner, table);
    fallBackward.AttachAnimation(newOwner, table);
  }
  fallForwardLength = LengthOf(fallForward);
  fallBackwardLength = LengthOf(fallBackward);
}

void TCTumbleAR::ReleaseLinks() {
  fallBackward.DetachAnimation();
  fallForward.DetachAnimation();
  TCPostureAR::ReleaseLinks();
}

void TCTumbleAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  // The base names take 0 and 1, so the tumble's own phases continue at 2.
  TCPostureAR::GetPhaseNames(names);
  names->Add("Fall Forwards", 2);
  names->Add("Fall Backwards", 3);
}

void TCFallAR::SerializeFields(TEStorageStream* stream) {
  TCPostureAR::SerializeFields(stream);
  stream->SerializeBoolDefault(disableFootprint, false, 30);
}

void TCFallAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCPostureAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Disable Footprint", "Should the character's footprint be disabled while the action runs?",
              &disableFootprint);
}

void TCFallAR::CreateActionEntity(TERef& out) { MakeAction<TCFallAE>(out); }

void TCStandUpAR::CreateActionEntity(TERef& out) { MakeAction<TCStandUpAE>(out); }

void TCStandUpAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  TCPostureAR::GetPhaseNames(names);
  names->Add("Knelt", 2);
}

// ---------------------------------------------------------------------------
// Arcs.

bool SolveTumbleArc(float x, float y, float speed, bool high, TCArc* out) {
  // Solves a throw to a point x away and y higher. For x 5, y 0 and speed 10, root is 0.759,
  // giving launch angles of about 14.7 degrees for the low arc and 75.3 for the high one; the low
  // one flies about 0.517 seconds.
  const double g = kTumbleGravity;
  double v = speed;
  double angle = 0.0;
  const double v2 = v * v;
  const double root = 1.0 - g * g * x * x / (v2 * v2) - 2.0 * g * y / v2;
  if (v > 0.0 && root >= 0.0 && x > 0.0f) {
    const double s = x * std::sqrt(root);
    angle = std::atan(v2 / (g * x * x) * (high ? x + s : x - s));
  } else {
    // A negative root means the speed is too low to reach the point. The launch is then made at 45
    // degrees with the speed that just fits: for x 5 and y 0, 5 * sqrt(9.81 / 5) = 7.0. At that
    // angle a point at least as high as it is far is out of reach, so the answer is false.
    angle = 0.7853982;
    const double under = g / (static_cast<double>(x) - y);
    if (!(x != y) || !(under > 0.0)) return false;
    v = x * std::sqrt(under);
  }
  const double horizontal = v * std::cos(angle);
  if (!(horizontal > 0.0) || !std::isfinite(horizontal)) return false;
  out->angle = static_cast<float>(angle);
  out->speed = static_cast<float>(v);
  out->flightTime = PostureActionsMicros(x / horizontal);
  // Start divides by the flight time, so a flight that rounds down to 0 microseconds must not
  // count as solved.
  return out->flightTime > 0;
}

// Like the tumble's solver, but with the caller's gravity and only the low arc. The fall has to
// step with this same gravity to arrive on time.
bool SolveFallArc(float x, float y, float speed, float gravity, TCArc* out) {
  const double g = gravity;
  double v = speed;
  double angle = 0.0;
  const double v2 = v * v;
  const double root = 1.0 - g * g * x * x / (v2 * v2) - 2.0 * g * y / v2;
  if (v > 0.0 && root >= 0.0 && x > 0.0f) {
    angle = std::atan(v2 / (g * x * x) * (x - x * std::sqrt(root)));
  } else {
    // Too slow for the distance, the body leaves level at the speed that fits the drop. For x 2, y
    // -1 and gravity 9.81 that is 2 * sqrt(4.905) = 4.43, flying 0.45 seconds. It works only
    // downwards, so a landing at the same height or above fails.
    if (!(y < 0.0f)) return false;
    v = x * std::sqrt(-g / (2.0 * y));
  }
  const double horizontal = v * std::cos(angle);
  if (!(horizontal > 0.0) || !std::isfinite(horizontal)) return false;
  out->angle = static_cast<float>(angle);
  out->speed = static_cast<float>(v);
  out->flightTime = PostureActionsMicros(x / horizontal);
  return true;
}

// Rounds the spin to whole turns. The added constant is worth one half after the factor, so the
// cast rounds a positive value to the nearest: a flight of 1000000 at rate 10 gives 2.09 and so 2
// turns, at rate 8 it gives 1.77 and so 1.
int64_t TumbleTurns(int64_t flightTime, float spinRate) {
  const double turns = (static_cast<double>(flightTime) * spinRate + 3141592.75) * 1.5915494309189535e-7;
  return std::isfinite(turns) ? static_cast<int64_t>(turns) : 0;
}

// ---------------------------------------------------------------------------
// Tumble.

int32_t TCTumbleAE::Setup(const TCTumbleRequest& value, TCharacterE* who) {
  request = value;
  // The direction is written into the action's own copy, so the caller's record stays as it was.
  // If it is still pending, Start works it out once the character is known.
  directionPending = DirectionFromPushWhenKnown(who, request.push, &request.directionX, &request.directionZ);
  lastElapsed = 0;
  landed = 0;
  return 0;
}

int32_t TCTumbleAE::FillRequest(const TCActionRequest& filled) {
  const auto* record = RequestRecord<TCTumbleRequest>(filled, kActionRequestTumble);
  return record ? Setup(*record, character) : -1;
}

// Prepares the whole flight, and sets flying last, after the animation has started. The paths that
// return 0 earlier, for no distance or no arc, do not set it; Update without it goes straight to
// its ending.
int32_t TCTumbleAE::Start(const int64_t* now) {
  if (const int32_t result = TCActionE::Start(now); result < 0) return result;
  if (!character || !resource || !resource->IsKindOf(TCTumbleAR::kClassId)) return -1;
  auto* tumble = static_cast<TCTumbleAR*>(resource);
  if (directionPending) DirectionFromPush(character, request.push, &request.directionX, &request.directionZ);
  directionPending = 0;
  const TEVector3 facing = HorizontalFacing(character);
  float dirX = request.directionX, dirZ = request.directionZ;
  // No usable direction means the body goes opposite to the way it faces.
  if (!std::isfinite(dirX) || !std::isfinite(dirZ) || (dirX == 0.0f && dirZ == 0.0f)) {
    dirX = -facing.x;  // tumbles backwards
    dirZ = -facing.z;
  }
  float wanted = request.distance;
  if (wanted == 0.0f || !(wanted == wanted)) wanted = 1.0f;
  TKZNode node;
  if (!TraceLandingNode(character, dirX, dirZ, wanted, &node)) return -1;
  // Not checked for null, because TraceLandingNode succeeds only when there is a node manager.
  TKZNodeManager* nodes = NodesOf(character);
  if (const int32_t got = nodes->GetNodeLocalPosition(node, &landingPoint); got < 0) return got;
  startPosition = character->GetLayerTransform().position;
  uprightRotation = character->GetLayerTransform().rotation;
  tumbleStart = *now;
  // Direction and distance are taken again from the landing node's position, since the trace may
  // have stopped short and nodes do not lie exactly on the requested line.
  const float dx = landingPoint.x - startPosition.x, dz = landingPoint.z - startPosition.z;
  distance = std::sqrt(dx * dx + dz * dz);
  if (!(distance > 0.0f)) return 0;
  direction = {dx / distance, 0.0f, dz / distance};
  // 1 is a tumble toward the facing, 2 one against it; exactly sideways counts as 1. The same
  // number becomes the posture that the stand-up reads.
  side = dx * facing.x + dz * facing.z < 0.0f ? 2 : 1;
  TCArc arc;
  if (!SolveTumbleArc(distance, landingPoint.y - startPosition.y, request.speed, request.highArc != 0, &arc))
    return 0;
  const float across = arc.speed * std::cos(arc.angle);
  velocity = {across * direction.x, arc.speed * std::sin(arc.angle), across * direction.z};
  flightTime = arc.flightTime;
  const int64_t turns = TumbleTurns(flightTime, request.spinRate);
  // Radians per microsecond. Whole turns bring the roll back to upright at the end of the flight,
  // so the landing does not begin with a jump in rotation.
  spinSpeed = static_cast<float>(static_cast<double>(turns) * 6.2831855 / static_cast<double>(flightTime));
  if (side == 2) spinSpeed = -spinSpeed;
  const int64_t landingLength = side == 1 ? tumble->fallForwardLength : tumble->fallBackwardLength;
  // A fast spin shortens the landing. Six turns in 1000000 microseconds give 0.0000377 * 53051.65
  // = 2.0 and halve it, while a factor of 1 or less leaves the length unchanged.
  const float slowDown = std::fabs(spinSpeed * 53051.6484375f);
  landingTime = static_cast<int64_t>(static_cast<double>(landingLength) / (slowDown > 1.0f ? slowDown : 1.0f));
  character->posture = side;
  totalTime = landingTime + flightTime + request.extraTime;
  if (PlayBlendedAnimation(side == 1 ? &tumble->forwardAnimation : &tumble->backwardAnimation, 0.0f, 0.0f, false) <
      0)
    return -1;
  flying = 1;
  return 0;
}

// The flag is set before playing so that Update and Stop, which both test it, start the landing
// animation only once.
void TCTumbleAE::Land() {
  landed = 1;
  if (resource && resource->IsKindOf(TCTumbleAR::kClassId)) {
    auto* tumble = static_cast<TCTumbleAR*>(resource);
    PlayAnimationWithMotion(side == 1 ? &tumble->fallForward : &tumble->fallBackward, 0.0f, 0.0f, false);
  }
}

bool TCTumbleAE::Update(const int64_t* now, const int64_t*) {
  if (!character) return false;
  if (flying && *now < tumbleStart + totalTime) {
    if (*now >= tumbleStart + flightTime && !landed) Land();
    if (landed) {
      // From the landing on the body is pinned to the planned point and rotation. The steps end
      // before the full flight time and may have been blocked, so they need not have arrived
      // there.
      character->SetLayerRotation(uprightRotation);
      character->SetLayerPosition(landingPoint);
    } else {
      int64_t elapsed = *now - tumbleStart;
      if (elapsed > totalTime) elapsed = totalTime;
      if (elapsed < flightTime) {
        const TEVector3 from = character->GetLayerTransform().position;
        // Only the part of the arc since the last step is added to where the body is now. Ground
        // lost at a blocked node is therefore not caught up in later steps.
        StepBodyToward(character, FlightStep(from, velocity, kTumbleGravity, lastElapsed * 1e-6, elapsed * 1e-6));
        lastElapsed = elapsed;
        const float a = static_cast<float>(elapsed) * spinSpeed;
        // A quaternion takes half the angle: after half a turn x is about 1 and w about 0.
        TEQuaternion roll = {std::sin(a * 0.5f), 0.0f, 0.0f, std::cos(a * 0.5f)};
        TEQuaternion turned = roll;
        QuaternionMultiply(&turned, uprightRotation);  // the roll about the body's own x axis
        character->SetLayerRotation(turned);
      }
    }
    return true;
  }
  // Reached when the time is up or when Start found nothing to fly.
  DropCarried(character);
  runningFlags |= kActionSucceeded;
  if (request.damageFactor > 0.0f) {
    TLifeTrackerE* tracker = character->GetLifeTracker();
    // The damage is a share of the life left at this moment: a factor of 0.25 at life 80 takes 20.
    tracker->ApplyDamageAmount(nullptr, request.damageFactor * tracker->life, 5);
  }
  return false;
}

void TCTumbleAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!character) return;
  // A tumble stopped in the air still plays its landing, and the rotation below removes the
  // unfinished roll.
  if (flying && !landed) Land();
  character->SetLayerPosition(character->GetLayerTransform().position);
  if (flying) character->SetLayerRotation(uprightRotation);
  character->lastKnockBackTime = character->localTime;
}

// ---------------------------------------------------------------------------
// Fall.

int32_t TCFallAE::Setup(const TCFallRequest& value, TCharacterE* who) {
  request = value;
  // As in the tumble, a direction that cannot be known without a character is left for Start.
  directionPending = DirectionFromPushWhenKnown(who, request.push, &request.directionX, &request.directionZ);
  lastElapsed = 0;
  landed = 0;
  return 0;
}

int32_t TCFallAE::FillRequest(const TCActionRequest& filled) {
  const auto* record = RequestRecord<TCFallRequest>(filled, kActionRequestFall);
  return record ? Setup(*record, character) : -1;
}

int32_t TCFallAE::Start(const int64_t* now) {
  if (TCActionE::Start(now) < 0) return -1;
  if (!character || !resource || !resource->IsKindOf(TCFallAR::kClassId)) return -1;
  if (character->nodeLayer == -1) {
    // Off every node: the character's own fall takes over.
    character->RequestNodeCheck();
    return -1;
  }
  auto* fall = static_cast<TCFallAR*>(resource);
  if (directionPending) DirectionFromPush(character, request.push, &request.directionX, &request.directionZ);
  directionPending = 0;
  startPosition = character->GetLayerTransform().position;
  startRotation = character->GetLayerTransform().rotation;
  const TEVector3 facing = HorizontalFacing(character);
  // Unlike the tumble, a missing direction is not replaced by one: the trace then ends on the
  // character's own node.
  float dirX = std::isfinite(request.directionX) ? request.directionX : 0.0f;
  float dirZ = std::isfinite(request.directionZ) ? request.directionZ : 0.0f;
  TKZNodeManager* nodes = NodesOf(character);
  if (!nodes) return -1;
  TKZNode node;
  int64_t length = 0;
  side = request.side;
  flightTime = 0;
  if (!TraceLandingNode(character, dirX, dirZ, request.distance, &node)) {
    if (const int32_t got = nodes->GetNodeLocalPosition(character->GetNode(), &landingPoint); got < 0) return got;
    if (side == 2) side = dirX * facing.x + dirZ * facing.z < 0.0f ? 1 : 0;
    length = side == 0 ? fall->forwardLength : fall->backwardLength;
    duration = length;
  } else {
    if (const int32_t got = nodes->GetNodeLocalPosition(node, &landingPoint); got < 0) return got;
    const float dx = landingPoint.x - startPosition.x, dz = landingPoint.z - startPosition.z;
    distance = std::sqrt(dx * dx + dz * dz);
    direction = distance > 0.0f ? TEVector3{dx / distance, 0.0f, dz / distance} : TEVector3{dirX, 0.0f, dirZ};
    // Side 2 in the request leaves the choice to the movement: against the facing is 1, backward,
    // and otherwise 0, forward. This numbering is not the tumble's, so it is converted for the
    // posture further down.
    if (side == 2) side = direction.x * facing.x + direction.z * facing.z < 0.0f ? 1 : 0;
    length = side == 0 ? fall->forwardLength : fall->backwardLength;
    // With no distance to cover there is no arc, and the flight time stays 0.
    if (distance > 0.0f) {
      TCArc arc;
      if (!SolveFallArc(distance, landingPoint.y - startPosition.y, request.speed, request.gravity, &arc)) return -1;
      const float across = arc.speed * std::cos(arc.angle);
      velocity = {across * direction.x, arc.speed * std::sin(arc.angle), across * direction.z};
      flightTime = arc.flightTime;
    }
    // The action lasts as long as the longer of the two. An animation of 800000 with a flight of
    // 450000 gives 800000 plus the extra time.
    duration = (length > flightTime ? length : flightTime) + request.extraTime;
  }
  targetRotation = startRotation;
  turnEnd = *now;
  if (request.turnToPush) {
    const TEVector3 up = {0.0f, 1.0f, 0.0f};
    // The body is turned to face against its movement, back toward where the push came from.
    const TEVector3 back = {-direction.x, 0.0f, -direction.z};
    if (!QuaternionFromForwardUp(&up, back, &targetRotation)) targetRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    const int64_t turn = PostureActionsMicros(request.turnTime);
    // The turn may not outlast the flight, so it is complete when the body lands.
    turnEnd = *now + (turn < flightTime ? turn : flightTime);
  }
  const int64_t kept = duration;
  if (PlayAnimationWithMotion(side == 0 ? &fall->forwardAnimation : &fall->backwardAnimation, 0.0f, 0.0f, false) < 0)
    return -1;
  // Restored in case playing the animation has set a duration of its own, which would lose the
  // flight and extra time counted above.
  duration = kept;
  // A fall animation that carries its own root motion moves the body
  // itself: the fall then only waits for the flight time.
  const TRETrackAM* track = character->GetMixer()->GetTrack(kActionTrack);
  noMovement = track && track->GetMotionTrack() ? 1 : 0;
  // Puts the side into the numbering the stand-up expects: 1 for forward, 2 for backward.
  character->posture = side == 0 ? 1 : 2;
  return 0;
}

void TCFallAE::Turn(int64_t now) {
  if (!request.turnToPush) return;
  // Without any turning time the target rotation is set at once, which also avoids a division by
  // zero below.
  if (turnEnd <= startTime) {
    character->SetLayerRotation(targetRotation);
    return;
  }
  // Share of the turn done so far: with 200000 microseconds to turn, 50000 after the start gives
  // 0.25 of the way.
  const double fraction = static_cast<double>(now - startTime) / static_cast<double>(turnEnd - startTime);
  if (fraction < 0.0) return;
  if (fraction >= 1.0) {
    character->SetLayerRotation(targetRotation);
    return;
  }
  TEQuaternion q;
  QuaternionSlerp(startRotation, targetRotation, &q, static_cast<float>(fraction));
  character->SetLayerRotation(q);
}

bool TCFallAE::Update(const int64_t* now, const int64_t* elapsedTick) {
  const bool result = IsRunning(now, elapsedTick);
  UpdateTime(now, elapsedTick);
  if (!character) return false;
  DropCarried(character);
  int64_t elapsed = *now - startTime;
  // A negative duration sets no upper limit.
  if (duration >= 0 && elapsed > duration) elapsed = duration;
  if (noMovement) {
    if (elapsed >= flightTime) landed = 1;
  } else if (!landed) {
    // The last step is cut to the end of the arc. With a flight of 450000 and the last step at
    // 440000, a tick at 460000 moves the body only the remaining 10000 microseconds.
    if (elapsed > flightTime) elapsed = flightTime;
    if (flightTime > 0) {
      const TEVector3 from = character->GetLayerTransform().position;
      StepBodyToward(character, FlightStep(from, velocity, request.gravity, lastElapsed * 1e-6, elapsed * 1e-6));
      lastElapsed = elapsed;
    }
    Turn(*now);
    if (elapsed >= flightTime) {
      // No more steps or turns are made after this, so the body remains where the flight left it.
      // It is not moved to landingPoint, as the tumble does.
      landed = 1;
      character->SetLayerPosition(character->GetLayerTransform().position);
      if (request.turnToPush) character->SetLayerRotation(targetRotation);
    }
  }
  // Set on every tick, so a fall that is interrupted has still succeeded.
  runningFlags |= kActionSucceeded;
  return result;
}

void TCFallAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!character) return;
  // With root motion the animation has placed the body, so its position and rotation are left
  // alone. Otherwise an unfinished turn is completed at once.
  if (!noMovement) {
    character->SetLayerPosition(character->GetLayerTransform().position);
    if (request.turnToPush) character->SetLayerRotation(targetRotation);
  }
  character->lastKnockBackTime = character->localTime;
}

// ---------------------------------------------------------------------------
// Stand-up.

int32_t TCStandUpAE::Start(const int64_t* now) {
  if (const int32_t result = TCActionE::Start(now); result < 0) return result;
  if (!character || character->IsDead()) return -1;
  if (!resource || !resource->IsKindOf(TCStandUpAR::kClassId)) return -1;
  auto* standUp = static_cast<TCStandUpAR*>(resource);
  // Tumble and fall leave 1 when the body went forward and 2 when it went backward; 5 is the
  // kneeling posture. Any other value has no animation.
  const int32_t posture = character->posture;
  TKZAnimationLink* link = nullptr;
  int64_t length = 0;
  switch (posture) {
    case 1:
      animation = 1, link = &standUp->forwardAnimation, length = standUp->forwardLength;
      break;
    case 2:
      animation = 0, link = &standUp->backwardAnimation, length = standUp->backwardLength;
      break;
    case 5:
      animation = 2, link = &standUp->kneltAnimation, length = standUp->kneltLength;
      break;
    default:
      break;
  }
  if (link) {
    // On failure the posture is left unchanged, so another attempt can still find the right
    // animation.
    if (const int32_t played = PlayAnimationWithMotion(link, 0.0f, 0.0f, false); played < 0) return played;
    remaining = length;
  } else {
    FadePostureTrack(character);
    // Nothing is played, so the first Update that counts down time ends the action. A posture
    // outside 0 to 5 is also set back to 0, but the start is refused.
    remaining = 0;
    if (posture < 0 || posture > 5) {
      character->posture = 0;
      return -1;
    }
  }
  character->posture = 0;
  return 0;
}

bool TCStandUpAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // The countdown alone decides the end; the answer of IsRunning is not used. With 900000 left and
  // ticks of 300000, the third tick reaches 0 and returns false.
  remaining -= *elapsed;
  return remaining > 0;
}

void TCStandUpAE::Stop(const int64_t* now) {
  // The flag is set before the base class stops, so the action already counts as succeeded there.
  runningFlags |= kActionSucceeded;
  if (character) {
    character->posture = 0;
    FadePostureTrack(character);
  }
  TCActionE::Stop(now);
}
