/*
 * Finds the entities inside a sphere or capsule hooked to an owner and damages them, over time,
 * once per contact or on a trigger. The resource side stores and edits the volume, damage and
 * hook-up settings; the live component reads them on each pass. A pass starts in the scheduled
 * tick, in Trigger or on leaving the world, and goes through DealDamage, which places the volume,
 * collects the targets, asks each whether it may be hit and then applies the damage. The lurer and
 * the ship dealer bring their own DealDamage but collect through the same volume code. Character
 * features such as bones, clocks and sides come from one shared record of callbacks, which are
 * tested before use.
 */
#include "game/Components/DamageDealers.h"

#include <cmath>
#include <limits>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Entity/Values/AreaQueries.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/World/KZWorld.h"

// --- Services ----------------------------------------------------------------

namespace {
// One record shared by all dealers. A callback in it may be unset, so code here tests the pointer
// first and falls back or refuses when it is null.
TComponentCharacterServices g_characterServices;
}  // namespace
VT_HOOK("SetComponentCharacterServices", IsSetRecord(g_characterServices))

void SetComponentCharacterServices(const TComponentCharacterServices& services) { g_characterServices = services; }
// Returns a reference to the live record, not a copy, so a later SetComponentCharacterServices
// shows through references already held.
const TComponentCharacterServices& GetComponentCharacterServices() { return g_characterServices; }

// Converts by truncating toward zero and saturates at both ends of the 64-bit range: 0.25 becomes
// 250000, and 1e300 becomes the largest value.
int64_t SecondsToMicroseconds(double seconds) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // NaN has to be caught first: it fails both range comparisons below and would reach the cast,
  // which is undefined for it.
  if (std::isnan(seconds)) return kMax;
  const double micro = seconds * 1000000.0;
  // 2^63 is exact as a double; anything at or beyond it saturates.
  if (micro >= 9223372036854775808.0) return kMax;
  // The limit itself, -2^63, fits in the result type; values below it do not and must not reach
  // the cast.
  if (micro <= -9223372036854775808.0) return kMin;
  return static_cast<int64_t>(micro);
}

// --- Settings ----------------------------------------------------------------

void TDDCRVolume::SerializeFields(TEStorageStream* stream) {
  // The numbers 40 to 42 identify the saved fields, so they must stay fixed for existing data to
  // load. No range rule runs here; the limits are applied in AccessProperty.
  stream->SerializeIntDefault(type, kSphere, 40);
  stream->SerializeFloatDefault(radius, 1.0f, 41);
  stream->SerializeFloatDefault(length, 1.0f, 42);
}

void TDDCRVolume::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Type", "The volume type.", kPropertyTypeVolumeType, &type);
  answer.Float("Sphere Radius (>= 0.0) (m)", "The radius of the sphere or capsule.", &radius);
  // Written as a negated comparison so that NaN becomes 0 as well as negative values.
  if (answer.IsSet() && !(radius >= 0.0f)) radius = 0.0f;
  answer.Float("Capsule Length (>= 0.0) (m)", "The length of the capsule", &length);
  // A length of 0 is valid: PlaceVolume then gives a zero segment, and the capsule covers the same
  // space as a sphere of its radius.
  if (answer.IsSet() && !(length > 0.0f)) length = 0.0f;
}

TDDCRDamage::TDDCRDamage() {
  // Inverted with the any operator and no criteria: everything passes.
  filter.modeFlags = TEntityFilter::kModeInvert;
  filter.ResetCache();
}

void TDDCRDamage::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&damage, this, 40);
  stream->SerializeFloatDefault(interval, 0.25f, 41);
  stream->SerializeEmbedded(&filter, this, 42);
  stream->SerializeByteDefault(friendlies, 1, 43);
  stream->SerializeByteDefault(neutrals, 1, 44);
  stream->SerializeByteDefault(hostiles, 1, 45);
  stream->SerializeIntDefault(mode, kContinuous, 46);
  // Runs after the filter's fields have passed through the stream, as the constructor does after
  // setting its mode flags, so the filter's cache does not outlive the settings it was made with.
  filter.ResetCache();
}

