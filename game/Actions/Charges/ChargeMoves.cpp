/*
 * Runs charges that steer at a target, in a plain form, a rolling form and an impaling form, each
 * paired with its resource. The state field says what the character is doing; AdvanceState picks
 * the next state and the Enter methods set up its animation, multimedia and motion. The base
 * Update ends timed states, watches for blocked motion, steers and re-plans the track, and the two
 * derived forms add their own work after it. They give the variant states different meanings: in
 * the roll, A is roll in, B roll out and C shake; in the impale charge, A is the impaling and B
 * the shaking off. A state left without a time must be ended by an event.
 */
#include "game/Actions/Charges/ChargeMoves.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Charges/ChargeActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMultimedia.h"
#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Entity/Core/AttachTracker.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

constexpr const char* kChannel = "Charge";
constexpr int32_t kChannelLevel = 3;
constexpr int32_t kChargeMovesMoveKindCharge = 10;
constexpr int32_t kChargeMovesLocomotionTrack = 1;
constexpr float kFullTurn = 6.2831855f;
constexpr float kHalfTurn = 3.14159265f;
constexpr int32_t kImpaleBoneSlot = 19;
constexpr int32_t kRootBoneSlot = 20;
// The held movement mode the impaled victim is given.
constexpr int32_t kImpaleHoldMode = 20;
constexpr int32_t kImpaleAttachType = 5;

// Seconds in microseconds, kept within about 30 years either way (not a
// number: 0).
int64_t Micros(double seconds) {
  // Casting a NaN or an out-of-range double to an integer is undefined, so both are dealt with
  // before the cast. A NaN is the one value that differs from itself. 0.25 s gives 250000.
  const double us = seconds * 1000000.0;
  if (!(us == us)) return 0;
  return static_cast<int64_t>(us < -1e15 ? -1e15 : (us > 1e15 ? 1e15 : us));
}

// The text goes in as an argument and not as the format, so a percent sign in it is printed as it
// is.
void Log(const char* text) { DebugChannelPrintf(kChannel, "%s", kChannelLevel, text); }

void FloatProperty(TEPropertyAnswer& answer, const char* name, const char* description, float* field) {
  answer.Float(name, description, field);
}

void ResolveAll(std::initializer_list<TKZAnimationLink*> links, TEObject* owner, TEResourceManager* table) {
  // Without a resource manager the links stay as they were. ReleaseAll has no such condition, so a
  // class must pass the same links to both.
  if (!table) return;
  for (TKZAnimationLink* link : links) link->AttachAnimation(owner, table);
}

void ReleaseAll(std::initializer_list<TKZAnimationLink*> links) {
  for (TKZAnimationLink* link : links) link->DetachAnimation();
}

}  // namespace

// ---------------------------------------------------------------------------
// The charge move's resource.

void TCChargeMoveAR::SerializeFields(TEStorageStream* stream) {
  // Angles are in radians: 0.7853982 is 45 degrees and 1.5707964 is 90. The roll and impale
  // resources start their own fields at 60, so a new number here must stay clear of those.
  TCMoveAR::SerializeFields(stream);
  stream->SerializeFloatDefault(chargeSpeed, 4.0f, 30);
  stream->SerializeFloatDefault(chargeAcceleration, 1.0f, 31);
  stream->SerializeFloatDefault(maxTurnSpeed, 0.7853982f, 32);
  stream->SerializeFloatDefault(bailOutAngle, 1.5707964f, 33);
  stream->SerializeEmbedded(&slowDownAnimation, this, 34);
  stream->SerializeFloatDefault(crushAngle, 0.78539f, 35);
  stream->SerializeEmbedded(&chargeDamage, this, 36);
  stream->SerializeEmbedded(&crushDamage, this, 37);
  stream->SerializeEmbedded(&collisionAnimation, this, 38);
  stream->SerializeEmbedded(&startupAnimation, this, 39);
  stream->SerializeFloatDefault(deacceleration, 1.0f, 40);
  stream->SerializeBoolDefault(playSlowdownSticked, true, 41);
  stream->SerializeFloatDefault(minimumChargeEndDistance, 5.0f, 42);
  stream->SerializeFloatDefault(maximumSkimmingAngle, 0.7853981f, 43);
  stream->SerializeEmbedded(&startupMultimedia, this, 44);
  stream->SerializeEmbedded(&chargeMultimedia, this, 45);
  stream->SerializeEmbedded(&slowDownMultimedia, this, 46);
  stream->SerializeEmbedded(&collisionMultimedia, this, 47);
  stream->SerializeFloatDefault(slowDownDistance, 3.0f, 48);
}

void TCChargeMoveAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCMoveAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Startup animation", "Animation played before charging.", &startupAnimation);
  answer.Object("Slow down animation", "Animation played when slowing down.", &slowDownAnimation);
  answer.Object("Collision animation", "Animation played when colliding to an object.", &collisionAnimation);
  // These floats are stored as they are set, with no minimum. Code that divides by one has to
  // check it first, as EnterSlowDown does with the deacceleration.
  FloatProperty(answer, "Speed (m/sec)", "Maximum move speed.", &chargeSpeed);
  FloatProperty(answer, "Acceleration (m/(sec*sec))", "Maximum acceleration.", &chargeAcceleration);
  FloatProperty(answer, "Deacceleration (m/(sec*sec))", "Maximum deacceleration.", &deacceleration);
  FloatProperty(answer, "Max Turn speed (rad/sec)", "Maximum turn speed while charging.", &maxTurnSpeed);
  FloatProperty(answer, "Bail-out angle (rad)", "Angle to target at which to have the charge fail.", &bailOutAngle);
  FloatProperty(answer, "Crush angle (rad)", "Angle at which enemies will be crushed.", &crushAngle);
  answer.Object("Charge damage", "Damage done while charging with enemy not in crush angle.", &chargeDamage);
  answer.Object("Crush damage", "Damage done while charging with enemy in crush angle.", &crushDamage);
  answer.Bool("Play slowdown sticked",
              "True, if the slowdown animation needs to be played sticked - in this case, the whole animation will be "
              "stretched out over the slowdown time.",
              &playSlowdownSticked);
  FloatProperty(answer, "Slow down distance",
                "Distance the character will use to slow down (in meters, default 3.0).", &slowDownDistance);
  FloatProperty(answer, "Minimum charge end distance",
                "Minimum distance to target at which the character end the charge.", &minimumChargeEndDistance);
  FloatProperty(answer, "Maximum skimming angle",
                "Maximum angle at which the character will skim along obstructions when charging or slowing down - "
                "if no move is possible within this angle, collision will occur.",
                &maximumSkimmingAngle);
  answer.Member("Startup multimedia", "Multimedia active in startup state.", 0x460753, &startupMultimedia);
  answer.Member("Charge multimedia", "Multimedia active in charge state.", 0x460753, &chargeMultimedia);
  answer.Member("Slow down multimedia", "Multimedia active in slow down state.", 0x460753, &slowDownMultimedia);
  answer.Member("Collision multimedia", "Multimedia active in collision state.", 0x460753, &collisionMultimedia);
}

