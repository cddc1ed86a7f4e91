/*
 * Turns a jump resource and a move request into a timed flight along an arc, and gives the
 * resource its storage, properties and animation links. Setup checks the request and fixes arc
 * height, rates and duration, so it has to succeed before Start. Update then moves one progress
 * value through the phases: 0 to 1 is the crouch, 1 to 2 the flight, 2 to 3 the landing, and
 * kEndMarker the end. The Enter methods switch animation and multimedia at the borders, and
 * PlaceInFlight writes the transform in between. Stop ends multimedia and the tumble rotation and
 * may fire a landing event.
 */
#include "game/Actions/Movement/JumpActions.h"

#include <cmath>
#include <cstring>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Core/CharacterQueries.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Settings/System/CharacterSettings.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

constexpr float kPiValue = 3.14159265f;
// Microseconds, so 0.2 s. Used at take-off, at the end and on an interruption; the landing fades
// by the resource's own fade-out instead.
constexpr int64_t kJumpActionsTrackFade = 200000;

// Seconds in microseconds, kept within about 30 years either way (not a
// number: 0) so that no conversion or sum overflows.
int64_t JumpActionsMicros(double seconds) {
  const double us = seconds * 1000000.0;
  // Only not-a-number differs from itself. It has to go first, because it would pass both range
  // tests below and reach an integer conversion with no defined result.
  if (!(us == us)) return 0;
  return static_cast<int64_t>(us < -1e15 ? -1e15 : (us > 1e15 ? 1e15 : us));
}

// Null when the link has no resource or one of another kind, so callers test a single pointer. The
// const_cast only serves to call GetResource from const code.
TREAnimationResource* AnimationOf(const TREAnimationLink& link) {
  TEResource* target = const_cast<TREAnimationLink&>(link).GetResource();
  return target && target->IsKindOf(TREAnimationResource::kClassId) ? static_cast<TREAnimationResource*>(target)
                                                                    : nullptr;
}

TEVector3 Sub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Length(const TEVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Looks along the horizontal part of the direction with y up.
bool FaceAlongFlat(const TEVector3& direction, TEQuaternion* out) {
  const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  // Written as a negated test so that not-a-number is refused along with zero. A vertical
  // direction has no horizontal part and ends here, with the output untouched.
  if (!(length > 0.0f)) return false;
  const TEVector3 forward = {direction.x / length, 0.0f, direction.z / length};
  const TEVector3 up = {0.0f, 1.0f, 0.0f};
  return QuaternionFromForwardUp(&up, forward, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// The arc range and the resource.

void TCJAJumpArcR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloat(minimum, 20);
  stream->SerializeFloat(maximum, 21);
}

// The setters keep minimum <= maximum by moving the other end along: with a range of 0.2 to 0.5, a
// minimum of 0.8 gives 0.8 to 0.8, and a maximum of 0.1 gives 0.1 to 0.1.
void TCJAJumpArcR::SetMinimum(float value) {
  minimum = value;
  if (maximum < minimum) maximum = minimum;
}

void TCJAJumpArcR::SetMaximum(float value) {
  maximum = value < 0.0f ? 0.0f : value;
  if (minimum > maximum) minimum = maximum;
}

void TCJAJumpArcR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The answer works on a copy, and the setter runs only when this very property is being set.
  // Handing out the member itself would let a new value get past the rule that ties the two ends
  // together.
  float staged = minimum;
  answer.Float("Min. Arc Scale (>= 0.0)",
               "The minimum jump arc scale factor. This factor will simply be multiplied by the  total jump distance "
               "in order to obtain the jump height.",
               &staged);
  if (IsSettingNamed(answer, request, "Min. Arc Scale (>= 0.0)")) SetMinimum(staged);
  // Read after the minimum was handled, so it already holds a maximum that SetMinimum may have
  // raised.
  staged = maximum;
  answer.Float("Max. Arc Scale (>= 0.0)",
               "The maximum jump arc scale factor. This factor will simply be multiplied by the  total jump distance "
               "in order to obtain the jump height.",
               &staged);
  if (IsSettingNamed(answer, request, "Max. Arc Scale (>= 0.0)")) SetMaximum(staged);
}

// Each member goes with its own number. The run has gaps at 24, 26 and 42 and does not follow the
// order of the properties, so the number of a new field cannot be found by counting lines.
void TCJumpAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&anticipateAnimation, this, 20);
  stream->SerializeEmbedded(&actionAnimation, this, 21);
  stream->SerializeEmbedded(&forwardAnimation, this, 22);
  stream->SerializeEmbedded(&landAnimation, this, 23);
  stream->SerializeEmbedded(&backwardAnimation, this, 25);
  stream->SerializeEmbedded(&anticipateMultimedia, this, 27);
  stream->SerializeEmbedded(&actionMultimedia, this, 28);
  stream->SerializeEmbedded(&forwardMultimedia, this, 29);
  stream->SerializeEmbedded(&backwardMultimedia, this, 30);
  stream->SerializeEmbedded(&landMultimedia, this, 31);
  stream->SerializeEmbedded(&horizontalArc, this, 32);
  stream->SerializeEmbedded(&verticalArc, this, 33);
  stream->SerializeFloat(horizontalSpeedScale, 34);
  stream->SerializeFloat(verticalSpeedScale, 35);
  stream->SerializeFloat(anticipateDistance, 36);
  stream->SerializeEnum(&contextType, 4, 37);
  stream->SerializeFloat(selectionWeight, 38);
  stream->SerializeEmbedded(&tumbleAnimation, this, 39);
  stream->SerializeEmbedded(&tumbleMultimedia, this, 40);
  stream->SerializeFloat(tumbleRotationSpeed, 41);
  stream->SerializeFloat(suppressLandSpeed, 43);
  stream->SerializeFloat(jumpHeight, 44);
  stream->SerializeFloat(waterDipDistance, 45);
  stream->SerializeEmbedded(&splashMultimedia, this, 46);
  stream->SerializeBool(forcedOrientation, 47);
  stream->SerializeBool(motionBoneLanding, 48);
  stream->SerializeBool(motionBoneAnticipation, 49);
  stream->SerializeFloat(jumpFadeIn, 50);
  stream->SerializeFloat(jumpFadeOut, 51);
  stream->SerializeBool(alwaysAnticipate, 52);
  stream->SerializeBool(alwaysLand, 53);
}

void TCJumpAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  struct Held {
    const char* name;
    uint32_t type;
    const char* description;
    void* member;
  };
  // Embedded objects, listed apart from the plain values. They are split over two tables because
  // the two fade settings are answered between them.
  const Held held[] = {
      {"Anticipate Animation", 0x410801, "The animation that is shown as the entity is preparing to jump.",
       &anticipateAnimation},
      {"Anticipate Multimedia", 0x460753, "The multimedia that is shown as the entity is preparing to jump.",
       &anticipateMultimedia},
      {"Jump Action Animation", 0x410801,
       "A jump animation combined with an action (for example: jump into something).", &actionAnimation},
      {"Jump Action Multimedia", 0x460753, "The multimedia that is played during the jump action animation.",
       &actionMultimedia},
      {"Jump Forward Animation", 0x410801, "The animation that is played while the character is jumping forwards.",
       &forwardAnimation},
      {"JumpForward Multimedia", 0x460753, "The multimedia that is played during the forward jump.",
       &forwardMultimedia},
      {"Jump Backward Animation", 0x410801, "The animation that is played while the character is jumping backwards.",
       &backwardAnimation},
      {"Jump Backward Multimedia", 0x460753, "The multimedia that is played while the character is jumping bckwards.",
       &backwardMultimedia},
  };
  // A request that sets one of these names is passed over, so the embedded object is offered for
  // reading but not replaced from here.
  for (const Held& h : held)
    if (!IsSettingNamed(answer, request, h.name)) answer.Member(h.name, h.description, h.type, h.member);
  answer.Float("Jump Animation Fade-In (>= 0.0) (s)", "The jump animation fade-in duration.", &jumpFadeIn);
  answer.Float("Jump Animation Fade-Out (>= 0.0) (s)", "The jump animation fade-out duration.", &jumpFadeOut);
  const Held later[] = {
      {"Land Animation", 0x410801, "The animation that is played when the character is landing.", &landAnimation},
      {"Land Multimedia", 0x460753, "The multimedia that is played while the character us landing.", &landMultimedia},
      {"Splash Multimedia", 0x460753, "The multimedia that is played when the character lands in the water",
       &splashMultimedia},
      {"Tumble Animation", 0x410801, "The animation that is played when the character is dead or tumbling.",
       &tumbleAnimation},
      {"Tumble Multimedia", 0x460753, "The multimedia that is played when the character is dead or tumbling.",
       &tumbleMultimedia},
      {"Horizontal Jump Arc", 0x400203,
       "The jump arc for jumps with 45 degree angles or less towards a target (note: some behaviors will override "
       "and compute their own jump heights).",
       &horizontalArc},
      {"Vertical Jump Arc", 0x400203,
       "The jump arc for jumps with of more than 45 degree towards a target (note: some behaviors will override and "
       "compute their own jump heights).",
       &verticalArc},
  };
  for (const Held& h : later)
    if (!IsSettingNamed(answer, request, h.name)) answer.Member(h.name, h.description, h.type, h.member);
  const char* scale = "A scale factor that will be applied to the internally computed jump speed.";
  answer.Float("Horizontal Jump Speed Scale (> 0.0)", scale, &horizontalSpeedScale);
  answer.Float("Vertical Jump Speed Scale (> 0.0)", scale, &verticalSpeedScale);
  answer.Bool("Use Motion Bone For Anticipation",
              "If true then the montion bone will be used during the anticipation animation (this will effectively "
              "disable the 'anticipate forward move distance').",
              &motionBoneAnticipation);
  answer.Float("Anticipate Forward Move Distance (>= 0.0f) (m)",
               "How far to move forwards during the anticipation animation. Note: if a motion bone is used then this "
               "setting will be by-passed.",
               &anticipateDistance);
  answer.Float("Suppress Land Speed Threshold (>= 0.0) (m/s)",
               "If the character was moving with a speed above this threshold then no land animation will be shown.",
               &suppressLandSpeed);
  answer.Enum("Context Type", "The jump context type (characters will select jump actions based on their context).",
              0x4600b0, &contextType);
  answer.Float("Randomized Selection Weight (>= 0.0f)",
               "A weight factor that will be used when more than 1 actions match a given state.", &selectionWeight);
  answer.Float("Tumble Rotation Speed (>= 0.0) (radians / s)", "How fast the character should rotate when tumbling.",
               &tumbleRotationSpeed);
  answer.Float("Jump Height", "Height of the jump when used as part of the goal graph system", &jumpHeight);
  answer.Float("Water Dip Distance",
               "Distance the character lands under the water float height when landing in water (deep water walkers "
               "only)",
               &waterDipDistance);
  answer.Bool("Forced Orientation Interpolation",
              "If true then the orientation of the character will be interpolated during the jump between the start "
              "and end positions. This is mostly useful for walk-plane transitions and jumping to attach points.",
              &forcedOrientation);
  answer.Bool("Use Motion Bone For Landing", "Should we use the motion bone system for the land animation?",
              &motionBoneLanding);
  answer.Bool("Always Anticipate", "The character will always play anticipation animations if it can",
              &alwaysAnticipate);
  answer.Bool("Always Land", "The character will always play landing animations if it can", &alwaysLand);
}

