// The character mixer's six track slots and its locomotion state machine:
// walk and run blended by the lean, turning in place, skidding, with
// playback speeds following the character's real speed and turn rate.
#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/World/KZAnnouncement.h"

namespace {

// The layer each track slot plays on. Slots 1 and 2 share layer 1 because they hold the two
// locomotion clips that are blended with each other; the remaining slots have a layer to
// themselves.
constexpr int32_t kSlotLayers[TCharacterMixer::kTrackSlotCount] = {0, 1, 1, 2, 3, 4};
constexpr int64_t kStopFade = 200000;

// Speed over reference x scale; a reference or scale of 0 or less (or a
// result that is not finite) would poison the track clock: speed 1.
float MatchedSpeed(float speed, float reference, float scale) {
  // A speed of 3 with reference 1.5 and scale 2 gives 1, and half that speed gives 0.5. The
  // negated comparison below also catches a divisor that is not a number.
  const float divisor = reference * scale;
  if (!(divisor > 0.0f)) return 1.0f;
  const float result = speed / divisor;
  return std::isfinite(result) ? result : 1.0f;
}

// Reduces a turn rate to its side, so SetTurnRate can tell a change of direction (0.5 to -0.2,
// another clip) from a change of pace (0.5 to 1.2, the same clip).
int32_t SignClass(float rate) { return rate > 0.0f ? 1 : rate < 0.0f ? -1 : 0; }

// A track with this flag is already left to the animation mixer, so the slot functions neither
// reuse it nor fade it again; they just put a new track in its place.
bool FadingToRelease(const TRETrackAM* track) { return (track->GetFlags() & kTrackOwnedByMixer) != 0; }

}  // namespace

// ---- General track operations -------------------------------------------------------------------

int32_t TCharacterMixer::BlendTrackAnimation(int32_t slot, const TCTrackBlendParams& params,
                                             TREPlayTiming* timing) {
  if (timing) *timing = TREPlayTiming();
  if (slot < 0 || slot >= kTrackSlotCount) return -1;
  TRETrackAM* track = GetTrack(slot);
  int64_t remembered = 0;
  bool reuse = false;
  if (track && !FadingToRelease(track)) {
    // Read before the slot is changed, because continueTime needs the old position after the new
    // track has started. A track with no weight counts as not playing and hands on 0.
    remembered = track->GetWeight() > 0.0f ? track->GetLocalTime() : 0;
    if (track->GetAnimation() == params.animation) {
      // The same clip keeps its track and is only given new play parameters, so no second copy of
      // it is blended in.
      reuse = true;
    } else {
      animationMixer.FadeOutTrack(track, params.fade);
      tracks[slot] = nullptr;
    }
  }
  if (!reuse) {
    TERef fresh;
    const int32_t result = animationMixer.AddTrack(fresh, params.animation, kSlotLayers[slot]);
    // On failure the old track is already fading and the slot may be empty, so callers must not
    // assume that the slot still holds a track.
    if (result < 0) return result;
    tracks[slot] = fresh.Get();
  }
  track = GetTrack(slot);
  TREPlayParams play;
  play.fadeDuration = params.fade;
  play.weight = params.weight;
  play.fadeOthers = params.fadeOthers ? 1 : 0;
  play.startRange[0] = params.phaseMin;
  play.startRange[1] = params.phaseMax;
  play.loopRange[0] = params.loopStart;
  play.loopRange[1] = params.loopEnd;
  animationMixer.PlayTrack(track, play, timing);
  track->SetSpeed(params.speed);
  // Set after PlayTrack so that the carried-over time has the last word over the start position.
  // It is an absolute time in microseconds, not a phase, and is not rescaled to the new clip's
  // duration.
  if (params.continueTime) track->SetLocalTime(remembered);
  if (params.frozen) track->SetFlags(kTrackPaused, 0);
  track->ResetMotion();
  if (track->motionEnabled != params.rootMotion) {
    track->motionEnabled = params.rootMotion;
    track->ResetMotion();
  }
  return 0;
}

