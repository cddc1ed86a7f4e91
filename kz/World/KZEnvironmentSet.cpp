/*
 * Holds one scene look as plain values, with fog, lights, sun, shadow, sky, terrain, wind and a
 * colour correction, and moves it between its users. A set starts from built-in defaults, which a
 * stream or a property request by name can then overwrite. Two copy methods carry a whole set
 * over, one by direct assignment and one through serialization, and both pass on the colour
 * correction's pending change mark. The resource class wraps a set so that it can be stored, and
 * the link class finds such a resource and hands out the set inside it.
 */
#include "kz/World/KZEnvironmentSet.h"

#include <cmath>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "kz/World/KZResourceManager.h"

namespace {
float KZEnvironmentSetClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Glare bytes take the low byte of the value and stop at 20.
uint8_t GlareByte(int32_t value) {
  // The mask comes before the limit, so values outside a byte wrap first: 15 stays 15, 300 becomes
  // 44 and then 20, 256 becomes 0, and -1 becomes 255 and then 20.
  const uint8_t low = static_cast<uint8_t>(value & 0xFF);
  return low > 20 ? 20 : low;
}
}  // namespace

// The base values are zeroed before the defaults go in. The shadow direction and its override flag
// are set here because SetDefaults leaves them alone, so calling SetDefaults again on a set in use
// keeps its shadow direction. The colour correction is not reset by it either.
TKZEnvironmentSet::TKZEnvironmentSet() : TKZEnvironmentValues{} {
  SetDefaults();
  shadowDirectionOverride = 0;
  shadowDirection[0] = 0.0f;
  shadowDirection[1] = 1.0f;
  shadowDirection[2] = 0.0f;
}

void TKZEnvironmentSet::SetDefaults() {
  rangeStart = 20.0f;
  rangeEnd = 30.0f;
  fogColor = 0;
  fogStart = 50.0f;
  fogEnd = 150.0f;
  fogClamp = 1.0f;
  lightAmbient = 0x00AAAAAA;
  light0Direction[0] = 0.0f, light0Direction[1] = -1.0f, light0Direction[2] = 0.0f;
  light0Color = 0;
  light1Direction[0] = 0.0f, light1Direction[1] = -1.0f, light1Direction[2] = 0.0f;
  light1Color = 0;
  sunAdditiveColor = 0;
  glareAdditive[0] = glareAdditive[1] = glareAdditive[2] = 2;
  sunSize = 1.0f;
  glareSize = 1.0f;
  sunHeight = 10.0f;
  shadowStrength = 0.6f;
  // GetShadowDirection uses this as the upper limit for y. At -1 even a horizontal light is pulled
  // well downwards: (1, 0, 0) becomes (1, -1, 0) before it is normalised.
  maxLightY = -1.0f;
  shadowColor = 0;
  nearSliceStart = nearSliceEnd = farSliceStart = farSliceEnd = 0.0f;
  shadowValue1 = shadowValue2 = 0.0f;
  terrainColor1 = 0xFFC0C0C0;
  static constexpr float kTerrain[14] = {0.5f, 1.0f, 0.5f, 1.0f, 0.05f, 1.0f, 1.0f,
                                         32.0f, 2.0f, 0.25f, 0.0f, 1.0f, 7.5f, 1.0f};
  // The byte count comes from the local table, so terrainValues must have room for at least its 14
  // floats. The skyColor copy below relies on the same match with 5 entries.
  std::memcpy(terrainValues, kTerrain, sizeof(kTerrain));
  terrainColor2 = 0xFFFFFFFF;
  std::memset(skyColors, 0, sizeof(skyColors));
  for (float& v : skyIntensity) v = 1.0f;
  static constexpr uint32_t kSkyColor[5] = {0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF};
  std::memcpy(skyColor, kSkyColor, sizeof(kSkyColor));
  for (float& v : skyValueA) v = 0.0f;
  for (float& v : skyValueB) v = 0.0f;
  skyValueA[2] = 1.0f;  // Sky Value 3A
  avatarLightRadius = 15.0f;
  avatarLightColor = 0;
  avatarLightEffectSpeed = 1.0f;
  avatarLightEffectValue = 1.0f;
  postEffect[0] = 0.7f, postEffect[1] = 1.25f, postEffect[2] = 0.6f, postEffect[3] = 0.5f;
  windSpeed = 1.0f;
  windDirection[0] = windDirection[1] = 0.0f;
  windFactor = 1.0f;
  curveValues[0] = 0.4f, curveValues[1] = 0.04f, curveValues[2] = 1.0f, curveValues[3] = 0.2f;
}

