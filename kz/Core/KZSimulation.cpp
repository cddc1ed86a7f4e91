/*
 * Runs the engine core's commands on a simulation thread and paces the world's ticks against the
 * main thread. Commands come off a ring in RunPendingCommands, and ExecuteCommand picks the
 * handler, which reports through status messages and completions. A tick starts with
 * SubmitTickData, is begun by BeginTick, runs in ProcessTick and is closed by EndTick once its
 * measured shares are in. The tick flags are guarded by tickLock_ and the tick's data by
 * tickDataLock_; where both are held, tickLock_ is taken first. World objects are made under a
 * guard on worldHeap_, which CloseWorld recreates.
 */
#include "kz/Core/KZSimulation.h"

#include <cstring>

#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Math/ERandom.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZCoreResources.h"
#include "kz/Core/KZFrameSync.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/Core/KZResourcePackManager.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "platform/Thread.h"

namespace {

// Both ids are 0 until the first store. Run stores its id at each start and does not clear it on
// exit, so a nonzero id does not prove that the thread is still running.
std::atomic<uint32_t> g_simulationThreadId{0};
std::atomic<uint32_t> g_tickThreadId{0};

// The object as T when it is of that kind, else null.
template <class T>
T* KZSimulationAsKind(TEObject* object) {
  // Null and an object of another kind give the same answer, so ExecuteCommand treats a wrong
  // argument exactly like a missing one.
  return object && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

}  // namespace

uint32_t GetSimulationThreadId() { return g_simulationThreadId.load(std::memory_order_acquire); }
uint32_t GetTickThreadId() { return g_tickThreadId.load(std::memory_order_acquire); }

// ---------------------------------------------------------------------------
// Thread-command data.

void TKZFileTCD::SerializeFields(TEStorageStream* stream) {
  // The base fields go first. The classes derived from this one number their own fields from 30 or
  // 40, clear of the 20 used here; a new field must keep that distance.
  TKZThreadCommandData::SerializeFields(stream);
  stream->SerializeString(fileName, 20);
}

void TKZLoadMapTCD::SerializeFields(TEStorageStream* stream) {
  TKZFileTCD::SerializeFields(stream);
  stream->SerializeEmbedded(&mapProperties, this, 30);
  stream->SerializeEmbedded(&progressionEvents, this, 31);
}

void TKZNewMapTCD::SerializeFields(TEStorageStream* stream) {
  TKZThreadCommandData::SerializeFields(stream);
  // Both sizes travel as one 8-byte block under a single field number, so neither can be read or
  // written alone.
  stream->SerializeBytes(size, 8, 20, "ii");
  stream->SerializeEmbedded(&packs, this, 21);
}

void TKZSaveGameTCD::SerializeFields(TEStorageStream* stream) {
  TKZFileTCD::SerializeFields(stream);
  stream->SerializeObject(rootObject, this, 30);
}

void TKZRegisterMapTCD::SerializeFields(TEStorageStream* stream) {
  TKZThreadCommandData::SerializeFields(stream);
  stream->SerializeEmbedded(&mapProperties, this, 21);
  stream->SerializeStringList(names, 22);
}

void TKZLoadLanguageTCD::SerializeFields(TEStorageStream* stream) {
  TKZThreadCommandData::SerializeFields(stream);
  stream->SerializeString(languageName, 20);
  stream->SerializeByte(flag, 21);
}

void TKZActivateMapTCD::SerializeFields(TEStorageStream* stream) {
  TKZThreadCommandData::SerializeFields(stream);
  // The four values take the numbers 20 to 23, for example values[3] under 23. They must keep
  // their order, because ActivateMap copies them by index into the map's activation values.
  for (int32_t i = 0; i < 4; ++i) stream->SerializeFloat(values[i], 20 + i);
}

void TKZStartSimulationTCD::SerializeFields(TEStorageStream* stream) {
  TKZThreadCommandData::SerializeFields(stream);
  stream->SerializeByte(startByte, 30);
}

void TKZLoadResourcePackTCD::SerializeFields(TEStorageStream* stream) {
  TKZFileTCD::SerializeFields(stream);
  // -1 stands for no handle, the same value the core logs or sends when a pack command arrives
  // without its argument.
  stream->SerializeIntDefault(packHandle, -1, 40);
}

void TKZRegisterResourcePackTCD::SerializeFields(TEStorageStream* stream) {
  TKZFileTCD::SerializeFields(stream);
  stream->SerializeIntDefault(packHandle, -1, 40);
}

void TKZUnloadResourcePackTCD::SerializeFields(TEStorageStream* stream) {
  TKZThreadCommandData::SerializeFields(stream);
  stream->SerializeIntDefault(packHandle, -1, 40);
}

void TKZDecompressResourcePackTCD::SerializeFields(TEStorageStream* stream) {
  TKZThreadCommandData::SerializeFields(stream);
  stream->SerializeIntDefault(packHandle, -1, 40);
}

void TKZDecompressResourcePackPartTCD::SerializeFields(TEStorageStream* stream) {
  TKZThreadCommandData::SerializeFields(stream);
  stream->Serialize8Bytes(address, 40);
  stream->SerializeInt(byteCount, 41);
  stream->SerializeString(compressor, 42);
  stream->SerializeString(fileName, 43);
  stream->SerializeByte(firstPart, 44);
  stream->SerializeByte(lastPart, 45);
  stream->SerializeIntDefault(fileCommandId, -1, 46);
}

void RegisterThreadCommandDataClasses() {
  RegisterObjectClass<TKZThreadCommandData>();
  RegisterObjectClass<TKZFileTCD>();
  RegisterObjectClass<TKZNewMapTCD>();
  RegisterObjectClass<TKZLoadMapTCD>();
  RegisterObjectClass<TKZSaveMapTCD>();
  RegisterObjectClass<TKZLoadGameTCD>();
  RegisterObjectClass<TKZSaveGameTCD>();
  RegisterObjectClass<TKZRegisterMapTCD>();
  RegisterObjectClass<TKZActivateMapTCD>();
  RegisterObjectClass<TKZLoadLanguageTCD>();
  RegisterObjectClass<TKZStartSimulationTCD>();
  RegisterObjectClass<TKZLoadResourcePackTCD>();
  RegisterObjectClass<TKZDecompressResourcePackTCD>();
  RegisterObjectClass<TKZDecompressResourcePackPartTCD>();
  RegisterObjectClass<TKZRegisterResourcePackTCD>();
  RegisterObjectClass<TKZUnloadResourcePackTCD>();
  RegisterObjectClass<TKZProcessSimulationTCD>();
}

// ---------------------------------------------------------------------------
// Simulation data.

namespace {
// Builds positive infinity from its IEEE 754 single-precision pattern: sign 0, exponent bits all
// ones, fraction 0. The bits are copied with memcpy because reading an integer through a float
// pointer would break the aliasing rules.
TEVector3 InfiniteVector() {
  float infinity;
  const uint32_t bits = 0x7F800000u;
  std::memcpy(&infinity, &bits, sizeof(infinity));
  return {infinity, infinity, infinity};
}
}  // namespace

// An infinite focus marks a client that has not set one. Zero would not do, since it is an
// ordinary position.
TKZClientSimulationData::TKZClientSimulationData() : focus(InfiniteVector()) {}

void TKZClientSimulationData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(clientId, 20);
  stream->SerializeVector3(focus, 21);
  stream->SerializeEmbedded(&commands, this, 22);
}

