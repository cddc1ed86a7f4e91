// Model components: one mesh drawn with one material, named through two
// links, with the shadow and shimmer switches of the drawing. A component
// counts its uses: while in use its mesh is in use, and while in use with
// device objects wanted it holds the mesh's draw object and its live
// material. When either link changes, the owning model refreshes its
// components and, once every mesh resolves, rebuilds its frames and bounds from them.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "render/Materials/REMaterial.h"
#include "render/Models/REModelLinks.h"

class TELibrary;
class TEResourceManager;
class TREMeshResource;
class TREModelResource;

class TREModelComponentSettings : public TEObject {
  TE_CLASS_INFO(TREModelComponentSettings, TEObject, 0x4100ad)

 public:
  // 20 cast, 21 receive, 25 self shadowing, 26 shadow mask, 22 shimmer.
  void SerializeFields(TEStorageStream* stream) override;
  // "Cast Shadow", "Use Shadow Mask", "Receive Shadow", "Self Shadowing",
  // "Shimmer".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t castShadow = 1;
  uint8_t receiveShadow = 1;
  uint8_t selfShadowing = 1;
  uint8_t useShadowMask = 0;
  uint8_t shimmer = 0;
};

// The component's mesh link (its base id is the mesh link's).
class TREComponentMeshLink : public TREMeshLink {
  TE_CLASS_INFO(TREComponentMeshLink, TREMeshLink, 0x410085)
};

class TREComponentMaterialLink : public TREMaterialLink {
  TE_CLASS_INFO(TREComponentMaterialLink, TREMaterialLink, 0x4100a6)
};

enum : uint32_t {
  kComponentAttached = 1u << 0,
  kComponentDeviceObjects = 1u << 1,
};

class TREModelComponent : public TEObject {
  TE_CLASS_INFO(TREModelComponent, TEObject, 0x410067)

 public:
  TREModelComponent();
  TREModelComponent(const TREModelComponent&) = delete;
  TREModelComponent& operator=(const TREModelComponent&) = delete;
  ~TREModelComponent() override;

  // 31 mesh link, 33 material link, 34 settings.
  void SerializeFields(TEStorageStream* stream) override;
  // A change of either link: the owner's components refresh (and the owner
  // rebuilds its frames and bounds once every mesh resolves), or, without an owner,
  // this one.
  void Notify(TENotifyMessage* message) override;

  // Binds both links to the table and library and takes the mesh; 0.
  HRESULT Attach(TEObject* resource, TEResourceManager* table, TELibrary* library);
  void Detach();
  void SetMesh(TREMeshResource* mesh);
  // Resolves the mesh link again; device objects that exist are made anew.
  void RefreshMesh();
  void CreateDeviceObjects();
  void ReleaseDeviceObjects();
  void AddUse();
  void ReleaseUse();
  void EnableDeviceObjects();
  void DisableDeviceObjects();

  TREModelResource* GetOwner() const { return owner_; }
  void SetOwner(TREModelResource* owner) { owner_ = owner; }
  uint32_t GetStateFlags() const { return stateFlags_; }
  int32_t GetMeshUses() const { return meshUses_; }
  int32_t GetDeviceUses() const { return deviceUses_; }
  TREModelComponentSettings* GetSettings() const { return settings_.As<TREModelComponentSettings>(); }
  TREMeshResource* GetMesh() const;
  TEObject* GetMeshInstance() const { return meshInstance_.Get(); }
  TEObject* GetMaterialInstance() const { return materialInstance_.Get(); }
  // The link's resource when it is a mesh; null otherwise.
  TREMeshResource* ResolveMeshLink();

  TREComponentMeshLink meshLink;
  TREComponentMaterialLink materialLink;

 private:
  TREModelResource* owner_ = nullptr;  // not counted
  uint32_t stateFlags_ = 0;
  int32_t meshUses_ = 0;
  int32_t deviceUses_ = 0;
  TERef settings_;
  TERef mesh_;
  TERef meshInstance_;
  TERef materialInstance_;
};

class TREModelComponentList : public TEObjectList {
  TE_CLASS_INFO(TREModelComponentList, TEObjectList, 0x410068)

 public:
  // A reader creates components only.
  void SerializeItems(TEStorageStream* stream) override;
  TREModelComponent* GetComponent(int32_t i) const;

  // Each visits the components in order; AttachAll stops at the first
  // failure and returns it.
  HRESULT AttachAll(TEObject* resource, TEResourceManager* table, TELibrary* library);
  void DetachAll();
  void AddUseAll();
  void ReleaseUseAll();
  void EnableDeviceObjectsAll();
  void DisableDeviceObjectsAll();
  void RefreshMeshesAll();
  // Every component's mesh link resolves to a mesh.
  bool AllMeshesResolve();
};

void RegisterModelComponentClasses();