void TCChargeMoveAR::CreateActionEntity(TERef& out) { TECreateObject<TCChargeMoveAE>(out); }

void TCChargeMoveAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCMoveAR::ResolveLinks(newOwner, table);
  // The run has no link in this list: DriveAlong plays the animation that the resource's
  // GetAnimation returns.
  ResolveAll({&slowDownAnimation, &collisionAnimation, &startupAnimation}, newOwner, table);
}

void TCChargeMoveAR::ReleaseLinks() {
  TCMoveAR::ReleaseLinks();
  ReleaseAll({&slowDownAnimation, &collisionAnimation, &startupAnimation});
}

void TCChargeMoveAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  // The derived resources append their names after these, so indexes 0 to 3 mean the same phases
  // in the whole family.
  for (const char* name : {"Startup", "Charge", "Slow down", "Collision"}) names->Add(name, 0);
}

// ---------------------------------------------------------------------------
// The running charge move.

TCChargeMoveAR* TCChargeMoveAE::ChargeMove() const {
  // Roll and impale resources pass this test too, since they derive from the charge move's
  // resource; that lets the base methods work with them.
  return resource && resource->IsKindOf(TCChargeMoveAR::kClassId) ? static_cast<TCChargeMoveAR*>(resource) : nullptr;
}

int32_t TCChargeMoveAE::FillRequest(const TCActionRequest& incoming) {
  const auto* d = RequestRecord<TCChargeMoveRequest>(incoming, kActionRequestChargeMove);
  if (!d) return -1;
  // The target is stored twice, in the request and in the action's own target. Steering reads the
  // second one, so the two must be filled together.
  request.target.entity = d->target.entity.Get();
  request.target.node = d->target.node;
  request.target.position = d->target.position;
  request.resource = d->resource;
  target.entity = d->target.entity.Get();
  target.node = d->target.node;
  target.position = d->target.position;
  return 0;
}

void TCChargeMoveAE::SetState(int32_t value) {
  // Entering a state fades out the animation of the previous one and puts the resource's general
  // multimedia back. An Enter method therefore calls SetState first and then starts its own
  // animation and multimedia; the other way round, they would be undone here.
  if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.StopTrack(track, kTrackFade);
  state = value;
  if (resource) SetPrimaryMultimedia(&resource->multimedia, 0);
}

void TCChargeMoveAE::PlayTimed(TKZAnimationLink* link) {
  if (PlayAnimationWithMotion(link, 0.0f, 1.0f, false) < 0) return;
  // The play length becomes the time of the state, in microseconds; Update counts it down and
  // advances the state when it is used up.
  stateTotal = stateRemaining = link->GetPlayDuration();
}

void TCChargeMoveAE::PlayUntimed(TKZAnimationLink* link) {
  PlayBlendedAnimation(link, 0.0f, 1.0f, false);
  // For states that end by an event and not by time, such as the roll's shake, which lasts until
  // the body is upright. A leftover time would cut them short.
  ClearStateTime();
}

bool TCChargeMoveAE::TargetPosition(TEVector3* out) const {
  // The entity comes first, so a moving target is followed; the fixed position and then the node
  // are fallbacks.
  if (auto* entity = target.entity.As<TKZLocalEntity>()) {
    *out = entity->GetWorldTransform().position;
    return true;
  }
  // A position counts as given when x and z are finite; otherwise the node is tried, where layer
  // -1 means none.
  if (std::isfinite(target.position.x) && std::isfinite(target.position.z)) {
    *out = target.position;
    return true;
  }
  TKZWorld* world = character && target.node.layer != -1 ? character->GetEntityWorld() : nullptr;
  return world && world->GetNodeManagerObject().GetNodePosition(target.node, out) >= 0;
}

TEVector3 TCChargeMoveAE::MovementDirection() const {
  const TEVector3& moving = character->moveDirection;
  // A character that is not moving has a zero direction, so its facing stands in for it.
  if (moving.x != 0.0f || moving.z != 0.0f) return moving;
  return character->motion.worldFacing;
}

int32_t TCChargeMoveAE::Start(const int64_t* now) {
  TCActionE::Start(now);
  if (!character) return -1;
  if (footsteps)
    SetMultimediaSlot(&character->multimediaSlots, kFootstepSlot, footsteps, kFootstepArgument);
  // The initial state is left again at once: AdvanceState enters the start-up, or the charge if
  // there is no start-up animation.
  SetState(kInitial);
  AdvanceState();
  return 0;
}

void TCChargeMoveAE::AdvanceState() {
  // The plain order is start-up, charge, slow-down, done, with a collision leading straight to
  // done. Update calls this when a state's time is used up, when steering gives up during the
  // charge and when a slow-down has come to rest.
  switch (state) {
    case kInitial:
      EnterStartup();
      break;
    case kStartup:
      EnterCharge();
      break;
    case kCharging:
      EnterSlowDown(MovementDirection(), nullptr);
      break;
    case kSlowingDown:
    case kColliding:
      if (TRETrackAM* track = GetPlayingActionTrack())
        character->GetMixer()->animationMixer.StopTrack(track, kTrackFade);
      // A slow-down and a collision both end as a success. The flag is set before the state
      // becomes done.
      runningFlags |= kActionSucceeded;
      SetState(kDone);
      break;
    default:
      break;
  }
}

