// Footprint and collider settings: stored fields and editor properties.
#include "game/Characters/Resources/FootprintCollider.h"

#include <algorithm>
#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Resources/PropertyRules.h"
#include "render/Models/REModelResource.h"

namespace {

// Shared by the footprint's "Collider" and the collider's "Model" property, although the two
// members have different link types.
constexpr uint32_t kFootprintColliderPropertyTypeRenderLink = 0x410801;
constexpr uint32_t kPropertyTypeFootprintMode = 0x46430c;
constexpr uint32_t kPropertyTypeFriendlyMode = 0x46430b;
constexpr uint32_t kPropertyTypeEnabledMode = 0x466038;
constexpr uint32_t kPropertyTypeColliderMode = 0x46430d;
constexpr uint32_t kFootprintColliderPropertyTypeBone = 0x460079;
constexpr uint32_t kPropertyTypeAimMode = 0x466031;
constexpr uint32_t kPropertyTypeBoneType = 0x466030;

}  // namespace

void TCFootprintR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&collider, this, 29);
  // The defaults here repeat the member initialisers in the header. Change both together, or a new
  // record and one read without the field will differ.
  stream->SerializeFloatDefault(radius, 0.0f, 31);
  stream->SerializeIntDefault(enemyModifier, 1, 32);
  stream->SerializeIntDefault(friendlyModifier, 0, 33);
  // The enumeration travels as one byte.
  uint8_t friendlyByte = static_cast<uint8_t>(friendlyMode);
  // The local byte serves both directions: it carries the member out when writing and brings the
  // stored value in when reading. The member is assigned back either way, so a mode must fit in 0
  // to 255; 256 would come back as 0.
  stream->SerializeByteDefault(friendlyByte, 0, 34);
  friendlyMode = friendlyByte;
  stream->SerializeEnumDefault(&mode, 4, 0, 35);
  stream->SerializeEnumDefault(&enabledMode, 4, 0, 36);
  stream->SerializeFloatDefault(enabledUntilFade, 100.0f, 37);
}

void TCFootprintR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Mode", "", kPropertyTypeFootprintMode, &mode);
  answer.Member("Collider", "", kFootprintColliderPropertyTypeRenderLink, &collider);
  float radiusValue = 0.0f;
  // A radius below 0.4 counts as no radius, and the top is 100: 0.39 becomes 0, 0.4 stays and 250
  // becomes 100. The rule runs only on an edit, so a loaded radius keeps its stored value.
  if (charprops::FloatSet(answer, "Radius (Sphere)", "", &radius, &radiusValue))
    radius = radiusValue < 0.4f ? 0.0f : std::min(radiusValue, 100.0f);
  answer.IntInRange("Enemy Modifier", "", &enemyModifier, -5, 5);
  answer.IntInRange("Friendly Modifier", "", &friendlyModifier, -5, 5);
  answer.Enum("Friendly Mode", "", kPropertyTypeFriendlyMode, &friendlyMode);
  answer.Enum(
      "Enabled Mode",
      "When and how the foot-print will be enabled. Use this feature to prevent other entities to be able to "
      "move through the corpse of this character for example.",
      kPropertyTypeEnabledMode, &enabledMode);
  charprops::ClampedFloat(answer, "Enabled Until Death-Fade (%)",
                          "Only used when enabled mode is set to 'Until Death-fade %'.", &enabledUntilFade,
                          0.0f, 100.0f);
}

void TCDynamicColliderR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeVector3(offset, 20);
  stream->SerializeFloatDefault(radius, 0.0f, 21);
  stream->SerializeEmbedded(&bone, this, 22);
  stream->SerializeString(name, 23);
}

void TCDynamicColliderR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "", &name);
  answer.Vector3("Offset", "", &offset);
  answer.Float("Radius", "", &radius);
  answer.Member("Bone", "", kFootprintColliderPropertyTypeBone, &bone);
}

void TCCRRetrieveAimTarget::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEnumDefault(&mode, 4, 0, 40);
  stream->SerializeVector3(pivotOffset, 41);
  // The default is -1 and not 0, matching the member's initial value, so that a record without
  // this field keeps -1.
  stream->SerializeIntDefault(boneType, -1, 42);
}