void TCJumpAR::CreateActionEntity(TERef& out) {
  TCJumpAE* made = new TCJumpAE;
  if (!made) return;
  out.Adopt(made);
}

void TCJumpAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  // The same six links stand in ReleaseLinks. An animation link added to one list belongs in the
  // other too, or it would be attached without being detached.
  TREAnimationLink* links[] = {&anticipateAnimation, &actionAnimation,   &forwardAnimation,
                               &landAnimation,       &backwardAnimation, &tumbleAnimation};
  for (TREAnimationLink* link : links) link->Attach(newOwner, table, nullptr);
}

// Undoes ResolveLinks in reverse order: the links of this class first, then those of the base.
void TCJumpAR::ReleaseLinks() {
  TREAnimationLink* links[] = {&anticipateAnimation, &actionAnimation,   &forwardAnimation,
                               &landAnimation,       &backwardAnimation, &tumbleAnimation};
  for (TREAnimationLink* link : links) link->Detach();
  TCActionR::ReleaseLinks();
}

void TCJumpAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  const char* phases[] = {"Anticipation", "Jump Action", "Jump Forwards", "Jump Backwards",
                          "Jump Dieing",  "Landing",     "Splash"};
  // The number stored with a name is its position, 0 to 6, so a name put in the middle renumbers
  // those after it.
  int32_t index = 0;
  for (const char* name : phases) names->Add(name, index++);
}

bool TCJumpAR::MatchesQuery(const TCActionQuery& query) const {
  // The query's context pointer carries a small integer here, not an address; it is compared as a
  // number and must not be followed.
  return TCActionR::MatchesQuery(query) && reinterpret_cast<intptr_t>(query.context) == contextType;
}

