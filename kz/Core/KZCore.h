// TKZCore: the engine core. One object, created on the main thread at
// start-up, that owns the simulation, file and network threads, the rings of
// commands and messages between them, the world heap, the resource manager,
// the world and its map, the core's script manager, the view managers and the
// list of clients.
//
// Work on the world is asked of the core as numbered commands that the
// simulation thread executes under the core lock (kz/KZSimulation.h); what the
// simulation thread reports reaches the main thread as core messages, handed
// to the registered handlers once a frame in registration order. Long
// operations also set a completion event of the core when they have run,
// together with a result that tells a waiter whether they succeeded. The game
// derives its own core from this one and overrides the factory operations
// and some steps.
//
// Lock order: core lock, then tick lock, then the tick-data lock or a ring
// lock. The tick lock is never held while the core lock is being taken.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Memory/EHeap.h"
#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "base/System/EThread.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZFileThread.h"
#include "kz/Core/KZPresence.h"
#include "kz/Core/KZSimulation.h"

class TEStringList;
class TKZApplicationViewManager;
class TKZClient;
class TKZMap;
class TKZPropertyList;
class TKZResourceManager;
class TKZSaveGameIndexList;
class TKZScene;
struct TKZSceneSettings;
class TKZScriptManager;
class TKZSharedViewManager;
class TKZSimulationViewManager;
class TKZWorld;
struct TKZClientSettings;

// What Initialize takes.
struct TKZCoreSettings {
  int32_t multiCore = 1;      // 1 asks for ticks on the simulation thread while the main thread renders
  int32_t heapSize = 0x100000;  // not used by the base core
  int32_t coreMode = 0;       // 0 the ordinary game (blocking tick start)
  uint8_t openNow = 1;        // open the resource manager at once
  uint8_t optionByte = 0;     // handed to the resource manager
  uint8_t deviceByte = 0;     // the display's device-dependent byte
  uint8_t mouseControl = 0;   // the starting control scheme: set for mouse and keyboard
  TEString basePath;          // the game folder, ending in "\"
};

// What Update takes: the frame's real duration.
struct TKZFrameRecord {
  int64_t duration = 0;  // microseconds
};

// Completion events of the core, each set with a result when its operation
// has run (also after a failure).
enum TKZCoreCompletion : int32_t {
  kCompletionCoreResourcesLoaded = 0,
  kCompletionMapLoaded = 1,
  kCompletionMapActivated = 2,
  kCompletionSimulationStarted = 3,
  kCompletionMapSettingsApplied = 4,
  kCompletionWorldClosed = 5,
  kCompletionMapSaved = 6,
  kCompletionCount = 7,
};
// The result of an operation that has not completed since its event was
// last reset.
constexpr int32_t kCompletionPending = 1;

// Frames longer than this do not advance simulated time.
constexpr int64_t kMaxFrameDuration = 5000000;

// The scaled duration of a frame: duration x speed truncated to a signed
// 64-bit integer; negative results and results above kMaxFrameDuration give 0.
int64_t ScaleFrameDuration(int64_t duration, float speed);

class TKZTerrainSet;
class TKZCore : public TEObject {
  TE_CLASS_INFO(TKZCore, TEObject, 0x4000013)

 public:
  // How long a wait of the tick handshake or of shut-down may take before it
  // is logged and given up.
  static constexpr int32_t kDefaultTickWaitTimeoutMs = 10000;
  static constexpr int32_t kShutdownTimeoutMs = 30000;
  static constexpr int32_t kWorldHeapBlockSize = 0x10000;

  // Builds every member, creates the view managers and the script manager,
  // and starts the simulation, file and network threads on the processors the
  // process affinity mask gives (see GetProcessorCount).
  TKZCore();
  // Shutdown, then frees the view managers and the map.
  ~TKZCore() override;
  // Closes the world, releases the script and resource managers and ends the
  // network, simulation and file threads; later calls do nothing. A derived
  // core whose commands or hooks use its own members calls it first thing in
  // its destructor, while those members still exist.
  void Shutdown();

