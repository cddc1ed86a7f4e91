// The terrain set: the visual theme of a map (ground, cliff, low-detail,
// water, sun and sky textures and meshes, thunder ranges and lightnings) and
// its 64 terrain types, which the type byte of every terrain cell selects. A
// terrain type names the texture layer a cell shows, its soil cover and its
// footstep surface.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Object/ESettings.h"
#include "base/Text/EString.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/World/KZResource.h"
#include "render/Resources/REResourceLink.h"

class TEResourceManager;
class TELibrary;

// One plant kind of the soil cover: a mesh with weight, size range, colour
// variation and fade distances.
class TKZSoilCover : public TEObject {
  TE_CLASS_INFO(TKZSoilCover, TEObject, 0x4000079)

 public:
  // 30 mesh (embedded), 31 name, 32 weight, 33 fade start, 35 colour
  // variation, 36 fade end, 37 size min, 38 size max; absent ids keep the
  // constructor's values.
  void SerializeFields(TEStorageStream* stream) override;
  // "Name", "Mesh", "Weight (>=0.0)", "Fade Start (0.0-24.0)", "Fade End
  // (0.0-24.0)", "Size Min (0.0-10.0)", "Size Max (0.0-10.0)", "Color
  // Variation", each set clamped into its range.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEString name = "Noname";
  TREMeshLink mesh;
  int32_t meshIndex = -1;  // the soil cover manager's mesh entry, -1 until prepared
  float weight = 1.0f;
  float fadeStart = 12.0f;
  float fadeEnd = 24.0f;
  float sizeMin = 1.0f;
  float sizeMax = 1.0f;
  uint32_t colorVariation = 0xFFFFFFFFu;
};

class TKZSoilCoverList : public TEObjectList {
  TE_CLASS_INFO(TKZSoilCoverList, TEObjectList, 0x400007A)

 public:
  TKZSoilCover* GetCover(int32_t n) const;
};

class TKZTerrainType : public TEObject {
  TE_CLASS_INFO(TKZTerrainType, TEObject, 0x4000080)

 public:
  // 20 name, 21 soil covers, 22 soil cover per square metre, 23 soil cover
  // probability, 24 the soil covers again (the same list), 25 texture index,
  // 26 footstep type.
  void SerializeFields(TEStorageStream* stream) override;
  // "Texture Index (0-27)" (28 and above stored as 27), "SoilCover per
  // Square Meter (0-255)", "SoilCover Probability (%)" (bytes, unclamped),
  // "Footstep Type".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEString name;
  TKZSoilCoverList soilCovers;
  uint8_t textureIndex = 0;
  uint8_t soilCoverPerSquareMetre = 0;
  uint8_t soilCoverProbability = 0;
  int32_t footstepType = 0;
};

class TKZTerrainTypeList : public TEObjectList {
  TE_CLASS_INFO(TKZTerrainTypeList, TEObjectList, 0x4000081)

 public:
  TKZTerrainType* GetType(int32_t n) const;
};

// A direction of the sky in which thunder may flash: its angle and width, in
// radians (edited in degrees).
class TKZThunderRange : public TESettings {
  TE_CLASS_INFO(TKZThunderRange, TESettings, 0x400A020)

 public:
  // The settings' fields, 20 sky angle, 21 thunder range.
  void SerializeFields(TEStorageStream* stream) override;
  // "Sky Angle" and "Thunder range" in degrees.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float skyAngle = 0.0f;
  float thunderRange = 0.0f;
};

class TKZThunderRangeList : public TESettingsList {
  TE_CLASS_INFO(TKZThunderRangeList, TESettingsList, 0x400A021)

 public:
  const char* GetNamePrefix() const override { return "Thunder Range"; }
  uint32_t GetItemClassId() const override { return TKZThunderRange::kClassId; }
};

// A lightning look: its animation texture, thunder sound and timing.
class TKZThunderLightning : public TEObject {
  TE_CLASS_INFO(TKZThunderLightning, TEObject, 0x400A024)

 public:
  // 20 texture, 21 sound (embedded), 22 frame duration (50), 23 frames wide,
  // 24 total frames, 25 fade delay (50), 26 fade duration (100), 27 sky
  // lighting intensity, 28 spawn at high intensity.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TRETextureLink texture;
  TKZSFXLink sound;
  int32_t frameDuration = 50;
  int32_t framesWide = 0;
  int32_t totalFrames = 0;
  int32_t fadeDelay = 50;
  int32_t fadeDuration = 100;
  float skyLightingIntensity = 0.0f;
  uint8_t spawnAtHighIntensity = 0;
};

class TKZThunderLightningList : public TEObjectList {
  TE_CLASS_INFO(TKZThunderLightningList, TEObjectList, 0x400A025)
};

class TKZTerrainSet : public TKZResource {
  TE_CLASS_INFO(TKZTerrainSet, TKZResource, 0x400007E)

 public:
  // The texture links in the order they resolve, and the meshes.
  enum Texture {
    kTerrainDiffuse, kTerrainSpecular, kTerrainNormalMap,
    kCliffDiffuse1, kCliffNormalMap1, kCliffSpecular1, kCliffDiffuse2, kCliffNormalMap2, kCliffSpecular2,
    kCliffDiffuse3, kCliffNormalMap3, kCliffSpecular3, kCliffDiffuse4, kCliffNormalMap4, kCliffSpecular4,
    kLowDetailGround, kLowDetailCliff, kWaterWaves1, kWaterWaves2, kWaterRipple, kTidalWave,
    kSun, kSunGlare, kSoilCover, kLandmark,
    // The sky's four textures, each resolved with its mesh.
    kFarLandscape, kNearClouds, kFarClouds, kNearLandscape,
    kTextureCount
  };
  enum Mesh { kFarLandscapeMesh, kNearCloudsMesh, kFarCloudsMesh, kNearLandscapeMesh, kLandmarkMesh, kLightningMesh,
              kMeshCount };
  static constexpr int32_t kDefaultTypeCount = 64;

  TKZTerrainSet();
  ~TKZTerrainSet() override;

  // The resource's fields, then 40-81 (the links and lists embedded, 62 the
  // thumbnail name, 70 the texture scale index (default 1), 71 the cliff
  // texture scale (default 6.0)).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Gives an empty type list 64 "noname" types, then attaches every soil
  // cover's mesh, the textures, the sky pairs, the landmark and lightning
  // meshes and the thunder lightnings' textures and sounds.
  HRESULT ResolveLinks() override;
  // Detaches the same links, the soil covers' meshes last.
  HRESULT ReleaseLinks() override;

  // Type n of the list; null at or beyond its count.
  TKZTerrainType* GetTerrainType(int32_t n) const { return types.GetType(n); }

  int32_t textureScale = 1;  // 0, 1, 2: ground texture scales 4, 6, 8
  float cliffTextureScale = 6.0f;
  TEString thumbnailFileName;
  TRETextureLink textures[kTextureCount];
  TREMeshLink meshes[kMeshCount];
  TKZThunderRangeList thunderRanges;
  TKZThunderLightningList thunderLightnings;
  TKZTerrainTypeList types;

 private:
  void ForEachLink(bool resolve, TEResourceManager* manager, TELibrary* library);
};

// The set's texture of the slot made on its device into `out` (released
// first); `out` stays empty when the link does not resolve to a texture.
void LoadSetTexture(TKZTerrainSet* set, int32_t slot, TERef& out);

// The terrain module's classes with their creators; once, from the engine
// core's start-up.
void RegisterTerrainModule();
