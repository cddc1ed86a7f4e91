// The player control's minion commands: sending and calling back minions in
// streams, selecting them, and sweeping them with the stick. Every choice
// walks the player's members in order and every time is world time, so all
// stations of a match decide alike.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/PlayerRoster.h"
#include "game/Player/PlayerServices.h"
#include "game/Player/PlayerTaskTargets.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/World/KZWorld.h"

namespace player_control_minions {

constexpr float kSweepForwardCosine = 0.64278764f;    // cos 50 degrees
constexpr float kCoastAngleCosine = 0.5f;             // cos 60 degrees
constexpr float kDefaultDeadZone = 0.15f;
constexpr float kDefaultCallBackAngle = 0.7853982f;

float LengthOf(float x, float y) { return std::sqrt(x * x + y * y); }

TEVector3 PositionOf(const TCharacterE* character) {
  return const_cast<TCharacterE*>(character)->GetWorldTransform().position;
}

}  // namespace player_control_minions

using namespace player_control_minions;

int64_t TPlayerControl::SettingMicroseconds(float seconds) {
  int64_t out = 0;
  if (!SecondsToMicroseconds(seconds, &out)) return 0;
  return out;
}

TPlayerControl::StreamRamp TPlayerControl::GetStreamRamp() const {
  StreamRamp ramp;
  if (!controlSettings) return ramp;
  const float low = controlSettings->sendMinionFreqMin;
  const float high = controlSettings->sendMinionFreqMax;
  if (std::isfinite(low) && low > 0.0f) ramp.freqMin = low;
  if (std::isfinite(high) && high > 0.0f) ramp.freqMax = high;
  ramp.reachTime = std::max<int64_t>(1000000, SettingMicroseconds(controlSettings->sendMinionReachFreqMaxTime));
  return ramp;
}

int32_t TPlayerControl::AdvanceStream(int64_t now, int64_t start, int64_t* lastPulse, const StreamRamp& ramp) {
  if (!lastPulse) return 0;
  if (*lastPulse == 0) {
    *lastPulse = now;
    return 1;
  }
  const double reach = static_cast<double>(std::max<int64_t>(1, ramp.reachTime));
  const double x = std::clamp(static_cast<double>(now - start) / reach, 0.0, 1.0);
  const double frequency = (1.0 - x) * ramp.freqMin + x * ramp.freqMax;
  if (!(frequency > 0.0)) return 0;
  const int64_t interval = std::max<int64_t>(1, static_cast<int64_t>(1000000.0 / frequency));
  int32_t pulses = 0;
  while (pulses < kMaxPulsesPerTick && now >= *lastPulse + interval) {
    *lastPulse += interval;
    ++pulses;
  }
  return pulses;
}

void TPlayerControl::ResetMinionStreams() {
  sendLastPulse = 0;
  sendStart = 0;
  callBackLastPulse = 0;
  callBackStart = 0;
  callBackMode = 0;
  callBackStage = 0;
  autoTaskTime = 0;
  sweepDirection = {0.0f, 0.0f};
  sweepStrength = 0.0f;
  sweepStick = {0.0f, 0.0f};
  sweepHoldStart = 0;
  sweepSendStarted = 0;
  sweepSuppressed = 0;
  nearestMinion.ReleaseRef();
}

// ---------------------------------------------------------------------------
// Commands.

