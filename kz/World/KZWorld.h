// World, map and scene as far as the engine core drives them. The core creates
// one map and one world per loaded map on the simulation thread, activates and
// deactivates the map, starts the simulation and steps the world once a tick;
// the main thread's scene shows it. The game derives its own classes and
// overrides these operations; the engine's defaults here keep the core's
// command paths and tick handshake working without any content.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZPropertyList.h"

class TKZCore;
class TKZMap;
class TKZResourceManager;
class TKZSimulationData;
class TKZSimulationViewManager;
class TKZStartSimulationTCD;

// What the world's initialisation is given.
struct TKZWorldInitRecord {
  uint8_t coreModeNonZero = 0;
  TKZMap* map = nullptr;
  TKZSimulationViewManager* simulationViews = nullptr;
  TKZResourceManager* resources = nullptr;
};

class TKZWorld : public TEObject {
  TE_CLASS_INFO(TKZWorld, TEObject, 0x4000001)

 public:
  static constexpr int32_t kFlagStopRequested = 0x1;
  static constexpr int32_t kFlagRunning = 0x4;
  static constexpr int32_t kFlagStartByte = 0x20;

  // How long a step waits for the main thread's view hand-over before it
  // gives up on this tick's views (logged).
  static constexpr int32_t kViewWaitTimeoutMs = 5000;

  TKZWorld() = default;
  ~TKZWorld() override = default;

  void SetCore(TKZCore* core) { core_ = core; }
  TKZCore* GetCore() const { return core_; }

  // Called right after the world is created for a new or loaded map.
  virtual HRESULT Initialize(const TKZWorldInitRecord& record);
  // Called when a map gets this world or loses it.
  virtual void AttachMap(TKZMap* map);
  virtual void DetachMap(TKZMap* map);
  // Marks the world running; a non-zero byte in the command also sets
  // kFlagStartByte. Returns 0.
  virtual int32_t StartSimulation(TKZStartSimulationTCD* command);
  // Empty here: the game's world starts its players.
  virtual void PlayersReady() {}
  // One simulation step. After the entity work it waits for the core's
  // view-update event, then gathers and refreshes the views under the view
  // managers' lock. Returns 0.
  virtual int32_t Step(TKZSimulationData* data);
  // In core mode 0, after a map load.
  virtual void TakeMapStartData(TKZMap*) {}

  int32_t GetFlags() const { return flags_.load(std::memory_order_acquire); }
  void SetFlags(int32_t bits) { flags_.fetch_or(bits, std::memory_order_acq_rel); }
  void ClearFlags(int32_t bits) { flags_.fetch_and(~bits, std::memory_order_acq_rel); }

  TKZMap* GetMap() const { return map_; }
  TKZSimulationViewManager* GetSimulationViews() const { return simulationViews_; }
  TKZResourceManager* GetResourceManager() const { return resources_; }

  // Shared reads of the node manager and of the terrain (null until the
  // world's managers exist).
  TEShareReadLock& GetNodeLock() { return nodeLock_; }
  TEShareReadLock& GetTerrainLock() { return terrainLock_; }
  TEObject* GetNodeManager() const { return nodeManager_; }
  TEObject* GetTerrain() const { return terrain_; }

  int32_t GetStepCount() const { return stepCount_.load(std::memory_order_acquire); }

  // The properties a map load hands over (the user data of the level).
  TKZPropertyList& GetUserProperties() { return userProperties_; }
  // Progression events of the running game (filled when a map is loaded).
  TEObjectList& GetProgressionEvents() { return progressionEvents_; }
  // File names of the packs this world needs beyond the map's own list.
  TEStringList& GetRequiredPackFiles() { return requiredPackFiles_; }

 protected:
  TEObject* nodeManager_ = nullptr;
  TEObject* terrain_ = nullptr;

 private:
  TKZCore* core_ = nullptr;
  std::atomic<int32_t> flags_{0};
  TKZMap* map_ = nullptr;  // not counted: the core holds the map
  TKZSimulationViewManager* simulationViews_ = nullptr;
  TKZResourceManager* resources_ = nullptr;
  TEShareReadLock nodeLock_;
  TEShareReadLock terrainLock_;
  std::atomic<int32_t> stepCount_{0};
  TKZPropertyList userProperties_;
  TEObjectList progressionEvents_;
  TEStringList requiredPackFiles_;
};

