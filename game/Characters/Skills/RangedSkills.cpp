/*
 * Turns the use of a ranged skill into a queued character action and, when that action triggers,
 * into a shot. Use fills an action record from the skill's resource and queues it; OnTrigger later
 * resolves the target, calls the virtual Apply and spends mana if that succeeded. For projectile
 * skills, Apply asks the installed projectile services for the projectile's facts, builds an aimed
 * or sprayed launch and hands it to the launch service, so those services must be set before a
 * shot can leave. The resource classes store the settings, hold the links between ResolveLinks and
 * ReleaseLinks and create the matching skills.
 */
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Characters/Skills/SkillFamilies.h"

#include <algorithm>
#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Resources/Appearance.h"
#include "kz/World/KZAnnouncement.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REModelResource.h"

namespace {

// Shared by all projectile skills. Without a describe function Apply fails with -1, and without a
// launch function with -2.
TSkillProjectileServices g_projectileServices;

const TEVector3 kZero = {0.0f, 0.0f, 0.0f};

TEVector3 Sub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TEVector3 Add(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TEVector3 Scale(const TEVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const TEVector3& a) { return std::sqrt(Dot(a, a)); }
TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Leaves the vector as it was and answers false when it has no length; written so that a length
// that is not a number fails too.
bool Normalise(TEVector3* v) {
  const float length = Length(*v);
  if (!(length > 0.0f)) return false;
  *v = Scale(*v, 1.0f / length);
  return true;
}
// Exact equality: it catches points that coincide, not points that are merely close.
bool SamePoint(const TEVector3& a, const TEVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// An entity looks along its local z axis; the result has unit length for a unit rotation.
TEVector3 FacingOf(TKZLocalEntity* entity) {
  TEVector3 forward;
  QuaternionRotateVector(entity->GetWorldTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
  return forward;
}

}  // namespace

void SetSkillProjectileServices(const TSkillProjectileServices& services) { g_projectileServices = services; }
const TSkillProjectileServices& GetSkillProjectileServices() { return g_projectileServices; }
VT_HOOK("SetSkillProjectileServices", IsSetRecord(g_projectileServices))

// ---- Ranged ----------------------------------------------------------------------

void TCRangedSExtendedR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // A negative range means that none is set here, which lets TCProjectileS fall back on the range
  // of its projectile.
  stream->SerializeFloatDefault(minRange, -1.0f, 40);
  stream->SerializeFloatDefault(maxRange, -1.0f, 41);
}

void TCRangedSExtendedR::SetMinRange(float value) {
  minRange = value < 0.0f ? -1.0f : value;
  // The value just set wins and pulls the other along: with 5 to 10, a new minimum of 12 gives 12
  // to 12. An unset maximum of -1 is left alone.
  if (minRange >= 0.0f && maxRange >= 0.0f && minRange > maxRange) maxRange = minRange;
}

void TCRangedSExtendedR::SetMaxRange(float value) {
  maxRange = value < 0.0f ? -1.0f : value;
  // The mirror case: with 5 to 10, a new maximum of 3 gives 3 to 3.
  if (maxRange >= 0.0f && minRange >= 0.0f && maxRange < minRange) minRange = maxRange;
}

void TCRangedSR::SerializeFields(TEStorageStream* stream) {
  TCSkillResource::SerializeFields(stream);
  // The field numbers tell the stored values apart. Those from 60 to 69 are taken here, so derived
  // resources go on from 70; two that both use 70 do not clash as long as neither derives from the
  // other.
  stream->SerializeVector3Default(triggerSource, &kZero, 64);
  stream->SerializeVector3Default(triggerDestination, &kZero, 65);
  stream->SerializeBoolDefault(useWeapon, true, 66);
  stream->SerializeIntDefault(level, 0, 67);
  stream->SerializeEmbedded(&attachedModel, this, 68);
  stream->SerializeFloatDefault(attachedStart, 0.0f, 60);
  stream->SerializeFloatDefault(attachedEnd, 100.0f, 61);
  stream->SerializeIntDefault(attachedBone, -1, 62);
  stream->SerializeVector3Default(attachedOffset, &kZero, 63);
  stream->SerializeEmbedded(&ranges, this, 69);
}

void TCRangedSR::CreateSkill(TERef& out) { TECreateObject<TCRangedS>(out); }

int32_t TCRangedSR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  const int32_t result = TCSkillResource::ResolveLinks(newOwner, table);
  // Without a table there is nothing to look the model up in, so only the base's links are
  // resolved.
  if (table) attachedModel.Attach(newOwner, table, nullptr);
  return result;
}

void TCRangedSR::ReleaseLinks() {
  // Released in the reverse order of ResolveLinks: the own link first, then the base's.
  attachedModel.Detach();
  TCSkillResource::ReleaseLinks();
}

void TCRangedSR::SetAttachedStart(float value) {
  attachedStart = std::clamp(value, 0.0f, 100.0f);
  // Keeps the start at or before the end: with 20 to 50, a new start of 70 moves both to 70.
  if (attachedEnd < attachedStart) attachedEnd = attachedStart;
}

void TCRangedSR::SetAttachedEnd(float value) {
  attachedEnd = std::clamp(value, 0.0f, 100.0f);
  if (attachedStart > attachedEnd) attachedStart = attachedEnd;
}

// Answers -1 for a missing or foreign resource. Derived skills override this pair, so the other
// methods call them instead of reading the resource's ranges.
float TCRangedS::GetMaxRange() const {
  const auto* kind = resource.As<TCRangedSR>();
  return kind ? kind->ranges.maxRange : -1.0f;
}

float TCRangedS::GetMinRange() const {
  const auto* kind = resource.As<TCRangedSR>();
  return kind ? kind->ranges.minRange : -1.0f;
}

bool TCRangedS::TestShot(const TEVector3& from, const TEVector3& aim, float* squaredDistance, float* range) const {
  const float dx = aim.x - from.x, dy = aim.y - from.y, dz = aim.z - from.z;
  const float d2 = dx * dx + dy * dy + dz * dz;
  const float most = GetMaxRange();
  const float least = GetMinRange();
  // Both results are written before the tests, so the caller has them even when the shot is
  // refused.
  if (squaredDistance) *squaredDistance = d2;
  if (range) *range = most;
  if (!std::isfinite(d2)) return false;
  // Squares are compared, which saves a root, and a range of 0 or less sets no limit. With 2 to
  // 10, a squared distance of 144 is above 100 and fails, and one of 3 is below 4 and fails.
  if (most > 0.0f && d2 > most * most) return false;
  return !(least > 0.0f && d2 < least * least);
}

void TCRangedS::FillRangedRequest(const TSkillUseRequest& request, SkillActionRecord* out) const {
  auto* kind = resource.As<TCRangedSR>();
  out->skillId = skillId;
  // The caller must clear this target with ClearMoveTarget when it is done with the record, as the
  // Use methods do.
  AssignMoveTarget(&out->target, request.target);
  out->use = request.use;
  // Without a ranged resource the record carries just the skill, the target and the use; its other
  // fields keep the values they came with.
  if (!kind) return;
  out->animation = kind->animation.GetAnimation();
  out->speed = kind->animation.GetSpeed();
  out->fadeIn = kind->animation.GetFadeIn();
  out->fadeOut = kind->animation.GetFadeOut();
  out->triggerMoment = kind->triggerMoment;
  out->interruptMoment = kind->interruptMoment;
  // Asked through the virtual getters, so a projectile skill without ranges of its own puts its
  // projectile's ranges in the record.
  out->maxRange = GetMaxRange();
  out->minRange = GetMinRange();
  out->triggerSource = kind->triggerSource;
  out->triggerDestination = kind->triggerDestination;
  out->useWeapon = kind->useWeapon;
  TEResource* model = kind->attachedModel.GetResource();
  // The link may resolve to a resource of another kind; only a model is passed on, anything else
  // becomes null.
  out->attachedModel = model && model->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(model) : nullptr;
  out->attachedStart = kind->attachedStart;
  out->attachedEnd = kind->attachedEnd;
  out->attachedBone = kind->attachedBone;
  out->attachedOffset = kind->attachedOffset;
  // A pointer into the resource, not a copy, so the resource has to outlive its use by the action.
  out->multimedia = &kind->multimedia;
}

void TCRangedS::SetOwner(TCharacterE* character) {
  TCSkill::SetOwner(character);
  if (!GetResource()) return;
  // Copies taken at this moment: a later change to the resource does not reach them until the
  // owner is set again.
  minimumRange = GetMinRange();
  maximumRange = GetMaxRange();
}

int32_t TCRangedS::QueueFilled(uint32_t actionClassId, const SkillActionRecord& request) {
  if (!owner) return -1;
  const int32_t queued = QueueSkillAction(actionClassId, request, owner);
  // Runs only for an accepted action, so a refused bolt does not lengthen its owner's refire hold.
  if (queued >= 0) AfterQueued();
  return queued;
}

int32_t TCRangedS::Use(const TSkillUseRequest& request, const char** message) {
  (void)message;
  SkillActionRecord filled;
  FillRangedRequest(request, &filled);
  const int32_t queued = QueueFilled(kRangedSkillActionClassId, filled);
  // Cleared after queueing, which still reads the record, and whether or not the action was
  // accepted.
  ClearMoveTarget(&filled.target);
  return queued;
}

// The plain ranged skill has no effect of its own but reports success, so OnTrigger still charges
// its mana.
int32_t TCRangedS::Apply(const TRangedTriggerData& data) {
  (void)data;
  return 0;
}

void TCRangedS::OnTrigger(const TSkillTriggerRecord& record) {
  if (!owner) return;
  TRangedTriggerData data;
  data.record = &record;
  InitMoveDestination(&data.destination);
  // The target is resolved at the trigger, not at the use, so a target that has moved since is met
  // where it is now. If it can no longer be resolved, nothing happens and no mana is spent.
  if (ResolveMoveTarget(&data.destination, record.target, owner->GetEntityWorld()) < 0) return;
  // Mana is paid after Apply, so a launch that fails costs nothing.
  if (Apply(data) < 0) return;
  if (const TCSkillResource* kind = GetResource()) owner->SpendMana(static_cast<float>(kind->mana));
}

int32_t TCRangedS::RateTarget(TCharacterE* reference, const TMoveTarget& target, float* out) {
  auto* entity = target.entity.As<TKZEntity>();
  if (!reference || !entity || !entity->IsKindOf(TCharacterE::kClassId)) return -1;
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  if (ResolveMoveTarget(&resolved, target, reference->GetEntityWorld()) < 0) return -1;
  const TEVector3 way = Sub(resolved.worldPosition, reference->GetWorldTransform().position);
  // The distance along the reference's facing, with its sign turned: a target 10 straight ahead
  // gives -10, one 10 behind gives 10 and one exactly to the side gives 0.
  if (out) *out = -Dot(way, FacingOf(reference));
  return 0;
}

// ---- Custom ranged -----------------------------------------------------------------

void TCCustomRangedSR::SerializeFields(TEStorageStream* stream) {
  TCRangedSR::SerializeFields(stream);
  // These fields replace the inherited ranges for this skill. The default minimum of 0 counts as
  // no minimum in TestShot.
  stream->SerializeFloatDefault(rangeMin, 0.0f, 70);
  stream->SerializeFloatDefault(rangeMax, 15.0f, 71);
}

void TCCustomRangedSR::CreateSkill(TERef& out) { TECreateObject<TCCustomRangedS>(out); }

float TCCustomRangedS::GetMaxRange() const {
  const auto* kind = resource.As<TCCustomRangedSR>();
  return kind ? kind->rangeMax : -1.0f;
}

float TCCustomRangedS::GetMinRange() const {
  const auto* kind = resource.As<TCCustomRangedSR>();
  return kind ? kind->rangeMin : -1.0f;
}

// ---- Projectile records ----------------------------------------------------------------

void TCPSTargetAnticipationR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // A distance of 0 switches the anticipation off, since BuildAimedLaunch applies it only above 0.
  stream->SerializeFloatDefault(maxDistance, 2.5f, 30);
  stream->SerializeFloatDefault(offsetScale, 1.0f, 31);
}

