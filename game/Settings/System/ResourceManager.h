// The game's resource manager: the engine manager with the system pack
// through which game code reads every game-wide setting, the expansion
// settings while an expansion pack is resolved, ten typed resource lists,
// the control scheme that picks the tutorial and loading-screen texts, the
// game's pack classes and the minion lookups by colour.
#pragma once
#include <cstdint>

#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/ResourceLists.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/World/KZResourceManager.h"

class TExpansionRS;
class TKZProgressionResourceData;
class TEResource;

class TResourceManager : public TKZResourceManager {
  TE_CLASS_INFO(TResourceManager, TKZResourceManager, 0x460005)

 public:
  // Minion colours and their character resources.
  struct MinionKind {
    int32_t type;
    const char* secondName;
    const char* appearance;
  };
  static const MinionKind kMinionKinds[4];

  // Adds the ten typed lists to the manager's lists, in order: object, item,
  // character, projectile, block, drop, FaceFX, interface, minimap marker,
  // camera profile.
  TResourceManager();
  // Takes the lists out again and releases the system pack.
  ~TResourceManager() override;

  // A manager from the engine's when it is the game's, else null.
  static TResourceManager* From(TKZResourceManager* manager) {
    return manager && manager->IsKindOf(kClassId) ? static_cast<TResourceManager*>(manager) : nullptr;
  }

  // Stores a changed control scheme and swaps the system pack's tutorial and
  // loading-screen texts; the same value again does nothing.
  void SetMouseControl(uint8_t flag) override;
  // The engine's pack creation makes game packs.
  HRESULT CreatePack(TERef& out) override { return CreateResourcePack(out); }
  virtual HRESULT CreateResourcePack(TERef& out);
  virtual HRESULT CreateSystemPackObject(TERef& out);
  // -1 while a system pack is held; else a new one, numbered 0 (its
  // libraries renamed), held as the system pack.
  virtual HRESULT CreateSystemPack(TERef& out);
  // Unloads the system pack, reads the pack file and installs it (its Load
  // makes it the system pack). The reader's result; a failed read leaves no
  // system pack. Dependencies of the pack are appended when asked.
  HRESULT LoadSystemPack(const char* path, TEStringList* dependencies) override;
  HRESULT LoadSystemPack(const char* path) { return LoadSystemPack(path, nullptr); }
  // Writes the system pack to a pack file at the path (replaced whole); -1
  // without one.
  virtual HRESULT SaveSystemPack(const char* path);
  // -1 without a system pack; else uninstalls and releases it.
  virtual HRESULT UnloadSystemPack();
  TSystemResourcePack* GetSystemPack() const override { return systemPack_.As<TSystemResourcePack>(); }
  TEObject* GetBroadcastTarget() override { return systemPack_.Get(); }
  // Held by the system pack's Load and dropped by its Unload.
  void HoldSystemPack(TSystemResourcePack* pack) { systemPack_ = pack; }

  // The last character resource whose second name equals the name (ignoring
  // case) and its last appearance with exactly the appearance name. 0 only
  // when both were found; each out reference gets what was found (or null).
  int32_t FindCharacterAppearance(const char* secondName, const char* appearanceName, TERef& character,
                                  TERef& appearance);
  // A new minion of a colour (1, 2, 4, 8) spawned with its first-level
  // appearance; -1 for another type or when its resource or appearance is
  // not loaded (out untouched).
  int32_t CreateMinionOfType(int32_t minionType, TERef& out);
  // A new campaign record of a minion of the colour with the name index;
  // -1 (no record) for another type or when its resource or appearance is not
  // loaded.
  int32_t CreateMinionData(int32_t nameIndex, TERef& out, int32_t minionType);
  // A new minion record with its starting values.
  static void NewMinionData(TERef& out);

  TExpansionRS* GetExpansionSettings() const { return expansionSettings_; }
  void SetExpansionSettings(TExpansionRS* settings) { expansionSettings_ = settings; }
  TObjectListR& GetObjects() { return *objects_; }
  TItemListR& GetItems() { return *items_; }
  TCharacterListR& GetCharacters() { return *characters_; }
  TProjectileListR& GetProjectiles() { return *projectiles_; }
  TBlockListR& GetBlocks() { return *blocks_; }
  TDropListR& GetDrops() { return *drops_; }
  TFaceFXListR& GetFaceFX() { return *faceFX_; }
  TCameraProfileResourceList& GetCameraProfiles() { return *cameraProfiles_; }
  TMinimapMarkerListR& GetMinimapMarkers() { return *minimapMarkers_; }

 private:
  const MinionKind* FindMinionKind(int32_t minionType) const;

  TERef systemPack_;                           // TSystemResourcePack
  TExpansionRS* expansionSettings_ = nullptr;  // not held
  // Held by the manager's list of lists while the manager lives.
  TObjectListR* objects_ = nullptr;
  TItemListR* items_ = nullptr;
  TCharacterListR* characters_ = nullptr;
  TProjectileListR* projectiles_ = nullptr;
  TBlockListR* blocks_ = nullptr;
  TDropListR* drops_ = nullptr;
  TFaceFXListR* faceFX_ = nullptr;
  TMinimapMarkerListR* minimapMarkers_ = nullptr;
  TCameraProfileResourceList* cameraProfiles_ = nullptr;
};

// Registers the typed lists and the settings; the manager, the packs and the
// minimap-marker list are registered with the game's own classes.
void RegisterResourceManagerClasses();