// Returns the entry to its unset focus and an empty command list but keeps clientId, so the same
// entry can serve the client again.
void TKZClientSimulationData::Reset() {
  focus = InfiniteVector();
  commands.SetCount(0);
}

void TKZSimulationData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeVector3(focus, 22);
  // The stream call takes an unsigned 64-bit reference and serves both reading and writing. The
  // signed field therefore goes through a local and is assigned back afterwards; without that
  // assignment a value read from the stream would be lost.
  uint64_t duration = static_cast<uint64_t>(tickDuration);
  stream->Serialize8Bytes(duration, 23);
  tickDuration = static_cast<int64_t>(duration);
  stream->SerializeEmbedded(&clientData, this, 24);
  stream->SerializeEmbedded(&serverCommands, this, 25);
  uint64_t stamp = static_cast<uint64_t>(tickStamp);
  stream->Serialize8Bytes(stamp, 26);
  tickStamp = static_cast<int64_t>(stamp);
  stream->SerializeInt(randomSeed, 27);
  stream->SerializeInt(tickNumber, 28);
  stream->SerializeInt(clientId, 29);
  stream->SerializeByte(runWorldStep, 30);
}

// Drops the client entries themselves, ids included, whereas ResetCommands keeps the entries and
// empties what they hold.
void TKZSimulationData::ClearClientData() { clientData.SetCapacity(0); }

// Leaves the tick's own fields, such as the seed, the number and the duration, as they are. List
// items of another kind are skipped.
void TKZSimulationData::ResetCommands() {
  for (int32_t i = 0; i < clientData.GetCount(); ++i)
    if (TKZClientSimulationData* client = KZSimulationAsKind<TKZClientSimulationData>(clientData.GetItem(i))) client->Reset();
  serverCommands.SetCapacity(0);
}

void RegisterSimulationDataClasses() {
  RegisterObjectClass<TKZClientSimulationData>();
  RegisterObjectClass<TKZSimulationData>();
  RegisterObjectClass<TKZClientCommand>();
  RegisterObjectClass<TKZClientCommandList>();
  RegisterObjectClass<TKZServerCommand>();
  RegisterObjectClass<TKZServerCommandList>();
  RegisterObjectClass<TKZClientSimulationDataList>();
}

// ---------------------------------------------------------------------------
// The simulation thread.

TKZThread::TKZThread() = default;

// Run uses owner_ and state_ up to its last lines, so the thread has to be finished before this
// object's members go.
TKZThread::~TKZThread() { StopAndWait(); }

// Each pass blocks until there is work, runs the queued batch and then looks at the stop request.
// On the way out the entity model is given up before the exit event is set, so one who waits for
// that event can claim it. The finished state is stored after the event, so a waiter may briefly
// still read the running state.
int32_t TKZThread::Run() {
  // The name is set while the state is still new, that is on the first run; the state stored below
  // keeps a later run from setting it again.
  if (state_.load(std::memory_order_acquire) == kStateNew) TEThread::SetThreadName("Simulation thread");
  g_simulationThreadId.store(plat::CurrentThreadId(), std::memory_order_release);
  // The entity model belongs to this thread while it runs; it is claimed
  // before the thread says it runs, so one who waits for that can take the
  // model over.
  ClaimSimulationThread();
  state_.store(kStateRunning, std::memory_order_release);
  while (!IsStopRequested()) {
    bool exit = false;
    owner_->RunPendingCommands(exit);
    // Calls the base version on purpose: this thread is awake already, so the wake-up in the
    // override is not needed.
    if (exit) TEThread::SetStopFlag();
  }
  ReleaseSimulationThread();
  owner_->threadExitEvent_.Set();
  state_.store(kStateFinished, std::memory_order_release);
  return 0;
}

// The flag is set before the event. The thread may be blocked in a wait without a timeout, and
// when it wakes it must find the stop request already there.
void TKZThread::SetStopFlag() {
  TEThread::SetStopFlag();
  if (owner_) owner_->rings_.GetWorkEvent().Set();
}

void TKZCore::RunPendingCommands(bool& exit) {
  // Waits outside coreLock_, so an idle simulation thread never keeps others from the core. Once
  // the batch starts, the lock is held until the ring is empty or a command asks to exit.
  rings_.WaitForCommand(-1);
  TERef data;
  {
    TECriticalSectionGuard guard(coreLock_);
    int32_t number = 0;
    // A command that asks to end the thread ends the batch: the commands
    // behind it stay queued.
    while (!exit && Succeeded(rings_.PopCommand(&number, data))) ExecuteCommand(number, data.Get(), exit);
  }
}

// ---------------------------------------------------------------------------
// Command dispatch.