// Plays a clip for a set length, where BlendTrackAnimation lets it run on. It adds a new track
// even when the slot already has the same clip, so repeating an action starts it afresh.
int32_t TCharacterMixer::StartTrackAnimation(int32_t slot, const TCTrackStartParams& params,
                                             TREPlayTiming* timing) {
  if (timing) *timing = TREPlayTiming();
  if (slot < 0 || slot >= kTrackSlotCount) return -1;
  TRETrackAM* old = GetTrack(slot);
  if (old && !FadingToRelease(old) && old->GetAnimation() != params.animation) {
    animationMixer.FadeOutTrack(old, params.fadeIn);
    tracks[slot] = nullptr;
  }
  TERef fresh;
  const int32_t result = animationMixer.AddTrack(fresh, params.animation, kSlotLayers[slot]);
  if (result < 0) return result;
  tracks[slot] = fresh.Get();
  TRETrackAM* track = GetTrack(slot);
  int64_t length = params.length;
  // -1 asks for one pass through the clip at the given speed: a duration of 1000000 at speed 2 or
  // -2 gives 500000. Speed 0 would divide by zero and takes the plain duration.
  if (length == -1) {
    const double speed = std::fabs(static_cast<double>(params.speed));
    // A speed from a pack so small that the length overflows saturates it.
    length = speed > 0.0 ? ClampedMicroseconds(static_cast<double>(track->GetDuration()) / speed)
                         : track->GetDuration();
  }
  const float range[2] = {params.phaseMin, params.phaseMax};
  const int64_t now = animationMixer.GetCurrentTime();
  if (params.holdAtEnd)
    animationMixer.PlayTrackAndHold(track, now, length, params.fadeIn, range, timing);
  else
    animationMixer.PlayTrackTimed(track, now, length, params.fadeIn, params.fadeOut, range, timing);
  track->SetLocalTime(0);
  track->ResetMotion();
  if (track->motionEnabled != params.rootMotion) {
    track->motionEnabled = params.rootMotion;
    track->ResetMotion();
  }
  track->SetSpeed(params.speed);
  track->SetFlags(0, kTrackPaused);
  return 0;
}

void TCharacterMixer::StopTrackAnimation(int32_t slot) { FadeSlot(slot, kStopFade); }

// The slot keeps its reference to the stopped track. That is how StartMoving can still read its
// phase and resume the stride where it ended.
void TCharacterMixer::FadeSlot(int32_t slot, int64_t fade) {
  if (TRETrackAM* track = GetTrack(slot)) animationMixer.StopTrack(track, fade);
}

void TCharacterMixer::SetTrackSpeed(int32_t slot, float speed) {
  if (TRETrackAM* track = GetTrack(slot)) track->SetSpeed(speed);
}

// Local time as a fraction of the clip, such as 750000 of 1000000 = 0.75, and 0 for an empty slot
// or a clip without length. The division is done in double because a float cannot hold every
// microsecond count beyond about 16.7 seconds.
float TCharacterMixer::GetTrackPhase(int32_t slot) const {
  const TRETrackAM* track = GetTrack(slot);
  if (!track || track->GetDuration() <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(track->GetLocalTime()) /
                            static_cast<double>(track->GetDuration()));
}

// The event goes to the first occupied slot only, lowest number first; -1 means that no slot has a
// track.
int32_t TCharacterMixer::FreezeAt(int64_t time) {
  for (int32_t slot = 0; slot < kTrackSlotCount; ++slot)
    if (TRETrackAM* track = GetTrack(slot)) {
      track->AddGlobalEvent(time, kTrackEventPause);
      return 0;
    }
  return -1;
}

// Picks its track the same way as FreezeAt, so the two meet on one track as long as the lowest
// occupied slot has not changed between them.
int32_t TCharacterMixer::UnfreezeAt(int64_t time) {
  for (int32_t slot = 0; slot < kTrackSlotCount; ++slot)
    if (TRETrackAM* track = GetTrack(slot)) {
      track->AddGlobalEvent(time, kTrackEventResume);
      return 0;
    }
  return -1;
}