// Kind 1 takes the horizontal scale and any other kind the vertical one. Zero, negative and
// non-finite settings count as 1, which keeps the flight rate from being zeroed or turned negative
// by a setting; Setup and Update both divide by that rate.
float TCJumpAR::SpeedScale(int32_t jumpKind) const {
  const float scale = jumpKind == 1 ? horizontalSpeedScale : verticalSpeedScale;
  return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

// Kinds 0, 1 and 2 are the action, forward and backward animations. Null means an empty link as
// well as an unknown kind, so Setup checks the range of the kind by itself.
TREAnimationResource* TCJumpAR::JumpAnimation(int32_t kind) const {
  switch (kind) {
    case 0:
      return AnimationOf(actionAnimation);
    case 1:
      return AnimationOf(forwardAnimation);
    case 2:
      return AnimationOf(backwardAnimation);
    default:
      return nullptr;
  }
}

int32_t JumpKindByAngle(const TEVector3& from, const TEVector3& to) {
  const TEVector3 d = Sub(to, from);
  const float length = Length(d);
  // Equal points have no angle; they count as kind 1.
  if (!(length > 0.0f)) return 1;
  // The angle between the direction and the vertical lies within pi/4 of
  // pi/2 exactly when the vertical part is at most the horizontal one.
  const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
  // For an offset of (3, 4, 4) the horizontal part is 5 and 4 <= 5 gives kind 1; (3, 6, 4) gives
  // kind 2. Exactly 45 degrees still counts as 1.
  return std::fabs(d.y) <= horizontal ? 1 : 2;
}

// ---------------------------------------------------------------------------
// The running jump.

TCJumpAR* TCJumpAE::Jump() const {
  return resource && resource->IsKindOf(TCJumpAR::kClassId) ? static_cast<TCJumpAR*>(resource) : nullptr;
}

// Reads the target afresh at each call, so a flight follows a target that moves. False means that
// there is no target any more, and the callers end or refuse the jump on it.
bool TCJumpAE::TargetPosition(TEVector3* out, TEQuaternion* rotation) {
  // Identity stands for a target without a rotation of its own. PlaceInFlight tests for exactly
  // these four numbers, so the default cannot be changed here alone.
  if (rotation) *rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  if (targetKind == kMoveTargetKindAttach) {
    float pose[7];
    if (attachTarget.kind == 2 && GetAttachTargetWorldPose(pose, attachTarget)) {
      *out = {pose[0], pose[1], pose[2]};
      if (rotation) *rotation = {pose[3], pose[4], pose[5], pose[6]};
      return true;
    }
    // Kind 2 is read by its world pose alone: when that read fails the point stays null and the
    // call returns false. Kind 1 goes through the request the character holds.
    const TAttachPoint* point = attachTarget.kind == 1 ? TargetAttachPoint() : nullptr;
    if (!point) return false;
    *out = point->position;
    if (rotation) *rotation = point->rotation;
    return true;
  }
  // Only nodes on walk-plane layers are looked up again; for lower layers the position worked out
  // in Setup stands. The lookup overwrites targetPosition before the offset is added, so repeated
  // calls do not pile the offset up.
  if (targetKind == kMoveTargetKindNode && targetNode.layer >= TKZNodeManager::kFirstWalkPlaneLayer) {
    TKZWorld* world = GetWorld();
    if (!world || world->GetNodeManagerObject().GetNodePosition(targetNode, &targetPosition) < 0) return false;
    targetPosition.y += nodeOffset;
  }
  *out = targetPosition;
  return true;
}

// Gives the point only while the target is still good: the host exists, is not a dead character or
// local entity, and the character's own tracker still has a request for that index on that host.
// Update calls this at each step to notice when one of these stops being true.
TAttachPoint* TCJumpAE::TargetAttachPoint() {
  auto* host = attachTarget.entity.As<TKZEntity>();
  if (!character || !host) return nullptr;
  if (host->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(host)->IsDead()
                                            : host->IsKindOf(TLocalEntity::kClassId) && static_cast<TLocalEntity*>(host)->IsDead())
    return nullptr;
  TAttachTrackerChildE* child = GetChildTracker(character);
  TATCELockInfo* request = child ? child->FindRequest(attachTarget.attachPointIndex) : nullptr;
  // The character's request must hold a point of this target.
  if (!request || request->parent.Get() != host) return nullptr;
  return child->GetAttachPoint(attachTarget.attachPointIndex);
}

// Members are filled in while the request is being checked, so a return of -1 can leave some of
// them already changed. The duration handed out stays 0 in that case.
int32_t TCJumpAE::Setup(const TCMoveRequest& request, TCharacterE* value, int64_t* outDuration) {
  if (outDuration) *outDuration = 0;
  TCJumpAR* jump = Jump();
  if (!value || request.targetKind == kMoveTargetKindNone || !jump) return -1;
  character = value;
  animationKind = request.animationKind;
  orientationMode = request.orientationMode;
  tumble = request.tumble;
  // The resource can force the crouch and the landing on, but both are only wishes at this point:
  // they are dropped further down when there is no animation for them.
  anticipate = jump->alwaysAnticipate || request.anticipate;
  land = jump->alwaysLand || request.land;
  // Overrides the mode the request asked for. Mode 3 reaches the default case in PlaceInFlight,
  // which turns gradually from the take-off rotation.
  if (jump->forcedOrientation) orientationMode = 3;
  targetKind = request.targetKind;
  attachTargetByte = targetKind == kMoveTargetKindAttach;
  if (targetKind == kMoveTargetKindAttach) {
    if (request.attachTarget.kind == 0) return -1;
    attachTarget.kind = request.attachTarget.kind;
    attachTarget.entity = request.attachTarget.entity;
    attachTarget.attachPointIndex = request.attachTarget.attachPointIndex;
    attachTarget.attached = request.attachTarget.attached;
    attachTarget.worldPose = request.attachTarget.worldPose;
  } else if (targetKind == kMoveTargetKindNode) {
    if (request.targetNode.layer == -1) return -1;
    targetNode = request.targetNode;
    nodeOffset = request.nodeOffset;
    TKZWorld* world = value->GetEntityWorld();
    if (!world || world->GetNodeManagerObject().GetNodePosition(targetNode, &targetPosition) < 0) return -1;
    targetPosition.y += nodeOffset;  // the node's up vector is y below the walk-plane layers
  } else {
    targetPosition = request.targetPosition;
  }
  // Mode 2 needs a target node, so it is refused while targetNode has no layer.
  if (orientationMode == 2 && targetNode.layer == -1) return -1;
  TEVector3 target;
  if (!TargetPosition(&target, nullptr)) return -1;
  const TEVector3 here = value->GetLayerTransform().position;
  const TEVector3 toTarget = Sub(target, here);
  // The fallback direction for WorkOutFlightFacing. A character already on the target gets +z; one
  // straight below it gets a zero vector, and then its rotation is simply kept.
  facing = Length(toTarget) > 0.0f ? TEVector3{toTarget.x, 0.0f, toTarget.z} : TEVector3{0.0f, 0.0f, 1.0f};

  jumpKind = request.jumpKind != 0 ? request.jumpKind : JumpKindByAngle(here, target);
  float low = 0.0f, high = 0.0f;
  switch (request.arcMode) {
    case 1: {
      if (jumpKind != 1 && jumpKind != 2) return -1;
      const TCJAJumpArcR& arc = jumpKind == 1 ? jump->horizontalArc : jump->verticalArc;
      // The arc scales apply to half the distance: for a target 10 m away and scales of 0.2 and
      // 0.4, half is 5 and the height lies between 1 m and 2 m.
      const float half = Length(toTarget) * 0.5f;
      low = half * arc.minimum;
      high = half * arc.maximum;
      break;
    }
    case 2:
      low = request.minimumHeight;
      high = request.maximumHeight;
      break;
    case 3:
      low = high = jump->jumpHeight;
      break;
    default:
      return -1;
  }
  // One draw per Setup, kept for the whole flight; equal ends, as in mode 3, leave nothing to
  // chance.
  arcHeight = low + RandomUnit() * (high - low);

  // Timing.
  startPosition = here;
  startNode = value->GetNode();
  const float reach = Length(toTarget) + arcHeight;
  // Progress per second, with the arc height counted as part of the way. A distance of 5 m and an
  // arc of 2 m give a reach of 7 and a rate of 1, so the flight takes 1 s; a speed scale of 2
  // halves that. The rate is not worked out again, so a target that moves changes the path but not
  // the flight time.
  flightRate = (reach == 0.0f ? 1.0f : 7.0f / reach) * jump->SpeedScale(jumpKind);
  const TREAnimationResource* crouch = AnimationOf(jump->anticipateAnimation);
  if (anticipate && crouch && crouch->duration > 0) {
    // A crouch animation of 500000 microseconds gives a rate of 2 per second, so progress gets
    // from 0 to 1 in exactly the length of the animation.
    anticipationRate = 1.0f / (static_cast<float>(crouch->duration) * 0.000001f);
  } else {
    // No usable animation, no crouch: Start then goes straight to the flight, and the zero rate is
    // never used as a divisor below.
    anticipate = 0;
    anticipationRate = 0.0f;
  }
  // This comes after the resource's wish to land always and so overrules it, both for a fast
  // character and for a resource without a landing animation.
  if (value->motion.currentSpeed >= jump->suppressLandSpeed || !AnimationOf(jump->landAnimation)) land = 0;
  if (animationKind < 0 || animationKind > 2) return -1;
  // Without the kind's animation the jump still flies its arc.
  const TREAnimationResource* flight = jump->JumpAnimation(animationKind);
  // Stretches the animation over the flight: a 2 s animation with a flight rate of 1 plays at
  // speed 2 and ends after 1 s, at touchdown.
  jumpAnimationSpeed = flight ? static_cast<float>(flight->duration) * 0.000001f * flightRate : 1.0f;
  double seconds = 1.0 / flightRate;
  if (anticipate) seconds += 1.0 / anticipationRate;
  // The 0.25 s here and the factor of 4 in Update's landing phase are the same quantity and have
  // to change together. A flight of 1 s with a crouch of 0.5 s and a landing adds up to 1750000
  // microseconds.
  if (land) seconds += 0.25;
  totalDuration = JumpActionsMicros(seconds);
  duration = totalDuration;
  if (outDuration) *outDuration = totalDuration;
  return 0;
}

// Records a jump that did not succeed. The success flag has to be taken away because Start sets it
// in advance.
void TCJumpAE::MarkStopped() {
  runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
  runningFlags |= kActionStopRequested;
}

int32_t TCJumpAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0) {
    runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
    return started;
  }
  if (character) {
    // Taken again because the character may have moved since Setup; Stop compares this start node
    // with the target node.
    startPosition = character->GetLayerTransform().position;
    startNode = character->GetNode();
  }
  runningFlags |= kActionSucceeded;
  phase = kNone;
  TEVector3 target;
  if (!TargetPosition(&target, nullptr)) return -1;
  if (!anticipate) {
    // Progress 1 is the border between crouch and flight, so a jump without a crouch begins there
    // and PlaceInFlight starts at the take-off point.
    progress = 1.0f;
    EnterFlight();
  } else {
    progress = 0.0f;
    EnterAnticipation();
  }
  return 0;
}