  // --- Factory operations and commands (overridden by the game's core) -------
  virtual HRESULT CreateScriptManager(TERef& out);
  virtual int32_t LoadMap(TKZLoadMapTCD* command);   // command 2
  virtual int32_t SaveMap(TKZSaveMapTCD* command);   // command 9
  virtual int32_t NewMap(TKZNewMapTCD* command);     // command 1
  virtual int32_t SaveGame(TKZSaveGameTCD* command);
  virtual int32_t CloseWorld();                      // command 3
  virtual int32_t RegisterMap(TKZRegisterMapTCD* command);  // command 10
  virtual int32_t ActivateMap(TKZActivateMapTCD* command);  // command 6
  virtual int32_t ProcessTick(TKZProcessSimulationTCD* command);  // command 11
  virtual int32_t StartSimulation(TKZStartSimulationTCD* command);  // command 12
  virtual int32_t PlayersReady();                    // command 17
  virtual int32_t DeactivateMap();                   // command 7
  virtual int32_t LoadCoreResources();               // command 8
  // Main thread, with the core lock held by the caller.
  virtual int32_t ApplyMapSettings(void* settings);
  // Runs one command on the simulation thread; sets `exit` to end the thread
  // after the current batch. A subclass handles its own numbers and passes
  // the rest here.
  virtual int32_t ExecuteCommand(int32_t number, TEObject* data, bool& exit);
  virtual HRESULT CreateViewManager(TERef& out);
  virtual HRESULT CreateMap(TERef& out);
  virtual HRESULT CreateScene(TERef& out);
  // The program's single TKZResourceManager: the process-wide one when it is
  // of that class, else a new one that becomes the process-wide one. E_FAIL,
  // `out` empty, when none can be handed out.
  virtual HRESULT CreateResourceManager(TERef& out);
  virtual HRESULT CreateWorld(TERef& out);
  virtual HRESULT CreateClient(TERef& out);
  virtual int32_t ReadSavedGame(TKZFileCommand* command);
  // Fills the save index list (GetSaveIndex) from the bytes read.
  virtual int32_t ReadSaveIndex(TKZFileCommand* command);
  // Returns 0 (see the algorithm in the source).
  virtual int32_t Initialize(const TKZCoreSettings& settings);
  // The once-a-frame step on the main thread.
  virtual void Update(const TKZFrameRecord& frame);
  virtual void RestoreDeviceObjects(void* device);
  virtual void ReleaseDeviceObjects();
  // Type 1: presence context {name at bytes 4-55, value at 56-59}; type 2:
  // presence print flag {byte}. Others: nothing.
  virtual void HandleViewMessage(int32_t type, const void* payload, int32_t length);
  // A view message that will never be handled (the ring emptied off the main
  // thread): frees what its payload owns. Nothing here.
  virtual void DiscardViewMessage(int32_t, const void*, int32_t) {}
  // Resource-pack commands 14, 15, 16 and 18; the resource-pack manager does
  // this work. Without it they report failure: 14, 16 and 18 post status 29
  // (16: 33), 15 reports the handle unloaded (status 31).
  virtual int32_t RegisterResourcePack(TKZRegisterResourcePackTCD* command);
  virtual int32_t UnloadResourcePack(TKZUnloadResourcePackTCD* command);
  virtual int32_t DecompressResourcePack(TKZDecompressResourcePackTCD* command);
  virtual int32_t DecompressResourcePackPart(TKZDecompressResourcePackPartTCD* command);

  // --- Main-thread operations ----------------------------------------------
  // CreateClient, append it to the client list, attach it. 0, or the
  // failure of the creation.
  HRESULT AddClient(TERef& out, const TKZClientSettings& settings);
  // Takes the client out of the client list and drops the list's reference;
  // false when the list does not hold it.
  bool RemoveClient(TKZClient* client);
  HRESULT AddMessageHandler(TKZCoreMessageHandlerFn callback, void* context);
  bool RemoveMessageHandler(TKZCoreMessageHandlerFn callback, void* context);
  HRESULT CreateAndInitScene(TERef& out, const TKZSceneSettings* settings);
  // Adds the scene's player view to the view hand-off (with `show` the views
  // are applied from the next publication on); -1 when refused.
  int32_t AttachScene(TKZScene* scene, bool show);
  // Takes every player view away; 0, or -1 without a world.
  int32_t DetachScene();
  void SetPresenceContext(const char* name, int32_t value);
  // A named switch of the core: the presence context of that name on (1) or
  // off (0); the lobby turns "MAIN_STRING" on while it is shown.
  void SetCoreSwitch(const char* name, bool on) { SetPresenceContext(name, on ? 1 : 0); }
  // Resets the map-load-done completion, remembers the file name as the
  // loading map name, drops the non-resident dictionaries and posts command 2.
  HRESULT RequestLoadMap(TKZLoadMapTCD* command);
  // Closes the world on the simulation thread (command 3), which owns its
  // entities, and waits at most timeoutMs for it; false, logged, when the
  // command was refused or the time ran out.
  bool CloseWorldAndWait(int32_t timeoutMs);
  // Posts command 10 with copies of the properties and names.
  HRESULT RequestRegisterMap(TKZPropertyList* properties, const TEStringList* names);
  // While the count is above 0, Update drains view messages and does nothing
  // else. Take the core lock around the work that needs it.
  void SuspendUpdates() { updateSuspend_.fetch_add(1, std::memory_order_acq_rel); }
  void ResumeUpdates() { updateSuspend_.fetch_sub(1, std::memory_order_acq_rel); }
  int32_t GetUpdateSuspendCount() const { return updateSuspend_.load(std::memory_order_acquire); }