void TCCRRetrieveAimTarget::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Mode", "How to construct aim targets.", kPropertyTypeAimMode, &mode);
  answer.Vector3("Pivot Offset", "The pivot offset (only used in certain modes).", &pivotOffset);
  answer.Enum("Bone Type", "The bone (only used in certain modes).", kPropertyTypeBoneType, &boneType);
}

void TCColliderR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEnumDefault(&mode, 4, 0, 30);
  stream->SerializeEmbedded(&model, this, 31);
  // Height and radius go straight into the members, past the two capsule setters. A stored radius
  // above half the height therefore survives loading, and code that uses the pair must cope with
  // it.
  stream->SerializeFloatDefault(height, 0.0f, 32);
  stream->SerializeFloatDefault(radius, 0.0f, 33);
  stream->SerializeEmbedded(&dynamicColliders, this, 34);
  // The target's owner pointer is not among its saved fields; the constructor of this class sets
  // it.
  stream->SerializeEmbedded(&aimTarget, this, 35);
}

void TCColliderR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Mode", "", kPropertyTypeColliderMode, &mode);
  answer.Member("Model", "", kFootprintColliderPropertyTypeRenderLink, &model);
  float v = 0.0f;
  // Each setter limits the new value by the other member's current value, so the order of edits
  // matters. On a new record, where both are 0, a radius of 0.5 entered first becomes 0; with a
  // height of 2 entered first it stays 0.5.
  if (charprops::FloatSet(answer, "Capsule - Height", "", &height, &v)) SetCapsuleHeight(v);
  if (charprops::FloatSet(answer, "Capsule - Radius", "", &radius, &v)) SetCapsuleRadius(v);
  answer.Object("Retrieve Aim Target",
                "How to construct the target at which ranged projectiles will be aimed.", &aimTarget);
}

void TCFootprintR::ResolveLinks(TEObject* owner, TEResourceManager* manager) {
  // The link is attached for the owner passed in, not for this record.
  collider.Attach(owner, manager, nullptr);
}

void TCFootprintR::ReleaseLinks() { collider.Detach(); }

// GetHeightExtent reads the box through this link in mode 1 and answers false while the link
// yields no model.
void TCColliderR::ResolveLinks(TEObject* owner, TEResourceManager* manager) { model.Attach(owner, manager, nullptr); }

void TCColliderR::ReleaseLinks() { model.Detach(); }

// Only the upper bound is applied: with height 2, a value of 1.5 becomes 1, while a negative value
// passes unchanged.
void TCColliderR::SetCapsuleRadius(float value) { radius = std::min(value, height * 0.5f); }

void TCColliderR::SetCapsuleHeight(float value) { height = std::max(value, radius * 2.0f); }

bool TCColliderR::GetHeightExtent(float scale, float* out) {
  if (mode == 0) {
    // The capsule of GetCapsule without a transform: centre half the scaled
    // height up, then the half axis and the radius above it.
    const float halfAxis = std::max(0.001f, (height * 0.5f - radius) * scale);
    *out = height * scale * 0.5f + halfAxis + radius * scale;
    // With height 2, radius 0.5 and scale 1 the sum is 1 + 0.5 + 0.5 = 2. At radius 1 the half
    // axis would be 0, so its floor of 0.001 applies and the top is 2.001.
    return true;
  }
  if (mode != 1) return false;
  TEResource* target = model.GetResource();
  // The cast below is unchecked, so the kind must be tested first. A false return leaves the
  // output untouched.
  if (!target || !target->IsKindOf(TREModelResource::kClassId)) return false;
  const TREOrientedBox& box = static_cast<TREModelResource*>(target)->box;
  float reach = 0.0f;
  // Projects the turned box onto the y axis: the half extents, weighted by the size of each axis's
  // y part, add up to the half height. Axis y parts 0.6, -0.8 and 0 with extents 1, 2 and 3 give
  // 0.6 + 1.6 + 0 = 2.2. Taking both ends afterwards keeps the result the higher one even under a
  // negative scale.
  for (int32_t k = 0; k < 3; ++k) reach += std::fabs(box.axes[k].y) * box.extents[k];
  *out = std::max((box.centre.y - reach) * scale, (box.centre.y + reach) * scale);
  return true;
}

