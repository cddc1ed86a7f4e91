// The render engine's resource manager: keeps the render resources in typed
// lists, attaches the device to them by one policy, and loads the interface
// fonts of the current language.
//
// Attachment policy: with the attach-all flag set every render resource is
// attached while the manager has a device; with it clear only resources held
// by an active resource pack (activation count above 0). Packs change the
// count and call ApplyDevicePolicy.
//
// No lock of its own: the engine core holds its client-list lock around
// AttachDevice and DetachDevice.
#pragma once
#include <cstdint>

#include "base/Resource/EResourceManager.h"
#include "base/Text/EString.h"

class TREDevice;
class TREFont;
class TREResource;
class TREResourceList;

class TREResourceManager : public TEResourceManager {
  TE_CLASS_INFO(TREResourceManager, TEResourceManager, 0x41010b)

 public:
  // Registers the all-resources list and the eleven typed lists with the
  // selection list.
  TREResourceManager();
  // Detaches the device, releases every resource's links while linked, then
  // the fonts' FreeType library.
  ~TREResourceManager() override;

  // Resolves the resource's links, then applies the policy while attached.
  HRESULT ResolveResourceLinks(TEResource* resource) override;
  // Detaches an attached render resource while attached, then releases its
  // links.
  HRESULT ReleaseResourceLinks(TEResource* resource) override;
  // -1 when a device is attached; else applies the policy to every resource
  // with the device; 0.
  virtual HRESULT AttachDevice(TREDevice* device);
  // 0 at once without a device; else detaches every attached resource; 0.
  virtual HRESULT DetachDevice();
  virtual void SetAlternateImageSet(uint8_t value) { alternateImageSet_ = value; }
  // The control scheme: set for mouse and keyboard, clear for a gamepad.
  // Stores the byte; the game's manager also swaps its texts.
  virtual void SetMouseControl(uint8_t flag) { mouseControl_ = flag; }

  // Attaches or detaches the resource as the policy (above) selects.
  void ApplyDevicePolicy(TREResource* resource);
  // Loads every "*.ttf" of "<base>Language\<language>\" as a font, the last
  // one becoming the default font. 0, or the first failing font's result;
  // E_FAIL (and no font) when FreeType cannot start. A font whose name is
  // already in the font list is kept as it is, so a second call adds
  // nothing.
  HRESULT LoadFonts();
  // The font of the font list with that name (any letter case), or null.
  TREFont* FindFont(const char* name) const;

  TREDevice* GetDevice() const { return device_; }
  bool IsDeviceAttached() const { return deviceAttached_ != 0; }
  uint8_t GetAlternateImageSet() const { return alternateImageSet_; }
  uint8_t GetMouseControl() const { return mouseControl_; }
  uint8_t GetAttachAll() const { return attachAll_; }
  void SetAttachAll(uint8_t value) { attachAll_ = value; }
  // The folder that holds "Language\" (ends with "\"; "" is the current one).
  void SetBasePath(const char* path) { basePath_ = path ? path : ""; }
  const TEString& GetBasePath() const { return basePath_; }
  TREFont* GetDefaultFont() const;
  TREResourceList* GetAllResources() const { return allResources_; }

 private:
  TREDevice* device_ = nullptr;  // not counted
  void* freeType_ = nullptr;     // FT_Library
  uint8_t alternateImageSet_ = 0;
  uint8_t deviceAttached_ = 0;
  uint8_t attachAll_ = 1;
 protected:
  uint8_t mouseControl_ = 0;

 private:
  TREResourceList* allResources_ = nullptr;  // held by the selection list
  TERef defaultFont_;
  TEString basePath_;
};
