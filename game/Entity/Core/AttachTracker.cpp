/*
 * Manages which entities hold which attach points of a host entity. The resource part stores the
 * points, their props and the capsule volumes that limit where one may attach from; Validate
 * brings these lists into line and links volumes to points by name. A parent tracker copies the
 * points in Bind, moves them with its owner and gives them out in two steps: ReserveAttachPoint
 * marks a point under a request key, and Attach turns that into an attachment. The child tracker
 * hears of each step through OnParentEvent and keeps one request per key, by which it attaches and
 * detaches later.
 */
#include "game/Entity/Core/AttachTracker.h"

#include <cmath>
#include <cstring>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/System/EHooks.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kPropertyTypeAttachPointType = 0x46105c;
constexpr uint32_t kPropertyTypeShipSubType = 0x46bcf3;
constexpr uint32_t kPropertyTypeScript = 0x466008;
constexpr uint32_t kPropertyTypeHookUpMode = 0x46b061;
constexpr uint32_t kPropertyTypeFilterMode = 0x46011e;
constexpr uint32_t kPropertyTypeTriggers = 0x400a006;

// The tracker whose point names must stay unique while names are being set. Each thread has its
// own, so work on one thread does not disturb another. While it is null, SetName makes no
// comparison with other points.
thread_local TAttachTrackerR* tCurrentTracker = nullptr;
// Functions supplied by the minion code through SetAttachMinionServices. Either may be missing, so
// they are tested before each call.
TAttachMinionServices gMinionServices;

// Answers a float property whose writes must go through a setter, so that the setter's limits hold
// for edited values too. A read takes the field directly. The property word carries the float's
// bits and needs converting both ways.
void FloatSetter(TEPropertyAnswer& answer, const char* name, const char* description, float* field,
                 TEObject* object, void (*set)(TEObject*, float)) {
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*field));
  else
    set(object, FloatFromPropertyWord(answer.Word()));
  answer.Answered();
}

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TEVector3 Sub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TEVector3 Add(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TEVector3 Scale(const TEVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// Gives the origin for null and for entities that are not local, as only local entities have a
// world transform.
TEVector3 EntityWorldPosition(TKZEntity* entity) {
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return {0.0f, 0.0f, 0.0f};
  return static_cast<TKZLocalEntity*>(entity)->worldTransform.position;
}

int64_t WorldTimeOf(const TKZEntity* entity) { return entity ? entity->GetEntityWorldTime() : 0; }

// 0 covers both an entity that is no minion and a minion whose type service is not installed.
int32_t MinionTypeOf(TKZEntity* entity) {
  if (!entity->IsKindOf(kMinionClassId)) return 0;
  return gMinionServices.minionType ? gMinionServices.minionType(entity) : 0;
}

}  // namespace

void SetAttachMinionServices(const TAttachMinionServices& services) { gMinionServices = services; }
VT_HOOK("SetAttachMinionServices", IsSetRecord(gMinionServices))

TAttachTrackerParentE* GetParentTracker(TKZEntity* entity) {
  // Two kind checks guard the two casts: the entity must be a TLocalEntity to have the getter, and
  // the object it returns must really be a parent tracker. Callers rely on null for every other
  // case, a null entity included.
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) return nullptr;
  TEObject* tracker = static_cast<TLocalEntity*>(entity)->GetAttachTrackerParent();
  return tracker && tracker->IsKindOf(TAttachTrackerParentE::kClassId) ? static_cast<TAttachTrackerParentE*>(tracker)
                                                                        : nullptr;
}

// The counterpart of GetParentTracker for the attaching side, with the same checks and the same
// null result.
TAttachTrackerChildE* GetChildTracker(TKZEntity* entity) {
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) return nullptr;
  TEObject* tracker = static_cast<TLocalEntity*>(entity)->GetAttachTrackerChild();
  return tracker && tracker->IsKindOf(TAttachTrackerChildE::kClassId) ? static_cast<TAttachTrackerChildE*>(tracker)
                                                                       : nullptr;
}

// ---------------------------------------------------------------------------
// Properties

void TATRAttachPointProp::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The defaults passed here are the values that Reset restores. A change to one needs the same
  // change in the other. linkedVolumes is not archived, because LinkVolumesToAttachPoints rebuilds
  // it.
  stream->SerializeEnumDefault(&type, 4, 0, 10);
  stream->SerializeFloatDefault(priority, 0.0f, 11);
  stream->SerializeByteDefault(takeDamageViaTerrain, 1, 12);
  stream->SerializeByteDefault(invulnerableWhileAttached, 0, 14);
  stream->SerializeString(name, 15);
  stream->SerializeEnumDefault(&shipSubType, 4, 0, 16);
}

void TATRAttachPointProp::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Type", "", kPropertyTypeAttachPointType, &type);
  answer.Float("Priority Level", "", &priority);
  answer.Bool("Take Damage Via Terrain", "", &takeDamageViaTerrain);
  answer.Bool("Invulnerable While Attached",
              "If this flag is raised then the attacher while become invulnerable to damage while being attached.",
              &invulnerableWhileAttached);
  // Written through SetName and not as plain text, so that an edited name is checked for emptiness
  // and for duplicates.
  if (answer.Declare("Name", "The unique name of the attach point.", kPropertyTypeText)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(&name));
    else
      SetName(reinterpret_cast<const char*>(answer.Word()));
    answer.Answered();
  }
  answer.Enum("Ship Sub Type",
               "Sub type used by ships to identify what the minion should be doing when attached to the point",
               kPropertyTypeShipSubType, &shipSubType);
}

void TATRAttachPointProp::Reset() {
  type = 0;
  priority = 0.0f;
  takeDamageViaTerrain = 1;
  invulnerableWhileAttached = 0;
  shipSubType = 0;
  name.Clear();
  linkedVolumes.SetCount(0);
}

// A null, empty or already used name is reported and the old name stays. Links from volumes go by
// name, so two points with one name could not be told apart.
void TATRAttachPointProp::SetName(const char* text) {
  if (!text) {
    DebugWrite(4, "Invalid attach point property name!");
    return;
  }
  if (!*text) {
    DebugWrite(4, "Invalid attach point property name (string is empty!)");
    return;
  }
  if (!IsNameAvailable(text)) {
    TEString message;
    message.Format("Attach point name '%s' is rejected because it is already used!", text);
    DebugWrite(4, message.CStr());
    return;
  }
  name = text;
}

bool TATRAttachPointProp::IsNameAvailable(const char* text) const {
  if (!text) return false;
  // A point may be given the name it already has. GetCharacters must be non-null too, so a name
  // that was never set does not count as a match.
  if (std::strcmp(text, name.CStr()) == 0 && name.GetCharacters()) return true;
  const TAttachTrackerR* current = TAttachTrackerR::GetCurrent();
  // Only the tracker set with SetCurrent is searched; without one, every non-null name is free.
  return !current || current->props.FindByName(text) < 0;
}

bool TATRAttachPointProp::MatchesType(int32_t asked) const {
  // A disabled point, or one of type -1, matches nothing, not even a request for any type.
  if (type == kAttachPointDisabled || type == -1) return false;
  return IsAnyAttachPointType(asked) || type == asked;
}

// Returns the index of the first prop with the name, which is also the index of its point, or -1
// for null and unknown names.
int32_t TATRAttachPointPropList::FindByName(const char* text) const {
  if (!text) return -1;
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TATRAttachPointProp* prop = GetProp(i);
    if (prop && std::strcmp(prop->name.CStr(), text) == 0 && prop->name.GetCharacters()) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Volume resources

void TATVCapsuleVolumeR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const TEVector3 zero = {0.0f, 0.0f, 0.0f};
  stream->SerializeVector3Default(offset, &zero, 30);
  stream->SerializeFloatDefault(height, 2.0f, 31);
  stream->SerializeFloatDefault(radius, 2.0f, 32);
}

void TATVCapsuleVolumeR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Vector3("Offset Vector", "An offset vector.", &offset);
  answer.Float("Cylinder Height (>= 0.0f) (m)",
               "The height of the cylinder part of the capsule. So the total height will actualyl be: cylinder "
               "height + 2 * radius.",
               &height);
  FloatSetter(answer, "Radius (>= 0.0f) (m)", "The radius of the top and bottom spheres of the cylinder.", &radius,
              this, [](TEObject* o, float v) { static_cast<TATVCapsuleVolumeR*>(o)->SetRadius(v); });
}

void TATVCapsuleVolumeR::SetRadius(float value) {
  // Negative values and NaN both become 0, as neither is greater than 0.
  radius = value > 0.0f ? value : 0.0f;
  if (!definition) return;
  // Keeps the inner radius no larger than the outer by moving the other capsule along. With both
  // at 2, an inner radius of 3 raises the outer to 3; an outer radius of 1 then lowers the inner
  // to 1. Only radii are kept in step, not heights or offsets.
  if (this == &definition->inner && radius > definition->outer.radius) definition->outer.radius = radius;
  if (this == &definition->outer && radius < definition->inner.radius) definition->inner.radius = radius;
}

void TATVolumeWeakSpotR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(range, 360.0f, 30);
  stream->SerializeFloatDefault(offset, 0.0f, 31);
}