// What a map file holds ahead of the map's own archive: the facts that map
// lists show without loading the map. The game's map header derives from it.
class TKZMapHeader : public TEObject {
  TE_CLASS_INFO(TKZMapHeader, TEObject, 0x400006A)

 public:
  TKZMapHeader() = default;
  ~TKZMapHeader() override = default;
};

class TKZMap : public TEObject {
  TE_CLASS_INFO(TKZMap, TEObject, 0x400001B)

 public:
  static constexpr int32_t kFlagActive = 0x1;

  TKZMap() = default;
  ~TKZMap() override = default;

  void SetCore(TKZCore* core) { core_ = core; }
  TKZCore* GetCore() const { return core_; }
  void SetWorld(TKZWorld* world) { world_ = world; }
  TKZWorld* GetWorld() const { return world_; }
  void SetFileName(const char* name) { fileName_ = name; }
  const TEString& GetFileName() const { return fileName_; }

  // A new, empty map of the given size. Returns 0.
  virtual HRESULT Create(int32_t width, int32_t depth);
  // Makes the map active (kFlagActive) / inactive. Return 0.
  virtual HRESULT Activate();
  virtual HRESULT Deactivate();
  // Registers the map's properties and names. Returns 0.
  virtual HRESULT Register(TKZPropertyList* properties, TEStringList* names, int32_t mode);
  // Empty here. Returns 0.
  virtual HRESULT ApplySettings(void* settings);
  // The step after a successful activation. Returns 0.
  virtual HRESULT AfterActivation();
  // The header object written ahead of the map's archive in a map file: a
  // new TKZMapHeader here, which FillHeader leaves as it is.
  virtual void CreateHeader(TERef& out);
  virtual void FillHeader(TKZMapHeader*) {}

  int32_t GetFlags() const { return flags_.load(std::memory_order_acquire); }
  bool IsActive() const { return (GetFlags() & kFlagActive) != 0; }
  int32_t GetWidth() const { return width_; }
  int32_t GetDepth() const { return depth_; }
  // The four values ActivateMap hands over.
  float activation[4] = {0.0f, 0.0f, 0.0f, 0.0f};

  // The packs the map was made with (TKZResourcePackItem records) and its
  // names; the game's map archives and fills them.
  TEObjectList& GetPackItems() { return packItems_; }
  TEStringList& GetNames() { return names_; }

 protected:
  void SetFlags(int32_t bits) { flags_.fetch_or(bits, std::memory_order_acq_rel); }
  void ClearFlags(int32_t bits) { flags_.fetch_and(~bits, std::memory_order_acq_rel); }

 private:
  TKZCore* core_ = nullptr;
  TKZWorld* world_ = nullptr;
  TEString fileName_;
  std::atomic<int32_t> flags_{0};
  int32_t width_ = 0;
  int32_t depth_ = 0;
  TEObjectList packItems_;
  TEStringList names_;
};

// The main thread's picture of the map.
class TKZScene : public TEObject {
  TE_CLASS_INFO(TKZScene, TEObject, 0x4000002)

 public:
  TKZScene() = default;
  ~TKZScene() override = default;

  void SetCore(TKZCore* core) { core_ = core; }
  TKZCore* GetCore() const { return core_; }
  // Returns 0 here; the game's scene builds itself.
  virtual HRESULT Initialize(void* parameters);

 private:
  TKZCore* core_ = nullptr;
};

// Statistics of the running map: one process-wide object, created when a map
// is registered and released when the world closes.
class TKZStatisticCollector : public TEObject {
  TE_CLASS_INFO(TKZStatisticCollector, TEObject, 0x40000D4)

 public:
  TKZStatisticCollector() = default;
  ~TKZStatisticCollector() override = default;
};

TKZStatisticCollector* GetStatisticCollector();
// Creates the collector when there is none (allocated from the thread's heap).
void CreateStatisticCollector();
void ReleaseStatisticCollector();
