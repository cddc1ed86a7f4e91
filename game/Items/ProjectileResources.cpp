/*
 * Stores, edits and links the settings of the projectile resources and creates the matching
 * projectile entities. SerializeFields reads or writes each field under a numeric id,
 * AccessProperty offers the fields by name and sends limited ones through a setter, and
 * ResolveLinks and ReleaseLinks attach and detach the resources they refer to. Derived classes
 * extend the base method of the same name and call it first, except when releasing, where the base
 * comes last. Reading from storage writes the fields directly and bypasses the setters, so the
 * Usable getters apply the lower limits again at the point of use.
 */
#include "game/Items/ProjectileResources.h"

#include <cmath>
#include <limits>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Values/ItemValues.h"
#include "game/Items/Item.h"
#include "game/Items/ProjectileKinds.h"
#include "render/Models/REModelResource.h"

namespace {

// The property type under which TProjectileR offers its effects list to the editor.
constexpr uint32_t kProjectileResourcesPropertyTypeEffectList = 0x46b00b;

// Fields without a read default: written whatever their value, and a reader
// that meets none leaves the field as it is.
void SerializeFloatKeep(TEStorageStream* stream, float& field, int32_t id) {
  // While reading, the field is its own default, so a missing value leaves it unchanged. While
  // writing, the default is NaN, which compares equal to nothing, so no value can be taken for the
  // default and left out.
  if (IsReadingStorage(stream))
    stream->SerializeFloatDefault(field, field, id);
  else
    stream->SerializeFloatDefault(field, std::numeric_limits<float>::quiet_NaN(), id);
}

void SerializeByteAlways(TEStorageStream* stream, uint8_t& field, int32_t id) {
  // A byte has no NaN, so the writer builds a default that differs from the field by flipping its
  // lowest bit: 1 is compared with 0, and 0 with 1.
  if (IsReadingStorage(stream))
    stream->SerializeByteDefault(field, field, id);
  else
    stream->SerializeByteDefault(field, static_cast<uint8_t>(field ^ 1u), id);
}

void SerializeVector3Keep(TEStorageStream* stream, TEVector3& field, int32_t id) {
  if (IsReadingStorage(stream)) {
    // The default is a copy because the field itself is the destination; a pointer to the field
    // would let the two change together.
    const TEVector3 kept = field;
    stream->SerializeVector3Default(field, &kept, id);
  } else {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TEVector3 never = {nan, nan, nan};
    stream->SerializeVector3Default(field, &never, id);
  }
}

// NaN fails the comparison and becomes 0, as do negative values.
float AtLeastZero(float value) { return value > 0.0f ? value : 0.0f; }

float Clamp(float value, float low, float high) {
  // Written as a negated comparison so that NaN also ends at low. With limits 0 and 100, -5 gives
  // 0, 150 gives 100 and NaN gives 0.
  if (!(value > low)) return low;
  return value > high ? high : value;
}

// A float property whose set goes through a rule.
template <class T>
void FloatRule(TEPropertyAnswer& answer, T* object, const char* name, const char* description, float* field,
               void (T::*set)(float)) {
  // A request for another property ends here. A get hands out the field as it is stored, while a
  // set goes through the member function, so the limit holds for edited values. Answered is called
  // only after the value was passed in one of the two directions.
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*field));
  else
    (object->*set)(FloatFromPropertyWord(answer.Word()));
  answer.Answered();
}

TEResourceManager* ManagerOf(TEResource* resource) {
  // A resource outside a library has no manager, so callers get null and pass it on to the link
  // calls.
  TELibrary* library = resource->GetLibrary();
  return library ? library->GetManager() : nullptr;
}

}  // namespace

// --- TProjectileDeflectionR -------------------------------------------------------

