// The character's per-tick step and the small operations it drives.
#include <algorithm>
#include <cmath>

#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"

namespace {

TCharacterE::VisibilityTest g_visibilityTest = nullptr;
TCharacterE::AiSwitchTest g_aiSwitchTest = nullptr;

constexpr float kCharacterUpdateInfinity = __builtin_huge_valf();
constexpr int64_t kParentMemoryTime = 4000000;
// Minions (game/Minions) clear their own dead attack targets.
constexpr uint32_t kUpdateMinionClassId = 0x464026;

}  // namespace

void TCharacterE::SetVisibilityTest(VisibilityTest test) { g_visibilityTest = test; }
VT_HOOK("TCharacterE::SetVisibilityTest", g_visibilityTest != nullptr)

bool TCharacterE::IsSeenByAnyPlayer() { return g_visibilityTest && g_visibilityTest(this); }

void TCharacterE::SetAiSwitchTest(AiSwitchTest test) { g_aiSwitchTest = test; }
VT_HOOK("TCharacterE::SetAiSwitchTest", g_aiSwitchTest != nullptr)

bool TCharacterE::IsWorldAiEnabled() {
  TKZWorld* world = GetEntityWorld();
  return !world || !g_aiSwitchTest || g_aiSwitchTest(world);
}

float TCharacterE::GetTimeFactor() const {
  if (timeScaleLock > 0) return 1.0f;
  // A request that is no number (a slow effect's value from a pack) scales
  // nothing; clamping would keep it, and the scaled time would be undefined.
  const float mixed = timeScaleMixer.GetMixedValue();
  return std::isnan(mixed) ? 1.0f : std::clamp(mixed, 0.0f, 1.0f);
}

void TCharacterE::Update(int64_t time, int64_t elapsed) {
  if (updateStepListener) [[unlikely]]
    RunUpdateSteps<true>(time, elapsed);
  else
    RunUpdateSteps<false>(time, elapsed);
}

