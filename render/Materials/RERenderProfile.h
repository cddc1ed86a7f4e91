// Render profiles as far as a map and the renderer use them: the map's list
// of profiles, prepared before it is written and after it is read, and the
// profile's reflection textures and fresnel range that the renderer's
// passes read. The profile's other settings follow with the materials.
#pragma once
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "render/Device/REDeviceResource.h"


class TRERenderProfile : public TEObject {
  TE_CLASS_INFO(TRERenderProfile, TEObject, 0x410654)

 public:
  TRERenderProfile() = default;
  ~TRERenderProfile() override = default;

  // Name, alias, water reflection, sun glare, render distance and soil
  // cover range (fields 10 to 15).
  void SerializeFields(TEStorageStream* stream) override;

  // Sets the alias unless the profile already is "DEFAULT" or "EDITOR"
  // (any case): those two stay what they are.
  void SetAlias(const char* alias);

  // Device objects of the profile; none so far.
  HRESULT InitRenderProfile(TEObject*) { return 0; }
  void ReleaseRenderProfile() {}

  // "Reflection map" and "Pool reflection map"; null when not set.
  TRETexture* GetReflectionMap() const { return reflectionMap.As<TRETexture>(); }
  TRETexture* GetPoolReflectionMap() const { return poolReflectionMap.As<TRETexture>(); }

  TEString name;             // "Name", shown in the editor
  TEString alias;            // "Alias", what scripts select the profile by
  float renderDistance = 200.0f;  // "Render distance": the camera's far distance
  TERef reflectionMap;
  TERef poolReflectionMap;
  float fresnelMin = 0.0f;  // "Reflection fresnel min"
  float fresnelMax = 1.0f;  // "Reflection fresnel max"
  uint8_t waterReflection = 1;  // "Water reflection": the water renders its reflection
  uint8_t sunGlare = 1;         // "Sun glare"
  float soilCoverRange = 36.0f;  // "Soil cover range"
};

class TRERenderProfileList : public TEObjectList {
  TE_CLASS_INFO(TRERenderProfileList, TEObjectList, 0x410655)

 public:
  TRERenderProfileList() = default;
  ~TRERenderProfileList() override = default;

  // Before the list is written / after it is read: a map's list always
  // holds "EDITOR" and "DEFAULT" (EnsureDefaultProfiles).
  void PrepareForWrite() { EnsureDefaultProfiles(); }
  void PrepareAfterRead() { EnsureDefaultProfiles(); }

  // Index of the first profile whose alias equals `alias` ignoring case (a
  // null alias matches only an empty one), or -1.
  int32_t FindProfile(const char* alias) const;
  // Null for an index out of range or an entry that is no profile.
  TRERenderProfile* GetProfile(int32_t index) const;
  // Adds the profiles a map always has, keeping those it holds: "EDITOR"
  // (name "Editor", render distance 400, soil cover range 100) at index 0
  // and "DEFAULT" (name "Default") at index 1.
  void EnsureDefaultProfiles();
};
