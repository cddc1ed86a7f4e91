/*
 * Builds, runs and takes down the simulation of one map. AttachMap must come first: it ties the
 * map, resources and views to the managers and gives the script queues their gates. Activate then
 * opens the managers and drains the scripts that entities raised meanwhile, and Deactivate closes
 * them again. Between the two, RunWorldTick caps the step, moves view centres, executes client and
 * server commands and calls the tick hook; SimulateTick then advances time, entities, timers and
 * jobs and publishes the views. The atomic flags tie these parts together, since the queue gates
 * read them, so the order in which flags are set and cleared decides which scripts run.
 */
#include "kz/World/KZWorld.h"

#include "kz/Grid/KZMoveSearch.h"
#include "kz/Grid/KZMoveSystem.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "base/Math/ERandom.h"
#include "base/Memory/EHeap.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/Script/KZScript.h"
#include "kz/Network/KZNetSharedObject.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZProgressionResource.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorldTickHook.h"
#include "kz/World/KZResourceScript.h"

namespace {

// Stands for "no override" in focusOverride. UpdateFocusPositions compares x alone, so an override
// with a finite x counts whatever y and z hold.
constexpr float kKZWorldInfinity = std::numeric_limits<float>::infinity();

// The world's entries of the entity model's hook record.
int64_t WorldTime(const TKZWorld* world) { return world->GetCurrentTime(); }

// Gives null while the world has no map, which also happens after ForgetMap, so callers must
// expect a failed lookup.
TKZEntity* WorldLayerEntity(const TKZWorld* world, int32_t id) {
  const TKZMap* map = world->GetMap();
  return map ? map->FindEntityInLayers(id) : nullptr;
}

bool CoreEditingMode() {
  const TKZCore* core = GetCore();
  return core && core->GetCoreMode() != 0;
}

bool WorldDispatch(TKZWorld* world, TKZScriptDispatcher dispatcher, TKZEntity* entity, TKZScriptData* script) {
  return world->RaiseResourceScript(dispatcher, entity, script);
}

// Installs the world's entries where the record has none, keeping the others
// (the views', and any a test installed).
void InstallWorldHooks() {
  // Each world constructor comes through here. Once all four entries are filled, later worlds
  // leave the record alone. Otherwise the copy starts from the present record, so that entries
  // this function does not know about survive the SetWorldClockHooks call.
  const TKZWorldClockHooks& present = GetWorldClockHooks();
  if (present.currentTime && present.findLayerEntity && present.editingMode && present.dispatchEntityScript) return;
  TKZWorldClockHooks hooks = present;
  if (!hooks.currentTime) hooks.currentTime = &WorldTime;
  if (!hooks.findLayerEntity) hooks.findLayerEntity = &WorldLayerEntity;
  if (!hooks.editingMode) hooks.editingMode = &CoreEditingMode;
  if (!hooks.dispatchEntityScript) hooks.dispatchEntityScript = &WorldDispatch;
  SetWorldClockHooks(&hooks);
}

// The gates of the resource-script queues.
bool WhileActivating(const TKZWorld* world) { return (world->GetFlags() & TKZWorld::kFlagActivating) != 0; }
// The active flag stays set during deactivation, so it is not enough by itself. Without the second
// test, entities closed by OnDeactivate could still raise creation and destruction scripts.
bool WhileActiveAndStaying(const TKZWorld* world) {
  const uint32_t flags = world->GetFlags();
  return (flags & TKZWorld::kFlagActive) && !(flags & TKZWorld::kFlagDeactivating);
}

std::atomic<TKZWorldTickHook> g_tickHook{nullptr};
std::atomic<void*> g_tickHookContext{nullptr};

}  // namespace

void SetWorldTickHook(TKZWorldTickHook hook, void* context) {
  // The new hook is stored last, after its context. A tick that loads the new hook pointer with
  // acquire order therefore also sees the context stored before it.
  g_tickHook.store(nullptr, std::memory_order_release);
  g_tickHookContext.store(context, std::memory_order_release);
  g_tickHook.store(hook, std::memory_order_release);
}

