// Trees and vegetation: flammable objects with more data. A tree draws one
// of four models by its distance to the camera, cross-fading between
// neighbours within the fade range, with a shadow object of its own, and is
// tilted and turned at random when placed. Vegetation plays a touch
// multimedia while it is in the world.
//
// Also the identity classes of containers, rocks and rally flags, custom
// objects that data, scripts and other subsystems tell apart by class.
#pragma once
#include <cstdint>

#include "game/Objects/Props/Flammable.h"

class TTreeOR : public TFlammableObjectR {
  TE_CLASS_INFO(TTreeOR, TFlammableObjectR, 0x46460b)

 public:
  static constexpr float kMinFadeRange = 0.1f;
  static constexpr float kMaxFadeRange = 50.0f;
  static constexpr float kMinFadeDistance = 1.0f;
  static constexpr float kMaxFadeDistance = 1000.0f;

  // The flammable fields, then 81-88, 91 and 92.
  void SerializeFields(TEStorageStream* stream) override;
  // The flammable entries, then the fade distances, the LOD models, "Fade
  // Range", "Shadow Object" and "Max. Tilting"; the range and distances are
  // clamped when set.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  HRESULT CreateEntity(TERef& out) override;
  // 0 and 1 the intact model, 2-4 the LOD models, others none.
  TREModelResource* GetLodModel(int32_t n) const;
  // The fade range as drawing uses it: a stored value below 0.1 (or NaN)
  // as 0.1.
  float GetUsedFadeRange() const;

  float fadeRange = 5.0f;
  TREModelLink lodLinks[3];  // LOD 2, 3, 4
  float fadeDistances[3] = {25.0f, 50.0f, 100.0f};
  float fourthDistance = 200.0f;
  TREModelLink shadowLink;
  float maxTilt = 0.0f;
  TREModelResource* lodModels[3] = {nullptr, nullptr, nullptr};
  TREModelResource* shadowModel = nullptr;
};

class TTreeOE : public TFlammableObjectE {
  TE_CLASS_INFO(TTreeOE, TFlammableObjectE, 0x464608)

 public:
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TTreeOR::kClassId; }
  // A random turn about y and a tilt up to "Max. Tilting", then the base
  // placement and a new scale byte; answers 0.
  int32_t PlaceAt(TKZWorld* world, const TKZPlacement& placement) override;
};

class TTreeOV : public TFlammableObjectV {
  TE_CLASS_INFO(TTreeOV, TFlammableObjectV, 0x46460a)

 public:
  void CreateImage(TERef& out) override;
};

// What a tree draws at a distance: one or two LOD indices (0-3) with their
// transitions (before the fade factor).
struct TTreeLodPlan {
  int32_t count = 0;
  int32_t lod[2] = {0, 0};
  float transition[2] = {1.0f, 1.0f};
};

class TTreeOI : public TFlammableObjectI {
  TE_CLASS_INFO(TTreeOI, TFlammableObjectI, 0x464609)

 public:
  // Without normal mapping the distance grows by 25 m and nothing
  // cross-fades.
  static TTreeLodPlan PlanLods(const TTreeOR& tree, float distance, bool normalMapping);
  // The draws' colour from the tint: white for 0xFFFFFF, else the three
  // lowest bytes, lowest first, over 255.
  static void TintColour(int32_t tint, float out[3]);
  // Burning or burnt: as a flammable image; else the plan's LOD models in
  // the tint colour, then the shadow object in the shadow pass.
  void Render(void* argument) override;
  void EnterScene(TKZScene* scene) override;
  void LeaveScene() override;

  // Whether the scene's detail level has "Normal Mapping" (the custom level
  // always has it), as the scene said at the last draw.
  uint8_t normalMapping = 1;
  TERef lodUses[2][2];  // LOD 2-4 and the shadow object while in a scene
};

class TVegetationOR : public TFlammableObjectR {
  TE_CLASS_INFO(TVegetationOR, TFlammableObjectR, 0x464617)

 public:
  TVegetationOR();
  // The flammable fields, then 80 "Can be Picked", 81 touch multimedia.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;

  uint8_t canBePicked = 1;
  TMultimediaR touchMultimedia;
};

class TVegetationOE : public TFlammableObjectE {
  TE_CLASS_INFO(TVegetationOE, TFlammableObjectE, 0x464614)

 public:
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TVegetationOR::kClassId; }
  // The touch multimedia plays from activation to deactivation.
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
};

class TVegetationOV : public TFlammableObjectV {
  TE_CLASS_INFO(TVegetationOV, TFlammableObjectV, 0x464616)

 public:
  void CreateImage(TERef& out) override;
};

class TVegetationOI : public TFlammableObjectI {
  TE_CLASS_INFO(TVegetationOI, TFlammableObjectI, 0x464615)
};

// --- Containers, rocks and rally flags --------------------------------------------------

class TContainerObjectR : public TCustomOR {
  TE_CLASS_INFO(TContainerObjectR, TCustomOR, 0x464613)

 public:
  HRESULT CreateEntity(TERef& out) override;
};
class TContainerObjectE : public TCustomOE {
  TE_CLASS_INFO(TContainerObjectE, TCustomOE, 0x464610)

 public:
  void CreateView(TERef& out) override;
};
class TContainerObjectV : public TCustomOV {
  TE_CLASS_INFO(TContainerObjectV, TCustomOV, 0x464612)

 public:
  void CreateImage(TERef& out) override;
};
class TContainerObjectI : public TCustomOI {
  TE_CLASS_INFO(TContainerObjectI, TCustomOI, 0x464611)
};

class TRockOR : public TCustomOR {
  TE_CLASS_INFO(TRockOR, TCustomOR, 0x46461b)

 public:
  HRESULT CreateEntity(TERef& out) override;
};
class TRockOE : public TCustomOE {
  TE_CLASS_INFO(TRockOE, TCustomOE, 0x464618)

 public:
  void CreateView(TERef& out) override;
};
class TRockOV : public TCustomOV {
  TE_CLASS_INFO(TRockOV, TCustomOV, 0x46461a)

 public:
  void CreateImage(TERef& out) override;
};
class TRockOI : public TCustomOI {
  TE_CLASS_INFO(TRockOI, TCustomOI, 0x464619)
};

// The rally flag's identity and construction; its task settings and
// behaviour come with the minion task objects.
class TRallyFlagOR : public TCustomOR {
  TE_CLASS_INFO(TRallyFlagOR, TCustomOR, 0x464654)

 public:
  HRESULT CreateEntity(TERef& out) override;
};
class TRallyFlagOE : public TCustomOE {
  TE_CLASS_INFO(TRallyFlagOE, TCustomOE, 0x464651)

 public:
  // Area regions test it (0x20000); its footprint keeps its nodes.
  TRallyFlagOE();
  void CreateView(TERef& out) override;

  float rallyValue = 1.0f;
  TERef rallyReference;
  int32_t rallyCount = 0;
};
class TRallyFlagOV : public TCustomOV {
  TE_CLASS_INFO(TRallyFlagOV, TCustomOV, 0x464653)

 public:
  void CreateImage(TERef& out) override;
};
class TRallyFlagOI : public TCustomOI {
  TE_CLASS_INFO(TRallyFlagOI, TCustomOI, 0x464652)
};

// The views and images (outside the object-class table).
void RegisterTreeSupportClasses();
// The resources and entities.
void RegisterTreeClasses();