template <bool kTell>
void TCharacterE::RunUpdateSteps(int64_t time, int64_t elapsed) {
  // Tells the listener which step begins; nothing in the plain copy.
  const auto step = [this](int32_t number) {
    if constexpr (kTell)
      updateStepListener->OnUpdateStep(number);
    else
      (void)number;
  };
  TKZWorld* world = GetEntityWorld();
  mixer.owner = this;

  step(1);  // own clock
  const int64_t scaled = static_cast<int64_t>(static_cast<double>(GetTimeFactor()) * static_cast<double>(elapsed));
  localTime += scaled;

  step(2);  // behaviour step due: group 1 rests on odd ticks, group 2 on even ones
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

  step(3);  // node check
  if (stateFlags & kStateNodeCheck) ValidateStandingNode();
  step(4);  // a dead attack target is dropped; minions clear their own
  if (!IsKindOf(kUpdateMinionClassId))
    if (TCharacterE* target = currentTarget.As<TCharacterE>(); target && target->IsDead()) currentTarget.ReleaseRef();
  step(5);  // steep moving walk plane
  onSteepWalkPlane = IsOnSteepWalkPlane() ? 1 : 0;
  step(6);  // movement controller
  if (freezeCount <= 0) UpdateMovementController(scaled);
  step(7);  // the local entity's step
  TLocalEntity::Update(time, scaled);
  step(8);  // the network state recorder, while switched on
  if (const TKZNetStateRecorder recorder = GetNetStateRecorder()) recorder(this);
  step(9);  // attached things are placed again this tick
  attachStamp = -1;
  step(10);  // effects on unscaled time, and their state for the out-of-sync check
  UpdateEffects(elapsed);
  if (const TKZNetValueRecorder recorder = GetNetValueRecorder(); recorder && GetNetworkedFlag())
    recorder(TCEffectList::SyncId(id), TCEffectList::kSyncClassId, static_cast<int32_t>(effects.GetSyncDigest()));
  step(11);  // life regeneration
  const float seconds = static_cast<float>(scaled) * 0.000001f;
  lifeTracker.Regenerate(scaled);
  step(12);  // the vacuum-gun impact buffer refills
  RefillVacuumImpactBuffer(seconds);
  step(13);  // interaction partners
  if (freezeCount <= 0) interactionManager.Tick(localTime);
  step(14);  // mana
  RegenerateMana(seconds);
  busyCountdown = busyCountdown > scaled ? busyCountdown - scaled : 0;
  step(15);  // behaviour step, unless paused or the world's AI is switched off
  behaviorStepRan = 0;
  if (stepDue && !(flags & kFlagPaused) && IsWorldAiEnabled()) {
    UpdateBehaviors(stepElapsed, localTime);
    behaviorStepRan = 1;
  }
  step(16);  // motion
  UpdateMotion(scaled);
  step(17);  // the footprint
  LeaveFootprint();
  step(18);  // actions; the knock-back byte target priorities read follows them
  UpdateActions(localTime, scaled);
  knockedBack = IsKnockedBack() ? 1 : 0;
  step(19);  // floating on deep water; entering or leaving it chooses the pose again
  if (floatState && UpdateFloatState(scaled)) UpdatePose(false);
  step(20);  // the pose chosen again when due; its multimedia handed on
  RefreshPoseIfDue();
  if (currentPose) ReapplyPoseMultimedia();

  step(21);  // visibility: drives only view and image work
  previousVisibilityState = visibilityState;
  visibilityState = IsSeenByAnyPlayer() ? 1 : 2;

  // The pose is evaluated every tick whether anybody sees the character:
  // deferring it for unseen characters would let one station's view change
  // deformation weights, turns and root motion.
  step(22);
  UpdateMixerPose(localTime, scaled);
  step(23);  // root motion after the mixer
  ApplyMixerRootMotion();
  step(24);  // the items onto their bones
  PlaceItemsOnBones();

  step(25);  // attached things, the view refresh and the next update
  if (flags & kFlagActive) {
    // Delayed unlocks fall due on the world's clock, which set them; hate
    // times count down with the character's own.
    attachParent.Update(GetEntityWorldTime(), scaled);
    UpdateAttachedTransforms();
    // Seen or not: a standing character's pose reaches its image only here.
    if (world) QueueEntityView();
    ScheduleUpdate(localTime);  // as soon as possible: every tick
  }
  step(26);  // multimedia
  UpdateMultimedia(time, elapsed);
  step(27);  // the slot items
  UpdateMultimediaSlots(elapsed);
  step(28);  // the hostility the view shows
  UpdateHostilityToPlayer();
  step(29);  // the damage capsule
  UpdateDamageCapsule(seconds);
  step(30);  // death effect
  UpdateDeathEffectProgress();
  step(31);  // resurrection effect
  UpdateResurrectEffectProgress();
  step(32);  // every dead body ends in a death behaviour
  EnsureDeathBehavior();

  step(33);  // expired reservation
  if (world && world->GetCurrentTime() > reservedUntil && reservedUntil != 0) {
    reservedUntil = 0;
    reservedBy.ReleaseRef();
  }
  step(34);  // a bounding sphere the pose, shield or scale left behind
  if (IsBoundsStale()) OnTransformChanged();
  step(35);  // burning announced as it starts and ends
  if (IsBurning())
    AnnounceBurning();
  else
    AnnounceBurningEnded();
  const int64_t now = world ? world->GetCurrentTime() : time;
  step(36);  // velocity
  UpdateVelocityEstimate(now);
  step(37);  // the parent's position
  UpdateParentPositionMemory(now);
  step(38);  // bolt hold, the safe position and remembered entities on unscaled time
  if (boltHoldTime > 0) boltHoldTime = std::max<int64_t>(0, boltHoldTime - elapsed);
  if (safePosInfo) [[unlikely]]
    CountDownSafePosition(elapsed);
  size_t kept = 0;
  for (size_t i = 0; i < timedList.size(); ++i) {
    timedList[i].remaining -= elapsed;
    if (timedList[i].remaining > 0) {
      if (kept != i) timedList[kept] = std::move(timedList[i]);
      ++kept;
    }
  }
  timedList.resize(kept);
  step(39);  // run-and-gun, after a behaviour step, on unscaled time
  if (behaviorStepRan) UpdateRunAndGun(elapsed);
  step(40);  // catch-mount
  UpdateCatchMount();
  step(41);  // entities remembered for a second
  timedEntities.PurgeExpired(localTime);
  step(42);  // sucked-into
  UpdateSuckedInto();
  // Mount transitions, last.
  step(43);
  if (mountTarget) {
    mountTransition = 1;
    PerformMount();
    mountTransition = 0;
    mountTarget.ReleaseRef();
  }
  step(44);
  RunDismountStep();
  step(45);
  if (dismountPending) {
    mountTransition = 1;
    PerformDismountStep();
    mountTransition = 0;
    dismountPending = 0;
  }
}

void TCharacterE::CountDownSafePosition(int64_t elapsed) {
  auto* safe = safePosInfo.As<TCSmartAvoidSafePosInfo>();
  if (!safe || safe->holdCount > 0) return;
  const float left = safe->remaining - static_cast<float>(elapsed) * 0.000001f;
  if (left > 0.0f)
    safe->remaining = left;
  else
    safePosInfo.ReleaseRef();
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
  // Nothing while the engine suppresses scripts (editing) or out of the world.
  if (IsEngineEditingMode() || !(flags & kFlagActive)) return;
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
  const int64_t until = AddMicrosecondsSaturated(now, MicrosecondsFromSeconds(seconds));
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
  if (motionReset) {
    motionReset = 0;
    ResetVelocityEstimate();
  }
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
  // A time of 0 or less lasts to the next update, which counts it down.
  const int64_t time = std::max<int64_t>(0, MicrosecondsFromSeconds(seconds));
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
  record.duration = std::max<int64_t>(0, MicrosecondsFromSeconds(seconds));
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

void TCharacterE::ApplyMixerRootMotion() { ApplyRootMotion(this); }
