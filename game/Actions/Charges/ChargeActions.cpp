/*
 * Runs a straight charge at a target as an action in phases, and holds the resource that describes
 * it. Start either plays the start-up animation or goes straight to BeginCharge, and from then on
 * Update advances whatever phase is current. During the charge, UpdateCharge steers, plans a short
 * track and begins a fresh motion on every update, so a failed step there ends the run in a
 * slow-down or a collision. phaseTimer counts down in the animated phases but up during the
 * charge, so code that changes the phase must leave it right for the next one. Start needs a
 * position to run at, which FillRequest supplies.
 */
#include "game/Actions/Charges/ChargeActions.h"

#include <cmath>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/LocomotionPlanning.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

constexpr int64_t kChargeActionsTrackFade = 200000;
// The mixer track whose clock drives the charge phase's multimedia; the other phases read the
// action track instead.
constexpr int32_t kLocomotionTrack = 1;
constexpr int32_t kMoveKindCharge = 10;

// A set of the named float raises the stored value to the minimum (a value
// that is not a number too).
void ClampedFloat(TEPropertyAnswer& answer, const TEPropertyRequest* request, const char* name,
                  const char* description, float* field, float minimum) {
  // The property is answered first, so that the check below sees the value just stored.
  answer.Float(name, description, field);
  // The same request passes through every ClampedFloat call in AccessProperty, so the name test
  // keeps a set of one property from clamping the others. The negated comparison catches NaN: with
  // minimum 0.1, "NaN >= 0.1" is false and the minimum is stored, while "*field < minimum" would
  // let NaN through.
  if (answer.IsSet() && request->name && std::strcmp(request->name, name) == 0 && !(*field >= minimum))
    *field = minimum;
}

TREAnimationResource* AnimationOf(TKZAnimationLink& link) { return link.GetAnimation(); }

// Rotates the local +Z axis by the character's world rotation, so +Z is taken as the way the
// character faces.
TEVector3 ForwardOf(TCharacterE* c) {
  TEVector3 forward = {0.0f, 0.0f, 1.0f};
  QuaternionRotateVector(c->GetWorldTransform().rotation, TEVector3{0.0f, 0.0f, 1.0f}, &forward);
  return forward;
}

}  // namespace

// Packs its arguments into a request for PlanChargeMove and hands the planner's result back
// unchanged, so callers test it for a negative value. The charge moves plan their runs and
// slow-downs through it too.
int32_t PlanChargeTrack(TCharacterE* character, float x, float z, float distance, float skimAngle,
                        TCMoveTrack* track, float* length, TEObjectList* blockers) {
  TCChargeRequest request;
  request.directionX = x;
  request.directionZ = z;
  request.distance = distance;
  request.angleStep = skimAngle;
  float covered = 0.0f, largest = 0.0f;
  const int32_t result = PlanChargeMove(character, request, track, &covered, &largest, blockers);
  // A failed plan reports length 0 instead of whatever distance the planner had covered. Callers
  // that don't need the length pass null.
  if (length) *length = result < 0 ? 0.0f : covered;
  return result;
}

// ---------------------------------------------------------------------------
// The resource.

void TCChargeAR::SerializeFields(TEStorageStream* stream) {
  // The numbers identify the fields in the stream, so a field has to keep its number when others
  // are added or moved.
  TCCustomMoveAR::SerializeFields(stream);
  stream->SerializeEmbedded(&startupAnimation, this, 34);
  stream->SerializeEmbedded(&chargeAnimation, this, 35);
  stream->SerializeEmbedded(&slowDownAnimation, this, 36);
  stream->SerializeEmbedded(&collisionAnimation, this, 37);
  stream->SerializeEmbedded(&startupMultimedia, this, 38);
  stream->SerializeEmbedded(&chargeMultimedia, this, 39);
  stream->SerializeEmbedded(&slowDownMultimedia, this, 40);
  stream->SerializeEmbedded(&collisionMultimedia, this, 41);
  stream->SerializeFloat(chargeAnimationSpeed, 42);
  stream->SerializeFloat(chargeSpeed, 43);
  stream->SerializeFloat(maxSkimAngle, 45);
  stream->SerializeFloat(maxTurnSpeed, 46);
  stream->SerializeFloat(abortAngle, 47);
  stream->SerializeFloat(acceleration, 48);
  stream->SerializeFloat(minChargeTime, 49);
}

void TCChargeAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomMoveAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Startup multimedia", "Multimedia active in startup state.", 0x460753, &startupMultimedia);
  answer.Member("Charge multimedia", "Multimedia active in charge state.", 0x460753, &chargeMultimedia);
  answer.Member("Slow down multimedia", "Multimedia active in slow down state.", 0x460753, &slowDownMultimedia);
  answer.Member("Collision multimedia", "Multimedia active in collision state.", 0x460753, &collisionMultimedia);
  answer.Object("Startup animation", "Animation played before charging.", &startupAnimation);
  answer.Object("Charge animation", "Animation played while charging.", &chargeAnimation);
  answer.Object("Slow down animation", "Animation played when slowing down.", &slowDownAnimation);
  answer.Object("Collision animation", "Animation played when colliding with an object.", &collisionAnimation);
  // Speeds and acceleration have a minimum of 0.1, so a set cannot bring the charge to a
  // standstill or reverse it, while angles and times may be 0.
  ClampedFloat(answer, request, "Charge Animation Speed", "Speed factor to use for the charge animation",
               &chargeAnimationSpeed, 0.1f);
  ClampedFloat(answer, request, "Charge Speed (m/s)", "Speed at which we move while charging", &chargeSpeed, 0.1f);
  ClampedFloat(answer, request, "Max Skim Angle (Radians)",
               "Max angle we can turn while charging to skim along walls and things", &maxSkimAngle, 0.0f);
  ClampedFloat(answer, request, "Max Turn Speed (Radians/Second)",
               "Max speed we can turn at while charging to correct for the target moving", &maxTurnSpeed, 0.0f);
  ClampedFloat(answer, request, "Abort Angle (Radians)",
               "If the angle between the facing direction and the line to the target is greater than this then we "
               "abort",
               &abortAngle, 0.0f);
  ClampedFloat(answer, request, "Acceleration (m/s2)", "Acceleration to use while charging", &acceleration, 0.1f);
  ClampedFloat(answer, request, "Min Charge Time (sec)", "Minimum amount of time to spend charging", &minChargeTime,
               0.0f);
}

void TCChargeAR::CreateActionEntity(TERef& out) { TECreateObject<TCChargeAE>(out); }

void TCChargeAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCCustomMoveAR::ResolveLinks(newOwner, table);
  // Without a resource manager only the base class resolves; the animation links stay as they
  // were.
  if (!table) return;
  for (TKZAnimationLink* link : {&startupAnimation, &chargeAnimation, &slowDownAnimation, &collisionAnimation})
    link->AttachAnimation(newOwner, table);
}

void TCChargeAR::ReleaseLinks() {
  TCCustomMoveAR::ReleaseLinks();
  // Names the same links as ResolveLinks. A link added to one list must be added to the other.
  for (TKZAnimationLink* link : {&startupAnimation, &chargeAnimation, &slowDownAnimation, &collisionAnimation})
    link->DetachAnimation();
}

void TCChargeAR::EditorPreview(TEObject* preview) {
  PreviewMultimedia(preview);
  // previewPhase follows the order of GetPhaseNames: 0 start-up, 1 charge, 2 slow-down, 3
  // collision. This is not the numbering of TCChargeAE::Phase, where the charge is 2, the
  // collision 3 and the slow-down 4, so the two must not be mixed.
  switch (previewPhase) {
    case 0:
      PreviewAnimationLink(&startupAnimation, preview);
      break;
    case 2:
      PreviewAnimationLink(&slowDownAnimation, preview);
      break;
    case 3:
      PreviewAnimationLink(&collisionAnimation, preview);
      break;
    case 1:
      if (preview && preview->IsKindOf(TCharacterE::kClassId)) {
        auto* c = static_cast<TCharacterE*>(preview);
        // The charge animation runs as locomotion and not on the action track, so an animation
        // still playing there from another previewed phase is faded out first.
        if (TRETrackAM* track = c->GetMixer()->GetTrack(TCActionE::kActionTrack))
          c->GetMixer()->animationMixer.StopTrack(track, kChargeActionsTrackFade);
        // The animation is set only if it differs from the current one, so repeated preview calls
        // do not set it again.
        if (TREAnimationResource* run = AnimationOf(chargeAnimation); run && c->GetMixer()->motionAnimation != run)
          c->GetMixer()->SetMotionAnimation({run, chargeAnimationSpeed});
      }
      break;
    default:
      break;
  }
}

void TCChargeAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  for (const char* name : {"Start up", "Charge", "Slow Down", "Collision"}) names->Add(name, 0);
}

// ---------------------------------------------------------------------------
// The running charge.

TCChargeAR* TCChargeAE::Charge() const {
  // The kind check is what makes the cast valid. Null means there is no resource or one of another
  // kind, and Start and Update both give up on it.
  return resource && resource->IsKindOf(TCChargeAR::kClassId) ? static_cast<TCChargeAR*>(resource) : nullptr;
}

int32_t TCChargeAE::FillRequest(const TCActionRequest& request) {
  // A request of another kind gives no record; the action then keeps its target unchanged and
  // refuses.
  const auto* d = RequestRecord<TCChargeActionRequest>(request, kActionRequestCharge);
  if (!d) return -1;
  target.entity = d->target.entity.Get();
  target.node = d->target.node;
  target.position = d->target.position;
  return 0;
}

bool TCChargeAE::TargetPosition(TEVector3* out) const {
  // The entity is asked for its position on every call, which is how the charge follows a moving
  // target.
  if (auto* entity = target.entity.As<TKZLocalEntity>()) {
    *out = entity->GetWorldTransform().position;
    return true;
  }
  // A position with a NaN or infinite coordinate counts as not given, and the search goes on to
  // the node.
  if (std::isfinite(target.position.x) && std::isfinite(target.position.y) && std::isfinite(target.position.z)) {
    *out = target.position;
    return true;
  }
  // Layer -1 means the target has no node either.
  if (target.node.layer == -1 || !character) return false;
  TKZWorld* world = character->GetEntityWorld();
  return world && world->GetNodeManagerObject().GetNodePosition(target.node, out) >= 0;
}

int32_t TCChargeAE::PlayPhaseAnimation(TKZAnimationLink* link, bool hold) {
  TREAnimationResource* animation = link ? AnimationOf(*link) : nullptr;
  if (!animation || !character) return -1;
  TCTrackStartParams params;
  params.animation = animation;
  // The link gives its fades in seconds; the mixer takes microseconds.
  params.fadeIn = MicrosecondsFromSeconds(link->GetFadeIn());
  params.fadeOut = MicrosecondsFromSeconds(link->GetFadeOut());
  params.speed = link->GetSpeed();
  params.holdAtEnd = hold;
  params.phaseMin = 0.0f;
  params.phaseMax = 1.0f;
  TREPlayTiming timing;
  const int32_t result = character->GetMixer()->StartTrackAnimation(kActionTrack, params, &timing);
  // The timer changes only if the mixer accepted the animation. Start ignores a refusal:
  // phaseTimer then keeps its initial -1, and the first running Update moves on to the charge.
  if (result >= 0) phaseTimer = link->GetPlayDuration();
  return result;
}

void TCChargeAE::UpdatePhaseMultimedia(TMultimediaR* list, int32_t track) {
  if (!character) return;
  TRETrackAM* playing = character->GetMixer()->GetTrack(track);
  // Triggers tied to the animation need a playing track for their clock. The time-driven part
  // below runs without one.
  if (playing && playing->GetAnimation())
    character->multimedia.UpdateAnimationTriggers(list, playing->GetLocalTime(), playing->GetDuration(), 0);
  character->multimedia.DriveByTime(list);
}