// Limits the height to -100..100, both ends included: 250 is stored as 100. The "Sun Height"
// property sets its value through here, so the range lives in one place.
void TKZEnvironmentSet::SetSunHeight(float value) { sunHeight = KZEnvironmentSetClamp(value, -100.0f, 100.0f); }

void TKZEnvironmentSet::SetAvatarLightRadius(float value) { avatarLightRadius = KZEnvironmentSetClamp(value, 0.0f, 400.0f); }

// Runs the same list of calls for both directions, with the members passed by reference. A number
// belongs to a value, not to its place in an array: terrainValues[0] has 3058 and terrainValues[5]
// has 3060. Keep existing pairs when adding a field, or stored sets would load into the wrong
// values.
void TKZEnvironmentSet::SerializeFields(TEStorageStream* s) {
  TEObject::SerializeFields(s);
  s->SerializeFloat(rangeStart, 3020);
  s->SerializeFloat(rangeEnd, 3021);
  s->SerializeUInt(fogColor, 3022);
  s->SerializeFloat(fogStart, 3023);
  s->SerializeFloat(fogEnd, 3024);
  s->SerializeUInt(lightAmbient, 3025);
  s->SerializeUInt(light0Color, 3026);
  for (int32_t i = 0; i < 3; ++i) s->SerializeFloat(light0Direction[i], 3027 + i);
  s->SerializeUInt(light1Color, 3030);
  for (int32_t i = 0; i < 3; ++i) s->SerializeFloat(light1Direction[i], 3031 + i);
  s->SerializeUInt(sunAdditiveColor, 3038);
  s->SerializeFloat(sunSize, 3039);
  s->SerializeFloat(avatarLightRadius, 4301);
  s->SerializeUInt(avatarLightColor, 3042);
  s->SerializeFloat(avatarLightEffectSpeed, 3043);
  s->SerializeFloat(avatarLightEffectValue, 3044);
  s->SerializeFloat(sunHeight, 3045);
  for (int32_t i = 0; i < 3; ++i) s->SerializeByte(glareAdditive[i], 3046 + i);
  s->SerializeFloat(glareSize, 3049);
  // The length comes from sizeof, but the element count is also spelled out in the format text. A
  // change to the array's size has to be made in both places; the same goes for curveValues and
  // its "ffff".
  s->SerializeBytes(skyColors, static_cast<int32_t>(sizeof(skyColors)), 3050, "40f");
  s->SerializeFloat(skyIntensity[0], 3051);
  s->SerializeFloat(skyIntensity[2], 3053);
  s->SerializeFloat(skyValueA[2], 3054);
  s->SerializeUInt(skyColor[1], 3055);
  s->SerializeUInt(skyColor[2], 3056);
  s->SerializeUInt(terrainColor1, 3057);
  s->SerializeFloat(terrainValues[0], 3058);
  s->SerializeFloat(windSpeed, 3059);
  s->SerializeFloat(terrainValues[5], 3060);
  s->SerializeFloatDefault(postEffect[0], 0.7f, 3061);
  s->SerializeFloatDefault(postEffect[1], 1.25f, 3062);
  s->SerializeFloatDefault(postEffect[2], 0.6f, 3063);
  s->SerializeFloatDefault(postEffect[3], 0.5f, 3064);
  s->SerializeUIntDefault(skyColor[0], 0xFFFFFFFF, 3065);
  s->SerializeFloatDefault(skyIntensity[1], 1.0f, 3066);
  // Both 3059 and 3067 carry the wind speed; a reader keeps 3067's.
  s->SerializeFloatDefault(windSpeed, 1.0f, 3067);
  s->SerializeFloatDefault(shadowStrength, 0.6f, 3068);
  s->SerializeFloatDefault(terrainValues[3], 1.0f, 3069);
  s->SerializeUIntDefault(terrainColor2, 0xFFFFFFFF, 3070);
  s->SerializeFloatDefault(terrainValues[7], 32.0f, 3071);
  s->SerializeFloatDefault(windFactor, 1.0f, 3072);
  s->SerializeFloatDefault(terrainValues[6], 1.0f, 3073);
  s->SerializeFloatDefault(terrainValues[8], 2.0f, 3074);
  s->SerializeFloatDefault(terrainValues[9], 0.25f, 3075);
  s->SerializeFloatDefault(terrainValues[4], 0.05f, 3076);
  s->SerializeFloatDefault(terrainValues[1], 1.0f, 3077);
  s->SerializeFloatDefault(terrainValues[2], 0.5f, 3078);
  s->SerializeFloat(terrainValues[10], 3079);
  s->SerializeFloatDefault(terrainValues[12], 7.5f, 3080);
  s->SerializeFloatDefault(terrainValues[11], 1.0f, 3081);
  s->SerializeFloatDefault(terrainValues[13], 1.0f, 3082);
  // The stream call works on a TEVector2, so the two array entries pass through a local one.
  // Copying it back afterwards is what brings a loaded value into the set; without that a read
  // would be dropped. When writing, it just restores the same numbers.
  TEVector2 wind = {windDirection[0], windDirection[1]};
  s->SerializeVector2(wind, 3083);
  windDirection[0] = wind.x;
  windDirection[1] = wind.y;
  s->SerializeFloat(skyValueA[0], 3084);
  s->SerializeFloatDefault(skyIntensity[3], 1.0f, 3085);
  s->SerializeUIntDefault(skyColor[3], 0xFFFFFFFF, 3086);
  s->SerializeFloatDefault(skyIntensity[4], 1.0f, 3087);
  s->SerializeUIntDefault(skyColor[4], 0xFFFFFFFF, 3088);
  s->SerializeFloat(skyValueA[4], 3089);
  s->SerializeFloat(skyValueA[1], 3090);
  s->SerializeFloat(skyValueB[0], 3091);
  s->SerializeFloat(skyValueB[2], 3092);
  s->SerializeFloat(skyValueA[3], 3093);
  s->SerializeFloat(skyValueB[4], 3094);
  s->SerializeEmbedded(&colorCorrection, this, 3095);
  s->SerializeBytes(curveValues, static_cast<int32_t>(sizeof(curveValues)), 3096, "ffff");
  s->SerializeFloatDefault(fogClamp, 1.0f, 3097);
  s->SerializeUInt(shadowColor, 3098);
  s->SerializeFloat(skyValueB[1], 3100);
  s->SerializeFloat(skyValueB[3], 3101);
  s->SerializeFloat(nearSliceStart, 3102);
  // The defaults named in these calls are separate from those in SetDefaults and differ for
  // several shadow fields: nearSliceEnd is 15 here and 0 there, farSliceEnd 80 and 0, maxLightY
  // -0.5 and -1. Changing one place does not change the other.
  s->SerializeFloatDefault(nearSliceEnd, 15.0f, 3103);
  s->SerializeFloatDefault(farSliceStart, 13.5f, 3104);
  s->SerializeFloatDefault(farSliceEnd, 80.0f, 3105);
  s->SerializeFloatDefault(shadowValue1, 4.0f, 3106);
  s->SerializeFloatDefault(shadowValue2, 1.0f, 3107);
  s->SerializeFloatDefault(maxLightY, -0.5f, 3108);
  s->SerializeFloatDefault(shadowDirection[0], 0.0f, 3109);
  s->SerializeFloatDefault(shadowDirection[1], 1.0f, 3110);
  s->SerializeFloatDefault(shadowDirection[2], 0.0f, 3111);
  s->SerializeByteDefault(shadowDirectionOverride, 0, 3112);
}