void TCChargeMoveAE::OnSteeringEnded() {
  // Update steers in the other states as well, but there a target out of reach must not push the
  // state on; this test keeps the effect to the charge.
  if (state == kCharging) AdvanceState();
}

void TCChargeMoveAE::ResumeAdvance() {
  // The success flag may be set from an earlier ending and must not outlive the resumption. The
  // complement is computed as an int, so the cast brings it back to the width of the flags.
  runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
  AdvanceState();
}

void TCChargeMoveAE::EnterStartup() {
  TCChargeMoveAR* own = ChargeMove();
  // With no start-up animation there would be nothing to time the state, so the charge begins
  // directly.
  if (!own || !own->startupAnimation.GetAnimation()) {
    EnterCharge();
    return;
  }
  Log("Startup!");
  SetState(kStartup);
  PlayTimed(&own->startupAnimation);
  SetPrimaryMultimedia(&own->startupMultimedia, 0);
}

void TCChargeMoveAE::EnterCharge() {
  TCChargeMoveAR* own = ChargeMove();
  character->FireScriptEvent(kScriptEventChargeStarted, nullptr);
  // Update treats a blocked motion as a collision only once a track of this charge has started, so
  // a blocked mode left from an earlier motion does not end the new charge. The short-track memory
  // starts afresh for the same reason.
  trackStarted = 0;
  shortTrack = 0;
  SetState(kCharging);
  // Drops the time of the state before, so the charge has no time limit.
  ClearStateTime();
  Log("Charge!");
  if (own) SetPrimaryMultimedia(&own->chargeMultimedia, 0);
}

void TCChargeMoveAE::EnterSlowDown(const TEVector3& direction, float* outTime) {
  TCChargeMoveAR* own = ChargeMove();
  SetState(kSlowingDown);
  ClearStateTime();
  if (own) SetPrimaryMultimedia(&own->slowDownMultimedia, 0);
  Log("Slow down!");
  if (!own) return;
  const float speed = character->motion.currentSpeed;
  // The time to brake to rest: 4 m/s at 1 m/s2 takes 4 s. A deacceleration of 0 gives 0 instead of
  // a division by zero.
  const float t = own->deacceleration > 0.0f ? speed / own->deacceleration : 0.0f;
  TCMoveTrack track;
  if (PlanChargeTrack(character, direction.x, direction.z, own->slowDownDistance, own->maximumSkimmingAngle, &track,
                      nullptr, nullptr) < 0) {
    if (outTime) *outTime = 0.0f;
    // With no free way to brake along, the slow-down turns into a collision, which sets its own
    // state over the one set above.
    EnterCollision();
    return;
  }
  if (outTime) *outTime = t;
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.moveKind = kChargeMovesMoveKindCharge;
  motion.speed = 1.0f;
  motion.acceleration = own->deacceleration;
  motion.speedStart = 0;
  // Without a motion no animation is started either. The state carries no time, and Update
  // advances it once it finds the character at rest.
  if (BeginMoveMotion(track, character, motion) < 0) return;
  TREAnimationResource* animation = own->slowDownAnimation.GetAnimation();
  if (!animation) return;
  if (own->playSlowdownSticked) {
    // The animation's duration is in microseconds.
    const float seconds = static_cast<float>(animation->duration) * 0.000001f;
    TCTrackStartParams params;
    params.animation = animation;
    params.fadeIn = Micros(own->slowDownAnimation.GetFadeIn());
    params.fadeOut = Micros(own->slowDownAnimation.GetFadeOut());
    // Stretches the animation over the braking time: a 2 s animation over a 4 s stop plays at 0.5.
    // With no braking time it plays at its normal speed.
    params.speed = t > 0.0f ? seconds / t : 1.0f;
    params.holdAtEnd = true;
    params.phaseMax = 1.0f;
    TREPlayTiming timing;
    // The state's time is the braking time, so state and stretched animation end together. If the
    // mixer refuses, the state stays untimed and ends when the character comes to rest.
    if (character->GetMixer()->StartTrackAnimation(kActionTrack, params, &timing) >= 0)
      stateTotal = stateRemaining = Micros(t);
  } else {
    // Played at its own speed and without a state time: the end of the movement decides when the
    // state is over.
    PlayUntimed(&own->slowDownAnimation);
  }
}

void TCChargeMoveAE::EnterCollision() {
  TCChargeMoveAR* own = ChargeMove();
  // Without a collision animation the action finishes right here, as a success, and does not wait
  // in a state that nothing would time.
  if (own && own->collisionAnimation.GetAnimation()) {
    StopMoving(character, true);
    SetState(kColliding);
    PlayTimed(&own->collisionAnimation);
    SetPrimaryMultimedia(&own->collisionMultimedia, 0);
  } else {
    runningFlags |= kActionSucceeded;
    SetState(kDone);
  }
  // Raised whether or not there was an animation to play.
  character->FireScriptEvent(kScriptEventCollide, nullptr);
}

void TCChargeMoveAE::OnBlocked(TEObjectList*) {
  // Obstacles count only while the character charges or brakes. The list of blockers is not used
  // here; it is there for forms of the charge that care what was hit.
  if (state == kCharging || state == kSlowingDown) EnterCollision();
}