void TProjectileDeflectionR::SerializeFields(TEStorageStream* stream) {
  // The ids tie stored data to fields, so changing one makes existing data miss its field. Some of
  // them, such as 42 and 43, also occur in TProjectileR; this object is embedded there under id
  // 79, and its fields are written by this method and not among those of the owner.
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(maxDeflections, 0, 40);
  stream->SerializeFloatDefault(fadeDelay, 1.0f, 41);
  stream->SerializeFloatDefault(fadeDuration, 1.0f, 42);
  stream->SerializeEmbedded(&damagedFilter, this, 43);
  stream->SerializeEmbedded(&immuneFilter, this, 44);
  stream->SerializeByteDefault(alwaysDeflectFromBlocks, 1, 45);
  stream->SerializeFloatDefault(velocityLoss, 0.0f, 46);
  stream->SerializeEmbedded(&media, this, 47);
}

void TProjectileDeflectionR::SetMaxDeflections(int32_t value) {
  // Below 0 becomes 0, which the editor text describes as disabled, and above kMaxDeflections
  // becomes that limit.
  maxDeflections = value < 0 ? 0 : (value > kMaxDeflections ? kMaxDeflections : value);
}
void TProjectileDeflectionR::SetFadeDelay(float value) { fadeDelay = AtLeastZero(value); }
void TProjectileDeflectionR::SetFadeDuration(float value) { fadeDuration = AtLeastZero(value); }
// The loss is a percentage, so it is held from 0, no loss, to 100, all speed lost.
void TProjectileDeflectionR::SetVelocityLoss(float value) { velocityLoss = Clamp(value, 0.0f, 100.0f); }

void TProjectileDeflectionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // The base class gets the request first; the answer object below then offers the properties of
  // this class for the same request and value.
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The range given here is the one SetMaxDeflections applies, so a change to either has to be
  // made in both.
  answer.IntInRange("Max. Deflections Amount (>= 0)",
                    "The maximum amount of deflections that the projectile is allowed to perform (0 = disabled). By "
                    "setting a limit to the amount of deflections a projectile can do we can guarantee that the "
                    "projectile will at somepoint always de-spawn when it got wedged between 2 entities.",
                    &maxDeflections, 0, kMaxDeflections);
  FloatRule(answer, this, "Last Deflection Fade-out Start Delay (>= 0.0) (s)",
            "How long to wait after the last deflection before we should start to fade-out the projectile.",
            &fadeDelay, &TProjectileDeflectionR::SetFadeDelay);
  FloatRule(answer, this, "Last Deflection Fade-out Duration (>= 0.0) (s)",
            "How long it should take to fade-out the projectile after its last deflection (if any).", &fadeDuration,
            &TProjectileDeflectionR::SetFadeDuration);
  answer.Object("Deflect From Non-Immune Entities Filter",
                "Entity that pass this filter will always try to deflect the projectile if they are not immune (and "
                "thus took damage).",
                &damagedFilter);
  answer.Object("Deflect From Immune Entities Filter",
                "Entity that pass this filter will always try to deflect the projectile if they are immune.",
                &immuneFilter);
  answer.Bool("Always Deflect From Blocks When Immune",
              "This will specify if the projectile will always deflect from blocks when these are immune).",
              &alwaysDeflectFromBlocks);
  FloatRule(answer, this, "Velocity Loss Per Deflection (%)", "The amount of velocity that is lost upon deflection.",
            &velocityLoss, &TProjectileDeflectionR::SetVelocityLoss);
  answer.Member("Deflection Multimedia", "The deflection multimedia.", kPropertyTypeMultimedia, &media);
}

void TProjectileDeflectionR::ResolveLinks() {
  // Both filters drop their cached results, so that later checks do not rest on results from
  // before the links were resolved. TProjectileR::ResolveLinks calls this for its embedded
  // deflection.
  damagedFilter.ResetCache();
  immuneFilter.ResetCache();
}

// --- TProjectileR -----------------------------------------------------------------