void TPlayerControl::ExecuteSweep(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0.0f;
  const float length = LengthOf(x, y);
  float deadZone = controlSettings ? controlSettings->stickDeadZone : kDefaultDeadZone;
  if (!std::isfinite(deadZone) || deadZone < 0.0f || deadZone >= 1.0f) deadZone = kDefaultDeadZone;
  const float strength = length > deadZone ? std::min(1.0f, (length - deadZone) / (1.0f - deadZone)) : 0.0f;
  sweepStick = length > 0.0f ? TEVector2{x / length, y / length} : TEVector2{0.0f, 0.0f};
  // Up (negative y) away from the camera along its heading.
  const TEVector2 heading = GetReferenceDirection();
  TEVector2 q = {heading.x * -sweepStick.y + heading.y * sweepStick.x,
                 heading.y * -sweepStick.y - heading.x * sweepStick.x};
  if (strength == 0.0f) q = {0.0f, 0.0f};
  if (q.x != 0.0f || q.y != 0.0f) idleTime = 0;
  if (focusLocked && focusTarget.Get() && strength > 0.0f && SwitchLockedTarget(sweepStick.x, sweepStick.y)) {
    sweepDirection = {0.0f, 0.0f};
    sweepStrength = 0.0f;
    return;
  }
  if (sweepSuppressed) {
    if (strength == 0.0f) sweepSuppressed = 0;
    return;
  }
  sweepDirection = q;
  sweepStrength = strength;
}

void TPlayerControl::BeginSend() {
  sendLastPulse = 0;
  sendStart = Now();
  if (inputDeviceType == 0) sendFacingActive = 1;
}

void TPlayerControl::EndSend() {
  sendLastPulse = 0;
  sendStart = 0;
}

void TPlayerControl::BeginCallBack() {
  if (!player || !player->permissions[3]) return;
  callBackLastPulse = 0;
  callBackStart = Now();
  callBackMode = 0;
  callBackStage = 0;
  sweepHoldStart = 0;
}

void TPlayerControl::EndCallBack() {
  const bool shortPress = callBackStart != 0 && callBackMode == 0 && callBackStage == 0;
  callBackLastPulse = 0;
  callBackStart = 0;
  if (shortPress) CallBackOne();
}

void TPlayerControl::ExecuteMinionSelect(int32_t selectionKind, int32_t colour, int32_t kind) {
  if (!player) return;
  if (selectionKind == 2) {
    TKZWorld* world = GetWorld();
    if (world && TLocationData::IsSpecialLocationKind(world->GetLocationKind())) return;
    roster::SelectMinions(*player, colour, kind);
    return;
  }
  roster::CycleSelection(*player, selectionKind);
}

// ---------------------------------------------------------------------------
// Choosing and calling back.

int32_t TPlayerControl::FindNearestMinion(TMinionE** out, int32_t colourMask, int32_t kind, bool inCone) {
  if (out) *out = nullptr;
  TCharacterE* acting = GetActingCharacter();
  if (!player || !acting) return -1;
  const TEVector3 from = PositionOf(acting);
  const TEVector2 reference = GetReferenceDirection();
  float angle = controlSettings ? controlSettings->callBackAngle : kDefaultCallBackAngle;
  if (!std::isfinite(angle)) angle = kDefaultCallBackAngle;
  const float cone = std::cos(angle);
  TMinionE* best = nullptr;
  float bestDistance = 0.0f;
  for (int32_t i = 0; i < player->GetMemberCount(); ++i) {
    TMinionE* minion = roster::MinionAt(*player, i);
    if (!minion || !(roster::ColourOf(minion) & colourMask) || !roster::PassesKind(minion, kind) ||
        !minion->CanBeCalledBack(false))
      continue;
    const TEVector3 p = PositionOf(minion);
    const float dx = p.x - from.x, dy = p.y - from.y, dz = p.z - from.z;
    if (inCone) {
      const float flat = LengthOf(dx, dz);
      if (!(flat > 0.0f) || (dx * reference.x + dz * reference.y) / flat <= cone) continue;
    }
    const float d = dx * dx + dy * dy + dz * dz;
    if (!best || d < bestDistance) {
      best = minion;
      bestDistance = d;
    }
  }
  if (out) *out = best;
  return best ? 0 : -1;
}

void TPlayerControl::CallBackMinion(TMinionE* minion) {
  minion->CallBack();
  // An order-only send (no send behaviour installed) ends with the call.
  if (!GetMinionSendCalls().make) minion->beingSent = 0;
  ++callBacksMade;
}