TKZWorldTickHook GetWorldTickHook(void** context) {
  if (context) *context = g_tickHookContext.load(std::memory_order_acquire);
  return g_tickHook.load(std::memory_order_acquire);
}

// ---------------------------------------------------------------------------
// Resource-script queue.

void TKZResourceScriptQueue::Reset(TKZWorld* world, Gate gate) {
  Clear();
  world_ = world;
  gate_ = gate;
}

void TKZResourceScriptQueue::Clear() {
  pairs_.clear();
  first_ = 0;
}

bool TKZResourceScriptQueue::Raise(TKZEntity* entity, TKZScriptData* script) {
  // A positive runCount lets the data through even when HasScript says no; both must be lacking
  // for it to count as empty.
  if (!script || (!script->HasScript() && script->runCount <= 0)) return false;
  if (world_ && world_->IsPassive()) return false;
  // The gate is asked when the script is raised, not when it is drained. A queued script therefore
  // still runs if the flags change before the drain. A gate without a world refuses everything.
  if (gate_ && (!world_ || !gate_(world_))) return false;
  if (defer_) {
    // The entity is held by a counted reference until the drain, but the script is a bare pointer,
    // so the resource that contains it has to outlive the queue entry.
    pairs_.push_back(Pair{TERef(entity), script});
    return true;
  }
  Run(entity, script);
  return true;
}

void TKZResourceScriptQueue::RaiseAll(TKZEntity* entity, const TKZResourceScriptLinkList& links) {
  for (int32_t i = 0; i < links.GetCount(); ++i) {
    TEObject* item = links.GetItem(i);
    // Items that are not script links are skipped, as are links whose resource is missing or of
    // another class; the rest of the list is still raised.
    if (!item || !item->IsKindOf(TKZResourceScriptLink::kClassId)) continue;
    if (auto* script = static_cast<TKZResourceScriptLink*>(item)->script.As<TKZResourceScript>())
      Raise(entity, &script->data);
  }
}

void TKZResourceScriptQueue::Run(TKZEntity* entity, TKZScriptData* script) {
  TKZScriptManager* manager = world_ ? world_->GetScriptManager() : nullptr;
  // Without a manager the script is dropped quietly, and Raise still reports true. The answer byte
  // is required by the call but not used.
  if (!manager) return;
  const TKZScriptOrigin origin{TKZScriptOrigin::kResource, "OnActivate/OnDeactivate Resource script", {0, 0}};
  uint8_t answer = 0;
  manager->ExecuteScript(entity, script, &answer, entity, &origin);
}

void TKZResourceScriptQueue::Drain() {
  // The size is read again on each turn because a running script may append. With A and B queued
  // and A raising C, first_ goes 1, 2, 3 and all three run. The pair is copied rather than
  // referenced, since an append can reallocate the vector.
  while (first_ < pairs_.size()) {
    // Taken out before it runs: scripts it raises are appended behind it.
    const Pair pair = pairs_[first_++];
    Run(static_cast<TKZEntity*>(pair.entity.Get()), pair.script);
  }
  // Consumed pairs stay in the vector until this point, still holding their entity references.
  // Clearing releases them and puts first_ back to 0.
  Clear();
}


// ---------------------------------------------------------------------------
// World: construction, attach.

TKZWorld::TKZWorld() : focusOverride{kKZWorldInfinity, kKZWorldInfinity, kKZWorldInfinity}, creationHeap_(GetThreadHeap()) {
  // These managers know their world from construction on. The layer states get theirs in
  // AttachProgressionEvents and the user data in OnActivate, and both lose it again on the way
  // out.
  progressionEvents_.SetWorld(this);
  terrain_.SetWorld(this);
  nodeManager_.SetWorld(this);
  timerManager_.SetWorld(this);
  dynamicWalkPlanes_.SetWorld(this);
  InstallWorldHooks();
}