void TProjectileR::SerializeFields(TEStorageStream* stream) {
  // The base fields go first, and the ids below keep their gaps. The number after each plain field
  // is its value when stored data has none, so a changed default also changes resources that were
  // saved without the field. The fields stored through the Keep and Always helpers have no such
  // default and keep what they held before reading.
  TLocalEntityResource::SerializeFields(stream);
  stream->SerializeEmbedded(&modelLink, this, 30);
  SerializeEnumKeep(stream, accuracy, 32);
  SerializeFloatKeep(stream, trailLengthFactor, 36);
  stream->SerializeFloatDefault(launchSpeed, 25.0f, 38);
  stream->SerializeByteDefault(gravity, 1, 39);
  stream->SerializeFloatDefault(colliderLength, 2.0f, 42);
  stream->SerializeFloatDefault(colliderRadius, 1.0f, 43);
  stream->SerializeFloatDefault(areaDamageRadius, 0.0f, 46);
  stream->SerializeEmbedded(&damage, this, 47);
  stream->SerializeByteDefault(alignWithMovement, 0, 48);
  stream->SerializeEmbedded(&transformToItem, this, 49);
  stream->SerializeEmbedded(&impactMedia, this, 50);
  stream->SerializeByteDefault(friendlyFire, 0, 51);
  stream->SerializeEmbedded(&trailMedia, this, 52);
  stream->SerializeEmbedded(&effects, this, 53);
  stream->SerializeFloatDefault(rangeMin, 0.0f, 54);
  stream->SerializeFloatDefault(rangeMax, 15.0f, 55);
  SerializeByteAlways(stream, dissolve, 56);
  SerializeByteAlways(stream, canCollapse, 57);
  stream->SerializeFloatDefault(impactThreshold, 0.1f, 58);
  stream->SerializeFloatDefault(modelOffset, 0.0f, 59);
  stream->SerializeFloatDefault(backScanDistance, 0.0f, 60);
  stream->SerializeFloatDefault(impactFadeDuration, 0.0f, 61);
  stream->SerializeFloatDefault(scale, 1.0f, 66);
  stream->SerializeFloatDefault(rangeModifier, 0.0f, 67);
  SerializeVector3Keep(stream, rotationAxis, 71);
  stream->SerializeByteDefault(transformUsesImpactPose, 1, 74);
  stream->SerializeByteDefault(stickToTarget, 0, 75);
  stream->SerializeFloatDefault(fadeOutDelay, 0.0f, 76);
  // The default is asked of a method instead of being a constant, so it has to give the same
  // answer when writing and reading; otherwise a value left out as the default would come back
  // different.
  stream->SerializeByteDefault(blockedByRangedImmune, GetDefaultBlockedByRangedImmune() ? 1 : 0, 77);
  stream->SerializeEmbedded(&specialEffects, this, 78);
  stream->SerializeEmbedded(&deflection, this, 79);
  stream->SerializeFloatDefault(transformSpawnYOffset, 0.0f, 80);
  stream->SerializeByteDefault(transformSnapToNode, 0, 81);
}

// A smaller value is raised to kMinColliderSize. This covers edited values only; sizes read from
// storage are checked by UsableColliderLength and UsableColliderRadius.
void TProjectileR::SetColliderLength(float value) { colliderLength = value < kMinColliderSize ? kMinColliderSize : value; }
void TProjectileR::SetColliderRadius(float value) { colliderRadius = value < kMinColliderSize ? kMinColliderSize : value; }
void TProjectileR::SetImpactThreshold(float value) {
  // A value equal to the minimum gives the same result on either side of the test, so the stored
  // threshold does not fall below kMinImpactThreshold.
  impactThreshold = value <= kMinImpactThreshold ? kMinImpactThreshold : value;
}
void TProjectileR::SetAreaDamageRadius(float value) { areaDamageRadius = AtLeastZero(value); }
void TProjectileR::SetBackScanDistance(float value) { backScanDistance = AtLeastZero(value); }
void TProjectileR::SetImpactFadeDuration(float value) { impactFadeDuration = AtLeastZero(value); }