void TDDCRDamage::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Damage To Deal",
                "The damage per second/impact that will be inflicted while the damage dealer is enabled.", &damage);
  answer.Float("Damage Interval (>= 0.0) (s)",
               "The interval at which the damage dealer should do damage. If 0.0 then it will try to damage during "
               "every frame.",
               &interval);
  // Zero is a working value, not an off switch: ScheduledTick then passes on the time elapsed
  // since the last tick, for example 0.016 s for a 16 ms frame.
  if (answer.IsSet() && !(interval >= 0.0f)) interval = 0.0f;
  answer.Object("Entity Filter", "Anything that matches this filter will receive damage.", &filter);
  answer.Bool("Can Damage Friendlies", "Set to true if friendly target can be damaged.", &friendlies);
  answer.Bool("Can Damage Neutrals", "Set to true if neutral targets can be damaged.", &neutrals);
  answer.Bool("Can Damage Hostiles", "Set to true if hostile targets can be damaged.", &hostiles);
  answer.Enum("Damage Mode", "Determines how the component deals damage", kPropertyTypeDamageMode, &mode);
}

// The three rotations are stored in radians. Degrees exist only in the editor properties, and
// ResolveHookUp hands the stored values on unconverted.
void TDDCRHookUp::SerializeFields(TEStorageStream* stream) {
  stream->SerializeIntDefault(mode, kPivot, 40);
  static const TEVector3 kNoOffset = {0.0f, 0.0f, 0.0f};
  stream->SerializeVector3Default(offset, &kNoOffset, 41);
  stream->SerializeIntDefault(bone, 20, 42);
  stream->SerializeString(boneName, 43);
  stream->SerializeFloatDefault(rotateX, 0.0f, 44);
  stream->SerializeFloatDefault(rotateY, 0.0f, 45);
  stream->SerializeFloatDefault(rotateZ, 0.0f, 46);
}

// Shows a field held in radians as degrees and converts back on a set: 90 typed in stores about
// 1.5708. Angles are neither wrapped nor limited. When Declare returns false the field is left
// alone.
void DegreesProperty(TEPropertyAnswer& answer, const char* name, const char* description, float* radians) {
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*radians * (1.0f / kPi) * 180.0f));
  else
    *radians = FloatFromPropertyWord(answer.Word()) * (1.0f / 180.0f) * kPi;
  answer.Answered();
}

void TDDCRHookUp::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Mode", "The hook-up mode.", kPropertyTypeMode, &mode);
  answer.Vector3("Offset Vector", "The offset from the pivot.", &offset);
  answer.Enum("Character Bone", "The bone to hook-up with.", kPropertyTypeBone, &bone);
  DegreesProperty(answer, "Rotate X", "X rotation to apply in degrees", &rotateX);
  DegreesProperty(answer, "Rotate Y", "Y rotation to apply in degrees", &rotateY);
  DegreesProperty(answer, "Rotate Z", "Z rotation to apply in degrees", &rotateZ);
}

// --- Hook-up and volume ------------------------------------------------------