namespace {

int32_t StartOnActionTrack(TCharacterE* c, TREAnimationResource* animation, float speed, int64_t fadeIn,
                           int64_t fadeOut, bool motion) {
  if (!c || !animation) return -1;
  TCTrackStartParams params;
  params.animation = animation;
  params.fadeIn = fadeIn;
  params.fadeOut = fadeOut;
  // A speed of zero or less, or not a number, plays at normal speed.
  params.speed = speed > 0.0f ? speed : 1.0f;
  params.rootMotion = motion;
  // The call wants somewhere to put its timing, but the jump does not read it: phases end by
  // progress, whether or not an animation is playing.
  TREPlayTiming timing;
  return c->GetMixer()->StartTrackAnimation(TCActionE::kActionTrack, params, &timing);
}

void FadeActionTrack(TCActionE* action, TCharacterE* c, int64_t fade) {
  // Does nothing when no action track is playing, so callers need not check first.
  if (TRETrackAM* track = action->GetPlayingActionTrack()) c->GetMixer()->animationMixer.StopTrack(track, fade);
}

}  // namespace

void TCJumpAE::EnterAnticipation() {
  phase = kAnticipation;
  if (runningFlags & kActionStopRequested) {
    MarkStopped();
    return;
  }
  // The result is not looked at. If the animation does not start, the crouch still lasts its time
  // and the jump goes on.
  if (TCJumpAR* jump = Jump())
    StartOnActionTrack(character, AnimationOf(jump->anticipateAnimation), 1.0f, 100000, 0,
                       jump->motionBoneAnticipation);
}