// The editor's limits where the values are used: a pack value below them
// (or NaN) would make the capsule vanish or the impact search never end.
float TProjectileR::UsableColliderLength() const {
  // The comparison is false for NaN, so NaN takes the minimum just like a size that is too small.
  // The stored field itself is not changed.
  return colliderLength >= kMinColliderSize ? colliderLength : kMinColliderSize;
}
float TProjectileR::UsableColliderRadius() const {
  return colliderRadius >= kMinColliderSize ? colliderRadius : kMinColliderSize;
}
float TProjectileR::UsableImpactThreshold() const {
  // Infinity would pass the first test, so finiteness is checked as well. Both infinity and NaN
  // end at the minimum.
  return impactThreshold > kMinImpactThreshold && std::isfinite(impactThreshold) ? impactThreshold
                                                                                  : kMinImpactThreshold;
}

float TProjectileR::GetDamageTotal() const {
  float total = 0.0f;
  // The channels are added as they are, without a lower limit, so a negative channel reduces the
  // total: 20, 5 and -3 give 22.
  for (float amount : damage.channels) total += amount;
  return total;
}

void TProjectileR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // Base properties are answered first. Properties given as plain Float or Bool write straight to
  // the field, while those given through FloatRule pass their setter. A new field with a limit
  // therefore needs the second form, or the editor could store a value outside it.
  TLocalEntityResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Model", "", kPropertyTypeModelLink, &modelLink);
  answer.Bool("Align With Movement Direction", "", &alignWithMovement);
  answer.Enum("Accuracy", "", kPropertyTypeAccuracyLevel, &accuracy);
  answer.Float("Velocity", "", &launchSpeed);
  answer.Bool("Gravity", "", &gravity);
  // The sizes and the threshold use their setters because flight and impact code depend on values
  // above zero.
  FloatRule(answer, this, "Collider Length", "", &colliderLength, &TProjectileR::SetColliderLength);
  FloatRule(answer, this, "Collider Radius", "", &colliderRadius, &TProjectileR::SetColliderRadius);
  FloatRule(answer, this, "Impact Accuracy Threshold (m)", "", &impactThreshold, &TProjectileR::SetImpactThreshold);
  answer.Float("Trail Length Factor", "", &trailLengthFactor);
  FloatRule(answer, this, "Area Damage Radius (0.0f = disable)", "", &areaDamageRadius,
            &TProjectileR::SetAreaDamageRadius);
  answer.Object("Damage", "", &damage);
  answer.Bool("Friendly Fire", "", &friendlyFire);
  answer.Member("MM Trail", "", kPropertyTypeMultimedia, &trailMedia);
  answer.Member("MM Impact", "", kPropertyTypeMultimedia, &impactMedia);
  answer.Float("RangeMin", "", &rangeMin);
  answer.Float("RangeMax", "", &rangeMax);
  answer.Float("RangeModifier",
               "Makes the projectile naturally fire shorter (<0) or further (>0) then its intended target",
               &rangeModifier);
  answer.Bool("CanCollapse", "", &canCollapse);
  answer.Bool("Dissolve", "", &dissolve);
  answer.Member("MM Dissolve", "", kPropertyTypeMultimedia, &dissolveMedia);
  answer.Member("Transform-To Item", "", kPropertyTypeItemLink, &transformToItem);
  answer.Bool("TransformUseImpactPose",
              "Whether the item transformed into uses the projectile's impact position and rotation",
              &transformUsesImpactPose);
  answer.Float("Transform-To Item Spawn Y Offset (m)",
               "An optional Y offset that will be applied on the item when it is spawned. Use this on items that are "
               "'off-pivot' for example or to make the item sink a bit into the ground.",
               &transformSpawnYOffset);
  answer.Bool("Transform-To Item Snap To Closest Node",
              "When enabled the spawned item will be snapped to the closest node (if possible).",
              &transformSnapToNode);
  answer.Member("Effects", "", kProjectileResourcesPropertyTypeEffectList, &effects);
  answer.Float("Model Offset", "", &modelOffset);
  FloatRule(answer, this, "Initial Back Scan Distance", "", &backScanDistance, &TProjectileR::SetBackScanDistance);
  FloatRule(answer, this, "Fade-out Duration (on impact) (s)", "", &impactFadeDuration,
            &TProjectileR::SetImpactFadeDuration);
  answer.Float("Scale", "The original scale of the projectile", &scale);
  answer.Vector3("RotationSpeed", "Airborns rotation angular velocity", &rotationAxis);
  answer.Float("FadeOutDelay (s)", "The delay before a proectile begins fading away", &fadeOutDelay);
  answer.Bool("StickToTarget", "Whether the projectile sticks to the target when it hits it", &stickToTarget);
  answer.Bool("BlockedByRangedImmune", "Sets whether characters with Ranged Immunity can block this projectile",
              &blockedByRangedImmune);
  answer.Object("Special Effects", "Some very special effects.", &specialEffects);
  answer.Object("Deflection",
                "How to handle possible deflections of the projectile (against walls and shields for example).",
                &deflection);
}

