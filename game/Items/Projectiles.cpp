// Launch and flight of the projectile.
#include "game/Items/Projectiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/System/EDebug.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Items/ProjectileResources.h"
#include "game/Items/ProjectileView.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr float kProjectilesInfinity = std::numeric_limits<float>::infinity();
// Stands for "no point": an infinite coordinate cannot be mistaken for a real place in the world.
const TEVector3 kInfinitePoint = {kProjectilesInfinity, kProjectilesInfinity, kProjectilesInfinity};

// Shared by all projectiles; null until SetAreaDamageDealer is called.
TProjectileE::AreaDamageDealer g_projectilesAreaDamageDealer = nullptr;

TEVector3 ProjectilesAdd(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TEVector3 ProjectilesSub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TEVector3 ProjectilesMul(const TEVector3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float ProjectilesDot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Unit vector, or zero for a zero vector.
TEVector3 UnitOrZero(const TEVector3& v) {
  // A NaN length also fails the comparison below, so such input gives the zero vector as well.
  const float length = std::sqrt(ProjectilesDot(v, v));
  return length > 0.0f ? ProjectilesMul(v, 1.0f / length) : TEVector3{0.0f, 0.0f, 0.0f};
}

// Rounds to a count: 2.4 gives 2 and 2.5 gives 3. Zero, negative and NaN values give 0, and the
// upper cap keeps the conversion to an integer within its range.
int32_t RoundHalfUp(float value) {
  if (!(value > 0.0f)) return 0;
  if (value > 1.0e6f) return 1000000;
  return static_cast<int32_t>(value + 0.5f);
}

}  // namespace

// --- Launch records -------------------------------------------------------------------

ProjectileRangeLimit::ProjectileRangeLimit() : centre(kInfinitePoint), maximum(kProjectilesInfinity) {}

ProjectileTarget::ProjectileTarget() : node{-1, -1, -1}, position(kInfinitePoint) {}

void ResetProjectileAimRequest(ProjectileAimRequest* request) {
  if (request) *request = ProjectileAimRequest{};
}

void InitProjectileAimRequest(ProjectileAimRequest* request) {
  if (!request) return;
  request->rangeLimit = ProjectileRangeLimit{};
  ResetProjectileAimRequest(request);
}

void ResetProjectileLaunchParams(ProjectileLaunchParams* params) {
  if (params) *params = ProjectileLaunchParams{};
}

void InitProjectileLaunchParams(ProjectileLaunchParams* params) {
  if (!params) return;
  params->target = ProjectileTarget{};
  ResetProjectileLaunchParams(params);
}

// Used both for solving the launch and for the range check in Update, so the two read a limit the
// same way.
LaunchRangeLimit ToLaunchRangeLimit(const ProjectileRangeLimit& limit) {
  LaunchRangeLimit out;
  out.enabled = limit.enabled ? 1 : 0;
  out.centre = limit.centre;
  out.minimum = limit.minimum;
  out.maximum = limit.maximum;
  out.level = limit.horizontalOnly ? 1 : 0;
  return out;
}

LaunchRequest ToLaunchRequest(const ProjectileAimRequest& request) {
  LaunchRequest out;
  out.origin = request.launchPoint;
  out.target = request.targetPoint;
  out.gravity = request.gravity;
  out.launchSpeed = request.launchSpeed;
  out.pitch = request.fixedElevation;
  out.fortyFiveDegrees = request.useFixedElevation ? 1 : 0;
  out.accuracy = request.accuracy;
  out.rangeLimit = ToLaunchRangeLimit(request.rangeLimit);
  // The two errors travel in the range limit's extra values, which ToLaunchRangeLimit does not
  // pass on, so they are taken over here.
  out.angleError = request.rangeLimit.extra[0];
  out.distanceError = request.rangeLimit.extra[1];
  return out;
}

// Returns 0 on success and a negative value on failure. The output is reset first, so a failed
// solve leaves default parameters and not those of an earlier shot. target and targetGiven keep
// their defaults even on success; a caller that aims at an entity has to fill them in before
// Launch.
int32_t SolveProjectileLaunch(const ProjectileAimRequest& request, ProjectileLaunchParams* out) {
  if (!out) return -1;
  InitProjectileLaunchParams(out);
  LaunchResult solved;
  const int32_t result = SolveLaunch(ToLaunchRequest(request), &solved, &RandomUnit);
  if (result < 0) return result;
  out->launchPoint = solved.origin;
  out->targetPoint = solved.target;
  out->gravity = solved.gravity;
  out->velocity = solved.velocity;
  out->rangeLimit = request.rangeLimit;
  return 0;
}

float DamageTotal(const TDamageValues& values) {
  float total = 0.0f;
  for (float amount : values.channels) total += amount;
  return total;
}

// --- TProjectileE ---------------------------------------------------------------------

void TProjectileE::SetAreaDamageDealer(AreaDamageDealer dealer) { g_projectilesAreaDamageDealer = dealer; }
VT_HOOK("TProjectileE::SetAreaDamageDealer", g_projectilesAreaDamageDealer != nullptr)
TProjectileE::AreaDamageDealer TProjectileE::GetAreaDamageDealer() { return g_projectilesAreaDamageDealer; }

TProjectileE::TProjectileE() {
  CapsuleReset(&bodyCapsule);
  ResetProjectile();
  fade = 0.0f;
}

TProjectileE::~TProjectileE() = default;

// Null when there is no resource or it is of another class. Callers then fall back to minimum
// collider sizes, a scale of 1 or no effects, so each new use needs the same check.
TProjectileR* TProjectileE::GetProjectileResource() const {
  return resource && resource->IsKindOf(TProjectileR::kClassId) ? static_cast<TProjectileR*>(resource) : nullptr;
}

TREModelResource* TProjectileE::GetModel() {
  TProjectileR* res = GetProjectileResource();
  return res ? res->GetModel() : nullptr;
}

TCharacterE* TProjectileE::OwnerCharacter() const {
  TEObject* held = owner.Get();
  return held && held->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(held) : nullptr;
}

TEObject* TProjectileE::GetOwningPlayer() {
  // The owner is asked before ownerExtra. A candidate that is no local entity, or that has no
  // player, passes the question to the next one.
  for (TEObject* candidate : {owner.Get(), ownerExtra.Get()})
    if (candidate && candidate->IsKindOf(TLocalEntity::kClassId))
      if (TEObject* player = static_cast<TLocalEntity*>(candidate)->GetOwningPlayer()) return player;
  return nullptr;
}

void TProjectileE::CreateView(TERef& out) {
  TERef made(new TProjectileV);
  made.Get()->Release();
  out = made;
}

// Brings the projectile back to its state before a launch; the constructor and Deactivate share
// it, so a reused projectile starts like a new one. A new per-flight field should be cleared here
// or in Activate, which renews currentDamage and lastHit.
void TProjectileE::ResetProjectile() {
  launched = 0;
  owner.ReleaseRef();
  ownerExtra.ReleaseRef();
  bodyCapsuleValid = 0;
  target = ProjectileTarget{};
  gravity = 0.0f;
  targetGiven = 0;
  launchTime = 0;
  rangeLimit = ProjectileRangeLimit{};
  impactTime = 0;
  phase = kPhaseReset;
  launchPoint = targetPoint = {0.0f, 0.0f, 0.0f};
  firstUpdate = 1;
  launchPointCopy = {0.0f, 0.0f, 0.0f};
  fade = 0.0f;
  trailAttached = 0;
  deflectionsLeft = 0;
  fading = 0;
  fadeStart = fadeEnd = 0;
  bodyCapsule = TRECapsule{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f};
  currentScale = 1.0f;
  damageScale = 1.0f;
  lastDeflecting.ReleaseRef();
  launchDamage = TDamageValues{};
  rolling = 0;
  stop = 0;
  boneIndex = 0;
  MatrixIdentity(&boneRelative);
  impactNodeValid = 0;
  impactNode = TKZNode{-1, -1, -1};
  initialVelocity = {0.0f, 0.0f, 0.0f};
}

// Has to run before Activate, which reads damageScale to work out the damage, and again after each
// Deactivate, which resets everything set here. The zero launchTime makes the first Update take
// its own time as the start of the flight.
int32_t TProjectileE::Launch(TKZEntity* launchSide, const ProjectileLaunchParams& params, TKZEntity* shooter,
                             float scaleOfDamage, TKZEntity* extra) {
  impactTime = 0;
  launchTime = 0;
  // Set before ApplyFlightState, which chooses between the flying and the rolling orientation by
  // the phase.
  phase = kPhaseFlying;
  targetPoint = params.targetPoint;
  launchPoint = params.launchPoint;
  side = launchSide;
  gravity = params.gravity;
  rangeLimit = params.rangeLimit;
  target.entity = params.target.entity;
  target.node = params.target.node;
  target.position = params.target.position;
  targetGiven = params.targetGiven;
  ProjectileFlightState state;
  state.position = params.launchPoint;
  state.velocity = params.velocity;
  // The raw velocity serves as direction; ApplyFlightState brings it to unit length.
  state.direction = params.velocity;
  ApplyFlightState(state, 0.0f);
  damageScale = scaleOfDamage;
  owner = shooter;
  ownerExtra = extra;
  launchPointCopy = params.launchPoint;
  initialVelocity = params.velocity;
  TProjectileR* res = GetProjectileResource();
  currentScale = res ? res->scale : 1.0f;
  launched = 1;
  return 0;
}

void TProjectileE::Activate(TKZWorld* world) {
  TLocalEntity::Activate(world);
  firstUpdate = 1;
  TProjectileR* res = GetProjectileResource();
  currentDamage = res ? res->damage : TDamageValues{};
  currentDamage.Scale(damageScale);
  // Keeps the damage as it was after scaling, apart from currentDamage, which the flight code
  // reads.
  launchDamage = currentDamage;
  impactNodeValid = 0;
  impactNode = TKZNode{-1, -1, -1};
  lastHit.ReleaseRef();
  if (res) {
    multimedia.Start(&res->impactMedia, this, 0);
    // The flag keeps a second Activate without a Deactivate between from starting the trail twice.
    if (!trailAttached) {
      multimedia.Start(&res->trailMedia, this, 0);
      trailAttached = 1;
    }
    multimedia.Start(&res->deflection.media, this, 0);
  }
  fade = 1.0f;
  fading = 0;
  const int32_t most = res ? res->deflection.maxDeflections : 0;
  // Negative counts from the resource become 0, so -3 allows no deflection; a count above
  // kMaxDeflections becomes 25.
  deflectionsLeft = most < 0 ? 0 : (most > TProjectileDeflectionR::kMaxDeflections ? 25 : most);
  lastDeflecting.ReleaseRef();
  // Update schedules only its own successor, so the first one has to be requested here.
  ScheduleNow();
}

// The media are stopped before ResetProjectile, which clears trailAttached and with it the
// knowledge that a trail is running.
void TProjectileE::Deactivate() {
  if (TProjectileR* res = GetProjectileResource()) {
    multimedia.Stop(&res->impactMedia, 0);
    if (trailAttached) multimedia.Stop(&res->trailMedia, 0);
    multimedia.Stop(&res->deflection.media, 0);
  }
  trailAttached = 0;
  launched = 0;
  TLocalEntity::Deactivate();
  ResetProjectile();
}

void TProjectileE::UpdateBoundingSphere() {
  TProjectileR* res = GetProjectileResource();
  // The collider length is the capsule's half axis, so its tip lies length plus radius from the
  // centre: at scale 1, a length of 0.3 and a radius of 0.1 give 0.4.
  const float radius = res ? res->UsableColliderRadius() + res->UsableColliderLength() : 0.0f;
  SetBoundingSphere(TRESphere{worldTransform.position, radius});
}

void TProjectileE::OnTransformChanged() { TLocalEntity::OnTransformChanged(); }

// --- Update ---------------------------------------------------------------------------

void TProjectileE::Update(int64_t now, int64_t elapsed) {
  // Zero means "not yet set"; the lifetime below is counted from the first Update, not from
  // Launch.
  if (launchTime == 0) launchTime = now;
  TEVector3 hitPoint = kInfinitePoint;
  bool remove = false;
  // The order matters. The sweep may end the flight and start the fade, and the two calls after it
  // then stop the trail and work out the fade in this same update.
  SweepForHits(now, elapsed, &hitPoint, &remove);
  PlayImpactEffects(elapsed, hitPoint);
  if (UpdateFade(now)) remove = true;

  // Stuck to a character's bone: carried with the bone, turning with it.
  if (TEObject* held = stuckTo.Get(); held && held->IsKindOf(TCharacterE::kClassId)) {
    TEMatrix4x4 bone;
    if (BoneWorldMatrix(static_cast<TCharacterE*>(held), boneIndex, &bone)) {
      TEMatrix4x4 placed;
      // The place is computed afresh from the stored offset and the bone's current matrix, so no
      // error builds up over time. The translation is read from the fourth row.
      MatrixMultiply(boneRelative, bone, &placed);
      TKZTransform transform;
      transform.position = {placed.m[3][0], placed.m[3][1], placed.m[3][2]};
      QuaternionFromMatrix(&transform.rotation, placed);
      SetWorldTransform(transform, true);
    }
  }

  TProjectileR* res = GetProjectileResource();
  // Skipped when the projectile is already to be removed, so the dissolve effect does not play on
  // top of an impact or a finished fade.
  if (!remove && res && res->dissolve) {
    // Leaving the range limit dissolves it.
    const TEVector3 position = worldTransform.position;
    TEVector3 clamped = position;
    const LaunchRangeLimit limit = ToLaunchRangeLimit(rangeLimit);
    // Clamping leaves a position inside the limit unchanged, so any changed coordinate means it
    // was outside. The extra test catches positions that are not finite.
    ClampToRange(&limit, &clamped);
    const bool moved = clamped.x != position.x || clamped.y != position.y || clamped.z != position.z;
    if (moved || Vector3IsNotFinite(position)) {
      multimedia.Fire(&res->dissolveMedia);
      remove = true;
    }
  }
  // Age and height count only until the projectile stops. After that its fade, or leaving the
  // range limit, decides how long it stays.
  if (phase != kPhaseStopped && (now - launchTime > kLifetime || worldTransform.position.y < kLowestHeight))
    remove = true;
  if (remove) {
    RemoveFromWorld();
    return;
  }
  // Keeps the updates coming; the return above skips it, so a removed projectile is not scheduled
  // again.
  ScheduleNow();
}

void TProjectileE::SweepForHits(int64_t now, int64_t elapsed, TEVector3* hitPoint, bool* remove) {
  // After the stop no more hits are looked for, so the impact effects fire once and impactTime
  // stays that of the first impact.
  if (phase == kPhaseStopped) return;
  TKZLocalEntityList hits;
  // Elapsed time is in microseconds and the flight works in seconds: 16000 becomes 0.016. A result
  // of 0 means the flight goes on, even if something was hit and resolved on the way; any other
  // value ends it.
  const int32_t result = AdvanceFlight(static_cast<float>(elapsed) * 0.000001f, hitPoint, &hits);
  if (result == 0) return;
  phase = kPhaseStopped;
  impactTime = now;
  TProjectileR* res = GetProjectileResource();
  if (!res) {
    *remove = true;
    return;
  }
  multimedia.FireByConditionValue(&res->impactMedia, ImpactMaterial(), 0);
  // With a fade duration the projectile stays in the world until UpdateFade reports the end;
  // without one it goes in this update.
  if (res->impactFadeDuration > 0.0f)
    StartFade(res->fadeOutDelay, res->impactFadeDuration);
  else
    *remove = true;
}

void TProjectileE::PlayImpactEffects(int64_t elapsed, const TEVector3& hitPoint) {
  (void)hitPoint;
  // Time is added before the trail is driven, and also when there is no trail, since the other
  // media run on it too.
  multimedia.AddTime(elapsed);
  if (!trailAttached) return;
  TProjectileR* res = GetProjectileResource();
  if (!res) return;
  if (phase == kPhaseFlying) {
    multimedia.DriveByTime(&res->trailMedia);
  } else {
    // Any phase but flying ends the trail, rolling and bouncing included. With the flag cleared,
    // only Activate starts it again.
    multimedia.Stop(&res->trailMedia, 0);
    trailAttached = 0;
  }
}

void TProjectileE::RemoveFromWorld() {
  // Holds a reference so that the object outlives its removal from the manager until this method
  // returns. OnRemove and the message come first, while the projectile is still in the world.
  TERef keep(this);
  OnRemove();
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = kMessageRemoved;
  Notify(&message);
  if (manager) manager->GetRoot().RemoveEntity(this);
}

// --- Fade -----------------------------------------------------------------------------

// Delay and duration come from packs: NaN and negative values count as 0,
// huge ones saturate.
void TProjectileE::StartFade(float delaySeconds, float durationSeconds) {
  // The first fade wins: a later call cannot move or lengthen one that is running.
  if (fading) return;
  const int64_t delay = std::max<int64_t>(0, MicrosecondsFromSeconds(delaySeconds));
  const int64_t duration = std::max<int64_t>(0, MicrosecondsFromSeconds(durationSeconds));
  // At world time 10 s, a delay of 2 s and a duration of 0.5 s give a fade from 12 s to 12.5 s.
  fadeStart = AddMicrosecondsSaturated(GetEntityWorldTime(), delay);
  fadeEnd = AddMicrosecondsSaturated(fadeStart, duration);
  fading = 1;
}

bool TProjectileE::UpdateFade(int64_t now) {
  if (!fading) return false;
  // Tested before the start, so a fade without delay and duration ends at once. The true result
  // makes Update remove the projectile.
  if (now >= fadeEnd) {
    fade = 0.0f;
    return true;
  }
  if (now <= fadeStart) {
    fade = 1.0f;
    return false;
  }
  if (fadeEnd <= fadeStart) {
    fade = 1.0f;
    return true;
  }
  // For a fade from 12 s to 12.5 s, the time 12.125 s gives 1 - 0.25 = 0.75. The subtraction is
  // done on integers and the division in double, because large time stamps would lose their low
  // digits in a float.
  const float value =
      1.0f - static_cast<float>(static_cast<double>(now - fadeStart) / static_cast<double>(fadeEnd - fadeStart));
  fade = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
  return false;
}

// --- Flight ---------------------------------------------------------------------------

void TProjectileE::Integrate(const ProjectileFlightState& from, float h, float g, bool isRolling,
                             ProjectileFlightState* out) {
  ProjectileFlightState next = from;
  TEVector3 oldVelocity = from.velocity;
  float effectiveGravity = g;
  // A rolling projectile has no vertical speed and no gravity, so it keeps its height and its
  // horizontal speed.
  if (isRolling) {
    oldVelocity.y = 0.0f;
    next.direction.y = 0.0f;
    effectiveGravity = 0.0f;
  }
  TEVector3 newVelocity = oldVelocity;
  newVelocity.y -= effectiveGravity * h;
  TEVector3 midVelocity = oldVelocity;
  midVelocity.y -= effectiveGravity * h * 0.5f;
  // Simpson's rule over the start, middle and end velocity, which is exact for constant gravity.
  // With an upward speed of 10, gravity 10 and h 0.1, the velocities are 10, 9.5 and 9, and the
  // height gained is (10 + 38 + 9) * 0.1 / 6 = 0.95.
  const TEVector3 sum = ProjectilesAdd(ProjectilesAdd(newVelocity, ProjectilesMul(midVelocity, 4.0f)), oldVelocity);
  const TEVector3 displacement = ProjectilesMul(sum, h / 6.0f);
  next.position = ProjectilesAdd(from.position, displacement);
  next.velocity = newVelocity;
  // A velocity shorter than 0.0001 gives no usable direction, so the displacement is tried next.
  // If that is as short, the old direction stays, and a projectile at rest keeps its heading.
  if (ProjectilesDot(newVelocity, newVelocity) >= 1e-8f)
    next.direction = newVelocity;
  else if (ProjectilesDot(displacement, displacement) >= 1e-8f)
    next.direction = displacement;
  *out = next;
}

float TProjectileE::SubStep(const ProjectileFlightState& from, float remaining, ProjectileFlightState* out) const {
  *out = from;
  // Returns the time used, which never exceeds remaining; the caller takes it off and calls again.
  // With no time left, or NaN, the state is handed back unchanged.
  if (!(remaining > 0.0f)) return 0.0f;
  const TEVector3 reference = UnitOrZero(from.direction);
  const bool isRolling = rolling != 0;
  const auto aligned = [&](const ProjectileFlightState& state) {
    // Measured from the start of the whole step and not from the last sub-step, so it judges the
    // overall movement.
    const TEVector3 moved = UnitOrZero(ProjectilesSub(state.position, from.position));
    return ProjectilesDot(moved, reference) > kAlignment;
  };
  ProjectileFlightState first;
  const float h0 = remaining < kSubStep ? remaining : kSubStep;
  Integrate(from, h0, gravity, isRolling, &first);
  // The plain case: one sub-step along the direction is taken by itself.
  if (aligned(first)) {
    *out = first;
    return h0;
  }
  // Sub-steps that do not move along the direction are kept until one does.
  ProjectileFlightState current = first;
  float used = h0;
  while (used < remaining) {
    const float h = remaining - used < kSubStep ? remaining - used : kSubStep;
    ProjectileFlightState next;
    Integrate(current, h, gravity, isRolling, &next);
    // The sub-step that is aligned again is not included; it is left for the next call, which
    // starts from the state before it.
    if (aligned(next)) {
      *out = current;
      return used;
    }
    current = next;
    used += h;
  }
  *out = current;
  return remaining;
}

// Covers the whole way from one position to the other, so a fast projectile cannot jump over a
// thin obstacle. Moving from x = 0 to x = 2 with length 0.5 and scale 1 gives centre 1 and half
// axis 1.5, that is -0.5 to 2.5 plus the radius. Without movement it is a sphere.
TRECapsule TProjectileE::SweptCapsule(const ProjectileFlightState& from, const TEVector3& to) const {
  TProjectileR* res = GetProjectileResource();
  const float length = res ? res->UsableColliderLength() : TProjectileR::kMinColliderSize;
  const float radius = res ? res->UsableColliderRadius() : TProjectileR::kMinColliderSize;
  const TEVector3 displacement = ProjectilesSub(to, from.position);
  TRECapsule capsule;
  capsule.centre = ProjectilesMul(ProjectilesAdd(from.position, to), 0.5f);
  capsule.halfAxis = ProjectilesAdd(ProjectilesMul(displacement, 0.5f), ProjectilesMul(UnitOrZero(displacement), length * currentScale));
  capsule.radius = radius * currentScale;
  return capsule;
}

float TProjectileE::GetTerrainHeight(float x, float z) {
  TKZWorld* world = GetEntityWorld();
  auto* terrain = world ? static_cast<TKZTerrain*>(world->GetTerrain()) : nullptr;
  TKZTerrainData* data = terrain ? terrain->GetData() : nullptr;
  // Without terrain data the ground lies at minus infinity, so the height test in
  // TerrainHitsCapsule cannot succeed.
  return data ? data->GetHeight(x, z) : -kProjectilesInfinity;
}

bool TProjectileE::TerrainHitsCapsule(const TRECapsule& capsule) {
  const float halfLength = std::sqrt(ProjectilesDot(capsule.halfAxis, capsule.halfAxis));
  const auto hits = [&](const TEVector3& point) {
    return GetTerrainHeight(point.x, point.z) > point.y - capsule.radius;
  };
  // Up to a half length of 0.5, the centre and both ends are samples enough.
  if (halfLength * halfLength <= 0.25f)
    return hits(capsule.centre) || hits(ProjectilesSub(capsule.centre, capsule.halfAxis)) ||
           hits(ProjectilesAdd(capsule.centre, capsule.halfAxis));
  TProjectileR* res = GetProjectileResource();
  // The length includes both round ends. A half length of 2 and a radius of 0.5 give 5, so 10
  // intervals with 11 samples, or 50 intervals with 51 samples for a projectile that sticks to its
  // target and needs a finer test.
  const float length = 2.0f * (halfLength + capsule.radius);
  int32_t n = RoundHalfUp(length * (res && res->SticksToTarget() ? 10.0f : 2.0f));
  // A NaN length is rounded to 0 above; at least one interval keeps the division by n valid.
  if (n < 1) n = 1;
  const TEVector3 unit = ProjectilesMul(capsule.halfAxis, 1.0f / halfLength);
  const TEVector3 rear = ProjectilesSub(ProjectilesSub(capsule.centre, capsule.halfAxis), ProjectilesMul(unit, capsule.radius));
  for (int32_t i = 0; i <= n; ++i)
    if (hits(ProjectilesAdd(rear, ProjectilesMul(unit, length * static_cast<float>(i) / static_cast<float>(n))))) return true;
  return false;
}

bool TProjectileE::TestCapsule(const TRECapsule& capsule, TEObjectList* passThrough) {
  if (TKZEOctree* octree = GetEntityOctree(this)) {
    const float halfLength = std::sqrt(ProjectilesDot(capsule.halfAxis, capsule.halfAxis));
    TKZLocalEntityList candidates;
    // The sphere encloses the whole capsule, so the octree gives a rough choice that TestEntity
    // then checks one by one. The first hit settles the answer; terrain is tested last.
    octree->CollectSphere(TRESphere{capsule.centre, halfLength + capsule.radius}, &candidates, this);
    for (int32_t i = 0; i < candidates.GetCount(); ++i)
      if (TestEntity(static_cast<TKZEntity*>(candidates.GetItem(i)), capsule, passThrough) != 0) return true;
  }
  return TerrainHitsCapsule(capsule);
}

// Publishes a flight state: flight, body capsule and world transform are set together here. Code
// that moves the projectile in flight should come through here, or the capsule and the transform
// drift apart.
void TProjectileE::ApplyFlightState(const ProjectileFlightState& state, float elapsed) {
  flight = state;
  NormalizeVector3(&flight.direction);
  TProjectileR* res = GetProjectileResource();
  const float length = res ? res->UsableColliderLength() : TProjectileR::kMinColliderSize;
  const float radius = res ? res->UsableColliderRadius() : TProjectileR::kMinColliderSize;
  bodyCapsule.centre = flight.position;
  bodyCapsule.halfAxis = ProjectilesMul(flight.direction, length * currentScale);
  bodyCapsule.radius = radius * currentScale;
  bodyCapsuleValid = 1;
  TKZTransform transform = worldTransform;
  transform.position = flight.position;
  if (phase != kPhaseRolling && phase != kPhaseBouncing) {
    if (res && res->alignWithMovement) {
      const TEVector3 forward = ProjectilesMul(flight.direction, -1.0f);
      // In steep flight the usual up vector would be almost parallel to the direction and leave
      // the turn about it undefined. For (0, -1, 0) the z axis is used instead.
      const TEVector3 up = std::fabs(flight.direction.y) > 0.9f ? TEVector3{0.0f, 0.0f, 1.0f}
                                                                 : TEVector3{0.0f, 1.0f, 0.0f};
      QuaternionFromForwardUp(&up, forward, &transform.rotation);
    }
    if (res && (res->rotationAxis.x != 0.0f || res->rotationAxis.y != 0.0f || res->rotationAxis.z != 0.0f))
      QuaternionRotateAxisNormalized(res->rotationAxis, &transform.rotation, elapsed);
  } else if (elapsed > 0.0f && bodyCapsule.radius > 0.0f) {
    // Rolls about the horizontal axis at right angles to the movement. The angle is the distance
    // covered divided by the radius: speed 2 for 0.1 s at radius 0.2 turns it by 1 radian. The
    // condition above rules out a zero radius.
    const TEVector3 axis = {flight.direction.z, 0.0f, -flight.direction.x};
    const float speed = std::sqrt(flight.velocity.x * flight.velocity.x + flight.velocity.z * flight.velocity.z);
    QuaternionRotateAxisNormalized(axis, &transform.rotation, speed * elapsed / bodyCapsule.radius);
  }
  SetWorldTransform(transform, true);
}

int32_t TProjectileE::AdvanceFlight(float dt, TEVector3* hitPoint, TEObjectList* hits) {
  *hitPoint = kInfinitePoint;
  hits->SetCount(0);
  // Zero, negative and NaN times move nothing and count as "still flying".
  if (!(dt > 0.0f)) return 0;
  TKZLocalEntityList passThrough;
  // Entities to pass through are collected only for a projectile that deals fire damage; otherwise
  // the null list switches this off.
  TEObjectList* pass = currentDamage.channels[kChannelFire] > 0.0f ? &passThrough : nullptr;
  // The steps work on a copy; flight itself changes only when ApplyFlightState is called with the
  // result.
  ProjectileFlightState state = flight;
  TProjectileR* res = GetProjectileResource();

  if (firstUpdate) {
    firstUpdate = 0;
    // Once per activation, the space behind the start is searched too, since the forward sweep
    // would miss a target the projectile was launched inside or just past.
    if (res && res->backScanDistance > 0.0f) {
      const TEVector3 behind = ProjectilesSub(state.position, ProjectilesMul(UnitOrZero(state.direction), res->backScanDistance));
      const TRECapsule capsule = SweptCapsule(state, behind);
      const int32_t kind = CollectCapsuleHits(capsule, hits, pass);
      if (kind != 0) {
        *hitPoint = FindHitPoint(capsule, hits);
        bool stoppedByTarget = false;
        const int32_t resolved = ResolveHits(&state, *hitPoint, hits, &stoppedByTarget);
        if (resolved == 2) {
          if (!AllowsMultipleCollisions()) return kind;
        } else if (resolved == 3) {
          return 4;
        } else if (resolved != 1) {
          return 1;
        }
      }
    }
  }

  float remaining = dt;
  int32_t code = 0;
  // Each pass uses up part of the time. If TakeStep returns 0.02, 0.02 and 0.01 for a dt of 0.05,
  // there are three passes, and the transform is set once at the end.
  do {
    int32_t stepCode = 0;
    const float advanced = TakeStep(remaining, &state, hitPoint, hits, &stepCode);
    if (advanced < 0.0f) {
      // The flight ends at the impact: the projectile is left there.
      ApplyFlightState(state, dt);
      return 1;
    }
    code = stepCode;
    // No time was used although some is left, so another pass would do the same again; stopping
    // here prevents an endless loop.
    if (advanced <= 0.0f) {
      phase = kPhaseStopped;
      DebugWrite(1, "Projectile movement has stalled!\n");
      break;
    }
    remaining -= advanced;
  } while (remaining > 0.0f);
  ApplyFlightState(state, dt);
  return code;
}

float TProjectileE::TakeStep(float remaining, ProjectileFlightState* state, TEVector3* hitPoint, TEObjectList* hits,
                             int32_t* code) {
  // Returns the time used, or a negative value when the flight ends at an impact; the state then
  // holds the place of the impact. The zero here is what the caller takes for a stall.
  if (!(remaining > 0.0f)) return 0.0f;
  hits->SetCount(0);
  TKZLocalEntityList passThrough;
  TEObjectList* pass = currentDamage.channels[kChannelFire] > 0.0f ? &passThrough : nullptr;
  TProjectileR* res = GetProjectileResource();
  ProjectileFlightState next;
  float t = SubStep(*state, remaining, &next);
  TRECapsule capsule = SweptCapsule(*state, next.position);
  // The trial tests pass no list, so entities to pass through are gathered once, by
  // CollectCapsuleHits at the impact, and not again in each round of the search.
  if (!TestCapsule(capsule, nullptr)) {
    *state = next;
    if (rolling) RollWithoutHit(t);
    return t;
  }
  // Bisect the impact.
  const float threshold = res ? res->UsableImpactThreshold() : TProjectileR::kMinImpactThreshold;
  const float thresholdSquared = threshold * threshold;
  // Trial capsules are swept from this point, not from lo, so they cover the whole way up to the
  // tested position.
  const ProjectileFlightState start = *state;
  ProjectileFlightState lo = start;
  ProjectileFlightState hi = next;
  float h = t;
  int32_t round = 0;
  // hi is a state whose sweep hits and lo the furthest one found clear, or the start. Each round
  // halves the gap: 1.6 with a threshold of 0.15 goes to 0.8, 0.4, 0.2 and 0.1 and ends after four
  // rounds.
  while (DistanceSquared3(lo.position, hi.position) > thresholdSquared) {
    if (round == kBisectionRounds) {
      DebugWrite(1, "Numerical instability in TProjectileE::PhysicsBinarySearch!\n");
      break;
    }
    ++round;
    h *= 0.5f;
    // Repeated halving can bring the step down to zero, where no further progress is possible.
    if (!(h > 0.0f)) break;
    ProjectileFlightState mid;
    // Advancing lo by the halved step lands midway in time between lo and hi.
    Integrate(lo, h, gravity, rolling != 0, &mid);
    const TRECapsule tested = SweptCapsule(start, mid.position);
    if (TestCapsule(tested, nullptr)) {
      hi = mid;
      // Kept together with hi, so the hits are collected below with a capsule that is known to
      // touch something.
      capsule = tested;
    } else {
      lo = mid;
    }
  }
  *state = hi;
  t = h;

  int32_t c = 0;
  const int32_t kind = CollectCapsuleHits(capsule, hits, pass);
  if (kind == 1) {
    if (c == 0) c = 1;
  } else if (c != 2) {
    c = 3;
  }
  // The list exists only with fire damage, so other projectiles ignite nothing they pass through.
  if (pass) IgniteFlammables(pass);
  const TRECapsule atImpact = SweptCapsule(start, state->position);
  *hitPoint = FindHitPoint(atImpact, hits);
  bool stoppedByTarget = false;
  // The state goes in by pointer, so handling the hits can change the course for the rest of the
  // flight. Result 2 clears the code and lets the flight go on, 1 keeps the code, 3 turns it into
  // 4, and any other ends the flight.
  const int32_t resolved = ResolveHits(state, *hitPoint, hits, &stoppedByTarget);
  if (resolved == 2)
    c = 0;
  else if (resolved == 3)
    c = 4;
  else if (resolved != 1)
    return -1;
  *code = c;
  // Asked only of projectiles that allow several collisions. If it lands, the whole remaining time
  // counts as used and the caller's loop ends.
  if (AllowsMultipleCollisions() && LandInStep(c, next, remaining, state, stoppedByTarget)) return remaining;
  // stop ends the flight in any case. A code other than 0 ends it only for projectiles limited to
  // one collision.
  if (stop || (c != 0 && !AllowsMultipleCollisions())) return -1;
  return t;
}

// False leaves the decision to TakeStep's own test for the end of the flight.
bool TProjectileE::LandInStep(int32_t, const ProjectileFlightState&, float, ProjectileFlightState*, bool) {
  return false;
}
