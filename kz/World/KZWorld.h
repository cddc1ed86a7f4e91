// The world: the simulation-side container of one loaded map. The engine core
// creates one world per map on the simulation thread, attaches the map to it,
// activates and deactivates it, and steps it once per simulation tick. The
// world owns the managers of a running map (progression events, terrain,
// movement grid, entities, timers, the script manager, client control
// objects, deferred jobs, dynamic walk planes), keeps simulated time, runs or
// queues the resource scripts that entities raise while the world
// (de)activates, and posts view messages to the scene through the scene
// dispatcher. The game's world derives from it.
//
// Everything here runs on the simulation thread; the core reads the flags
// from other threads, and the terrain and node manager only under their
// shared read locks.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZTimerManager.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZDeferredJob.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/Script/KZProgressionEvent.h"
#include "kz/Sound/KZSoundRecords.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZLayerState.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZPlayerControl.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZStatistics.h"
#include "kz/World/KZUserData.h"
#include "kz/World/KZWorldClock.h"

class TEHeap;
struct Sphere;
using TRESphere = Sphere;
class TKZClientSimulationData;
class TKZCore;
class TKZFootPrintSessionControler;
class TKZMoveFinder;
class TKZResourceManager;
class TKZResourcePack;
class TKZResourceScriptLinkList;
class TKZScriptData;
class TKZScriptManager;
class TKZServerCommand;
class TKZSimulationData;
class TKZSimulationViewManager;
class TKZStartSimulationTCD;
class TKZWorld;

// What AttachMap is given.
struct TKZWorldAttachRecord {
  uint8_t passive = 0;  // the core's passive setting
  TKZMap* map = nullptr;
  TKZSimulationViewManager* views = nullptr;  // the core's view exchange
  TKZResourceManager* resources = nullptr;
};

// View messages the world posts to the scene (through the scene dispatcher).
enum TKZSceneMessage : int32_t {
  kScenePlaySample = 4096,
  kScenePlayStream = 4097,
  kSceneStopMusic = 4098,
  kSceneFadeMusic = 4099,
  kSceneAddThunderTime = 4100,
  kSceneSetThunderTime = 4101,
  kSceneEnvironmentFade = 4102,
  kSceneStopAmbient = 4103,
  kSceneFadeAmbient = 4104,
  kSceneDepthOfField = 4105,
  kSceneDepthOfFieldFocus = 4106,
  kSceneAchievement = 4107,
};

// The record of 4099 and 4104.
struct TKZSceneFadeRecord {
  float volume = 0.0f;
  int32_t reserved = 0;
  int64_t fadeTime = 0;  // microseconds
};
static_assert(sizeof(TKZSceneFadeRecord) == 16, "fade record is 16 bytes");

// The record of 4106.
struct TKZSceneDepthOfFieldRecord {
  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t mode = 0;
};
static_assert(sizeof(TKZSceneDepthOfFieldRecord) == 20, "depth-of-field record is 20 bytes");

// A queue of resource scripts raised by entities while the world activates or
// deactivates: a gate decides whether a raised script runs at all, the defer
// flag whether it runs at once or waits for the drain.
class TKZResourceScriptQueue {
 public:
  using Gate = bool (*)(const TKZWorld* world);

  TKZResourceScriptQueue() = default;
  TKZResourceScriptQueue(const TKZResourceScriptQueue&) = delete;
  TKZResourceScriptQueue& operator=(const TKZResourceScriptQueue&) = delete;
  ~TKZResourceScriptQueue() { Clear(); }

  // Empties the queue, gives it the world and the gate (null: no gate).
  void Reset(TKZWorld* world, Gate gate);
  // Skipped for an empty script, in a passive world (the core's passive
  // setting, taken at attach) and when the gate says no (the script is then
  // lost); queued while deferring; else run at once. True when run or
  // queued.
  bool Raise(TKZEntity* entity, TKZScriptData* script);
  // Raise for the script of every link of the list, in list order.
  void RaiseAll(TKZEntity* entity, const TKZResourceScriptLinkList& links);
  // Runs every queued script, first in first out, each removed after it ran;
  // scripts raised meanwhile into this queue run in the same drain.
  void Drain();
  void Clear();

