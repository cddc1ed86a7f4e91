/*
 * Turns stored light settings into a point light in the scene's octree. The settings start in the
 * resource, are copied to the entity when it spawns, and pass through the view to the image, where
 * ApplyLight converts colour, radius and position. Two states decide whether the light is in the
 * octree: lightEnabled says whether it should be, inserted whether it is. Enable and disable
 * commands act on the octree directly, and UpdateFrame drives the flicker from the frame's time.
 */
#include "game/Objects/Markers/PointLights.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/World/KZScene.h"

namespace {

constexpr int32_t kResourceLightField = 70;
constexpr int32_t kEntityLightField = 3080;
constexpr int32_t kUseDefaultsField = 3081;
constexpr uint32_t kPropertyTypeEffect = 0x410805;
constexpr uint32_t kPropertyTypeMode = 0x410802;
constexpr uint32_t kPropertyTypeModelLink = 0x410801;

// The radius, capped at 31 on its set.
void LightRadiusProperty(TEPropertyAnswer& answer, TPointLightData& light) {
  // Declare turns away requests for other properties. The set goes through SetRadius instead of
  // writing the field, which is what applies the cap.
  if (!answer.Declare("Radius", "", kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(light.radius));
  else
    light.SetRadius(FloatFromPropertyWord(answer.Word()));
  answer.Answered();
}

bool IsFinitePosition(const TEVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// --- Settings -------------------------------------------------------------------------------

void TPointLightData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEnum(&effectType, 4, 3020);
  stream->SerializeFloat(effectSpeed, 3021);
  stream->SerializeFloat(effectValue, 3022);
  stream->SerializeEnum(&mode, 4, 3023);
  stream->SerializeUInt(colour, 3024);
  stream->SerializeVector3(offset, 3025);
  stream->SerializeByte(global, 3026);
  stream->SerializeFloat(radius, 3027);
}

// Copies the settings one by one and leaves the rest of the object alone. Resource, entity and
// view all hand the light on through here, so a setting missing from the list would stop at the
// first copy.
void TPointLightData::CopyValues(const TPointLightData& other) {
  effectType = other.effectType;
  effectSpeed = other.effectSpeed;
  effectValue = other.effectValue;
  mode = other.mode;
  radius = other.radius;
  colour = other.colour;
  offset = other.offset;
  global = other.global;
}

// A value of 40 becomes 31 and 12 stays 12. Low values pass, as does one that is not a number;
// ApplyLight raises those to the least range.
void TPointLightData::SetRadius(float value) { radius = value > kMaximumRadius ? kMaximumRadius : value; }

// --- Resource -------------------------------------------------------------------------------

void TPointLightR::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectR::SerializeFields(stream);
  stream->SerializeEmbedded(&light, this, kResourceLightField);
}

void TPointLightR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Enum("Mode", "", kPropertyTypeMode, &light.mode);
  answer.Color("Color", "", &light.colour);
  LightRadiusProperty(answer, light);
  answer.Enum("Effect Type", "", kPropertyTypeEffect, &light.effectType);
  answer.Float("Effect Value", "", &light.effectValue);
  answer.Float("Effect Speed [sec]", "", &light.effectSpeed);
  answer.Float("OffsetX", "", &light.offset.x);
  answer.Float("OffsetY", "", &light.offset.y);
  answer.Float("OffsetZ", "", &light.offset.z);
  answer.Member("Model", "", kPropertyTypeModelLink, &modelLink);
}

HRESULT TPointLightR::CreateEntity(TERef& out) {
  TECreateObject<TPointLightE>(out);
  return out ? S_OK : E_FAIL;
}

// --- Entity ---------------------------------------------------------------------------------

void TPointLightE::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectE::SerializeFields(stream);
  stream->SerializeEmbedded(&light, this, kEntityLightField);
  stream->SerializeBool(useResourceDefaults, kUseDefaultsField);
}