void TPlayerControl::CallBackOne() {
  if (!player) return;
  TMinionE* minion = nullptr;
  if (FindNearestMinion(&minion, player->selectedColour, player->selectedKind, true) < 0) return;
  CallBackMinion(minion);
}

void TPlayerControl::CallBackMany(int32_t colourMask, int32_t kind) {
  if (!player) return;
  // Without a target the minions stop defending against the recent attackers.
  if (!focusTarget.Get()) player_services::ResetRecentAttackers(*player);
  for (int32_t i = 0; i < player->GetMemberCount(); ++i) {
    TMinionE* minion = roster::MinionAt(*player, i);
    if (!minion || !(roster::ColourOf(minion) & colourMask) || !roster::PassesKind(minion, kind) ||
        !minion->CanBeCalledBack(false))
      continue;
    CallBackMinion(minion);
  }
}

void TPlayerControl::SendOne() {
  if (!player) return;
  TCharacterE* acting = GetActingCharacter();
  if (!acting) return;
  TPlayerSweepManager& sweep = player->sweepManager;
  if (player->sweepActive) {
    if (!sweep.coasting) return;
    sweepHoldStart = 1;
  }
  const int32_t colour = player->selectedColour;
  if (colour != roster::kAllColours && roster::CountMinions(*player, colour, 0) == 0) return;
  TKZEntity* target = focusLocked ? focusTarget.As<TKZEntity>() : nullptr;
  if (colour == 0) return;
  TMinionE* minion = roster::PickMinionForTask(*player, target, colour, player->selectedKind);
  if (!minion) return;
  if (sweepSendStarted) {
    minion->sentBySweep = 1;
    if (player->sweepActive) roster::SetPlayerState(*player, minion, TMinionE::kCommandSweep);
  } else {
    TMinionSendData data;
    data.origin = PositionOf(acting);
    const TEVector2 heading = GetReferenceDirection();
    data.direction = {heading.x, 0.0f, heading.y};
    if (target) {
      data.target.entity = target;
      if (auto* local = dynamic_cast<TKZLocalEntity*>(target)) {
        data.target.node = local->GetNode();
        data.target.position = local->GetWorldTransform().position;
      }
    }
    if (minion->Send(data) < 0) {
      // Until the send behaviour is installed a send is the order alone.
      if (GetMinionSendCalls().make) return;
      minion->ClearPlayerTask();
      roster::SetPlayerState(*player, minion, TMinionE::kCommandSent);
      minion->beingSent = 1;
    }
  }
  ++sendsMade;
  const float event[3] = {0.0f, 0.4f, 0.1f};
  player->SendImageCommand(0x2002, event, static_cast<int32_t>(sizeof event));
  player->SetMinionListRefresh();
  sweepHoldStart = 0;
}

void TPlayerControl::SweepSend(int64_t now) {
  if (!player || sweepSendStarted) return;
  sweepSendStarted = 1;
  const int64_t a = controlSettings ? SettingMicroseconds(controlSettings->sendSweepInterval) : 500000;
  const int64_t doubled = a > std::numeric_limits<int64_t>::max() / 2 ? std::numeric_limits<int64_t>::max() / 2 : 2 * a;
  int64_t threshold = now - doubled;
  TPlayerSweepManager& sweep = player->sweepManager;
  std::vector<bool> taken(static_cast<size_t>(sweep.GetSweptCount()), false);
  for (bool found = true; found;) {
    found = false;
    for (int32_t i = 0; i < sweep.GetSweptCount(); ++i) {
      TMinionE* minion = sweep.GetSwept(i);
      if (!minion || taken[static_cast<size_t>(i)] || minion->sweepStamp <= threshold) continue;
      taken[static_cast<size_t>(i)] = true;
      threshold = minion->sweepStamp - a;
      found = true;
    }
  }
  for (int32_t i = 0; i < sweep.GetSweptCount(); ++i)
    if (TMinionE* minion = sweep.GetSwept(i); minion && taken[static_cast<size_t>(i)]) minion->sentBySweep = 1;
}