// Negative values become 0, and so does one that is not a number, because the comparison fails for
// it.
void TCPSTargetAnticipationR::SetMaxDistance(float value) { maxDistance = value > 0.0f ? value : 0.0f; }
void TCPSTargetAnticipationR::SetOffsetScale(float value) { offsetScale = value > 0.0f ? value : 0.0f; }

void TCPSprayModeR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeBoolDefault(enabled, false, 40);
  stream->SerializeFloatDefault(verticalDegrees, 0.0f, 41);
  stream->SerializeFloatDefault(horizontalDegrees, 0.0f, 42);
  // The radians and tangents are stored beside the degrees and are not worked out again on
  // reading, so the setters must keep all three in step.
  stream->SerializeFloatDefault(verticalRadians, 0.0f, 43);
  stream->SerializeFloatDefault(verticalTangent, 0.0f, 44);
  stream->SerializeFloatDefault(horizontalRadians, 0.0f, 45);
  stream->SerializeFloatDefault(horizontalTangent, 0.0f, 46);
}

void TCPSprayModeR::SetVerticalAngle(float degrees) {
  verticalDegrees = std::clamp(degrees, 0.0f, 180.0f);
  // Degrees to radians, then the tangent that BuildSprayLaunch uses: 45 degrees give about 0.785
  // and a tangent of about 1.
  verticalRadians = verticalDegrees * 0.017453292f;
  verticalTangent = std::tan(verticalRadians);
}