HRESULT TProjectileR::ResolveLinks() {
  // The base result is kept and returned at the end, but the links below are attached even when it
  // reports a failure.
  const HRESULT result = TLocalEntityResource::ResolveLinks();
  TEResourceManager* manager = ManagerOf(this);
  modelLink.Attach(this, manager, nullptr);
  TEResource* target = modelLink.GetResource();
  // The kind is checked before the cast. A link that is unresolved or leads to another kind of
  // resource leaves model null, so users of the model have to allow for that.
  model = target && target->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(target) : nullptr;
  transformToItem.AttachById(this, manager);
  // The filters sit inside the embedded deflection, so they are reset from here as part of
  // resolving the projectile.
  deflection.ResolveLinks();
  return result;
}

HRESULT TProjectileR::ReleaseLinks() {
  modelLink.Detach();
  // model is a plain pointer to what the link resolved to. It is cleared together with the link so
  // that it cannot be used after the resource is gone.
  model = nullptr;
  transformToItem.Detach();
  return TLocalEntityResource::ReleaseLinks();
}

// --- TMassivePR -------------------------------------------------------------------

TMassivePR::TMassivePR() { InitBlockedDefault(); }

void TMassivePR::SerializeFields(TEStorageStream* stream) {
  // The ids of this class start at 100, clear of the base ids, which end at 81. A new base field
  // has to stay out of the range used here and in TSuctionPR.
  TProjectileR::SerializeFields(stream);
  SerializeByteAlways(stream, allowMultipleCollisions, 100);
  stream->SerializeEmbedded(&trailCamera, this, 101);
  stream->SerializeFloatDefault(frictionDamageReduction, 10.0f, 102);
  stream->SerializeFloatDefault(minScale, 0.0f, 103);
  stream->SerializeEmbedded(&rollingMedia, this, 104);
  stream->SerializeEmbedded(&damageLossMedia, this, 105);
  // TMassivePE falls back on the same 10 when it has no resource, so the two values belong
  // together.
  stream->SerializeFloatDefault(damageLossAmount, 10.0f, 106);
  stream->SerializeEmbedded(&stoppedMedia, this, 107);
  stream->SerializeEmbedded(&majorImpactDamage, this, 108);
  stream->SerializeEmbedded(&attachTracker, this, 109);
  stream->SerializeFloatDefault(elasticity, 0.0f, 110);
  stream->SerializeFloatDefault(majorImpactDriveBack, 0.0f, 111);
}

void TMassivePR::SetMajorImpactDriveBack(float value) { majorImpactDriveBack = AtLeastZero(value); }
// The upper limit is the scale at the moment of the call: with scale 1, a value of 1.5 becomes 1.
// TMassivePE::ChangeDamage interpolates from minScale up to scale, so a larger minimum would turn
// shrinking into growing. Lowering scale later does not adjust minScale, and a value below 0
// passes unchanged.
void TMassivePR::SetMinScale(float value) { minScale = value > scale ? scale : value; }