  // --- Save games (main thread; kz/KZSaveGameManager.cpp) --------------------
  // Each queues one file-thread request whose completion posts the matching
  // core status (12/13 read, 14/15 write, 19/20 index read, 21/22 index write,
  // 24/25 delete, 34/35 write of the second kind) and returns its id. A request
  // that cannot be queued posts its failure status at once and returns -1.
  int32_t RequestReadSaveGame(const char* fileName);
  int32_t RequestReadSaveIndex(const char* fileName);
  int32_t RequestWriteSaveGame(TEObject* root, const char* fileName);
  int32_t RequestWriteSaveGameAlt(TEObject* root, const char* fileName);
  int32_t RequestWriteSaveIndex(TEObject* indexList, const char* fileName);
  int32_t RequestDeleteSave(const char* fileName);
  // The index list that ReadSaveIndex fills.
  TKZSaveGameIndexList* GetSaveIndex();

  // --- Any thread ---------------------------------------------------------------
  // Posts a command; `completion` (a TKZCoreCompletion, or -1) names the
  // completion event a refused command completes with E_FAIL.
  HRESULT PostCommand(int32_t number, TEObject* data, int32_t completion = -1);
  HRESULT PostMessageToMainThread(TKZCoreMessage* message) { return rings_.PostMessageToMainThread(message); }
  HRESULT PostStatus(int32_t code) { return rings_.PostStatus(code); }
  // Tells the main thread an install file could not be read; the screen
  // states answer with the "DirtyDisc" screen.
  HRESULT PostDiscReadError() { return rings_.PostStatus(kCoreStatusInstallFileUnreadable); }
  HRESULT PostDebugText(const char* text) { return rings_.PostDebugText(text); }
  HRESULT PostViewMessage(int32_t type, const void* payload, int32_t length) {
    return rings_.PostViewMessage(type, payload, length);
  }
  void SetActivity(int32_t activity) { rings_.SetActivity(activity); }
  // Shared reads of the running world's node manager / terrain: -1 unless a
  // world exists that is running; then the matching End must follow.
  int32_t BeginNodeAccess(TEObject** nodeManager);
  int32_t EndNodeAccess();
  int32_t BeginTerrainAccess(TEObject** terrain);
  int32_t EndTerrainAccess();
  // True when the file name starts with the base path followed by
  // "Expansion\" (ASCII case ignored).
  bool IsExpansionPath(const char* fileName) const;

  // Completion events and their results.
  TEThreadEvent& GetCompletionEvent(int32_t which) { return completion_[which]; }
  int32_t GetCompletionResult(int32_t which) const { return completionResult_[which].load(std::memory_order_acquire); }
  // Result := kCompletionPending, event reset (before posting the command).
  void ResetCompletion(int32_t which);
  // Result first, then the event.
  void Complete(int32_t which, int32_t result);

  // --- Tick handshake (kz/KZSimulation.cpp) ------------------------------------------
  // Network thread: accepts the data of the next tick. -1, nothing changed,
  // without a world, while ticking is disabled, while data is pending, or when
  // the data cannot be cloned. In single-core mode it then starts the tick and
  // waits for it (-1 when the wait times out).
  int32_t SubmitTickData(TKZSimulationData* data);
  // Whether SubmitTickData would take data now: a world, ticking enabled and
  // no data pending.
  bool AcceptsTickData();
  // Pauses ticking (Update neither waits nor starts ticks while set).
  void SetTickHold(bool hold);
  bool IsTickHeld();
  // Time-out of the tick waits (Update's, and the single-core submitter's).
  void SetTickWaitTimeout(int32_t milliseconds) { tickWaitTimeoutMs_.store(milliseconds, std::memory_order_release); }

  // The simulation thread's batch: waits for the work event, then runs every
  // queued command under the core lock.
  void RunPendingCommands(bool& exit);