void TCPSprayModeR::SetHorizontalAngle(float degrees) {
  horizontalDegrees = std::clamp(degrees, 0.0f, 180.0f);
  horizontalRadians = horizontalDegrees * 0.017453292f;
  horizontalTangent = std::tan(horizontalRadians);
}

// ---- Projectile -------------------------------------------------------------------------

void TCProjectileSR::SerializeFields(TEStorageStream* stream) {
  TCRangedSR::SerializeFields(stream);
  stream->SerializeEmbedded(&projectile, this, 70);
  stream->SerializeEmbedded(&anticipation, this, 71);
  stream->SerializeEmbedded(&spray, this, 72);
}

void TCProjectileSR::CreateSkill(TERef& out) { TECreateObject<TCProjectileS>(out); }

int32_t TCProjectileSR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  const int32_t result = TCRangedSR::ResolveLinks(newOwner, table);
  // A link read from a pack names its target by id; one made in code may
  // name it by reference text.
  if (table) {
    if (projectile.GetResourceId() != -1)
      projectile.AttachById(newOwner, table);
    else
      projectile.Attach(newOwner, table, nullptr);
  }
  return result;
}

void TCProjectileSR::ReleaseLinks() {
  projectile.Detach();
  TCRangedSR::ReleaseLinks();
}