int32_t TCharacterMixer::PlayOverlayAnimation(TREAnimationResource* animation) {
  if (!animation) return -1;
  // Keeps the resource alive until the track has been set up.
  TERef inUse(animation);
  TCTrackStartParams params;
  params.animation = animation;
  params.fadeIn = params.fadeOut = 250000;
  params.length = GetAnimationListDuration(&animation->animations);
  params.speed = 1.0f;
  return StartTrackAnimation(3, params, nullptr);
}

int32_t TCharacterMixer::PlayAndHoldOverlay(TREAnimationResource* animation) {
  TCTrackBlendParams params;
  params.animation = animation;
  params.fade = 250000;
  const int32_t result = BlendTrackAnimation(3, params, nullptr);
  if (result >= 0) {
    TRETrackAM* track = GetTrack(3);
    track->SetLocalTime(0);
    // Pauses 10 microseconds before the end, because the clip would otherwise wrap to its start
    // and hold the first pose. A scaled duration of 2000000 pauses at 1999990 after now.
    track->AddGlobalEvent(animationMixer.GetCurrentTime() + track->GetScaledDuration() - 10,
                          kTrackEventPause);
  }
  return result;
}

// Flashes a single pose: the clip stands still at time 0 and only its weight moves. A repeated hit
// with the same clip reuses the track and writes its weight keys anew.
int32_t TCharacterMixer::PlayHitPose(TREAnimationResource* animation) {
  TRETrackAM* track = GetTrack(5);
  bool reuse = false;
  if (track && !FadingToRelease(track)) {
    if (track->GetAnimation() == animation) {
      reuse = true;
    } else {
      animationMixer.FadeOutTrack(track, 100000);
      tracks[5] = nullptr;
    }
  }
  if (!reuse) {
    TERef fresh;
    const int32_t result = animationMixer.AddTrack(fresh, animation, kSlotLayers[5]);
    if (result < 0) return result;
    tracks[5] = fresh.Get();
  }
  track = GetTrack(5);
  track->SetSpeed(0.0f);
  track->SetFlags(kTrackLooping, kTrackPaused);
  track->SetLoopRegion(0, track->GetDuration());
  // The keys run on the track's weight clock, since its local time does not move at speed 0. The
  // weight rises to 1 over 99999 microseconds and falls to 0 from 100001 on, about 0.2 seconds in
  // all; the small gap keeps the two keys from overlapping.
  const int64_t clock = track->GetWeightTime();
  track->SetWeightKey(1.0f, clock, 99999);
  track->SetWeightKey(0.0f, clock + 100001, 100000);
  track->SetLocalTime(0);
  track->SetFlags(0, kTrackPaused);
  return 0;
}

// Drops the slots' references and the locomotion clips without asking the animation mixer to
// remove anything, which Reset does in addition.
void TCharacterMixer::ResetTracks() {
  for (TERef& track : tracks) track = nullptr;
  motionAnimation = secondaryMotionAnimation = turnLeftAnimation = turnRightAnimation = nullptr;
  motionReferenceSpeed = secondaryReferenceSpeed = turnReferenceRate = 1.0f;
  motionState = kIdle;
}

// ---- Locomotion -----------------------------------------------------------------------------------

void TCharacterMixer::StartMoving() {
  if (motionState == kMoving) return;
  if (motionAnimation) {
    TCTrackBlendParams params;
    params.animation = motionAnimation;
    params.fade = 150000;
    params.weight = leanWeightPrimary;
    // Equal bounds pin the start to one phase: that of the track still in the slot, so setting off
    // again after a short stop continues the stride.
    params.phaseMin = params.phaseMax = GetTrackPhase(1);
    BlendTrackAnimation(1, params, nullptr);
  } else {
    FadeSlot(1, kStopFade);
  }
  if (secondaryMotionAnimation) {
    TCTrackBlendParams params;
    params.animation = secondaryMotionAnimation;
    params.fade = 150000;
    params.weight = leanWeightSecondary;
    // The secondary clip shares its layer with the primary one started just above and has to blend
    // with it, not replace it.
    params.fadeOthers = false;
    params.phaseMin = params.phaseMax = GetTrackPhase(2);
    BlendTrackAnimation(2, params, nullptr);
  } else {
    FadeSlot(2, kStopFade);
  }
  // Entered even when there are no clips, so that a clip set later through SetMotionAnimation
  // starts right away.
  motionState = kMoving;
}

