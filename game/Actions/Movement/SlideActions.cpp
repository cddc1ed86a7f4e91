/*
 * Moves characters against their will: slides driven by a forced-slide component, and a push-back
 * toward a point. A slide records the component's mode at Start and runs while StillActive finds
 * the same mode and a positive strength. The forced slide lays one track at its start and follows
 * it to the end, whereas the directable one replans a short track at each update from its steering
 * direction and the player's input. Both build their motion in StartSlideMotion. The push-back
 * prefers a walked path and falls back to a straight shove; its outcome is read from the motion's
 * mode when it stops.
 */
#include "game/Actions/Movement/SlideActions.h"

#include <cmath>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/LocomotionPlanning.h"
#include "game/Components/ForcedSlide.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REMixer.h"

namespace {

constexpr int64_t kSlideActionsTrackFade = 200000;
constexpr float kProbeAlignment = 0.77f;
constexpr float kSlideAcceleration = 10.0f;
constexpr float kFreeNodeRadius = 2.0f;

TEVector3 SlideActionsNormalised(TEVector3 v) {
  // The negated test also catches NaN. Callers rely on the zero vector as the sign that there is
  // no direction.
  if (!(NormalizeVector3(&v) > 0.0f)) return {0.0f, 0.0f, 0.0f};
  return v;
}

// Drops the height before normalising, so the result has unit length on the ground: (3, 5, 4)
// becomes (0.6, 0, 0.8). A purely vertical vector gives zero.
TEVector3 Flat(const TEVector3& v) { return SlideActionsNormalised(TEVector3{v.x, 0.0f, v.z}); }

// A straight track along the direction for the distance.
bool SlideActionsTraceTrack(TCharacterE* c, const TEVector3& direction, float distance, TCMoveTrack* track) {
  const TEVector3 flat = Flat(direction);
  if (flat.x == 0.0f && flat.z == 0.0f) return false;
  TCStraightMoveRequest request;
  request.directionX = flat.x;
  request.directionZ = flat.z;
  request.distance = distance;
  return PlanStraightMove(request, c, track) >= 0 && track->Count() > 0;
}

}  // namespace

bool ProbeTrackFollows(const TCMoveTrack& track, const TEVector3& from, const TEVector3& direction,
                       TForcedSlideDWPCE* plane) {
  // Passing an empty track is no success for the slide, because StartSlideMotion refuses a track
  // without points afterwards.
  if (track.Count() == 0) return true;
  const TEVector3 last = track.Point(track.Count() - 1).position;
  TEVector3 way = Flat(TEVector3{last.x - from.x, 0.0f, last.z - from.z});
  if (plane) {
    TEVector3 turned = way;
    plane->RotateToWorld(way, &turned);
    way = turned;
  }
  // The value is a cosine only if the direction has unit length; 0.77 allows about 39.6 degrees.
  // For direction (0, 0, 1) and no plane, a last point 3 across and 4 ahead gives 0.8 and passes,
  // while 4 across and 3 ahead gives 0.6 and fails. A track ending where it started gives 0 and
  // fails too.
  return way.x * direction.x + way.y * direction.y + way.z * direction.z >= kProbeAlignment;
}

// ---------------------------------------------------------------------------
// The resource.

void TCSlideAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(steerStrength, 0.5f, 30);
}

void TCSlideAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  const char* name = "Steer Strength";
  answer.Float(name, "How much control the playerhas while steering the slide", &steerStrength);
  // Clamped only when this very property was written, after the answer has stored the raw value:
  // 1.7 becomes 1, and -0.2 or NaN becomes 0.
  if (answer.IsSet() && request->name && std::strcmp(request->name, name) == 0)
    steerStrength = !(steerStrength >= 0.0f) ? 0.0f : (steerStrength > 1.0f ? 1.0f : steerStrength);
}