void TATVolumeWeakSpotR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  FloatSetter(answer, "Weak-Spot Range Angle (degrees)",
              "A character needs to be inside the weaks-pot area if it is going to be allowed to attach. This "
              "controls the size range of the area. This value must be in the range of [0.0 .. 360.0].",
              &range, this, [](TEObject* o, float v) { static_cast<TATVolumeWeakSpotR*>(o)->SetRange(v); });
  FloatSetter(answer, "Weak-Spot Offset Angle (degrees)",
              "A character needs to be inside the weaks-pot area if it is going to be allowed to attach. This "
              "controls the offset angle so that you can rotate the weak-spot area around the axis of the capsule "
              "volume. The value must be in the range of [-360.0 .. +360.0].",
              &offset, this, [](TEObject* o, float v) { static_cast<TATVolumeWeakSpotR*>(o)->SetOffset(v); });
}

void TATVolumeWeakSpotR::SetRange(float degrees) { range = degrees < 0.0f ? 0.0f : degrees > 360.0f ? 360.0f : degrees; }

// fmod keeps the sign, so the result stays between -360 and 360: -450 becomes -90 and 720 becomes
// 0.
void TATVolumeWeakSpotR::SetOffset(float degrees) { offset = std::fmod(degrees, 360.0f); }

TATVolumeDefinitionR::TATVolumeDefinitionR() {
  // SetRadius compares itself with these two members through this pointer to learn which capsule
  // it is and to reach the other.
  outer.definition = this;
  inner.definition = this;
}

void TATVolumeDefinitionR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&outer, this, 30);
  stream->SerializeByteDefault(innerEnabled, 0, 31);
  stream->SerializeEmbedded(&inner, this, 32);
  stream->SerializeEmbedded(&weakSpot, this, 33);
}

void TATVolumeDefinitionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Outer Capsule",
                "The outer capsule. Entities have to be within this area in order to be allowed to attach.", &outer);
  answer.Bool("Inner Capsule Enabled", "If true then the use of an inner capsulse is enabled.", &innerEnabled);
  answer.Object("Inner Capsule",
                "The innter capsule. If this capsule is enabled then it represents an area in which it is not "
                "allowed to attach.",
                &inner);
  answer.Object("Weak Spot",
                "The attach weak spot (the entity must be inside this area also before being allowed to attach).",
                &weakSpot);
}

// Writes the fields directly instead of through SetRadius. Both radii get the same value, so inner
// is still no larger than outer.
void TATVolumeDefinitionR::Reset() {
  for (TATVCapsuleVolumeR* capsule : {&outer, &inner}) {
    capsule->offset = {0.0f, 0.0f, 0.0f};
    capsule->height = 2.0f;
    capsule->radius = 2.0f;
  }
  innerEnabled = 0;
  weakSpot.range = 360.0f;
  weakSpot.offset = 0.0f;
}

void TATVHookUpR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Mode 0 places the volume by its owner's position and rotation, mode 1 by the pose of the
  // attach point named in pointName. SetupVolumeInstances refuses other modes.
  stream->SerializeEnumDefault(&mode, 4, 0, 30);
  stream->SerializeString(pointName, 31);
  stream->SerializeByteDefault(flag, 1, 32);
}

void TATVHookUpR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Mode", "How to hook-up the volume to its owner.", kPropertyTypeHookUpMode, &mode);
  answer.Text("Attach-Point Name", "The name of the hook-up attach-point.", &pointName);
}

void TATRAttachVolumeAllowFilter::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEnumDefault(&brownMode, 4, 0, 40);
  stream->SerializeEnumDefault(&redMode, 4, 0, 41);
  stream->SerializeEnumDefault(&greenMode, 4, 0, 42);
  stream->SerializeEnumDefault(&blueMode, 4, 0, 43);
  stream->SerializeEnumDefault(&othersMode, 4, 0, 44);
  stream->SerializeEmbedded(&filter, this, 45);
}

void TATRAttachVolumeAllowFilter::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Brown Minion", "The filter for: Brown minions", kPropertyTypeFilterMode, &brownMode);
  answer.Enum("Red Minion", "The filter for: Red minions", kPropertyTypeFilterMode, &redMode);
  answer.Enum("Green Minion", "The filter for: Green minions", kPropertyTypeFilterMode, &greenMode);
  answer.Enum("Blue Minion", "", kPropertyTypeFilterMode, &blueMode);
  answer.Enum("Others", "The filter for others.", kPropertyTypeFilterMode, &othersMode);
  answer.Object("Entity Filter",
                "This filter will be only be used when a filter mode has been set to 'Apply Entity Filter'.",
                const_cast<TEntityFilter*>(&filter));
}

bool TATRAttachVolumeAllowFilter::Accepts(TKZEntity* entity) const {
  if (!entity) return false;
  if (entity->IsKindOf(kMinionClassId)) {
    const int32_t minionType = MinionTypeOf(entity);
    // Types are single bits, 1, 2, 4 and 8, each with its own mode. A minion of another type gets
    // mode 0.
    const int32_t mode = minionType == 1   ? brownMode
                         : minionType == 2 ? redMode
                         : minionType == 4 ? greenMode
                         : minionType == 8 ? blueMode
                                           : 0;
    // A refusing mode ends the test here, before the entity filter is asked. Entities that are not
    // minions go by othersMode alone.
    if (mode == kModeRefuse) return false;
  } else if (othersMode == kModeRefuse) {
    return false;
  }
  return filter.Accepts(entity);
}

void TAttachTrackerVolumeR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 30);
  stream->SerializeEmbedded(&volume, this, 31);
  stream->SerializeEmbedded(&hookUp, this, 32);
  stream->SerializeStringList(linkedPointNames, 33);
  stream->SerializeEmbedded(&allowFilter, this, 34);
}

void TAttachTrackerVolumeR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "The name.", &name);
  answer.Object("Volume", "The volume definition.", &volume);
  answer.Object("Hook-Up", "How the volume is hooked-up to the owner entity.", &hookUp);
  answer.Object("Allow Filter",
                "This filter can be used to allow/disallow entities to attach to attach-points via this volume.",
                &allowFilter);
}

// Sets the volume back to following its owner, linked to no points and with a filter that accepts
// all. volume.Reset restores the capsules and the weak spot.
void TAttachTrackerVolumeR::Reset() {
  name.Clear();
  volume.Reset();
  hookUp.mode = 0;
  hookUp.pointName.Clear();
  hookUp.flag = 1;
  linkedPointNames.SetCount(0);
  allowFilter.brownMode = allowFilter.redMode = allowFilter.greenMode = allowFilter.blueMode = 0;
  allowFilter.othersMode = 0;
  allowFilter.filter.SetAcceptAll();
}

void TAttachTrackerVolumesInfoR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeObjectListOfKind(&volumes, TAttachTrackerVolumeR::kClassId, this, 30);
}

// Validate calls this first, so that no filter answers from results cached before the check.
void TAttachTrackerVolumesInfoR::ResetFilterCaches() {
  for (int32_t i = 0; i < volumes.GetCount(); ++i)
    if (TAttachTrackerVolumeR* volume = volumes.GetVolume(i)) volume->allowFilter.filter.ResetCache();
}

// ---------------------------------------------------------------------------
// Placed volumes and the per-request test

namespace {

void PlaceCapsule(const TATVCapsuleVolumeR& source, float scale, const TEMatrix4x4& m, TRECapsule* out) {
  *out = {source.offset, {0.0f, source.height * 0.5f, 0.0f}, source.radius};
  // Scaled before the transform, while the capsule is still in the local space of its placement.
  // The other way round the scale would act on world coordinates.
  if (scale != 1.0f) CapsuleScale(out, scale);
  CapsuleTransform(out, m);
}

}  // namespace

// Turns a volume's stored settings into world-space shapes and angles, ready for the tests in
// Evaluate and for the preview. It must run again whenever the placement or the scale changes.
void BuildVolumeInstance(const TREPositionRotation& placement, const TAttachTrackerVolumeR& volume, float scale,
                         TAttachVolumeInstance* out) {
  out->placement = placement;
  TEMatrix4x4 m;
  MatrixFromQuaternionTranslation(placement.rotation, placement.position, &m);
  PlaceCapsule(volume.volume.outer, scale, m, &out->outer);
  out->innerEnabled = volume.volume.innerEnabled;
  // inner is filled only when it is enabled, so readers have to look at innerEnabled first.
  if (out->innerEnabled) PlaceCapsule(volume.volume.inner, scale, m, &out->inner);
  // Degrees to half the angle in radians, as a quaternion needs it: an offset of 90 becomes about
  // 0.785.
  const float half = volume.volume.weakSpot.offset * 0.008726646f;
  TEQuaternion q = placement.rotation;
  const TEQuaternion o = {0.0f, std::sin(half), 0.0f, std::cos(half)};
  QuaternionMultiply(&q, o);  // q = o (x) r
  // The local z axis after both turns. With no rotation and no offset it is (0, 0, 1); an offset
  // of 90 degrees turns it to (1, 0, 0).
  TEVector3 direction = {2.0f * q.x * q.z + 2.0f * q.y * q.w, 2.0f * q.y * q.z - 2.0f * q.x * q.w,
                         1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y};
  NormalizeVector3(&direction);
  out->direction = direction;
  out->range = volume.volume.weakSpot.range * 0.017453292f;
  out->offset = volume.volume.weakSpot.offset * 0.017453292f;
  // Stored once so that later tests compare a dot product with a cosine and need no arc cosine. A
  // range of 90 degrees reaches 45 to either side, a cosine of about 0.707.
  out->cosHalfRange = std::cos(out->range * 0.5f);
}

// Prepares the test for one parent and one child. The bypass flag is kept as a pointer and read
// only in Evaluate, so it must outlive the test. A null parent gives -1, after which Passes
// refuses every volume.
int32_t TAttachVolumeTest::Bind(TAttachTrackerParentE* parent, TKZEntity* child, const uint8_t* bypass) {
  Reset();
  if (!parent) return -1;
  parent_ = parent;
  child_ = child;
  bypass_ = bypass;
  return 0;
}