bool TCChargeMoveAE::Steer(float seconds, TEVector2* direction, float* speed) {
  TCChargeMoveAR* own = ChargeMove();
  TEVector3 at;
  if (!own || !TargetPosition(&at)) return false;
  const TEVector3 moving = MovementDirection();
  // Steering works on the ground plane, with world z in the y component. Height plays no part in
  // the direction.
  TEVector2 f = {moving.x, moving.z};
  Vector2Normalize(&f);
  const TEVector3 here = character->GetWorldTransform().position;
  TEVector2 g = {at.x - here.x, at.z - here.z};
  // A target at the same ground position would give a zero vector, which is left as it is and not
  // normalised.
  if (g.x != 0.0f || g.y != 0.0f) Vector2Normalize(&g);
  const float af = Vector2Angle(f), ag = Vector2Angle(g);
  const float dot = g.x * f.x + g.y * f.y;
  float deviation = ClampedAcos(dot);
  if (dot < 0.0f) deviation += kHalfTurn;
  float angle = af;
  if (deviation > own->bailOutAngle) {
    const float d = own->minimumChargeEndDistance;
    // Past the bail-out angle the charge gives up only if the target is farther off than the
    // minimum end distance. With 5 m, a target 6 m away ends it (36 > 25), but at 3 m the
    // character runs straight on and past it. Comparing squares saves the root.
    if (DistanceSquared3(here, at) > d * d) return false;
  } else {
    // The turn allowed in this step: 0.05 s at 0.7853982 rad/s gives about 0.039 rad.
    const float allowed = seconds * own->maxTurnSpeed;
    if (deviation > allowed) {
      // Picks the shorter way round where angles wrap. With af = 3.0 and ag = -3.0 the direct
      // difference is 6.0, more than half a turn, so the angle goes up from 3.0 across the wrap
      // and covers about 0.28 instead. The result may exceed half a turn, which cosine and sine do
      // not mind.
      const bool down = (ag < af && af - ag < kHalfTurn) || (ag > af && ag - af > kHalfTurn);
      angle = down ? af - allowed : af + allowed;
    } else {
      angle = ag;
    }
  }
  *direction = {std::cos(angle), std::sin(angle)};
  *speed = own->chargeSpeed;
  // The direction is of unit length, and the speed is the resource's full one; the acceleration in
  // DriveAlong governs how it is reached.
  return true;
}

bool TCChargeMoveAE::DriveAlong(const TEVector2& direction, float speed, TEObjectList* blockers) {
  TCChargeMoveAR* own = ChargeMove();
  if (!own) return false;
  TCMoveTrack track;
  float length = 0.0f;
  // The track reaches ahead by the slow-down distance and is planned anew on each driving update,
  // so it bends with the steering.
  if (PlanChargeTrack(character, direction.x, direction.y, own->slowDownDistance, own->maximumSkimmingAngle, &track,
                      &length, blockers) < 0) {
    Log("MOVE END - ERROR");
    return false;
  }
  if (length < 1.0f) {
    // One track under 1 m is let through, a second in a row is not. Lengths 0.6, 2.5, 0.8 carry
    // on, because the long one resets the memory; 0.6 followed by 0.8 fails.
    if (shortTrack) {
      Log("MOVE END - FAILED ON LENGTH");
      return false;
    }
    shortTrack = 1;
  } else {
    shortTrack = 0;
  }
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.moveKind = kChargeMovesMoveKindCharge;
  motion.keepFacing = KeepsFacing() ? 1 : 0;
  motion.speed = speed;
  motion.acceleration = own->chargeAcceleration;
  motion.speedStart = 0;
  motion.speedBoost = GetStartSpeedBonus();
  if (BeginMoveMotion(track, character, motion) < 0) return false;
  // Set only after the motion has begun, so a failed start leaves the current locomotion animation
  // alone.
  SetMoveAnimation(nullptr, own->GetAnimation(), own->speed);
  return true;
}

bool TCChargeMoveAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!character) return false;
  auto* entity = target.entity.As<TKZEntity>();
  // Losing the entity is no matter as long as the target also has a fixed position: a finite x is
  // enough to keep going.
  if ((!entity || !entity->IsActive()) && !std::isfinite(target.position.x)) OnTargetLost();
  // A state that becomes done further down still returns true in that call; the end is reported
  // here on the next one.
  if (state == kDone) return false;
  // A slow-down ends when the character rests, whatever time is left. Without this, an untimed
  // slow-down would have no end.
  if (state == kSlowingDown && (!IsCharacterMoving(character) || character->motion.currentSpeed == 0.0f)) {
    AdvanceState();
    return true;
  }
  if (stateRemaining > 0) {
    stateRemaining -= *elapsed;
    if (stateRemaining <= 0) {
      Log("TIME!");
      // Returning right after the change keeps the rest of this step from working on a state that
      // has only just been entered.
      AdvanceState();
      return true;
    }
  }
  if (trackStarted && (state == kCharging || state == kSlowingDown) && character->motion.mode == kMotionBlocked) {
    Log("Collision (move failed).");
    // Steering below still runs after this, now in the new state; OnSteeringEnded in this class
    // does nothing unless the state is charging.
    EnterCollision();
  }
  TEVector2 direction;
  float speed = 0.0f;
  if (!Steer(static_cast<float>(*elapsed) * 0.000001f, &direction, &speed)) {
    OnSteeringEnded();
    return true;
  }
  if (IsDriving()) {
    TEObjectList blockers;
    if (!DriveAlong(direction, speed, &blockers)) {
      Log("Collision (can't create move track).");
      // With known blockers, OnBlocked gets the list so that it can look at them. A failure
      // without any, such as a second short track, is a plain collision.
      if (blockers.GetCount() > 0)
        OnBlocked(&blockers);
      else
        EnterCollision();
    } else {
      // From now on a blocked motion can be trusted to belong to this charge.
      trackStarted = 1;
    }
  }
  return true;
}

void TCChargeMoveAE::UpdateTime(const int64_t*, const int64_t*) {
  if (!primaryMultimedia || !character) return;
  // A timed state is its own clock: with a total of 2000000 and 500000 remaining, the triggers are
  // told 1500000 of 2000000. Untimed states use the clock of the locomotion track instead.
  if (stateTotal > 0) {
    character->multimedia.UpdateAnimationTriggers(primaryMultimedia, stateTotal - stateRemaining, stateTotal, 0);
    return;
  }
  TRETrackAM* locomotion = character->GetMixer()->GetTrack(kChargeMovesLocomotionTrack);
  if (locomotion && locomotion->GetAnimation())
    character->multimedia.UpdateAnimationTriggers(primaryMultimedia, locomotion->GetLocalTime(),
                                                  locomotion->GetDuration(), 0);
  character->multimedia.DriveByTime(primaryMultimedia);
}

