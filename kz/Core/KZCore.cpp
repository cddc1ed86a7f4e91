/*
 * Builds and tears down the process's central engine object, which owns the simulation and file
 * threads, the views, the script and resource managers, the clients and the world's heap. The
 * constructor publishes the object and starts the threads, and Initialize later applies the
 * settings and creates the resources. Work for the simulation thread goes out as numbered commands
 * through PostCommand, and a caller that needs the outcome waits on a completion, a stored result
 * paired with an event. The core lock guards the client list and the resource manager's creation,
 * while the world lock guards the world pointer. Shutdown undoes everything in a fixed order.
 */
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Core/KZCore.h"

#include "kz/Core/KZResourcePackManager.h"

#include <cctype>
#include <cstring>

#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Storage/EObjectCopy.h"
#include "base/System/ETime.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZLanguageLoad.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/World/KZResourceManager.h"
#include "kz/Core/KZResourcePackManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/World/KZWorld.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "platform/Thread.h"

namespace {

// Set early in the constructor, so a thread that gets the core from GetCore may see one that is
// still being built.
std::atomic<TKZCore*> g_core{nullptr};
std::atomic<TKZCore::ClockFn> g_clock{nullptr};

// Number of bit positions up to and including the highest set bit.
int32_t CountProcessorPositions(uint64_t mask) {
  int32_t count = 0;
  // Counts positions, not set bits: mask 0x0D (bits 0, 2 and 3) gives 4, so count - 1 is the index
  // of the highest processor. A zero mask gives 0.
  while (mask != 0) {
    mask >>= 1;
    ++count;
  }
  return count;
}

}  // namespace

TKZCore* GetCore() { return g_core.load(std::memory_order_acquire); }

// A null clock puts Now back on GetMicroseconds.
void TKZCore::SetClock(ClockFn clock) { g_clock.store(clock, std::memory_order_release); }

int64_t TKZCore::Now() {
  const ClockFn clock = g_clock.load(std::memory_order_acquire);
  return clock ? clock() : static_cast<int64_t>(GetMicroseconds());
}

int64_t ScaleFrameDuration(int64_t duration, float speed) {
  // The product is cut towards zero: 16001 at speed 0.5 gives 8000. A negative speed with a
  // positive duration ends as 0 through the range test, whose negated form also catches
  // not-a-number.
  const double scaled = static_cast<double>(duration) * static_cast<double>(speed);
  // Out of range of the 64-bit integer (or not a number): no time at all.
  if (!(scaled >= 0.0) || scaled > static_cast<double>(kMaxFrameDuration)) return 0;
  const int64_t result = static_cast<int64_t>(scaled);
  // Checked again as integers, because converting the limit to double can round it upwards and let
  // a slightly larger value through the first test.
  return result > kMaxFrameDuration ? 0 : result;
}

// ---------------------------------------------------------------------------
// Construction and shut-down.

TKZCore::TKZCore() {
  // Done before the core is published below, so a thread that finds it through GetCore reads a
  // pending result and not an unset one.
  for (int32_t i = 0; i < kCompletionCount; ++i) completionResult_[i].store(kCompletionPending);
  g_core.store(this, std::memory_order_release);
  // Whichever thread constructs the core counts as the main thread from here on.
  mainThreadId_ = plat::CurrentThreadId();

  dictionaryManager_ = GetCoreDictionaryManager();

  // These settings have to be in place before StartThreads, further down, starts the thread.
  simulationThread_.SetStackSize(0x20000);
  simulationThread_.SetOwner(this);
  simulationThread_.SetPriority(TEThread::kNormalPriority);

  processorCount_ = CountProcessorPositions(plat::GetProcessAffinityMask());
  // The command and message rings are set up by TKZCoreRings; the view ring
  // waits for Initialize.

  CreateViewManager(sharedViews_);
  // Both managers are built on the shared one and are held by plain pointers, so the destructor
  // deletes them before it lets the shared one go.
  if (TKZSharedViewManager* shared = GetSharedViewManager()) {
    simulationViews_ = new TKZSimulationViewManager(shared);
    applicationViews_ = new TKZApplicationViewManager(shared);
    InstallViewHooks();
  }

  {
    TECriticalSectionGuard guard(scriptLock_);
    if (!scriptManager_) {
      CreateScriptManager(scriptManager_);
      if (TKZScriptManager* manager = GetScriptManager()) manager->Open();
    }
  }

  {
    auto* packs = new TKZCResourcePackManager;
    packs->SetCore(this);
    packManager_.Adopt(packs);
  }

  // Started only now, so that the views, the script manager and the pack manager already exist
  // when the threads begin to run.
  StartThreads();
  compressedFileExtension_ = ".rzf";
}

