/*
 * Moves a flying character along a path by writing its world transform at each update, in one of
 * two ways. The hover runs through take-off, hover and landing phases, and time left over from one
 * phase is spent in the next. The dash makes a single straight flight whose pose is worked out
 * afresh from the clock at each update. Both take their request first, capture the character's
 * pose in Start, move it in Update and clear their state in Stop, so a new run needs a new
 * request. The two resource classes hold the animations, multimedia and durations that the actions
 * read.
 */
#include "game/Actions/Creatures/HoverActions.h"

#include <cmath>
#include <cstdio>

#include "base/Math/EMath.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr int64_t kHoverActionsTrackFade = 100000;
// The tolerance is on the squared length, so a vector passes when its length is within about
// 0.0005 of 1.
constexpr float kUnitTolerance = 0.001f;
const TEQuaternion kIdentity = {0.0f, 0.0f, 0.0f, 1.0f};
// Marks a position that was not given. A direction worked out from it is never unit length, so
// FacingPose keeps the source's rotation instead of turning.
const TEVector3 kInfinity = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};

float HoverActionsClamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

// A zero vector comes back as zero rather than being divided by its length. Callers detect that
// case with IsUnit, which zero fails.
TEVector3 Normalised(const TEVector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0.0f ? TEVector3{v.x / length, v.y / length, v.z / length} : TEVector3{0.0f, 0.0f, 0.0f};
}

TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// NaN components fail as well, since the comparison is then false. Directions made from infinite
// positions are rejected this way.
bool IsUnit(const TEVector3& v) { return std::fabs(v.x * v.x + v.y * v.y + v.z * v.z - 1.0f) <= kUnitTolerance; }

// The rotation whose axes are right, up and forward built on `up`; false
// when one of them is degenerate.
bool RotationFromForward(const TEVector3& forward, const TEVector3& up, TEQuaternion* out) {
  // With up (0,1,0) and forward (0,0,1) this gives right (1,0,0), and the next cross product gives
  // up (0,1,0) again. The order of the operands decides the handedness. When forward is parallel
  // to up, the product is zero and the check below fails.
  const TEVector3 right = Normalised(Cross(up, forward));
  const TEVector3 trueUp = Normalised(Cross(forward, right));
  if (!IsUnit(forward) || !IsUnit(right) || !IsUnit(trueUp)) return false;
  QuaternionFromAxes(forward, trueUp, out, right);
  return true;
}

// Does not clamp t itself; StepPose calls it only for a t strictly between 0 and 1.
TKZTransform Interpolated(const TKZTransform& a, const TKZTransform& b, float t) {
  TKZTransform out;
  out.position = {a.position.x + (b.position.x - a.position.x) * t, a.position.y + (b.position.y - a.position.y) * t,
                  a.position.z + (b.position.z - a.position.z) * t};
  QuaternionSlerp(a.rotation, b.rotation, &out.rotation, t);
  return out;
}

// One phase's step: the output pose and the fraction; answers the time
// left over.
int64_t StepPose(int64_t length, int64_t* remaining, int64_t elapsed, const TKZTransform& begin,
                 const TKZTransform& end, float leadIn, float leadOut, TKZTransform* out, float* fraction) {
  // A phase without length ends at once in its end pose and uses up no time, which also keeps the
  // division below away from zero.
  if (length <= 0) {
    *remaining = 0;
    *out = end;
    *fraction = 1.0f;
    return elapsed;
  }
  // Time exactly equal to what remains also finishes the phase, with nothing left over. With 300
  // remaining and 500 elapsed, the phase ends and 200 goes back to the caller for the next phase.
  if (elapsed >= *remaining) {
    const int64_t left = elapsed - *remaining;
    *remaining = 0;
    *out = end;
    *fraction = 1.0f;
    return left;
  }
  *remaining -= elapsed;
  // The fraction covers the whole phase, not just the part between the leads. With length 1000,
  // 750 remaining and 250 elapsed, 500 remain and f is 0.5.
  const float f = HoverActionsClamp01(1.0f - static_cast<float>(*remaining) / static_cast<float>(length));
  *fraction = f;
  // The pose rests at the begin before the lead-in and at the end after the lead-out. With leads
  // 0.2 and 0.7, an f of 0.5 gives t = 0.3 / 0.5 = 0.6. Equal leads leave no span to divide by, so
  // the pose jumps from begin to end at that point.
  if (f < leadIn) {
    *out = begin;
  } else if (f > leadOut || leadOut - leadIn <= 0.0f) {
    *out = end;
  } else {
    const float t = (f - leadIn) / (leadOut - leadIn);
    *out = t <= 0.0f ? begin : (t >= 1.0f ? end : Interpolated(begin, end, t));
  }
  // The phase is still running, so it has used all the elapsed time.
  return 0;
}