bool TCChargeMoveAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  // The action agrees to every interruption; the track is faded so that its pose does not linger
  // under the next action.
  if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.StopTrack(track, kTrackFade);
  return true;
}

void TCChargeMoveAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!character) return;
  character->motion.showPath = 0;
  SetMultimediaSlot(&character->multimediaSlots, 0, nullptr, -1);
}

// ---------------------------------------------------------------------------
// The roll charge.

void TCRollChargeMoveAR::SerializeFields(TEStorageStream* stream) {
  TCChargeMoveAR::SerializeFields(stream);
  stream->SerializeEmbedded(&rollInAnimation, this, 60);
  stream->SerializeEmbedded(&shakeAnimation, this, 61);
  stream->SerializeEmbedded(&rollOutAnimation, this, 62);
  stream->SerializeFloatDefault(shakeSpeed, 1.5707964f, 63);
  stream->SerializeEmbedded(&rollInAnimation, this, 64);
  stream->SerializeEmbedded(&rollOutAnimation, this, 65);
  stream->SerializeEmbedded(&shakeAnimation, this, 66);
}

void TCRollChargeMoveAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCChargeMoveAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Roll in animation", "Animation used to go from normal posture to roll posture.", &rollInAnimation);
  answer.Object("Shake animation", "Animation played while shaking.", &shakeAnimation);
  answer.Object("Roll out animation", "Animation used to return to the normal posture.", &rollOutAnimation);
  answer.Float("Shake speed (rad/s)", "Maximum angle speed while in shake state.", &shakeSpeed);
  answer.Member("Roll in multimedia", "[NOT WORKING] Multimedia active in roll in state.", 0x460753,
                &rollInMultimedia);
  answer.Member("Roll out multimedia", "[NOT WORKING] Multimedia active in roll out state.", 0x460753,
                &rollOutMultimedia);
  answer.Member("Shake multimedia", "[NOT WORKING] Multimedia active in shake state.", 0x460753, &shakeMultimedia);
}

void TCRollChargeMoveAR::CreateActionEntity(TERef& out) { TECreateObject<TCRollChargeMoveAE>(out); }

void TCRollChargeMoveAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCChargeMoveAR::ResolveLinks(newOwner, table);
  ResolveAll({&rollInAnimation, &shakeAnimation, &rollOutAnimation}, newOwner, table);
}

void TCRollChargeMoveAR::ReleaseLinks() {
  TCChargeMoveAR::ReleaseLinks();
  ReleaseAll({&rollInAnimation, &shakeAnimation, &rollOutAnimation});
}

void TCRollChargeMoveAR::GetPhaseNames(TEStrings* names) {
  TCChargeMoveAR::GetPhaseNames(names);
  if (!names) return;
  for (const char* name : {"Roll in", "Roll out", "Shake"}) names->Add(name, 0);
}

// Works out a braking distance at which a rolling body ends upright: the rest of the current turn
// plus a number of whole turns close to where it would stop anyway. Example: speed 6, deceleration
// 2, angle 3.1416 and radius 0.5 give time 3, circumference 3.1416 and arc 1.5708. Natural braking
// covers 9, which is 2.36 turns beyond the arc, rounded to 2, so the length is 7.854.
TCRollStop PlanRollStop(float speed, float deceleration, float angle, float radius) {
  TCRollStop stop;
  stop.time = deceleration > 0.0f ? speed / deceleration : 0.0f;
  const float circumference = kFullTurn * radius;
  // 0.15915494 is one over a full turn, so this is the part of the circumference still to be
  // rolled. An angle of 0 counts as a whole turn to go.
  stop.arc = circumference - circumference * angle * 0.15915494f;
  const float t = stop.time;
  if (circumference > 0.0f)
    stop.turns = std::floor((speed * t - 0.5f * deceleration * t * t - stop.arc) / circumference + 0.5f);
  // A slow roll can stop before the current turn is complete, which rounds to a negative count. It
  // then rolls just the arc; the negated test catches NaN too.
  if (!(stop.turns > 0.0f)) stop.turns = 0.0f;
  stop.length = stop.arc + stop.turns * circumference;
  return stop;
}

float RollStopDeceleration(float speed, float time, float length, float deceleration) {
  // Solves length = speed * t - a * t * t / 2 for a. With speed 6, time 3 and length 7.854 it
  // gives about 2.25, a little harder than the natural 2 because the way is shorter. Without a
  // time the given deceleration stands.
  return time > 0.0f ? 2.0f * (speed * time - length) / (time * time) : deceleration;
}

TCRollChargeMoveAR* TCRollChargeMoveAE::Roll() const {
  return resource && resource->IsKindOf(TCRollChargeMoveAR::kClassId) ? static_cast<TCRollChargeMoveAR*>(resource)
                                                                       : nullptr;
}

float TCRollChargeMoveAE::BoneRadius() const {
  const TEMatrix4x4* bone = character ? character->GetMixer()->GetBoneMatrix(kRootBoneSlot) : nullptr;
  // Takes the height of the root bone, the y part of its translation, as the radius of the rolling
  // body. Without a bone it is 0, which callers must not divide by.
  return bone ? bone->m[3][1] : 0.0f;
}

int32_t TCRollChargeMoveAE::Start(const int64_t* now) {
  if (const int32_t result = TCChargeMoveAE::Start(now); result < 0) return result;
  {
    // Update rolls the body by the distance from this position, so it has to be set before the
    // first one; otherwise that update would count a jump from stale values.
    lastX = character->GetWorldTransform().position.x;
    lastZ = character->GetWorldTransform().position.z;
  }
  collisionPending = 0;
  return 0;
}

void TCRollChargeMoveAE::EnterRollIn() {
  TCRollChargeMoveAR* own = Roll();
  Log("Roll in!");
  // The state ends with the animation's time, after which AdvanceState starts the charge.
  SetState(kVariantA);
  if (own && own->rollInAnimation.GetAnimation()) PlayTimed(&own->rollInAnimation);
  if (own) SetPrimaryMultimedia(&own->rollInMultimedia, 0);
}