TKZWorld::~TKZWorld() {
  // Virtual calls made in a destructor stop at this class, so an override of OnDeactivate in a
  // derived world does not run from here. A derived world that needs its own version must be
  // deactivated before its destructor ends.
  if (IsActive()) OnDeactivate();
  ClearFlags(kFlagActive | kFlagActivating | kFlagDeactivating);
  // Entities that go with the members below raise nothing more.
  tearingDown_ = true;
  // The entities leave the world while the walk planes and lists they leave
  // are still there.
  entityManager_.Close();
  // Only a map that took this world (SetMapWorld) knows it; it is alive
  // until it detaches or forgets.
  if (map_ && mapLinked_) map_->ForgetWorld();
  map_ = nullptr;
  debugRenderEntity_.ReleaseRef();
}

void TKZWorld::NotifyEntitiesInSphere(const TRESphere* sphere) {
  if (!sphere) return;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = kNotifySphere;
  entityManager_.GetEntityOctree().NotifySphere(*sphere, &message);
}

void TKZWorld::NotifyEntitiesInSphere(const TRESphere* sphere, TENotifyMessage* message) {
  if (!sphere || !message) return;
  entityManager_.GetEntityOctree().NotifySphere(*sphere, message);
}

void TKZWorld::AddPlacedEntity(TKZEntity* entity) {
  // An entity is listed at most once, so adding it again has no effect and a single removal is
  // enough.
  if (entity && placedEntities_.IndexOf(entity) < 0) placedEntities_.Add(entity);
}

void TKZWorld::RemovePlacedEntity(TKZEntity* entity) {
  const int32_t index = placedEntities_.IndexOf(entity);
  if (index >= 0) placedEntities_.RemoveAt(index);
}

TKZScriptManager* TKZWorld::GetScriptManager() const { return scriptManager_.As<TKZScriptManager>(); }

int64_t TKZWorld::GetMaxTickDuration() { return kMaxTickDuration; }

TKZResourcePack* TKZWorld::GetGameObject() const { return resources_ ? resources_->GetSystemPack() : nullptr; }

HRESULT TKZWorld::CreateScriptManager(TERef& out) {
  TECreateObject<TKZWorldScriptManager>(out);
  return S_OK;
}

int32_t TKZWorld::AttachMap(const TKZWorldAttachRecord& record) {
  if (!record.map) return -1;
  map_ = record.map;
  resources_ = record.resources;
  // The passive bit is only ever added here. It has to be set before the terrain check below,
  // which reads it through IsPassive.
  if (record.passive) SetFlags(kFlagPassive);
  CreateScriptManager(scriptManager_);
  if (TKZScriptManager* manager = GetScriptManager()) {
    manager->SetOwner(this);
    manager->SetScriptTable(&map_->GetScripts());
  }
  views_ = record.views;
  entityManager_.SetViewManager(record.views);
  mapWidth_ = map_->GetWidth();
  mapDepth_ = map_->GetDepth();
  // The octree spans the whole map on the ground and a fixed 512 units of height. A map of 256 by
  // 128 gets a box from (0, 0, 0) to (256, 512, 128).
  const int32_t result = entityManager_.ConfigureEntityOctree(
      TEVector3{0.0f, 0.0f, 0.0f}, TEVector3{static_cast<float>(mapWidth_), 512.0f, static_cast<float>(mapDepth_)});
  if (result < 0) return result;
  // Terrain data that is not ready is created anew with a height of 18 before it is bound. A
  // passive world binds whatever the map has.
  if (!map_->terrainReady && !IsPassive()) {
    TKZTerrainCreateRecord rebuild;
    rebuild.height = 18.0f;
    map_->GetTerrainData().Create(rebuild);
  }
  terrain_.Bind(&map_->GetTerrainData());
  nodeManager_.SetTerrain(&terrain_);
  // The move system over the map's nodes, the stores over its fields, the
  // terrain links once loaded.
  nodeManager_.GetMoveSystem()->BeginLoading();
  // The grid has two nodes per map unit, and Init takes the node counts divided by 8. A map 256
  // wide gives 512 nodes and 64 for Init; the shift rounds down, so a width of 130 gives 260 nodes
  // and 32.
  nodeManager_.SetNodeSize(2 * mapWidth_, 2 * mapDepth_);
  nodeManager_.Init((2 * mapWidth_) >> 3, (2 * mapDepth_) >> 3);
  nodeManager_.UpdateAllTerrainLinks();
  nodeManager_.GetMoveSystem()->EndLoading();
  // Simulation-start scripts pass only during activation; creation and destruction scripts pass
  // only while the world is active and not deactivating. Reset also empties the queues, so
  // anything left from an earlier attach is gone.
  activationQueue_.Reset(this, &WhileActivating);
  postActivationQueue_.Reset(this, &WhileActiveAndStaying);
  deactivationQueue_.Reset(this, &WhileActiveAndStaying);
  return 0;
}