void TMassivePR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TProjectileR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Damage (MajorImpact)",
                "Damage inflicted when a multiple-collision projectile hits the ground or stops before hitting ground",
                &majorImpactDamage);
  FloatRule(answer, this, "Drive Back (MajorImpact)",
            "Stumble driveback inflicted when a multiple-collision projectile hits the ground or stops before "
            "hitting ground",
            &majorImpactDriveBack, &TMassivePR::SetMajorImpactDriveBack);
  answer.Bool("AllowMultipleCollisions", "Whether the projectile keeps moving after hitting objects",
              &allowMultipleCollisions);
  answer.Float("DamageLossAmount", "Amount of damage the projectile must lose before triggering its DamageLoss media",
               &damageLossAmount);
  answer.Float("FrictionDamageReduction (dmg/m)", "Damage lost per meter travelled on the ground (rolling)",
               &frictionDamageReduction);
  answer.Object("Trail camera parameters", "Parameters for the trail camera when this projectile is its target.",
                &trailCamera);
  FloatRule(answer, this, "ScaleMin", "The minimum scale a multi-collision projectile can be", &minScale,
            &TMassivePR::SetMinScale);
  // Stored without a limit. TMassivePE::LandInStep bounces only for values above 0, so 0 or less
  // means no bounce.
  answer.Float("Elasticity (>=0)", "How much force the projectile bounces with (0=None, 1=Full)", &elasticity);
  answer.Member("MM DamageLoss",
                "Media played each time a multi-collision projectile loses DamageLossAmount of damage from collisions "
                "or rolling",
                kPropertyTypeMultimedia, &damageLossMedia);
  answer.Member("MM Rolling", "", kPropertyTypeMultimedia, &rollingMedia);
  answer.Member("MM Stopped", "Media played when the projectile has stopped (is being removed)",
                kPropertyTypeMultimedia, &stoppedMedia);
}

void TMassivePR::Notify(TENotifyMessage* message) {
  TProjectileR::Notify(message);
  // The base sees the message first, including a null one. Only these two codes go on to read the
  // attach points from the model again; other messages leave the tracker as it is. The points are
  // extracted before their priorities are generated.
  if (!message || (message->code != 0x10001 && message->code != 0x20001)) return;
  attachTracker.ExtractAttachPoints(GetModel());
  attachTracker.GeneratePriorities();
}

HRESULT TMassivePR::ResolveLinks() {
  // The base call has to come first because it sets the model that the attach points are checked
  // against. A failure there is returned at once; otherwise the result of the check decides
  // whether resolving succeeded.
  const HRESULT result = TProjectileR::ResolveLinks();
  if (result < 0) return result;
  return attachTracker.Validate(GetName().GetCharacters(), GetModel());
}

// --- TSuctionPR -------------------------------------------------------------------

void TSuctionPR::SerializeFields(TEStorageStream* stream) {
  TProjectileR::SerializeFields(stream);
  // The array index is part of the id. The eight links #0 to #7 take 100 to 107, and the six hit
  // links take 108 to 113, directly before suctionDamage at 114. Neither array can grow in place
  // without running into the next ids, and reordering entries would attach stored links to other
  // slots.
  for (int32_t i = 0; i < kOnDestroyCount; ++i) stream->SerializeEmbedded(&onDestroy[i], this, 100 + i);
  for (int32_t i = 0; i < kOnHitCount; ++i) stream->SerializeEmbedded(&onHit[i], this, 108 + i);
  stream->SerializeFloatDefault(suctionDamage, 1.0f, 114);
  stream->SerializeFloatDefault(feedbackLeft, 0.5f, 115);
  stream->SerializeFloatDefault(feedbackRight, 0.5f, 116);
  stream->SerializeFloatDefault(feedbackDuration, 0.25f, 117);
  stream->SerializeEmbedded(&minionDamage, this, 118);
  stream->SerializeEmbedded(&avatarDamage, this, 119);
  stream->SerializeEmbedded(&otherCharacterDamage, this, 120);
  stream->SerializeFloatDefault(cloakingDelay, 1.0f, 121);
  stream->SerializeEmbedded(&damageObjectDamage, this, 122);
}

