// The player control's focus: picking, locking, releasing and the per-tick
// focus steps.
#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Items/Flags.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr int32_t kImageLocked = 0x2038;
constexpr int32_t kImageReleased = 0x2039;
constexpr int32_t kEventLocked = 56;
constexpr int32_t kEventReleased = 57;
constexpr uint32_t kFlagItem = 0x462047;
// Character script events of a lock taken and let go.
constexpr int32_t kScriptEventLocked = 12;
constexpr int32_t kScriptEventReleased = 13;
constexpr int64_t kLockCycleWait = 300000;

// Into the player entity's own image queue: posted only while it has an
// image or is present (the entity's test).
void PostPlayerImage(TPlayerE* player, int32_t code, int32_t id) {
  if (player) player->SendImageCommand(code, &id, 4);
}

float HorizontalDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

int64_t TPlayerControl::Now() const {
  TKZWorld* world = GetWorld();
  return world ? world->GetCurrentTime() : 0;
}

TFocusSettings TPlayerControl::GetFocusSettings() const {
  TFocusSettings settings;
  if (!controlSettings) return settings;
  settings.range = controlSettings->focusRange;
  settings.angleDegrees = controlSettings->focusAngle;
  settings.anglePriority = controlSettings->focusAnglePriority;
  settings.distancePriority = controlSettings->focusDistancePriority;
  settings.distancePriorityMin = controlSettings->focusDistancePriorityMin;
  return settings;
}

TEVector2 TPlayerControl::GetReferenceDirection() const {
  TCharacterE* acting = GetActingCharacter();
  if (!useCameraHeading && acting) {
    const TEQuaternion& q = acting->GetWorldTransform().rotation;
    const float x = 2.0f * (q.x * q.z + q.w * q.y);
    const float z = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    const float length = std::sqrt(x * x + z * z);
    if (length > 1e-6f) return {x / length, z / length};
  }
  return cameraHeading;
}

bool TPlayerControl::CollectFocusCandidates(float radius, bool useLock, std::vector<TFocusCandidate>* out,
                                            TFocusFrame* frame) {
  TCharacterE* acting = GetActingCharacter();
  if (!acting || !frustum_.valid) return false;
  frame->origin = acting->GetWorldTransform().position;
  frame->forward = GetReferenceDirection();
  frame->frustum = frustum_;
  // The entity octree's order: every station sees the same.
  TKZEOctree* octree = GetEntityOctree(acting);
  if (!octree) return true;
  TKZEntityList found;
  octree->CollectSphere(TRESphere{frame->origin, radius}, &found, acting);
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    TKZEntity* entity = found.GetEntity(i);
    if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) continue;
    TFocusCandidate candidate;
    if (!QueryFocusInteraction(entity, player, useLock, &candidate.interaction)) continue;
    auto* local = static_cast<TKZLocalEntity*>(entity);
    candidate.entity = entity;
    candidate.position = local->GetWorldTransform().position;
    candidate.centre = local->GetEntityBoundingSphere().centre;
    if (!std::isfinite(candidate.centre.x)) candidate.centre = candidate.position;
    candidate.radius = local->GetEntityBoundingSphere().radius;
    out->push_back(candidate);
  }
  return true;
}

int32_t TPlayerControl::PickTarget(TKZEntity** out, const TPickRequest& request) {
  if (out) *out = nullptr;
  if (request.colourMask == 0) return -1;
  const TFocusSettings settings = GetFocusSettings();
  TFocusFrame frame;
  std::vector<TFocusCandidate> candidates;
  if (!CollectFocusCandidates(settings.range, request.useLock, &candidates, &frame)) return -1;
  frame.frustum.farDistance = settings.range;
  std::vector<const void*> descriptions;
  for (int32_t i = 0; i < focusHistory.GetCount(); ++i) {
    TFocusInteraction known;
    if (QueryFocusInteraction(focusHistory.GetEntity(i), player, false, &known) && known.description)
      descriptions.push_back(known.description);
  }
  const int32_t best = PickBestCandidate(candidates, request, frame, settings, &focusHistory, descriptions);
  if (best < 0) return -1;
  TKZEntity* picked = candidates[static_cast<size_t>(best)].entity;
  if (request.mode == TPickRequest::kBest) NoteBestPick(&focusHistory, &focusHistoryStamp, picked, Now());
  if (out) *out = picked;
  return 0;
}