void TCRollChargeMoveAE::EnterRollOut() {
  TCRollChargeMoveAR* own = Roll();
  Log("Roll out!");
  SetState(kVariantB);
  if (own && own->rollOutAnimation.GetAnimation()) PlayTimed(&own->rollOutAnimation);
  if (own) SetPrimaryMultimedia(&own->rollOutMultimedia, 0);
}

void TCRollChargeMoveAE::EnterShake(bool collision) {
  TCRollChargeMoveAR* own = Roll();
  SetState(kVariantC);
  // Untimed on purpose of the state: Update ends the shake when the body has turned back upright,
  // however long the animation is.
  if (own && own->shakeAnimation.GetAnimation()) PlayUntimed(&own->shakeAnimation);
  if (own) SetPrimaryMultimedia(&own->shakeMultimedia, 0);
  // Remembers what follows the shake, the collision animation or the roll-out; AdvanceState reads
  // it.
  collisionPending = collision ? 1 : 0;
}

void TCRollChargeMoveAE::AdvanceState() {
  // The roll runs start-up, roll in, charge, slow-down, shake, roll out, done. A collision goes to
  // the shake first, so the body is upright before the collision animation plays.
  switch (state) {
    case kInitial:
      EnterStartup();
      break;
    case kStartup:
      EnterRollIn();
      break;
    case kCharging:
      EnterSlowDown(MovementDirection(), nullptr);
      break;
    case kSlowingDown:
      EnterShake(false);
      break;
    case kColliding:
    case kVariantB:
      runningFlags |= kActionSucceeded;
      SetState(kDone);
      break;
    case kVariantA:
      EnterCharge();
      break;
    case kVariantC:
      // The base version is named explicitly. This class's own EnterCollision would begin another
      // shake and the action would circle between the two.
      if (collisionPending)
        TCChargeMoveAE::EnterCollision();
      else
        EnterRollOut();
      break;
    default:
      break;
  }
}

void TCRollChargeMoveAE::EnterCollision() {
  TCRollChargeMoveAR* own = Roll();
  // A collision is kept pending only if there is an animation for it; otherwise the shake leads to
  // the roll-out, as after a slow-down.
  EnterShake(own && own->collisionAnimation.GetAnimation());
}

void TCRollChargeMoveAE::OnTargetLost() {
  // From the charge this starts the slow-down. From the roll in it goes on to the charge, and if
  // the target is still missing on the next update, the charge slows down in turn.
  if (state == kCharging || state == kVariantA) AdvanceState();
}

void TCRollChargeMoveAE::EnterSlowDown(const TEVector3& direction, float* outTime) {
  TCRollChargeMoveAR* own = Roll();
  if (outTime) *outTime = 0.0f;
  SetState(kSlowingDown);
  ClearStateTime();
  Log("Slow down!");
  if (!own) return;
  float a = 0.0f, b = 0.0f, c = 0.0f;
  // The roll angle is brought into the range of 0 to a full turn, which PlanRollStop needs to work
  // out how much of the turn is left.
  QuaternionToEuler(character->GetMixer()->rootRotation, &a, &b, &c);
  while (a < 0.0f) a += kFullTurn;
  while (a > kFullTurn) a -= kFullTurn;
  const float v = character->motion.currentSpeed;
  // A character at rest needs no braking track; Update finds the speed at 0 and goes on to the
  // shake.
  if (v == 0.0f) return;
  const TCRollStop stop = PlanRollStop(v, own->deacceleration, a, BoneRadius());
  TCMoveTrack track;
  float length = 0.0f;
  // Any result but 0 counts as a collision here, while the base class accepts every result that is
  // not negative.
  if (PlanChargeTrack(character, direction.x, direction.z, stop.length, own->maximumSkimmingAngle, &track, &length,
                      nullptr) != 0) {
    EnterCollision();
    return;
  }
  if (outTime) *outTime = stop.time;
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.moveKind = kChargeMovesMoveKindCharge;
  motion.speed = 1.0f;
  // The planned track may differ in length from the one asked for, so the deceleration is computed
  // again from the actual length, to cover it in the same time.
  motion.acceleration = RollStopDeceleration(v, stop.time, length, own->deacceleration);
  motion.speedStart = 0;
  BeginMoveMotion(track, character, motion);
}

bool TCRollChargeMoveAE::Update(const int64_t* now, const int64_t* elapsed) {
  if (state == kSlowingDown && character && !IsCharacterMoving(character)) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    QuaternionToEuler(character->GetMixer()->rootRotation, &a, &b, &c);
    DebugChannelPrintf(kChannel, "ANGLE: %f", kChannelLevel, static_cast<double>(a));
  }
  // The base class may change the state, so the rolling and shaking below act on the state that
  // holds after it.
  if (!TCChargeMoveAE::Update(now, elapsed)) return false;
  TEQuaternion& roll = character->GetMixer()->rootRotation;
  const TEVector3 here = character->GetWorldTransform().position;
  if (state == kCharging || state == kSlowingDown) {
    const float dx = here.x - lastX, dz = here.z - lastZ;
    // Only movement over the ground turns the body; a change of height does not.
    const float s = std::sqrt(dx * dx + dz * dz);
    const float r = BoneRadius();
    // Both are divisors or scale factors for the turn; without a distance or a radius there is
    // nothing to roll.
    if (s > 0.0f && r > 0.0f) {
      TEQuaternion turn;
      // Distance over radius is the angle in radians: 0.2 m at a radius of 0.5 m turns the body by
      // 0.4. It turns about the local x axis, across the direction of travel.
      QuaternionFromAxisAngle(&turn, TEVector3{1.0f, 0.0f, 0.0f}, s / (r * kFullTurn) * kFullTurn);
      QuaternionMultiply(&roll, turn);
    }
  }
  if (state == kVariantC) {
    TCRollChargeMoveAR* own = Roll();
    // Turns the body back toward no rotation at the shake speed. At 1.5707964 rad/s, 0.05 s allows
    // about 0.079 rad; with 0.5 rad left, that is a fraction of 0.157 of the way.
    const float step = static_cast<float>(*elapsed) * 0.000001f * (own ? own->shakeSpeed : 0.0f);
    const float angle = QuaternionAngle(roll, TEQuaternion{0.0f, 0.0f, 0.0f, 1.0f});
    float f = angle > 0.0f ? step / angle : 1.0f;
    // Caps the fraction at the target, for a step larger than the angle left, and settles NaN as
    // well. A fraction of 1 means upright and ends the shake.
    if (!(f < 1.0f)) f = 1.0f;
    TEQuaternion turned;
    QuaternionSlerp(roll, TEQuaternion{0.0f, 0.0f, 0.0f, 1.0f}, &turned, f);
    // Normalised on every step, so that rounding errors do not build up in the rotation.
    NormalizeQuaternion(turned, &roll);
    if (f >= 1.0f) AdvanceState();
  }
  // Kept up to date in all states, not just the rolling ones, so distance covered in between is
  // not added to the roll later.
  lastX = here.x;
  lastZ = here.z;
  return true;
}

