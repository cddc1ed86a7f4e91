/*
 * Carries a character in a straight line to a point or node in three timed phases: leaving,
 * warping and arriving. The resource class holds the tuning values; StartWarp picks one such
 * resource of the character at random, lets it create an action, fills that through Setup and
 * queues it. Setup has to come before Start, because the phases read the lengths, destination and
 * arrival rotation it stores. Start enters the first phase, Update counts the time down, and
 * EnterPhase does the exit work of the old phase before the entry work of the new one. Resource
 * durations are float seconds, while the running action counts in int64 microseconds.
 */
#include "game/Actions/Movement/WarpActions.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Core/Character.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

constexpr int64_t kWarpActionsTrackFade = 200000;

// Seconds of a stored value in microseconds, kept within about 30 years
// either way (not a number: 0) so that no conversion or sum overflows.
int64_t Micros(float seconds) {
  const double us = static_cast<double>(seconds) * 1000000.0;
  // Only a not-a-number differs from itself; converting one to an integer would be undefined.
  if (!(us == us)) return 0;
  // Two clamped values add up to at most 2e15, far below the int64 limit of about 9.2e18. In
  // range, 0.25 s becomes 250000.
  return static_cast<int64_t>(us < -1e15 ? -1e15 : (us > 1e15 ? 1e15 : us));
}

// Gives 0 when the link leads to no resource or to one of another class; EnterPhase skips a leave
// or arrive phase of length 0.
int64_t WarpActionsLengthOf(TKZAnimationLink& link) {
  TEResource* target = link.GetAnimationResourceLink()->GetResource();
  return target && target->IsKindOf(TREAnimationResource::kClassId)
             ? static_cast<TREAnimationResource*>(target)->duration
             : 0;
}