void TAttachVolumeTest::Reset() {
  parent_ = nullptr;
  bypass_ = nullptr;
  child_ = nullptr;
  // Also makes the next valid call to Passes clear the verdicts: the parent's count is at least 1
  // there and so differs from 0.
  count_ = 0;
  array_.clear();
}

// Short lists of verdicts live in the object itself and longer ones in the vector. The choice
// depends on count_, so count_ must be set before this is called.
int32_t* TAttachVolumeTest::Verdicts() { return count_ <= kInlineVerdicts ? inline_ : array_.data(); }

bool TAttachVolumeTest::Passes(int32_t volumeIndex) {
  if (!parent_) return false;
  const int32_t n = parent_->GetVolumeInstanceCount();
  if (volumeIndex < 0 || volumeIndex >= n) return false;
  // A changed number of volumes makes the old verdicts meaningless, so all of them go back to
  // unknown.
  if (count_ != n) {
    count_ = n;
    if (n <= kInlineVerdicts)
      std::memset(inline_, 0, sizeof inline_);
    else
      array_.assign(static_cast<size_t>(n), 0);
  }
  // 0 is unknown, 1 passed, 2 failed. A volume linked to several points is therefore evaluated
  // once per test, and repeated passes over the points get the same answer.
  int32_t& verdict = Verdicts()[volumeIndex];
  if (verdict == 0) verdict = Evaluate(volumeIndex) ? 1 : 2;
  return verdict == 1;
}

bool TAttachVolumeTest::Evaluate(int32_t volumeIndex) {
  TAttachTrackerR* resource = parent_->resource;
  TAttachTrackerVolumeR* volume = resource ? resource->volumes.volumes.GetVolume(volumeIndex) : nullptr;
  TKZEntity* child = static_cast<TKZEntity*>(child_.Get());
  // Checked before the bypass, so the allow filter holds for a bypassing child as well.
  if (!volume || !volume->allowFilter.Accepts(child)) return false;
  // The bypass lifts only the position tests that follow: the capsules and the weak spot.
  if (bypass_ && *bypass_) return true;
  const TAttachVolumeInstance& instance = parent_->volumeInstances[static_cast<size_t>(volumeIndex)];
  const TEVector3 p = EntityWorldPosition(child);
  if (!CapsuleContainsPoint(p, instance.outer)) return false;
  if (instance.innerEnabled && CapsuleContainsPoint(p, instance.inner)) return false;
  // A range of 360 degrees comes out as exactly this value, so a full circle needs no angle test.
  if (instance.range >= 6.2831855f) return true;
  TEVector3 a = instance.outer.halfAxis;
  NormalizeVector3(&a);
  const TEVector3 d = Sub(p, instance.outer.centre);
  // Takes away the part of d that runs along the capsule's axis, so height plays no role in the
  // weak spot: with y as the axis, (1, 3, 0) becomes (1, 0, 0).
  const TEVector3 w = Sub(d, Scale(a, Dot(a, d)));
  return Dot(w, instance.direction) >= instance.cosHalfRange;
}

// ---------------------------------------------------------------------------
// The resource part

TAttachTrackerR* TAttachTrackerR::GetCurrent() { return tCurrentTracker; }

// Returns the tracker that was current. Callers put it back when they are done, which lets such
// sections nest.
TAttachTrackerR* TAttachTrackerR::SetCurrent(TAttachTrackerR* tracker) {
  TAttachTrackerR* previous = tCurrentTracker;
  tCurrentTracker = tracker;
  return previous;
}

void TAttachTrackerR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeObjectListOfKind(&points, TAttachPoint::kClassId, this, 10);
  stream->SerializeIntDefault(centreIndex, 0, 11);
  stream->SerializeObjectListOfKind(&props, TATRAttachPointProp::kClassId, this, 12);
  stream->SerializeEmbedded(&onAttachScript, this, 13);
  stream->SerializeEmbedded(&onDetachScript, this, 14);
  stream->SerializeFloatDefault(hateTimeMaximum, 3.0f, 15);
  stream->SerializeByteDefault(flag, 0, 16);
  stream->SerializeEmbedded(&volumes, this, 17);
}

void TAttachTrackerR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  FloatSetter(answer, "Max. Attach Point Hate Time (s)",
              "When entities are unable to reach an attach point for whatever reason then they will hate the "
              "attach point for a short while. This way we force them to try other attach points before retrying.",
              &hateTimeMaximum, this,
              [](TEObject* o, float v) { static_cast<TAttachTrackerR*>(o)->SetHateTimeMaximum(v); });
  answer.Member("Global Script OnAttach", "Will be called when an entity attaches to me.", kPropertyTypeScript,
                &onAttachScript);
  answer.Member("Global Script OnDetach", "Will be called when an entity detaches from me.", kPropertyTypeScript,
                &onDetachScript);
}

// Repairs the resource in a fixed order: the points first, then one prop per point, then names,
// then the links that look those names up. The result is negative only if linking fails.
int32_t TAttachTrackerR::Validate(const char* ownerName, const TREModelResource* model) {
  volumes.ResetFilterCaches();
  if (!ValidateAttachPoints(model, &points)) {
    TEString message;
    message.Format("Invalid attach points detected in resource '%s', applying auto-fix!",
                   ownerName ? ownerName : "NULL");
    DebugWrite(1, message.CStr());
    if (model) {
      ExtractAttachPoints(model);
    } else {
      // Without a model there is nothing to extract from, so points and props are emptied together
      // and stay equal in number.
      points.SetCapacity(0);
      props.SetCapacity(0);
      centreIndex = 0;
    }
  }
  // props and points share their indices. When the counts differ the props are rebuilt from the
  // points, which loses edited names and priorities.
  if (points.GetCount() != props.GetCount()) RebuildAttachPointProps();
  // Naming checks for duplicates through the current tracker, so this one has to be current. The
  // previous one is restored afterwards.
  TAttachTrackerR* previous = SetCurrent(this);
  AssignDefaultAttachPointNames();
  const int32_t linked = LinkVolumesToAttachPoints(ownerName);
  SetCurrent(previous);
  return linked < 0 ? linked : 0;
}

void TAttachTrackerR::ExtractAttachPoints(const TREModelResource* model) {
  if (!model) {
    points.SetCapacity(0);
    props.SetCapacity(0);
    return;
  }
  BuildAttachPointsFromModel(&points, model);
  const int32_t count = points.GetCount();
  TEString message;
  message.Format("Extracted %d attach point%s.", count, count == 1 ? "" : "s");
  DebugWrite(3, message.CStr());
  UpdateAttachPointsFromModel(model, nullptr, &points, nullptr, 1.0f);
  if (centreIndex < 0) centreIndex = 0;
  // Keeps the centre inside the new list: index 5 with three points becomes 2. With no points at
  // all it becomes -1, which GeneratePrioritiesWith refuses.
  if (centreIndex >= count) centreIndex = count - 1;
  RebuildAttachPointProps();
}

void TAttachTrackerR::RebuildAttachPointProps() {
  props.SetCapacity(0);
  for (int32_t i = 0; i < points.GetCount(); ++i) {
    auto* prop = new TATRAttachPointProp;
    // The type is the one setting carried over from the point. Priorities are then cleared, and
    // the names are given anew.
    if (const TAttachPoint* point = points.GetPoint(i)) prop->type = point->type;
    props.Add(prop);
    prop->Release();
  }
  ClearPriorities();
  TAttachTrackerR* previous = SetCurrent(this);
  AssignDefaultAttachPointNames();
  SetCurrent(previous);
}

void TAttachTrackerR::AssignDefaultAttachPointNames() {
  for (int32_t i = 0; i < props.GetCount(); ++i) {
    TATRAttachPointProp* prop = props.GetProp(i);
    // Points that already have a name keep it.
    if (!prop || prop->name.CStr()[0]) continue;
    char text[32];
    // Takes the lowest free number, so three unnamed points become AttachPoint_001, _002 and _003;
    // each name is set before the next search starts. If all 999 are used, the point stays without
    // a name.
    for (int32_t j = 1; j <= 999; ++j) {
      std::snprintf(text, sizeof text, "AttachPoint_%3.3i", j);
      const TAttachTrackerR* current = GetCurrent();
      if (current && current->props.FindByName(text) >= 0) continue;
      prop->SetName(text);
      break;
    }
  }
}

int32_t TAttachTrackerR::LinkVolumesToAttachPoints(const char*) {
  // Emptied first, so that running this again leaves no link to a volume that has been removed or
  // changed.
  for (int32_t i = 0; i < props.GetCount(); ++i)
    if (TATRAttachPointProp* prop = props.GetProp(i)) prop->linkedVolumes.SetCount(0);
  for (int32_t v = 0; v < volumes.volumes.GetCount(); ++v) {
    const TAttachTrackerVolumeR* volume = volumes.volumes.GetVolume(v);
    if (!volume) continue;
    for (int32_t n = 0; n < volume->linkedPointNames.GetCount(); ++n) {
      const int32_t index = props.FindByName(volume->linkedPointNames.GetItem(n)->CStr());
      // A name that fits no point is passed over without failing; BuildVolumePreview reports such
      // names.
      if (index < 0) continue;
      TEIntList& linked = props.GetProp(index)->linkedVolumes;
      // A volume that lists the same point twice is linked once.
      if (linked.IndexOf(v) < 0) linked.Add(v);
    }
  }
  return 0;
}