int32_t TKZCore::ExecuteCommand(int32_t number, TEObject* data, bool& exit) {
  // A command whose argument is missing or of the wrong kind falls out of the switch, is logged
  // and gives -1. Where a caller may be waiting for a status or a completion, the failure is
  // reported first. The resource-pack handlers take a null argument and report it themselves.
  switch (number) {
    case kCoreCommandNewMap:
      if (TKZNewMapTCD* command = KZSimulationAsKind<TKZNewMapTCD>(data)) return NewMap(command);
      break;
    case kCoreCommandLoadMap:
      if (TKZLoadMapTCD* command = KZSimulationAsKind<TKZLoadMapTCD>(data)) return LoadMap(command);
      PostStatus(kCoreStatusMapLoadFailed);
      Complete(kCompletionMapLoaded, -1);
      break;
    case kCoreCommandCloseWorld:
      return CloseWorld();
    case kCoreCommandActivateMap:
      if (TKZActivateMapTCD* command = KZSimulationAsKind<TKZActivateMapTCD>(data)) return ActivateMap(command);
      Complete(kCompletionMapActivated, -1);
      break;
    case kCoreCommandDeactivateMap:
      return DeactivateMap();
    case kCoreCommandLoadCoreResources:
      return LoadCoreResources();
    case kCoreCommandSaveMap:
      if (TKZSaveMapTCD* command = KZSimulationAsKind<TKZSaveMapTCD>(data)) return SaveMap(command);
      PostStatus(kCoreStatusMapSaveFailed);
      Complete(kCompletionMapSaved, -1);
      break;
    case kCoreCommandRegisterMap:
      if (TKZRegisterMapTCD* command = KZSimulationAsKind<TKZRegisterMapTCD>(data)) return RegisterMap(command);
      PostStatus(kCoreStatusMapRegisterFailed);
      break;
    case kCoreCommandProcessTick:
      // The tick needs no argument: a missing one still runs the tick.
      return ProcessTick(KZSimulationAsKind<TKZProcessSimulationTCD>(data));
    case kCoreCommandStartSimulation:
      if (TKZStartSimulationTCD* command = KZSimulationAsKind<TKZStartSimulationTCD>(data)) return StartSimulation(command);
      Complete(kCompletionSimulationStarted, -1);
      break;
    case kCoreCommandRegisterResourcePack:
      return RegisterResourcePack(KZSimulationAsKind<TKZRegisterResourcePackTCD>(data));
    case kCoreCommandUnloadResourcePack:
      return UnloadResourcePack(KZSimulationAsKind<TKZUnloadResourcePackTCD>(data));
    case kCoreCommandDecompressResourcePack:
      return DecompressResourcePack(KZSimulationAsKind<TKZDecompressResourcePackTCD>(data));
    case kCoreCommandPlayersReady:
      return PlayersReady();
    case kCoreCommandDecompressResourcePackPart:
      return DecompressResourcePackPart(KZSimulationAsKind<TKZDecompressResourcePackPartTCD>(data));
    default: {
      // 0, 4, 13, 5 and every unknown number.
      if (number == kCoreCommandEndThread) exit = true;
      // The end-thread number goes on to this check as well. A stop request first marks the world,
      // and the flag then ends the thread; with the flag set, any other number that lands here
      // ends it too. Without a world a stop request does nothing.
      TKZWorld* world = GetWorld();
      if (!world) return 0;
      {
        TEHeapScopeGuard heap(&worldHeap_);
        if (number == kCoreCommandRequestStop) world->SetFlags(TKZWorld::kFlagStopRequested);
      }
      if (world->GetFlags() & TKZWorld::kFlagStopRequested) exit = true;
      return 0;
    }
  }
  DebugPrintf("Core command %d without its argument; ignored", kDebugError, number);
  return -1;
}

// ---------------------------------------------------------------------------
// World commands.

int32_t TKZCore::NewMap(TKZNewMapTCD* command) {
  SetActivity(kActivityCreatingMap);
  CloseWorld();
  TKZMap* map;
  TKZWorld* world;
  {
    // What is created in this scope belongs to the world heap. It must be released before
    // CloseWorld recreates that heap.
    TEHeapScopeGuard heap(&worldHeap_);
    TERef createdMap;
    TERef createdWorld;
    if (Failed(CreateMap(createdMap)) || !(map = createdMap.As<TKZMap>()) || Failed(CreateWorld(createdWorld)) ||
        !(world = createdWorld.As<TKZWorld>())) {
      createdMap.ReleaseRef();
      createdWorld.ReleaseRef();
      PostDebugText("Failed to create map!");
      return -1;
    }
    // From here map_ and SetWorld must keep the two objects alive: the local references end with
    // this scope, while the plain pointers are still in use.
    map_ = createdMap;
    map->SetCore(this);
    map->SetMapHeap(&worldHeap_);
    map->Create(command->size[0], command->size[1]);
    SetWorld(world);
    world->SetCore(this);
    AttachMapToWorld(map, world);
  }
  PostStatus(kCoreStatusMapCreated);
  return 0;
}

// The map learns its world last, after the world was offered the map together with the views and
// the resource manager it works with. A core in any mode but 0 attaches it as passive.
void TKZCore::AttachMapToWorld(TKZMap* map, TKZWorld* world) {
  TKZWorldAttachRecord record;
  record.passive = coreMode_ != 0 ? 1 : 0;
  record.map = map;
  record.views = simulationViews_;
  record.resources = GetResourceManager();
  if (world->AttachMap(record) < 0) DebugPrintf("The world could not take the map %s", kDebugError, map->name.CStr());
  map->SetMapWorld(world);
}