int32_t ResolveHookUp(const TDDCRHookUp* hookUp, const THookUpContext* context, TKZTransform* out, float* scale) {
  // Written before the checks, so a caller that gets -1 still finds an identity transform in out.
  // The scale output, in contrast, is written only on success.
  if (out) *out = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  if (!hookUp || !context || !out) return -1;
  TKZLocalEntity* entity = context->entity;
  float k = context->scale;
  // A negative context scale asks for the entity's own scale, and 1 stands in when there is no
  // entity or its scale is negative too. With -1 in the context and an entity scale of 2, k is 2.
  if (k < 0.0f) k = entity ? entity->GetScale() : 1.0f;
  if (k < 0.0f) k = 1.0f;
  TEMatrix4x4 base;
  if (entity) {
    const TKZTransform& world = entity->GetWorldTransform();
    MatrixFromQuaternionTranslation(world.rotation, world.position, &base);
  } else {
    // Without an entity the base is the identity, so a pivot offset is then read as world
    // coordinates.
    MatrixIdentity(&base);
  }
  TEMatrix4x4 placed;
  TEQuaternion rotation;
  if (hookUp->mode == TDDCRHookUp::kPivot) {
    TEMatrix4x4 local;
    // The base matrix holds rotation and translation but no scale, so the offset is scaled by
    // hand. An offset of 2 along z with k = 1.5 lands 3 units along the entity's own z axis.
    MatrixFromTranslation(&local, {hookUp->offset.x * k, hookUp->offset.y * k, hookUp->offset.z * k});
    MatrixMultiply(local, base, &placed);
    QuaternionFromMatrix(&rotation, placed);
  } else if (hookUp->mode == TDDCRHookUp::kBone) {
    const TComponentCharacterServices& services = GetComponentCharacterServices();
    TEMatrix4x4 bone;
    // Bone mode cannot work without the bone callback. Falling back to the pivot would put the
    // volume in the wrong place, so a missing callback or a failed lookup refuses the placement.
    if (!services.boneMatrix || services.boneMatrix(entity, context->fallbackMixer, hookUp->bone, &bone) < 0)
      return -1;
    TEMatrix4x4 local, onBone;
    MatrixFromTranslation(&local, hookUp->offset);
    MatrixMultiply(local, bone, &onBone);
    TEMatrix4x4 unscaled;
    MatrixMultiply(onBone, base, &unscaled);
    // The rotation is taken before k is multiplied in, because a scaled matrix is no longer a pure
    // rotation. The scaling below also covers the translation row, which holds the bone's position
    // and the offset, so the offset is not scaled separately in this branch.
    QuaternionFromMatrix(&rotation, unscaled);
    if (k != 1.0f)
      for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 3; ++c) onBone.m[r][c] *= k;
    MatrixMultiply(onBone, base, &placed);
  } else {
    // Any other mode (2 among them) places nothing: refused, so that no
    // volume lands at the world origin.
    return -1;
  }
  out->position = {placed.m[3][0], placed.m[3][1], placed.m[3][2]};
  if (scale) *scale = k;
  TEQuaternion turn;
  // The extra angles change the rotation only, after the position is fixed. A sphere therefore
  // ignores them, while a capsule turns about its centre.
  QuaternionFromEuler(&turn, hookUp->rotateX, hookUp->rotateY, hookUp->rotateZ);
  QuaternionPreMultiply(&rotation, turn);
  out->rotation = rotation;
  return 0;
}

// Turns settings into a world-space volume; out may be used only when the result is 0, since an
// unknown type is refused after some fields are written. Radius and length both follow the scale:
// a capsule of length 4 at scale 0.5 starts 1 unit before the centre and has a segment of length
// 2.
int32_t PlaceVolume(const TDDCRVolume* volume, const TDDCRHookUp* hookUp, const THookUpContext* context,
                    TPlacedVolume* out) {
  if (!volume || !out) return -1;
  TKZTransform at;
  float k = 1.0f;
  if (ResolveHookUp(hookUp, context, &at, &k) < 0) return -1;
  out->type = volume->type;
  out->centre = at.position;
  out->radius = volume->radius * k;
  if (volume->type == TDDCRVolume::kSphere) {
    out->start = at.position;
    out->segment = {0.0f, 0.0f, 0.0f};
    return 0;
  }
  if (volume->type != TDDCRVolume::kCapsule) return -1;
  TEVector3 axis;
  // The capsule lies along the hook-up's local z axis. Half the length is rotated, so the hook-up
  // point ends up in the middle and not at one end.
  QuaternionRotateVector(at.rotation, {0.0f, 0.0f, volume->length * k * 0.5f}, &axis);
  out->start = {at.position.x - axis.x, at.position.y - axis.y, at.position.z - axis.z};
  out->segment = {axis.x * 2.0f, axis.y * 2.0f, axis.z * 2.0f};
  return 0;
}

