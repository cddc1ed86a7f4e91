// The map: the archived content of one map (its layers of entities, scripts,
// timers and announcement sets, the terrain data, the goal graph, the links
// to its terrain set and environment sets, its map states, the level scripts
// that run when it loads, registers and activates, and editor data), and the
// small classes only the map uses.
//
// The engine core reads a map from a map file (or creates a new one), gives
// it a world, registers and activates it on the simulation thread, and
// deactivates and unregisters it again. The game's map derives from TKZMap.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "base/Object/EVersion.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/Core/KZTimerManager.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Script/KZScript.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMapState.h"
#include "render/Materials/RERenderProfile.h"

class TEHeap;
class TKZCore;
class TKZWorld;

// What a map file holds ahead of the map's own archive: the facts that map
// lists show without loading the map. The game's map header derives from it.
class TKZMapHeader : public TEObject {
  TE_CLASS_INFO(TKZMapHeader, TEObject, 0x400006A)

 public:
  TKZMapHeader() = default;
  ~TKZMapHeader() override = default;

  // 20 width, 21 depth, 22 version data (embedded).
  void SerializeFields(TEStorageStream* stream) override;

  int32_t width = 0;
  int32_t depth = 0;
  TEVersionData version;
};

// The editor's recent search texts.
class TKZMapEditorSearchHistory : public TEObject {
  TE_CLASS_INFO(TKZMapEditorSearchHistory, TEObject, 0x40000D8)

 public:
  // 40 the texts.
  void SerializeFields(TEStorageStream* stream) override;

  TEStringList texts;
};

// Editor data kept with the map.
class TKZMapEditorSupport : public TEObject {
  TE_CLASS_INFO(TKZMapEditorSupport, TEObject, 0x40000D7)

 public:
  // 40 the search history (embedded).
  void SerializeFields(TEStorageStream* stream) override;

  TKZMapEditorSearchHistory searchHistory;
};

// The editor's current entity selection and its list of selections.
class TKZMapEntityEditSelection : public TEObject {
  TE_CLASS_INFO(TKZMapEntityEditSelection, TEObject, 0x4000071)
};

class TKZMapEntityEditorList : public TEObjectList {
  TE_CLASS_INFO(TKZMapEntityEditorList, TEObjectList, 0x4000070)
};

// Class id of the terrain set resource.
constexpr uint32_t kTerrainSetClassId = 0x400007E;

// A resource link that accepts terrain sets.
class TKZTerrainSetResourceLink : public TKZResourceLink {
  TE_CLASS_INFO(TKZTerrainSetResourceLink, TKZResourceLink, 0x40000AD)

 public:
  uint32_t GetTargetClassId() override { return kTerrainSetClassId; }
  bool AcceptsResource(TEResource* resource) override;
};

class TKZMap : public TEObject {
  TE_CLASS_INFO(TKZMap, TEObject, 0x400001B)

 public:
  static constexpr uint32_t kFlagActive = 0x1;
  static constexpr uint32_t kFlagRegistered = 0x2;

  // Notifications the map broadcasts when it activates and deactivates.
  static constexpr int32_t kNotifyMapActivated = 0x5000C;
  static constexpr int32_t kNotifyMapDeactivated = 0x5000D;

  TKZMap();
  // Deactivates and unregisters when needed, then lets its world detach its
  // progression events.
  ~TKZMap() override;

  // The saved fields in the order of the source; see there.
  void SerializeFields(TEStorageStream* stream) override;

  // --- Virtual operations ---------------------------------------------------
  virtual void CreateMapState(TERef& out);
  virtual void CreateLayer(TERef& out);
  // The header object written ahead of the map's archive in a map file.
  virtual void CreateHeader(TERef& out);
  // Header width and depth := the terrain data's.
  virtual void FillHeader(TKZMapHeader* header);
  // Whether the entity's script control references the script.
  virtual bool HasScriptReference(TKZEntity* entity, TKZScript* script);
  // Removes the script from the entity's script control.
  virtual void RemoveScriptReference(TKZEntity* entity, TKZScript* script);
  // A new map: terrain data of the size (its failure is returned), the size,
  // and the base layer "Base" (id 0). 0.
  virtual int32_t Create(int32_t width, int32_t depth);
  // -1 unless registered and inactive; see the source.
  virtual int32_t Activate();
  // -1 unless active; see the source.
  virtual int32_t Deactivate();
  // 0 and nothing when registered already; see the source. The arguments are
  // the register command's, which the engine's map does not read.
  virtual int32_t Register(TKZPropertyList* properties, TEStringList* names, int32_t mode);
  // 0 and nothing when not registered; see the source.
  virtual int32_t Unregister();
  // The game's settings for the map (the core calls it on the main thread
  // under the core lock). 0.
  virtual int32_t ApplySettings(void* settings);
  virtual int32_t RegisterEntities();
  virtual int32_t UnregisterEntities();
  virtual void SetOwnerPointer(void* owner) { ownerPointer_ = owner; }
  // A new state named "Untitled", attached to the world and added; it is
  // returned (the states manager holds it).
  virtual TKZMapState* AddNewMapState();
  // Nothing in the engine's map.
  virtual void CreateDefaultMapState(TERef&) {}
  // Removes the state from the map states, with the map's heap installed.
  virtual void RemoveMapState(TKZMapState* state);
  // Every entity of every layer, every timer and every map state drop their
  // links to the script.
  virtual void RemoveScriptReferences(TKZScript* script);