// Null for a missing resource or one of another class, so callers must test the result before
// reading settings from it.
TCHoverActionR* HoverOf(TActionResource* resource) {
  return resource && resource->IsKindOf(TCHoverAR::kClassId) ? static_cast<TCHoverActionR*>(resource) : nullptr;
}

TCFlightDashAR* DashOf(TActionResource* resource) {
  return resource && resource->IsKindOf(TCFlightDashAR::kClassId) ? static_cast<TCFlightDashAR*>(resource)
                                                                   : nullptr;
}

// A percentage pair's setter: the value clamped to 0-100, the other end
// moved so that lead-in <= lead-out.
void SetLeadPair(const TEPropertyAnswer& answer, TEPropertyRequest* request, const char* inName,
                 const char* outName, float* in, float* out) {
  // Must run after the property answer has written the new value. From a pair of 30 and 60,
  // setting the lead-in to 80 moves the lead-out to 80; setting the lead-out to 50 after that
  // pulls the lead-in down to 50. The end being edited wins, and NaN becomes 0.
  if (IsSettingNamed(answer, request, inName)) {
    *in = *in >= 0.0f ? (*in > 100.0f ? 100.0f : *in) : 0.0f;
    if (*out < *in) *out = *in;
  }
  if (IsSettingNamed(answer, request, outName)) {
    *out = *out >= 0.0f ? (*out > 100.0f ? 100.0f : *out) : 0.0f;
    if (*in > *out) *in = *out;
  }
}

}  // namespace

// The pose at the given position, facing along the way from the source to it, pitch included. When
// there is no usable direction (same place, straight up or down, or an infinite position) the
// source's rotation stays.
TKZTransform FacingPose(const TEVector3& position, const TKZTransform& source) {
  TKZTransform pose{position, source.rotation};
  const TEVector3 forward =
      Normalised({position.x - source.position.x, position.y - source.position.y, position.z - source.position.z});
  TEQuaternion rotation;
  if (RotationFromForward(forward, {0.0f, 1.0f, 0.0f}, &rotation)) pose.rotation = rotation;
  return pose;
}

// Tries world up first. The fallback is returned only when the direction itself is unusable, such
// as zero.
TEQuaternion LookRotation(const TEVector3& direction, const TEQuaternion& fallback) {
  const TEVector3 forward = Normalised(direction);
  TEQuaternion rotation;
  if (RotationFromForward(forward, {0.0f, 1.0f, 0.0f}, &rotation)) return rotation;
  // A vertical direction is parallel to world up, so a random horizontal axis serves as up
  // instead. The roll is therefore not repeatable between calls with the same vertical direction.
  TEVector2 axis;
  RandomDirection2D(&axis);
  if (RotationFromForward(forward, {axis.x, 0.0f, axis.y}, &rotation)) return rotation;
  return fallback;
}

// ---------------------------------------------------------------------------
// Hover resource.

void TCHoverActionR::SerializeFields(TEStorageStream* stream) {
  // The base class's fields go first, and each field here has its own number from 20 to 32. A new
  // field needs a number not yet in use.
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&takeOffAnimation, this, 20);
  stream->SerializeEmbedded(&hoverAnimation, this, 21);
  stream->SerializeEmbedded(&landAnimation, this, 22);
  stream->SerializeEmbedded(&takeOffMultimedia, this, 23);
  stream->SerializeEmbedded(&hoverMultimedia, this, 24);
  stream->SerializeEmbedded(&landMultimedia, this, 25);
  stream->SerializeIntDefault(hoverMode, 1, 26);
  stream->SerializeFloatDefault(directionSyncDuration, 0.5f, 27);
  stream->SerializeFloatDefault(takeOffLeadIn, 0.0f, 28);
  stream->SerializeFloatDefault(takeOffLeadOut, 100.0f, 29);
  stream->SerializeFloatDefault(landLeadIn, 0.0f, 30);
  stream->SerializeFloatDefault(landLeadOut, 100.0f, 31);
  stream->SerializeFloatDefault(targetLockRotateDuration, 0.4f, 32);
}

void TCHoverActionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Hover Mode", "A classifcation of the hover animations.", 0x466022, &hoverMode);
  answer.Member("Take-Off Animation",
                "The animation that is played during the take-off (the length of the animation determines how long it "
                "will take to attain the hover height).",
                0x400203, &takeOffAnimation);
  answer.Member("Hover Animation", "The animation that is being displayed while hovering.", 0x400203, &hoverAnimation);
  answer.Member("Land Animation",
                "The animation that is played while landing (the length of the animation determines how long it will "
                "take to attain the hover height).",
                0x400203, &landAnimation);
  answer.Member("Take-Off Multimedia", "Multimedia that is played while the entity is taking-off.", 0x460753,
                &takeOffMultimedia);
  answer.Member("Hover Multimedia", "Multimedia that is played while the entity is hovering.", 0x460753,
                &hoverMultimedia);
  answer.Member("Land Multimedia", "Multimedia that is played while the entity is landing.", 0x460753,
                &landMultimedia);
  constexpr const char* kSync = "Hover Direction Sync Duration (>= 0.0) (s)";
  constexpr const char* kLock = "Hover Target Lock Rotate Duration (>= 0.0) (s)";
  answer.Float(kSync, "How long it takes to rotate into the hover movement direction when hovering.",
               &directionSyncDuration);
  // Written as a negated comparison so that NaN, like a negative value, becomes 0. It applies only
  // when this very setting was named in the request.
  if (IsSettingNamed(answer, request, kSync) && !(directionSyncDuration >= 0.0f)) directionSyncDuration = 0.0f;
  answer.Float(kLock, "How long it takes to rotate towards the locked target when hovering.",
               &targetLockRotateDuration);
  if (IsSettingNamed(answer, request, kLock) && !(targetLockRotateDuration >= 0.0f)) targetLockRotateDuration = 0.0f;
  constexpr const char* kTakeOffIn = "Take-Off Lead-in (%)";
  constexpr const char* kTakeOffOut = "Take-Off Lead-out (%)";
  constexpr const char* kLandIn = "Land Lead-in (%)";
  constexpr const char* kLandOut = "Land Lead-out (%)";
  answer.Float(kTakeOffIn, "At what point during the take-off animation the entity should actually physically start "
                           "moving.",
               &takeOffLeadIn);
  answer.Float(kTakeOffOut, "At what point during the take-off animation that the entity should physically stop "
                            "moving.",
               &takeOffLeadOut);
  answer.Float(kLandIn, "", &landLeadIn);
  answer.Float(kLandOut, "", &landLeadOut);
  // Runs after all four percentages have been answered, because it corrects the values just
  // written and may move the other end of the pair.
  SetLeadPair(answer, request, kTakeOffIn, kTakeOffOut, &takeOffLeadIn, &takeOffLeadOut);
  SetLeadPair(answer, request, kLandIn, kLandOut, &landLeadIn, &landLeadOut);
}

void TCHoverActionR::CreateActionEntity(TERef& out) { MakeAction<TCHoverAE>(out); }

// Without a resource table only the base class's links are resolved. Each animation attached here
// is detached in ReleaseLinks, so a new animation field has to be added to both.
void TCHoverActionR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  takeOffAnimation.AttachAnimation(newOwner, table);
  hoverAnimation.AttachAnimation(newOwner, table);
  landAnimation.AttachAnimation(newOwner, table);
}

void TCHoverActionR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  takeOffAnimation.DetachAnimation();
  hoverAnimation.DetachAnimation();
  landAnimation.DetachAnimation();
}

void TCHoverActionR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  names->Add("Take-Off", 0);
  names->Add("Hover", 1);
  names->Add("Land", 2);
}

// ---------------------------------------------------------------------------
// Hover.

void InitHoverRequest(TCHoverRequest* request) {
  // Defaults for a request that neither takes off nor lands. The hover start is read only when
  // take-off is set; otherwise Init uses the owner's own position.
  request->takeOff = 0;
  request->keepOrientation = 0;
  request->hoverStart = kInfinity;
  request->hoverDuration = 0;
  request->hoverEnd = kInfinity;
  request->lockTarget.ReleaseRef();
  request->landingKind = 0;
  request->landPosition = kInfinity;
  request->landNode = TKZNode{};
  request->landOrientation = kIdentity;
  request->alternativeLandStart = 0;
}

TCHoverActionR* TCHoverAE::Hover() const { return HoverOf(resource); }

// Refuses with -1 when the record or the request inside it is missing; otherwise the answer is
// Init's.
int32_t TCHoverAE::FillRequest(const TCActionRequest& request) {
  const auto* fill = RequestRecord<TCHoverFill>(request, kActionRequestHover);
  if (!fill || !fill->request) return -1;
  return Init(*fill->request, fill->character, fill->ticket);
}