TEObject* TCProjectileSR::GetProjectile() {
  // The link by id goes first; the one by reference text is the fallback, and the result is null
  // when neither leads anywhere.
  if (TEResource* byId = projectile.GetTarget()) return byId;
  return projectile.GetResource();
}

namespace {

// False for a null object, a missing service or an object the service does not take for a
// projectile; the facts may be read only after true.
bool DescribeProjectile(TEObject* object, TSkillProjectileFacts* out) {
  return object && g_projectileServices.describe && g_projectileServices.describe(object, out);
}

}  // namespace

float TCProjectileS::GetMaxRange() const {
  const float own = TCRangedS::GetMaxRange();
  // A range of 0 or more set on the skill wins. At -1 the projectile decides: with 30 in its facts
  // the answer is 30, and without usable facts it stays -1.
  if (own >= 0.0f) return own;
  auto* kind = GetProjectileResource();
  TSkillProjectileFacts facts;
  return kind && DescribeProjectile(kind->GetProjectile(), &facts) ? facts.maxRange : -1.0f;
}

float TCProjectileS::GetMinRange() const {
  const float own = TCRangedS::GetMinRange();
  if (own >= 0.0f) return own;
  auto* kind = GetProjectileResource();
  TSkillProjectileFacts facts;
  return kind && DescribeProjectile(kind->GetProjectile(), &facts) ? facts.minRange : -1.0f;
}

