// The character's per-tick step and the small operations it drives.
#include <algorithm>
#include <cmath>

#include "game/Characters/Character.h"
#include "game/Characters/LocomotionMotion.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZWorld.h"

namespace {

TCharacterE::VisibilityTest g_visibilityTest = nullptr;
TCharacterE::AiSwitchTest g_aiSwitchTest = nullptr;

constexpr float kCharacterUpdateInfinity = __builtin_huge_valf();
constexpr int64_t kParentMemoryTime = 4000000;
// Minions (game/Minions) clear their own dead attack targets.
constexpr uint32_t kUpdateMinionClassId = 0x464026;

}  // namespace

void TCharacterE::SetVisibilityTest(VisibilityTest test) { g_visibilityTest = test; }

bool TCharacterE::IsSeenByAnyPlayer() { return g_visibilityTest && g_visibilityTest(this); }

void TCharacterE::SetAiSwitchTest(AiSwitchTest test) { g_aiSwitchTest = test; }

bool TCharacterE::IsWorldAiEnabled() {
  TKZWorld* world = GetEntityWorld();
  return !world || !g_aiSwitchTest || g_aiSwitchTest(world);
}

float TCharacterE::GetTimeFactor() const {
  if (timeScaleLock > 0) return 1.0f;
  return std::clamp(timeScaleMixer.GetMixedValue(), 0.0f, 1.0f);
}

void TCharacterE::Update(int64_t time, int64_t elapsed) {
  TKZWorld* world = GetEntityWorld();
  mixer.owner = this;

  // 1. Own clock.
  const int64_t scaled = static_cast<int64_t>(static_cast<double>(GetTimeFactor()) * static_cast<double>(elapsed));
  localTime += scaled;

  // 2. Behaviour step due: group 1 rests on odd ticks, group 2 on even ones.
  bool stepDue = forceBehaviorStep != 0;
  if (!stepDue) {
    const int32_t tick = world ? world->GetTickCount() : 0;
    const bool odd = (tick & 1) != 0;
    stepDue = !((updateGroup == 1 && odd) || (updateGroup == 2 && !odd));
  }
  int64_t stepElapsed = 0;
  if (stepDue) {
    stepElapsed = localTime - lastBehaviorStepTime;
    lastBehaviorStepTime = localTime;
  }
  forceBehaviorStep = 0;
  lastStepElapsed = stepElapsed;

  // 3. Node check.
  if (stateFlags & kStateNodeCheck) ValidateStandingNode();
  // 4. A dead attack target is dropped; minions clear their own.
  if (!IsKindOf(kUpdateMinionClassId))
    if (TCharacterE* target = currentTarget.As<TCharacterE>(); target && target->IsDead()) currentTarget.ReleaseRef();
  // 5. Steep moving walk plane.
  onSteepWalkPlane = IsOnSteepWalkPlane() ? 1 : 0;
  // 6. Movement controller; 7. the local entity's step.
  if (freezeCount <= 0) UpdateMovementController(scaled);
  TLocalEntity::Update(time, scaled);
  // 9. Attached things are placed again this tick.
  attachStamp = -1;
  // 10. Effects on unscaled time.
  UpdateEffects(elapsed);
  // 11. Life regeneration; 12. the vacuum-gun impact buffer refills.
  const float seconds = static_cast<float>(scaled) * 0.000001f;
  lifeTracker.Regenerate(scaled);
  RefillVacuumImpactBuffer(seconds);
  // 13. Interaction partners; 14. mana.
  if (freezeCount <= 0) interactionManager.Tick(localTime);
  RegenerateMana(seconds);
  // 15. Behaviour step, unless paused or the world's AI is switched off.
  behaviorStepRan = 0;
  if (stepDue && !(flags & kFlagPaused) && IsWorldAiEnabled()) {
    UpdateBehaviors(stepElapsed, localTime);
    behaviorStepRan = 1;
  }
  // 16. Motion; 17. the footprint; 18. actions.
  UpdateMotion(scaled);
  LeaveFootprint();
  UpdateActions(localTime, scaled);
  // The knock-back byte target priorities read follows the behaviours.
  knockedBack = IsKnockedBack() ? 1 : 0;
  // 20. The pose chosen again when due; its multimedia handed on.
  RefreshPoseIfDue();
  if (currentPose) ReapplyPoseMultimedia();

  // 21. Visibility: drives only view and image work.
  previousVisibilityState = visibilityState;
  visibilityState = IsSeenByAnyPlayer() ? 1 : 2;

  // 22. The pose is evaluated every tick whether anybody sees the character:
  // deferring it for unseen characters would let one station's view change
  // deformation weights, turns and root motion.
  UpdateMixerPose(localTime, scaled);
  // 23. Root motion after the mixer; 24. the items onto their bones.
  ApplyMixerRootMotion();
  PlaceItemsOnBones();

  // 25. Attached things, the view refresh and the next update.
  if (flags & kFlagActive) {
    // Delayed unlocks fall due on the world's clock, which set them; hate
    // times count down with the character's own.
    attachParent.Update(GetEntityWorldTime(), scaled);
    UpdateAttachedTransforms();
    if (world && visibilityState == 1) QueueEntityView();
    ScheduleUpdate(localTime);  // as soon as possible: every tick
  }
  // 26-27. Multimedia.
  UpdateMultimedia(time, elapsed);
  // 28. The hostility the view shows; 30-31. death and resurrection effects;
  // 32. every dead body ends in a death behaviour.
  UpdateHostilityToPlayer();
  // 29. The damage capsule.
  UpdateDamageCapsule(seconds);
  UpdateDeathEffectProgress();
  EnsureDeathBehavior();

  // 33. Expired reservation.
  if (world && world->GetCurrentTime() > reservedUntil && reservedUntil != 0) {
    reservedUntil = 0;
    reservedBy.ReleaseRef();
  }
  // 34. A bounding sphere the pose, shield or scale left behind.
  if (IsBoundsStale()) OnTransformChanged();
  // 35. Burning announced as it starts and ends.
  if (IsBurning())
    AnnounceBurning();
  else
    AnnounceBurningEnded();
  const int64_t now = world ? world->GetCurrentTime() : time;
  // 36. Velocity; 37. the parent's position.
  UpdateVelocityEstimate(now);
  UpdateParentPositionMemory(now);
  // 38. Bolt hold and remembered entities on unscaled time.
  if (boltHoldTime > 0) boltHoldTime = std::max<int64_t>(0, boltHoldTime - elapsed);
  size_t kept = 0;
  for (size_t i = 0; i < timedList.size(); ++i) {
    timedList[i].remaining -= elapsed;
    if (timedList[i].remaining > 0) {
      if (kept != i) timedList[kept] = std::move(timedList[i]);
      ++kept;
    }
  }
  timedList.resize(kept);
  // 39. Run-and-gun, after a behaviour step, on unscaled time.
  if (behaviorStepRan) UpdateRunAndGun(elapsed);
  // 40. Catch-mount; 41. entities remembered for a second; 42. sucked-into.
  UpdateCatchMount();
  timedEntities.PurgeExpired(localTime);
  UpdateSuckedInto();
  // 43-45. Mount transitions, last.
  if (mountTarget) {
    mountTransition = 1;
    PerformMount();
    mountTransition = 0;
    mountTarget.ReleaseRef();
  }
  RunDismountStep();
  if (dismountPending) {
    mountTransition = 1;
    PerformDismountStep();
    mountTransition = 0;
    dismountPending = 0;
  }
}