// Copies the request into the action and adds up the total length. Any failure returns a negative
// value, possibly after some fields have been written, so the action should be started only after
// 0.
int32_t TCHoverAE::Init(const TCHoverRequest& request, TCharacterE* owner, TCActionTicket* ticket) {
  // Cleared before any check, so that a refused request leaves the ticket with no action and
  // length 0.
  if (ticket) {
    ticket->action.ReleaseRef();
    ticket->length = 0;
  }
  TCHoverActionR* hover = Hover();
  if (!owner || !hover) return -1;
  totalLength = 0;
  takeOff = request.takeOff;
  keepOrientation = request.keepOrientation;
  if (takeOff) {
    const int64_t length = creature::LinkLength(hover->takeOffAnimation);
    // Only a negative length means a missing animation. A length of 0 is accepted and makes the
    // phase pass at once.
    if (length < 0) {
      creature::ReportMissingAnimation(owner, " Hover action is missing animation for: ", "take-off");
      return -1;
    }
    totalLength += length;
    hoverStart = request.hoverStart;
  } else {
    // Without a take-off the hover begins where the owner is now, whatever start the request
    // holds.
    hoverStart = owner->GetWorldTransform().position;
  }
  landingKind = request.landingKind;
  // Kinds 2 and 3 both land and need the animation. Kind 2 takes the position from the request,
  // kind 3 looks it up from a node; any other kind ends with the hover.
  if (landingKind == 2 || landingKind == 3) {
    const int64_t length = creature::LinkLength(hover->landAnimation);
    if (length < 0) {
      creature::ReportMissingAnimation(owner, " Hover action is missing animation for: ", "landing");
      return -1;
    }
    if (landingKind == 2) {
      landPosition = request.landPosition;
    } else {
      // A node on layer -1 is refused before the world is asked for its position.
      if (request.landNode.layer == -1) return -1;
      landNode = request.landNode;
      TKZWorld* world = owner->GetEntityWorld();
      if (!world) return -1;
      // The position is looked up once, here, and the landing later flies to this stored copy. A
      // failed lookup is written to the debug log and its own code is passed back.
      const int32_t got = world->GetNodeManagerObject().GetNodePosition(landNode, &landPosition);
      if (got < 0) {
        char text[96];
        std::snprintf(text, sizeof text, "Invalid node specified for hover land location: [%d,%d,%d]!", landNode.x,
                      landNode.z, landNode.layer);
        DebugWrite(1, text);
        return got;
      }
    }
    totalLength += length;
  }
  hoverEnd = request.hoverEnd;
  hoverDuration = request.hoverDuration;
  // Phases that are not used add nothing. A take-off of 800, a hover of 3000 and a landing of 700
  // make 4500.
  totalLength += hoverDuration;
  lockTarget = request.lockTarget;
  landOrientation = request.landOrientation;
  alternativeLandStart = request.alternativeLandStart;
  // Landing kind 0 has no land target: it ends with the hover as kind 1.
  noLanding = landingKind != 2 && landingKind != 3;
  // Filled in last, once nothing can fail any more, so a ticket with an action always carries the
  // full length.
  if (ticket) {
    ticket->action = this;
    ticket->length = totalLength;
  }
  return 0;
}

// Builds the poses the phases move between, then enters the take-off. Init must have run before,
// because it supplies the positions used here.
int32_t TCHoverAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0 || !character) {
    runningFlags &= ~kActionSucceeded;
    return started < 0 ? started : -1;
  }
  // EnterPhase ignores a change to the current phase, so the phase has to be idle for the take-off
  // to be entered, and leaving idle has no clean-up to do.
  phase = kIdle;
  startPose = character->GetWorldTransform();
  runningFlags |= kActionSucceeded;
  // Read when the take-off phase is entered, so it must be set before EnterPhase below.
  deferredPlacement = character->snapState != 0 ? 1 : 0;
  // Either the present rotation is kept or the character turns towards the hover start. If it
  // already stands there, FacingPose finds no direction and keeps the rotation too.
  hoverStartPose = keepOrientation ? TKZTransform{hoverStart, startPose.rotation} : FacingPose(hoverStart, startPose);
  // Built from the hover start pose, so that one must be ready first. A hover on the spot keeps
  // the start's rotation.
  hoverEndPose = FacingPose(hoverEnd, hoverStartPose);
  if (!noLanding) landPose = {landPosition, landOrientation};
  EnterPhase(kTakeOff);
  return 0;
}