void TSuctionPR::SetSuctionDamage(float value) { suctionDamage = AtLeastZero(value); }
// Feedback strength runs from 0 to 1, so 1.4 becomes 1 and NaN becomes 0.
void TSuctionPR::SetFeedbackLeft(float value) { feedbackLeft = Clamp(value, 0.0f, 1.0f); }
void TSuctionPR::SetFeedbackRight(float value) { feedbackRight = Clamp(value, 0.0f, 1.0f); }
void TSuctionPR::SetFeedbackDuration(float value) { feedbackDuration = AtLeastZero(value); }
void TSuctionPR::SetCloakingDelay(float value) { cloakingDelay = AtLeastZero(value); }

void TSuctionPR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TProjectileR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The names are matched to onDestroy by index, so their order has to follow the array. Being
  // static, they are built once and stay valid after the call.
  static const char* const kDestroyNames[kOnDestroyCount] = {
      "On Destroy Suckable Prop #0", "On Destroy Suckable Prop #1", "On Destroy Suckable Prop #2",
      "On Destroy Suckable Prop #3", "On Destroy Suckable Prop #4", "On Destroy Suckable Prop #5",
      "On Destroy Suckable Prop #6", "On Destroy Suckable Prop #7"};
  for (int32_t i = 0; i < kOnDestroyCount; ++i)
    answer.Member(kDestroyNames[i],
                  "A suckable prop that will be spawned just before the projectile is destroyed (this suckable prop "
                  "will be sucked back into the vacuum gun).",
                  kPropertyTypeItemLink, &onDestroy[i]);
  // The order follows the kinds 1 to 6 that TSuctionPE::PropKindOf gives, one place lower: kind 3,
  // a green minion, reads entry 2 and so onHit[2].
  static const char* const kHitNames[kOnHitCount][2] = {
      {"On Hit Brown Minion Suckable Prop",
       "A suckable prop that will be spawned when a brown minion is hit (this suckable prop will be sucked back into "
       "the vacuum gun)."},
      {"On Hit Red Minion Suckable Prop",
       "A suckable prop that will be spawned when a red minion is hit (this suckable prop will be sucked back into "
       "the vacuum gun)."},
      {"On Hit Green Minion Suckable Prop",
       "A suckable prop that will be spawned when a green minion is hit (this suckable prop will be sucked back into "
       "the vacuum gun)."},
      {"On Hit Blue Minion Suckable Prop",
       "A suckable prop that will be spawned when a blue minion is hit (this suckable prop will be sucked back into "
       "the vacuum gun)."},
      {"On Hit Avatar Suckable Prop",
       "A suckable prop that will be spawned when an avatar is hit (this suckable prop will be sucked back into the "
       "vacuum gun)."},
      {"On Hit Other Character Suckable Prop",
       "A suckable prop that will be spawned when an other character is hit (this suckable prop will be sucked back "
       "into the vacuum gun)."}};
  for (int32_t i = 0; i < kOnHitCount; ++i)
    answer.Member(kHitNames[i][0], kHitNames[i][1], kPropertyTypeItemLink, &onHit[i]);
  FloatRule(answer, this, "Suction Damage (>= 0.0)", "The amount of 'suction damage points' to inflict on impact.",
            &suctionDamage, &TSuctionPR::SetSuctionDamage);
  FloatRule(answer, this, "Force Feed-back Strenght Left [0.0 .. 1.0]", "The force feed-back strength left.",
            &feedbackLeft, &TSuctionPR::SetFeedbackLeft);
  FloatRule(answer, this, "Force Feed-back Strength Right [0.0 .. 1.0]", "The force feed-back strength right.",
            &feedbackRight, &TSuctionPR::SetFeedbackRight);
  FloatRule(answer, this, "Force Feed-back Duration (>= 0.0) (s)", "The force feed-back strength duration.",
            &feedbackDuration, &TSuctionPR::SetFeedbackDuration);
  answer.Object("Minion Impact Damage", "The damage that should be inflicted to a minion on impact.", &minionDamage);
  answer.Object("Avatar Impact Damage", "The damage that should be inflicted to an avatar on impact.", &avatarDamage);
  answer.Object("Other Character Impact Damage",
                "The damage that should be inflicted to an other character on impact.", &otherCharacterDamage);
  answer.Object("Damage Object Impact Damage", "The damage that should be inflicted to a damage object on impact.",
                &damageObjectDamage);
  FloatRule(answer, this, "Forced Cloaking Delay (>= 0.0) (s)",
            "How long a character will not be allowed to cloak when hit by the projectile.", &cloakingDelay,
            &TSuctionPR::SetCloakingDelay);
}