void TCJumpAE::EnterFlight() {
  phase = kFlight;
  if (runningFlags & kActionStopRequested) {
    MarkStopped();
    return;
  }
  if (!character) return;
  // Kept apart from startPosition because the crouch may have moved the character, for example by
  // its motion bone. The arc has to begin where the character stands now, or it would jump back on
  // the first step.
  takeOffPosition = character->GetLayerTransform().position;
  takeOffRotation = character->GetLayerTransform().rotation;
  if (targetKind == kMoveTargetKindNode) OccupyNode(false, &targetNode);
  // The fade comes before the new animation is started on the same action track; afterwards it
  // could catch the new one instead of the crouch.
  FadeActionTrack(this, character, kJumpActionsTrackFade);
  TCJumpAR* jump = Jump();
  if (!jump) return;
  character->multimedia.StopMultimedia(&jump->anticipateMultimedia, 0);
  TREAnimationResource* spin = AnimationOf(jump->tumbleAnimation);
  // The tumble takes the place of the flight animation. Without a tumble animation even a dead
  // character flies with the animation of its kind and does not spin.
  if ((character->IsDead() || tumble) && spin) {
    StartOnActionTrack(character, spin, 1.0f, 0, 0, false);
    const TKZWorld* world = character->GetEntityWorld();
    tumbleRotating = 1;
    tumbleStart = world ? world->GetCurrentTime() : 0;
    return;
  }
  TREAnimationResource* flight = jump->JumpAnimation(animationKind);
  flewWithoutAnimation = flight ? 0 : 1;
  // When a landing follows, no fade-out is given here, because EnterLanding fades the track
  // itself.
  if (flight)
    StartOnActionTrack(character, flight, jumpAnimationSpeed, JumpActionsMicros(jump->jumpFadeIn),
                       land ? 0 : JumpActionsMicros(jump->jumpFadeOut), false);
}

void TCJumpAE::EnterLanding() {
  phase = kLanding;
  if (!character) return;
  TEVector3 target;
  TEQuaternion rotation;
  if (TargetPosition(&target, &rotation)) {
    // Flight steps are placed only while progress is below 2, so the last one stops short of the
    // target. This puts the character exactly on it and keeps the rotation the flight arrived at.
    const TEQuaternion kept = character->GetLayerTransform().rotation;
    character->SetLayerTransform(TKZTransform{target, kept});
  }
  TCJumpAR* jump = Jump();
  if (jump) {
    character->multimedia.StopMultimedia(&jump->actionMultimedia, 0);
    character->multimedia.StopMultimedia(&jump->forwardMultimedia, 0);
    character->multimedia.StopMultimedia(&jump->backwardMultimedia, 0);
    character->multimedia.StopMultimedia(&jump->tumbleMultimedia, 0);
    FadeActionTrack(this, character, JumpActionsMicros(jump->jumpFadeOut));
  }
  EndTumbleRotation();
  if ((runningFlags & kActionStopRequested) || character->IsDead()) {
    MarkStopped();
    return;
  }
  // Onto an entity's point with the attached flag: the character takes the
  // point it holds as it lands.
  if (TargetsAttachPoint() && attachTarget.attached && TargetAttachPoint()) {
    TAttachTrackerChildE* child = GetChildTracker(character);
    if (!child || !child->AttachRequest(attachTarget.attachPointIndex, true)) {
      MarkStopped();
      return;
    }
  }
  // Without a landing the marker ends the jump within the same Update: the phase loop breaks on
  // it, and the test after the loop returns false.
  if (land && jump)
    StartOnActionTrack(character, AnimationOf(jump->landAnimation), 1.0f, 100000, 250000, jump->motionBoneLanding);
  else
    progress = kEndMarker;
}

// The spin is written to the mixer's root rotation, not to the character's transform, and would
// stay there after the jump. Stop calls this as well, since a jump ended in mid-air does not pass
// through the landing.
void TCJumpAE::EndTumbleRotation() {
  tumbleRotating = 0;
  if (character) character->GetMixer()->rootRotation = TEQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
}

void TCJumpAE::DriveFlightMultimedia() {
  TCJumpAR* jump = Jump();
  if (!character || !jump) return;
  if (tumbleRotating) {
    const TKZWorld* world = character->GetEntityWorld();
    const int64_t now = world ? world->GetCurrentTime() : tumbleStart;
    // The angle comes from the time since take-off and is not summed up step by step: 0.5 s at 6
    // radians per second is 3 radians, whatever the step length. Without a world the time equals
    // the start and the angle is 0.
    QuaternionFromAxisAngle(&character->GetMixer()->rootRotation, TEVector3{1.0f, 0.0f, 0.0f},
                            static_cast<float>(now - tumbleStart) * 0.000001f * jump->tumbleRotationSpeed);
  }
  TCMultimediaE& multimedia = character->multimedia;
  multimedia.StopMultimedia(&jump->anticipateMultimedia, 0);
  const TRETrackAM* track = GetPlayingActionTrack();
  // The lists are driven by the time of the playing track, so without one there is nothing to
  // drive them by.
  if (!track) return;
  TMultimediaR* kinds[] = {&jump->actionMultimedia, &jump->forwardMultimedia, &jump->backwardMultimedia};
  // A dead character gets the tumble list together with the list of its animation kind; a living
  // one that tumbles gets only the latter.
  TMultimediaR* lists[2] = {character->IsDead() ? &jump->tumbleMultimedia : nullptr,
                            animationKind >= 0 && animationKind < 3 ? kinds[animationKind] : nullptr};
  for (TMultimediaR* list : lists) {
    if (!list) continue;
    multimedia.UpdateAnimationTriggers(list, track->GetLocalTime(), track->GetDuration(), 0);
    multimedia.DriveByTime(list);
  }
}