void TAttachTrackerR::ClearPriorities() {
  for (int32_t i = 0; i < props.GetCount(); ++i)
    if (TATRAttachPointProp* prop = props.GetProp(i)) prop->priority = 0.0f;
}

void TAttachTrackerR::GeneratePriorities() { GeneratePrioritiesWith(false); }
void TAttachTrackerR::GeneratePrioritiesByDistance() { GeneratePrioritiesWith(true); }

// Gives points near the centre point the higher priority. Distance is measured either straight in
// space or only sideways, across the direction the centre point faces. The first loop stores
// distances in the priority fields and the second turns them round.
void TAttachTrackerR::GeneratePrioritiesWith(bool byDistance) {
  if (props.GetCount() == 0) return;
  const TAttachPoint* centre = points.GetPoint(centreIndex);
  // Without a valid centre there is nothing to measure from, so the priorities become 0 instead of
  // keeping old values.
  if (centreIndex == -1 || !centre) {
    DebugWrite(4, "Cannot generate priorities: Invalid center attach point index!");
    ClearPriorities();
    return;
  }
  const TEVector3 c = centre->position;
  // A horizontal vector at right angles to the centre's direction. For a centre facing (0, 0, 1)
  // it is (-1, 0, 0), so points count by how far they lie to its left or right.
  TEVector3 n = {-centre->direction.z, 0.0f, centre->direction.x};
  NormalizeVector3(&n);
  float largest = 0.0f;
  for (int32_t i = 0; i < props.GetCount(); ++i) {
    TATRAttachPointProp* prop = props.GetProp(i);
    const TAttachPoint* point = points.GetPoint(i);
    if (!prop) continue;
    if (i == centreIndex || !point) {
      prop->priority = 0.0f;
      continue;
    }
    float distance;
    if (byDistance) {
      const float d2 = DistanceSquared3(point->position, c);
      distance = d2 == 0.0f ? 0.0f : std::sqrt(d2);
    } else {
      distance = std::fabs(Dot(n, point->position) - Dot(n, c));
    }
    prop->priority = distance;
    if (distance > largest) largest = distance;
  }
  for (int32_t i = 0; i < props.GetCount(); ++i) {
    TATRAttachPointProp* prop = props.GetProp(i);
    if (!prop) continue;
    // Turns distance into priority: distances 0, 1 and 3 become 3, 2 and 0, so the centre gets the
    // highest value and the farthest point 0.
    const float value = largest - prop->priority;
    prop->priority = value > 0.0f ? value : 0.0f;
  }
}

bool TAttachTrackerR::UpdateSelectionBlink(int64_t now) {
  const int64_t before = lastBlinkTime;
  lastBlinkTime = now;
  // The first call has no earlier time and counts as no time passed.
  float elapsed = before == 0 ? 0.0f : static_cast<float>(now - before) * 0.000001f;
  // At most ten changes are worked off per call, so a long pause cannot keep the loop busy.
  for (int round = 0; round < 10 && elapsed > 0.0f; ++round) {
    if (elapsed < blinkTimer) {
      blinkTimer -= elapsed;
      elapsed = 0.0f;
    } else {
      blinkState = blinkState ? 0 : 1;
      // The rest of the old interval is taken from the elapsed time and what remains runs on: 0.1
      // left and 0.3 elapsed switches once and leaves 0.05 on the new timer.
      const float old = blinkTimer;
      blinkTimer = 0.25f;
      elapsed -= old;
    }
  }
  return blinkState != 0;
}

// Builds drawing data for the selected volume, or for all when selectedVolume is negative. It
// returns -1 at the first volume that cannot be placed, with the previews made before it still in
// out.
int32_t TAttachTrackerR::BuildVolumePreview(const TAttachPointList* pointList, const TREPositionRotation* owner,
                                            float scale, std::vector<TAttachVolumePreview>* out) {
  if (out) out->clear();
  if (!pointList || !owner || !out) return -1;
  const int32_t count = volumes.volumes.GetCount();
  if (selectedVolume >= count) return -1;
  for (int32_t v = 0; v < count; ++v) {
    if (selectedVolume >= 0 && v != selectedVolume) continue;
    const TAttachTrackerVolumeR* volume = volumes.volumes.GetVolume(v);
    if (!volume) continue;
    TREPositionRotation source = *owner;
    if (volume->hookUp.mode == 1) {
      const int32_t index = props.FindByName(volume->hookUp.pointName.CStr());
      const TAttachPoint* point = pointList->GetPoint(index);
      // Reached with an index of -1 when the named point does not exist, so the point is tested
      // and not the index.
      if (!point) return -1;
      GetAttachPointPose(*point, &source);
    } else if (volume->hookUp.mode != 0) {
      return -1;
    }
    TAttachVolumeInstance instance;
    BuildVolumeInstance(source, *volume, scale, &instance);
    TAttachVolumePreview preview;
    preview.outer = instance.outer;
    preview.innerEnabled = instance.innerEnabled;
    preview.inner = instance.inner;
    preview.direction = instance.direction;
    TEVector3 low = Sub(instance.outer.centre, instance.outer.halfAxis);
    TEVector3 high = Add(instance.outer.centre, instance.outer.halfAxis);
    // The axis may point downward after the transform; the height test below needs low to be the
    // lower end.
    if (low.y > high.y) std::swap(low, high);
    const float h = owner->position.y;
    // Draws the arc at the owner's height when that lies along the cylinder, and at the lower end
    // otherwise. The first comparison avoids dividing by zero for a capsule lying level.
    if (high.y != low.y && h >= low.y && h <= high.y)
      LerpVector3(low, high, &preview.arcCentre, (h - low.y) / (high.y - low.y));
    else
      preview.arcCentre = low;
    preview.tip = Add(preview.arcCentre, Scale(instance.direction, instance.outer.radius));
    TEVector3 yAxis = instance.outer.halfAxis;
    NormalizeVector3(&yAxis);
    TEVector3 xAxis;
    CrossProduct3(yAxis, instance.direction, &xAxis);
    NormalizeVector3(&xAxis);
    // Range times radius is the length of the arc, and two segments go to each unit: about 3.14
    // radians at radius 2 gives 12. A tiny arc still gets one segment.
    int32_t n = static_cast<int32_t>(instance.range * instance.outer.radius * 2.0f);
    if (n < 1) n = 1;
    const float innerRadius = instance.innerEnabled ? instance.inner.radius : 0.0f;
    for (int32_t i = 0; i <= n; ++i) {
      // Runs from minus half the range to plus half, both ends included, so n segments need n + 1
      // pairs. Each pair has a point on the outer radius and one on the inner, or on the centre
      // when there is no inner capsule.
      const float a = instance.range * static_cast<float>(i) / static_cast<float>(n) - instance.range / 2.0f;
      const TEVector3 local = Add(Scale(xAxis, std::sin(a)), Scale(instance.direction, std::cos(a)));
      preview.arc.emplace_back(Add(preview.arcCentre, Scale(local, instance.outer.radius)),
                               Add(preview.arcCentre, Scale(local, innerRadius)));
    }
    for (int32_t k = 0; k < volume->linkedPointNames.GetCount(); ++k) {
      const char* pointName = volume->linkedPointNames.GetItem(k)->CStr();
      const int32_t index = props.FindByName(pointName);
      const TAttachPoint* point = pointList->GetPoint(index);
      // A linked name without a point is logged and the preview goes on, since the volume itself
      // can still be drawn.
      if (point) {
        preview.linkedPoints.emplace_back(index, point->position);
      } else {
        TEString message;
        message.Format("Volume '%s' is linked to non-existant attach-point named '%s'!\n",
                       volume->name.GetCharacters() ? volume->name.CStr() : "<NULL>",
                       pointName[0] ? pointName : "<NULL>");
        DebugWrite(4, message.CStr());
      }
    }
    out->push_back(std::move(preview));
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The parent side

TAttachTrackerParentESC::TAttachTrackerParentESC() : onAttach(this, "OnAttach"), onDetach(this, "OnDetach") {
  AddTrigger(&onAttach);
  AddTrigger(&onDetach);
}

TAttachTrackerParentESC::~TAttachTrackerParentESC() {
  // The members go with the control, not with the list's references.
  Detach();
  GetTriggers().Remove(&onDetach);
  GetTriggers().Remove(&onAttach);
}

void TAttachTrackerParentESC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onAttach, this, 30);
  stream->SerializeEmbedded(&onDetach, this, 31);
}

void TAttachTrackerParentESC::CreateInstance(TERef& out) { TECreateObject<TAttachTrackerParentESC>(out); }

// Lets the references go without detach events or scripts. Unbind is the way that tells the
// children.
TAttachTrackerParentE::~TAttachTrackerParentE() { ResetStates(); }

void TAttachTrackerParentE::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&scriptControl, this, 10);
}

void TAttachTrackerParentE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Triggers", "", kPropertyTypeTriggers, &scriptControl);
}

// Null for an index outside the list; the pointer is good only until Bind or Unbind rebuilds the
// states.
const TAttachPointState* TAttachTrackerParentE::GetState(int32_t index) const {
  return PointValid(index) ? &states[static_cast<size_t>(index)] : nullptr;
}

int64_t TAttachTrackerParentE::GetWorldTime() const { return WorldTimeOf(owner); }

void TAttachTrackerParentE::ResetStates() {
  for (TAttachPointState& state : states) state = TAttachPointState{};
  // The counts describe the states, so both are cleared together. Detaching children is not done
  // here and has to happen before.
  attachedCount = lockCount = takenCount = 0;
  firstAttachTime = 0;
  // The locks they would lift are gone; a requester (often the owner itself)
  // is let go.
  delayedUnlocks.SetCount(0);
}