int32_t TCSlideAR::CreateSlide(TERef& out, TEObject* source, bool directable) {
  if (!source || !source->IsKindOf(TForcedSlideDWPCE::kClassId)) return -1;
  auto* slideSource = static_cast<TForcedSlideDWPCE*>(source);
  // Either the caller or the component can ask for steering, so a directable slide may also run in
  // a mode other than the directable one; its Start and Update handle both cases.
  if (directable || slideSource->mode == TForcedSlideDWPCE::kModeDirectable)
    TECreateObject<TCSlideDirectableAE>(out);
  else
    TECreateObject<TCSlideForcedAE>(out);
  auto* slide = out.As<TCSlideAE>();
  if (!slide) return -1;
  slide->component = slideSource;
  // The resource is changed between withdrawing and posting the perception; keep the three steps
  // in this order.
  slide->WithdrawPerception();
  slide->resource = this;
  slide->PostPerception();
  return 0;
}

// ---------------------------------------------------------------------------
// The slide base.

int32_t TCSlideAE::FillRequest(const TCActionRequest& request) {
  const auto* d = RequestRecord<TCSlideRequest>(request, kActionRequestSlide);
  if (!d || !d->component || !d->component->IsKindOf(TForcedSlideDWPCE::kClassId)) return -1;
  component = d->component;
  return 0;
}

TForcedSlideDWPCE* TCSlideAE::Component() const { return component.As<TForcedSlideDWPCE>(); }

float TCSlideAE::SteerStrength() const {
  return resource && resource->IsKindOf(TCSlideAR::kClassId) ? static_cast<TCSlideAR*>(resource)->steerStrength
                                                              : 0.5f;
}

bool TCSlideAE::StillActive() const {
  const TForcedSlideDWPCE* slide = Component();
  // Comparing with the mode recorded at Start ends a slide whose component switches mode midway,
  // even if its strength stays positive.
  return slide && slide->strength > 0.0f && slide->mode == slideMode;
}

TEVector3 TCSlideAE::DirectionOfMode(int32_t mode) const {
  TForcedSlideDWPCE* slide = Component();
  // While the character has no horizontal movement, its facing stands in. The vector is returned
  // as stored, without normalising.
  if (mode == TForcedSlideDWPCE::kModeOwnMotion && character) {
    const TEVector3& moving = character->moveDirection;
    return moving.x != 0.0f || moving.z != 0.0f ? moving : character->motion.worldFacing;
  }
  // The directable mode is not covered here and would get the fixed fallback below, which is why
  // the directable slide takes its direction from Downhill in that mode.
  if (mode >= 2 && mode <= 5 && slide) return slide->GetModeAxis(mode);
  return {0.0f, 0.0f, 1.0f};
}

int32_t TCSlideAE::StartSlideMotion(const TEVector3& direction, float speed, float distance, bool probe) {
  if (!character) return -1;
  TCMoveTrack track;
  if (!probe) {
    // The result can be ignored because an empty track is refused below.
    SlideActionsTraceTrack(character, direction, distance, &track);
  } else {
    const TEVector3 here = character->GetWorldTransform().position;
    TCApproachRequest request;
    request.target = {here.x + direction.x * distance, here.y + direction.y * distance,
                      here.z + direction.z * distance};
    // The search reaches twice the distance but at least 10, in steps of 0.5: distance 3 gives 10
    // and 20 steps, distance 8 gives 16 and 32 steps.
    const float search = std::fmax(2.0f * distance, 10.0f);
    request.stepLimit = static_cast<int32_t>(std::ceil(search / 0.5f));
    // A failed plan is emptied so that no leftover points can be mistaken for a track.
    if (PlanApproachMove(request, character, &track) < 0) track.SetCount(0);
    // On layers from 128 up, the way is measured in layer coordinates, so the component's plane
    // must turn it before it is compared with the world direction.
    TForcedSlideDWPCE* plane = character->nodeLayer >= 128 ? Component() : nullptr;
    if (!ProbeTrackFollows(track, character->GetLayerTransform().position, direction, plane)) return -1;
  }
  if (track.Count() == 0) return -1;
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.moveKind = kMoveKindRun;
  motion.speed = speed;
  motion.acceleration = kSlideAcceleration;
  motion.speedModifiers = 0;
  return BeginMoveMotion(track, character, motion);
}