  // --- Further operations --------------------------------------------------
  // Detaches the map's progression events from its present world and
  // attaches them to the new one.
  void SetMapWorld(TKZWorld* world);
  // The world forgets the map (the world goes first): the map, its states
  // and its active layers drop it without reaching it.
  void ForgetWorld();
  TKZEntity* FindEntityInLayers(int32_t id) const;
  // Activates the layer with the world (when it exists and is not active);
  // recursively, its children whose condition is -1 or the layer's state
  // value follow.
  void ActivateLayer(int32_t layerId, bool recursive);
  // Children first (depth first), then the layer.
  void DeactivateLayer(int32_t layerId);
  void DeactivateAllLayers();
  // Lets the progression events prepare, then, unless the world is passive,
  // runs the post-load script ("[Special: Post-load]"). The core calls it
  // after a successful activation.
  void RunPostLoadScript();
  // Every local entity of the other layers moves to the base layer.
  void MergeLayersIntoBase();
  // Raised by one while an operation moves entities between layers (the
  // caller holds the map's lock); 0 when none runs.
  void RaiseLayerOperations() { ++layerOperations_; }
  void LowerLayerOperations() { --layerOperations_; }
  int32_t GetLayerOperationCount() const { return layerOperations_; }
  // The first script whose name equals the text, ignoring case (an absent
  // text matches only an absent name).
  TKZScript* FindScriptByName(const char* text) const;
  // Installs the heap as the thread's heap / restores the heap before.
  void PushHeap(TEHeap* heap);
  void PopHeap();

  // --- Access ------------------------------------------------------------------
  void SetCore(TKZCore* core) { core_ = core; }
  TKZCore* GetCore() const { return core_; }
  TKZWorld* GetWorld() const { return world_; }
  void SetFileName(const char* name) { fileName_ = name; }
  const TEString& GetFileName() const { return fileName_; }
  void SetMapHeap(TEHeap* heap) { mapHeap_ = heap; }
  // Held while the map-state list changes.
  TECriticalSection& GetMapLock() { return mapLock_; }
  TEHeap* GetMapHeap() const { return mapHeap_; }

  uint32_t GetFlags() const { return flags_.load(std::memory_order_acquire); }
  bool IsActive() const { return (GetFlags() & kFlagActive) != 0; }
  bool IsRegistered() const { return (GetFlags() & kFlagRegistered) != 0; }
  int32_t GetWidth() const { return width_; }
  int32_t GetDepth() const { return depth_; }

