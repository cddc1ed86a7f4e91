// Texture resources: an image kept in a library as a chain of surfaces, one
// per mip level (surface 0 the largest), from which the resource makes its
// device textures, dropping top levels when the texture detail is reduced.
// Each also carries per-platform quality levels and a usage type for the
// content tools.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "render/Resources/REResource.h"

class TRETexture;

// The process-wide texture detail: 2 keeps every level (the start value), 1
// drops the top level, 0 the top two. Values outside 0-2 are stored as 2.
void SetTextureDetail(int32_t detail);
int32_t GetTextureDetail();

// The mip levels of a texture resource (TRECustomSurface items).
class TRESurfaceList : public TEObjectList {
  TE_CLASS_INFO(TRESurfaceList, TEObjectList, 0x410066)
};

// Quality levels 0 Low, 1 Normal, 2 High for the three platforms.
class TREPlatformTextureQualityLevel : public TREResource {
  TE_CLASS_INFO(TREPlatformTextureQualityLevel, TREResource, 0x410115)

 public:
  // The resource fields, then 10 PC, 11 X360, 12 PS3.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void SetAll(int32_t level) { pc = x360 = ps3 = level; }

  int32_t pc = 1;
  int32_t x360 = 1;
  int32_t ps3 = 1;
};

class TRETextureResource : public TREResource {
  TE_CLASS_INFO(TRETextureResource, TREResource, 0x41003d)

 public:
  TRETextureResource() = default;
  // Clears the owner of every made texture before the lists go.
  ~TRETextureResource() override;

  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Resolves the usage type; E_FAIL when resolved already.
  HRESULT ResolveLinks() override;
  // 9 data object, 20 surfaces, 21 legacy flag, 22 console texture, 23 usage
  // type, 24 quality levels (absent: all 1 with legacy flag 0, else all 0).
  void SerializeData(TEStorageStream* stream) override;
  const char* GetTypeTag() override { return "TX"; }
  int32_t GetDataSize() override;
  ResourceMemoryInfo* GetMemoryInfo(ResourceMemoryInfo* record) override;
  int32_t GetMemoryUsage() override;
  // Makes the device texture (asking twice), then attaches.
  HRESULT AttachDevice(TREDevice* device) override;
  // Releases the device texture, then detaches.
  HRESULT DetachDevice() override;

  virtual void RemoveTexture(TRETexture* texture);
  virtual void KeepFirstSurface();
  virtual void DropFirstSurface();
  // The texture for the attached device: the first one made is handed out
  // again; otherwise one is made from the kept levels. 0, -1 without image
  // data, or the device's failure.
  virtual HRESULT GetTexture(TERef& out);

  // The surfaces' total memory size.
  int32_t GetSurfacesSize() const;
  // The number of top levels GetTexture leaves out at this detail.
  int32_t LevelsToDrop(int32_t detail) const;
  TRETexture* GetDeviceTexture() const;
  const TEList& GetMadeTextures() const { return made_; }

  TRESurfaceList surfaces;
  int32_t legacyQuality = 0;
  TREPlatformTextureQualityLevel quality;
  int32_t usageType = -1;
  TERef consoleTexture;
  uint8_t flags = 0;  // bit 1: the first made texture was handed out again

 protected:
  void ResolveUsageType();
  // Appends, hands out and takes the owner of a texture just made.
  void Keep(TRETexture* texture, TERef& out);
  // Lets go of the device texture on its device's render thread.
  void ReleaseDeviceTexture();

 private:
  TERef deviceTexture_;
  TEList made_;
};

// A cube texture: the six faces one after another in the surface list, each
// with the same number of levels; every level is kept whatever the detail.
class TRECubeTextureResource : public TRETextureResource {
  TE_CLASS_INFO(TRECubeTextureResource, TRETextureResource, 0x410099)

 public:
  HRESULT GetTexture(TERef& out) override;
};

void RegisterTextureResourceClasses();