int32_t TAttachTrackerParentE::Bind(TLocalEntity* newOwner, TAttachTrackerR* newResource,
                                    const TAttachPlacement* placement) {
  // Live reservations and attachments end first: their children would stay
  // protected and members of the old owner for ever.
  if (!states.empty()) DetachAllOfType(254, nullptr);
  // From here on the tracker is empty, and a call with a null argument leaves it so and returns
  // -1.
  ResetStates();
  resource = nullptr;
  points.SetCapacity(0);
  states.clear();
  volumeInstances.clear();
  if (!newOwner || !newResource || !placement) return -1;
  owner = newOwner;
  resource = newResource;
  if (newResource->points.GetCount() == 0) return 0;
  for (int32_t i = 0; i < newResource->points.GetCount(); ++i) {
    const TAttachPoint* source = newResource->points.GetPoint(i);
    auto* point = new TAttachPoint;
    // A missing source still gets a blank point, because points, props and states are matched by
    // index.
    if (source) {
      point->name = source->name;
      CopyAttachPoint(*source, point);
    }
    points.Add(point);
    point->Release();
  }
  states.resize(static_cast<size_t>(points.GetCount()));
  // Must come before UpdateAttachedTransforms, which places the instances created here. A volume
  // hooked up to an unknown point makes the whole Bind fail.
  const int32_t result = SetupVolumeInstances();
  if (result < 0) return result;
  UpdateAttachedTransforms(placement);
  return 0;
}

void TAttachTrackerParentE::Unbind() {
  // Runs while the owner, the resource and the states are still there: the detach events, the
  // scripts and the lifting of protection all need them.
  DetachAllOfType(254, nullptr);
  scriptControl.Detach();
  ResetStates();
  points.SetCapacity(0);
  states.clear();
  volumeInstances.clear();
}

void TAttachTrackerParentE::Update(int64_t now, int64_t elapsed) {
  ProcessDelayedUnlocks(now);
  const float seconds = static_cast<float>(static_cast<uint32_t>(elapsed)) * 0.000001f;
  for (TAttachPointState& state : states) {
    if (state.hateTime <= 0.0f) continue;
    state.hateTime -= seconds;
    // Stops at exactly 0, which is the value HateAttachPoint takes to mean no hate so far.
    if (state.hateTime < 0.0f) state.hateTime = 0.0f;
  }
}

namespace {

TREPositionRotation OwnerPlacement(const TAttachPlacement& placement) {
  // No world matrix means the identity. The translation is in the fourth row.
  const TEMatrix4x4& world = placement.world ? *placement.world : IdentityMatrix();
  TREPositionRotation out;
  out.position = {world.m[3][0], world.m[3][1], world.m[3][2]};
  QuaternionFromMatrix(&out.rotation, world);
  return out;
}

}  // namespace

// Moves everything that hangs on the owner in order: the points, then the volumes, then the
// attached children. Without points there is nothing to do and the answer is 0.
int32_t TAttachTrackerParentE::UpdateAttachedTransforms(const TAttachPlacement* placement) {
  if (!placement) return -1;
  if (points.GetCount() == 0) return 0;
  if (placement->pose)
    UpdateAttachPoints(*placement->pose, &points);
  else
    UpdateAttachPointsFromModel(placement->model, placement->mixer, &points, placement->world, placement->scale);
  // After the points, because a volume hooked up to a point reads that point's new pose.
  const int32_t result = PlaceVolumeInstances(placement);
  if (result < 0) return result;
  for (int32_t i = 0; i < points.GetCount(); ++i) {
    TAttachPointState& state = states[static_cast<size_t>(i)];
    auto* child = static_cast<TLocalEntity*>(state.child.Get());
    // Children with a reservation are still on their way and keep their own position; only
    // attached and active ones are carried along.
    if (state.state != kStateAttached || !child || !child->IsActive()) continue;
    if (TAttachTrackerChildE* tracker = GetChildTracker(child)) tracker->MoveToAttachPoint(points.GetPoint(i));
  }
  return 0;
}

void TAttachTrackerParentE::UpdateAttachPointTransform(const TAttachPlacement* placement, int32_t index) {
  if (!placement || !PointValid(index)) return;
  if (placement->pose)
    UpdateAttachPoint(*placement->pose, points.GetPoint(index));
  else
    UpdateAttachPointFromModel(placement->model, placement->mixer, &points, index, placement->world);
  // The volumes linked to this point are placed again with it, so that a test made right after
  // this uses the present placement.
  PlaceVolumesOfPoint(placement, index);
}

void TAttachTrackerParentE::Lock() {
  // A count and not a flag, so several lockers can overlap. ProcessDelayedUnlocks takes one off
  // for each delayed unlock that falls due.
  ++lockCount;
  OnLockChanged();
}

void TAttachTrackerParentE::AddDelayedUnlock(float delaySeconds, TEObject* requester) {
  auto* info = new TATDelayedUnlockInfo;
  // A pack's delay beyond the microsecond range waits forever; NaN none.
  info->unlockTime = AddMicrosecondsSaturated(GetWorldTime(), MicrosecondsFromSeconds(delaySeconds));
  info->requester = requester;
  // Finds the place that keeps the list sorted by time, behind entries of equal time: a new 5
  // among 5 and 8 goes to index 1. ProcessDelayedUnlocks depends on this order.
  int32_t at = delayedUnlocks.GetCount();
  for (int32_t i = 0; i < delayedUnlocks.GetCount(); ++i) {
    if (delayedUnlocks.GetInfo(i)->unlockTime > info->unlockTime) {
      at = i;
      break;
    }
  }
  delayedUnlocks.Insert(at, info);
  info->Release();
}

void TAttachTrackerParentE::ProcessDelayedUnlocks(int64_t now) {
  // The list is sorted, so looking at the first entry is enough; once that lies in the future, so
  // do the rest.
  while (delayedUnlocks.GetCount() > 0 && delayedUnlocks.GetInfo(0)->unlockTime <= now) {
    --lockCount;
    OnLockChanged();
    delayedUnlocks.RemoveAt(0);
  }
}

// Decides whether a point can be given out: free, not hated unless hate is ignored, not excluded
// by the options, of the right type, and reachable through a volume. Both the quick check and the
// strategies use it, so they agree on these rules.
bool TAttachTrackerParentE::PointMatches(int32_t i, int32_t type, TAttachVolumeTest* test,
                                         const TAttachReserveOptions* options, bool ignoreHate) const {
  const TAttachPointState& state = states[static_cast<size_t>(i)];
  if (state.state != kStateFree) return false;
  if (!ignoreHate && state.hateTime > 0.0f) return false;
  if (options) {
    if (i == options->excludedIndex) return false;
    for (int32_t excluded : options->excludedIndices)
      if (excluded == i) return false;
  }
  const TATRAttachPointProp* prop = resource ? resource->GetAttachPointProp(i) : nullptr;
  if (!prop || !prop->MatchesType(type)) return false;
  // One passing volume is enough. A point with no linked volumes can be taken from anywhere, and
  // without a test the volumes are left out.
  if (test && prop->linkedVolumes.GetCount() > 0) {
    for (int32_t k = 0; k < prop->linkedVolumes.GetCount(); ++k)
      if (test->Passes(prop->linkedVolumes.GetAt(k))) return true;
    return false;
  }
  return true;
}

bool TAttachTrackerParentE::HasFreeAttachPoint(TLocalEntity* child, int32_t type, const uint8_t* bypass) {
  if (!(IgnoresLock(type) || lockCount < 1)) return false;
  // takenCount includes reservations, so this ends the search early when every point is spoken
  // for.
  if (takenCount >= points.GetCount()) return false;
  TAttachVolumeTest test;
  test.Bind(this, child, bypass);
  // Without a child there is no position to test, so only the state, hate and type of the points
  // count.
  for (int32_t i = 0; i < static_cast<int32_t>(states.size()); ++i)
    if (PointMatches(i, type, child ? &test : nullptr, nullptr, false)) return true;
  return false;
}

bool TAttachTrackerParentE::CanReserve(TLocalEntity* child, int32_t type, const uint8_t* bypass) {
  // Unlocks that are already due are worked off first; otherwise a lock that ran out since the
  // last Update would still refuse the child.
  ProcessDelayedUnlocks(GetWorldTime());
  if (!GetChildTracker(child) || IsLockedFor(type)) return false;
  return HasFreeAttachPoint(child, type, bypass);
}