  void SetDefer(bool defer) { defer_ = defer ? 1 : 0; }
  bool IsDeferring() const { return defer_ != 0; }
  int32_t GetCount() const { return static_cast<int32_t>(pairs_.size() - first_); }

 private:
  struct Pair {
    TERef entity;
    TKZScriptData* script;  // held by the entity's resource
  };
  void Run(TKZEntity* entity, TKZScriptData* script);

  std::vector<Pair> pairs_;
  size_t first_ = 0;
  TKZWorld* world_ = nullptr;
  Gate gate_ = nullptr;
  uint8_t defer_ = 0;
};


class TKZWorld : public TEObject {
  TE_CLASS_INFO(TKZWorld, TEObject, 0x4000001)

 public:
  // Flags.
  static constexpr uint32_t kFlagStopRequested = 0x1;  // core command 4
  static constexpr uint32_t kFlagActive = 0x4;
  static constexpr uint32_t kFlagPassive = 0x8;
  static constexpr uint32_t kFlagDeactivating = 0x10;
  static constexpr uint32_t kFlagOptions = 0x20;  // set by SetOptions
  static constexpr uint32_t kFlagActivating = 0x40;

  // Longest simulated step of one tick (microseconds).
  static constexpr int64_t kMaxTickDuration = 66666;
  // How long a step waits for the main thread's view hand-over before it
  // gives up on this tick's views (logged; they go out next tick).
  static constexpr int32_t kViewWaitTimeoutMs = 5000;
  void SetViewWaitTimeout(int32_t milliseconds) { viewWaitTimeoutMs_ = milliseconds; }
  // Class ids of the entities the world creates when it activates.
  static constexpr uint32_t kSceneDispatcherClassId = 0x40000C7;
  static constexpr uint32_t kDebugRenderEntityClassId = 0x400080A;
  // Notification sent to the entities in a sphere.
  static constexpr int32_t kNotifySphere = 0x50008;

  TKZWorld();
  // Deactivates an active world first.
  ~TKZWorld() override;

  void SetCore(TKZCore* core) { core_ = core; }
  TKZCore* GetCore() const { return core_; }

  // --- Virtual operations ---------------------------------------------------
  // 66,666 microseconds; all ones (-1) means no maximum.
  virtual int64_t GetMaxTickDuration();
  // A new TKZWorldScriptManager into `out`.
  virtual HRESULT CreateScriptManager(TERef& out);
  // Nothing here (the game's world applies its players' view ranges).
  virtual void BeginTick();
  // The tick body (see the source).
  virtual void SimulateTick(int64_t newTime);
  // The player control of the data's client executes its commands; nothing
  // without a client control object for that client.
  virtual void ExecuteClientCommands(TKZClientSimulationData* data);
  virtual void ExecuteServerCommand(TKZServerCommand*) {}
  // Called by the entity manager while it opens: before the first entity
  // starts, and after they all started but before any enters the world.
  // The first makes a new way-point linker, the second links the markers
  // that started meanwhile.
  virtual void OnEntitiesActivating() { CreateWaypointLinker(); }
  virtual void OnEntitiesActivated() { LinkWaypoints(); }
  // The smooth-path linker (held in waypointLinker): a new empty one
  // (nothing in the engine's world; the game's world makes its own); its
  // link pass, after which it is let go unless the world is an editor's
  // (flag 8); and the reset that empties the lists and lets it go.
  virtual void CreateWaypointLinker() {}
  virtual void LinkWaypoints() {}
  virtual void ResetWaypointLinker() {}
  // Activation and deactivation bodies; 0.
  virtual int32_t OnActivate();
  virtual int32_t OnDeactivate();
  // -1 when active (inactive for Deactivate); see the source.
  virtual int32_t Activate();
  virtual int32_t Deactivate();
  // The game's match settings record, handed over by the game's map: the
  // game's world copies the match values and applies them to every player.
  // Nothing in the engine's world. 0.
  virtual int32_t ApplyGameSettings(void*) { return 0; }
  // Defer flags of the resource-script queues around (de)activation.
  virtual void BeginActivation();
  virtual void EndActivation();
  virtual void BeginDeactivation();
  virtual void EndDeactivation();
  // The map's progression events join the world / leave it.
  virtual void AttachProgressionEvents(TKZMap* map);
  virtual void DetachProgressionEvents(TKZMap* map);
  // Creates the goal-graph manager by class id and initialises it with the
  // map's goal graph; nothing when that class is not registered.
  virtual void CreateGoalGraphManager();
  // The map joins the world; the entity manager's failure is returned.
  virtual int32_t AttachMap(const TKZWorldAttachRecord& record);
  // The core's world command: a non-zero byte sets kFlagOptions. 0.
  virtual int32_t SetOptions(TKZStartSimulationTCD* command);
  // 0 here (the game's world starts its players).
  virtual int32_t StartPlayers() { return 0; }
  virtual int32_t GetLocationKind() { return 0; }

