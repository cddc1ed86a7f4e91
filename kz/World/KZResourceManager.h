// The engine's resource manager: the program's single resource manager,
// created by the engine core at initialisation. It reads pack files (choosing
// the platform variant and the compressed form), keeps the packs added to it
// and locks them once a batch of registrations is closed.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "kz/Core/KZResourcePackItem.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceManager.h"

class TECompressor;
class TEHeap;
class TKZProgressionResourceData;
class TEKeyValueFile;
class TELocalizedString;
class TEStringList;
class TKZSPContentPackManager;
class TEStream;
class TKZResourcePack;

// The engine's resource list: render resource lists of engine resources.
class TKZResourceList : public TREResourceList {
  TE_CLASS_INFO(TKZResourceList, TREResourceList, 0x4000061)

 public:
  uint32_t GetItemClassId() const override { return 0x400005F; }  // TKZResource
};

// The engine's entity-resource list: resources of entities
// (TKZEntityResource, 0x400000B).
class TKZEntityResourceList : public TREResourceList {
  TE_CLASS_INFO(TKZEntityResourceList, TREResourceList, 0x400005d)

 public:
  uint32_t GetItemClassId() const override { return 0x400000B; }
};

// Sound-effect settings (TKZSFXSettings, 0x40000b0).
class TKZSFXSettingsList : public TEResourceList {
  TE_CLASS_INFO(TKZSFXSettingsList, TEResourceList, 0x40000b3)

 public:
  static constexpr uint32_t kItemClassId = 0x40000b0;
  bool Accepts(TEResource* resource) override;
  bool AcceptsClass(uint32_t classId) override;
  uint32_t GetItemClassId() const { return kItemClassId; }
};

// Effect resources (TFXResource, 0x730034).
class TFXResourceList : public TREResourceList {
  TE_CLASS_INFO(TFXResourceList, TREResourceList, 0x730035)

 public:
  uint32_t GetItemClassId() const override { return 0x730034; }
};

class TKZTerrainSetList : public TKZResourceList {
  TE_CLASS_INFO(TKZTerrainSetList, TKZResourceList, 0x400007f)

 public:
  uint32_t GetItemClassId() const override { return 0x400007E; }
};

class TKZEnvironmentSetResourceList : public TKZResourceList {
  TE_CLASS_INFO(TKZEnvironmentSetResourceList, TKZResourceList, 0x4000084)

 public:
  uint32_t GetItemClassId() const override { return 0x4000083; }
};

// Interface resources (TInterfaceResource, 0x710023). The widget toolkit sits
// above the engine core, but the engine's manager owns this list, so the
// class lives here with the manager's other typed lists.
class TInterfaceResourceList : public TREResourceList {
  TE_CLASS_INFO(TInterfaceResourceList, TREResourceList, 0x710024)

 public:
  uint32_t GetItemClassId() const override { return 0x710023; }
};

class TKZResourceManager : public TREResourceManager {
  TE_CLASS_INFO(TKZResourceManager, TREResourceManager, 0x4000018)

 public:
  // Mode flags taken from the core mode (1, 2, 3).
  static constexpr uint32_t kModeFlag1 = 2;
  static constexpr uint32_t kModeFlag2 = 4;
  static constexpr uint32_t kModeFlag3 = 8;

  // Registers the effect-resource, sound-effect settings, terrain-set and
  // environment-set lists, in that order, after the render lists.
  TKZResourceManager();
  // Removes every loaded pack, the last first, and takes the four lists out.
  ~TKZResourceManager() override;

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
  // The render manager's attach; any non-negative result is 0.
  HRESULT AttachDevice(TREDevice* device) override;
  // Closing the batch that brought the use count to 0 also locks every pack
  // added while it was open.
  int32_t ReleaseUse() override;

