// The engine's resource manager: the program's single resource manager,
// created by the engine core at initialisation. So far it carries what the
// core sets up and calls; pack loading fills in the rest.
#pragma once
#include <cstdint>

#include "base/EObjectList.h"
#include "base/EResourceManager.h"
#include "base/EString.h"

class TEStringList;

class TKZResourceManager : public TEResourceManager {
  TE_CLASS_INFO(TKZResourceManager, TEResourceManager, 0x4000018)

 public:
  // Mode flags taken from the core mode (1, 2, 3).
  static constexpr uint32_t kModeFlag1 = 2;
  static constexpr uint32_t kModeFlag2 = 4;
  static constexpr uint32_t kModeFlag3 = 8;

  TKZResourceManager() = default;
  ~TKZResourceManager() override = default;

  // The folder resource packs are read from (ends with "\").
  void SetRootFolder(const char* folder) { rootFolder_ = folder; }
  const TEString& GetRootFolder() const { return rootFolder_; }
  void SetModeFlags(uint32_t flags) { modeFlags_ = flags; }
  uint32_t GetModeFlags() const { return modeFlags_; }
  void SetOptionByte(uint8_t value) { optionByte_ = value; }
  uint8_t GetOptionByte() const { return optionByte_; }

  // Configuration with the display's device-dependent byte.
  virtual void Configure(uint8_t deviceByte);
  // Opens the manager for use (activates it).
  virtual HRESULT Open();
  // Device objects of the resources: re-created after a device reset,
  // released before one.
  virtual HRESULT RestoreDeviceObjects(void* device);
  virtual HRESULT ReleaseDeviceObjects();

  // Reads the pack file at the path, loads its resources into this manager
  // and keeps the pack; when `dependencies` is given, appends the file name
  // of each of the pack's dependencies. E_FAIL when the file cannot be read
  // as a pack (the caller skips it).
  virtual HRESULT LoadPack(const char* path, TEStringList* dependencies);
  // The same for the system pack (the game's manager keeps it apart).
  virtual HRESULT LoadSystemPack(const char* path, TEStringList* dependencies);

  uint8_t GetDeviceByte() const { return deviceByte_; }
  bool IsOpened() const { return opened_; }
  // The packs LoadPack read (TKZResourcePack items), in load order.
  const TEObjectList& GetLoadedPacks() const { return packs_; }

 private:
  TEString rootFolder_;
  uint32_t modeFlags_ = 0;
  uint8_t optionByte_ = 0;
  uint8_t deviceByte_ = 0;
  bool opened_ = false;
  TEObjectList packs_;
};

// Registers TKZResourceManager with the class registry (a class registered
// before keeps its registration).
void RegisterResourceManagerClass();