// A rotation looking along the direction with y up; false when it has no
// length or no rotation fits.
bool LookAlong(TEVector3 direction, bool flatten, TEQuaternion* out) {
  // The height goes before the length is measured, so a purely vertical direction such as (0, 5,
  // 0) counts as having no length.
  if (flatten) direction.y = 0.0f;
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // Written as a negated test so that a not-a-number length is refused too, and the division below
  // never sees a length near 0.
  if (!(length >= 0.001f)) return false;
  const TEVector3 forward = {direction.x / length, direction.y / length, direction.z / length};
  const TEVector3 up = {0.0f, 1.0f, 0.0f};
  return QuaternionFromForwardUp(&up, forward, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// The resource.

void TCWarpAR::SerializeFields(TEStorageStream* stream) {
  // The base class's fields come first. Each member here has its own number from 20 to 36, and
  // giving one another number changes the stored layout.
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&leaveMultimedia, this, 20);
  stream->SerializeEmbedded(&arriveMultimedia, this, 21);
  stream->SerializeEmbedded(&trailMultimedia, this, 22);
  stream->SerializeEmbedded(&warpAnimation, this, 23);
  stream->SerializeFloat(rotateForwardsDuration, 24);
  stream->SerializeBool(rotateForwardsXZ, 25);
  stream->SerializeFloat(fadeOutDuration, 26);
  stream->SerializeFloat(fadeOutValue, 27);
  stream->SerializeFloat(fadeInDuration, 28);
  stream->SerializeBool(lockWhileLeaving, 29);
  stream->SerializeBool(lockWhileWarping, 30);
  stream->SerializeBool(lockWhileArriving, 31);
  stream->SerializeFloat(rotateArrivalDuration, 32);
  stream->SerializeBool(rotateArrivalXZ, 33);
  stream->SerializeBool(syncWithWayPoint, 34);
  stream->SerializeEmbedded(&leaveAnimation, this, 35);
  stream->SerializeEmbedded(&arriveAnimation, this, 36);
}

// One function serves reading and setting. Floats with a limited range go through a local copy, so
// a value that is being set reaches the member only after its range check.
void TCWarpAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  struct Held {
    const char* name;
    const char* description;
    uint32_t type;
    void* member;
  };
  // Built on every call because it holds the addresses of this object's own members.
  const Held held[] = {
      {"Leave Animation", "The animation that is played before the actual warp.", 0x400203, &leaveAnimation},
      {"Leave Multimedia", "Multimedia that is played while the entity is leaving/preparing.", 0x460753,
       &leaveMultimedia},
      {"Arrive Animation", "The animation that is played after the actual warp.", 0x400203, &arriveAnimation},
      {"Arrive Multimedia", "Multimedia that is played while the entity is arriving/landing.", 0x460753,
       &arriveMultimedia},
      {"Trail Multimedia", "Multimedia that is played to leave a trail while the entity is warping.", 0x460753,
       &trailMultimedia},
      {"Warp Animation", "The animation that is played looped while warping.", 0x400203, &warpAnimation},
  };
  // A request that sets one of these names is not passed on, so the embedded links and multimedia
  // are not replaced from here.
  for (const Held& h : held)
    if (!IsSettingNamed(answer, request, h.name)) answer.Member(h.name, h.description, h.type, h.member);
  static const char* const kXZ =
      "If set to true then the character will only be rotated in the XZ plane. This is useful when the character "
      "warps to location that are at different heights so that it will not end up looking upwards or downwards at "
      "the end of the warp.";
  static const char* const kLock = "If set to false then the player will be forcefully loose its locked target if needed.";
  float staged = rotateForwardsDuration;
  answer.Float("Rotate Forwards Duration (s)",
               "How long it takes for the character to rotate forwards into the warp direction (while warping). If "
               "set to -1.0 then the character will not be rotated at all.",
               &staged);
  // Any negative input ends up as exactly -1, so -3 is stored as -1; EnterWarp compares with that
  // exact value.
  if (IsSettingNamed(answer, request, "Rotate Forwards Duration (s)")) SetRotateForwardsDuration(staged);
  answer.Bool("Rotate Forwards XZ Plane Restriction", kXZ, &rotateForwardsXZ);
  staged = rotateArrivalDuration;
  answer.Float("Rotate Arrival Duration (s)",
               "How long it takes for the character to rotate into an specific orientation at while arrival. This is "
               "for example needed when the character warps to a way-point and needs to take on the same orientation.",
               &staged);
  if (IsSettingNamed(answer, request, "Rotate Arrival Duration (s)")) rotateArrivalDuration = PositiveOrZero(staged);
  answer.Bool("Rotate Arrival XZ Plane Restriction", kXZ, &rotateArrivalXZ);
  answer.Bool("Sync Orientation with Arrival Way-Point",
              "If set to true then the orientation of the character will be synchronized with that of the way-point "
              "to which is moved (if any).",
              &syncWithWayPoint);
  staged = fadeOutDuration;
  answer.Float("Transparency Fade-Out Duration (s)", "How long it takes to perform the transparency fade-out.", &staged);
  if (IsSettingNamed(answer, request, "Transparency Fade-Out Duration (s)")) fadeOutDuration = PositiveOrZero(staged);
  staged = fadeOutValue;
  answer.Float("Transparency Fade-Out Value (%)",
               "The level of transparency during the warp (0.0 = fully transparent, 100.0 = fully visible).", &staged);
  // Limited to 0..100, so 150 is stored as 100, which EnterWarp takes as no fade at all.
  if (IsSettingNamed(answer, request, "Transparency Fade-Out Value (%)")) SetFadeOutValue(staged);
  staged = fadeInDuration;
  answer.Float("Transparency Fade-In Duration (s)",
               "How long it takes to perform the transparency fade-in (back to the initial transparency level).",
               &staged);
  if (IsSettingNamed(answer, request, "Transparency Fade-In Duration (s)")) fadeInDuration = PositiveOrZero(staged);
  answer.Bool("Allow Target Locking While Leaving", kLock, &lockWhileLeaving);
  answer.Bool("Allow Target Locking While Warping", kLock, &lockWhileWarping);
  answer.Bool("Allow Target Locking While Arriving", kLock, &lockWhileArriving);
}

void TCWarpAR::CreateActionEntity(TERef& out) {
  TCWarpAE* made = new TCWarpAE;
  if (!made) return;
  out.Adopt(made);
}

void TCWarpAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  // The base class is called even with a null table; only the three animation links need one.
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  warpAnimation.AttachAnimation(newOwner, table);
  leaveAnimation.AttachAnimation(newOwner, table);
  arriveAnimation.AttachAnimation(newOwner, table);
}