int32_t TCSlideAE::Start(const int64_t* now) {
  TCActionE::Start(now);
  if (!character) return 0;
  character->GetMixer()->SetMotionAnimation({nullptr, 1.0f});
  if (resource && resource->IsKindOf(TCCustomAR::kClassId)) {
    auto* custom = static_cast<TCCustomAR*>(resource);
    if (custom->GetAnimation()) PlayBlendedAnimation(&custom->animation, 0.0f, 1.0f, false);
  }
  character->stateFlags |= kStateSliding;
  // Recorded once for StillActive. The derived starts call this one first because they choose
  // their direction from slideMode.
  if (const TForcedSlideDWPCE* slide = Component()) slideMode = slide->mode;
  return 0;
}

void TCSlideAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!character) return;
  const bool animated = resource && resource->IsKindOf(TCCustomAR::kClassId) &&
                        static_cast<TCCustomAR*>(resource)->GetAnimation();
  // A track is stopped here if this action's resource has an animation or a stop was requested; a
  // slide without either leaves the playing track alone.
  if ((runningFlags & kActionStopRequested) || animated)
    if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.StopTrack(track, kSlideActionsTrackFade);
  StopMoving(character, true);
  // Undoes the flag set in Start; both need a character, so the action must still be bound when it
  // stops.
  character->stateFlags &= ~kStateSliding;
}

// ---------------------------------------------------------------------------
// Forced slide.

int32_t TCSlideForcedAE::Start(const int64_t* now) {
  TCSlideAE::Start(now);
  runningFlags |= kActionSucceeded;
  if (!character) return 0;
  // Fixed for the whole slide: Update adjusts the speed but does not choose a new direction.
  direction = DirectionOfMode(slideMode);
  if (TForcedSlideDWPCE* slide = Component()) StartSlideMotion(direction, slide->strength, 2.0f * slide->distance, false);
  return 0;
}

bool TCSlideForcedAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!character) return false;
  if (StillActive()) {
    if (IsCharacterMoving(character)) {
      // Follows the component's current strength, so a change during the slide takes effect
      // without a new track. Component() cannot be null here, as StillActive has just checked it.
      character->motion.targetSpeed = Component()->strength;
      return true;
    }
    // Coming to rest while the component is active is the normal end, also when Start found no
    // track for a resting character.
    runningFlags |= kActionSucceeded;
    return false;
  }
  runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
  return false;
}

TEVector3 TCSlideForcedAE::GetSlideVelocity() {
  TForcedSlideDWPCE* slide = Component();
  if (!slide) return {0.0f, 0.0f, 0.0f};
  const TEVector3 up = slide->GetUpAxis();
  TEVector3 side, along;
  // The two cross products remove the part of the direction along the plane's up axis. With up (0,
  // 0.8, 0.6) and direction (0, 0, 1), side is (0.8, 0, 0) and along is (0, -0.48, 0.64),
  // normalised to (0, -0.6, 0.8); strength 5 then gives (0, -3, 4). A direction parallel to up
  // gives zero velocity.
  CrossProduct3(up, direction, &side);
  CrossProduct3(side, up, &along);
  along = SlideActionsNormalised(along);
  if (along.x * direction.x + along.y * direction.y + along.z * direction.z < 0.0f)
    along = {-along.x, -along.y, -along.z};
  return {along.x * slide->strength, along.y * slide->strength, along.z * slide->strength};
}

// ---------------------------------------------------------------------------
// Directable slide.

TEVector3 TCSlideDirectableAE::Downhill() const {
  TForcedSlideDWPCE* slide = Component();
  if (!slide || !character) return {0.0f, 0.0f, 1.0f};
  const TEVector3 at = character->GetLayerTransform().position;
  TEVector3 local;
  // The slope lookup takes doubled layer coordinates: a character at x 3.5 asks at 7. Where it
  // fails, a fixed direction is returned, so callers get a usable vector in every case.
  if (slide->GetSlopeDirection(2.0f * at.x, 2.0f * at.z, &local) < 0) return {0.0f, 0.0f, 1.0f};
  TEVector3 world = local;
  slide->RotateToWorld(local, &world);
  const TEVector3 unit = SlideActionsNormalised(world);
  return unit.x == 0.0f && unit.y == 0.0f && unit.z == 0.0f ? TEVector3{0.0f, 0.0f, 1.0f} : unit;
}

void TCSlideDirectableAE::SetSteerInput(float x, float z, float scale) {
  // Only the scale is limited, with NaN taken as 0; x and z themselves are not clamped.
  const float s = !(scale > 0.0f) ? 0.0f : (scale > 1.0f ? 1.0f : scale);
  steerX = x * s;
  steerZ = z * s;
}