// Walks the named properties after the base class had its turn. Plain fields are bound directly by
// pointer, while those with a range are written out by hand so that a set request can be limited
// before it is stored. The sky, terrain, shadow, wind, post effect and curve values get no
// property here.
void TKZEnvironmentSet::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer a(request, value);
  if (a.Declare("Range Start", "", kPropertyTypeFloat)) {
    if (a.IsGet()) {
      a.SetWord(PropertyWordFromFloat(rangeStart));
    } else {
      const float v = FloatFromPropertyWord(a.Word());
      // Negative input is stored as 0, and so is a NaN, because the comparison fails for it. Range
      // End is not adjusted, so nothing here keeps the start below the end.
      rangeStart = v > 0.0f ? v : 0.0f;
    }
    a.Answered();
  }
  a.Float("Range End", "", &rangeEnd);
  a.Color("Fog Color", "", &fogColor);
  a.Float("Fog Start", "", &fogStart);
  a.Float("Fog End", "", &fogEnd);
  a.Float("Fog Clamp", "", &fogClamp);
  a.Color("Light Ambient", "", &lightAmbient);
  a.Color("Light 0 Color", "", &light0Color);
  a.Float("Light 0 DX", "", &light0Direction[0]);
  a.Float("Light 0 DY", "", &light0Direction[1]);
  a.Float("Light 0 DZ", "", &light0Direction[2]);
  a.Color("Light 1 Color", "", &light1Color);
  a.Float("Light 1 DX0", "", &light1Direction[0]);
  a.Float("Light 1 DY", "", &light1Direction[1]);
  a.Float("Light 1 DZ", "", &light1Direction[2]);
  a.Color("Sun Additive Color", "", &sunAdditiveColor);
  static const char* const kGlare[3] = {"Glare Additive Red (0-20)", "Glare Additive Green (0-20)",
                                        "Glare Additive Blue (0-20)"};
  for (int32_t i = 0; i < 3; ++i) {
    if (!a.Declare(kGlare[i], "", kPropertyTypeInt)) continue;
    if (a.IsGet())
      a.SetWord(PropertyWordFromInt(glareAdditive[i]));
    else
      glareAdditive[i] = GlareByte(IntFromPropertyWord(a.Word()));
    a.Answered();
  }
  a.Float("Sun Size", "", &sunSize);
  a.Float("Glare Size", "", &glareSize);
  if (a.Declare("Sun Height", "", kPropertyTypeFloat)) {
    if (a.IsGet())
      a.SetWord(PropertyWordFromFloat(sunHeight));
    else
      SetSunHeight(FloatFromPropertyWord(a.Word()));
    a.Answered();
  }
  if (a.Declare("Avatar Light Radius", "", kPropertyTypeFloat)) {
    if (a.IsGet())
      a.SetWord(PropertyWordFromFloat(avatarLightRadius));
    else
      SetAvatarLightRadius(FloatFromPropertyWord(a.Word()));
    a.Answered();
  }
  a.Color("Avatar Light Color", "", &avatarLightColor);
  // The two arrays run in parallel: the name at an index must belong to the field at the same
  // index.
  float* const nonNegative[2] = {&avatarLightEffectSpeed, &avatarLightEffectValue};
  static const char* const kNonNegative[2] = {"Avatar Light Effect Speed", "Avatar Light Effect Value"};
  for (int32_t i = 0; i < 2; ++i) {
    if (!a.Declare(kNonNegative[i], "", kPropertyTypeFloat)) continue;
    if (a.IsGet()) {
      a.SetWord(PropertyWordFromFloat(*nonNegative[i]));
    } else {
      const float v = FloatFromPropertyWord(a.Word());
      *nonNegative[i] = v < 0.0f ? 0.0f : v;
    }
    a.Answered();
  }
}

