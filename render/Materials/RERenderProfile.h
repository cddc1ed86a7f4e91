// Render profiles: named sets of scene-wide render settings a map switches
// between (water reflection, sun glare, render distance, soil cover range,
// the reflection maps with their fresnel limits and four visibility
// ranges). A map's list always holds "EDITOR" and "DEFAULT"; scripts select
// a profile by its alias; the client keeps a copy of the map's list and the
// renderer reads the client's selected profile every frame, or its own
// default profile when none is selected.
#pragma once
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "render/Device/REDeviceResource.h"
#include "render/Resources/REResourceLink.h"

class TEResourceManager;

class TRERenderProfile : public TEObject {
  TE_CLASS_INFO(TRERenderProfile, TEObject, 0x410654)

 public:
  static constexpr const char* kDefaultReflectionMap = "[REFLECTIONMAPS]TX\\15";
  static constexpr const char* kDefaultPoolReflectionMap = "[REFLECTIONMAPS]TX\\18";

  // Both reflection-map links name their default map, the profile their
  // notify target.
  TRERenderProfile();
  ~TRERenderProfile() override = default;

  // 10 name, 11 alias, 12 water reflection, 13 sun glare, 14 render
  // distance, 15 soil cover range, 16 reflection map link, 17 and 18 the
  // fresnel limits, 19 pool reflection map link, 22-25 the visibility
  // ranges. A number that reads as NaN takes its field's default.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Sets the alias unless the profile already is "DEFAULT" or "EDITOR"
  // (any case): those two stay what they are.
  void SetAlias(const char* alias);

  // Attaches both links to the manager (the profile their owner, no
  // library), then acquires both textures.
  HRESULT ResolveLinks(TEResourceManager* manager);
  // Each linked texture whose target is found replaces the held texture; an
  // empty link or a missing target leaves it as it was.
  void AcquireTextures();
  void ReleaseTextures();
  // Detaches both links and releases both textures.
  void ReleaseLinks();

  // The renderer's own profile: resolved and acquired at start-up,
  // released at shutdown.
  HRESULT InitRenderProfile(TEObject* resourceManager);
  void ReleaseRenderProfile() { ReleaseLinks(); }

  // The acquired reflection textures; null when not acquired.
  TRETexture* GetReflectionMap() const { return reflectionMap.As<TRETexture>(); }
  TRETexture* GetPoolReflectionMap() const { return poolReflectionMap.As<TRETexture>(); }

  TEString name;             // "Name", shown in the editor
  TEString alias;            // "Alias", what scripts select the profile by
  uint8_t waterReflection = 1;  // "Water reflection": the water renders its reflection
  uint8_t sunGlare = 1;         // "Sun glare"
  float renderDistance = 200.0f;  // "Render distance": the camera's far distance
  float soilCoverRange = 36.0f;   // "Soil cover range"
  TRETextureLink reflectionMapLink;
  TERef reflectionMap;
  // The renderer's reflection passes read these. The smallest starts at 0:
  // the maps' stored profiles carry no fresnel of their own and are drawn
  // with 0 today.
  float fresnelMin = 0.0f;  // "Reflection fresnel min"
  float fresnelMax = 1.0f;  // "Reflection fresnel max"
  TRETextureLink poolReflectionMapLink;
  TERef poolReflectionMap;
  // "Visibility Range Near", "Mid", "Far", "Very Far", in metres; -1 unset.
  float visibilityRanges[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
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

  // Every profile of the list: links resolved and textures acquired;
  // textures acquired again; textures released; links and textures
  // released.
  void ResolveLinks(TEResourceManager* manager);
  void AcquireTextures();
  void ReleaseTextures();
  void ReleaseLinks();
};

// A fresh profile with the constructor values into the holder, which keeps
// the only reference.
TRERenderProfile* NewRenderProfile(TERef& holder);
// FindProfile of the list; -1 without a list.
int32_t FindRenderProfile(const TRERenderProfileList* list, const char* alias);