// Chooses a point for the child and marks it reserved under the key. The requested point comes
// first, then the strategy (0 nearest, 1 random, 2 highest priority), then the least hated point
// as a fallback. Returns the index, or -1 with nothing changed in the states.
int32_t TAttachTrackerParentE::ReserveAttachPoint(int32_t type, int32_t strategy, TLocalEntity* child, int32_t key,
                                                  const uint8_t* bypass, const TAttachReserveOptions* options,
                                                  const int32_t* requested) {
  if (!child || !GetChildTracker(child) || !owner) return -1;
  if (!CanReserve(child, type, bypass)) return -1;
  TAttachVolumeTest test;
  test.Bind(this, child, bypass);
  const int32_t count = static_cast<int32_t>(states.size());
  int32_t chosen = -1;
  // A wish and not a demand: if the requested point does not match, the strategy chooses.
  if (requested && *requested >= 0 && *requested < count && PointMatches(*requested, type, &test, options, false))
    chosen = *requested;
  if (chosen < 0) {
    if (strategy == 0) {
      const TEVector3 from = EntityWorldPosition(child);
      float best = 0.0f;
      for (int32_t i = 0; i < count; ++i) {
        if (!PointMatches(i, type, &test, options, false)) continue;
        const float d = DistanceSquared3(points.GetPoint(i)->position, from);
        // Squared distances order the same way as distances, so no root is needed. On a tie the
        // lower index stays.
        if (chosen < 0 || d < best) {
          chosen = i;
          best = d;
        }
      }
    } else if (strategy == 1) {
      int32_t n = 0;
      for (int32_t i = 0; i < count; ++i)
        if (PointMatches(i, type, &test, options, false)) ++n;
      if (n > 0) {
        // Draws a number among the matches and counts down to it: with three matches and k = 1,
        // the second is taken. The cached verdicts make the second walk find the same matches as
        // the first.
        int32_t k = RandomIndex(n);
        for (int32_t i = 0; i < count && chosen < 0; ++i)
          if (PointMatches(i, type, &test, options, false) && k-- == 0) chosen = i;
      }
    } else if (strategy == 2) {
      float best = 0.0f;
      for (int32_t i = 0; i < count; ++i) {
        if (!PointMatches(i, type, &test, options, false)) continue;
        const float priority = resource->GetAttachPointProp(i)->priority;
        // A tie is settled by a coin toss against the current holder. With three equal points the
        // last wins half the time and the first two a quarter each.
        if (chosen < 0 || priority > best || (priority == best && RandomInt() < 0x3fffffff)) {
          chosen = i;
          best = priority;
        }
      }
    } else {
      return -1;
    }
  }
  if (chosen < 0) {
    if (options && !options->allowFallback) return -1;
    // Looks at hated points only and takes the one with the least hate. CanReserve has already
    // found a match without hate, so for strategies 0 to 2 this is reached when the options
    // excluded what it found.
    float best = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
      const float hate = states[static_cast<size_t>(i)].hateTime;
      if (hate <= 0.0f || !PointMatches(i, type, &test, options, true)) continue;
      if (chosen < 0 || hate < best || (hate == best && RandomInt() < 0x3fffffff)) {
        chosen = i;
        best = hate;
      }
    }
    if (chosen < 0) return -1;
  }
  TAttachPointState& state = states[static_cast<size_t>(chosen)];
  state.child = child;
  state.state = kStateReserved;
  state.requestKey = key;
  // Counts reserved and attached points alike. Attach therefore raises it only for a point that
  // was still free.
  ++takenCount;
  // Sent once the state is complete. The child tracker stores the request from this event, and
  // without that its AttachRequest would not find the key.
  SendEvent(child, kEventReserved, key, chosen, nullptr);
  return chosen;
}

void TAttachTrackerParentE::SendEvent(TLocalEntity* child, int32_t event, int32_t key, int32_t index,
                                      const TAttachDetachInfo* info) {
  if (TAttachTrackerChildE* tracker = GetChildTracker(child))
    tracker->OnParentEvent(event, owner, key, index, points.GetPoint(index), info);
}

// Adds delta to the child's protection if the point makes its holder invulnerable. It is a count,
// so other sources of protection can overlap; Attach and Detach must call it in pairs for the same
// point.
void TAttachTrackerParentE::SetProtection(TLocalEntity* child, int32_t index, int32_t delta) {
  const TATRAttachPointProp* prop = resource ? resource->GetAttachPointProp(index) : nullptr;
  if (!prop || !prop->invulnerableWhileAttached) return;
  if (TLifeTrackerE* life = child->GetOwnLifeTracker()) life->protectionCount += delta;
}

// Runs the resource's script first and then the entity's own trigger. Both act on the owner and
// can learn about the child from the record published for the time of the run.
void TAttachTrackerParentE::RaiseScriptEvent(bool attach, TLocalEntity* child, int32_t index) {
  TAttacherRecord record;
  record.child = child;
  record.pointIndex = index;
  TAttacherRecord*& current = attach ? currentAttacher : currentDetacher;
  // A script may attach or detach another child, which comes back in here. Keeping the previous
  // record and restoring it at the end lets the outer run see its own child again.
  TAttacherRecord* previous = current;
  current = &record;
  TKZWorld* world = owner ? owner->GetEntityWorld() : nullptr;
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  const char* name = attach ? "OnAttach" : "OnDetach";
  if (scripts && resource) {
    TKZScriptData* script = attach ? &resource->onAttachScript : &resource->onDetachScript;
    if (script->HasScript()) {
      const TKZScriptOrigin origin{TKZScriptOrigin::kResource, name, {0, 0}};
      uint8_t result = 0;
      scripts->ExecuteScript(owner, script, &result, nullptr, &origin);
    }
    // The control is joined to the script manager on first need, and again if the manager has
    // changed.
    if (scriptControl.GetScriptManager() != scripts) TKZScriptControl::Attach(scripts, &scriptControl, world);
  }
  TKZScriptTriggerArgs args;
  args.entity = owner;
  (attach ? scriptControl.onAttach : scriptControl.onDetach).Execute(&args, nullptr);
  current = previous;
}

// Makes the child hold the point, with or without an earlier reservation. An index out of range, a
// point already attached, or a child without a tracker gives false and changes nothing.
bool TAttachTrackerParentE::Attach(int32_t index, TLocalEntity* child, int32_t key) {
  if (!owner || !child || !GetChildTracker(child) || !PointValid(index)) return false;
  TAttachPointState& state = states[static_cast<size_t>(index)];
  if (state.state == kStateAttached) return false;
  // Tested before the count rises, so the time is that of the first child and starts anew after
  // all have left.
  if (attachedCount == 0) firstAttachTime = GetWorldTime();
  // A point reserved for this child keeps the reservation's key. Any other
  // attachment (a free point, or one reserved for another child) records
  // this child and key, so that every detach path finds what it undoes: the
  // membership and the protection are this child's.
  if (state.state == kStateFree) ++takenCount;
  if (state.state == kStateFree || state.child.Get() != child) {
    state.child = child;
    state.requestKey = key;
  }
  state.state = kStateAttached;
  if (TKZEntityMemberList* members = owner->GetMemberList()) {
    AddEntityMember(members, child);
    owner->OnMembersChanged();
  }
  ++attachedCount;
  SetProtection(child, index, 1);
  SendEvent(child, kEventAttached, key, index, nullptr);
  // Comes last, when counts, membership and the child tracker are settled, because a script may
  // already detach the child again.
  RaiseScriptEvent(true, child, index);
  return true;
}

bool TAttachTrackerParentE::Detach(int32_t index, TLocalEntity* child, int32_t key, const TAttachDetachInfo* info) {
  if (!owner || states.empty() || !child || !GetChildTracker(child) || !PointValid(index)) return false;
  TAttachPointState& state = states[static_cast<size_t>(index)];
  if (state.state == kStateFree) {
    state.child = nullptr;
    return false;
  }
  // Only the child and request that hold the point may give it up: another
  // caller would change the counts and the holder's protection.
  if (state.child.Get() != child || state.requestKey != key) return false;
  if (state.state == kStateReserved) {
    // A reservation had no membership and no protection, so only the taken count goes down. The
    // attached branch undoes all that Attach did.
    --takenCount;
  } else {
    --takenCount;
    --attachedCount;
    RemoveEntityMember(child, owner);
    SetProtection(child, index, -1);
  }
  // The state may hold the last reference to the child, which is still needed for the event and
  // the script below.
  TERef keep(child);
  // The point is free before anyone is told, so a callback or a script can reserve it again at
  // once.
  state.state = kStateFree;
  state.child = nullptr;
  state.requestKey = -1;
  SendEvent(child, kEventDetached, key, index, info);
  RaiseScriptEvent(false, child, index);
  return true;
}

// Frees a point whoever holds it, by using the holder's own child and key. low and high together
// form a time in microseconds during which the child may not attach again. Returns -1 for a bad
// index and 0 otherwise.
int32_t TAttachTrackerParentE::DetachAttachPoint(int32_t index, const TAttachDetachInfo* info, uint32_t low,
                                                 int32_t high) {
  if (!PointValid(index)) return -1;
  TAttachPointState& state = states[static_cast<size_t>(index)];
  if (state.state == kStateFree) return 0;
  // Detach clears the state, and the child is used once more afterwards for the knock-off service.
  TERef keep(state.child);
  auto* child = static_cast<TLocalEntity*>(state.child.Get());
  // Joins the halves as unsigned bits, so that a large low part does not spill its sign into the
  // high part: high 1 and low 0 is 4294967296.
  const int64_t extension = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
  if (extension > 0)
    if (TAttachTrackerChildE* tracker = GetChildTracker(child)) tracker->ExtendDeadline(low, high);
  Detach(index, child, state.requestKey, info);
  if (info && info->knockOff && child && child->IsKindOf(kMinionClassId) && gMinionServices.knockedOff)
    gMinionServices.knockedOff(child);
  return 0;
}

void TAttachTrackerParentE::ForEachAttachPoint(int32_t type, const TAttachDetachInfo* info, uint32_t low,
                                               int32_t high) {
  if (states.empty() || points.GetCount() == 0) return;
  // Both counts are read again on every pass, because a detach runs scripts that may bind the
  // tracker anew.
  for (int32_t i = 0; i < points.GetCount() && i < static_cast<int32_t>(states.size()); ++i) {
    const TAttachPoint* point = points.GetPoint(i);
    if (IsAnyAttachPointType(type) || (point && point->type == type)) DetachAttachPoint(i, info, low, high);
  }
}