void TKZCore::StartThreads() {
  // With 8 processor positions this is 7 and all three threads are started with 7. With one
  // position it is 0, and the lower bounds below apply: 1 for the simulation thread, 2 for the
  // file and network threads.
  const int32_t last = processorCount_ - 1;
  if (!simulationThread_.IsRunning()) {
    simulationThread_.Start(last >= 1 ? last : 1);
    // Remembers whether a thread really came into being. Shutdown sends the end command and waits
    // for the exit event only in that case.
    simulationStarted_ = simulationThread_.GetHandle() != nullptr;
  }
  if (!fileThread_.IsRunning()) fileThread_.Start(last >= 2 ? last : 2);
  TKZNetworkControlThread& network = GetNetworkControlThread();
  network.SetUp(this);
  if (!network.IsRunning()) network.Start(last >= 2 ? last : 2);
  plat::SetThreadAffinity(network.GetHandle(), 2);
}

TKZCore::~TKZCore() {
  Shutdown();
  // The clients' scenes hold storage their images' arrival took from the
  // views' heap (octree blocks, lists): they go before that heap does.
  while (clients_.GetCount() > 0) {
    auto* client = reinterpret_cast<TKZClient*>(clients_.GetAt(clients_.GetCount() - 1));
    // Taken out of the list before the release, which gives back the reference AddClient took for
    // the list and may destroy the client.
    clients_.Remove(client);
    client->Release();
  }
  delete simulationViews_;
  simulationViews_ = nullptr;
  delete applicationViews_;
  applicationViews_ = nullptr;
  sharedViews_.ReleaseRef();
  // Clears the process-wide pointer only if it still names this core; a core constructed since
  // then stays published.
  TKZCore* expected = this;
  g_core.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  {
    // The map belongs to the world heap, so that heap is made current while the map is released.
    TEHeapScopeGuard heap(&worldHeap_);
    map_.ReleaseRef();
  }
}

void TKZCore::Shutdown() {
  // The destructor calls this as well, so an explicit shut-down followed by destruction does the
  // work once.
  if (shutDown_) return;
  shutDown_ = true;
  // Nothing may wait for the main thread's view hand-over any more, and the
  // tick feed must stop before the world goes.
  viewUpdateEvent_.Set();
  ShutDownNetworkThread();
  // Active clients let their scenes go while the views and the heaps their
  // images came from still exist.
  for (int32_t i = clients_.GetCount() - 1; i >= 0; --i)
    if (auto* client = reinterpret_cast<TKZClient*>(clients_.GetAt(i)); client && client->IsActive())
      client->Deactivate();

  {
    // The simulation thread runs nothing while the core lock is held: this
    // thread takes the entity model over to take the world apart, and the
    // simulation thread touches no entity again before it ends.
    TECriticalSectionGuard guard(coreLock_);
    ClaimSimulationThread();
    CloseWorld();
    ReleaseSimulationThread();
  }
  savedGame_.ReleaseRef();
  {
    TECriticalSectionGuard guard(scriptLock_);
    // Closed while the reference is still held; the release after it may destroy the manager.
    if (TKZScriptManager* manager = GetScriptManager()) manager->Close();
    scriptManager_.ReleaseRef();
  }
  if (auto* packs = static_cast<TKZCResourcePackManager*>(packManager_.Get())) {
    packs->ReleaseAll();
    packs->SetCore(nullptr);
  }
  {
    TECriticalSectionGuard guard(coreLock_);
    // The same heap scope under which CreateResources made the manager.
    TEHeapScopeGuard heap(nullptr);
    resourceManager_.ReleaseRef();
    DebugWrite(kDebugInfo, "Resources Destroyed");
  }

  if (simulationStarted_) {
    // The normal end is a command, so the thread leaves by its own loop and signals the exit
    // event. If the ring refuses the command, or the event does not come in time, the stop flag is
    // set instead. StopAndWait follows on each of these paths.
    if (Failed(PostCommand(kCoreCommandEndThread, nullptr))) {
      DebugWrite(kDebugError, "Simulation thread: end command refused; stopping it directly");
      simulationThread_.SetStopFlag();
    }
    if (!threadExitEvent_.Wait(kShutdownTimeoutMs)) {
      DebugPrintf("Simulation thread did not end within %d ms", kDebugError, kShutdownTimeoutMs);
      simulationThread_.SetStopFlag();
    }
    simulationThread_.StopAndWait();
  }
  // Last: writes queued until now (a save at quit) are finished by the file
  // thread, and their completions run here, on the main thread.
  fileThread_.StopAndWait();
  fileThread_.ProcessCompletedCommands();
}