// ---------------------------------------------------------------------------
// The tick.

void TPlayerControl::UpdateSweeping(int64_t now) {
  TCharacterE* acting = GetActingCharacter();
  if (!player || !acting) return;
  TPlayerSweepManager& sweep = player->sweepManager;
  const bool wasSweeping = player->sweepActive != 0;
  bool active = sweepStrength != 0.0f && !sweepSuppressed;
  // A sweep starts only with the stick pushed forward.
  if (!wasSweeping && active) active = -sweepStick.y >= kSweepForwardCosine;
  if (active) {
    sweepHoldStart = now;
  } else {
    TEVector3 anchor;
    TCharacterE* avatar = player->GetAvatar();
    if (sweep.coasting && avatar && sweep.GetAnchorWorldPosition(&anchor) == 0) {
      const TEVector3 from = PositionOf(avatar);
      const float dx = anchor.x - from.x, dz = anchor.z - from.z;
      const float flat = LengthOf(dx, dz);
      if (flat == 0.0f || (dx * cameraHeading.x + dz * cameraHeading.y) / flat < kCoastAngleCosine)
        sweepHoldStart = 0;
    }
    if (!sweep.GetLeader()) sweepHoldStart = 0;
  }
  const int64_t hold = controlSettings ? SettingMicroseconds(controlSettings->sweepHoldTime) : 500000;
  const bool held = sweepHoldStart != 0 && (sweepHoldStart > std::numeric_limits<int64_t>::max() - hold ||
                                            sweepHoldStart + hold >= now);
  roster::SweepInput input;
  input.held = held;
  input.coasting = held && !active;
  input.strength = active ? sweepStrength : 0.0f;
  input.stick = sweepStick;
  roster::TakeSweepState(*player, input);
  const bool sweeping = player->sweepActive != 0;
  if (sweeping && !wasSweeping && sweep.GetSweptCount() > 0) {
    SweepSend(now);
    return;
  }
  if ((wasSweeping && !sweeping) || (sweep.GetSweptCount() == 0 && input.strength == 0.0f)) {
    roster::EndSweep(*player);
    sweepSendStarted = 0;
  }
}

void TPlayerControl::UpdateMinionSteps(int64_t now) {
  if (!player) return;
  TMinionE* nearest = nullptr;
  FindNearestMinion(&nearest, player->selectedColour, player->selectedKind, true);
  nearestMinion = nearest;
  UpdateSweeping(now);
  UpdateAutomaticTasks(now);
  if (sendStart != 0) {
    sendFacingRemaining = 500000;
    const int32_t pulses = AdvanceStream(now, sendStart, &sendLastPulse, GetStreamRamp());
    for (int32_t i = 0; i < pulses; ++i) SendOne();
  }
  if (callBackStart != 0 && player->permissions[3]) {
    if (callBackStage != 0) idleTime = 0;
    const double t = static_cast<double>(now - callBackStart) * 0.000001;
    const double minor = controlSettings ? SettingMicroseconds(controlSettings->callbackMinorDelay) * 0.000001 : 1.5;
    const double major = controlSettings ? SettingMicroseconds(controlSettings->callbackMajorDelay) * 0.000001 : 3.0;
    if (callBackStage == 0 && t > minor) {
      callBackStage = 1;
      CallBackMany(player->selectedColour, player->selectedKind);
    } else if (callBackStage == 1 && t > major) {
      callBackStage = 2;
      CallBackMany(roster::kAllColours, 0);
    }
  }
}

void TPlayerControl::UpdateAutomaticTasks(int64_t now) {
  if (!player || sweepSuppressed) return;
  const TPlayerSweepManager& sweep = player->sweepManager;
  if (!sweep.GetLeader() || sweep.coasting) return;
  const int64_t repeat = controlSettings ? SettingMicroseconds(controlSettings->autoSpawnRepeatTime) : 100000;
  if (now - autoTaskTime <= repeat) return;
  autoTaskTime = now;
  task_targets::RunAutomaticTasks(*player);
}