namespace {

// The source point, the ranges about the owner's range origin, the gravity.
void FillLaunchCommon(TCharacterE* owner, const TRangedTriggerData& data, const TSkillProjectileFacts& facts,
                      TSkillLaunchRecord* out) {
  out->source = data.record->launchPoint;
  out->speed = facts.speed;
  out->gravity = facts.gravity ? kSkillGravity : 0.0f;
  TCRangeOrigin origin;
  // Starts from the owner's position, so that is the origin unless GetRangeOrigin moves it.
  origin.position = owner->GetWorldTransform().position;
  TCharacterE::GetRangeOrigin(owner, &data.destination, &origin, false);
  out->rangeOrigin = origin.position;
  out->minRange = facts.minRange;
  // Only the far limit gains the extra reach: 20 with a reach of 3 becomes 23.
  out->maxRange = facts.maxRange + origin.extraReach;
  // Assigned for both kinds of launch, which is why Apply clears the target on failure as well as
  // on success.
  AssignMoveTarget(&out->target, data.record->target);
  out->flag = data.record->use.flag;
}

}  // namespace

bool TCProjectileS::BuildAimedLaunch(const TRangedTriggerData& data, const TSkillProjectileFacts& facts,
                                     TSkillLaunchRecord* out) const {
  if (!owner || !data.record) return false;
  FillLaunchCommon(owner, data, facts, out);
  out->aimed = true;
  const TEVector3 target = data.destination.worldPosition;
  const TEVector3 at = owner->GetWorldTransform().position;
  // The use's offset shifts the aim off the target. The fallback below drops it and aims 99
  // percent of the way from the owner: with the owner at 0 and the target at 10 on one axis, at
  // 9.9.
  TEVector3 aim = Add(target, data.record->use.aimOffset);
  // A target on the owner or on the source would give no direction.
  if (SamePoint(target, at) || SamePoint(target, out->source)) aim = Add(at, Scale(Sub(target, at), 0.99f));
  const TCProjectileSR* kind = GetProjectileResource();
  auto* moving = data.destination.entity;
  // Only characters are led, since the offset comes from their average velocity.
  if (kind && kind->anticipation.maxDistance > 0.0f && moving && moving->IsKindOf(TCharacterE::kClassId)) {
    // The flight time is the distance over the speed, or 2 seconds for a projectile without speed,
    // which also avoids a division by 0.
    const float flight = facts.speed > 0.0f ? Length(Sub(aim, out->source)) / facts.speed : 2.0f;
    TEVector3 offset = Scale(static_cast<TCharacterE*>(moving)->averageVelocity, kind->anticipation.offsetScale * flight);
    const float length = Length(offset);
    // A distance of 30 at speed 15 takes 2 seconds; a target moving at 2 would be led by 4, and
    // the default limit cuts that to 2.5.
    if (length > kind->anticipation.maxDistance) offset = Scale(offset, kind->anticipation.maxDistance / length);
    aim = Add(aim, offset);
  }
  // Comes after the anticipation so that it lengthens the final line of flight. If the aim lies on
  // the source there is no line and the aim stays.
  if (facts.overshoot != 0.0f) {
    TEVector3 way = Sub(aim, out->source);
    if (Normalise(&way)) aim = Add(aim, Scale(way, facts.overshoot));
  }
  out->aimPoint = aim;
  return true;
}