// Anything that is not a sphere is queried as a capsule, which relies on PlaceVolume having
// refused other types. Without an owner the query is given a null world.
int32_t CollectInVolume(const TPlacedVolume& volume, TKZLocalEntity* owner, TEntityFilter* filter, TEObjectList* out) {
  TKZWorld* world = owner ? owner->GetEntityWorld() : nullptr;
  if (volume.type == TDDCRVolume::kSphere)
    return CollectWorldEntitiesInSphere(world, volume.centre, volume.radius, filter, owner, out);
  return CollectWorldEntitiesInCapsule(world, volume.start, volume.segment, volume.radius, filter, owner, out);
}

// --- Resource ----------------------------------------------------------------

TDamageDealerCR::TDamageDealerCR() { hookUp.ownerResource = this; }

// The base fields go first, followed by 200 to 205. The ship dealer continues with 251 and 252, so
// numbers added here must not collide with those.
void TDamageDealerCR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&volume, this, 200);
  stream->SerializeEmbedded(&damage, this, 201);
  stream->SerializeEmbedded(&hookUp, this, 202);
  stream->SerializeByteDefault(sendMessageToOwner, 0, 203);
  stream->SerializeEmbedded(&effects, this, 204);
  stream->SerializeByteDefault(inflictDamage, 1, 205);
}

void TDamageDealerCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Volume", "All the volume properties.", &volume);
  answer.Object("Damage", "How and how much damage to inflict.", &damage);
  answer.Bool("InflictDamage", "When false, damage is only used for hazard avoidance", &inflictDamage);
  answer.Member("Effects", "Effects triggered on targets", kPropertyTypeEffects, &effects);
  answer.Object("Hook-up", "How to hook-up the damage dealing volume with the entity.", &hookUp);
  answer.Bool("Send Message To Owner",
              "Should we send a message to our owner object when we've damaged something?", &sendMessageToOwner);
}

HRESULT TDamageDealerCR::CreateComponent(TERef& out) {
  out.Adopt(new TDamageDealerCE);
  return out ? 0 : -1;
}

void TDamageDealerCR::GetTypeText(TEString& out) { out = "Damage Dealer"; }

// --- Component ---------------------------------------------------------------

TDamageDealerCR* TDamageDealerCE::GetDealerResource() const {
  // The kind check makes the cast valid. Null means no resource or one of another kind, and
  // callers have to handle it.
  return resource && resource->IsKindOf(TDamageDealerCR::kClassId) ? static_cast<TDamageDealerCR*>(resource)
                                                                    : nullptr;
}

// A character may run on its own clock. EnterWorld and ScheduledTick both read the time through
// here, so lastTime and the current time come from the same clock and can be subtracted.
int64_t TDamageDealerCE::CurrentTime(int64_t schedulerTime) const {
  const TComponentCharacterServices& services = GetComponentCharacterServices();
  if (entity && entity->IsCharacter() && services.ownClock) return services.ownClock(entity);
  return schedulerTime;
}

void TDamageDealerCE::Notify(TENotifyMessage* message) {
  TLocalEntityComponentE::Notify(message);
  if (!message || message->code != kMessageSetDamageScale) return;
  // The scale travels as the raw bits of a float in the low 32 bits of the word: 0x3F800000 means
  // 1.0. Converting the integer by value would give a huge number instead, so the bits are copied.
  const auto word = static_cast<uint32_t>(message->words[2]);
  float scale;
  static_assert(sizeof(scale) == sizeof(word));
  __builtin_memcpy(&scale, &word, sizeof(scale));
  damageScale = scale;
}

void TDamageDealerCE::EnterWorld() {
  TLocalEntityComponentE::EnterWorld();
  TDamageDealerCR* r = GetDealerResource();
  // On-trigger dealers are never put on the scheduler; Trigger runs them. The flag test keeps a
  // dealer that is already scheduled from being added twice.
  if (!r || r->damage.mode == TDDCRDamage::kOnTrigger || (flags & kFlagScheduled)) return;
  if (!entity || !entity->manager || entity->HasFlags(TKZEntity::kFlagLeaving)) return;
  // Set before the component joins the scheduler, so the first tick measures from this moment and
  // not from an old value.
  lastTime = CurrentTime(GetComponentWorldTime(this));
  // Dealers placed together do not fire in step.
  countdown = RandomUnit() * r->damage.interval;
  entity->manager->GetComponentScheduler().AddComponent(this);
}