// Ends the media and animation of the phase being left, so it must run while `phase` still holds
// the old value. Only leaving the landing settles the character on its node.
void TCHoverAE::LeavePhase() {
  if (phase != kTakeOff && phase != kHover && phase != kLanding) return;
  SetPrimaryMultimedia(nullptr, 0);
  creature::FadeActionTrackOut(this, kHoverActionsTrackFade);
  if (phase == kLanding) SettleOnNode();
}

// Turns a duration into a window of phase fractions, for StepPhase to compare with. At the
// beginning of a phase of 2000000 microseconds, 0.5 seconds gives a window from 0 to 0.25; a turn
// of 3 seconds is cut off at the end of the phase, at 1. The phase length and remaining time must
// be set before the call.
void TCHoverAE::StartSync(float seconds, const TEQuaternion& target) {
  const int64_t elapsedInPhase = phaseLength - phaseRemaining;
  int64_t end = AddMicrosecondsSaturated(elapsedInPhase, MicrosecondsFromSeconds(seconds));
  if (end > phaseLength) end = phaseLength;
  if (phaseLength <= 0) {
    // A window without width makes StepPhase take the target rotation at once.
    syncStartFraction = syncEndFraction = 1.0f;
  } else {
    syncStartFraction = HoverActionsClamp01(static_cast<float>(elapsedInPhase) / static_cast<float>(phaseLength));
    syncEndFraction = HoverActionsClamp01(static_cast<float>(end) / static_cast<float>(phaseLength));
  }
  syncStart = character->GetWorldTransform().rotation;
  syncTarget = target;
  syncActive = 1;
}

// Closes the old phase and sets up the new one. Each phase begins with length 0 and gets a real
// length only if it has something to play, so an unused phase is passed over by Update without
// using time.
void TCHoverAE::EnterPhase(int32_t next) {
  if (next == phase) return;
  LeavePhase();
  phase = next;
  TCHoverActionR* hover = Hover();
  switch (phase) {
    case kTakeOff:
      // Start always enters this phase, so this happens for a hover without a take-off too. The
      // land node is handed over only when there is a landing.
      OccupyNode(deferredPlacement != 0, noLanding ? nullptr : &landNode);
      phaseLength = phaseRemaining = 0;
      if (takeOff && hover) {
        PlayAnimation(&hover->takeOffAnimation, 0.0f, 0.0f);
        SetPrimaryMultimedia(&hover->takeOffMultimedia, 0);
        phaseLength = phaseRemaining = creature::LinkLength(hover->takeOffAnimation);
      }
      break;
    case kHover:
      phaseLength = phaseRemaining = 0;
      if (hoverDuration > 0 && hover) {
        PlayBlendedAnimation(&hover->hoverAnimation, 0.0f, 0.0f, false);
        SetPrimaryMultimedia(&hover->hoverMultimedia, 0);
        phaseLength = phaseRemaining = hoverDuration;
        // The turn aims at the locked entity if there is one, otherwise at the direction of
        // travel. The latter also serves when the two stand at the same place.
        TEQuaternion target = hoverEndPose.rotation;
        if (auto* locked = lockTarget.As<TKZLocalEntity>()) {
          const TEVector3& from = character->GetWorldTransform().position;
          const TEVector3& to = locked->GetWorldTransform().position;
          target = LookRotation({to.x - from.x, to.y - from.y, to.z - from.z}, hoverEndPose.rotation);
        }
        StartSync(hover->directionSyncDuration, target);
      }
      break;
    case kLanding:
      phaseLength = phaseRemaining = 0;
      if (!noLanding && hover) {
        if (alternativeLandStart)
          PlayAnimationWithMotion(&hover->landAnimation, 0.0f, 0.0f, false);
        else
          PlayAnimation(&hover->landAnimation, 0.0f, 0.0f);
        SetPrimaryMultimedia(&hover->landMultimedia, 0);
        phaseLength = phaseRemaining = creature::LinkLength(hover->landAnimation);
        // Taken from where the character really is, not from the hover end pose, so that a turn
        // towards a locked target carries over into the landing without a jump.
        landingStartPose = character->GetWorldTransform();
      }
      break;
    case kDone:
      // The stop request makes Update return false; the success flag marks a hover that ran
      // through all its phases.
      runningFlags |= kActionStopRequested | kActionSucceeded;
      break;
    default:
      runningFlags &= ~kActionSucceeded;
      runningFlags |= kActionStopRequested;
      break;
  }
}