void TCharacterMixer::StopMoving() {
  if (motionState == kMoving) {
    if (motionAnimation) FadeSlot(1, kStopFade);
    if (secondaryMotionAnimation) FadeSlot(2, kStopFade);
  } else if (motionState == kSkidding) {
    if (motionAnimation) FadeSlot(1, kStopFade);
  } else {
    return;
  }
  motionState = kIdle;
}

void TCharacterMixer::SetMotionAnimation(const TCMotionAnimation& motion) {
  if (motion.animation == motionAnimation && motion.referenceSpeed == motionReferenceSpeed) {
    // The same clip requested again does not restart. Clearing the jump flag lets the owner's
    // cached action survive the next evaluation, which drops it while the flag is set.
    if (TRETrackAM* track = GetTrack(1)) track->SetFlags(0, kTrackJumped);
    return;
  }
  motionAnimation = motion.animation;
  motionReferenceSpeed = motion.referenceSpeed;
  // Outside the moving state the clip is only remembered; StartMoving plays it later.
  if (motionState != kMoving) return;
  if (!motionAnimation) {
    FadeSlot(1, kStopFade);
    return;
  }
  TCTrackBlendParams params;
  params.animation = motionAnimation;
  params.weight = leanWeightPrimary;
  // The next evaluation sets the real speed; a reference of 0 or less
  // starts at 1.
  params.speed =
      motionReferenceSpeed > 0.0f && std::isfinite(motionReferenceSpeed) ? motionReferenceSpeed : 1.0f;
  params.fadeOthers = false;
  const float phase = GetTrackPhase(1);
  // In mid-stride the new clip takes over at the same phase with a slow fade: at 0.4 it starts at
  // 0.4 over 0.5 seconds. Near either end, as at 0.95, it starts from phase 0 with a fade of 0.1
  // seconds.
  if (phase > 0.1f && phase < 0.9f) {
    params.phaseMin = params.phaseMax = phase;
    params.fade = 500000;
  } else {
    params.fade = 100000;
  }
  BlendTrackAnimation(1, params, nullptr);
}

void TCharacterMixer::SetSecondaryMotionAnimation(const TCMotionAnimation& motion) {
  if (motion.animation == secondaryMotionAnimation && motion.referenceSpeed == secondaryReferenceSpeed)
    return;
  secondaryMotionAnimation = motion.animation;
  secondaryReferenceSpeed = motion.referenceSpeed;
  if (motionState != kMoving) return;
  if (!secondaryMotionAnimation) {
    FadeSlot(2, kStopFade);
    return;
  }
  FadeSlot(2, 500000);
  TCTrackBlendParams params;
  params.animation = secondaryMotionAnimation;
  params.fade = 500000;
  params.weight = leanWeightSecondary;
  // Asks for the old track's local time, whereas the primary clip is matched by phase.
  params.continueTime = true;
  params.fadeOthers = false;
  BlendTrackAnimation(2, params, nullptr);
}

void TCharacterMixer::StartTurning() {
  if (motionState == kTurning) return;
  // The sign of the rate chooses the side. At rate 0 the state is entered without a clip; the
  // first SetTurnRate with a real rate then sees the side change and starts one.
  TREAnimationResource* animation = turnRate < 0.0f   ? turnLeftAnimation
                                    : turnRate > 0.0f ? turnRightAnimation
                                                      : nullptr;
  if (animation) {
    TCTrackBlendParams params;
    params.animation = animation;
    BlendTrackAnimation(1, params, nullptr);
  } else {
    FadeSlot(1, kStopFade);
  }
  if (motionState == kMoving && GetTrack(2)) FadeSlot(2, kStopFade);
  motionState = kTurning;
}