// ---------------------------------------------------------------------------
// The impale charge.

void TCImpaleChargeMoveAR::SerializeFields(TEStorageStream* stream) {
  // The roll resource uses numbers from 60 as well. The two classes are siblings, so the numbers
  // do not meet in one object.
  TCChargeMoveAR::SerializeFields(stream);
  stream->SerializeEmbedded(&impaleAnimation, this, 60);
  stream->SerializeEmbedded(&shakeOffAnimation, this, 61);
  stream->SerializeEmbedded(&impaleMultimedia, this, 62);
  stream->SerializeEmbedded(&shakeOffMultimedia, this, 63);
  stream->SerializeFloatDefault(minimumShakeOff, 0.0f, 64);
  stream->SerializeFloatDefault(maximumShakeOff, 3.0f, 65);
  stream->SerializeFloatDefault(shakeOffDamage, 1.0f, 66);
  stream->SerializeFloatDefault(shakeOffTumbleDistance, 20.0f, 67);
}

void TCImpaleChargeMoveAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCChargeMoveAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Impale animation", "Animation used when impaling a target.", &impaleAnimation);
  answer.Object("Shake off animation", "Animation used while shaking off attached or impaled enemies.",
                &shakeOffAnimation);
  answer.Member("Impale multimedia", "Multimedia active in impale state.", 0x460753, &impaleMultimedia);
  answer.Member("Shake off multimedia", "Multimedia active in shake off state.", 0x460753, &shakeOffMultimedia);
  answer.Float("Minimum shake off duration",
               "Minimum duration of the shakeoff sequence, in which all minions attached are shaked off.",
               &minimumShakeOff);
  answer.Float("Maximum shake off duration",
               "Maximum duration of the shakeoff sequence, in which all minions attached are shaked off.",
               &maximumShakeOff);
  answer.Float("Shake off tumble distance", "Distance over which the impaled character will tumble when shaken off.",
               &shakeOffTumbleDistance);
  answer.Float("Shake off impale damage percentage",
               "Percentage of health that will be dealt in physical damage when an impaled minion is shaken off and "
               "hits the ground. [0..1]",
               &shakeOffDamage);
}

void TCImpaleChargeMoveAR::CreateActionEntity(TERef& out) { TECreateObject<TCImpaleChargeMoveAE>(out); }

void TCImpaleChargeMoveAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCChargeMoveAR::ResolveLinks(newOwner, table);
  ResolveAll({&impaleAnimation, &shakeOffAnimation}, newOwner, table);
}

void TCImpaleChargeMoveAR::ReleaseLinks() {
  TCChargeMoveAR::ReleaseLinks();
  ReleaseAll({&impaleAnimation, &shakeOffAnimation});
}

void TCImpaleChargeMoveAR::GetPhaseNames(TEStrings* names) {
  TCChargeMoveAR::GetPhaseNames(names);
  if (!names) return;
  for (const char* name : {"Impale", "Shake off"}) names->Add(name, 0);
}

TCImpaleChargeMoveAR* TCImpaleChargeMoveAE::Impale() const {
  return resource && resource->IsKindOf(TCImpaleChargeMoveAR::kClassId)
             ? static_cast<TCImpaleChargeMoveAR*>(resource)
             : nullptr;
}

int32_t TCImpaleChargeMoveAE::Start(const int64_t* now) {
  if (const int32_t result = TCChargeMoveAE::Start(now); result < 0) return result;
  shakeOffElapsed = 0.0f;
  return 0;
}

void TCImpaleChargeMoveAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!character) return;
  character->motion.showPath = 0;
  SetMultimediaSlot(&character->multimediaSlots, 0, nullptr, -1);
}

void TCImpaleChargeMoveAE::AdvanceState() {
  // After the charge or an impaling comes the shake-off, then the slow-down; the rest follows the
  // base class.
  switch (state) {
    case kCharging:
    case kVariantA:
      StartShakeOff();
      break;
    case kVariantB:
      EnterSlowDown(MovementDirection(), nullptr);
      break;
    default:
      TCChargeMoveAE::AdvanceState();
      break;
  }
}

void TCImpaleChargeMoveAE::EnterCollision() {
  TCChargeMoveAE::EnterCollision();
  if (TAttachTrackerParentE* tracker = GetParentTracker(character))
    tracker->ForEachAttachPoint(kAnyAttachPoint, nullptr, 0, 0);
}

void TCImpaleChargeMoveAE::StartShakeOff() {
  TCImpaleChargeMoveAR* own = Impale();
  if (!own || !own->shakeOffAnimation.GetAnimation()) {
    Log("Warning: no shake off animation specified for impale charge move");
    return;
  }
  shakeOffs.clear();
  // One time per taken attach point, drawn in the order of the points; the
  // entry remembers the point it releases, so a clinger on a higher point
  // is shaken off even while a lower point is free.
  if (TAttachTrackerParentE* tracker = GetParentTracker(character)) {
    for (int32_t i = 0; i < static_cast<int32_t>(tracker->states.size()); ++i) {
      // The index is the attach point itself, and free points are passed over, so the list holds
      // taken points only.
      const TAttachPointState* taken = tracker->GetState(i);
      if (!taken || taken->state == TAttachTrackerParentE::kStateFree) continue;
      // Each clinger gets a time of its own, between 0 and 3 s with the default values, so they
      // fall off one after another.
      const float time = RandomRangeFloat(own->minimumShakeOff, own->maximumShakeOff);
      DebugChannelPrintf(kChannel, "Shakeoff value: %f", kChannelLevel, static_cast<double>(time));
      shakeOffs.push_back({i, time});
    }
  }
  // With nobody attached there is nothing to shake off, and the slow-down follows directly.
  if (shakeOffs.empty()) {
    EnterSlowDown(MovementDirection(), nullptr);
    return;
  }
  // The drawn times count from the start of the shake-off, so the clock starts at 0 here.
  shakeOffElapsed = 0.0f;
  SetState(kVariantB);
  SetPrimaryMultimedia(&own->shakeOffMultimedia, 0);
  // Untimed, because the state is over when the last entry has been dealt with and not when the
  // animation ends.
  PlayUntimed(&own->shakeOffAnimation);
}