void TAttachTrackerParentE::HateAttachPoint(int32_t index) {
  if (!PointValid(index)) return;
  float& hate = states[static_cast<size_t>(index)].hateTime;
  // Each further failure adds less: starting from nothing the values are 5, then 6, then about
  // 6.83. The cap below cuts them, with the default maximum of 3 already at the first failure. The
  // separate case for 0 avoids dividing by it.
  hate = hate == 0.0f ? 5.0f : hate + 5.0f / hate;
  const float maximum = resource ? resource->hateTimeMaximum : 3.0f;
  if (hate > maximum) hate = maximum;
}

// Counts the points whose prop matches the type, whatever their state: free and reserved ones are
// included.
int32_t TAttachTrackerParentE::CountAttached(int32_t type) const {
  int32_t n = 0;
  for (int32_t i = 0; i < points.GetCount(); ++i) {
    const TATRAttachPointProp* prop = resource ? resource->GetAttachPointProp(i) : nullptr;
    if (prop && prop->MatchesType(type)) ++n;
  }
  return n;
}

bool TAttachTrackerParentE::IsAnyTakenByType(int32_t type) const {
  if (takenCount == 0) return false;
  // 254 asks for any taken point, disabled ones included. -2 also means any type, but leaves out
  // disabled points and those of type -1.
  if (type == 254) return true;
  for (int32_t i = 0; i < static_cast<int32_t>(states.size()); ++i) {
    if (states[static_cast<size_t>(i)].state == kStateFree) continue;
    const TATRAttachPointProp* prop = resource ? resource->GetAttachPointProp(i) : nullptr;
    if (prop && prop->type != kAttachPointDisabled && prop->type != -1 && (type == -2 || prop->type == type))
      return true;
  }
  return false;
}

// Unlike IsAnyTakenByType this looks at attached points only; a reservation does not count.
bool TAttachTrackerParentE::HasAttachedOfType(int32_t type) const {
  if (attachedCount == 0) return false;
  if (IsAnyAttachPointType(type)) return true;
  for (int32_t i = 0; i < static_cast<int32_t>(states.size()); ++i) {
    if (states[static_cast<size_t>(i)].state != kStateAttached) continue;
    const TATRAttachPointProp* prop = resource ? resource->GetAttachPointProp(i) : nullptr;
    if (prop && prop->MatchesType(type)) return true;
  }
  return false;
}

bool TAttachTrackerParentE::IsAttached(const TKZEntity* child) const {
  for (const TAttachPointState& state : states)
    if (state.state != kStateFree && state.child.Get() == child) return state.state == kStateAttached;
  return false;
}

int32_t TAttachTrackerParentE::SetupVolumeInstances() {
  volumeInstances.clear();
  if (!resource) return -1;
  const TAttachTrackerVolumeListR& list = resource->volumes.volumes;
  for (int32_t v = 0; v < list.GetCount(); ++v) {
    const TAttachTrackerVolumeR* volume = list.GetVolume(v);
    TAttachVolumeInstance instance;
    if (volume && volume->hookUp.mode == 1) {
      instance.hookUpIndex = resource->props.FindByName(volume->hookUp.pointName.CStr());
      // Fails instead of skipping the volume, because instances and volumes are matched by index
      // and a gap would shift all that follow.
      if (instance.hookUpIndex < 0) return -1;
    } else if (!volume || volume->hookUp.mode != 0) {
      return -1;
    }
    volumeInstances.push_back(instance);
  }
  return 0;
}

int32_t TAttachTrackerParentE::PlaceVolumeInstances(const TAttachPlacement* placement) {
  if (!placement) return -1;
  return PlaceAllVolumeInstances(OwnerPlacement(*placement), placement->scale);
}

// Stops at the first volume that fails; those after it keep the placement they had.
int32_t TAttachTrackerParentE::PlaceAllVolumeInstances(const TREPositionRotation& ownerPlacement, float scale) {
  for (int32_t i = 0; i < GetVolumeInstanceCount(); ++i) {
    const int32_t result = PlaceVolumeInstance(i, ownerPlacement, scale);
    if (result < 0) return result;
  }
  return 0;
}

int32_t TAttachTrackerParentE::PlaceVolumeInstance(int32_t index, const TREPositionRotation& ownerPlacement,
                                                   float scale) {
  if (index < 0 || index >= GetVolumeInstanceCount() || !resource) return -1;
  const TAttachTrackerVolumeR* volume = resource->volumes.volumes.GetVolume(index);
  if (!volume) return -1;
  TAttachVolumeInstance& instance = volumeInstances[static_cast<size_t>(index)];
  TREPositionRotation source = ownerPlacement;
  // An index of 0 or more was resolved from the point's name in SetupVolumeInstances. -1 means the
  // volume follows the owner.
  if (instance.hookUpIndex >= 0) {
    const TAttachPoint* point = points.GetPoint(instance.hookUpIndex);
    if (!point) return -1;
    GetAttachPointPose(*point, &source);
  }
  BuildVolumeInstance(source, *volume, scale, &instance);
  return 0;
}

// Places only the volumes linked to the point through its prop. A point without a prop gives -1.
int32_t TAttachTrackerParentE::PlaceVolumesOfPoint(const TAttachPlacement* placement, int32_t pointIndex) {
  const TATRAttachPointProp* prop = resource ? resource->GetAttachPointProp(pointIndex) : nullptr;
  if (!placement || !prop) return -1;
  const TREPositionRotation ownerPlacement = OwnerPlacement(*placement);
  for (int32_t k = 0; k < prop->linkedVolumes.GetCount(); ++k) {
    const int32_t result = PlaceVolumeInstance(prop->linkedVolumes.GetAt(k), ownerPlacement, placement->scale);
    if (result < 0) return result;
  }
  return 0;
}

// Direction should have length 1, as the dot product is compared with a cosine.
bool TAttachTrackerParentE::AnyVolumeFacing(const TEVector3& direction) const {
  for (const TAttachVolumeInstance& instance : volumeInstances)
    if (Dot(direction, instance.direction) >= instance.cosHalfRange) return true;
  return false;
}

// Picks at random among the volumes whose weak spot covers the direction. If none does, it takes
// the one that misses by the smallest angle. -1 comes back only when there are no volumes.
int32_t TAttachTrackerParentE::PickVolumeFacing(const TEVector3& direction) const {
  const int32_t n = GetVolumeInstanceCount();
  if (n == 0) return -1;
  std::vector<int32_t> facing;
  for (int32_t i = 0; i < n; ++i) {
    const TAttachVolumeInstance& instance = volumeInstances[static_cast<size_t>(i)];
    if (Dot(direction, instance.direction) >= instance.cosHalfRange) facing.push_back(i);
  }
  if (!facing.empty()) {
    float k = static_cast<float>(RandomInt()) / 2147483648.0f;
    k = k < 0.0f ? 0.0f : k > 1.0f ? 1.0f : k;
    const int32_t count = static_cast<int32_t>(facing.size());
    int32_t at = static_cast<int32_t>(k * static_cast<float>(count));
    // The largest random number rounds up to 2147483648 as a float, which makes k exactly 1 and,
    // with three volumes, the index 3; this brings it back to 2.
    if (at > count - 1) at = count - 1;
    return facing[static_cast<size_t>(at)];
  }
  int32_t best = -1;
  float bestExcess = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const TAttachVolumeInstance& instance = volumeInstances[static_cast<size_t>(i)];
    // How far the direction lies outside the weak spot: 80 degrees away with a range of 60 is 50
    // outside and beats 100 degrees away with a range of 90, which is 55 outside.
    const float excess = ClampedAcos(Dot(direction, instance.direction)) - instance.range * 0.5f;
    if (best < 0 || excess < bestExcess) {
      best = i;
      bestExcess = excess;
    }
  }
  return best;
}

bool TAttachTrackerParentE::HasVolumeFacing(const TEVector3* direction) {
  if (!direction) return false;
  // Asks with type 254, so a lock refuses here unless the tracker lets that type ignore locks.
  if (lockCount > 0 && !IgnoresLock(254)) return false;
  return AnyVolumeFacing(*direction);
}

const TAttachVolumeInstance* TAttachTrackerParentE::GetVolumeInstance(int32_t index) const {
  return index >= 0 && index < GetVolumeInstanceCount() ? &volumeInstances[static_cast<size_t>(index)] : nullptr;
}

// ---------------------------------------------------------------------------
// The child side

int64_t TAttachTrackerChildE::GetWorldTime() const { return WorldTimeOf(entity); }

// 2 is attached, 1 has requests open, 0 is idle. Being attached wins over further open requests.
// Call it after every change to the parent or the list.
void TAttachTrackerChildE::UpdateState() {
  if (parent.Get() && pointIndex >= 0)
    state = 2;
  else
    state = requests.GetCount() > 0 ? 1 : 0;
}

int32_t TAttachTrackerChildE::RequestAttach(int32_t type, int32_t strategy, TLocalEntity* target,
                                            const uint8_t* bypass, const TAttachReserveOptions* options,
                                            const int32_t* requested) {
  TAttachTrackerParentE* tracker = GetParentTracker(target);
  if (!tracker) return -1;
  // The deadline holds back requests of type 0 only; other types may be asked for at any time.
  if (type == 0 && !IsDeadlinePassed()) return -1;
  // Drawn before the reservation, since the reserved event stores the request under it while
  // ReserveAttachPoint is still running. The caller gets this key and not the point's index.
  const int32_t key = NextRequestKey();
  return tracker->ReserveAttachPoint(type, strategy, entity, key, bypass, options, requested) != -1 ? key : -1;
}