int32_t TKZWorld::SetOptions(TKZStartSimulationTCD* command) {
  if (command && command->startByte) SetFlags(kFlagOptions);
  return 0;
}

void TKZWorld::AttachProgressionEvents(TKZMap* map) {
  // Marks that the map refers back to this world. The destructor calls ForgetWorld only when this
  // is set, and DetachProgressionEvents and ForgetMap clear it.
  if (map && map == map_) mapLinked_ = true;
  TKZProgressionResourceData* data = resources_ ? resources_->GetProgressionData() : nullptr;
  progressionEvents_.ActivateGroups(data);
  // Without a map the group id passed is -1.
  progressionEvents_.AddActiveGroup(map ? map->progressionEventId : -1);
  progressionEvents_.RebuildActiveList();
  progressionEvents_.SetResourceData(data);
  progressionEvents_.SyncEvents();
  progressionEvents_.RebuildActiveList();
  // The layer states receive their world before the events are attached, and
  // DetachProgressionEvents takes it away before detaching them.
  layerStates_.SetWorld(this);
  progressionEvents_.AttachEvents();
}

void TKZWorld::DetachProgressionEvents(TKZMap* map) {
  if (map && map == map_) mapLinked_ = false;
  layerStates_.SetWorld(nullptr);
  layerStates_.Reset();
  progressionEvents_.DetachEvents();
}

int32_t TKZWorld::RunResourcePackLoadScript(TKZScriptData* script) {
  TKZScriptManager* manager = GetScriptManager();
  if (!manager) return -1;
  // Lets IsRunningPackScript answer true while the scripts below execute. It is set after the
  // manager check, so the early return cannot leave it on.
  runningPackScript_ = 1;
  manager->Open();
  // The progression events' load scripts run ahead of the map's own, inside the same Open and
  // Close, so the map's script sees what they changed.
  progressionEvents_.RunLoadResourcePackScripts();
  const TKZScriptOrigin origin{TKZScriptOrigin::kMap, "[ResourcePackLoad]", {0, 0}};
  uint8_t answer = 0;
  const int32_t result = manager->ExecuteScript(nullptr, script, &answer, nullptr, &origin);
  manager->Close();
  runningPackScript_ = 0;
  return result;
}

// ---------------------------------------------------------------------------
// Activation.

int32_t TKZWorld::Activate() {
  if (IsActive()) return -1;
  // Must precede OnActivate: the activation queue's gate tests this bit, and start scripts raised
  // by opening entities would be lost without it.
  SetFlags(kFlagActivating);
  BeginActivation();
  const int32_t result = OnActivate();
  // Set before the drain, because start scripts run there may create entities, and the
  // post-activation gate refuses their creation scripts until the world is active. Creation
  // scripts raised earlier, inside OnActivate, are refused for the same reason.
  SetFlags(kFlagActive);
  EndActivation();
  // Cleared after the drain, so start scripts raised by a start script still pass the gate and
  // join the same drain.
  ClearFlags(kFlagActivating);
  return result;
}

int32_t TKZWorld::Deactivate() {
  if (!IsActive()) return -1;
  // Closes the gate of the creation and destruction queues before any entity is taken down, while
  // IsActive stays true until the end of the shutdown.
  SetFlags(kFlagDeactivating);
  BeginDeactivation();
  const int32_t result = OnDeactivate();
  EndDeactivation();
  ClearFlags(kFlagActive | kFlagDeactivating);
  return result;
}

void TKZWorld::BeginActivation() {
  activationQueue_.SetDefer(true);
  postActivationQueue_.SetDefer(true);
}