  // --- State ---------------------------------------------------------------------------
  TECriticalSection& GetCoreLock() { return coreLock_; }
  TEDLHeap& GetWorldHeap() { return worldHeap_; }
  TKZCoreRings& GetRings() { return rings_; }
  TKZThread& GetSimulationThread() { return simulationThread_; }
  TKZFileThread& GetFileThread() { return fileThread_; }
  TEThreadEvent& GetThreadExitEvent() { return threadExitEvent_; }
  TEThreadEvent& GetViewUpdateEvent() { return viewUpdateEvent_; }
  TEThreadEvent& GetTickDataReadyEvent() { return tickDataReady_; }
  TEThreadEvent& GetTickDoneEvent() { return tickDone_; }
  int32_t GetProcessorCount() const { return processorCount_; }
  int32_t GetCoreMode() const { return coreMode_; }
  bool IsMultiCore() const { return multiCore_.load(std::memory_order_acquire) != 0; }
  const TEString& GetBasePath() const { return basePath_; }
  int64_t GetSimulatedTime() const { return simulatedTime_; }
  // Main thread only: moves the clock the scenes run on, so that a run can
  // start its play at a time that does not follow how long the load took.
  void SetSimulatedTime(int64_t time) { simulatedTime_ = time; }
  int32_t GetCoreFlags() const { return rings_.GetCoreFlags(); }
  int32_t GetMainThreadActivity() const { return rings_.GetMainThreadActivity(); }
  TEString& GetLoadingMapName() { return rings_.GetLoadingMapName(); }
  TEString& GetLoadedMapName() { return rings_.GetLoadedMapName(); }
  const TEString& GetCompressedFileExtension() const { return compressedFileExtension_; }
  TKZPresenceContexts& GetPresenceContexts() { return presence_; }
  int32_t GetMainStringValue() const { return mainStringValue_; }
  int32_t GetProgressionEventsValue() const { return progressionEventsValue_; }
  TEObject* GetSavedGame() const { return savedGame_.Get(); }
  TECriticalSection& GetScriptLock() { return scriptLock_; }
  TKZScriptManager* GetScriptManager() const;
  TKZResourceManager* GetResourceManager() const;
  TKZSharedViewManager* GetSharedViewManager() const;
  TKZSimulationViewManager* GetSimulationViewManager() const { return simulationViews_; }
  TKZApplicationViewManager* GetApplicationViewManager() const { return applicationViews_; }
  // The simulation side's world and map: read them on the simulation thread or
  // under the core lock.
  TKZWorld* GetWorld() const;
  TKZMap* GetMap() const;
  bool HasWorld() const { return worldExists_.load(std::memory_order_acquire); }
  int32_t GetClientCount() const { return clients_.GetCount(); }
  TKZClient* GetClient(int32_t index) const { return reinterpret_cast<TKZClient*>(clients_.GetAt(index)); }
  // Tick state, for the owner and for diagnostics.
  bool IsTickingEnabled();
  bool IsTickFeedActive();
  bool IsTickInFlight();
  bool IsTickDataPending();
  int64_t GetLastTickDuration();
  // Main thread only: ends the frame's share of the tick under way now
  // rather than at the next frame's start, so that the tick ends (and the
  // network thread may release the next) before that frame runs. Whether a
  // share was running.
  bool EndFrameShareOfTick();

  // The clock of the tick measurements (GetMicroseconds); tests install their
  // own. Null restores the real one.
  using ClockFn = int64_t (*)();
  static void SetClock(ClockFn clock);
  static int64_t Now();

 // The terrain set a scene shows when its map names none: 64 unnamed terrain
  // types and no textures. Made on first use (main thread).
  TKZTerrainSet* GetDefaultTerrainSet();

 protected:
  // Replaces the simulation side's world reference (simulation thread, under
  // the core lock).
  void SetWorld(TEObject* world);

 private:
  friend class TKZThread;

  static void ViewMessageThunk(void* context, int32_t type, const void* payload, int32_t length);
  static void DiscardViewMessageThunk(void* context, int32_t type, const void* payload, int32_t length);
  // The world takes the map (passive when the core mode is not 0), then the
  // map's progression events join it.
  void AttachMapToWorld(TKZMap* map, TKZWorld* world);
  int32_t CreateResources(const TKZCoreSettings& settings);
  void RecreateWorldHeap();
  void StartThreads();
  void ReleaseTickData();