// Takes the world down from the outside in: an active map is deactivated first, which stops
// ticking, then the map, the pending tick data and the world are released. With neither map nor
// world, just the heap is recreated and the completion reported, so calling it twice does no harm
// to a waiting caller.
int32_t TKZCore::CloseWorld() {
  if (map_ || world_) {
    if (TKZMap* map = GetMap(); map && map->IsActive()) DeactivateMap();
    if (TEDictionaryManager* dictionaries = dictionaryManager_.As<TEDictionaryManager>())
      dictionaries->DropNonResidentDictionaries();
    {
      TEHeapScopeGuard heap(&worldHeap_);
      map_.ReleaseRef();
      ReleaseStatisticCollector();
    }
    SetActivity(kActivityClosingWorld);
    PostStatus(kCoreStatusWorldClosed);
    // A tick submitted but not yet run loses its data here. Its command may still be queued;
    // ProcessTick then finds no world and just marks the tick done.
    ClearTickData();
    {
      TEHeapScopeGuard heap(&worldHeap_);
      SetWorld(nullptr);
    }
    // View messages belong to the main thread: it handles those queued for
    // the world before the world goes; any other thread discards them.
    if (plat::CurrentThreadId() == mainThreadId_)
      rings_.ProcessViewMessages(&TKZCore::ViewMessageThunk, this);
    else
      rings_.ProcessViewMessages(&TKZCore::DiscardViewMessageThunk, this);
  }
  // Has to come after the map and the world are released, because their memory comes from this
  // heap.
  RecreateWorldHeap();
  Complete(kCompletionWorldClosed, 0);
  return 0;
}

// Without a map the result stays -1 and the completion carries it. On success the views are
// published before ticking is enabled, so the first tick data is accepted once there is a state to
// show.
int32_t TKZCore::ActivateMap(TKZActivateMapTCD* command) {
  SetActivity(kActivityActivatingMap);
  int32_t result = -1;
  if (TKZMap* map = GetMap()) {
    {
      TEHeapScopeGuard heap(&worldHeap_);
      for (int32_t i = 0; i < 4; ++i) map->activation[i] = command->values[i];
      result = map->Activate();
    }
    if (result < 0) {
      PostDebugText("Failed to activate map!");
    } else {
      if (TKZSharedViewManager* shared = GetSharedViewManager()) shared->FlushCommandRings();
      if (simulationViews_) {
        TEHeapScopeGuard heap(&worldHeap_);
        // The view lock covers both calls, so no one who takes it sees player views that are
        // updated but not yet published.
        TECriticalSectionGuard guard(simulationViews_->GetLock());
        simulationViews_->UpdatePlayerViews();
        simulationViews_->PublishViews();
      }
      EnableTicking();
      PostStatus(kCoreStatusMapActivated);
      TEHeapScopeGuard heap(&worldHeap_);
      map->RunPostLoadScript();
    }
  }
  // The completion folds every success to 0 while the caller gets the map's own value: a result of
  // 1 completes with 0 and returns 1, and -1 stays -1 in both.
  Complete(kCompletionMapActivated, result < 0 ? result : 0);
  return result;
}

int32_t TKZCore::DeactivateMap() {
  SetActivity(kActivityDeactivatingMap);
  TKZMap* map = GetMap();
  if (!map) return -1;
  int32_t result;
  {
    TEHeapScopeGuard heap(&worldHeap_);
    result = map->Deactivate();
  }
  // A map that refuses to deactivate keeps ticking, since ticking is stopped only after success.
  if (result < 0) {
    PostDebugText("Failed to deactivate map!");
    return result;
  }
  StopTicking();
  PostStatus(kCoreStatusMapDeactivated);
  return result;
}

int32_t TKZCore::RegisterMap(TKZRegisterMapTCD* command) {
  TKZMap* map = GetMap();
  int32_t result = -1;
  if (map) {
    TEHeapScopeGuard heap(&worldHeap_);
    // The collector must exist before the map registers. One left from an earlier registration is
    // kept until CloseWorld releases it.
    if (!GetStatisticCollector()) CreateStatisticCollector();
    result = map->Register(&command->mapProperties, &command->names, 1);
  }
  if (result < 0) {
    PostStatus(kCoreStatusMapRegisterFailed);
    return -1;
  }
  PostStatus(kCoreStatusMapRegistered);
  return 0;
}

int32_t TKZCore::StartSimulation(TKZStartSimulationTCD* command) {
  TKZWorld* world = GetWorld();
  if (!world) {
    Complete(kCompletionSimulationStarted, -1);
    return -1;
  }
  int32_t result;
  {
    TEHeapScopeGuard heap(&worldHeap_);
    // Every peer of a lock-step game starts from the same state.
    if (IsNetworkGame()) SeedRandom(0x3EEFFEED);
    result = world->SetOptions(command);
    // Publishes the views once more after the options are set, so that what they changed is
    // visible before the first tick.
    if (simulationViews_) {
      TECriticalSectionGuard guard(simulationViews_->GetLock());
      simulationViews_->UpdatePlayerViews();
      simulationViews_->PublishViews();
    }
  }
  PostStatus(kCoreStatusSimulationStarted);
  Complete(kCompletionSimulationStarted, result);
  return result;
}

// Without a world there are no players to start, and the command counts as done with no status
// posted.
int32_t TKZCore::PlayersReady() {
  TKZWorld* world = GetWorld();
  if (!world) return 0;
  TEHeapScopeGuard heap(&worldHeap_);
  world->StartPlayers();
  PostStatus(kCoreStatusPlayersReady);
  return 0;
}

int32_t TKZCore::ApplyMapSettings(void* settings) {
  SetActivity(kActivityApplyingMapSettings);
  TKZMap* map = GetMap();
  if (!map) {
    Complete(kCompletionMapSettingsApplied, -1);
    return -1;
  }
  {
    TEHeapScopeGuard heap(&worldHeap_);
    map->ApplySettings(settings);
  }
  Complete(kCompletionMapSettingsApplied, 0);
  return 0;
}

// ---------------------------------------------------------------------------
// Map files, save games and resource packs.