// ---------------------------------------------------------------------------
// Factory operations.

HRESULT TKZCore::CreateScriptManager(TERef& out) {
  // The factories below answer S_OK unconditionally. AddClient and CreateAndInitScene still check
  // both the result and the class of the object, so a factory changed to fail or to hand out
  // another class is already handled there.
  out.Adopt(new TKZCoreScriptManager);
  return S_OK;
}

HRESULT TKZCore::CreateViewManager(TERef& out) {
  out.Adopt(new TKZSharedViewManager);
  return S_OK;
}

HRESULT TKZCore::CreateMap(TERef& out) {
  out.Adopt(new TKZMap);
  return S_OK;
}

HRESULT TKZCore::CreateScene(TERef& out) {
  out.Adopt(new TKZScene);
  return S_OK;
}

HRESULT TKZCore::CreateWorld(TERef& out) {
  out.Adopt(new TKZWorld);
  return S_OK;
}

HRESULT TKZCore::CreateClient(TERef& out) {
  out.Adopt(new TKZClient);
  return S_OK;
}

HRESULT TKZCore::CreateResourceManager(TERef& out) {
  // Emptied first, so the caller is never left with an earlier object when the call fails.
  out.ReleaseRef();
  // The process-wide manager when it is a TKZResourceManager, else a new one
  // through the class registry, which then becomes the process-wide one.
  if (Failed(::GetResourceManager(TKZResourceManager::kClassId, out)) || !out.As<TKZResourceManager>()) {
    out.ReleaseRef();
    DebugWrite(kDebugError, "No resource manager: the process-wide manager is of another class, or none can be created");
    return E_FAIL;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Initialisation.

void TKZCore::RecreateWorldHeap() {
  // Anything still living in the heap loses its storage here, so no map or world may exist.
  // Initialize checks that under the core lock before calling.
  worldHeap_.Release();
  worldHeap_.SetName("World");
  TEHeapCreateInfo info;
  info.growthStep = kWorldHeapBlockSize;
  worldHeap_.Create(info);
}

int32_t TKZCore::Initialize(const TKZCoreSettings& settings) {
  coreMode_ = settings.coreMode;
  // Set before everything below: the dictionaries, the content packs, the environment record and
  // CreateResources all take their folder from it.
  basePath_ = settings.basePath;
  if (auto* manager = dictionaryManager_.As<TKZDictionaryManager>()) manager->SetBasePath(basePath_);
  // Content packs resolve paths under the game folder.
  if (TKZSPContentPackManager* content = GetContentPackManager()) content->SetGameFolder(basePath_.CStr());
  {
    // CreateAppEnvironment enters the same lock again, which relies on a critical section being
    // re-entrant for its owner. Holding it out here keeps the record from being destroyed between
    // its creation and the write.
    TECriticalSectionGuard guard(GetAppEnvironmentLock());
    TKZAppEnvironment* environment = CreateAppEnvironment();
    if (environment) environment->basePath = basePath_;
  }

  {
    // World objects live in the world heap: it is re-created only while none
    // exists.
    TECriticalSectionGuard guard(coreLock_);
    if (map_ || world_)
      DebugWrite(kDebugWarning, "Initialize: a world exists; its heap is kept");
    else
      RecreateWorldHeap();
  }

  // The setting counts only when it is exactly 1, and a machine with a single processor position
  // turns it off regardless.
  const bool multiCore = settings.multiCore == 1 && processorCount_ > 1;
  multiCore_.store(multiCore ? 1 : 0, std::memory_order_release);
  DebugWrite(kDebugInfo, multiCore ? "Multi core processing: Enabled" : "Multi core processing: Disabled");

  CreateResources(settings);
  rings_.SetUpViewRing();
  return 0;
}

int32_t TKZCore::CreateResources(const TKZCoreSettings& settings) {
  TECriticalSectionGuard guard(coreLock_);
  // An existing manager is kept with its configuration, so a second Initialize does not replace it
  // or apply new resource settings.
  if (resourceManager_) return -1;
  TEHeapScopeGuard heap(nullptr);
  TERef created;
  if (Failed(CreateResourceManager(created))) return -1;
  TKZResourceManager* manager = created.As<TKZResourceManager>();
  if (!manager) return -1;
  resourceManager_ = created;
  // Works on a copy, so basePath_ itself stays unchanged. The base path must already end with a
  // backslash, as none is inserted: "D:\Game\" becomes "D:\Game\Resources\".
  manager->SetRootFolder(TEString(basePath_).AppendCString("Resources\\").CStr());
  manager->SetBasePath(basePath_.CStr());
  manager->SetAttachAll(1);
  switch (coreMode_) {
    case 1:
      manager->SetModeFlags(TKZResourceManager::kModeFlag1);
      break;
    case 2:
      manager->SetModeFlags(TKZResourceManager::kModeFlag2);
      break;
    case 3:
      manager->SetModeFlags(TKZResourceManager::kModeFlag3);
      break;
    default:
      break;
  }
  manager->SetOptionByte(settings.optionByte);
  manager->SetMouseControl(settings.mouseControl);
  manager->Configure(settings.deviceByte);
  // Opened last, once the folders, mode flags and options it was given are in place.
  if (settings.openNow) manager->Open();
  return 0;
}

// ---------------------------------------------------------------------------
// Main-thread operations.

HRESULT TKZCore::AddClient(TERef& out, const TKZClientSettings& settings) {
  HRESULT result = CreateClient(out);
  TKZClient* client = out.As<TKZClient>();
  if (Failed(result) || !client) {
    out.ReleaseRef();
    return Failed(result) ? result : E_FAIL;
  }
  {
    TECriticalSectionGuard guard(coreLock_);
    // The client now has two holders, the caller's out and the list. The list's reference is given
    // back by RemoveClient or by the destructor.
    client->AddRef();  // the list's reference
    clients_.Add(client);
  }
  // Runs after the core lock has been left, when the client is already in the list.
  client->Attach(this, settings);
  return S_OK;
}

bool TKZCore::RemoveClient(TKZClient* client) {
  {
    TECriticalSectionGuard guard(coreLock_);
    // A negative index means the client was not in the list. Returning here avoids releasing a
    // reference the list never held, for instance on a second removal.
    if (!client || clients_.Remove(client) < 0) return false;
  }
  // Released outside the lock, so if this was the last reference the client is not destroyed while
  // the core lock is held.
  client->Release();
  return true;
}

bool TKZCore::CloseWorldAndWait(int32_t timeoutMs) {
  // Must come before the post. A signal left from an earlier close would end the wait at once, and
  // a reset after posting could wipe out the new one.
  ResetCompletion(kCompletionWorldClosed);
  if (PostCommand(kCoreCommandCloseWorld, nullptr, kCompletionWorldClosed) >= 0 &&
      GetCompletionEvent(kCompletionWorldClosed).Wait(timeoutMs))
    return true;
  DebugPrintf("The world did not close within %d ms", kDebugWarning, timeoutMs);
  return false;
}

HRESULT TKZCore::AddMessageHandler(TKZCoreMessageHandlerFn callback, void* context) {
  return rings_.AddMessageHandler(callback, context);
}

bool TKZCore::RemoveMessageHandler(TKZCoreMessageHandlerFn callback, void* context) {
  return rings_.RemoveMessageHandler(callback, context);
}

HRESULT TKZCore::CreateAndInitScene(TERef& out, const TKZSceneSettings* parameters) {
  TEHeapScopeGuard heap(nullptr);
  HRESULT result = CreateScene(out);
  TKZScene* scene = out.As<TKZScene>();
  if (Failed(result) || !scene) {
    out.ReleaseRef();
    DebugWrite(kDebugError, "CreateScene: no scene was created");
    return Failed(result) ? result : E_FAIL;
  }
  // The scene gets its core before Initialize runs. If Initialize fails, out is emptied, so the
  // caller never holds a half-built scene.
  scene->SetCore(this);
  result = scene->Initialize(parameters);
  if (result < 0) out.ReleaseRef();
  return result;
}

int32_t TKZCore::AttachScene(TKZScene* scene, bool show) {
  TECriticalSectionGuard guard(coreLock_);
  TEHeapScopeGuard heap(nullptr);
  if (!applicationViews_ || !scene) return -1;
  return applicationViews_->AddPlayerView(scene, show);
}

int32_t TKZCore::DetachScene() {
  TECriticalSectionGuard guard(coreLock_);
  if (!world_ || !applicationViews_) return -1;
  TEHeapScopeGuard heap(nullptr);
  // Removes the player views as a group, not one particular scene, and unlike AttachScene this
  // needs a world.
  applicationViews_->RemovePlayerViews();
  return 0;
}

void TKZCore::SetPresenceContext(const char* name, int32_t value) {
  if (!name) return;
  presence_.SetContextValue(value, name);
  presence_.UpdatePresence();
  // The values of these two contexts are also kept in the core. The comparison is case-sensitive.
  if (std::strcmp(name, "MAIN_STRING") == 0) mainStringValue_ = value;
  if (std::strcmp(name, "ProgressionEvents") == 0) progressionEventsValue_ = value;
}

void TKZCore::HandleViewMessage(int32_t type, const void* payload, int32_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(payload);
  switch (type) {
    case 1: {
      // {4 bytes, context name at 4-55 (zero-terminated), value at 56-59}
      if (!bytes || length < 60) {
        DebugPrintf("Presence view message of %d bytes ignored", kDebugWarning, length);
        return;
      }
      char name[53];
      std::memcpy(name, bytes + 4, 52);
      name[52] = 0;  // a name without its zero is cut at the field's end
      int32_t value;
      // Copied bytewise because the payload need not be aligned for a 32-bit integer.
      std::memcpy(&value, bytes + 56, 4);
      SetPresenceContext(name, value);
      break;
    }
    case 2:
      if (bytes && length >= 1) presence_.SetPrint(bytes[0] != 0);
      break;
    default:
      break;
  }
}

void TKZCore::ViewMessageThunk(void* context, int32_t type, const void* payload, int32_t length) {
  // The rings take a plain function with a context pointer; the context has to be the core itself.
  static_cast<TKZCore*>(context)->HandleViewMessage(type, payload, length);
}

void TKZCore::DiscardViewMessageThunk(void* context, int32_t type, const void* payload, int32_t length) {
  static_cast<TKZCore*>(context)->DiscardViewMessage(type, payload, length);
}

void TKZCore::RestoreDeviceObjects(void* device) {
  TECriticalSectionGuard guard(coreLock_);
  // The resource manager gets the device before any client restores its own objects.
  if (TKZResourceManager* manager = GetResourceManager()) manager->AttachDevice(static_cast<TREDevice*>(device));
  for (int32_t i = 0; i < clients_.GetCount(); ++i) GetClient(i)->RestoreDeviceObjects(device);
}

void TKZCore::ReleaseDeviceObjects() {
  TECriticalSectionGuard guard(coreLock_);
  if (TKZResourceManager* manager = GetResourceManager()) manager->DetachDevice();
  for (int32_t i = 0; i < clients_.GetCount(); ++i) GetClient(i)->ReleaseDeviceObjects();
}

HRESULT TKZCore::RequestLoadMap(TKZLoadMapTCD* command) {
  if (!command) return E_FAIL;
  // Reset before the command is posted, so a waiter cannot take the previous map's completion for
  // this one. A refused post is reported through the completion as E_FAIL, since the return value
  // is S_OK for any non-null command.
  ResetCompletion(kCompletionMapLoaded);
  rings_.GetLoadingMapName() = command->fileName;
  TEDictionaryManager::GetInstance()->DropNonResidentDictionaries();
  PostCommand(kCoreCommandLoadMap, command, kCompletionMapLoaded);
  return S_OK;
}

HRESULT TKZCore::RequestRegisterMap(TKZPropertyList* properties, const TEStringList* names) {
  TERef held;
  TKZRegisterMapTCD* command = new TKZRegisterMapTCD;
  held.Adopt(command);
  // The command carries its own property list and names instead of pointers to the caller's.
  if (properties) CopyObject(&command->mapProperties, properties);
  if (names) command->names.AddStrings(*names);
  PostCommand(kCoreCommandRegisterMap, command);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Any thread.

HRESULT TKZCore::PostCommand(int32_t number, TEObject* data, int32_t completion) {
  const HRESULT result = rings_.PostCommand(number, data);
  // Nobody will run a refused command, so its completion is finished here with E_FAIL; otherwise a
  // waiter would sit until its time-out. A number outside the range means that no completion
  // belongs to the command.
  if (Failed(result) && completion >= 0 && completion < kCompletionCount) Complete(completion, E_FAIL);
  return result;
}

void TKZCore::ResetCompletion(int32_t which) {
  if (which < 0 || which >= kCompletionCount) return;
  completionResult_[which].store(kCompletionPending, std::memory_order_release);
  completion_[which].Reset();
}

void TKZCore::Complete(int32_t which, int32_t result) {
  if (which < 0 || which >= kCompletionCount) return;
  // The result is stored before the event is set, so a thread woken by the event finds the result
  // already there.
  completionResult_[which].store(result, std::memory_order_release);
  completion_[which].Set();
}

int32_t TKZCore::BeginNodeAccess(TEObject** nodeManager) {
  TECriticalSectionGuard guard(worldLock_);
  TKZWorld* world = static_cast<TKZWorld*>(world_.Get());
  if (!world || (world->GetFlags() & TKZWorld::kFlagActive) == 0) return -1;
  // The read lock stays held after the return, while the world lock is left. Each 0 must be
  // matched by one EndNodeAccess; after -1 nothing is held and it must not be called.
  world->GetNodeLock().BeginRead();
  if (nodeManager) *nodeManager = world->GetNodeManager();
  return 0;
}

int32_t TKZCore::EndNodeAccess() {
  TECriticalSectionGuard guard(worldLock_);
  // The active flag is not tested, unlike in BeginNodeAccess: a read begun while the world was
  // active must still be ended after the flag is cleared.
  TKZWorld* world = static_cast<TKZWorld*>(world_.Get());
  if (!world) return -1;
  world->GetNodeLock().EndRead();
  return 0;
}

int32_t TKZCore::BeginTerrainAccess(TEObject** terrain) {
  TECriticalSectionGuard guard(worldLock_);
  TKZWorld* world = static_cast<TKZWorld*>(world_.Get());
  if (!world || (world->GetFlags() & TKZWorld::kFlagActive) == 0) return -1;
  // A separate lock from the node lock, with the same pairing rule: 0 calls for one
  // EndTerrainAccess, -1 for none.
  world->GetTerrainLock().BeginRead();
  if (terrain) *terrain = world->GetTerrain();
  return 0;
}

int32_t TKZCore::EndTerrainAccess() {
  TECriticalSectionGuard guard(worldLock_);
  TKZWorld* world = static_cast<TKZWorld*>(world_.Get());
  if (!world) return -1;
  world->GetTerrainLock().EndRead();
  return 0;
}

bool TKZCore::IsExpansionPath(const char* fileName) const {
  if (!fileName) return false;
  // With base path "D:\Game\", "d:\game\EXPANSION\A\x.dat" matches, and so does the bare prefix.
  // "D:\Game\Expansion" without the final backslash does not, and neither does a relative path.
  const TEString prefix = TEString(basePath_).AppendCString("Expansion\\");
  const char* p = prefix.CStr();
  for (; *p; ++p, ++fileName) {
    if (*fileName == 0) return false;
    // The casts matter for bytes above 127: tolower is undefined for negative values other than
    // EOF.
    if (std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*fileName)))
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Members.

TKZScriptManager* TKZCore::GetScriptManager() const { return scriptManager_.As<TKZScriptManager>(); }
TKZResourceManager* TKZCore::GetResourceManager() const { return resourceManager_.As<TKZResourceManager>(); }
TKZSharedViewManager* TKZCore::GetSharedViewManager() const { return sharedViews_.As<TKZSharedViewManager>(); }
TKZWorld* TKZCore::GetWorld() const { return world_.As<TKZWorld>(); }
TKZMap* TKZCore::GetMap() const { return map_.As<TKZMap>(); }

void TKZCore::SetWorld(TEObject* world) {
  TECriticalSectionGuard guard(worldLock_);
  world_ = world;
  // An atomic copy of whether a world is set, written under the lock together with the pointer.
  worldExists_.store(world != nullptr, std::memory_order_release);
}

TKZTerrainSet* TKZCore::GetDefaultTerrainSet() {
  // Built on first use, with its links resolved that one time; later calls return the same set.
  if (!defaultTerrainSet_) {
    defaultTerrainSet_.Adopt(new TKZTerrainSet);
    defaultTerrainSet_.As<TKZTerrainSet>()->ResolveLinks();
  }
  return defaultTerrainSet_.As<TKZTerrainSet>();
}

void RegisterCoreClasses() {
  RegisterThreadCommandDataClasses();
  RegisterSimulationDataClasses();
  // CreateResourceManager may create its manager through the class registry, so this has to run
  // before a core is initialised.
  RegisterResourceManagerClass();
  RegisterEffectLinkClasses();
}

// ---------------------------------------------------------------------------
// Application environment record.

namespace {
TKZAppEnvironment* g_environment = nullptr;
}  // namespace

TECriticalSection& GetAppEnvironmentLock() {
  // Made on first use and never deleted, so the lock still works for code that runs during static
  // destruction.
  static TECriticalSection* lock = new TECriticalSection;
  return *lock;
}

TKZAppEnvironment* CreateAppEnvironment() {
  TECriticalSectionGuard guard(GetAppEnvironmentLock());
  if (!g_environment) {
    TEHeapScopeGuard heap(nullptr);
    g_environment = new TKZAppEnvironment;
  }
  return g_environment;
}

void DestroyAppEnvironment() {
  TECriticalSectionGuard guard(GetAppEnvironmentLock());
  if (!g_environment) return;
  // The same heap scope in which CreateAppEnvironment allocated the record.
  TEHeapScopeGuard heap(nullptr);
  delete g_environment;
  g_environment = nullptr;
}

TKZAppEnvironment* GetAppEnvironment() {
  // The lock covers only the reading of the pointer. A caller that uses the record's fields should
  // hold GetAppEnvironmentLock around both the call and the use, as Initialize does, because
  // DestroyAppEnvironment may delete the record.
  TECriticalSectionGuard guard(GetAppEnvironmentLock());
  return g_environment;
}