void TCJumpAE::EnterDone() {
  phase = kDone;
  if (character) {
    FadeActionTrack(this, character, kJumpActionsTrackFade);
    if (TCJumpAR* jump = Jump()) character->multimedia.StopMultimedia(&jump->landMultimedia, 0);
  }
  progress = kEndMarker;
}

bool TCJumpAE::PlaceInFlight() {
  TEVector3 target;
  TEQuaternion targetRotation;
  if (!character || !TargetPosition(&target, &targetRotation) || orientationMode < 0) return false;
  // Share of the flight done. Update calls this only with progress from 1 up to but not including
  // 2, so t runs from 0 to just under 1 and the sine is not negative.
  const float t = progress - 1.0f;
  const float s = std::sin(t * kPiValue);
  TKZTransform placed;
  placed.position = {takeOffPosition.x + (target.x - takeOffPosition.x) * t,
                     takeOffPosition.y + (target.y - takeOffPosition.y) * t,
                     takeOffPosition.z + (target.z - takeOffPosition.z) * t};
  // Zero at both ends and the full arc height in the middle, but rounder than a plain sine: at t =
  // 1/6 the sine is 0.5 and the factor is 1 / 1.5, about 0.67. As the sine does not go below 0
  // here, the divisor stays at 1 or more.
  placed.position.y += 2.0f * s / (1.0f + s) * arcHeight;
  const TEQuaternion& current = character->GetLayerTransform().rotation;
  const TEVector3 along = Sub(target, takeOffPosition);
  switch (orientationMode) {
    case 0:
      placed.rotation = current;
      break;
    case 1:
    case 2:
      placed.rotation = FlightFacing(along, current);
      break;
    default: {
      // Points and nodes come back with the identity rotation, so the turn goes toward the flight
      // direction instead. An attach point that happens to have the identity rotation is treated
      // the same way.
      const bool identity = targetRotation.x == 0.0f && targetRotation.y == 0.0f && targetRotation.z == 0.0f &&
                            targetRotation.w == 1.0f;
      // Blends from the fixed take-off rotation and not from the current one; with the current
      // one, each step would add to the turn already made.
      QuaternionSlerp(takeOffRotation, identity ? FlightFacing(along, current) : targetRotation, &placed.rotation, t);
      break;
    }
  }
  character->SetLayerTransform(placed);
  return true;
}

namespace {

// The facing along a new flight direction, kept with the direction it was
// worked out from. Out of line, so that the kept case runs without its
// set-up.
[[gnu::noinline]] const TEQuaternion& WorkOutFlightFacing(TCJumpAE* jump, const TEVector3& along,
                                                          const TEQuaternion& rotation) {
  TEQuaternion faced = rotation;
  if (FaceAlongFlat(along, &faced)) {
    jump->flightFacingKept = 1;
    jump->flightFacingAlong = along;
    jump->flightFacing = faced;
    return jump->flightFacing;
  }
  // For a vertical flight the result depends on the rotation passed in and not on the direction
  // alone, so it must not be reused for the next call with the same direction.
  jump->flightFacingKept = 0;
  if (!FaceAlongFlat(jump->facing, &faced)) faced = rotation;
  jump->flightFacing = faced;
  return jump->flightFacing;
}

}  // namespace

// The result refers to the jump's own flightFacing, which the next new direction overwrites; a
// caller that needs it for longer has to copy it.
const TEQuaternion& TCJumpAE::FlightFacing(const TEVector3& along, const TEQuaternion& rotation) {
  // The direction only changes when a moving target moves, so the facing is
  // worked out once per direction rather than on every step, and handed out
  // from where it is kept.
  if (flightFacingKept && along.x == flightFacingAlong.x && along.y == flightFacingAlong.y &&
      along.z == flightFacingAlong.z)
    return flightFacing;
  return WorkOutFlightFacing(this, along, rotation);
}