bool TCProjectileS::BuildSprayLaunch(const TRangedTriggerData& data, const TSkillProjectileFacts& facts,
                                     TSkillLaunchRecord* out) const {
  if (!owner || !data.record) return false;
  FillLaunchCommon(owner, data, facts, out);
  out->aimed = false;
  const TCProjectileSR* kind = GetProjectileResource();
  const TEVector3 aim = Add(data.destination.worldPosition, data.record->use.aimOffset);
  const TEVector3 direction = Sub(aim, out->source);
  // A target on the source gives no direction, so there is no shot; the aimed launch has a
  // fallback for this and the spray has none.
  if (!(Length(direction) > 0.0f)) return false;
  TEVector3 side = Cross(direction, {0.0f, 1.0f, 0.0f});
  // A shot straight up or down is parallel to the world's vertical and their cross product
  // vanishes, so the owner's own x axis stands in to find a side.
  if (!Normalise(&side)) {
    TEVector3 axis;
    QuaternionRotateVector(owner->GetWorldTransform().rotation, {1.0f, 0.0f, 0.0f}, &axis);
    side = Cross(axis, direction);
    if (!Normalise(&side)) return false;
  }
  const TEVector3 up = Cross(direction, side);
  const float horizontal = kind ? kind->spray.horizontalTangent : 0.0f;
  const float vertical = kind ? kind->spray.verticalTangent : 0.0f;
  // Both draws every time, so that the generator advances alike on every
  // station whatever the angles.
  const float across = RandomRangeFloat(-horizontal, horizontal);
  const float upward = RandomRangeFloat(-vertical, vertical);
  TEVector3 velocity = Add(direction, Add(Scale(side, across), Scale(up, upward)));
  // Normalised before the speed is applied, so the random deviation changes the direction but not
  // how fast the projectile flies.
  if (!Normalise(&velocity)) return false;
  out->velocity = Scale(velocity, facts.speed);
  // The aim point stays the undeviated one; only the velocity carries the spread.
  out->aimPoint = aim;
  return true;
}

int32_t TCProjectileS::Apply(const TRangedTriggerData& data) {
  TCProjectileSR* kind = GetProjectileResource();
  // An override in the trigger data takes the place of the resource's projectile, and lets a skill
  // without a projectile resource launch, aimed.
  TEObject* projectile = data.projectileOverride ? data.projectileOverride : (kind ? kind->GetProjectile() : nullptr);
  TSkillProjectileFacts facts;
  // A link out of the pack may name any resource: only a projectile's counts.
  if (!DescribeProjectile(projectile, &facts)) return -1;
  TSkillLaunchRecord launch;
  const bool built = kind && kind->spray.enabled ? BuildSprayLaunch(data, facts, &launch)
                                                 : BuildAimedLaunch(data, facts, &launch);
  if (!built) {
    // The target may already have been assigned before the build gave up.
    ClearMoveTarget(&launch.target);
    return -1;
  }
  const int32_t result =
      g_projectileServices.launch ? g_projectileServices.launch(projectile, owner, launch, data.passThrough) : -2;
  ClearMoveTarget(&launch.target);
  // A negative result goes back unchanged, so OnTrigger spends no mana; anything else becomes a
  // plain 0.
  return result < 0 ? result : 0;
}

void TCLureSR::CreateSkill(TERef& out) { TECreateObject<TCLureS>(out); }
void TCCorruptSR::CreateSkill(TERef& out) { TECreateObject<TCCorruptS>(out); }

// ---- Bolts ------------------------------------------------------------------------------

void TCBoltSR::SerializeFields(TEStorageStream* stream) {
  TCProjectileSR::SerializeFields(stream);
  stream->SerializeFloatDefault(refireDelay, -1.0f, 83);
}