void TKZWorld::EndActivation() {
  // All start scripts finish before the first creation script. Deferring is switched off only
  // after both drains, so a script raised by a running one waits its turn instead of running
  // nested inside it.
  activationQueue_.Drain();
  postActivationQueue_.Drain();
  activationQueue_.SetDefer(false);
  postActivationQueue_.SetDefer(false);
}

void TKZWorld::BeginDeactivation() { activationQueue_.SetDefer(true); }

void TKZWorld::EndDeactivation() { activationQueue_.SetDefer(false); }

TKZEntity* TKZWorld::CreateRootEntity(uint32_t classId, TERef& out) {
  out.ReleaseRef();
  if (Failed(CreateObjectByClassId(classId, out))) return nullptr;
  TKZEntity* entity = out.As<TKZEntity>();
  // An object of the class id that is not an entity is released again, so on failure the caller
  // finds an empty reference in addition to null.
  if (!entity) {
    out.ReleaseRef();
    return nullptr;
  }
  entityManager_.GetRoot().AddEntity(entity);
  return entity;
}

int32_t TKZWorld::OnActivate() {
  // The seed is fixed, so each activation starts from the same random sequence.
  SeedRandom(0x12345678u);
  if (TKZScriptManager* manager = GetScriptManager()) manager->Open();
  layerStates_.SetOpen(true);
  userData_.SetWorld(this);
  nodeManager_.SetFieldsBuilt(true);
  entityManager_.Open(this);
  // The pointer is not stored from here; it arrives through SetSceneDispatcher. A dispatcher
  // already registered is kept and no second one is made.
  if (!sceneDispatcher_) {
    TERef dispatcher;  // the root holds it; the world keeps no reference
    CreateRootEntity(kSceneDispatcherClassId, dispatcher);
  }
  // A passive world leaves its timers stopped.
  timerManager_.SetRunning(!IsPassive());
  GetNetSharedObject().SetEntityManager(&entityManager_);
  dynamicWalkPlanes_.ApplyPendingPlacements();
  CreateGoalGraphManager();
  CreateRootEntity(kDebugRenderEntityClassId, debugRenderEntity_);
  return 0;
}

int32_t TKZWorld::OnDeactivate() {
  // The world's own reference goes first, so it does not keep the debug entity alive past the
  // closing of the entity manager below.
  debugRenderEntity_.ReleaseRef();
  layerStates_.SetOpen(false);
  timerManager_.SetRunning(false);
  if (TKZScriptManager* manager = GetScriptManager()) manager->Close();
  entityManager_.Close();
  ResetWaypointLinker();
  // The shared object keeps no manager of a world that is not active.
  GetNetSharedObject().ForgetEntityManager(&entityManager_);
  nodeManager_.SetFieldsBuilt(false);
  if (TKZGoalGraphManager* goals = GetGoalGraphManager()) goals->Stop();
  if (TKZStatisticCollector* statistics = GetStatisticCollector()) statistics->ResetCounters();
  userData_.SetWorld(nullptr);
  return 0;
}

void TKZWorld::CreateGoalGraphManager() {
  TERef made;
  if (Failed(CreateObjectByClassId(TKZGoalGraphManager::kClassId, made))) return;
  // Replaces any manager from an earlier activation, which OnDeactivate stops but does not
  // release. If creation fails, the previous reference stays as it was.
  goalGraphManager_ = made;
  if (TKZGoalGraphManager* goals = GetGoalGraphManager())
    goals->Start(map_ ? &map_->GetGoalGraph() : nullptr, this, TKZGoalCollectionHooks{});
}

bool TKZWorld::RaiseResourceScript(TKZScriptDispatcher dispatcher, TKZEntity* entity, TKZScriptData* script) {
  // Entities destroyed along with the world's members can still call in here, when the queues and
  // the script manager may already be gone.
  if (tearingDown_) return false;
  switch (dispatcher) {
    case kDispatchSimulationStart:
      return activationQueue_.Raise(entity, script);
    case kDispatchCreation:
      return postActivationQueue_.Raise(entity, script);
    case kDispatchDestruction:
      return deactivationQueue_.Raise(entity, script);
  }
  return false;
}