int32_t TKZCore::LoadMap(TKZLoadMapTCD* command) {
  // One map at a time: the caller learns of the refusal like of any failure.
  if (map_) {
    DebugPrintf("Map %s not loaded: a map is already loaded", kDebugError, command->fileName.CStr());
    PostStatus(kCoreStatusMapLoadFailed);
    Complete(kCompletionMapLoaded, -1);
    return -1;
  }
  SetActivity(kActivityLoadingMap);
  bool fileProblem = false;
  TKZMap* map = nullptr;
  TKZWorld* world = nullptr;
  {
    TEHeapScopeGuard heap(&worldHeap_);
    TERef loaded;
    TERef created;
    // The steps run left to right and stop at the first failure, so a world is created only for a
    // file that gave a real map.
    if (LoadMapFile(command->fileName.CStr(), loaded, &fileProblem) == 0 && (map = loaded.As<TKZMap>()) &&
        Succeeded(CreateWorld(created)) && (world = created.As<TKZWorld>())) {
      map_ = loaded;
      map->SetCore(this);
      map->SetMapHeap(&worldHeap_);
      map->SetFileName(command->fileName.CStr());
      SetWorld(world);
      world->SetCore(this);
      // The properties and events have to be in the world before AttachMapToWorld, which works on
      // what the world then holds.
      CopyObject(&world->GetPropertyList(), &command->mapProperties);
      // The carried events, so that the map's attachment binds them with
      // their states.
      world->GetProgressionEvents().SetCapacity(0);
      CopyObject(&world->GetProgressionEvents(), &command->progressionEvents);
      AttachMapToWorld(map, world);
      if (coreMode_ == 0) world->RunResourcePackLoadScript(&map->GetLoadScript());
    } else {
      // The map may already be set when it was the world that failed. Clearing both sends control
      // to the failure branch below; map_ was not assigned, and the loaded map goes with its local
      // reference.
      map = nullptr;
      world = nullptr;
    }
  }
  if (!map) {
    DebugPrintf("Map %s not loaded", kDebugError, command->fileName.CStr());
    // An unreadable file counts as a damaged installation only when it is not on an expansion
    // path; every other failure is an ordinary load failure.
    PostStatus(fileProblem && !IsExpansionPath(command->fileName.CStr()) ? kCoreStatusInstallFileUnreadable
                                                                         : kCoreStatusMapLoadFailed);
    Complete(kCompletionMapLoaded, -1);
    return -1;
  }

  // The packs the map needs: its own list, then those the world adds.
  TERef held;
  {
    // The results go to the main thread and may outlive this world, so they must not come from the
    // world heap.
    TEHeapScopeGuard noHeap(nullptr);
    TKZMapLoadResults* results = new TKZMapLoadResults;
    held.Adopt(results);
    const TEObjectList& items = map->GetPackItems();
    for (int32_t i = 0; i < items.GetCount(); ++i) {
      TEObject* object = items.GetItem(i);
      if (!object || !object->IsKindOf(TKZResourcePackItem::kClassId)) continue;
      auto* item = static_cast<TKZResourcePackItem*>(object);
      // File names are unique in the result: the first item with a name wins and later ones are
      // dropped with their flags.
      if (FindPackItemByFileName(item->fileName.CStr(), results->packs) >= 0) continue;
      AddPackItem(results->packs, item->packNumber, item->packName.CStr(), item->fileName.CStr(), item->firstFlag,
                  item->secondFlag);
    }
    AssignFrom(map->GetNames(), results->names);
    const TEStringList& required = world->GetRequestedPacks();
    // A pack the world asks for loses its first flag if the map lists it already, and is appended
    // otherwise. With A listed by the map with first flag 1, and A and B requested, A ends with
    // flag 0 and B is added with pack number -1 and an empty name.
    for (int32_t i = 0; i < required.GetCount(); ++i) {
      const char* name = required.GetItem(i)->CStr();
      const int32_t index = FindPackItemByFileName(name, results->packs);
      if (index >= 0)
        results->packs.GetPackItem(index)->firstFlag = 0;
      else
        AddPackItem(results->packs, -1, "", name, 0, 0);
    }
    TERef message;
    message.Adopt(new TKZCoreMessage(kCoreStatusMapLoaded, 0, 0, results));
    if (Failed(PostMessageToMainThread(static_cast<TKZCoreMessage*>(message.Get())))) {
      // The main thread would never learn of the map (a full ring, or results
      // beyond the message limit): the load fails whole rather than leave a
      // map that no one knows is loaded.
      DebugPrintf("Map %s not loaded: its results could not be posted", kDebugError, command->fileName.CStr());
      CloseWorld();
      PostStatus(kCoreStatusMapLoadFailed);
      Complete(kCompletionMapLoaded, -1);
      return -1;
    }
  }
  Complete(kCompletionMapLoaded, 0);
  return 0;
}

int32_t TKZCore::SaveMap(TKZSaveMapTCD* command) {
  TKZMap* map = GetMap();
  if (!map) {
    PostStatus(kCoreStatusMapSaveFailed);
    Complete(kCompletionMapSaved, -1);
    return -1;
  }
  SetActivity(kActivitySavingMap);
  int32_t result;
  {
    TEHeapScopeGuard heap(&worldHeap_);
    // Written beside the target and renamed over it, so a failed save keeps
    // the previous file.
    result = SaveMapFile(map, command->fileName.CStr());
    // The map takes the new file name only once the file is written, so after a failed save it
    // still names its previous file.
    if (result == 0) map->SetFileName(command->fileName.CStr());
  }
  if (result != 0) DebugPrintf("Map %s not saved", kDebugError, command->fileName.CStr());
  PostStatus(result == 0 ? kCoreStatusMapSaved : kCoreStatusMapSaveFailed);
  Complete(kCompletionMapSaved, result);
  return result;
}

// Posts no status and reports no completion; the return value is the whole outcome, and the caller
// has to pass it on.
int32_t TKZCore::SaveGame(TKZSaveGameTCD* command) {
  if (!command) return -1;
  return WriteSaveGameFile(command->rootObject.Get(), command->fileName.CStr());
}

// The image is parsed into a local reference first, so a bad image leaves the last saved game in
// place. Any nonzero result comes out negative: -3 stays -3, and 2 becomes -1.
int32_t TKZCore::ReadSavedGame(TKZFileCommand* command) {
  if (!command) return -1;
  TERef root;
  const int32_t result = ParseSaveGameImage(command->GetData(), command->GetSize(), root);
  if (result != 0) return result < 0 ? result : -1;
  savedGame_ = root;
  return 0;
}

int32_t TKZCore::ReadSaveIndex(TKZFileCommand* command) {
  if (!command) return -1;
  // A damaged index leaves the list as it was.
  return ReadSaveIndexImage(command->GetData(), command->GetSize(), GetSaveIndex());
}