  // --- The tick and scripts -------------------------------------------------
  // The world step (see the source). 0.
  int32_t RunWorldTick(TKZSimulationData* data);
  // The id under which the map's globals join the out-of-sync check of a
  // networked match (no entity has it).
  static constexpr int32_t kSyncGlobalsId = -1;
  // At the end of every step while the match is networked: hands the value
  // recorder (when installed) the checksum of the map's globals, which
  // scripts change.
  void RecordGlobalsState();
  // Runs the map's load script ("[ResourcePackLoad]") with the script
  // manager opened around it; the script's result, -1 without a manager.
  int32_t RunResourcePackLoadScript(TKZScriptData* script);
  // Resumes the entities after a cut-scene once the world is not frozen
  // (see the source).
  void ResumeAfterFreeze();
  // Raises an entity's resource script into the queue of the dispatcher:
  // simulation start to the activation queue, creation to the
  // post-activation queue, destruction to the deactivation queue.
  bool RaiseResourceScript(TKZScriptDispatcher dispatcher, TKZEntity* entity, TKZScriptData* script);
  // The map goes before the world: the world forgets it and everything of it
  // (terrain data, script table).
  void ForgetMap(const TKZMap* map);
  // The entity leaves the world: every player control drops its waiting
  // entries.
  void OnEntityLeavingWorld(TKZEntity* entity);

  // --- View messages ----------------------------------------------------------
  // Posted to the scene dispatcher's entity id; dropped without a dispatcher,
  // when the dispatcher has no image and shows nothing (presence not 2 in its
  // low bits) or when the ring is full.
  void PostSceneMessage(int32_t type, const void* data, int32_t size);
  void PostPlaySample(const TSESamplePlayInfo& sample);
  void PostPlayStream(const TSEStreamPlayInfo& stream);
  void PostStopSong(int64_t fadeTime);
  // The fade time in seconds times 1,000,000.
  void PostFadeMusicVolume(float volume, float seconds);
  // Nothing unless a cut-scene stream plays; then posts and clears that flag
  // and the ambient-posted flag.
  void PostStopCutsceneStream(int64_t fadeTime);
  void PostDepthOfField(bool on);
  void PostDepthOfFieldFocus(const float values[4], int32_t mode);

  // x to [0, map width] and z to [0, map depth]; y untouched.
  void ClampToMap(TEVector3& position) const;
  // Sends kNotifySphere (no sender) to every active entity of the entity
  // octree the sphere touches; nothing without a sphere.
  void NotifyEntitiesInSphere(const TRESphere* sphere);
  // Sends the message as it stands to every active entity of the entity
  // octree the sphere touches; nothing without a sphere or message.
  void NotifyEntitiesInSphere(const TRESphere* sphere, TENotifyMessage* message);

  // --- Access ---------------------------------------------------------------------
  uint32_t GetFlags() const { return flags_.load(std::memory_order_acquire); }
  void SetFlags(uint32_t bits) { flags_.fetch_or(bits, std::memory_order_acq_rel); }
  void ClearFlags(uint32_t bits) { flags_.fetch_and(~bits, std::memory_order_acq_rel); }
  bool IsActive() const { return (GetFlags() & kFlagActive) != 0; }
  bool IsPassive() const { return (GetFlags() & kFlagPassive) != 0; }

