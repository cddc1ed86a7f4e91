// What the rest of the game asks of a character (whether it is active, idle,
// on a steep walk plane, slowed by its riders, open to a sync attack) and the
// entity operations it overrides to keep its own state right when it is
// placed, snapped or hit by a ray.
#include "game/Characters/Core/CharacterQueries.h"

#include <algorithm>

#include "base/Resource/ELibrary.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Settings/System/CharacterSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZWorld.h"

namespace {

// Stands for a missed ray, so that hits and misses can be compared as plain distances.
constexpr float kCharacterQueriesInfinity = __builtin_huge_valf();
constexpr int32_t kCharacterQueriesFirstWalkPlaneLayer = 128;
constexpr uint32_t kFallingState = 0x20000;

}  // namespace

// Walks from the resource through its library and manager to the system pack. Each link may be
// absent, and the result is then null, so callers must check it. The settings stay part of the
// pack.
const TCharacterRS* FindCharacterSettings(const TCharacterR* resource) {
  TELibrary* library = resource ? resource->GetLibrary() : nullptr;
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack ? &pack->GetCharacterSettings() : nullptr;
}

// When a key occurs twice, the earlier entry is returned.
const TCSyncAttackVictims::Entry* TCSyncAttackVictims::FindByKey(int32_t key) const {
  for (const Entry& entry : entries)
    if (entry.key == key) return &entry;
  return nullptr;
}

bool TCharacterE::RayCastModel(const TKZPickProbe& ray, TCRayHit* out, int32_t option) {
  TCRayHit model;
  TCRayHit collider;
  // Both tests always run, and a miss counts as infinitely far. A model hit at 5 and a collider
  // hit at 3 report the collider; if the model is missed, any finite collider hit wins.
  const float modelDistance = RayCastEntityModel(ray, &model, option) ? model.Distance() : kCharacterQueriesInfinity;
  const float colliderDistance = RayTestCollider(ray, &collider) ? collider.Distance() : kCharacterQueriesInfinity;
  // The comparison is strict, so a tie goes to the model. Two misses are also equal and fall
  // through to the infinity check below.
  if (modelDistance > colliderDistance) {
    if (out) *out = collider;
    return true;
  }
  if (modelDistance == kCharacterQueriesInfinity) return false;
  if (out) *out = model;
  return true;
}

void TCharacterE::CopyPlacementFrom(TKZLocalEntity* source) {
  if (!source) return;
  TPriorityCharacterE::CopyPlacementFrom(source);
  // The base class has copied its share by now; the rest reads character fields, so the cast below
  // needs this check.
  if (!source->IsKindOf(TCharacterE::kClassId)) return;
  auto* other = static_cast<TCharacterE*>(source);
  // Float state is copied only when both characters have one; none is created or removed here.
  if (floatState && other->floatState) {
    floatState->secondHeight = other->floatState->secondHeight;
    floatState->states[0] = other->floatState->states[0];
    floatState->states[1] = other->floatState->states[1];
  }
  // A source that is in a snap or falling may not be settled on its node, so the copy asks for a
  // check of its own.
  if (other->snapState != 0 || (other->stateFlags & kFallingState)) RequestNodeCheck();
}

bool TCharacterE::IsEntityActive() {
  return (flags & kFlagActive) && (stateFlags & kStateInPlay) && vanishCount <= 0;
}

// Movement and motion are brought to rest before the base class applies the snap. The interrupt is
// queued only if movement was under way, while the motion reset happens every time.
void TCharacterE::ApplyPendingSnap() {
  if (!IsMovementIdle()) {
    ResetMovementToIdle();
    QueueInterruptAction();
  }
  ResetMotion(true);
  TPriorityCharacterE::ApplyPendingSnap();
}

// Queued moves, motion, the movement state and running jumps or strikes are separate conditions;
// any one of them keeps the character from being idle.
bool TCharacterE::IsIdle() {
  return moveTrack.Count() == 0 && IsMotionAtRest() && IsMovementIdle() && !IsJumpOrStrikeRunning();
}

bool TCharacterE::IsOnSteepWalkPlane() {
  // Layers below 128 are not looked up as dynamic walk planes, and snap states 1 to 3 suppress the
  // test.
  if (nodeLayer < kCharacterQueriesFirstWalkPlaneLayer || (snapState >= 1 && snapState <= 3)) return false;
  TKZWorld* world = GetEntityWorld();
  const TKZDynamicWalkPlane* plane = world ? world->GetDynamicWalkPlanes().FindPlane(nodeLayer) : nullptr;
  if (!plane) return false;
  // Surface type 1 counts as steep whatever its slope. Only type 0 goes on to the angle test, and
  // other types are never steep.
  if (plane->surfaceType == 1) return true;
  if (plane->surfaceType != 0) return false;
  const TCharacterRS* settings = FindCharacterSettings(GetCharacterResource());
  // The y part of a unit up vector shrinks as the plane tilts, from 1 when level. With a
  // `wallSine` of 0.5, a value of 0.4 is steep and 0.6 is not. Without settings the answer is
  // false.
  return settings && plane->GetUpVector().y < settings->wallSine;
}

float TCharacterE::GetAttachedSlowDown() {
  const TCharacterR* own = GetCharacterResource();
  if (!own) return 0.0f;
  // The override replaces the whole slippery info, and only in a network game with the override
  // enabled; otherwise the resource's own surface info applies.
  const TCMultiplayerSlipperyDetachOverrides& overrides = own->multiPlayerInfo.overrides.slipperyDetach;
  const TCSlipperyDetachInfo& slippery =
      IsNetworkGame() && overrides.enabled ? overrides.info : own->slipperySurface;
  if (!slippery.slowedDownByAttachers) return 0.0f;
  const auto* tracker = dynamic_cast<const TAttachTrackerParentE*>(GetAttachTrackerParent());
  if (!tracker || !tracker->resource) return 0.0f;
  // Every colour-0 point a character occupies counts, wherever it lies in
  // the point order (not only below the number of coloured points).
  float sum = 0.0f;
  for (int32_t i = 0; i < static_cast<int32_t>(tracker->states.size()); ++i) {
    // States and attach point properties share the same index, so `i` must address both. A point
    // without a property is skipped.
    const TAttachPointState& state = tracker->states[static_cast<size_t>(i)];
    const TATRAttachPointProp* prop = tracker->resource->GetAttachPointProp(i);
    if (!prop || prop->type != 0 || state.state != TAttachTrackerParentE::kStateAttached) continue;
    const TEObject* child = state.child.Get();
    if (!child || !child->IsKindOf(TCharacterE::kClassId)) continue;
    if (const TCharacterR* rider = static_cast<const TCharacterE*>(child)->GetCharacterResource())
      sum += rider->attachedSlowDown;
  }
  // The riders' values are percentages and add up: 30 and 25 give 0.55. A total above 100 stops at
  // 1, and a negative one at 0.
  return std::clamp(sum * 0.01f, 0.0f, 1.0f);
}

// A character already running a sync attack is refused even if the key is listed.
bool TCharacterE::CanBeSyncAttackVictim(int32_t key) const {
  return !syncAttackVictims.running && syncAttackVictims.enabled && syncAttackVictims.FindByKey(key) != nullptr;
}