void TKZEnvironmentSet::CopyFrom(TKZEnvironmentSet& other) {
  // Copying a set onto itself has to stop here: the last line would otherwise clear the change
  // mark that was just copied, and a disabled correction would lose its strength.
  if (&other == this) return;
  // Assigns just the plain values part. The colour correction lies outside it and is carried over
  // member by member below.
  static_cast<TKZEnvironmentValues&>(*this) = other;
  TREColorCorrectionDescriptor& mine = colorCorrection;
  const TREColorCorrectionDescriptor& theirs = other.colorCorrection;
  std::memcpy(mine.tables, theirs.tables, sizeof(mine.tables));
  mine.enabled = theirs.enabled;
  // A disabled correction arrives with strength 0 whatever the source holds: enabled 0 with
  // strength 0.8 gives 0, enabled 1 with 0.8 gives 0.8.
  mine.strength = theirs.enabled ? theirs.strength : 0.0f;
  mine.tablesValid = theirs.tablesValid;
  mine.changed = theirs.changed;
  // The change mark moves rather than being duplicated, which is why the source is not const. The
  // first set copied from it receives the mark; a second copy made straight after finds 0.
  other.colorCorrection.changed = 0;
}

void TKZEnvironmentSet::CopyBySerialization(TKZEnvironmentSet& other) {
  if (&other == this) return;
  // Read before either CopyObject call, so what is handed on at the end is the source's state from
  // before the copying began.
  const uint8_t changed = other.colorCorrection.changed;
  CopyObject(this, &other);
  // These fields are assigned again straight from the source, so they match it exactly whatever
  // the serialized copy made of them.
  std::memcpy(skyColors, other.skyColors, sizeof(skyColors));
  std::memcpy(light0Direction, other.light0Direction, sizeof(light0Direction));
  std::memcpy(light1Direction, other.light1Direction, sizeof(light1Direction));
  light0Color = other.light0Color;
  light1Color = other.light1Color;
  CopyObject(&colorCorrection, &other.colorCorrection);
  std::memcpy(curveValues, other.curveValues, sizeof(curveValues));
  if (changed) {
    colorCorrection.changed = 1;
    other.colorCorrection.changed = 0;
  }
}