void TPlayerControl::UpdateAutomaticFocus() {
  if (focusLocked && focusTarget.Get()) return;
  TFocusFrame frame;
  std::vector<TFocusCandidate> candidates;
  TKZEntity* winner = nullptr;
  // The search box's farthest corner lies within its diagonal.
  const float reach = std::sqrt(kAutoFocusLength * kAutoFocusLength * 2.0f);
  if (CollectFocusCandidates(reach, focusLocked != 0, &candidates, &frame)) {
    const int32_t best = PickAutoFocusCandidate(candidates, frame, GetFocusSettings());
    if (best >= 0) winner = candidates[static_cast<size_t>(best)].entity;
  }
  SetFocusTarget(winner, focusLocked != 0);
}

void TPlayerControl::SetFocusTarget(TKZEntity* entity, bool useLock) {
  (void)useLock;
  focusTarget = entity;
}

void TPlayerControl::SetLocked(TKZEntity* entity, bool forced) {
  lockCyclePending = 0;
  lockCycleDeadline = 0;
  lockBlocked = 0;
  const bool switching = entity && focusTarget.Get() && entity != focusTarget.Get();
  const bool allowed = forced || !player || player->permissions[1] != 0;
  const bool wasLocked = focusLocked != 0;
  SetFocusTarget(entity, true);
  if (wasLocked && !allowed && !switching) {
    ReleaseFocus();
    return;
  }
  if (triggerStrafeEnabled || entity) {
    focusLocked = (allowed || switching) ? 1 : 0;
    PostPlayerImage(player, kImageLocked, entity ? entity->id : -1);
  }
  if (!entity) return;
  TCharacterE* acting = GetActingCharacter();
  // With the keyboard and mouse the acting character turns to face it.
  if (acting && inputDeviceType == 1 && entity->IsKindOf(TKZLocalEntity::kClassId)) {
    const TEVector3 there = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
    const TEVector3 here = acting->GetWorldTransform().position;
    const float dx = there.x - here.x, dz = there.z - here.z;
    const TEQuaternion& q = acting->GetWorldTransform().rotation;
    const float fx = 2.0f * (q.x * q.z + q.w * q.y), fz = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    const float turn = std::fabs(std::atan2(fx * dz - fz * dx, fx * dx + fz * dz));
    if ((dx != 0.0f || dz != 0.0f) && std::isfinite(turn) && turn > 0.01f) acting->SetFacingDirection(dx, dz);
  }
  if (entity->IsKindOf(TCharacterE::kClassId)) static_cast<TCharacterE*>(entity)->FireScriptEvent(kScriptEventLocked, player);
  if (player) RaiseOnEvent(&player->scriptControl, player, kEventLocked);
}

void TPlayerControl::ReleaseFocus() {
  lockCyclePending = 0;
  lockCycleDeadline = 0;
  lockBlocked = 0;
  // A flag let go while the sweep stick steers it hands its minions back.
  if (auto* focused = focusTarget.As<TKZEntity>(); focused && focused->IsKindOf(kFlagItem) &&
                                                   sweepStick.x * sweepStick.x + sweepStick.y * sweepStick.y > 0.1f) {
    auto* flag = dynamic_cast<TFlagIE*>(focused);
    TEObject* flagTask = flag ? flag->task.Get() : nullptr;
    if (flagTask && flagTask->IsKindOf(TPlayerTask::kClassId))
      ReissueFlagTask(player, static_cast<TPlayerTask*>(flagTask));
  }
  if (auto* focused = focusTarget.As<TKZEntity>(); focused && focused->IsKindOf(TCharacterE::kClassId) &&
                                                   focused->IsActive())
    static_cast<TCharacterE*>(focused)->FireScriptEvent(kScriptEventReleased, player);
  SetFocusTarget(nullptr, false);
  if (player) RaiseOnEvent(&player->scriptControl, player, kEventReleased);
  PostPlayerImage(player, kImageReleased, -1);
  focusLocked = 0;
}