TEVector3 TCSlideDirectableAE::SteeredDirection() const {
  if (steerX == 0.0f && steerZ == 0.0f) return steering;
  // A horizontal vector at right angles to the steering. Input along the steering has no part on
  // it and therefore neither speeds up nor slows the slide. With steering (0, 0, 1), input (1, 0)
  // and strength 0.5, k is 0.5 and the result is (0.5, 0, 1) normalised, about 26.6 degrees to the
  // side. The steering field is not changed, so the bend does not build up over updates and ends
  // with the input.
  const TEVector3 side = SlideActionsNormalised(TEVector3{steering.z, 0.0f, -steering.x});
  const float f = steerX * side.x + steerZ * side.z;
  const float k = f * SteerStrength();
  const TEVector3 bent = SlideActionsNormalised(TEVector3{steering.x + side.x * k, steering.y, steering.z + side.z * k});
  return bent.x == 0.0f && bent.y == 0.0f && bent.z == 0.0f ? steering : bent;
}

// Needs a character and a component; Start and Update check both before calling.
bool TCSlideDirectableAE::SlideStep(bool first) {
  const TEVector3 here = character->GetWorldTransform().position;
  if (first) {
    slideDirection = steering;
  } else {
    const TEVector3 moved = {here.x - lastPosition.x, here.y - lastPosition.y, here.z - lastPosition.z};
    // The reported direction comes from the way really covered, not from the one wanted. Without
    // movement the last direction is kept, which also avoids a zero vector.
    if (moved.x != 0.0f || moved.y != 0.0f || moved.z != 0.0f) {
      slideDirection = SlideActionsNormalised(moved);
      lastPosition = here;
    }
  }
  const TEVector3 steered = SteeredDirection();
  const float strength = Component()->strength;
  // As strength is also the speed, the track reaches 0.3 seconds ahead: strength 5 gives 1.5.
  // Later steps lay a new one from the current position.
  const float distance = strength * kTraceFactor;
  // The planned approach is tried only if the straight track fails, to get round an obstacle
  // without leaving the slide's general direction.
  return StartSlideMotion(steered, strength, distance, false) >= 0 ||
         StartSlideMotion(steered, strength, distance, true) >= 0;
}

int32_t TCSlideDirectableAE::Start(const int64_t* now) {
  TCSlideAE::Start(now);
  runningFlags |= kActionSucceeded;
  if (!character) return 0;
  // Must be set before the first update, which measures the covered way from it.
  lastPosition = character->GetWorldTransform().position;
  steering = slideMode == TForcedSlideDWPCE::kModeDirectable ? Downhill() : DirectionOfMode(slideMode);
  // A failure is not final here; the next Update tries again and ends the slide if it fails too.
  if (Component()) SlideStep(true);
  return 0;
}

bool TCSlideDirectableAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!character) return false;
  if (!StillActive()) {
    runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
    return false;
  }
  // In other modes the steering keeps its value from Start and only the input bends it.
  if (slideMode == TForcedSlideDWPCE::kModeDirectable) {
    const TEVector3 downhill = Downhill();
    const float angle = AngleBetween3D(steering, downhill);
    // Microseconds to seconds times the turn rate: 20000 elapsed allows about 0.063 radians, or
    // 3.6 degrees.
    const float allowed = static_cast<float>(*elapsed) * 0.000001f * kTurnRate;
    // Taking downhill directly avoids overshooting and also keeps a zero angle out of the division
    // below.
    if (angle <= allowed) {
      steering = downhill;
    } else {
      TEVector3 turned;
      InterpolateDirection3(steering, downhill, allowed / angle, &turned);
      steering = SlideActionsNormalised(turned);
    }
  }
  if (SlideStep(false)) return true;
  // No track in either way means the slide has run out, which counts as success; only an inactive
  // or changed component clears the flag.
  runningFlags |= kActionSucceeded;
  return false;
}

TEVector3 TCSlideDirectableAE::GetSlideDirection() {
  // The height is dropped here but kept in GetSlideVelocity, so the two can differ in direction on
  // a slope.
  const TEVector3 flat = Flat(slideDirection);
  return flat.x == 0.0f && flat.z == 0.0f ? TEVector3{0.0f, 0.0f, 1.0f} : flat;
}

