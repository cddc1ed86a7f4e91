// Render resources: every render-engine asset derives from TREResource. A
// render resource owns device objects exactly while it is both in use (use
// count above 0) and attached to a device; data loading follows the use count
// alone. The render resource manager (REResourceManager.h) keeps them in
// typed lists and decides which are attached.
#pragma once
#include <cstdint>

#include "base/Resource/EResource.h"

class TREDevice;

class TREResource : public TEResource {
  TE_CLASS_INFO(TREResource, TEResource, 0x410025)

 public:
  TREResource() = default;
  // Releases the data object, then the base part.
  ~TREResource() override;

  // The data object as property 9.
  void SerializeData(TEStorageStream* stream) override;
  int32_t GetDataSize() override { return 0; }
  // Use count + 1 (the first use loads the data); while attached, every use
  // creates the device objects that are missing. The new count.
  int32_t AddUse() override;
  // Use count - 1 (the last use discards the data); at 0 and attached, the
  // device objects are released. The new count.
  int32_t ReleaseUse() override;

  // The device objects of the resource; the base creates nothing. Results
  // are not acted upon by the use counting or attaching.
  virtual HRESULT CreateDeviceObjects(TREDevice* device);
  virtual HRESULT ReleaseDeviceObjects();
  // -1 when a device is attached already; else stores it and, in use,
  // creates the device objects; 0.
  virtual HRESULT AttachDevice(TREDevice* device);
  // -1 when none is attached; else forgets it and, in use, releases the
  // device objects; 0.
  virtual HRESULT DetachDevice();

  TREDevice* GetDevice() const { return device_; }
  // The number of active resource packs that hold this resource.
  int32_t GetActivationCount() const { return activationCount_; }
  void ChangeActivationCount(int32_t delta) { activationCount_ += delta; }

  TERef dataObject;

 private:
  TREDevice* device_ = nullptr;  // not counted: the device outlives attached resources
  int32_t activationCount_ = 0;
};

// A list of render resources of one class (and its derived classes).
class TREResourceList : public TEResourceList {
  TE_CLASS_INFO(TREResourceList, TEResourceList, 0x410027)

 public:
  bool Accepts(TEResource* resource) override;
  bool AcceptsClass(uint32_t classId) override;
  virtual uint32_t GetItemClassId() const { return TREResource::kClassId; }
};

// The typed lists of the render resource manager whose element classes live
// elsewhere (the shader lists are in REShaderResource.h).
#define VT_RE_TYPED_LIST(Name, ListId, ItemId)            \
  class Name : public TREResourceList {                   \
    TE_CLASS_INFO(Name, TREResourceList, ListId)          \
                                                          \
   public:                                                \
    uint32_t GetItemClassId() const override { return ItemId; } \
  };
VT_RE_TYPED_LIST(TREAnimationResourceList, 0x41002a, 0x410005)
VT_RE_TYPED_LIST(TRETextureResourceList, 0x41003e, 0x41003d)
VT_RE_TYPED_LIST(TREMeshResourceList, 0x410044, 0x410035)
VT_RE_TYPED_LIST(TREMaterialResourceList, 0x41060b, 0x410602)
VT_RE_TYPED_LIST(TREColliderResourceList, 0x410112, 0x410111)
VT_RE_TYPED_LIST(TREModelResourceList, 0x41004c, 0x41004b)
VT_RE_TYPED_LIST(TREImageList, 0x410073, 0x410072)
VT_RE_TYPED_LIST(TREFontList, 0x410206, 0x410205)
#undef VT_RE_TYPED_LIST

// The typed list of that class among the process-wide resource manager's
// lists (the render resource manager's), or null.
TREResourceList* FindRenderResourceList(uint32_t listClassId);