int32_t TAttachTrackerChildE::NextRequestKey() {
  for (;;) {
    ++lastKey;
    // -1 means no key, so it is left out, and keys of open requests are passed over in case the
    // counter has come round again.
    if (lastKey == -1) continue;
    if (!FindRequest(lastKey)) return lastKey;
  }
}

TATCELockInfo* TAttachTrackerChildE::FindRequest(int32_t key) const {
  if (key == -1) return nullptr;
  for (int32_t i = 0; i < requests.GetCount(); ++i)
    if (TATCELockInfo* info = requests.GetInfo(i); info && info->key == key) return info;
  return nullptr;
}

void TAttachTrackerChildE::AddRequest(TLocalEntity* parentEntity, int32_t key, int32_t index) {
  auto* info = new TATCELockInfo;
  info->parent = parentEntity;
  info->key = key;
  info->pointIndex = index;
  requests.Add(info);
  // The request is handed over to the list, so the reference from its creation is given up.
  info->Release();
}

void TAttachTrackerChildE::RemoveRequest(int32_t key) {
  if (TATCELockInfo* info = FindRequest(key)) requests.Remove(info);
}

// Brings the child's records in line with what the parent has done. Reserving adds a request,
// attaching records the current parent and point, and detaching removes the request and then tells
// its callback. The request stays in the list while attached, since Detach looks it up by key.
void TAttachTrackerChildE::OnParentEvent(int32_t event, TLocalEntity* parentEntity, int32_t key, int32_t index,
                                         TAttachPoint*, const TAttachDetachInfo* info) {
  if (event == TAttachTrackerParentE::kEventReserved) {
    AddRequest(parentEntity, key, index);
    UpdateState();
  } else if (event == TAttachTrackerParentE::kEventAttached) {
    parent = parentEntity;
    pointIndex = index;
    attachedKey = key;
    UpdateState();
  } else if (event == TAttachTrackerParentE::kEventDetached) {
    TATCELockInfo* request = FindRequest(key);
    if (!request) return;
    // Removing the request drops its reference, and the callback still needs the parent.
    TERef parentKeep(request->parent);
    // A child can hold several requests. Only the one it is attached by clears the attachment;
    // giving up another leaves it as it is.
    if (request->parent.Get() == parent.Get() && request->pointIndex == pointIndex) {
      parent = nullptr;
      pointIndex = -1;
      attachedKey = -1;
    }
    // Copied out before RemoveRequest, after which the request may be gone.
    const TAttachDetachCallback callback = request->callback;
    void* data = request->callbackData;
    RemoveRequest(key);
    UpdateState();
    if (callback) {
      // Callers that give no details, such as the child's own Detach, still hand the callback a
      // valid record. It lives only for the length of the call.
      const TAttachDetachInfo fallback = {0, 0, 1};
      callback(GetParentTracker(static_cast<TKZEntity*>(parentKeep.Get())), this, key, info ? info : &fallback,
               data);
    }
  }
}

int32_t TAttachTrackerChildE::MoveToAttachPoint(const TAttachPoint* point) {
  if (!entity || !point) return -1;
  TKZTransform transform;
  transform.position = point->position;
  transform.rotation = point->rotation;
  // Written in world space, so the child lands exactly on the point whatever it stood on before.
  entity->SetWorldTransform(transform, true);
  return 0;
}

// Turns an earlier reservation into an attachment. With detachCurrentFirst the old attachment is
// given up before the new request is looked up, so a failure after that leaves the child attached
// to nothing.
bool TAttachTrackerChildE::AttachRequest(int32_t key, bool detachCurrentFirst) {
  if (state == 2) {
    if (!detachCurrentFirst) return false;
    Detach(attachedKey);
  }
  TATCELockInfo* request = FindRequest(key);
  if (!request) return false;
  auto* parentEntity = static_cast<TLocalEntity*>(request->parent.Get());
  TAttachTrackerParentE* tracker = GetParentTracker(parentEntity);
  if (!tracker) return false;
  // The parent's answer is the answer: a refused attach is no success.
  return tracker->Attach(request->pointIndex, entity, key);
}

bool TAttachTrackerChildE::Detach(int32_t key) {
  TATCELockInfo* request = FindRequest(key);
  if (!request) return false;
  const bool current = request->parent.Get() == parent.Get() && request->pointIndex == pointIndex;
  // Detaching comes back through OnParentEvent, which clears the parent and removes the request.
  // This reference keeps the parent alive until the call returns.
  TERef parentKeep(current ? parent : request->parent);
  TAttachTrackerParentE* tracker = GetParentTracker(static_cast<TKZEntity*>(parentKeep.Get()));
  if (!tracker) return false;
  return tracker->Detach(request->pointIndex, entity, key, nullptr);
}

// Gives back every request, the last one first, attached or merely reserved.
void TAttachTrackerChildE::DetachAll() {
  int32_t n = requests.GetCount();
  while (n > 0) {
    Detach(requests.GetInfo(n - 1)->key);
    // A request that cannot be detached, for instance because its parent has no tracker any more,
    // leaves the count as it was; without this the loop would not end.
    if (requests.GetCount() >= n) break;
    n = requests.GetCount();
  }
}

bool TAttachTrackerChildE::CanAttachTo(TLocalEntity* target, const uint8_t* bypass) {
  TAttachTrackerParentE* tracker = GetParentTracker(target);
  if (!tracker || !IsDeadlinePassed()) return false;
  // Asks for type 0, the type the deadline applies to, and reserves nothing.
  return tracker->CanReserve(entity, 0, bypass);
}

bool TAttachTrackerChildE::IsDeadlinePassed() const { return GetWorldTime() >= deadline; }

void TAttachTrackerChildE::ExtendDeadline(uint32_t low, int32_t high) {
  const int64_t duration = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
  const int64_t candidate = GetWorldTime() + duration;
  // The deadline only moves later: at 10 seconds, 3 more give 13 and leave a deadline of 15 alone.
  if (candidate > deadline) deadline = candidate;
}

void TAttachTrackerChildE::SetDetachCallback(int32_t key, TAttachDetachCallback callback, void* data) {
  TATCELockInfo* request = FindRequest(key);
  // A null callback is ignored and does not remove the present one; ClearDetachCallback does that.
  if (!request || !callback) return;
  request->callback = callback;
  request->callbackData = data;
}

void TAttachTrackerChildE::ClearDetachCallback(int32_t key) {
  if (TATCELockInfo* request = FindRequest(key)) {
    request->callback = nullptr;
    request->callbackData = nullptr;
  }
}

bool TAttachTrackerChildE::HasRequestWithCallback(TAttachDetachCallback callback) const {
  if (!callback) return false;
  for (int32_t i = 0; i < requests.GetCount(); ++i)
    if (requests.GetInfo(i)->callback == callback) return true;
  return false;
}

// Finds the point behind a request and first brings the parent's points up to the present world
// time, so the caller gets no stale position. Null when the key or the parent's tracker is gone.
TAttachPoint* TAttachTrackerChildE::GetAttachPoint(int32_t key) {
  TATCELockInfo* request = FindRequest(key);
  TAttachTrackerParentE* tracker = request ? GetParentTracker(static_cast<TKZEntity*>(request->parent.Get())) : nullptr;
  if (!tracker) return nullptr;
  tracker->UpdateAttachPointsAt(GetWorldTime());
  return tracker->points.GetPoint(request->pointIndex);
}

// Reads settings only, so the points need no update here. The index is checked against the
// parent's present points, as the parent may have been bound anew since the request.
TATRAttachPointProp* TAttachTrackerChildE::GetAttachPointProp(int32_t key) {
  TATCELockInfo* request = FindRequest(key);
  TAttachTrackerParentE* tracker = request ? GetParentTracker(static_cast<TKZEntity*>(request->parent.Get())) : nullptr;
  if (!tracker || !tracker->resource || request->pointIndex >= tracker->points.GetCount()) return nullptr;
  return tracker->resource->GetAttachPointProp(request->pointIndex);
}

// Forgets the requests without telling the parents; DetachAll is what gives the points back. Keys
// start again from 0.
void TAttachTrackerChildE::Reset() {
  state = 0;
  parent = nullptr;
  pointIndex = -1;
  attachedKey = -1;
  deadline = 0;
  requests.SetCapacity(0);
  lastKey = -1;
}

void RegisterAttachTrackerClasses() {
  RegisterObjectClass<TATVolumeWeakSpotR>();
  RegisterObjectClass<TATDelayedUnlockInfo>();
  RegisterObjectClass<TATDelayedUnlockInfoList>();
  RegisterObjectClass<TATCELockInfo>();
  RegisterObjectClass<TATCELockInfoList>();
}

int32_t TLiveHostAttachTrackerParentE::ReserveAttachPoint(int32_t type, int32_t strategy, TLocalEntity* child,
                                                          int32_t key, const uint8_t* bypass,
                                                          const TAttachReserveOptions* options,
                                                          const int32_t* requested) {
  // A dead host takes no new reservations. Children that already hold a point are not touched by
  // this.
  if (!IsHostAlive()) return -1;
  return TAttachTrackerParentE::ReserveAttachPoint(type, strategy, child, key, bypass, options, requested);
}

bool TLiveHostAttachTrackerParentE::Attach(int32_t index, TLocalEntity* child, int32_t key) {
  const bool attached = TAttachTrackerParentE::Attach(index, child, key);
  if (attached)
    if (TKZEntity* host = GetHost()) host->ScheduleNow();
  return attached;
}