HRESULT TSuctionPR::ResolveLinks() {
  // A failed base call ends resolving before a prop link is touched, and its error code is
  // returned.
  HRESULT result = TProjectileR::ResolveLinks();
  if (result < 0) return result;
  TEResourceManager* manager = ManagerOf(this);
  for (TSuckablePropOLinkR& link : onDestroy) {
    // The on-destroy links are attached in order, and the first failure ends the method with its
    // code.
    result = link.AttachById(this, manager);
    if (result < 0) return result;
  }
  // The results of the hit links are not checked, so one without a target does not fail the
  // resource. TSuctionPE::SpawnSuckableProp spawns nothing when the chosen link gives no prop.
  for (TSuckablePropOLinkR& link : onHit) link.AttachById(this, manager);
  return 0;
}

HRESULT TSuctionPR::ReleaseLinks() {
  // Links are released in the order in which they were attached, and the base links last. An error
  // from an on-destroy link is returned at once, before the hit links and the base are reached.
  for (TSuckablePropOLinkR& link : onDestroy) {
    const HRESULT result = link.Detach();
    if (result < 0) return result;
  }
  for (TSuckablePropOLinkR& link : onHit) link.Detach();
  return TProjectileR::ReleaseLinks();
}

const TSuctionHitValues* TSuctionPR::GetSuctionHitValues() const {
  // The values are copied in the order of the struct's members, so both lists have to change
  // together. The caller gets a pointer to a member of this resource: it stays valid only as long
  // as the resource does, and each call fills the same struct again from the current settings.
  hitValues_ = {suctionDamage, feedbackLeft, feedbackRight, feedbackDuration, cloakingDelay};
  return &hitValues_;
}

// --- Factories ----------------------------------------------------------------------

namespace {

template <class T>
HRESULT MakeProjectile(TERef& out) {
  // The new object brings a reference of its own and made adds another. Release gives up the
  // first, so the entity lives only through TERef holders; without it the entity would never be
  // freed. Release must not come before made holds the object. out then shares it beyond the end
  // of the function.
  TERef made(new T);
  made.Get()->Release();
  out = made;
  return 0;
}

}  // namespace

// Each resource class overrides this to create its own entity class, so spawning through a base
// pointer still gives the right behaviour. A new kind of projectile needs its own override, or it
// would get the entity of its base class.
HRESULT TProjectileR::CreateEntity(TERef& out) { return MakeProjectile<TProjectileE>(out); }
HRESULT TArrowPR::CreateEntity(TERef& out) { return MakeProjectile<TArrowPE>(out); }
HRESULT TLurePR::CreateEntity(TERef& out) { return MakeProjectile<TLurePE>(out); }
HRESULT TCorruptPR::CreateEntity(TERef& out) { return MakeProjectile<TCorruptPE>(out); }
// TMassivePE looks for a TMassivePR as its resource and falls back on fixed values when it finds
// another kind, so these two classes belong together.
HRESULT TMassivePR::CreateEntity(TERef& out) { return MakeProjectile<TMassivePE>(out); }
HRESULT TSuctionPR::CreateEntity(TERef& out) { return MakeProjectile<TSuctionPE>(out); }