TEVector3 TCSlideDirectableAE::GetSlideVelocity() {
  const float strength = Component() ? Component()->strength : 0.0f;
  return {slideDirection.x * strength, slideDirection.y * strength, slideDirection.z * strength};
}

// ---------------------------------------------------------------------------
// Push-back.

int32_t TCPushBackAE::FillRequest(const TCActionRequest& request) {
  const auto* d = RequestRecord<TCPushBackDescription>(request, kActionRequestPushBack);
  if (!d) return -1;
  point = d->point;
  distance = d->distance;
  speed = d->speed;
  return 0;
}

bool TCPushBackAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  if (next && (next->IsKindOf(TCPushBackAE::kClassId) || next->IsKindOf(TCCustomMoveAE::kClassId))) return true;
  // The refusal stands even after the stop; the action ends through Update once the character
  // rests.
  if (!(runningFlags & kActionStopRequested)) {
    if (character) StopMoving(character, true);
    runningFlags |= kActionStopRequested;
  }
  return false;
}

int32_t TCPushBackAE::Start(const int64_t*) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!world) return -1;
  TCMoveTrack track;
  int32_t result = -1;
  TKZSnappedPoint snapped;
  // A point that cannot be snapped to a node leaves result at -1 and leads to the straight push,
  // as does a failed or empty path.
  if (SnapPointToNode(point, &world->GetNodeManagerObject(), nullptr, &snapped) >= 0) {
    TKZMoveSearchRecord search;
    ConstructMoveSearch(&search);
    TKZMoveTargetPoint target;
    SetMoveTargetPointLocation(snapped.point, snapped.node, &target);
    search.targets.Add(target);
    search.search.heuristic = snapped.node;
    result = PlanPathMove(character, search, &track);
    if (result >= 0 && track.Count() == 0) result = -1;
  }
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.fourthFlag = 1;  // flag E
  if (result < 0) {
    // No walkable way: pushed straight onto the standing node or a free one
    // nearby, facing kept.
    TKZNode free = character->GetNode();
    TEVector3 at = character->GetWorldTransform().position;
    // A character that may stand where it is keeps its own node, and the next line then returns
    // the failure: the straight push only frees one from a node it cannot stay on. Otherwise the
    // search replaces both the node and the position.
    if (!character->CanStandAt(free) && character->FindNearbyNode(&free, &at, kFreeNodeRadius) < 0) return result;
    if (free == character->GetNode()) return result;
    const TEVector3 here = character->GetWorldTransform().position;
    const TEVector3 way = {at.x - here.x, 0.0f, at.z - here.z};
    if (!SlideActionsTraceTrack(character, way, std::sqrt(way.x * way.x + way.z * way.z), &track)) return -1;
    // Move kind 0 also marks the straight push for the animation choice below. Only this branch
    // uses the requested speed; a walked path takes the character's walk speed.
    motion.moveKind = 0;
    motion.speed = speed;
    motion.keepFacing = 1;
  } else {
    const TCharacterR* kind = character->GetCharacterResource();
    motion.moveKind = kMoveKindWalk;
    motion.speed = kind ? kind->walkSpeed : -1.0f;
    motion.keepFacing = 0;
  }
  BeginMoveMotion(track, character, motion);
  if (motion.moveKind == 0) {
    character->GetMixer()->SetMotionAnimation({nullptr, 1.0f});
  } else if (TCMoveAR* walk = FindMoveResource(character, nullptr, kMoveKindWalk, 0)) {
    character->GetMixer()->SetMotionAnimation({walk->GetAnimation(), walk->speed});
  }
  return 0;
}

bool TCPushBackAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  return character && IsCharacterMoving(character);
}

void TCPushBackAE::Stop(const int64_t* now) {
  // IsCharacterMoving treats blocked like rest, so Update ends in both cases and the mode is what
  // tells failure from success here.
  if (character && character->motion.mode == kMotionBlocked)
    runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
  else
    runningFlags |= kActionSucceeded;
  TCActionE::Stop(now);
  if (character && (runningFlags & kActionStopRequested))
    if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.StopTrack(track, kSlideActionsTrackFade);
}