// Undoes ResolveLinks in reverse: the links of this class go first, the base class last.
void TCWarpAR::ReleaseLinks() {
  warpAnimation.DetachAnimation();
  leaveAnimation.DetachAnimation();
  arriveAnimation.DetachAnimation();
  TCActionR::ReleaseLinks();
}

// These numbers are one lower than the action's own phase values, where leaving is 1 and arriving
// is 3.
void TCWarpAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  names->Add("Leave", 0);
  names->Add("Warp", 1);
  names->Add("Arrive", 2);
}

// Assigning a fresh request also lets go of the way-point reference. The pointer must not be null.
void ResetWarpRequest(TCWarpRequest* request) { *request = TCWarpRequest(); }

// ---------------------------------------------------------------------------
// The running warp.

TCWarpAR* TCWarpAE::Warp() const {
  // Null without a resource or with one of another class. Callers then fall back to defaults:
  // target locking allowed, no leave or arrive phase, no fade and no forward turn.
  return resource && resource->IsKindOf(TCWarpAR::kClassId) ? static_cast<TCWarpAR*>(resource) : nullptr;
}

// Returns 0 when the action is ready and a negative value when the request is refused. A refusal
// can come after some members have been written, so such an action must not be queued; StartWarp
// drops it.
int32_t TCWarpAE::Setup(const TCWarpRequest& request, TCharacterE* value, TCWarpResult* result) {
  // Cleared before any check, so a refused request does not leave the action of an earlier warp in
  // the result.
  if (result) {
    result->totalTime = 0;
    result->action.ReleaseRef();
  }
  if (!value || request.kind == 0) return -1;
  TCWarpAR* warp = Warp();
  destinationKind = request.kind;
  warpTime = request.warpTime;
  trail = request.trail;
  keepOpacity = request.keepOpacity != 0;

  hasArrival = 0;
  TEQuaternion wanted = request.rotation;
  bool given = request.orientation == 1;
  // The way-point's rotation counts only if the resource asks for it and the reference holds an
  // entity of the right class; otherwise there is no arrival turn.
  if (request.orientation == 2 && warp && warp->syncWithWayPoint)
    if (const auto* point = request.wayPoint.As<TKZLocalEntity>()) {
      wanted = point->worldTransform.rotation;
      given = true;
    }
  if (given) {
    hasArrival = 1;
    arrivalRotation = wanted;
    // The rotation is rebuilt from its forward axis with the height removed, which leaves only the
    // heading. One that looks straight up or down has no heading, so the arrival turn is dropped.
    if (!warp || warp->rotateArrivalXZ) {
      TEVector3 forward;
      QuaternionRotateVector(wanted, TEVector3{0.0f, 0.0f, 1.0f}, &forward);
      hasArrival = LookAlong(forward, true, &arrivalRotation) ? 1 : 0;
    }
  }

  if (request.kind == 2) {
    TKZWorld* world = value->GetEntityWorld();
    // Layer -1 marks a node that is not set, and without a world no node position can be looked
    // up.
    if (request.node.layer == -1 || !world) return -1;
    destinationNode = request.node;
    const int32_t found = world->GetNodeManagerObject().GetNodePosition(request.node, &destination);
    if (found < 0) return found;
  } else {
    destinationNode = TKZNode();
    destination = request.point;
  }
  // The lengths are taken once, here, and the phases count down from these copies. Leave 400000,
  // warp 1000000 and arrive 300000 give a total of 1700000.
  leaveLength = warp ? WarpActionsLengthOf(warp->leaveAnimation) : 0;
  arriveLength = warp ? WarpActionsLengthOf(warp->arriveAnimation) : 0;
  totalTime = leaveLength + arriveLength + warpTime;
  if (result) {
    result->totalTime = totalTime;
    result->action = this;
  }
  return 0;
}