int32_t TCChargeAE::Start(const int64_t* now) {
  TEVector3 at;
  // All refusals come before the base class starts, so a refused start has changed nothing.
  if (!character || !Charge() || !TargetPosition(&at)) return -1;
  TCCustomMoveAE::Start(now);
  TCChargeAR* own = Charge();
  if (!AnimationOf(own->startupAnimation)) {
    phaseTimer = 0;
    // Without a start-up animation the charge begins inside Start with no time passed. The allowed
    // turn is then 0, so unless the target is dead ahead the first motion runs along the current
    // facing.
    BeginCharge(0);
    return 0;
  }
  phase = kStartUp;
  character->multimedia.StartMultimedia(&own->startupMultimedia, character, 0);
  PlayPhaseAnimation(&own->startupAnimation, false);
  return 0;
}

void TCChargeAE::BeginCharge(int64_t elapsed) {
  TCChargeAR* own = Charge();
  TREAnimationResource* run = own ? AnimationOf(own->chargeAnimation) : nullptr;
  // A charge without its run animation is over at once: the phase is set to done and the next
  // Update returns false.
  if (!run) {
    phase = kDone;
    return;
  }
  // Both must be set before UpdateCharge. It adds the elapsed time to the timer, which now
  // measures how long the charge has lasted, and it compares the phase with kCharge to see whether
  // the charge has just ended.
  phaseTimer = 0;
  phase = kCharge;
  SetMoveAnimation(&own->chargeMultimedia, run, own->chargeAnimationSpeed);
  UpdateCharge(elapsed);
  character->FireScriptEvent(kScriptEventChargeStarted, nullptr);
}

bool TCChargeAE::SteerTowardTarget(int64_t elapsed, TEVector3* direction) {
  TCChargeAR* own = Charge();
  TEVector3 at;
  if (!own || !TargetPosition(&at)) return false;
  const TEVector3 here = character->GetWorldTransform().position;
  const TEVector3 facing = ForwardOf(character);
  TEVector3 toward = {at.x - here.x, at.y - here.y, at.z - here.z};
  // A target at the character's own position gives no direction, so the current facing is kept.
  if (!(NormalizeVector3(&toward) > 0.0f)) toward = facing;
  // The clamp matters because rounding can push the dot product of two unit vectors slightly past
  // 1, where a plain acos gives NaN.
  const float angle = ClampedAcos(facing.x * toward.x + facing.y * toward.y + facing.z * toward.z);
  // Both conditions must hold. With the defaults (1.5707964 rad, 1 s), a target straight behind
  // after 0.4 s is still turned toward, but after 1.2 s it ends the charge.
  if (angle > own->abortAngle && static_cast<double>(phaseTimer) > own->minChargeTime * 1000000.0) return false;
  // The turn allowed in this update: 50000 microseconds at 0.3926991 rad/s gives about 0.0196 rad.
  const float allowed = static_cast<float>(elapsed) * 0.000001f * own->maxTurnSpeed;
  // This also takes the case of angle 0, which would otherwise reach the division below.
  if (angle <= allowed) {
    *direction = toward;
    return true;
  }
  // Blends by the allowed share of the angle: 0.0196 of 0.2 rad gives t of about 0.098. The blend
  // shortens the vector, hence the normalising; opposite vectors can cancel out at t = 0.5, and
  // then the facing is kept.
  LerpVector3(toward, facing, direction, allowed / angle);  // (1 - t) facing + t toward
  if (!(NormalizeVector3(direction) > 0.0f)) *direction = facing;
  return true;
}