void TKZWorld::ForgetMap(const TKZMap* map) {
  // A map other than the attached one is ignored. The width and depth are kept, so ClampToMap goes
  // on working with the old bounds.
  if (!map || map != map_) return;
  map_ = nullptr;
  mapLinked_ = false;
  terrain_.Bind(nullptr);
  nodeManager_.SetTerrain(nullptr);
  if (TKZScriptManager* manager = GetScriptManager()) manager->SetScriptTable(nullptr);
}

void TKZWorld::OnEntityLeavingWorld(TKZEntity* entity) {
  // Members are destroyed in reverse order of declaration, so clientControlObjects_ goes before
  // entityManager_. An entity dying with the entity manager must not walk that list, which is what
  // the tearingDown_ test prevents.
  if (tearingDown_ || !entity) return;
  for (int32_t i = 0; i < clientControlObjects_.GetCount(); ++i) {
    TKZClientControlObject* object = clientControlObjects_.GetObject(i);
    if (object && object->playerControl) object->playerControl->RemoveWaitingEntity(entity);
  }
}

// ---------------------------------------------------------------------------
// The tick.

int32_t TKZWorld::RunWorldTick(TKZSimulationData* data) {
  if (!data) return -1;
  int64_t duration = data->tickDuration;
  const int64_t maximum = GetMaxTickDuration();
  // A step of 100,000 microseconds is cut to 66,666 and the rest is not made up later, so
  // simulated time falls behind instead of jumping. A maximum of -1 switches the cap off.
  if (maximum != -1 && duration > maximum) duration = maximum;
  // Only computed here; currentTime_ moves in SimulateTick. Commands and the tick hook therefore
  // still see the previous time, although tickCount_, tickStamp_ and tickDuration_ are already
  // those of the new tick.
  const int64_t newTime = currentTime_ + duration;
  // The count starts at -1, so the first tick is number 0.
  ++tickCount_;
  tickStamp_ = data->tickStamp;
  tickDuration_ = duration;
  UpdateFocusPositions(data);
  for (int32_t i = 0; i < data->clientData.GetCount(); ++i) {
    TEObject* item = data->clientData.GetItem(i);
    if (item && item->IsKindOf(TKZClientSimulationData::kClassId))
      ExecuteClientCommands(static_cast<TKZClientSimulationData*>(item));
  }
  for (int32_t i = 0; i < data->serverCommands.GetCount(); ++i) {
    TEObject* item = data->serverCommands.GetItem(i);
    if (item && item->IsKindOf(TKZServerCommand::kClassId)) ExecuteServerCommand(static_cast<TKZServerCommand*>(item));
  }
  if (const TKZWorldTickHook hook = g_tickHook.load(std::memory_order_acquire))
    hook(g_tickHookContext.load(std::memory_order_acquire), this, data);
  SimulateTick(newTime);
  // Comes after the tick body, so the checksum includes what scripts changed in the globals during
  // this step.
  RecordGlobalsState();
  if (TKZStatisticCollector* statistics = GetStatisticCollector()) statistics->RollStatistics();
  return 0;
}

void TKZWorld::RecordGlobalsState() {
  const TKZNetValueRecorder recorder = GetNetValueRecorder();
  if (!recorder || !map_ || !GetNetworkedFlag()) return;
  recorder(kSyncGlobalsId, TKZMap::kClassId, static_cast<int32_t>(map_->GetGlobals().Checksum(0xFFFFFFFFu)));
}

void TKZWorld::UpdateFocusPositions(TKZSimulationData* data) {
  TKZSharedViewManager* shared = views_ ? views_->GetShared() : nullptr;
  if (!shared || !shared->ArePlayerViewsPresent()) return;
  // The override wins over everything else and is applied to the data's own client alone. Next, a
  // passive world uses the focus sent with the data. Otherwise each client's player control
  // supplies its position.
  if (focusOverride.x != kKZWorldInfinity) {
    shared->SetViewCentre(data->clientId, focusOverride);
    return;
  }
  if (IsPassive()) {
    shared->SetViewCentre(data->clientId, data->focus);
    return;
  }
  for (int32_t i = 0; i < data->clientData.GetCount(); ++i) {
    TEObject* item = data->clientData.GetItem(i);
    if (!item || !item->IsKindOf(TKZClientSimulationData::kClassId)) continue;
    const int32_t clientId = static_cast<TKZClientSimulationData*>(item)->clientId;
    TKZClientControlObject* object = clientControlObjects_.FindClient(clientId);
    TEVector3 position;
    // A negative result means no position, and that client's view centre stays where it was.
    if (object && object->playerControl && object->playerControl->GetFocusPosition(&position) >= 0)
      shared->SetViewCentre(clientId, position);
  }
}