  // Tick handshake steps (kz/KZSimulation.cpp).
  bool BeginTick();
  void FinishTick();
  void EndTick();
  // Counts the tick as ended and sets tick-done.
  void MarkTickDone();
  void EnableTicking();
  void StopTicking();
  void ClearTickData();
  int32_t TakeTickData(TERef& out);
  void BeginMainMeasure();
  void EndMainMeasure();
  // Waits for a tick event in slices, giving up when the tick feed stops or
  // the time-out runs out (logged).
  bool WaitForTickEvent(TEThreadEvent& event, const char* what);
  void UpdateViews();

  TKZCoreRings rings_;
  TERef savedGame_;
  TERef saveIndex_;  // TKZSaveGameIndexList, created on first use
  TEDLHeap worldHeap_;
  int64_t simulatedTime_ = 0;  // main thread
  uint32_t mainThreadId_ = 0;  // the constructing thread
  int32_t coreMode_ = 0;
  int32_t processorCount_ = 0;
  TEString basePath_;
  TERef dictionaryManager_;
  TEList clients_;  // TKZClient pointers, main thread; counted references
  TKZThread simulationThread_;
  bool simulationStarted_ = false;
  bool shutDown_ = false;
  std::atomic<int32_t> multiCore_{0};
  TECriticalSection coreLock_;
  TEThreadEvent threadExitEvent_;
  TKZFileThread fileThread_;
  std::atomic<int32_t> updateSuspend_{0};

  TECriticalSection tickDataLock_;
  TERef tickData_;  // under tickDataLock_

  // Tick state, under tickLock_ unless noted.
  TECriticalSection tickLock_;
  TEThreadEvent tickDataReady_;
  TEThreadEvent tickDone_;
  bool tickingEnabled_ = false;
  bool tickDataPending_ = false;
  bool tickInFlight_ = false;
  bool tickFeedActive_ = false;
  bool tickHold_ = false;
  bool simulationMeasured_ = false;
  bool mainMeasured_ = false;
  bool mainMeasuring_ = false;   // main thread only
  int64_t tickStart_ = 0;        // simulation thread only
  int64_t mainMeasureStart_ = 0;  // main thread only
  int64_t simulationDuration_ = 0;
  int64_t mainDuration_ = 0;
  int64_t lastTickDuration_ = 0;
  std::atomic<int32_t> tickWaitTimeoutMs_{kDefaultTickWaitTimeoutMs};
  // Ticks started and ended: a waiter whose tick-done event was set and reset
  // again before it woke still sees its tick ended.
  uint64_t ticksBegun_ = 0;  // under tickLock_
  std::atomic<uint64_t> ticksFinished_{0};

  TEString compressedFileExtension_;
  TKZPresenceContexts presence_;
  int32_t mainStringValue_ = 0;
  int32_t progressionEventsValue_ = 0;
  TECriticalSection scriptLock_;
  TERef scriptManager_;
  TECriticalSection worldLock_;  // leaf: guards world_ for readers off the simulation thread
  TERef world_;
  std::atomic<bool> worldExists_{false};
  TEThreadEvent completion_[kCompletionCount];
  std::atomic<int32_t> completionResult_[kCompletionCount];
  TERef resourceManager_;
  // The core's resource-pack manager (TKZCResourcePackManager), attached for
  // the core's life; its packs go before the resource manager does.
  TERef packManager_;
  TERef sharedViews_;
  TKZSimulationViewManager* simulationViews_ = nullptr;
  TKZApplicationViewManager* applicationViews_ = nullptr;
  TEThreadEvent viewUpdateEvent_;
  TERef map_;
  TERef defaultTerrainSet_;
};

// The one live core (null before the first and after the last), set by the
// constructor and cleared by the destructor.
TKZCore* GetCore();

// Registers the classes of the core's commands, its tick data and its
// resource manager with the class registry.
void RegisterCoreClasses();

// ---------------------------------------------------------------------------
// Application environment record: one per process, guarded by its own lock.

struct TKZAppEnvironment {
  TEString commandLine;  // stored by the shell's entry routine
  TEString basePath;     // stored by the core's Initialize
  TERef object;
  int32_t value = 0;
  uint8_t flag = 0;  // set by an in-game option
};

// Under the lock: creates the record with every field empty when there is
// none; returns the record.
TKZAppEnvironment* CreateAppEnvironment();
// Under the lock: destroys the record and clears the pointer.
void DestroyAppEnvironment();
// The record, or null. Hold the lock while using it.
TKZAppEnvironment* GetAppEnvironment();
TECriticalSection& GetAppEnvironmentLock();