  // Reads the pack file for the path (platform variant, compressed form, a
  // content pack's copy; see ResolvePackPath) into `out`. E_FAIL when no file
  // reads as a pack.
  virtual HRESULT ReadPack(const char* path, TERef& out);
  // Lists the pack and loads its resources into this manager; the pack is
  // locked at once, or when the open batch closes. E_FAIL when it is listed
  // already (or null).
  virtual HRESULT AddPack(TKZResourcePack* pack);
  // Nothing for a pack that is not listed; else deactivates it (when the
  // manager is active), unloads it and drops it from the list.
  void RemovePack(TKZResourcePack* pack);
  // Empties the pack selection, then adds one entry per pack id for the
  // "*.rpk" files of the folder (null: the game folder), in listing order
  // (the first file of an id wins; files that cannot be opened or hold no
  // header are skipped).
  virtual HRESULT FindPacks(const char* folder = nullptr);
  TKZResourcePackSelection& GetPackSelection() { return packSelection_; }
  TKZSFXSettingsList& GetSFXSettings() { return *sfxSettings_; }
  TFXResourceList& GetEffectResources() { return *effects_; }
  TKZTerrainSetList& GetTerrainSets() { return *terrainSets_; }
  TKZEnvironmentSetResourceList& GetEnvironmentSets() { return *environmentSets_; }
  // Not among the selection's lists: resources are not sorted into it.
  TInterfaceResourceList& GetInterfaceResources() { return interfaceResources_; }
  // The heap of the thread that constructed the manager.
  TEHeap* GetCreationHeap() const { return creationHeap_; }
  // The progression data the world binds its events to: the resolved
  // gameplay settings' (not held; null while none is resolved).
  TKZProgressionResourceData* GetProgressionData() const { return progressionData_; }
  void SetProgressionData(TKZProgressionResourceData* data) { progressionData_ = data; }
  // Pack creation, in slot order. Each makes a new TKZResourcePack into the
  // slot and answers 0; the game's manager makes its own pack classes.
  virtual HRESULT CreatePack(TERef& out);
  virtual HRESULT CreatePackFor(TERef& out) { return CreatePack(out); }
  virtual HRESULT CreateLoadablePack(TERef& out);
  virtual HRESULT CreateLoadablePackFor(TERef& out) { return CreateLoadablePack(out); }
  // Kept for the slot order of derived managers; does nothing.
  virtual void PackCreationHook() {}
  // CreateLoadablePack, then the pack is renumbered as a new pack (0); the
  // creation's failure, else 0.
  virtual HRESULT CreateNewPack(TERef& out);
  // Registers an expansion folder with the content-pack manager (see the
  // function of that name in kz/Core/KZContentPack.h).
  static HRESULT RegisterContentPack(TKZSPContentPackManager* manager, int32_t packId, const char* folder,
                                     const TELocalizedString& displayName, const TEKeyValueFile& settings);

  // ReadPack + AddPack; when `dependencies` is given, appends the path (root
  // folder + file name) of each of the pack's dependencies that stays below
  // the root folder. E_FAIL when the file cannot be read as a pack (nothing
  // is added).
  virtual HRESULT LoadPack(const char* path, TEStringList* dependencies);
  // The same for the system pack, which the manager also keeps apart
  // (GetSystemPack).
  virtual HRESULT LoadSystemPack(const char* path, TEStringList* dependencies);
  virtual TKZResourcePack* GetSystemPack() const;
  // The object the map's activation and deactivation notifications go to:
  // none in the engine's manager (the game's answers its system pack).
  virtual TEObject* GetBroadcastTarget() { return nullptr; }

  uint8_t GetDeviceByte() const { return deviceByte_; }
  bool IsOpened() const { return opened_; }
  // The packs added (TKZResourcePack items), in order.
  const TEObjectList& GetLoadedPacks() const { return packs_; }

 private:
  TEString rootFolder_;
  uint32_t modeFlags_ = 0;
  uint8_t optionByte_ = 0;
  uint8_t deviceByte_ = 0;
  bool opened_ = false;
  TEObjectList packs_;
  TEObjectList batchPacks_;  // added while a batch was open, locked when it closes
  TKZResourcePackSelection packSelection_;
  // Held by the selection list while the manager lives.
  TKZSFXSettingsList* sfxSettings_ = nullptr;
  TFXResourceList* effects_ = nullptr;
  TKZTerrainSetList* terrainSets_ = nullptr;
  TKZEnvironmentSetResourceList* environmentSets_ = nullptr;
  TInterfaceResourceList interfaceResources_;
  TERef systemPack_;
  TEHeap* creationHeap_ = nullptr;
  TKZProgressionResourceData* progressionData_ = nullptr;
};

// The file read for a pack path. The platform variant (".psp" for ".spk",
// ".pvp" for ".vpk", ".prp" for any other extension) wins over the path; for
// each, a compressed form (the name followed by a compressor's extension, in
// compressor order) wins over the plain file, and a content pack may supply
// the plain file. `out` is the file to read; the compressor of its form is
// returned, null for a plain file (then `out` may not exist).
TECompressor* ResolvePackPath(TEString& out, const char* path);
// Reads the pack file for the path (as ResolvePackPath resolves it, inflated
// when compressed) through ReadPackHeader. -1 when the file cannot be opened;
// E_FAIL when it does not read as a pack.
HRESULT LoadPackHeaderFromFile(const char* path, TERef& out);
// The platform variant of a pack path (see above).
TEString GetPackVariantName(const char* path);

// Registers TKZResourceManager and its typed lists with the class registry (a class registered
// before keeps its registration).
void RegisterResourceManagerClass();