  TKZLayerManager& GetLayerManager() { return layerManager_; }
  const TKZLayerManager& GetLayerManager() const { return layerManager_; }
  TKZLayerIDList& GetActiveLayerIds() { return activeLayerIds_; }
  TKZScriptList& GetScripts() { return scripts_; }
  // The map's global variables, which level scripts read and set.
  TKZPropertyList& GetGlobals() { return propertyList_; }
  TKZTimerList& GetTimers() { return timers_; }
  TKZAnnouncementSetListE& GetAnnouncementSets() { return announcementSets_; }
  TKZTerrainData& GetTerrainData() { return terrainData_; }
  TKZGoalMetaGraph& GetGoalGraph() { return goalGraph_; }
  TKZMapStatesManager& GetMapStates() { return mapStates_; }
  TKZPreviewStateList& GetPreviewStates() { return previewStates_; }
  TKZMapState* GetDefaultMapState() const { return defaultMapState_.As<TKZMapState>(); }
  // The map's current state: the default one from the start of the map
  // until a level script selects another (the map holds a reference to it;
  // nothing is enabled or disabled by the change).
  TKZMapState* GetCurrentMapState() const { return defaultMapState_.As<TKZMapState>(); }
  void SetCurrentMapState(TKZMapState* state) { defaultMapState_ = state; }
  TKZTerrainSetResourceLink& GetTerrainSetLink() { return terrainSetLink_; }
  TKZEnvironmentSetResourceLink& GetIndoorSetLink() { return indoorSetLink_; }
  TKZEnvironmentSetResourceLink& GetOutdoorSetLink() { return outdoorSetLink_; }
  TKZScriptData& GetActivationScript() { return activationScript_; }
  TKZScriptData& GetPostLoadScript() { return postLoadScript_; }
  TKZScriptData& GetLoadScript() { return loadScript_; }
  // The packs the map was made with; the core hands them to the main thread.
  TKZResourcePackSelection& GetPackItems() { return packSelection_; }
  TKZResourcePackList& GetResourcePacks() { return resourcePacks_; }
  // The map's names (the text list), handed over with the packs.
  TEStringList& GetNames() { return texts_; }
  TKZMapEditorSupport& GetEditorSupport() { return editorSupport_; }
  TRERenderProfileList& GetRenderProfiles() { return renderProfiles_; }

  TEString name;
  TEVector3 editorCameraPosition = {220.0f, 30.0f, 220.0f};
  TEVector3 editorCameraDirection;
  TEVector3 editorCameraUp;
  uint8_t byte29 = 0;
  int32_t nextWalkPlaneId = 128;
  float float38 = 0.5f;
  float float39 = 130.0f;
  uint8_t byte40 = 1;
  uint8_t terrainReady = 1;
  int32_t progressionEventId = -1;
  // The four values ActivateMap hands over.
  float activation[4] = {0.0f, 0.0f, 0.0f, 0.0f};

 protected:
  void SetFlags(uint32_t bits) { flags_.fetch_or(bits, std::memory_order_acq_rel); }
  void ClearFlags(uint32_t bits) { flags_.fetch_and(~bits, std::memory_order_acq_rel); }

 private:
  // The default editor camera direction and up vector.
  void ResetEditorCamera();
  // Sends the notification to the resource manager's broadcast target under
  // the core lock.
  void Broadcast(int32_t code);
  void StartMapStates();
  // Runs a map script with the world's script manager (origin kind 2).
  int32_t RunMapScript(TKZScriptData* script, const char* originName);
  bool IsWorldPassive() const;
  // Activates the layer with the world unless it is already active.
  void ActivateOneLayer(TKZLayer* layer);

  std::atomic<uint32_t> flags_{0};
  TECriticalSection mapLock_;
  int32_t layerOperations_ = 0;
  TKZMapEditorSupport editorSupport_;
  TKZCore* core_ = nullptr;    // not counted
  TKZWorld* world_ = nullptr;  // not counted
  TEString fileName_;
  TEStringList texts_;
  TEHeap* mapHeap_ = nullptr;
  TEList heapStack_;
  TKZPropertyList propertyList_;
  TKZLayerManager layerManager_;
  void* ownerPointer_ = nullptr;
  TKZLayerIDList activeLayerIds_;
  TKZScriptList scripts_;
  TKZTimerList timers_;
  TKZAnnouncementSetListE announcementSets_;
  // The world's terrain surface kinds from the map's terrain set (left as
  // they were when the map names no set).
  void BindTerrainSurfaces();
  TKZTerrainSetResourceLink terrainSetLink_;
  TKZEnvironmentSetResourceLink indoorSetLink_;
  TKZEnvironmentSetResourceLink outdoorSetLink_;
  TKZScriptData activationScript_;
  TKZScriptData postLoadScript_;
  TKZScriptData loadScript_;
  TERef defaultMapState_;
  TKZMapStatesManager mapStates_;
  TKZPreviewStateList previewStates_;
  TKZResourcePackSelection packSelection_;
  TKZResourcePackList resourcePacks_;
  TKZMapEntityEditSelection entityEditSelection_;
  TKZMapEntityEditorList entityEditorList_;
  TKZTerrainData terrainData_;
  int32_t width_ = 0;
  int32_t depth_ = 0;
  TKZGoalMetaGraph goalGraph_;
  TRERenderProfileList renderProfiles_;
  TEStringList furtherTexts_;
};

// Registers the map's own classes (the header, editor support, links, the
// announcement set list) with the layer and map-state classes. TKZMap itself
// is not registered: maps are created by the core's factory, and the game
// registers its own map class.
void RegisterMapClasses();