void TCImpaleChargeMoveAE::TryImpale(TCharacterE* victim) {
  TCImpaleChargeMoveAR* own = Impale();
  const TCharacterR* kind = victim->GetCharacterResource();
  TAttachTrackerChildE* child = GetChildTracker(victim);
  const int32_t attachments = child && child->state == 2 ? 1 : 0;
  // A victim must be alive, liftable, not being knocked back, open to attaching and not attached
  // already. If one of these fails, the charge breaks off into a slow-down.
  if (!victim->IsAlive() || !kind || !kind->liftable || victim->IsKnockedBack() ||
      (victim->stateFlags & TCharacterE::kStateNoAttachPoint) || attachments >= 1) {
    EnterSlowDown(MovementDirection(), nullptr);
    return;
  }
  DebugChannelPrintf(kChannel, "Impaled target '%s'", kChannelLevel, kind->GetName().GetCharacters());
  // A victim that passed the checks but has no child tracker leaves the charge running as it is.
  if (!child) return;
  const int32_t point = child->RequestAttach(kImpaleAttachType, 0, character, nullptr, nullptr, nullptr);
  // Point -1 means the request was refused; the charge goes on, and Update may try again while the
  // victim is in reach.
  if (point == -1) return;
  TERef made;
  TECreateObject<TImpaleAttachedB>(made);
  auto* behavior = made.As<TImpaleAttachedB>();
  if (!behavior) return;
  // The reset comes before the fields are filled in, so that it cannot wipe them.
  behavior->Reset(victim);
  behavior->attachKey = point;
  behavior->holdMode = kImpaleHoldMode;
  behavior->boneSlot = kRootBoneSlot;
  behavior->damageFraction = own->shakeOffDamage;
  behavior->knockBackDistance = own->shakeOffTumbleDistance;
  if (behavior->CanBeAttached(victim)) {
    victim->behaviorManager.QueueBehaviorWithPriority(behavior, TCBehaviorQueueRequest{-1, 100000});
    SetState(kVariantA);
    // The state needs a time to end. Without an animation it gets 1000000 microseconds, one
    // second; with neither, it would have nothing to end it.
    if (own->impaleAnimation.GetAnimation())
      PlayTimed(&own->impaleAnimation);
    else
      stateTotal = stateRemaining = 1000000;
    SetPrimaryMultimedia(&own->impaleMultimedia, 0);
  } else {
    // The attach point was taken before the behaviour could be asked, so a refusal has to give it
    // back.
    child->Detach(point);
  }
}

bool TCImpaleChargeMoveAE::Update(const int64_t* now, const int64_t* elapsed) {
  if (!TCChargeMoveAE::Update(now, elapsed)) return false;
  if (state == kCharging) {
    auto* victim = target.entity.As<TCharacterE>();
    const TEMatrix4x4* bone = character->GetMixer()->GetBoneMatrix(kImpaleBoneSlot);
    // Avatars are left out, so charging at one runs on as the base class has it.
    if (victim && !victim->IsKindOf(TAvatarE::kClassId)) {
      // Without the bone, the reach is measured from the character's own position.
      TEVector3 tip = character->GetWorldTransform().position;
      if (bone) {
        const TEVector3 local = {bone->m[3][0], bone->m[3][1], bone->m[3][2]};
        // The bone's translation is relative to the character, so it is rotated and then moved
        // into the world before it is compared with the victim.
        QuaternionRotateVector(character->GetWorldTransform().rotation, local, &tip);
        tip = {tip.x + character->GetWorldTransform().position.x, tip.y + character->GetWorldTransform().position.y,
               tip.z + character->GetWorldTransform().position.z};
      }
      const TEVector3 at = victim->GetWorldTransform().position;
      // Measured on the ground, so a victim higher or lower than the tip still counts as in reach.
      const float dx = at.x - tip.x, dz = at.z - tip.z;
      const float distance = std::sqrt(dx * dx + dz * dz);
      DebugChannelPrintf(kChannel, "Distance: %f", kChannelLevel, static_cast<double>(distance));
      if (distance < kImpaleReach) TryImpale(victim);
    }
  } else if (state == kVariantB) {
    shakeOffElapsed += static_cast<float>(*elapsed) * 0.000001f;
    // Holds unless some entry is still waiting. With times 0.5 and 2.0, at 0.6 s the first is
    // released and the second keeps the state going; at 2.1 s the second is released and the
    // slow-down begins in that same update.
    bool finished = true;
    TAttachTrackerParentE* tracker = GetParentTracker(character);
    for (ShakeOff& entry : shakeOffs) {
      // A time of -1 marks an entry already dealt with, so no point is detached twice.
      if (entry.time == -1.0f) continue;
      if (shakeOffElapsed > entry.time) {
        entry.time = -1.0f;
        if (tracker) {
          const TAttachPointState* taken = tracker->GetState(entry.point);
          // The clinger may have left the point since the list was made, so the point is looked up
          // again before it is detached.
          if (taken && taken->state != TAttachTrackerParentE::kStateFree) {
            TAttachDetachInfo info;
            info.reason = 1;
            tracker->DetachAttachPoint(entry.point, &info, 0, 0);
          }
        }
      } else {
        finished = false;
      }
    }
    if (finished) AdvanceState();
  }
  return true;
}