  TKZMap* GetMap() const { return map_; }
  TKZResourceManager* GetResourceManager() const { return resources_; }
  // The game object: the resource manager's system pack, which holds the
  // game-wide settings; null without a manager or pack.
  TKZResourcePack* GetGameObject() const;
  TKZSimulationViewManager* GetSimulationViews() const { return views_; }
  TEHeap* GetCreationHeap() const { return creationHeap_; }
  int32_t GetMapWidth() const { return mapWidth_; }
  int32_t GetMapDepth() const { return mapDepth_; }
  int64_t GetCurrentTime() const { return currentTime_; }
  int64_t GetLastStep() const { return lastStep_; }
  int64_t GetTotalElapsed() const { return totalElapsed_; }
  int64_t GetTickDuration() const { return tickDuration_; }
  int64_t GetTickStamp() const { return tickStamp_; }
  int32_t GetTickCount() const { return tickCount_; }

  TKZEntity* GetSceneDispatcher() const { return sceneDispatcher_; }
  void SetSceneDispatcher(TKZEntity* dispatcher) { sceneDispatcher_ = dispatcher; }

  // The world's run state: 0 while it runs normally. Characters drop their
  // autonomous look-at while it is not 0.
  int32_t GetRunState() const { return runState_; }
  void SetRunState(int32_t state) { runState_ = state; }

  // Cut-scene freeze.
  uint8_t frozen = 0;
  uint8_t resumePending = 0;
  int64_t resumeTime = 0;
  int32_t frozenLayerId = -1;
  TERef pendingFrozenScript;  // a TKZScript
  TERef waypointLinker;       // TSmoothWaypointMarkerLinker while the world holds one
  TEVector3 focusOverride;    // +infinity x: none
  uint8_t ambientPosted = 0;
  TSEStreamPlayInfo ambientStream;
  // The script music: set while a level script's cut-scene stream plays
  // (no ambient marker starts or stops a stream meanwhile); the script's
  // stop command clears it and the ambient flag.
  uint8_t cutsceneStreamPosted = 0;

  TKZProgressionEventManager& GetProgressionEventManager() { return progressionEvents_; }
  // The progression events carried from map to map.
  TKZProgressionEventList& GetProgressionEvents() { return progressionEvents_.GetEvents(); }
  TKZTerrain& GetTerrainObject() { return terrain_; }
  // The terrain's surface kinds; null while the world has none.
  const TKZTerrainSurfaceTable* GetTerrainSurfaceTable() const { return terrainSurfaces_.get(); }
  void SetTerrainSurfaceTable(std::unique_ptr<TKZTerrainSurfaceTable> table) { terrainSurfaces_ = std::move(table); }
  TKZNodeManager& GetNodeManagerObject() { return nodeManager_; }
  TKZEntityManager& GetEntityManager() { return entityManager_; }
  TKZTimerManager& GetTimerManager() { return timerManager_; }
  TKZUserDataManager& GetUserDataManager() { return userData_; }
  TKZLayerStateManager& GetLayerStateManager() { return layerStates_; }
  TKZScriptManager* GetScriptManager() const;
  TKZGoalGraphManager* GetGoalGraphManager() const { return goalGraphManager_.As<TKZGoalGraphManager>(); }
  void SetGoalGraphManager(const TERef& manager) { goalGraphManager_ = manager; }
  // The next goal request handle: counted by the world, not by its manager,
  // so a handle is never issued twice across map restarts.
  uint32_t& GetGoalRequestCounter() { return goalRequestCounter_; }
  TKZPropertyList& GetPropertyList() { return propertyList_; }
  TKZClientControlObjectList& GetClientControlObjects() { return clientControlObjects_; }
  TKZDeferredJobQueue& GetDeferredJobs() { return deferredJobs_; }
  TKZDynamicWalkPlaneManager& GetDynamicWalkPlanes() { return dynamicWalkPlanes_; }
  // The footprint sessions of the world's movers (owned by the game's world;
  // null in a plain engine world).
  TKZFootPrintSessionControler* GetFootprintController() const { return footprintController_; }
  void SetFootprintController(TKZFootPrintSessionControler* controller) { footprintController_ = controller; }
  // The grid path search of the world's movers (counted; null until the
  // game's world creates it).
  TKZMoveFinder* GetMoveFinder() const;
  void SetMoveFinder(TEObject* finder) { moveFinder_ = finder; }
  // The world's active local entities (placed ones join when they activate).
  void AddPlacedEntity(TKZEntity* entity);
  void RemovePlacedEntity(TKZEntity* entity);
  const TKZLocalEntityList& GetPlacedEntities() const { return placedEntities_; }
  TEObject* GetDebugRenderEntity() const { return debugRenderEntity_.Get(); }
  TKZResourceScriptQueue& GetActivationQueue() { return activationQueue_; }
  TKZResourceScriptQueue& GetPostActivationQueue() { return postActivationQueue_; }
  TKZResourceScriptQueue& GetDeactivationQueue() { return deactivationQueue_; }
  // Packs the level's scripts asked for; the core loads them with the map.
  TEStringList& GetRequestedPacks() { return requestedPacks_; }
  bool IsRunningPackScript() const { return runningPackScript_ != 0; }