void TPointLightE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Mode", "", kPropertyTypeMode, &light.mode);
  answer.Color("Color", "", &light.colour);
  LightRadiusProperty(answer, light);
  answer.Enum("Effect Type", "", kPropertyTypeEffect, &light.effectType);
  answer.Float("Effect Speed", "", &light.effectSpeed);
  answer.Float("Effect Value", "", &light.effectValue);
  answer.Float("OffsetY", "", &light.offset.y);
  answer.Bool("Global", "", &light.global);
  answer.Bool("Use Resource Defaults", "", &useResourceDefaults);
  // A get ends here. For a set, the next loop clears useResourceDefaults, since otherwise
  // MarkInitialised would write the resource's settings over the edited ones.
  if (!answer.IsSet()) return;
  // The instance's own values from now on.
  for (const char* name : {"Radius", "Effect Type", "Effect Speed", "Effect Value", "OffsetY", "Global"})
    if (answer.IsSetOf(name)) useResourceDefaults = false;
  // "Use Resource Defaults" is not in this list because setting it changes no light value by
  // itself.
  for (const char* name : {"Mode", "Color", "Radius", "Effect Type", "Effect Speed", "Effect Value", "OffsetY", "Global"})
    if (answer.IsSetOf(name)) QueueEntityView();
}

void TPointLightE::CreateView(TERef& out) { TECreateObject<TPointLightV>(out); }

void TPointLightE::TakeResourceSettings() {
  if (resource && resource->IsKindOf(TPointLightR::kClassId))
    light.CopyValues(static_cast<TPointLightR*>(resource)->light);
}

void TPointLightE::OnSpawned() {
  TMarkerObjectE::OnSpawned();
  TakeResourceSettings();
}

void TPointLightE::Activate(TKZWorld* world) {
  // Set ahead of the base call, so a transform change during activation already queues the view.
  active = 1;
  QueueEntityView();
  TMarkerObjectE::Activate(world);
}

void TPointLightE::Deactivate() {
  active = 0;
  TMarkerObjectE::Deactivate();
}

void TPointLightE::MarkInitialised() {
  TMarkerObjectE::MarkInitialised();
  // With the flag on, the resource's settings replace those read from the stream. OnSpawned takes
  // them whatever the flag says.
  if (useResourceDefaults) TakeResourceSettings();
}

void TPointLightE::OnTransformChanged() {
  TMarkerObjectE::OnTransformChanged();
  // A move before activation needs no refresh of its own, as Activate queues the view anyway.
  if (active) QueueEntityView();
}

void TPointLightE::OnEnabled() {
  TMarkerObjectE::OnEnabled();
  SendImageCommand(kCommandInsert, nullptr, 0);
}

void TPointLightE::OnDisabled() {
  TMarkerObjectE::OnDisabled();
  SendImageCommand(kCommandRemove, nullptr, 0);
}

// --- View -----------------------------------------------------------------------------------

void TPointLightV::CreateImage(TERef& out) { TECreateObject<TPointLightI>(out); }

void TPointLightV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TMarkerObjectV::CopyFromEntity(refresh, entity);
  if (entity && entity->IsKindOf(TPointLightE::kClassId)) light.CopyValues(static_cast<TPointLightE*>(entity)->light);
}

void TPointLightV::ApplyToImage(int32_t update, TKZImage* image) {
  TMarkerObjectV::ApplyToImage(update, image);
  // Other update values leave the light as it is, though the base class has still handled them.
  if ((update == 0 || update == 1) && image && image->IsKindOf(TPointLightI::kClassId))
    static_cast<TPointLightI*>(image)->ApplyLight(enabled != 0, light);
}

// --- Image ----------------------------------------------------------------------------------

TPointLightI::TPointLightI() { light.entry.kind = kOctreeEntryImageLight; }

// Without a scene nothing is inserted, and EnterScene tries again. A light that already has an
// octree node is just marked as inserted, so it does not go in twice.
void TPointLightI::InsertLight() {
  if (inserted || !inScene) return;
  if (!light.entry.node) inScene->octree.InsertObject(inScene, &light);
  inserted = 1;
}

void TPointLightI::RemoveLight() {
  if (!inserted) return;
  light.Detach();
  inserted = 0;
}