void TCharacterE::UpdateAttachedTransforms() {
  // Placed whether a player sees the character or not: the children's
  // transforms are simulation state, the same on every station.
  if (attachParent.takenCount <= 0 || attachStamp == localTime) return;
  attachStamp = localTime;
  PlaceAttachedThings();
}

void TCharacterE::SetStance(int32_t value) {
  if (stance == value) return;
  stance = value;
  if (value == 0)
    FireScriptEvent(15, nullptr);
  else if (value == 1)
    FireScriptEvent(16, nullptr);
  else if (value == 2)
    FireScriptEvent(14, nullptr);
  RefreshPoseAfterStart();
}

void TCharacterE::FireScriptEvent(int32_t eventId, TKZEntity* data) {
  if (!(flags & kFlagActive)) return;
  TERef keep(this);
  if (TCharacterESC* control = GetCharacterScriptControl()) control->RaiseOnEvent(this, eventId, data);
  TCharacterR* own = GetCharacterResource();
  TKZWorld* world = GetEntityWorld();
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  if (!own || !scripts) return;
  scripts->PushEvent(eventId);
  const TKZScriptOrigin origin{TKZScriptOrigin::kResource, "ON EVENT", {1, 0}};
  scripts->ExecuteScript(this, &own->globalOnEventScript, nullptr, data, &origin);
  scripts->PopEvent();
}

void TCharacterE::Reserve(TKZEntity* holder, float seconds) {
  const TKZWorld* world = GetEntityWorld();
  const int64_t now = world ? world->GetCurrentTime() : 0;
  const int64_t until = now + static_cast<int64_t>(static_cast<double>(seconds) * 1000000.0);
  if (until <= reservedUntil) return;
  reservedUntil = until;
  if (reservedBy.Get() != holder) reservedBy = holder;
}

bool TCharacterE::IsReservedFor(const TKZEntity* entity) const {
  const TKZWorld* world = const_cast<TCharacterE*>(this)->GetEntityWorld();
  const int64_t now = world ? world->GetCurrentTime() : 0;
  if (now > reservedUntil) return false;
  return entity == nullptr || entity == reservedBy.Get();
}