// Moves the character within the current phase and returns the time it did not need. An unused
// take-off or landing leaves the character where it is and gives back all the time.
int64_t TCHoverAE::StepPhase(int64_t elapsed) {
  TCHoverActionR* hover = Hover();
  TKZTransform pose;
  float fraction = 0.0f;
  switch (phase) {
    case kTakeOff: {
      if (!takeOff || !hover) {
        phaseRemaining = 0;
        return elapsed;
      }
      // The leads are stored as percentages and StepPose wants fractions, so 25 becomes 0.25.
      const int64_t left = StepPose(phaseLength, &phaseRemaining, elapsed, startPose, hoverStartPose,
                                    hover->takeOffLeadIn * 0.01f, hover->takeOffLeadOut * 0.01f, &pose, &fraction);
      character->SetWorldTransform(pose, true);
      return left;
    }
    case kHover: {
      if (auto* locked = lockTarget.As<TKZLocalEntity>()) {
        TLifeTrackerE* life = locked->IsKindOf(TLocalEntity::kClassId)
                                  ? static_cast<TLocalEntity*>(locked)->GetLifeTracker()
                                  : nullptr;
        // The target is followed only while it has life left. After that the last rotation aimed
        // at it stays the goal.
        if (life && life->life > 0.0f) {
          const TEVector3& from = character->GetWorldTransform().position;
          const TEVector3& to = locked->GetWorldTransform().position;
          syncTarget = LookRotation({to.x - from.x, to.y - from.y, to.z - from.z}, hoverEndPose.rotation);
        }
      }
      const int64_t left =
          StepPose(phaseLength, &phaseRemaining, elapsed, hoverStartPose, hoverEndPose, 0.0f, 1.0f, &pose, &fraction);
      // Position and rotation are both set anew from here on, so only the fraction and the
      // leftover time of StepPose count in this phase.
      pose.position = {hoverStartPose.position.x + (hoverEndPose.position.x - hoverStartPose.position.x) * fraction,
                       hoverStartPose.position.y + (hoverEndPose.position.y - hoverStartPose.position.y) * fraction,
                       hoverStartPose.position.z + (hoverEndPose.position.z - hoverStartPose.position.z) * fraction};
      if (syncActive) {
        const float span = syncEndFraction - syncStartFraction;
        // The progress within the turn's window: with a window from 0 to 0.25, a fraction of 0.1
        // gives 0.4. Once the window is past, the rotation equals the target's exactly, so a
        // living locked target is faced directly for the rest of the hover.
        const float c = span > 0.0f ? (fraction - syncStartFraction) / span : 1.0f;
        if (span <= 0.0f || c >= 1.0f)
          pose.rotation = syncTarget;
        else
          QuaternionSlerp(syncStart, syncTarget, &pose.rotation, c < 0.0f ? 0.0f : c);
      } else {
        pose.rotation = hoverEndPose.rotation;
      }
      character->SetWorldTransform(pose, true);
      return left;
    }
    case kLanding: {
      if (noLanding || !hover) {
        phaseRemaining = 0;
        return elapsed;
      }
      const int64_t left = StepPose(phaseLength, &phaseRemaining, elapsed, landingStartPose, landPose,
                                    hover->landLeadIn * 0.01f, hover->landLeadOut * 0.01f, &pose, &fraction);
      character->SetWorldTransform(pose, true);
      return left;
    }
    default:
      return 0;
  }
}

bool TCHoverAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!character) return false;
  int64_t left = *elapsed;
  // One update may cross several phases: with 500 elapsed and 300 left of the take-off, 200 go
  // into the hover. An elapsed time of 0 changes nothing, not even for a phase without length.
  while (left > 0 && phase != kDone && phase >= kTakeOff && phase <= kLanding) {
    left = StepPhase(left);
    // Relies on the phase values following one another from take-off to done. A phase that ends
    // exactly with the elapsed time still hands over here, and the next one first moves at the
    // following update.
    if (phaseRemaining <= 0) EnterPhase(phase + 1);
  }
  return phase != kDone && !(runningFlags & kActionStopRequested);
}

// Puts every run-time field back to its idle value and lets go of the locked target, so nothing of
// one hover reaches the next.
void TCHoverAE::Reset() {
  phase = kIdle;
  totalLength = 0;
  takeOff = keepOrientation = 0;
  phaseLength = phaseRemaining = 0;
  const TKZTransform identity{{0.0f, 0.0f, 0.0f}, kIdentity};
  startPose = hoverStartPose = hoverEndPose = landingStartPose = landPose = identity;
  hoverStart = hoverEnd = landPosition = kInfinity;
  hoverDuration = 0;
  lockTarget.ReleaseRef();
  landingKind = 0;
  landNode = TKZNode{};
  landOrientation = kIdentity;
  alternativeLandStart = deferredPlacement = noLanding = syncActive = 0;
  syncStart = syncTarget = kIdentity;
  syncStartFraction = syncEndFraction = 0.0f;
}

