// Environment sets: one complete description of how a map looks and sounds at
// one place or moment (fog, ambient and two directional lights, shadows, sun
// and glare, sky colours, terrain lighting, wind, the avatar's light,
// post-effect and colour-curve values and a colour correction), the resource
// that carries one and the typed link maps and map states hold. Blending and
// applying sets is the environment manager's (kz/World/KZEnvironment.h).
//
// Colours are 0xAARRGGBB words (lowest byte blue).
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/World/KZResource.h"
#include "render/Scene/REColorCorrection.h"

// Class id of the environment set resource.
constexpr uint32_t kEnvironmentSetResourceClassId = 0x4000083;

// Property groups: bits of the 31-bit mask that fades and overrides affect.
enum TKZEnvironmentGroup : int32_t {
  kEnvGroupSkyColors = 0,
  kEnvGroupSkyIntensity1 = 1,
  kEnvGroupSkyValue3 = 2,
  kEnvGroupSkyValue2 = 3,
  kEnvGroupSkyValue4 = 4,
  kEnvGroupSkyValue5 = 5,
  kEnvGroupPostEffect = 6,
  kEnvGroupWind = 7,
  kEnvGroupColorCorrection = 11,
  kEnvGroupShadow = 12,
  kEnvGroupTerrain1 = 13,
  kEnvGroupTerrain2 = 14,
  kEnvGroupSun = 17,
  kEnvGroupGlare = 18,
  kEnvGroupFog = 19,
  kEnvGroupAvatarLight = 20,
  kEnvGroupAmbient = 21,
  kEnvGroupLight0Color = 22,
  kEnvGroupLight1Color = 23,
  kEnvGroupSky1 = 24,
  kEnvGroupSky2 = 25,
  kEnvGroupLight0Direction = 26,
  kEnvGroupLight1Direction = 27,
  kEnvGroupShadowDirection = 28,
  kEnvGroupFogColor = 29,
};
constexpr int32_t kEnvironmentAllGroups = 0x7FFFFFFF;

// The plain values of a set, in the set's order.
struct TKZEnvironmentValues {
  float rangeStart;
  float rangeEnd;
  uint32_t fogColor;
  float fogStart, fogEnd, fogClamp;
  uint32_t lightAmbient;
  float light0Direction[3];
  uint32_t light0Color;
  float light1Direction[3];
  uint32_t light1Color;
  uint32_t sunAdditiveColor;
  uint8_t glareAdditive[3];  // red, green, blue; 0..20
  float sunSize, glareSize, sunHeight;
  float shadowStrength, maxLightY;
  uint32_t shadowColor;
  float nearSliceStart, nearSliceEnd, farSliceStart, farSliceEnd;
  float shadowValue1, shadowValue2;
  uint8_t shadowDirectionOverride;
  float shadowDirection[3];
  uint32_t terrainColor1;
  float terrainValues[14];  // Terrain Value 1 to 14
  uint32_t terrainColor2;
  uint32_t skyColors[40];
  float skyIntensity[5];  // Sky Intensity 1 to 5
  uint32_t skyColor[5];   // Sky Color 1 to 5
  float skyValueA[5];     // Sky Value 1A to 5A
  float skyValueB[5];     // Sky Value 1B to 5B
  float avatarLightRadius;
  uint32_t avatarLightColor;
  float avatarLightEffectSpeed, avatarLightEffectValue;
  float postEffect[4];
  float windSpeed;
  float windDirection[2];  // x, z
  float windFactor;
  float curveValues[4];
};

class TKZEnvironmentSet : public TEObject, public TKZEnvironmentValues {
  TE_CLASS_INFO(TKZEnvironmentSet, TEObject, 0x4000082)

 public:
  // The defaults, with no shadow direction override and direction (0, 1, 0).
  TKZEnvironmentSet();
  ~TKZEnvironmentSet() override = default;

  // Ids 3020-3112 and 4301 in their saved order.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Every default except the shadow direction override and direction.
  void SetDefaults();
  // Clamped to [-100, 100].
  void SetSunHeight(float value);
  // Clamped to [0, 400].
  void SetAvatarLightRadius(float value);
  // Every value and the correction's tables; the correction's strength is
  // the source's while the source's correction is enabled, else 0. The
  // changed flag moves from the source to this set.
  using TEObject::CopyFrom;
  void CopyFrom(TKZEnvironmentSet& other);
  // The same through the archive (the correction too); the changed flag moves.
  void CopyBySerialization(TKZEnvironmentSet& other);
  // Shadow Direction when overridden, else light 0's, with y lowered to Max
  // Light Y, normalised.
  TEVector3 GetShadowDirection() const;

  bool IsChanged() const { return colorCorrection.changed != 0; }
  void MarkChanged() { colorCorrection.MarkChanged(); }
  void ClearChanged() { colorCorrection.changed = 0; }

  TREColorCorrectionDescriptor colorCorrection;
};

class TKZEnvironmentSetResource : public TKZResource {
  TE_CLASS_INFO(TKZEnvironmentSetResource, TKZResource, 0x4000083)

 public:
  // The resource's fields (5 the kind), then the set's in the same chunk.
  void SerializeFields(TEStorageStream* stream) override;

  TKZEnvironmentSet set;
};

class TKZEnvironmentSetResourceLink : public TKZResourceLink {
  TE_CLASS_INFO(TKZEnvironmentSetResourceLink, TKZResourceLink, 0x4000086)

 public:
  uint32_t GetTargetClassId() override { return kEnvironmentSetResourceClassId; }
  // Environment set resources and classes derived from them.
  bool AcceptsResource(TEResource* resource) override;
  // Every entry of the engine resource manager's environment set list; 0
  // and nothing without a manager.
  int32_t CollectCandidates(TEResourceList* list) override;
  // The set of the resolved resource; null when the link does not resolve.
  TKZEnvironmentSet* GetSet();
};

void RegisterEnvironmentSetClasses();