void TCharacterE::ResetVelocityEstimate() {
  lastPosition = {kCharacterUpdateInfinity, kCharacterUpdateInfinity, kCharacterUpdateInfinity};
  averageVelocity = {0.0f, 0.0f, 0.0f};
  for (TEVector3& sample : velocitySamples) sample = {0.0f, 0.0f, 0.0f};
  velocitySampleIndex = 0;
  stepDistance = 0.0f;
  lastSampleTime = 0;
}

void TCharacterE::UpdateVelocityEstimate(int64_t now) {
  const TEVector3& position = worldTransform.position;
  TEVector3 sample = {0.0f, 0.0f, 0.0f};
  if (std::isinf(lastPosition.x)) {
    stepDistance = 0.0f;
  } else {
    const float dx = position.x - lastPosition.x;
    const float dy = position.y - lastPosition.y;
    const float dz = position.z - lastPosition.z;
    stepDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float dt = static_cast<float>(now - lastSampleTime) * 0.000001f;
    if (dt > 0.0f) sample = {dx / dt, dy / dt, dz / dt};
  }
  velocitySampleIndex = (velocitySampleIndex + 1) % 4;
  velocitySamples[velocitySampleIndex] = sample;
  TEVector3 sum = {0.0f, 0.0f, 0.0f};
  for (const TEVector3& s : velocitySamples) {
    sum.x += s.x;
    sum.y += s.y;
    sum.z += s.z;
  }
  averageVelocity = {sum.x * 0.25f, sum.y * 0.25f, sum.z * 0.25f};
  lastPosition = position;
  lastSampleTime = now;
}

void TCharacterE::UpdateParentPositionMemory(int64_t now) {
  if (parentCharacter) {
    parentPosition = parentCharacter->worldTransform.position;
    parentSeenTime = now;
  }
  if (now - parentSeenTime > kParentMemoryTime) parentPosition = {kCharacterUpdateInfinity, kCharacterUpdateInfinity, kCharacterUpdateInfinity};
}

void TCharacterE::RememberEntity(TKZEntity* entity, float seconds) {
  if (!entity) return;
  const int64_t time = static_cast<int64_t>(static_cast<double>(seconds) * 1000000.0);
  for (TimedEntry& entry : timedList) {
    if (entry.entity.Get() == entity) {
      if (time > entry.remaining) entry.remaining = time;
      return;
    }
  }
  timedList.push_back({TERef(entity), time});
}

bool TCharacterE::IsEntityRemembered(const TKZEntity* entity) const {
  if (!entity) return true;
  for (const TimedEntry& entry : timedList)
    if (entry.entity.Get() == entity) return true;
  return false;
}

TObserverFadeRecord TCharacterE::MakeObserverFade(float seconds, float friendly, float neutral, float hostile) {
  TObserverFadeRecord record;
  record.force = 1;
  record.duration = seconds < 0.0f ? 0 : static_cast<int64_t>(static_cast<double>(seconds) * 1000000.0);
  record.delay = 0.0f;
  record.friendly = friendly;
  record.neutral = neutral == -1.0f ? friendly : neutral;
  record.hostile = hostile == -1.0f ? friendly : hostile;
  return record;
}

int32_t TCharacterE::FadeImageOpacity(float seconds, float friendly, float neutral, float hostile) {
  const TObserverFadeRecord record = MakeObserverFade(seconds, friendly, neutral, hostile);
  return SendImageCommand(kCommandObserverFade, &record, static_cast<int32_t>(sizeof(record)));
}

int32_t TCharacterE::HideFromObservers() {
  const TObserverAlphaRecord record;
  return SendImageCommand(kCommandObserverAlpha, &record, static_cast<int32_t>(sizeof(record)));
}

float TCharacterE::GetFloatHeight() {
  const TCharacterR* own = GetCharacterResource();
  TKZWorld* world = GetEntityWorld();
  const TKZTerrainData* terrain = world ? world->GetTerrainObject().GetData() : nullptr;
  if (!own || !own->movesInDeepWater || !terrain) return kCharacterUpdateInfinity;
  return terrain->waterLevel + own->floatHeightOffset;
}

int32_t TCharacterE::GetMoveNodeRadius() const {
  if (stateFlags & 0x400u) return 0;
  const TCharacterR* own = GetCharacterResource();
  if (!own) return 0;
  // The grid knows radii 0 to 3; a stored value outside is held to them.
  return own->moveNodeRadius < 0 ? 0 : (own->moveNodeRadius > 3 ? 3 : own->moveNodeRadius);
}

void TCharacterE::ApplyMixerRootMotion() { ApplyRootMotion(this); }