void TCharacterMixer::StopTurning() {
  if (motionState != kTurning) return;
  FadeSlot(1, kStopFade);
  motionState = kIdle;
  // Forgetting the rate means that the next turn does not begin with this one's side.
  turnRate = 0.0f;
}

void TCharacterMixer::StopMotionOverride() {
  if (motionState != kMotionOverride) return;
  FadeSlot(1, kStopFade);
  motionState = kIdle;
  turnRate = 0.0f;
}

void TCharacterMixer::SetTurnRate(float rate) {
  if (motionState != kTurning) return;
  if (SignClass(rate) != SignClass(turnRate)) {
    turnRate = rate;
    // StartTurning returns at once while the state is turning, so the state is set to idle to make
    // it choose the clip for the new side. The new rate must already be stored, because
    // StartTurning reads it.
    motionState = kIdle;
    StartTurning();
  } else {
    turnRate = rate;
  }
  float speed = MatchedSpeed(std::fabs(rate), turnReferenceRate, 1.0f);
  // A fast turn plays at most at double speed: a rate of 3 with reference 1 gives 3 and is cut to
  // 2. Walking and running have no such limit.
  if (speed > 2.0f) speed = 2.0f;
  SetTrackSpeed(1, speed);
}

void TCharacterMixer::SetTurnAnimations(const TCTurnAnimations& turn) {
  if (turn.left == turnLeftAnimation && turn.right == turnRightAnimation &&
      turn.referenceRate == turnReferenceRate)
    return;
  turnLeftAnimation = turn.left;
  turnRightAnimation = turn.right;
  turnReferenceRate = turn.referenceRate;
  if (motionState == kTurning) {
    // The same step through idle as in SetTurnRate: a turn in progress changes to the new clips at
    // once, on the side given by the stored rate.
    motionState = kIdle;
    StartTurning();
  }
}

void TCharacterMixer::SyncTurnAnimations() {
  if (!owner) return;
  const TCTurnOldAR* turn = owner->FindTurnAction();
  // Without a turn action the present clips stay as they are.
  if (!turn) return;
  SetTurnAnimations({turn->GetTurnLeftAnimation(), turn->GetTurnRightAnimation(), turn->referenceTurnRate});
}

void TCharacterMixer::StartSkid(const TCMotionAnimation& skid) {
  if (skid.animation != motionAnimation || skid.referenceSpeed != motionReferenceSpeed) {
    // The skid clip takes the place of the primary motion clip. StopMoving therefore knows there
    // is something to fade, and the next SetMotionAnimation with the walking clip sees a
    // difference and stores it.
    motionAnimation = skid.animation;
    motionReferenceSpeed = skid.referenceSpeed;
  }
  if (!skid.animation) {
    FadeSlot(1, kStopFade);
    return;
  }
  TCTrackStartParams params;
  params.animation = skid.animation;
  params.fadeIn = 150000;
  params.fadeOut = 500000;
  params.length = -1;
  params.speed = 1.0f;
  params.rootMotion = true;
  // The state changes only if the track really started. While skidding, SetMotionSpeeds does
  // nothing, so the clip keeps speed 1 and its own root motion whatever the character's speed.
  if (StartTrackAnimation(1, params, nullptr) >= 0) motionState = kSkidding;
}

void TCharacterMixer::SetLeanAngle(float angle) {
  if (angle < -kHalfPi) angle = -kHalfPi;
  if (angle > kHalfPi) angle = kHalfPi;
  // An unchanged angle writes no new weight keys, which would otherwise be added on every
  // evaluation.
  if (angle == leanAngle) return;
  leanAngle = angle;
  UpdateLeanWeights();
}