int32_t TKZCore::LoadCoreResources() { return LoadCoreResourcePacks(this); }

// Without a manager or a command the failure is posted as a status too, so a main thread waiting
// for the pack is not left without an answer.
int32_t TKZCore::RegisterResourcePack(TKZRegisterResourcePackTCD* command) {
  if (TKZCResourcePackManager* packs = GetResourcePackManager(this); packs && command)
    return packs->RegisterPack(command);
  DebugPrintf("Resource pack %d not registered: no resource-pack manager", kDebugError,
              command ? command->packHandle : -1);
  PostStatus(kCoreStatusResourcePackLoadFailed);
  return -1;
}

int32_t TKZCore::UnloadResourcePack(TKZUnloadResourcePackTCD* command) {
  if (TKZCResourcePackManager* packs = GetResourcePackManager(this); packs && command)
    return packs->UnloadPack(command);
  // Nothing is loaded without a resource-pack manager: the pack is unloaded.
  TERef held;
  // The message is built by hand because it must carry the pack handle. The held reference keeps
  // it alive until posting has returned.
  TKZCoreMessage* message = new TKZCoreMessage(kCoreStatusResourcePackUnloaded, command ? command->packHandle : -1);
  held.Adopt(message);
  PostMessageToMainThread(message);
  return 0;
}

int32_t TKZCore::DecompressResourcePack(TKZDecompressResourcePackTCD* command) {
  if (TKZCResourcePackManager* packs = GetResourcePackManager(this); packs && command)
    return packs->DecompressPack(command);
  DebugPrintf("Resource pack %d not decompressed: no resource-pack manager", kDebugError,
              command ? command->packHandle : -1);
  PostStatus(kCoreStatusResourcePackDecompressFailed);
  return -1;
}

int32_t TKZCore::DecompressResourcePackPart(TKZDecompressResourcePackPartTCD* command) {
  if (TKZCResourcePackManager* packs = GetResourcePackManager(this); packs && command)
    return packs->DecompressPart(command);
  DebugPrintf("Part of resource pack %s not decompressed: no resource-pack manager", kDebugError,
              command ? command->fileName.CStr() : "");
  PostStatus(kCoreStatusResourcePackLoadFailed);
  return -1;
}

// ---------------------------------------------------------------------------
// Tick handshake.

bool TKZCore::IsTickingEnabled() {
  TECriticalSectionGuard guard(tickLock_);
  return tickingEnabled_;
}

// Becomes true with the first accepted submission after EnableTicking and false when ticking is
// enabled or stopped. Until then Update does not wait for ticks that nobody feeds.
bool TKZCore::IsTickFeedActive() {
  TECriticalSectionGuard guard(tickLock_);
  return tickFeedActive_;
}

bool TKZCore::IsTickInFlight() {
  TECriticalSectionGuard guard(tickLock_);
  return tickInFlight_;
}

// Stays true from the submission to the end of the tick, not just until the simulation takes the
// data, so there is at most one tick at a time.
bool TKZCore::IsTickDataPending() {
  TECriticalSectionGuard guard(tickLock_);
  return tickDataPending_;
}

int64_t TKZCore::GetLastTickDuration() {
  TECriticalSectionGuard guard(tickLock_);
  return lastTickDuration_;
}

// While held, Update begins no tick and gives up a wait in progress. Data can still be submitted.
void TKZCore::SetTickHold(bool hold) {
  TECriticalSectionGuard guard(tickLock_);
  tickHold_ = hold;
}

bool TKZCore::IsTickHeld() {
  TECriticalSectionGuard guard(tickLock_);
  return tickHold_;
}

// The answer may be out of date as soon as the lock is left, which is why SubmitTickData tests the
// same conditions again.
bool TKZCore::AcceptsTickData() {
  TECriticalSectionGuard guard(tickLock_);
  return worldExists_.load(std::memory_order_acquire) && tickingEnabled_ && !tickDataPending_;
}

// Stores a clone, so the submitter may change or reuse its object at once. With several cores the
// tick is begun later by Update; with a single core it is begun here and waited for, and -1 can
// then also mean that the accepted tick was not done in time.
int32_t TKZCore::SubmitTickData(TKZSimulationData* data) {
  if (!data) return -1;
  {
    TECriticalSectionGuard guard(tickLock_);
    if (!worldExists_.load(std::memory_order_acquire) || !tickingEnabled_ || tickDataPending_) return -1;
    {
      // The data lock is taken inside the tick lock, as in BeginTick and ClearTickData. Taking
      // them in the opposite order elsewhere could deadlock.
      TECriticalSectionGuard dataGuard(tickDataLock_);
      TERef clone;
      if (Failed(CloneObject(data, clone)) || !clone) return -1;
      tickData_ = clone;
    }
    tickDataPending_ = true;
    tickDataReady_.Set();
    tickFeedActive_ = true;
  }
  if (!IsMultiCore() && !BeginTick()) return -1;
  return 0;
}

void TKZCore::MarkTickDone() {
  // A single-core submitter may see the count and return before the event is
  // set. Under the tick lock the set lands before the next tick's start
  // resets the event, so it never releases that tick's submitter early.
  TECriticalSectionGuard guard(tickLock_);
  ticksFinished_.fetch_add(1, std::memory_order_acq_rel);
  tickDone_.Set();
}