void TCChargeAE::UpdateCharge(int64_t elapsed) {
  TCChargeAR* own = Charge();
  phaseTimer += elapsed;
  TEVector3 direction;
  if (!SteerTowardTarget(elapsed, &direction)) {
    BeginSlowDown();
  } else {
    // The character is turned directly, before planning, so its facing follows the steering even
    // if the plan then fails.
    FaceWorldDirection(character, direction);
    TCMoveTrack track;
    // A track without a point to follow cannot start a motion: it counts as
    // a failed start.
    if (PlanChargeTrack(character, direction.x, direction.z, kTrackLength, own->maxSkimAngle, &track, nullptr,
                        nullptr) < 0 ||
        track.Count() == 0) {
      BeginCollision();
    } else {
      TCMoveMotion motion;
      InitMoveMotion(&motion);
      motion.moveKind = kMoveKindCharge;
      motion.speed = own->chargeSpeed;
      motion.acceleration = own->acceleration;
      motion.speedStart = 0;
      motion.speedBoost = 0.0f;
      // The charge turns the character itself; the motion keeps that facing
      // rather than turning it toward the track's first node.
      motion.keepFacing = 1;
      if (BeginMoveMotion(track, character, motion) < 0) BeginCollision();
    }
  }
  // Any branch above, or a call inside it, may have left the charge phase, so the charge's
  // multimedia is stopped here in one place.
  if (phase != kCharge) character->multimedia.StopMultimedia(&own->chargeMultimedia, 1);
}

void TCChargeAE::BeginSlowDown() {
  TCChargeAR* own = Charge();
  character->FireScriptEvent(kScriptEventChargeBreak, nullptr);
  StopMoving(character, true);
  // The last pose is held until the timer runs out. If there is no animation, or the mixer refuses
  // it, the action is done at once, since no timer would end the phase.
  if (AnimationOf(own->slowDownAnimation) && PlayPhaseAnimation(&own->slowDownAnimation, true) >= 0) {
    character->multimedia.StartMultimedia(&own->slowDownMultimedia, character, 0);
    phase = kSlowDown;
  } else {
    phase = kDone;
  }
}

void TCChargeAE::BeginCollision() {
  TCChargeAR* own = Charge();
  character->FireScriptEvent(kScriptEventCollide, nullptr);
  StopMoving(character, true);
  if (AnimationOf(own->collisionAnimation) && PlayPhaseAnimation(&own->collisionAnimation, true) >= 0) {
    // Started only once the animation plays, because Update drives this list from the action
    // track's clock.
    character->multimedia.StartMultimedia(&own->collisionMultimedia, character, 0);
    phase = kCollision;
    character->FireScriptEvent(kScriptEventCollide, nullptr);
  } else {
    phase = kDone;
  }
}

bool TCChargeAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!running) return false;
  TCChargeAR* own = Charge();
  if (!own || !character) return false;
  const int64_t e = *elapsed;
  switch (phase) {
    case kStartUp:
      UpdatePhaseMultimedia(&own->startupMultimedia, kActionTrack);
      phaseTimer -= e;
      // The charge takes over within the same update and receives its elapsed time, so no time
      // step is lost between the phases.
      if (phaseTimer < 0) {
        character->multimedia.StopMultimedia(&own->startupMultimedia, 0);
        BeginCharge(e);
      }
      break;
    case kCharge:
      UpdatePhaseMultimedia(&own->chargeMultimedia, kLocomotionTrack);
      UpdateCharge(e);
      break;
    case kSlowDown:
    case kCollision: {
      TMultimediaR* list = phase == kSlowDown ? &own->slowDownMultimedia : &own->collisionMultimedia;
      UpdatePhaseMultimedia(list, kActionTrack);
      phaseTimer -= e;
      // The phase ends on the first update that takes the timer below 0, not at exactly 0.
      if (phaseTimer < 0) {
        character->multimedia.StopMultimedia(list, 0);
        phase = kDone;
      }
      break;
    }
    default:
      break;
  }
  return phase != kDone;
}

bool TCChargeAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  TCChargeAR* own = Charge();
  if (own && character && (phase == kStartUp || phase == kCollision || phase == kSlowDown)) {
    TMultimediaR* list = phase == kStartUp    ? &own->startupMultimedia
                         : phase == kCollision ? &own->collisionMultimedia
                                               : &own->slowDownMultimedia;
    character->multimedia.StopMultimedia(list, 0);
    if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.StopTrack(track, kChargeActionsTrackFade);
  }
  // The request is turned down, but the phase is now done, so the next Update returns false and
  // the action ends by itself.
  phase = kDone;
  return false;
}

void TCChargeAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (character) character->FireScriptEvent(kScriptEventChargeStopped, nullptr);
}
