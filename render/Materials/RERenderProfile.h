// Render profiles as far as a map and the renderer use them: the map's list
// of profiles, prepared before it is written and after it is read, and the
// profile's reflection textures and fresnel range that the renderer's
// passes read. The profile's other settings follow with the materials.
#pragma once
#include "base/Object/EObjectList.h"
#include "render/Device/REDeviceResource.h"


class TRERenderProfile : public TEObject {
  TE_CLASS_INFO(TRERenderProfile, TEObject, 0x410654)

 public:
  TRERenderProfile() = default;
  ~TRERenderProfile() override = default;

  // Device objects of the profile; none so far.
  HRESULT InitRenderProfile(TEObject*) { return 0; }
  void ReleaseRenderProfile() {}

  // "Reflection map" and "Pool reflection map"; null when not set.
  TRETexture* GetReflectionMap() const { return reflectionMap.As<TRETexture>(); }
  TRETexture* GetPoolReflectionMap() const { return poolReflectionMap.As<TRETexture>(); }

  TERef reflectionMap;
  TERef poolReflectionMap;
  float fresnelMin = 0.0f;  // "Reflection fresnel min"
  float fresnelMax = 1.0f;  // "Reflection fresnel max"
  uint8_t sunGlare = 0;     // "Sun glare"
  float soilCoverRange = 0.0f;  // "Soil cover range"
};

class TRERenderProfileList : public TEObjectList {
  TE_CLASS_INFO(TRERenderProfileList, TEObjectList, 0x410655)

 public:
  TRERenderProfileList() = default;
  ~TRERenderProfileList() override = default;

  // Before the list is written / after it is read.
  void PrepareForWrite() {}
  void PrepareAfterRead() {}
};