// Posts the tick command and, on a single core, waits for the tick to run. The wait is outside
// tickLock_, because MarkTickDone needs that lock to release it.
bool TKZCore::BeginTick() {
  uint64_t tick;
  {
    TECriticalSectionGuard guard(tickLock_);
    // Both marks are cleared before the command is posted; a mark left from the last tick would
    // let the first side to finish end this one alone.
    simulationMeasured_ = false;
    mainMeasured_ = false;
    tickDone_.Reset();
    tickInFlight_ = true;
    TERef command;
    command.Adopt(new TKZProcessSimulationTCD);
    if (Failed(rings_.PostCommand(kCoreCommandProcessTick, command.Get()))) {
      // The tick will not run: drop its data so that the feed submits anew.
      tickInFlight_ = false;
      tickDataPending_ = false;
      tickDataReady_.Reset();
      {
        TECriticalSectionGuard dataGuard(tickDataLock_);
        tickData_.ReleaseRef();
      }
      GetTickEndedEvent().Set();
      return false;
    }
    // The number is taken under the same lock that MarkTickDone needs, so even a tick that runs at
    // once is counted as finished only after it has its number.
    tick = ++ticksBegun_;
    tickDataReady_.Reset();
  }
  if (IsMultiCore()) return true;
  // The main thread may end the tick (and reset tick-done) before this thread
  // wakes: the count tells that it has run.
  const int32_t timeout = tickWaitTimeoutMs_.load(std::memory_order_acquire);
  constexpr int32_t kSliceMs = 5;
  // Waits in 5 ms slices and checks the count after each. A timeout of 12 gives three slices, up
  // to 15 ms; for tick 7 a finished count of 7 or more ends the wait even if the event was reset
  // again.
  for (int32_t waited = 0; waited < timeout; waited += kSliceMs)
    if (tickDone_.Wait(kSliceMs) || ticksFinished_.load(std::memory_order_acquire) >= tick) return true;
  DebugPrintf("Tick not done within %d ms", kDebugError, timeout);
  return false;
}

// The data can be taken once: the stored object is dropped even when cloning fails, and a second
// call returns -1.
int32_t TKZCore::TakeTickData(TERef& out) {
  TECriticalSectionGuard guard(tickDataLock_);
  if (!tickData_) return -1;
  const HRESULT result = CloneObject(tickData_.Get(), out);
  tickData_.ReleaseRef();
  return Succeeded(result) && out ? 0 : -1;
}

// Forgets the submitted tick but leaves ticking enabled and the feed active, so the next
// submission is accepted if the world is still there.
void TKZCore::ClearTickData() {
  TECriticalSectionGuard guard(tickLock_);
  {
    TECriticalSectionGuard dataGuard(tickDataLock_);
    tickData_.ReleaseRef();
  }
  tickDataPending_ = false;
  tickInFlight_ = false;
  tickDataReady_.Reset();
  tickDone_.Reset();
}

int32_t TKZCore::ProcessTick(TKZProcessSimulationTCD*) {
  uint32_t expected = 0;
  // Succeeds only while the id is 0, so the first thread to run a tick is recorded and later ticks
  // leave it unchanged.
  g_tickThreadId.compare_exchange_strong(expected, plat::CurrentThreadId(), std::memory_order_acq_rel);
  TKZWorld* world = GetWorld();
  if (!world) {
    // No world (closed since the submission): the tick ends here, and a
    // single-core submitter waiting for it is released.
    MarkTickDone();
    return 0;
  }
  SetActivity(kActivityProcessingTick);
  TERef held;
  TKZSimulationData* data = TakeTickData(held) < 0 ? nullptr : held.As<TKZSimulationData>();
  if (!data) {
    ClearTickData();
    MarkTickDone();
    return 0;
  }
  tickStart_ = Now();
  data->tickStamp = tickStart_;
  // A seed of 0 or less leaves the random sequence running on from the previous tick.
  if (data->randomSeed > 0) SeedRandom(static_cast<uint32_t>(data->randomSeed) & 0x7FFFFFFFu);
  // A tick without the world step still goes through FinishTick, so the handshake and the time
  // measurement complete as usual.
  if (data->runWorldStep) {
    TEHeapScopeGuard heap(&worldHeap_);
    world->RunWorldTick(data);
    // The number is thrown away, but drawing it moves the generator on. Removing the call would
    // shift the random sequence of later ticks that bring no seed.
    RandomInt();
  }
  FinishTick();
  return 0;
}

// With several cores, whichever of the simulation and the main thread finishes measuring last ends
// the tick. With a single core this side just records its time, and EndMainMeasure ends the tick.
void TKZCore::FinishTick() {
  if (!IsMultiCore()) {
    // The submitter returns as soon as the tick is marked done and the main
    // side may end the tick at once: the simulation time is taken first.
    {
      TECriticalSectionGuard guard(tickLock_);
      if (tickingEnabled_) simulationDuration_ = Now() - tickStart_;
    }
    SignalFrameSync();
    MarkTickDone();
    return;
  }
  SignalFrameSync();
  MarkTickDone();
  bool end = false;
  {
    TECriticalSectionGuard guard(tickLock_);
    // Ticking was stopped while the tick ran. StopTicking has already cleared the flags, so there
    // is nothing left to end.
    if (!tickingEnabled_) return;
    simulationDuration_ = Now() - tickStart_;
    simulationMeasured_ = true;
    end = mainMeasured_;
  }
  // Decided under the lock but called outside it, since EndTick takes the lock itself.
  if (end) EndTick();
}

void TKZCore::EndTick() {
  int64_t duration;
  {
    TECriticalSectionGuard guard(tickLock_);
    tickDataPending_ = false;
    tickInFlight_ = false;
    // With several cores the two shares run side by side and the longer one counts; on a single
    // core they run in turn and add up. Shares of 12000 and 9000 microseconds give 12000 in the
    // first case and 21000 in the second.
    if (IsMultiCore())
      duration = simulationDuration_ > mainDuration_ ? simulationDuration_ : mainDuration_;
    else
      duration = simulationDuration_ + mainDuration_;
    lastTickDuration_ = duration;
    // The log line uses the low 32 bits, in microseconds: 16000 prints as 0.016 sec. The full
    // 64-bit value goes to lastTickDuration_ and the property store.
    const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(duration)));
    DebugChannelPrintf("Scene tick", "Scene tick time: %.3f sec", kDebugInfo, static_cast<double>(low) * 0.000001);
    tickDone_.Reset();
  }
  GetEnginePropertyStore()->Set64(static_cast<uint64_t>(duration), TKZPropertyStore::KeyOf("LastTickDuration"));
  // Set after the pending flag is cleared, so a feed woken by it finds that new data is accepted.
  GetTickEndedEvent().Set();
}