void TCharacterMixer::UpdateLeanWeights() {
  if (motionState != kMoving) return;
  TRETrackAM* primary = GetTrack(1);
  TRETrackAM* secondary = GetTrack(2);
  // A blend needs both tracks; with one missing, the primary weight is put back to 1 for the next
  // start.
  if (!primary || !secondary) {
    leanWeightPrimary = 1.0f;
    leanWeightSecondary = 0.0f;
    return;
  }
  // The lean runs from 0 to 30 degrees: 15 degrees (pi / 12) gives 0.5 for each clip, 30 or more
  // gives the secondary clip alone, and a negative lean the primary alone. The cap after it takes
  // care of rounding at the upper end, so the two weights stay within 0..1 and add up to 1.
  float a = leanAngle < 0.0f ? 0.0f : leanAngle <= kPiOverSix ? leanAngle * 6.0f / kPi : 1.0f;
  if (a > 1.0f) a = 1.0f;
  leanWeightPrimary = 1.0f - a;
  leanWeightSecondary = a;
  // The weight is reached 0.1 seconds ahead on the track's weight clock, which smooths sudden
  // changes of the lean.
  primary->SetWeightAtTime(primary->GetWeightTime() + 100000, leanWeightPrimary);
  secondary->SetWeightAtTime(secondary->GetWeightTime() + 100000, leanWeightSecondary);
}

// Each clip is matched with its own reference, so both cover the ground at the character's speed.
// At speed 2 and scale 1, a reference of 1 plays at 2 and a reference of 4 at 0.5.
void TCharacterMixer::SetMotionSpeeds(float characterScale, float movementSpeed) {
  if (motionState != kMoving) return;
  SetTrackSpeed(1, MatchedSpeed(movementSpeed, motionReferenceSpeed, characterScale));
  SetTrackSpeed(2, MatchedSpeed(movementSpeed, secondaryReferenceSpeed, characterScale));
}

// ---- The editor's preview of an action's animation ------------------------------------

namespace {

void PreviewOnActionTrack(TREAnimationResource* animation, float speed, TEObject* preview) {
  if (!animation || !preview || !preview->IsKindOf(TCharacterE::kClassId)) return;
  TCharacterMixer* mixer = static_cast<TCharacterE*>(preview)->GetMixer();
  constexpr int32_t kActionTrack = 3;
  const TRETrackAM* track = mixer->GetTrack(kActionTrack);
  // Calling this repeatedly with the same clip and speed leaves the preview running. A different
  // speed alone reuses the track but plays it from its start again.
  if (track && track->GetAnimation() == animation && track->GetSpeed() == speed) return;
  TCTrackBlendParams params;
  params.animation = animation;
  params.fade = 100000;
  params.weight = 1.0f;
  params.speed = speed;
  params.phaseMin = params.phaseMax = 0.0f;
  params.loopStart = 0.0f;
  params.loopEnd = 1.0f;
  params.fadeOthers = true;
  params.rootMotion = false;
  mixer->BlendTrackAnimation(kActionTrack, params, nullptr);
}

// Gives null for a missing link, for a link without a resource and for a resource of another
// class; PreviewOnActionTrack then does nothing.
TREAnimationResource* AnimationOfLink(TKZAnimationLink* link) {
  if (!link) return nullptr;
  TEResource* target = link->GetAnimationResourceLink()->GetResource();
  return target && target->IsKindOf(TREAnimationResource::kClassId) ? static_cast<TREAnimationResource*>(target)
                                                                    : nullptr;
}

}  // namespace

void TCActionR::PreviewAnimationLink(TKZAnimationLink* link, TEObject* preview) {
  // The speed 1 for a null link only keeps the call well formed, as the clip is null in that case
  // too.
  PreviewOnActionTrack(AnimationOfLink(link), link ? link->GetSpeed() : 1.0f, preview);
}

void TCActionR::PreviewAnimation(TREAnimationResource* animation, TEObject* preview) {
  PreviewOnActionTrack(animation, 1.0f, preview);
}