void TKZWorld::ExecuteClientCommands(TKZClientSimulationData* data) {
  if (!data) return;
  TKZClientControlObject* object = clientControlObjects_.FindClient(data->clientId);
  if (object && object->playerControl) object->playerControl->ExecuteCommands(&data->commands);
}

void TKZWorld::BeginTick() {}

void TKZWorld::SimulateTick(int64_t newTime) {
  BeginTick();
  if (TKZScriptManager* manager = GetScriptManager()) manager->CollectGarbage();
  // Has to be taken before currentTime_ is overwritten: going from 1,000,000 to 1,025,000 gives a
  // step of 25,000. totalElapsed_ sums the steps, so it is not changed when ResumeAfterFreeze sets
  // the clock.
  lastStep_ = newTime - currentTime_;
  totalElapsed_ += lastStep_;
  currentTime_ = newTime;
  if (TKZGoalGraphManager* goals = GetGoalGraphManager()) goals->Tick();
  entityManager_.TickManager(newTime);
  // Runs after the entities, so placements they requested in this tick take effect before timers
  // and jobs run.
  dynamicWalkPlanes_.ApplyPendingPlacements();
  // A freeze holds back the timers only; the entity manager, the deferred jobs and the view
  // exchange still get their turn.
  if (!frozen) timerManager_.RunTimers(newTime);
  deferredJobs_.Run();
  ExchangeViews();
  // Waits until the freeze is over and ResumeAfterFreeze has cleared resumePending, so the script
  // meets the restored clock and unpaused entities.
  if (pendingFrozenScript && !frozen && !resumePending) {
    TERef script = pendingFrozenScript;
    // The member is emptied before the script runs, so the script can set a new pending one for a
    // later tick without it being wiped afterwards. Without a manager the script is dropped here.
    pendingFrozenScript.ReleaseRef();
    TKZScriptManager* manager = GetScriptManager();
    if (TKZScript* pending = script.As<TKZScript>(); pending && manager) {
      const TKZScriptOrigin origin{TKZScriptOrigin::kGame, "Frozen's Pending Script", {0, 0}};
      uint8_t answer = 0;
      manager->ExecuteScript(nullptr, &pending->data, &answer, nullptr, &origin);
    }
  }
}

void TKZWorld::ExchangeViews() {
  if (!core_ || !views_) return;
  // The main thread resets the event while it takes the views' changes over.
  // The wait is bounded: a main thread that stops taking views must not stop
  // the simulation; this tick's views then go out with the next one.
  if (!core_->GetViewUpdateEvent().Wait(viewWaitTimeoutMs_)) {
    DebugPrintf("World step: view hand-over timed out after %d ms; views not refreshed", kDebugWarning,
                viewWaitTimeoutMs_);
    return;
  }
  // The lock is held over both calls, so another thread that takes it sees the views either before
  // the update or after publishing.
  TECriticalSectionGuard guard(views_->GetLock());
  views_->UpdatePlayerViews();
  views_->PublishViews();
}

void TKZWorld::ResumeAfterFreeze() {
  if (frozen || !resumePending) return;
  // Puts the clock to the stored time before the entities are unpaused, so they resume against
  // that time.
  currentTime_ = resumeTime;
  TKZEntityManagerRoot& root = entityManager_.GetRoot();
  root.Unpause();
  // Entities of the layer named by frozenLayerId are taken out of the root; -1 means there is no
  // such layer.
  if (frozenLayerId != -1 && map_) {
    if (TKZLayer* layer = map_->GetLayerManager().GetLayers().FindById(frozenLayerId))
      for (int32_t i = 0; i < layer->entities.GetCount(); ++i)
        if (TKZEntity* entity = layer->entities.GetEntity(i)) root.RemoveEntity(entity);
  }
  resumePending = 0;
}