// Starts with the feed inactive and both events reset, so signals from an earlier map cannot start
// or finish a tick of this one.
void TKZCore::EnableTicking() {
  TECriticalSectionGuard guard(tickLock_);
  tickingEnabled_ = true;
  tickFeedActive_ = false;
  tickDataReady_.Reset();
  tickDone_.Reset();
}

// The network thread is told first and outside the lock. Clearing the feed flag also ends a wait
// in WaitForTickEvent at its next slice.
void TKZCore::StopTicking() {
  GetEnginePropertyStore()->SetBoolByName("AllPlayersReady", false);
  PostNetworkThreadCommand(kNetworkCommandStopTicking, nullptr, 0);
  TECriticalSectionGuard guard(tickLock_);
  tickFeedActive_ = false;
  tickingEnabled_ = false;
  tickDone_.Reset();
  tickDataReady_.Reset();
  tickDataPending_ = false;
  tickInFlight_ = false;
}

// Lets the main share end before the next Update, which would otherwise end it at its start. False
// means that no measurement was running.
bool TKZCore::EndFrameShareOfTick() {
  if (!mainMeasuring_) return false;
  EndMainMeasure();
  return true;
}

void TKZCore::BeginMainMeasure() {
  mainMeasureStart_ = Now();
  mainMeasuring_ = true;
}

void TKZCore::EndMainMeasure() {
  mainMeasuring_ = false;
  bool end;
  {
    TECriticalSectionGuard guard(tickLock_);
    // After a stop the measured time is dropped and no tick is ended, as in FinishTick.
    if (!tickingEnabled_) return;
    mainDuration_ = Now() - mainMeasureStart_;
    if (IsMultiCore()) {
      mainMeasured_ = true;
      end = simulationMeasured_;
    } else {
      // On a single core FinishTick leaves the ending to the main thread, so its share always
      // closes the tick.
      end = true;
    }
  }
  if (end) EndTick();
}

// Waits in 10 ms slices so that a stop or a hold is noticed soon. At least one slice is waited: a
// timeout of 25 gives three, up to 30 ms, and 0 gives one.
bool TKZCore::WaitForTickEvent(TEThreadEvent& event, const char* what) {
  const int32_t timeout = tickWaitTimeoutMs_.load(std::memory_order_acquire);
  constexpr int32_t kSliceMs = 10;
  for (int32_t waited = 0;; waited += kSliceMs) {
    if (event.Wait(kSliceMs)) return true;
    {
      TECriticalSectionGuard guard(tickLock_);
      if (!tickFeedActive_ || tickHold_) return false;  // ticking stopped meanwhile
    }
    if (waited + kSliceMs >= timeout) break;
  }
  DebugPrintf("Update: no %s within %d ms", kDebugError, what, timeout);
  return false;
}

void TKZCore::UpdateViews() {
  TEHeapScopeGuard heap(nullptr);
  // The event is down during the hand-off, so one who waits for it goes on only when the views
  // have been handed over completely.
  viewUpdateEvent_.Reset();
  if (applicationViews_) applicationViews_->HandOff();
  viewUpdateEvent_.Set();
}

// One frame of the main thread: it closes the last tick's main share, handles messages, starts or
// joins a tick, hands over the views, updates the active clients and takes in finished file
// commands.
void TKZCore::Update(const TKZFrameRecord& frame) {
  if (mainMeasuring_) EndMainMeasure();
  rings_.ProcessViewMessages(&TKZCore::ViewMessageThunk, this);
  // A suspended update has still handled the view messages. Everything after this line waits,
  // including the main-thread messages and the completed file commands.
  if (updateSuspend_.load(std::memory_order_acquire) != 0) return;
  rings_.ProcessMainThreadMessages();

  const float speed = worldExists_.load(std::memory_order_acquire) ? GetNetworkGameSpeed() : 1.0f;
  const int64_t scaled = ScaleFrameDuration(frame.duration, speed);
  simulatedTime_ += scaled;

  bool feed;
  {
    TECriticalSectionGuard guard(tickLock_);
    feed = tickFeedActive_ && !tickHold_;
  }
  // A frame shows the ticks that ended before it. The views go over before
  // the frame starts its tick: a main thread held up after the start (a
  // loaded machine preempting it) could otherwise see that tick end and show
  // part of it a frame early. In the blocking mode the hand-off still follows
  // the wait, so that a tick ending during the wait is shown by this frame.
  bool viewsHandedOff = false;
  const auto handOffAndBeginTick = [&] {
    UpdateViews();
    viewsHandedOff = true;
    if (BeginTick()) BeginMainMeasure();
  };
  // Mode 0 waits for the tick up to the timeout, while the other modes look once and go on. With
  // several cores Update begins the tick itself; on a single core the submitter has done so, and
  // only the measurement starts here.
  if (coreMode_ == 0) {
    // Blocking: the frame waits for its tick.
    if (feed && IsMultiCore()) {
      if (WaitForTickEvent(tickDataReady_, "tick data")) {
        ClearFrameSyncFlag();
        handOffAndBeginTick();
      } else {
        ClearFrameSyncFlag();
      }
    } else if (feed) {
      if (WaitForTickEvent(tickDone_, "finished tick")) BeginMainMeasure();
    } else {
      ClearFrameSyncFlag();
    }
  } else {
    ClearFrameSyncFlag();
    if (feed && IsMultiCore()) {
      if (tickDataReady_.IsSignalled()) handOffAndBeginTick();
    } else if (feed && IsTickInFlight()) {
      BeginMainMeasure();
    }
  }

  // Covers the frames that began no tick here, so the views are handed over exactly once in every
  // frame that gets this far.
  if (!viewsHandedOff) UpdateViews();

  TKZClientFrameRecord record;
  record.simulatedTime = simulatedTime_;
  record.frameDuration = scaled;
  for (int32_t i = 0; i < clients_.GetCount(); ++i) {
    // The reference keeps the client alive through its own update, even if that update removes it
    // from the list.
    TERef client(GetClient(i));
    TKZClient* c = client.As<TKZClient>();
    if (c && c->IsActive()) c->Update(record);
  }

  fileThread_.ProcessCompletedCommands();
}