// Settles the time since the last pass before leaving: with an interval of 0.25 and 0.1 left on
// the countdown, it deals 0.15 s worth. A world that is shutting down gets no such pass. The base
// call comes last, so that pass still runs with the component in place.
void TDamageDealerCE::LeaveWorld() {
  if (flags & kFlagScheduled) {
    TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
    TDamageDealerCR* r = GetDealerResource();
    if (r && !(world && (world->GetFlags() & TKZWorld::kFlagDeactivating)))
      DealDamage(r->damage.interval - countdown);
    hitList.SetCount(0);
  }
  TLocalEntityComponentE::LeaveWorld();
}

void TDamageDealerCE::ScheduledTick(int64_t time) {
  TLocalEntityComponentE::ScheduledTick(time);
  TDamageDealerCR* r = GetDealerResource();
  if (!IsEnabled() || !r) return;
  const int64_t now = CurrentTime(time);
  // Subtracting the low 32 bits as unsigned numbers stays right across a wrap: from 0xFFFFFFF0 to
  // 0x10 is 32 microseconds. This holds for gaps under 2^32 microseconds, about 71 minutes.
  const uint32_t elapsed = static_cast<uint32_t>(now) - static_cast<uint32_t>(lastTime);
  countdown -= static_cast<float>(elapsed) * 0.000001f;
  if (countdown <= 0.0f) {
    const float interval = r->damage.interval;
    float pass = interval;
    const float overdue = countdown;
    // Adding the interval, not resetting to it, carries a small overshoot forward. With 0.25 and a
    // countdown of -0.02, the pass deals 0.25 s and the next is due in 0.23 s.
    countdown += interval;
    // Still due after a whole interval means a long frame or an interval of 0. One pass then
    // covers the overdue time instead of several in a row: at -0.59 with 0.25, it deals 0.59 s and
    // the countdown restarts at 0.25.
    if (countdown <= 0.0f) {
      countdown = interval;
      pass = -overdue;
    }
    DealDamage(pass);
  }
  lastTime = now;
}

void TDamageDealerCE::Trigger() {
  TLocalEntityComponentE::Trigger();
  TDamageDealerCR* r = GetDealerResource();
  // The 1.0 does not scale on-trigger damage, since the base DealDamage uses the seconds in
  // continuous mode only.
  if (r && r->damage.mode == TDDCRDamage::kOnTrigger) DealDamage(1.0f);
}