void TCBoltSR::CreateSkill(TERef& out) { TECreateObject<TCBoltS>(out); }

// Negative values all become -1, which makes the skill wait for its duration instead. A delay of 0
// is kept and means no wait.
void TCBoltSR::SetRefireDelay(float seconds) { refireDelay = seconds < 0.0f ? -1.0f : seconds; }

int64_t TCBoltS::GetRefireDelay() const {
  const auto* kind = resource.As<TCBoltSR>();
  if (!kind) return -1;
  // Seconds from the pack: not a number gives 0, beyond the range saturates.
  const int64_t delay = MicrosecondsFromSeconds(kind->refireDelay);
  // A setting of 0.5 gives 500000 microseconds; a negative one gives the skill's duration.
  return delay < 0 ? kind->GetDuration() : delay;
}

void TCBoltS::AfterQueued() {
  if (!owner) return;
  const int64_t delay = GetRefireDelay();
  if (delay < 0) return;
  // The hold is only ever lengthened here: with 800000 standing, a bolt of 500000 changes nothing.
  if (delay > owner->boltHoldTime) owner->boltHoldTime = delay;
}

void TCAbstractMultiBoltSR::SerializeFields(TEStorageStream* stream) {
  // The bolt's 83 is written once, by the bolt.
  TCBoltSR::SerializeFields(stream);
  // FillBurstRequest repeats this default and the next for a skill without a burst resource, so
  // the two places must change together.
  stream->SerializeIntDefault(totalShots, 10, 90);
  stream->SerializeFloatDefault(repeatDelay, 0.1f, 91);
  stream->SerializeEmbedded(&middleAnimation, this, 92);
  stream->SerializeEmbedded(&endAnimation, this, 93);
  stream->SerializeEmbedded(&startMedia, this, 94);
  stream->SerializeEmbedded(&middleMedia, this, 95);
  stream->SerializeEmbedded(&endMedia, this, 96);
}

void TCAbstractMultiBoltSR::CreateSkill(TERef& out) { TECreateObject<TCAbstractMultiBoltS>(out); }

int32_t TCAbstractMultiBoltSR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  const int32_t result = TCBoltSR::ResolveLinks(newOwner, table);
  if (table) {
    // The first animation belongs to the base's links; these two are attached here and must be
    // detached in ReleaseLinks.
    middleAnimation.AttachAnimation(newOwner, table);
    endAnimation.AttachAnimation(newOwner, table);
  }
  return result;
}

void TCAbstractMultiBoltSR::ReleaseLinks() {
  middleAnimation.DetachAnimation();
  endAnimation.DetachAnimation();
  TCBoltSR::ReleaseLinks();
}

void TCAbstractMultiBoltS::FillBurstRequest(const TSkillUseRequest& request, SkillActionRecord* out) const {
  FillRangedRequest(request, out);
  auto* kind = resource.As<TCAbstractMultiBoltSR>();
  // Set before the resource is looked at, so the burst fields hold usable values even when there
  // is none.
  out->burstFactor = 1.0f;
  out->repeatDelay = 0.1f;
  out->totalShots = 10;
  out->manaPerShot = 0.0f;
  out->alternate = 0;
  if (!kind) return;
  out->repeatDelay = kind->repeatDelay;
  out->totalShots = kind->totalShots;
  out->manaPerShot = static_cast<float>(kind->mana);
  out->middleAnimation = kind->middleAnimation.GetAnimation();
  out->endAnimation = kind->endAnimation.GetAnimation();
  // The three media are pointers into the resource, like the one from FillRangedRequest.
  out->startMedia = &kind->startMedia;
  out->middleMedia = &kind->middleMedia;
  out->endMedia = &kind->endMedia;
  // A twin gets a second source and destination to alternate with. The burst modifier is read only
  // in the other branch, so it has no effect on twins.
  if (auto* twin = resource.As<TCTwinMultiBoltSR>()) {
    out->alternate = 1;
    out->alternateSource = twin->triggerSource2;
    out->alternateDestination = twin->triggerDestination2;
  } else if (const TSkillBurstModifier* more = request.use.burst) {
    // The extras are added to the resource's values: 10 shots with 5 extra make 15, and a factor
    // of 0.5 makes 1.5.
    out->burstFactor += more->extraFactor;
    out->totalShots += more->extraShots;
    out->repeatDelay += more->extraDelay;
  }
}