void TPlayerControl::HandleLockCommand(int32_t value) {
  if (value == 3) {
    // A flag steered by the sweep stick waits before the release becomes a
    // switch or a release.
    auto* focused = focusTarget.As<TKZEntity>();
    if (focused && focused->IsKindOf(kFlagItem) && sweepStick.x * sweepStick.x + sweepStick.y * sweepStick.y > 0.1f) {
      lockCyclePending = 1;
      lockCycleDeadline = Now() + kLockCycleWait;
    } else {
      ReleaseFocus();
    }
    return;
  }
  if (value < 0 || value > 2) return;
  if ((player && !player->permissions[1]) || lockBlocked) return;
  TKZEntity* found = nullptr;
  if (value != 0) {
    TPickRequest request;
    request.mode = value;
    request.current = focusTarget.As<TKZEntity>();
    request.useLock = true;
    if (PickTarget(&found, request) < 0) found = nullptr;
  }
  if (!found) {
    TPickRequest best;
    best.useLock = true;
    if (PickTarget(&found, best) < 0) found = nullptr;
  }
  SetLocked(found);
}

bool TPlayerControl::SwitchLockedTarget(float x, float z) {
  if (!focusLocked || !std::isfinite(x) || !std::isfinite(z) || x == 0.0f || std::fabs(z) > std::fabs(x)) return false;
  const int64_t now = Now();
  int64_t cycle = 0;
  // A cycle time that is no number never lets a switch wait.
  if (!SecondsToMicroseconds(controlSettings ? controlSettings->targetCycleTime : 0.2f, &cycle)) cycle = 0;
  if (lastCycleTime != 0 && (now < lastCycleTime || now - lastCycleTime < cycle)) return false;
  TPickRequest request;
  request.current = focusTarget.As<TKZEntity>();
  request.mode = !request.current ? TPickRequest::kBest : x > 0.0f ? TPickRequest::kPositiveSide
                                                                 : TPickRequest::kNegativeSide;
  request.maxAngle = 2.0f * kPi;
  TKZEntity* found = nullptr;
  if (PickTarget(&found, request) < 0 || !found) return false;
  lastCycleTime = now;
  SetLocked(found);
  return true;
}

void TPlayerControl::UpdateLockValidity() {
  // A target that no longer answers as targetable, or went beyond the focus
  // range and the margin, is let go.
  auto* target = focusTarget.As<TKZEntity>();
  if (!focusLocked || !target) return;
  TFocusInteraction answer;
  bool keep = target->IsActive() && QueryFocusInteraction(target, player, true, &answer) && answer.targetable;
  TCharacterE* acting = GetActingCharacter();
  if (keep && acting && target->IsKindOf(TKZLocalEntity::kClassId) && !target->IsKindOf(kFlagItem)) {
    const float margin = controlSettings ? controlSettings->savedValue127 : 1.0f;
    const float reach = GetFocusSettings().range + margin;
    keep = HorizontalDistance(static_cast<TKZLocalEntity*>(target)->GetWorldTransform().position,
                              acting->GetWorldTransform().position) <= reach;
  }
  if (keep) return;
  ReleaseFocus();
  SetFocusTarget(nullptr, true);
  if (triggerStrafeEnabled) {
    focusLocked = 1;
    PostPlayerImage(player, kImageLocked, -1);
  }
}

void TPlayerControl::UpdateFocusHistory(int64_t now) {
  if (focusHistoryStamp != 0 && (now < focusHistoryStamp || now - focusHistoryStamp > kFocusHistoryLife)) {
    focusHistory.SetCount(0);
    focusHistoryStamp = 0;
  }
}

void TPlayerControl::UpdateFocusTargetPosition() {
  // Read by the player's view.
  auto* target = focusTarget.As<TKZEntity>();
  if (target && target->IsKindOf(TKZLocalEntity::kClassId))
    focusTargetPosition = static_cast<TKZLocalEntity*>(target)->GetWorldTransform().position;
  else
    focusTargetPosition = {kFocusUnset, kFocusUnset, kFocusUnset};
}

void TPlayerControl::UpdatePendingRelease(int64_t now) {
  if (lockCyclePending && (now >= lockCycleDeadline || (sweepStick.x == 0.0f && sweepStick.y == 0.0f)))
    ReleaseFocus();
}
