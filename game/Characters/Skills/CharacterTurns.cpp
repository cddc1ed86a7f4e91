// The turn a character looks up for an angle it wants to turn through, and
// the animated turn that plays it.
#include <algorithm>
#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "kz/World/KZHookUp.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

TCTurnAR* TCharacterE::FindTurnActionForAngle(float angle) {
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCTurnAR::kClassId;
  query.weaponKind = GetWeaponKind();
  TCActionListR candidates;
  CollectActionResources(&candidates, query);
  TCTurnAR* best = nullptr;
  float bestGap = 0.0f;
  for (int32_t i = 0; i < candidates.GetCount(); ++i) {
    TEObject* item = candidates.GetItem(i);
    if (!item || item->GetClassId() != TCTurnAR::kClassId) continue;
    auto* turn = static_cast<TCTurnAR*>(item);
    // A (near) zero turn or one the other way never serves.
    if (std::fabs(turn->turnAngle) <= 0.00001f || turn->turnAngle * angle < 0.0f) continue;
    const float gap = std::fabs(turn->turnAngle - angle);
    if (!best || gap < bestGap) {
      best = turn;
      bestGap = gap;
    }
  }
  return best;
}

namespace {

constexpr int32_t kTurnTrack = 1;
constexpr int64_t kTurnFade = 200000;
constexpr int64_t kTurnFadeBusy = 300000;
constexpr float kTurnTimer = 2.0f;

}  // namespace

int32_t TCharacterE::StartTurnAnimation(float angle) {
  TCTurnAR* turn = FindTurnActionForAngle(angle);
  if (!turn) return -1;
  TREAnimationResource* played = turn->GetAnimation();
  const float turned = turn->turnAngle;
  if (!played || !(std::fabs(turned) > 0.00001f)) return -1;
  turnAnimation.angle = turned;
  turnAnimation.ratio = angle / turned;
  turnAnimation.animationSpeed = turn->animation.GetSpeed();
  const float ratioSpeed = std::clamp(1.0f / turnAnimation.ratio, 0.5f, 2.0f);
  const float speed = ratioSpeed * turnAnimation.animationSpeed * turnAnimation.speedFactor;
  const int64_t length = PlayDurationAtSpeed(played->duration, speed);
  TKZWorld* world = GetEntityWorld();
  const int64_t tick = world ? world->GetTickDuration() : 0;
  if (length <= 2 * tick) {
    // Too short to be seen: face the direction at once.
    SetFacingDirection(motion.headingX, motion.headingZ);
    return -1;
  }
  auto* held = turnAnimation.track.As<TRETrackAM>();
  int64_t remaining = 0;
  const bool busy = held && held->GetFadeOutRemaining(&remaining) < 0;
  TCTrackStartParams params;
  params.animation = played;
  params.fadeIn = params.fadeOut = busy ? kTurnFadeBusy : kTurnFade;
  params.speed = speed;
  params.rootMotion = true;
  TREPlayTiming timing;
  if (GetMixer()->StartTrackAnimation(kTurnTrack, params, &timing) < 0) return -1;
  turnAnimation.track = GetMixer()->tracks[kTurnTrack];
  GetMixer()->motionState = TCharacterMixer::kMotionOverride;
  turnAnimation.timer = kTurnTimer;
  return 0;
}

void TCharacterE::ReleaseTurnAnimationTrack() {
  auto* held = turnAnimation.track.As<TRETrackAM>();
  if (!held) return;
  held->ResetMotion();
  if (GetMixer()->motionState == TCharacterMixer::kMotionOverride) GetMixer()->StopMotionOverride();
  turnAnimation.track.ReleaseRef();
}

bool TCharacterE::IsTurnDone(float angle, bool hasPath) { return std::fabs(angle) < (hasPath ? 0.5f : 0.02f); }

bool TCharacterE::TurnNeedsRestart(bool held, float rotation, float storedRatio, float angle, float timer) {
  constexpr float kQuarterPi = 0.78539816f;
  if (!held || std::fabs(rotation) <= 0.00001f) return true;
  const float ratio = angle / rotation;
  const bool offRatio = ratio < 0.5f * storedRatio || ratio > 2.0f * storedRatio;
  return offRatio && (std::fabs(angle) >= kQuarterPi || timer <= 0.0f);
}

bool TCharacterE::AnimatedTurnStep(float seconds, bool hasPath) {
  constexpr float kPi = 3.14159265f;
  TCTurnAnimationState& turn = turnAnimation;
  turn.timer = std::max(0.0f, turn.timer - seconds);
  const float wantX = motion.headingX, wantZ = motion.headingZ;
  const float faceX = motion.facingX, faceZ = motion.facingZ;
  // The signed angle from the wanted direction to the facing, in (-pi, pi].
  float angle = std::atan2(wantX * faceZ - wantZ * faceX, wantX * faceX + wantZ * faceZ);
  if (angle > kPi) angle -= 2.0f * kPi;
  auto* held = turn.track.As<TRETrackAM>();
  if (held && held->GetLocalTime() >= held->GetDuration()) {
    ReleaseTurnAnimationTrack();
    held = nullptr;
  }
  if (IsTurnDone(angle, hasPath)) {
    ReleaseTurnAnimationTrack();
    SetFacingDirection(wantX, wantZ);
    turn.animationSpeed = turn.ratio = turn.timer = 0.0f;
    return true;
  }
  const float rotation = turn.angle;
  if (TurnNeedsRestart(held != nullptr, rotation, turn.ratio, angle, turn.timer)) {
    if (StartTurnAnimation(angle) >= 0) return false;
    // No turn to play (or one too short to see): the heading at once.
    SetFacingDirection(wantX, wantZ);
    turn.animationSpeed = turn.ratio = turn.timer = 0.0f;
    return true;
  }
  // Carry on: the track's speed toward the one the ratio asks, by at most
  // 5 per second; the facing turns by the track's share of the step.
  const float wanted = std::clamp(1.0f / turn.ratio, 0.5f, 2.0f) * turn.animationSpeed * turn.speedFactor;
  const float now = held->GetSpeed();
  const float limit = 5.0f * seconds;
  held->SetSpeed(now + std::clamp(wanted - now, -limit, limit));
  const TREAnimationResource* played = held->GetAnimation();
  const float length = played && played->duration > 0 ? static_cast<float>(played->duration) * 1e-6f : 0.0f;
  float share = length > 0.0f ? rotation * turn.ratio * seconds * held->GetSpeed() / length : angle;
  if (std::fabs(share) > std::fabs(angle)) share = angle;
  // Turning by -share takes the facing toward the wanted direction.
  const float c = std::cos(-share), s = std::sin(-share);
  SetFacingDirection(faceX * c - faceZ * s, faceX * s + faceZ * c);
  return false;
}