// Media and animation are ended before the state is cleared, and the base class's stop comes last.
void TCHoverAE::Stop(const int64_t* now) {
  SetPrimaryMultimedia(nullptr, 0);
  creature::FadeActionTrackOut(this, kHoverActionsTrackFade);
  Reset();
  TCActionE::Stop(now);
}

// ---------------------------------------------------------------------------
// Flight dash.

void TCFlightDashAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&normalAnimation, this, 20);
  stream->SerializeEmbedded(&normalMultimedia, this, 21);
  stream->SerializeFloatDefault(inFlightRotateDuration, 0.5f, 22);
  stream->SerializeFloatDefault(landRotateDuration, 0.5f, 23);
  stream->SerializeEmbedded(&carryingAnimation, this, 24);
  stream->SerializeEmbedded(&carryingMultimedia, this, 25);
}

void TCFlightDashAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Normal Flight Animation", "The animation that is played during normal flight (looped).", 0x400203,
                &normalAnimation);
  answer.Member("Normal Flight Multimedia", "Multimedia that is played while the entity is in normal flight.",
                0x460753, &normalMultimedia);
  answer.Member("Carrying Flight Animation",
                "The animation that is played during the flight while carrying an object (looped).", 0x400203,
                &carryingAnimation);
  answer.Member("Carrying Flight Multimedia",
                "Multimedia that is played while the entity is in flight and carrying an object.", 0x460753,
                &carryingMultimedia);
  constexpr const char* kInFlight = "In-flight Orientation Rotate Duration";
  constexpr const char* kLand = "Land Orientation Rotate Duration";
  answer.Float(kInFlight, "How long it will take to rotate the character into the in-flight forward orientation.",
               &inFlightRotateDuration);
  // Zero, negative and NaN all end up as 0, which makes the turn immediate.
  if (IsSettingNamed(answer, request, kInFlight) && !(inFlightRotateDuration > 0.0f)) inFlightRotateDuration = 0.0f;
  answer.Float(kLand,
               "How long it will take to rotate the character into the landing orientation at the end of the flight.",
               &landRotateDuration);
  if (IsSettingNamed(answer, request, kLand) && !(landRotateDuration > 0.0f)) landRotateDuration = 0.0f;
}

void TCFlightDashAR::CreateActionEntity(TERef& out) { MakeAction<TCFlightDashAE>(out); }

void TCFlightDashAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  normalAnimation.AttachAnimation(newOwner, table);
  carryingAnimation.AttachAnimation(newOwner, table);
}

void TCFlightDashAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  normalAnimation.DetachAnimation();
  carryingAnimation.DetachAnimation();
}

void TCFlightDashAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  names->Add("Normal Flight", 0);
  names->Add("Carrying Flight", 1);
}

int32_t TCFlightDashAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCFlightDashParameters>(request, kActionRequestFlightDash);
  if (!record) return -1;
  SetParameters(*record);
  return 0;
}

// The flag records that a target was given. Start refuses without it, and Stop clears it, so
// parameters serve for one run only.
void TCFlightDashAE::SetParameters(const TCFlightDashParameters& values) {
  parameters = values;
  targetSet = 1;
}