int32_t TCWarpAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0) {
    runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
    return started;
  }
  runningFlags |= kActionSucceeded;
  // EnterPhase ignores a change to the current phase, so a restarted action has to begin from
  // kNone to enter the leaving phase again.
  phase = kNone;
  occupyDeferred = 0;
  if (character) {
    if (TCWarpAR* warp = Warp()) {
      character->multimedia.StartMultimedia(&warp->arriveMultimedia, character, 1);
      character->multimedia.StartMultimedia(&warp->leaveMultimedia, character, 1);
      character->multimedia.StartMultimedia(&warp->trailMultimedia, character, 1);
    }
    ++character->vanishCount;
    // Remembers that this action raised the count, so that End takes back exactly that one.
    vanished = 1;
  }
  EnterPhase(kLeaving);
  return 0;
}

// weakenedLock is a count on the character, and the flag limits this action to one share of it.
// With locking refused while leaving and warping but allowed while arriving, the calls add 1, do
// nothing, then subtract 1.
void TCWarpAE::ApplyTargetLock(bool allowed) {
  if (!character) return;
  if (allowed && holdsTargetLock) {
    --character->weakenedLock;
    holdsTargetLock = 0;
  } else if (!allowed && !holdsTargetLock) {
    ++character->weakenedLock;
    holdsTargetLock = 1;
  }
}

void TCWarpAE::FadeOpacityTo(float value, int64_t time) {
  ++opacityChanges;
  // The time arrives in microseconds and is passed on in seconds: 500000 becomes 0.5.
  if (character) character->FadeImageOpacity(static_cast<float>(time) * 0.000001f, value, -1.0f, -1.0f);
}

// Phases without length are passed through by calling this again from inside the switch, so one
// call can go from leaving straight into the warp.
void TCWarpAE::EnterPhase(int32_t next) {
  if (next == phase) return;
  const int32_t previous = phase;
  if (previous == kLeaving || previous == kArriving) {
    if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.StopTrack(track, kWarpActionsTrackFade);
  } else if (previous == kWarping) {
    ExitWarp();
  }
  // Set before the switch because a nested call reads it as the phase it is leaving.
  phase = next;
  TCWarpAR* warp = Warp();
  switch (next) {
    case kLeaving:
      ApplyTargetLock(!warp || warp->lockWhileLeaving);
      phaseTime = leaveLength;
      if (phaseTime > 0 && warp)
        PlayAnimationWithMotion(&warp->leaveAnimation, 0.0f, 0.0f, true);
      else
        EnterPhase(kWarping);
      break;
    case kWarping:
      EnterWarp();
      break;
    case kArriving:
      ApplyTargetLock(!warp || warp->lockWhileArriving);
      phaseTime = arriveLength;
      if (phaseTime > 0 && warp)
        PlayAnimationWithMotion(&warp->arriveAnimation, 0.0f, 0.0f, true);
      else
        EnterPhase(kDone);
      break;
    case kDone:
      // From here on Update returns false, since the phase is kDone.
      runningFlags |= kActionStopRequested | kActionSucceeded;
      break;
    default:
      break;
  }
}