// ---------------------------------------------------------------------------
// View messages.

void TKZWorld::PostSceneMessage(int32_t type, const void* data, int32_t size) {
  // The dispatcher takes messages once it has an image or shows through a
  // view; a full ring drops the message.
  if (sceneDispatcher_) sceneDispatcher_->SendImageCommand(type, data, size);
}

void TKZWorld::PostPlaySample(const TSESamplePlayInfo& sample) {
  uint8_t record[kSampleRecordBytes];
  PackSampleRecord(sample, record);
  PostSceneMessage(kScenePlaySample, record, kSampleRecordBytes);
}

void TKZWorld::PostPlayStream(const TSEStreamPlayInfo& stream) {
  uint8_t record[kStreamRecordBytes];
  PackStreamRecord(stream, record);
  PostSceneMessage(kScenePlayStream, record, kStreamRecordBytes);
}

void TKZWorld::PostStopSong(int64_t fadeTime) { PostSceneMessage(kSceneStopMusic, &fadeTime, 8); }

void TKZWorld::PostFadeMusicVolume(float volume, float seconds) {
  TKZSceneFadeRecord record;
  record.volume = volume;
  // The product is formed in double because a float holds whole numbers exactly only up to
  // 16,777,216, about 16.8 seconds in microseconds. 1.5 seconds becomes 1,500,000.
  record.fadeTime = static_cast<int64_t>(static_cast<double>(seconds) * 1000000.0);
  PostSceneMessage(kSceneFadeMusic, &record, static_cast<int32_t>(sizeof(record)));
}

void TKZWorld::PostStopCutsceneStream(int64_t fadeTime) {
  // The flag makes the stop a one-time message: a second call before another stream is flagged
  // posts nothing.
  if (!cutsceneStreamPosted) return;
  PostSceneMessage(kSceneStopAmbient, &fadeTime, 8);
  cutsceneStreamPosted = 0;
  ambientPosted = 0;
}

void TKZWorld::PostDepthOfField(bool on) {
  const uint8_t byte = on ? 1 : 0;
  PostSceneMessage(kSceneDepthOfField, &byte, 1);
}

void TKZWorld::PostDepthOfFieldFocus(const float values[4], int32_t mode) {
  TKZSceneDepthOfFieldRecord record;
  // A null array is sent as four zeros, so the record is always filled completely.
  for (int32_t i = 0; i < 4; ++i) record.values[i] = values ? values[i] : 0.0f;
  record.mode = mode;
  PostSceneMessage(kSceneDepthOfFieldFocus, &record, static_cast<int32_t>(sizeof(record)));
}

void TKZWorld::ClampToMap(TEVector3& position) const {
  // Both ends are inclusive, so a position exactly at the width stays. Before a map is attached
  // both sizes are 0 and x and z collapse to 0. A NaN fails each comparison and passes through
  // unchanged.
  if (position.x < 0.0f) position.x = 0.0f;
  if (position.x > static_cast<float>(mapWidth_)) position.x = static_cast<float>(mapWidth_);
  if (position.z < 0.0f) position.z = 0.0f;
  if (position.z > static_cast<float>(mapDepth_)) position.z = static_cast<float>(mapDepth_);
}

// ---------------------------------------------------------------------------
// Scene.


void PlaySoundSettingsAt(TKZWorld* world, TEResource* settings, const TEVector3& position) {
  if (!world || !settings) return;
  TSESamplePlayInfo sample;
  sample.sample = settings;
  // One coordinate that is infinite or NaN is enough to drop the position. The sample is then
  // still posted, but not as a positional one.
  if (std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z)) {
    sample.positional = 1;
    sample.position[0] = position.x;
    sample.position[1] = position.y;
    sample.position[2] = position.z;
  }
  world->PostPlaySample(sample);
}

TKZMoveFinder* TKZWorld::GetMoveFinder() const { return moveFinder_.As<TKZMoveFinder>(); }