int32_t TCFlightDashAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0) {
    runningFlags &= ~kActionSucceeded;
    return started;
  }
  runningFlags |= kActionSucceeded;
  TCFlightDashAR* dash = DashOf(resource);
  // A dash whose target pose was never set would fly to the origin.
  if (!dash || !character || !targetSet) return -1;
  // A negative duration in the request means the resource's own setting. Zero is a real value and
  // is kept.
  if (parameters.inFlightRotateDuration < 0)
    parameters.inFlightRotateDuration = SpanMicroseconds(dash->inFlightRotateDuration);
  if (parameters.landRotateDuration < 0)
    parameters.landRotateDuration = SpanMicroseconds(dash->landRotateDuration);
  startPose = character->GetWorldTransform();
  const TEVector3& target = parameters.targetPosition;
  const TEVector3 direction = Normalised({target.x - startPose.position.x, target.y - startPose.position.y,
                                          target.z - startPose.position.z});
  // A character already at the target has no direction to fly in, so it keeps its present
  // rotation.
  inFlightRotation = IsUnit(direction) ? LookRotation(direction, startPose.rotation) : startPose.rotation;
  TKZAnimationLink* animation = nullptr;
  TMultimediaR* multimedia = nullptr;
  // Kind 0 flies with the normal animation and multimedia, kind 1 with the carrying ones; any
  // other kind is refused.
  if (parameters.flightKind == 0) {
    animation = &dash->normalAnimation;
    multimedia = &dash->normalMultimedia;
  } else if (parameters.flightKind == 1) {
    animation = &dash->carryingAnimation;
    multimedia = &dash->carryingMultimedia;
  } else {
    return -1;
  }
  if (creature::LinkLength(*animation) < 0) {
    creature::ReportMissingAnimation(character, " Flight dash action is missing animation for: ",
                                    parameters.flightKind == 0 ? "normal flight" : "carrying flight");
    return -1;
  }
  PlayBlendedAnimation(animation, 0.0f, 0.0f, false);
  SetPrimaryMultimedia(multimedia, 0);
  dashStart = *now;
  dashEnd = dashStart + parameters.flightDuration;
  int64_t rotating = 0;
  // Both turns must fit into the flight. In a flight of 1000, turns of 700 and 500 would overlap,
  // so each becomes 500; a sum too large for 64 bits is treated the same way.
  if (__builtin_add_overflow(parameters.inFlightRotateDuration, parameters.landRotateDuration, &rotating) ||
      rotating > parameters.flightDuration) {
    parameters.inFlightRotateDuration = parameters.flightDuration / 2;
    parameters.landRotateDuration = parameters.flightDuration / 2;
  }
  // The first turn counts from the start and the second back from the end. With a flight of 1000
  // and turns of 300 and 400, the character turns until 300, holds its heading, and turns again
  // from 600.
  inFlightRotationEnd = dashStart + parameters.inFlightRotateDuration;
  landRotationStart = dashEnd - parameters.landRotateDuration;
  return 0;
}

bool TCFlightDashAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!character) return false;
  // Progress comes from the clock, not from summed steps, so uneven updates do not build up an
  // error. A flight without duration counts as finished and avoids dividing by zero.
  const float x = dashEnd == dashStart
                      ? 1.0f
                      : HoverActionsClamp01(static_cast<float>(*now - dashStart) / static_cast<float>(dashEnd - dashStart));
  const TEVector3& a = startPose.position;
  const TEVector3& b = parameters.targetPosition;
  TKZTransform pose;
  pose.position = {a.x + (b.x - a.x) * x, a.y + (b.y - a.y) * x, a.z + (b.z - a.z) * x};
  if (x >= 1.0f) {
    // The last step writes the requested rotation itself, so the dash ends exactly in the target
    // pose.
    pose.rotation = parameters.targetRotation;
    character->SetWorldTransform(pose, true);
    runningFlags |= kActionSucceeded;
    return false;
  }
  // The second condition skips a turn of no duration, which would divide by zero; the flight
  // rotation then applies from the first update.
  if (*now <= inFlightRotationEnd && inFlightRotationEnd > dashStart) {
    const float t = HoverActionsClamp01(static_cast<float>(*now - dashStart) / static_cast<float>(inFlightRotationEnd - dashStart));
    QuaternionSlerp(startPose.rotation, inFlightRotation, &pose.rotation, t);
  } else if (*now >= landRotationStart && dashEnd > landRotationStart) {
    // With a flight of 1000 and a landing turn of 400, time 900 gives (900 - 600) / 400 = 0.75 of
    // the way to the target rotation.
    const float t = HoverActionsClamp01(static_cast<float>(*now - landRotationStart) / static_cast<float>(dashEnd - landRotationStart));
    QuaternionSlerp(inFlightRotation, parameters.targetRotation, &pose.rotation, t);
  } else {
    pose.rotation = inFlightRotation;
  }
  character->SetWorldTransform(pose, true);
  return true;
}

// Fades out the media and animation first, then clears the parameters and times, and stops the
// base class last.
void TCFlightDashAE::Stop(const int64_t* now) {
  SetPrimaryMultimedia(nullptr, 0);
  creature::FadeActionTrackOut(this, kHoverActionsTrackFade);
  parameters = TCFlightDashParameters{};
  targetSet = 0;
  startPose = TKZTransform{{0.0f, 0.0f, 0.0f}, kIdentity};
  inFlightRotation = kIdentity;
  dashStart = dashEnd = inFlightRotationEnd = landRotationStart = 0;
  TCActionE::Stop(now);
}