// InsertLight needs inScene, which this class does not set itself, so the base class must enter
// first. LeaveScene runs the other way round and takes the light out before the base class leaves.
void TPointLightI::EnterScene(TKZScene* scene) {
  TMarkerObjectI::EnterScene(scene);
  if (lightEnabled) InsertLight();
  SetWantsFrameUpdate(true);
}

void TPointLightI::LeaveScene() {
  RemoveLight();
  TMarkerObjectI::LeaveScene();
}

// Takes effect without waiting for a view refresh. Repeated commands do no harm, because inserting
// and removing both check inserted first.
void TPointLightI::HandleCommand(int32_t command, const void*, int32_t) {
  if (command == TPointLightE::kCommandRemove) RemoveLight();
  if (command == TPointLightE::kCommandInsert) InsertLight();
}

void TPointLightI::ApplyLight(bool enabledFlag, const TPointLightData& settings) {
  lightEnabled = enabledFlag ? 1 : 0;
  effectType = settings.effectType;
  effectSpeed = settings.effectSpeed;
  effectValue = settings.effectValue;
  // Takes the colour apart from its lowest byte upward and scales each byte to 0 to 1. For
  // 0xFF804020 the four parts are 0x20, 0x40, 0x80 and 0xFF, or about 0.125, 0.251, 0.502 and 1.
  for (int32_t i = 0; i < 4; ++i)
    light.baseColour[i] = static_cast<float>((settings.colour >> (8 * i)) & 0xFF) / 255.0f;
  // Not a number counts as the least radius, so 9 / R stays finite.
  float r = settings.radius;
  // The test is negated on purpose of its result: r < minimum would be false for a value that is
  // not a number and let it through.
  if (!(r >= ScenePointLight::kMinimumAttenuationRange)) r = ScenePointLight::kMinimumAttenuationRange;
  light.SetAttenuation(settings.mode, r);
  // The offset is added along the world's axes, without the image's rotation. A position of 10, 2,
  // 5 with an offset of 0, 3, 0 puts the light at 10, 5, 5.
  TEVector3 at = transform.position;
  at.x += settings.offset.x;
  at.y += settings.offset.y;
  at.z += settings.offset.z;
  // Without a place the light waits in the octree's outside node.
  if (!IsFinitePosition(at)) at = {__builtin_huge_valf(), 0.0f, 0.0f};
  // Comes before InsertLight, so a light entering the octree is filed under its new place.
  light.SetPosition(at);
  // Outside a scene the values are just kept; EnterScene later goes by lightEnabled.
  if (!inScene) return;
  if (lightEnabled)
    InsertLight();
  else
    RemoveLight();
}

void TPointLightI::AnimateColour(int64_t time) {
  // Flicker maps to noise and pulse to a sine; any other effect type gives a steady light.
  light.flickerMode = effectType == TPointLightData::kFlicker ? ScenePointLight::kNoise
                      : effectType == TPointLightData::kPulse ? ScenePointLight::kSine
                                                              : ScenePointLight::kNoFlicker;
  light.flickerFrequency = effectSpeed;
  light.flickerAmplitude = effectValue;
  light.UpdateFlicker(time);
}

void TPointLightI::UpdateFrame(const TKZImageFrameRecord& frame) {
  // Joins two 32-bit halves, the low one first. Each goes through uint32_t so that a negative half
  // is not sign-extended: a low half of -1 with a high half of 1 gives 0x1FFFFFFFF, where sign
  // extension would have set all the upper bits.
  const uint64_t time = static_cast<uint32_t>(frame.frameTime[0]) |
                        (static_cast<uint64_t>(static_cast<uint32_t>(frame.frameTime[1])) << 32);
  AnimateColour(static_cast<int64_t>(time));
}

void RegisterPointLightClasses() {
  RegisterObjectClass<TPointLightR>();
  RegisterObjectClass<TPointLightE>();
}

void RegisterPointLightSupportClasses() {
  RegisterObjectClass<TPointLightData>();
  RegisterObjectClass<TPointLightV>();
  RegisterObjectClass<TPointLightI>();
}