void TCMultiBoltSR::CreateSkill(TERef& out) { TECreateObject<TCMultiBoltS>(out); }

int32_t TCMultiBoltS::Use(const TSkillUseRequest& request, const char** message) {
  (void)message;
  SkillActionRecord filled;
  FillBurstRequest(request, &filled);
  // Differs from the plain ranged Use in the filled burst fields and the action class; going
  // through QueueFilled keeps the AfterQueued step.
  const int32_t queued = QueueFilled(kMultiBoltSkillActionClassId, filled);
  ClearMoveTarget(&filled.target);
  return queued;
}

void TCTwinMultiBoltSR::SerializeFields(TEStorageStream* stream) {
  TCAbstractMultiBoltSR::SerializeFields(stream);
  stream->SerializeVector3Default(triggerSource2, &kZero, 100);
  stream->SerializeVector3Default(triggerDestination2, &kZero, 101);
}

void TCTwinMultiBoltSR::CreateSkill(TERef& out) { TECreateObject<TCTwinMultiBoltS>(out); }

int32_t TCTwinMultiBoltS::Use(const TSkillUseRequest& request, const char** message) {
  (void)message;
  SkillActionRecord filled;
  FillBurstRequest(request, &filled);
  // The same action as the single burst; the alternate flag in the record is what sets the twin
  // apart.
  const int32_t queued = QueueFilled(kMultiBoltSkillActionClassId, filled);
  ClearMoveTarget(&filled.target);
  return queued;
}

TCBoltS* FindBoltSkill(TCharacterE* character) {
  if (!character) return nullptr;
  const auto* worn = character->appearance.As<TCAppearance>();
  // A character without such an appearance counts as level 0.
  const int32_t level = worn ? worn->minionLevel : 0;
  TCSkill* found = FindSkillOfClass(character->skillManager.list, TCBoltS::kClassId, level);
  // A character of level 3 with no bolt for that level uses the one of level 0. At level 0 the
  // first search was already that one.
  if (!found && level != 0) found = FindSkillOfClass(character->skillManager.list, TCBoltS::kClassId, 0);
  return found && found->IsKindOf(TCBoltS::kClassId) ? static_cast<TCBoltS*>(found) : nullptr;
}

// ---- The character's side ----------------------------------------------------------------

void TCharacterE::RebuildOwnSkills() {
  TCharacterR* own = GetCharacterResource();
  // Without a resource the present skills are left as they are.
  if (!own) return;
  RebuildSkills(&skillManager, own->skillList);
}

void InstallCharacterSkillServices() {
  TSkillOwnerServices services;
  // These functions use the owner without a test, so callers must pass a character that exists.
  services.getMana = [](const TCharacterE* owner) { return owner->mana; };
  services.spendMana = [](TCharacterE* owner, float amount) { return owner->SpendMana(amount); };
  services.resolveTarget = [](TCharacterE* owner, const TMoveTarget& target, TKZMoveDestination* out) {
    // A negative result means that the target could not be resolved, as the callers of
    // ResolveMoveTarget here test for.
    return ResolveMoveTarget(out, target, owner->GetEntityWorld());
  };
  services.blastShockwave = &BlastShockwave;
  services.fireScriptEvent = [](TCharacterE* owner, int32_t eventId) { owner->FireScriptEvent(eventId, nullptr); };
  // Installed in one go after the fields are filled, so no half-filled record is ever in use.
  SetSkillOwnerServices(services);
}