// A negative result means that no volume could be placed, which differs from a volume with nobody
// in it. Only the entity is set in the context; its other fields keep their defaults.
int32_t TDamageDealerCE::CollectTargets(TEObjectList* out) {
  TDamageDealerCR* r = GetDealerResource();
  if (!r || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return -1;
  auto* owner = static_cast<TKZLocalEntity*>(entity);
  THookUpContext context;
  context.entity = owner;
  TPlacedVolume placed;
  if (PlaceVolume(&r->volume, &r->hookUp, &context, &placed) < 0) return -1;
  return CollectInVolume(placed, owner, &r->damage.filter, out);
}

// In per-impact mode a target recorded by the previous pass is refused before it is asked.
// Otherwise the target decides from the query. The resource is used unchecked, so call this only
// after GetDealerResource has succeeded, as DealDamage does.
bool TDamageDealerCE::MayDamage(TLocalEntity* target, const TDamageValues& values, int32_t mode) {
  if (mode == TDDCRDamage::kPerImpact && ListContainsEntity(&hitList, target)) return false;
  TDamageDealerCR* r = GetDealerResource();
  DamageQuery query;
  InitDamageQuery(&query);
  if (entity && entity->IsCharacter()) {
    query.asker = static_cast<TLocalEntity*>(entity);
    const TComponentCharacterServices& services = GetComponentCharacterServices();
    query.askerSide = services.side ? services.side(entity) : nullptr;
  }
  query.damage.Assign(values);
  query.friendlyAllowed = r->damage.friendlies;
  query.neutralAllowed = r->damage.neutrals;
  query.hostileAllowed = r->damage.hostiles;
  return target->CanBeTargetedBy(&query);
}

// Returns 0 once at least one target's life tracker was asked to take damage, even if it took
// none, and -1 otherwise. TShipBoostDamageCE relies on this to decide whether the ship shares the
// damage.
int32_t TDamageDealerCE::DealDamage(float seconds) {
  TDamageDealerCR* r = GetDealerResource();
  if (!r || !entity) return -1;
  const int32_t mode = r->damage.mode;
  if (mode == TDDCRDamage::kContinuous && !(seconds > 0.0f)) return -1;
  TDamageValues values;
  values.Assign(r->damage.damage);
  // Continuous damage is a rate, so it is multiplied by the time covered: a damage scale of 2 over
  // 0.25 s gives a factor of 0.5. The other modes deal the full amount per hit.
  values.Scale(mode == TDDCRDamage::kContinuous ? damageScale * seconds : damageScale);
  TEObjectList found;
  if (CollectTargets(&found) < 0) return -1;

  TERef owner(entity);  // a victim's answer may remove the owner
  const TComponentCharacterServices& services = GetComponentCharacterServices();
  int32_t result = -1;
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    // The reference keeps the target alive through the callbacks below. Activity is tested on each
    // turn because damage to an earlier target may have changed a later one.
    TERef held(found.GetItem(i));
    auto* target = held.As<TLocalEntity>();
    if (!target || !target->IsActive()) continue;
    // Effects come before the damage tests, so characters in the volume receive them even when
    // inflictDamage is off or MayDamage would refuse.
    if (target->IsCharacter() && services.addEffects) services.addEffects(target, &r->effects, entity);
    if (!r->inflictDamage || !MayDamage(target, values, mode)) continue;
    TLifeTrackerE* tracker = target->GetOwnLifeTracker();
    if (!tracker) continue;
    const bool dealt = tracker->ApplyDamage(entity, &values, kDamageSourceKind, true);
    result = 0;
    if (r->sendMessageToOwner) {
      // The message lives on the stack and is handed over by a direct call, so a receiver must not
      // keep its address. Word 2 carries the target and word 3 whether damage was dealt.
      TENotifyMessage message;
      InitNotifyMessage(&message);
      message.sender = this;
      message.code = kMessageDamaged;
      message.words[2] = reinterpret_cast<intptr_t>(target);
      message.words[3] = dealt ? 1 : 0;
      entity->Notify(&message);
    }
  }
  // The list is replaced, not extended, and only after the loop above has read it. A target inside
  // on passes 1 and 2, gone on 3 and back on 4 is hit on 1 and 4. Targets without life left are
  // not recorded.
  if (mode == TDDCRDamage::kPerImpact) {
    hitList.SetCount(0);
    for (int32_t i = 0; i < found.GetCount(); ++i) {
      auto* target = static_cast<TLocalEntity*>(found.GetItem(i));
      if (!target || !target->IsKindOf(TLocalEntity::kClassId)) continue;
      TLifeTrackerE* tracker = target->GetLifeTracker();
      if (tracker && tracker->life > 0.0f) hitList.Add(target);
    }
  }
  return result;
}

// --- Lurer and ship damage dealer ---------------------------------------------

HRESULT TLurerCR::CreateComponent(TERef& out) {
  out.Adopt(new TLurerCE);
  return out ? 0 : -1;
}

void TLurerCR::GetTypeText(TEString& out) { out = "Lurer"; }

// Attracts targets in place of hurting them, so damage values, effects and the hit list play no
// part. The time only has to be positive. An owner that is not a character, or a missing lure
// callback, ends with 0 after collecting.
int32_t TLurerCE::DealDamage(float seconds) {
  if (!(seconds > 0.0f) || !entity) return -1;
  const TComponentCharacterServices& services = GetComponentCharacterServices();
  const bool character = entity->IsCharacter();
  if (character && services.isAlive && !services.isAlive(entity)) return -1;
  TEObjectList found;
  const int32_t collected = CollectTargets(&found);
  if (collected < 0) return collected;
  if (!character || !services.lure) return 0;
  TLocalEntityList targets;
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    auto* target = static_cast<TKZEntity*>(found.GetItem(i));
    // Targets already lured are left out. Without an isLured callback every entity found is passed
    // on.
    if (target && !(services.isLured && services.isLured(target))) targets.Add(target);
  }
  if (targets.GetCount() > 0) services.lure(entity, &targets);
  return 0;
}