bool TCJumpAE::Update(const int64_t* now, const int64_t* elapsed) {
  // The running test of the base update only answers; the jump decides from
  // its own phases, so it is not asked. Without multimedia lists there is no
  // time to drive.
  if (primaryMultimedia || secondaryMultimedia) UpdateTime(now, elapsed);
  // An entity's point that is no longer there (released, its entity dead)
  // ends the jump.
  if (TargetsAttachPoint() && phase != kDone && progress != kEndMarker && !TargetAttachPoint()) {
    MarkStopped();
    return false;
  }
  float e = static_cast<float>(*elapsed) * 0.000001f;
  // Each completed phase hands its leftover time to the next.
  // A gibbed dead body skips the crouch and the flight, any dead one the
  // landing: such a phase completes at once and leaves the time to the next.
  const bool dead = character && character->IsDead();
  const bool gibbed = dead && (character->stateFlags & TCharacterE::kStateGibbed);
  // Four passes are enough for the longest chain: crouch, flight, landing and done. A single long
  // step can therefore carry a jump from the crouch to its end.
  for (int32_t guard = 0; guard < 4; ++guard) {
    if (phase == kAnticipation) {
      if (gibbed) {
        progress = 1.0f;
        EnterFlight();
        continue;
      }
      progress += e * anticipationRate;
      if (progress < 1.0f) break;
      // Turns the surplus back into seconds. With a rate of 2, progress 0.9 and a step of 0.1 s,
      // progress becomes 1.1 and 0.05 s is left for the flight. Progress is then set to the border
      // so that the surplus is not counted twice.
      e = anticipationRate > 0.0f ? (progress - 1.0f) / anticipationRate : 0.0f;
      progress = 1.0f;
      EnterFlight();
    } else if (phase == kFlight) {
      if (gibbed) {
        progress = 2.0f;
        EnterLanding();
        continue;
      }
      progress += e * flightRate;
      if (progress < 2.0f) break;
      e = (progress - 2.0f) / flightRate;
      progress = 2.0f;
      EnterLanding();
    } else if (phase == kLanding) {
      // The marker means that EnterLanding found no landing to play. It has to be tested before
      // any time is added, or progress would no longer equal it.
      if (progress == kEndMarker) break;
      if (dead) {
        progress = 3.0f;
        EnterDone();
        continue;
      }
      progress += e * 4.0f;
      if (progress < 3.0f) break;
      // The reverse of the factor of 4 above.
      e = (progress - 3.0f) * 0.25f;
      progress = 3.0f;
      EnterDone();
    } else if (phase == kDone) {
      break;
    } else {
      // A jump that was not started has no phase to advance.
      return false;
    }
  }
  if (phase == kDone || progress == kEndMarker) {
    runningFlags |= kActionSucceeded | kActionStopRequested;
    return false;
  }
  if (phase == kAnticipation && character && character->IsDead()) MarkStopped();
  if (phase == kFlight) DriveFlightMultimedia();
  // Runs after the loop, so a step that crosses from the crouch into the flight already places the
  // character with its leftover time. A target that cannot be read any more ends the jump.
  if (progress >= 1.0f && progress < 2.0f && !PlaceInFlight()) {
    MarkStopped();
    return false;
  }
  // A second limit beside the phases: once the duration planned in Setup has passed, the jump ends
  // even if progress has not reached the end.
  return *now < startTime + totalDuration;
}

// Asking has effects: a jump that has not begun, a crouch or a landing is marked stopped by the
// question itself, so call this only when the next action is really meant to take over. Once a
// stop is requested, the answer is no.
bool TCJumpAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  if (runningFlags & kActionStopRequested) return false;
  switch (phase) {
    case kNone:
      MarkStopped();
      return true;
    case kAnticipation:
    case kLanding:
      MarkStopped();
      if (character) FadeActionTrack(this, character, kJumpActionsTrackFade);
      return true;
    case kFlight:
      runningFlags |= kActionStopRequested;  // the flight always completes
      return false;
    case kDone:
      return true;
    default:
      runningFlags |= kActionSucceeded | kActionStopRequested;
      return true;
  }
}

// Gives -1 when both nodes are steep or neither is: only a change between wall and floor has an
// event.
int32_t JumpLandingEvent(bool startSteep, bool targetSteep) {
  if (startSteep == targetSteep) return -1;
  return startSteep ? kEventLandedWallToFloor : kEventLandedFloorToWall;
}

void TCJumpAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!character) return;
  if (TCJumpAR* jump = Jump()) {
    TMultimediaR* lists[] = {&jump->actionMultimedia, &jump->forwardMultimedia, &jump->backwardMultimedia,
                             &jump->anticipateMultimedia, &jump->landMultimedia};
    for (TMultimediaR* list : lists) character->multimedia.StopMultimedia(list, 0);
  }
  EndTumbleRotation();
  TKZWorld* world = character->GetEntityWorld();
  // Both nodes are needed for the comparison, so a jump with an unknown start node or without a
  // target node fires no event.
  if (!world || startNode.layer == -1 || targetNode.layer == -1) return;
  // Without the character settings only walls count as steep.
  const TCharacterRS* settings = FindCharacterSettings(character->GetCharacterResource());
  const float threshold = settings ? settings->wallSine : -__builtin_huge_valf();
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  const int32_t event =
      JumpLandingEvent(IsSteepWalkPlaneNode(startNode, nodes, threshold), IsSteepWalkPlaneNode(targetNode, nodes, threshold));
  if (event >= 0) character->FireScriptEvent(event, nullptr);
}

int32_t TCJumpAE::FillRequest(const TCActionRequest& request) {
  const auto* fill = RequestRecord<TCJumpFill>(request, kActionRequestJump);
  // Other kinds of request and a record without a move request are refused before anything in the
  // jump is touched. The duration pointer may be null, as Setup checks it.
  if (!fill || !fill->request) return -1;
  return Setup(*fill->request, fill->character, fill->outDuration);
}

int32_t StartJumpAction(TCharacterE* character, const TCMoveRequest& request, int64_t* outDuration) {
  // Cleared first, so that a null character also leaves a duration of 0 next to the -1.
  if (outDuration) *outDuration = 0;
  return character ? character->StartJumpAction(request, outDuration) : -1;
}