// Picks the set's own shadow direction if the override is on, else that of light 0, then limits y
// and normalises. The limit applies before normalising, so the result can end above it: with
// maxLightY -0.5, (1, 0, 0) becomes (1, -0.5, 0) and then about (0.894, -0.447, 0). A zero vector,
// possible only if maxLightY is not negative, is returned as it is.
TEVector3 TKZEnvironmentSet::GetShadowDirection() const {
  const float* source = shadowDirectionOverride ? shadowDirection : light0Direction;
  TEVector3 d = {source[0], source[1], source[2]};
  if (d.y > maxLightY) d.y = maxLightY;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length};
  return d;
}

void TKZEnvironmentSetResource::SerializeFields(TEStorageStream* stream) {
  TKZResource::SerializeFields(stream);
  // The set's fields go directly into the resource's own stream, not as an embedded object, so
  // their numbers must not clash with those of TKZResource.
  set.SerializeFields(stream);
}

bool TKZEnvironmentSetResourceLink::AcceptsResource(TEResource* resource) {
  return resource && resource->IsKindOf(kEnvironmentSetResourceClassId);
}

// Appends the manager's environment sets to the list and returns how many the manager has. A null
// list just asks for the count. The attached manager takes precedence, and without a
// TKZResourceManager the answer is 0 and the list stays untouched.
int32_t TKZEnvironmentSetResourceLink::CollectCandidates(TEResourceList* list) {
  TEResourceManager* base = GetAttachedManager() ? GetAttachedManager() : GetManager();
  auto* manager = dynamic_cast<TKZResourceManager*>(base);
  if (!manager) return 0;
  TKZEnvironmentSetResourceList& sets = manager->GetEnvironmentSets();
  if (list)
    for (int32_t i = 0; i < sets.GetCount(); ++i) list->Add(sets.GetItem(i));
  return sets.GetCount();
}

// Tries the link's target first and falls back to GetResource. Null comes back if neither gives a
// resource or if it is of another class. The pointer leads into the resource itself, so it must
// not be used after that resource is gone.
TKZEnvironmentSet* TKZEnvironmentSetResourceLink::GetSet() {
  TEResource* resource = GetTarget();
  if (!resource) resource = GetResource();
  auto* set = dynamic_cast<TKZEnvironmentSetResource*>(resource);
  return set ? &set->set : nullptr;
}

void RegisterEnvironmentSetClasses() {
  RegisterObjectClass<TREColorCorrectionDescriptor>();
  RegisterObjectClass<TKZEnvironmentSet>();
  RegisterObjectClass<TKZEnvironmentSetResource>();
  RegisterObjectClass<TKZEnvironmentSetResourceLink>();
}