  // The node manager and the terrain, for the entity model and for readers
  // on other threads (under their shared read locks).
  TEObject* GetNodeManager() { return &nodeManager_; }
  TEObject* GetTerrain() { return &terrain_; }
  TEShareReadLock& GetNodeLock() { return nodeManager_.GetLock(); }
  TEShareReadLock& GetTerrainLock() { return terrain_.GetLock(); }

 private:
  void UpdateFocusPositions(TKZSimulationData* data);
  void ExchangeViews();
  // Creates an entity of the class (when registered) and adds it to the
  // entity root; the entity, or null.
  TKZEntity* CreateRootEntity(uint32_t classId, TERef& out);

  TKZCore* core_ = nullptr;     // not counted
  TEHeap* creationHeap_ = nullptr;
  TKZResourceManager* resources_ = nullptr;
  int32_t mapWidth_ = 0;
  int32_t mapDepth_ = 0;
  int64_t currentTime_ = 0;
  int64_t lastStep_ = 0;
  int64_t totalElapsed_ = 0;
  std::atomic<uint32_t> flags_{0};
  int64_t tickDuration_ = 25000;
  int64_t tickStamp_ = 0;
  int32_t tickCount_ = -1;
  int32_t runState_ = 0;
  TKZEntity* sceneDispatcher_ = nullptr;  // not counted
  TKZResourceScriptQueue activationQueue_;
  TKZResourceScriptQueue postActivationQueue_;
  TKZResourceScriptQueue deactivationQueue_;
  TKZProgressionEventManager progressionEvents_;
  TERef goalGraphManager_;
  uint32_t goalRequestCounter_ = 1;
  TKZMap* map_ = nullptr;  // not counted: the core holds the map
  TKZTerrain terrain_;
  std::unique_ptr<TKZTerrainSurfaceTable> terrainSurfaces_;
  TKZNodeManager nodeManager_;
  TKZEntityManager entityManager_;
  TKZTimerManager timerManager_;
  TKZUserDataManager userData_;
  TKZLayerStateManager layerStates_;
  TERef scriptManager_;
  TKZPropertyList propertyList_;
  TKZClientControlObjectList clientControlObjects_;
  TKZDeferredJobQueue deferredJobs_;
  TKZDynamicWalkPlaneManager dynamicWalkPlanes_;
  TKZFootPrintSessionControler* footprintController_ = nullptr;  // not owned
  TERef moveFinder_;
  TKZLocalEntityList placedEntities_;
  TERef debugRenderEntity_;
  uint8_t runningPackScript_ = 0;
  TEStringList requestedPacks_;
  TKZSimulationViewManager* views_ = nullptr;  // the core's view exchange
  int32_t viewWaitTimeoutMs_ = kViewWaitTimeoutMs;
  bool mapLinked_ = false;  // the map took this world (SetMapWorld)
  bool tearingDown_ = false;
};


class TEResource;

// Plays the sound-effect settings in the world: a sample record naming the
// settings (their sound events come with the sound effects), placed at the
// position when it is a real point, posted to the scene. Nothing without a
// world or settings.
void PlaySoundSettingsAt(TKZWorld* world, TEResource* settings, const TEVector3& position);