// Plans the whole warp up front: the windows for both turns and both fades are fixed here as
// character times, and UpdateWarp only compares against them.
void TCWarpAE::EnterWarp() {
  TCWarpAR* warp = Warp();
  ApplyTargetLock(!warp || warp->lockWhileWarping);
  OccupyNode(occupyDeferred != 0, destinationKind == 2 ? &destinationNode : nullptr);
  if (trail && warp) SetPrimaryMultimedia(&warp->trailMultimedia, 0);
  if (warp) PlayBlendedAnimation(&warp->warpAnimation, 0.0f, 1.0f, false);
  if (character) {
    // Kept for the whole warp, as UpdateWarp measures each position from this start and not from
    // the last position reached.
    startPosition = character->GetLayerTransform().position;
    startRotation = character->GetLayerTransform().rotation;
  }
  const int64_t now = GetCharacterTime();

  // -1 marks a window that is not in use. That stays so when the turn is switched off or the way
  // to go is too short to give a direction.
  forwardStart = forwardEnd = -1;
  int64_t forwardLength = 0;
  if (warp && warp->rotateForwardsDuration != -1.0f) {
    const TEVector3 travel = {destination.x - startPosition.x, destination.y - startPosition.y,
                              destination.z - startPosition.z};
    if (LookAlong(travel, warp->rotateForwardsXZ, &forwardRotation)) {
      const int64_t wanted = Micros(warp->rotateForwardsDuration);
      forwardLength = wanted < warpTime ? wanted : warpTime;
      forwardStart = now;
      forwardEnd = now + forwardLength;
    }
  }
  arrivalStart = arrivalEnd = -1;
  if (hasArrival) {
    const int64_t wanted = warp ? Micros(warp->rotateArrivalDuration) : 0;
    // The arrival turn ends with the warp and gets only the time the forward turn leaves. With a
    // warp of 600000, a forward turn of 250000 and a wanted 500000, the room is 350000, so it
    // starts 250000 after now. The room is below 0 only when the warp time is.
    int64_t room = warpTime - forwardLength;
    if (room < 0) room = 0;
    arrivalEnd = now + warpTime;
    arrivalStart = arrivalEnd - (wanted < room ? wanted : room);
  }

  fadeInStart = -1;
  fadeOutTime = fadeInTime = 0;
  if (warp && !keepOpacity && warp->fadeOutValue < 100.0f) {
    fadeOutTime = Micros(warp->fadeOutDuration);
    fadeInTime = Micros(warp->fadeInDuration);
    // Fades that would overlap share the warp time. Two of 500000 in a warp of 600000 become
    // 300000 each; with an odd time the fade-out takes the extra microsecond.
    if (fadeOutTime + fadeInTime > warpTime) {
      fadeInTime = warpTime / 2;
      fadeOutTime = warpTime - fadeInTime;
    }
    FadeOpacityTo(warp->fadeOutValue / 100.0f, fadeOutTime);
    // Also serves as a flag: while it is 0 or above, the fade back has not been asked for yet.
    fadeInStart = now + warpTime - fadeInTime;
  }
  rotationStage = 0;
  turning = 0;
  remaining = warpTime;
  warpEnd = now + warpTime;
}

void TCWarpAE::UpdateWarp(int64_t elapsed) {
  // Held at 0, so the time worked out below never runs past warpEnd.
  remaining -= elapsed;
  if (remaining < 0) remaining = 0;
  // Nodes on these layers have their position read again on each update, so the line ends where
  // the node is now.
  if (destinationKind == 2 && destinationNode.layer >= TKZNodeManager::kFirstWalkPlaneLayer)
    if (TKZWorld* world = GetWorld()) world->GetNodeManagerObject().GetNodePosition(destinationNode, &destination);
  // A warp time of 0 or below arrives at once.
  float u = 1.0f;
  if (warpTime > 0) {
    // The share of the way done. With 250000 of 1000000 left it is 0.75, so going from x 10 to x
    // 18 gives 16.
    u = 1.0f - static_cast<float>(remaining) / static_cast<float>(warpTime);
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
  }
  if (!character) return;
  const TEVector3 position = {startPosition.x + u * (destination.x - startPosition.x),
                              startPosition.y + u * (destination.y - startPosition.y),
                              startPosition.z + u * (destination.z - startPosition.z)};

  // Taken from the remaining time, so the turns keep step with the position.
  const int64_t t = warpEnd - remaining;
  int32_t stage = 2;
  // Both windows include their ends, so where they touch the arrival turn wins. At the end of the
  // warp this time equals arrivalEnd, so the last update lands on the arrival rotation.
  if (hasArrival && arrivalStart >= 0 && t >= arrivalStart && t <= arrivalEnd)
    stage = 3;
  else if (forwardStart >= 0 && t >= forwardStart && t <= forwardEnd)
    stage = 1;
  // Steps through the stages one at a time: 1 is the forward turn, 2 no turn, 3 the arrival turn.
  // Each step clears or replaces the turn set by the one before, so only the last stage reached
  // takes effect. A turn starts from the rotation the character has at that moment.
  while (rotationStage != stage) {
    rotationStage += stage > rotationStage ? 1 : -1;
    turning = 0;
    if (rotationStage == 1 && forwardStart >= 0) {
      turning = 1;
      turnFrom = character->GetLayerTransform().rotation;
      turnTo = forwardRotation;
      turnStart = forwardStart;
      turnEnd = forwardEnd;
    } else if (rotationStage == 3 && hasArrival) {
      turning = 1;
      turnFrom = character->GetLayerTransform().rotation;
      turnTo = arrivalRotation;
      turnStart = arrivalStart;
      turnEnd = arrivalEnd;
    }
  }
  TEQuaternion rotation = character->GetLayerTransform().rotation;
  if (turning) {
    // A window without length turns at once, which also avoids dividing by 0.
    float f = 1.0f;
    if (turnEnd > turnStart) {
      f = static_cast<float>(t - turnStart) / static_cast<float>(turnEnd - turnStart);
      f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    }
    QuaternionSlerp(turnFrom, turnTo, &rotation, f);
  }
  // Placed before the phase can change, so ExitWarp runs with the character already at its last
  // position.
  character->SetLayerTransform(TKZTransform{position, rotation});

  if (fadeInStart >= 0 && GetCharacterTime() >= fadeInStart) {
    // Lasts as long as the warp has left and not the planned time, so a late update shortens the
    // fade: with 280000 left it takes 280000.
    FadeOpacityTo(fadeInOpacity, remaining);
    fadeInStart = -1;
  }
  if (remaining == 0) EnterPhase(kArriving);
}