void TShipBoostDamageCR::SerializeFields(TEStorageStream* stream) {
  TDamageDealerCR::SerializeFields(stream);
  stream->SerializeFloatDefault(minimumSpeed, 0.0f, 251);
  stream->SerializeByteDefault(damagesOwner, 0, 252);
}

void TShipBoostDamageCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TDamageDealerCR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Min Speed", "Speed the ship must be travelling before the component turns on", &minimumSpeed);
  if (answer.IsSet() && !(minimumSpeed > 0.0f)) minimumSpeed = 0.0f;
  answer.Bool("Damages Owner",
              "If set to true then any damage caused by the damage dealer to an opponent will also be caused to the "
              "ship",
              &damagesOwner);
}

// Narrows the base rule: the resource must also be a ship, because the speed and life checks in
// DealDamage are about the ship itself.
bool TShipBoostDamageCR::AcceptsResource(TKZEntityResource* resource) {
  return TDamageDealerCR::AcceptsResource(resource) && resource && resource->IsKindOf(kShipResourceClassId);
}

HRESULT TShipBoostDamageCR::CreateComponent(TERef& out) {
  out.Adopt(new TShipBoostDamageCE);
  return 0;
}

void TShipBoostDamageCR::GetTypeText(TEString& out) { out = "Ship Damage Dealer"; }

// Runs the normal pass only while the ship is alive and fast enough, then may charge the ship too.
// The result is 0 only when a target was reached and damagesOwner is set, so -1 does not prove
// that nobody was hurt.
int32_t TShipBoostDamageCE::DealDamage(float seconds) {
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId) || !resource ||
      !resource->IsKindOf(TShipBoostDamageCR::kClassId))
    return -1;
  auto* ship = static_cast<TLocalEntity*>(entity);
  auto* r = static_cast<TShipBoostDamageCR*>(resource);
  TLifeTrackerE* tracker = ship->GetLifeTracker();
  if (!tracker || !(tracker->life > 0.0f)) return -1;
  TEVector2 velocity = {0.0f, 0.0f};
  ship->GetHorizontalVelocity(&velocity);
  // Comparing squares avoids a square root: velocity (3, 4) gives 25 and just meets a minimum
  // speed of 5. A minimum of 0 lets a ship at rest through.
  if (!(velocity.x * velocity.x + velocity.y * velocity.y >= r->minimumSpeed * r->minimumSpeed)) return -1;
  if (TDamageDealerCE::DealDamage(seconds) < 0 || !r->damagesOwner) return -1;
  TDamageValues values;
  values.Assign(r->damage.damage);
  // The ship is charged once per pass with the amount meant for one target, however many were hit,
  // so this scaling must match the one in TDamageDealerCE::DealDamage.
  values.Scale(r->damage.mode == TDDCRDamage::kContinuous ? damageScale * seconds : damageScale);
  if (TLifeTrackerE* own = ship->GetOwnLifeTracker()) own->ApplyDamage(ship, &values, kDamageSourceKind, true);
  return 0;
}

// Covers the settings objects as well as the resources and components. A new class in this family
// needs a line here before it can be created by its id.
void RegisterDamageDealerClasses() {
  RegisterObjectClass<TLurerCR>();
  RegisterObjectClass<TLurerCE>();
  RegisterObjectClass<TShipBoostDamageCR>();
  RegisterObjectClass<TShipBoostDamageCE>();
  RegisterObjectClass<TDDCRVolume>();
  RegisterObjectClass<TDDCRDamage>();
  RegisterObjectClass<TDDCRHookUp>();
  RegisterObjectClass<TDamageDealerCR>();
  RegisterObjectClass<TDamageDealerCE>();
}