// Called by EnterPhase while the phase is still kWarping.
void TCWarpAE::ExitWarp() {
  if (destinationKind == 2) SettleOnNode();
  if (trail) SetPrimaryMultimedia(nullptr, 0);
  // The fade back was planned but never asked for, so full opacity is requested with no fade time.
  if (fadeInStart >= 0) {
    FadeOpacityTo(1.0f, 0);
    fadeInStart = -1;
  }
  if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.StopTrack(track, kWarpActionsTrackFade);
}

bool TCWarpAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  switch (phase) {
    case kLeaving:
      // Time beyond the end of a phase is not carried over: with 30000 left and 50000 elapsed, the
      // warp still begins with its full time.
      phaseTime -= *elapsed;
      if (phaseTime <= 0) EnterPhase(kWarping);
      break;
    case kWarping:
      UpdateWarp(*elapsed);
      break;
    case kArriving:
      phaseTime -= *elapsed;
      if (phaseTime <= 0) EnterPhase(kDone);
      break;
    default:
      break;
  }
  return phase != kDone;
}

void TCWarpAE::Stop(const int64_t* now) {
  // Gives back this action's share of weakenedLock, whichever phase took it.
  if (holdsTargetLock) ApplyTargetLock(true);
  if (character)
    if (TCWarpAR* warp = Warp()) {
      // Counterpart of the three StartMultimedia calls in Start.
      character->multimedia.StopMultimedia(&warp->arriveMultimedia, 1);
      character->multimedia.StopMultimedia(&warp->leaveMultimedia, 1);
      character->multimedia.StopMultimedia(&warp->trailMultimedia, 1);
    }
  phase = kNone;
  remaining = 0;
  fadeInStart = -1;
  turning = 0;
  rotationStage = 0;
  TCActionE::Stop(now);
}

void TCWarpAE::End() {
  TCActionE::End();
  // If Start failed, the flag is still 0 and the count stays as it is.
  if (vanished && character) --character->vanishCount;
  vanished = 0;
}

int32_t StartWarp(TCharacterE* character, const TCWarpRequest& request, TCWarpResult* result) {
  TCharacterR* kind = character ? character->GetCharacterResource() : nullptr;
  if (!kind) return -1;
  std::vector<TCWarpAR*> warps;
  for (int32_t i = 0; i < kind->actionList.GetCount(); ++i) {
    TEObject* item = kind->actionList.GetItem(i);
    if (item && item->IsKindOf(TCWarpAR::kClassId)) warps.push_back(static_cast<TCWarpAR*>(item));
  }
  // Has to come before the draw, which would otherwise get -1 as its upper bound.
  if (warps.empty()) return -1;
  // The bounds are the first and last index, so three warps draw from 0 to 2.
  TCWarpAR* chosen = warps[static_cast<size_t>(RandomRange(0, static_cast<int32_t>(warps.size()) - 1))];
  TERef made;
  chosen->CreateAction(made);
  auto* warp = made.As<TCWarpAE>();
  if (!warp) return -1;
  const int32_t ready = warp->Setup(request, character, result);
  if (ready < 0) return ready;
  // The result is already filled at this point, so the returned value, not the result, tells
  // whether the warp was queued.
  return character->actionControl.QueueAction(warp, 2, 0x00);
}
