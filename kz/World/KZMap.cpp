#include "kz/World/KZMap.h"

#include <cmath>
#include <set>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/System/EThread.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZTimer.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;

TEVector3 Normalized(TEVector3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length};
}

TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Whether the angle between the two vectors is pi/2 within 0.001 radians;
// vectors without a length are left as they are.
bool ArePerpendicular(const TEVector3& a, const TEVector3& b) {
  const double la = std::sqrt(static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y +
                              static_cast<double>(a.z) * a.z);
  const double lb = std::sqrt(static_cast<double>(b.x) * b.x + static_cast<double>(b.y) * b.y +
                              static_cast<double>(b.z) * b.z);
  if (la == 0.0 || lb == 0.0) return true;
  double cosine = (static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z) /
                  (la * lb);
  cosine = cosine > 1.0 ? 1.0 : (cosine < -1.0 ? -1.0 : cosine);
  return std::fabs(std::acos(cosine) - static_cast<double>(kHalfPi)) < 0.001;
}

// The core's lock when there is a core.
class CoreLockGuard {
 public:
  explicit CoreLockGuard(TKZCore* core) : core_(core) {
    if (core_) core_->GetCoreLock().Enter();
  }
  ~CoreLockGuard() {
    if (core_) core_->GetCoreLock().Leave();
  }
  CoreLockGuard(const CoreLockGuard&) = delete;
  CoreLockGuard& operator=(const CoreLockGuard&) = delete;

 private:
  TKZCore* core_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Small classes.

void TKZMapHeader::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(width, 20);
  stream->SerializeInt(depth, 21);
  stream->SerializeEmbedded(&version, this, 22);
}

void TKZMapEditorSearchHistory::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeStringList(texts, 40);
}

void TKZMapEditorSupport::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&searchHistory, this, 40);
}

bool TKZTerrainSetResourceLink::AcceptsResource(TEResource* resource) {
  return resource && (resource->IsKindOf(kTerrainSetClassId) ||
                      IsClassDerivedFrom(resource->GetClassId(), kTerrainSetClassId));
}

// ---------------------------------------------------------------------------
// Construction and the saved fields.

TKZMap::TKZMap() { ResetEditorCamera(); }

TKZMap::~TKZMap() {
  if (IsActive()) Deactivate();
  if (IsRegistered()) Unregister();
  if (world_) {
    world_->DetachProgressionEvents(this);
    world_->ForgetMap(this);
  }
  world_ = nullptr;
}

void TKZMap::ResetEditorCamera() {
  editorCameraDirection = Normalized({2.0f, -1.0f, 1.0f});
  editorCameraUp = Cross(editorCameraDirection, Normalized({1.0f, 0.0f, -1.0f}));
}

void TKZMap::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const bool reading = stream->HasMode(kStorageModeRead);
  stream->SerializeEmbedded(&terrainData_, this, 20);
  stream->SerializeEmbedded(&layerManager_, this, 21);
  stream->SerializeVector3(editorCameraPosition, 22);
  stream->SerializeVector3(editorCameraDirection, 23);
  stream->SerializeVector3(editorCameraUp, 24);
  stream->SerializeEmbedded(&scripts_, this, 25);
  stream->SerializeEmbedded(&terrainSetLink_, this, 26);
  stream->SerializeEmbedded(&indoorSetLink_, this, 27);
  stream->SerializeEmbedded(&outdoorSetLink_, this, 28);
  stream->SerializeByteDefault(byte29, 0, 29);
  stream->SerializeEmbedded(&timers_, this, 30);
  stream->SerializeEmbedded(&mapStates_, this, 31);
  stream->SerializeEmbedded(&packSelection_, this, 32);
  stream->SerializeEmbedded(&activationScript_, this, 33);
  stream->SerializeString(name, 34);
  stream->SerializeEmbedded(&previewStates_, this, 35);
  stream->SerializeEmbedded(&postLoadScript_, this, 36);
  stream->SerializeFloatDefault(float38, 0.5f, 38);
  stream->SerializeFloatDefault(float39, 130.0f, 39);
  stream->SerializeByteDefault(byte40, 1, 40);
  stream->SerializeByteDefault(terrainReady, 1, 41);
  stream->SerializeInt(width_, 42);
  stream->SerializeInt(depth_, 43);
  stream->SerializeEmbedded(&loadScript_, this, 45);
  stream->SerializeStringList(texts_, 46);
  stream->SerializeEmbedded(&editorSupport_, this, 47);
  if (reading) {
    if (terrainData_.GetWidth() > 0) width_ = terrainData_.GetWidth();
    if (terrainData_.GetDepth() > 0) depth_ = terrainData_.GetDepth();
    // The world sizes its grids from these: a map larger than a terrain can
    // be is refused.
    if (width_ < 0 || width_ > TKZTerrainData::kMaxSize || depth_ < 0 || depth_ > TKZTerrainData::kMaxSize) {
      DebugPrintf("Map size %d x %d is out of range", kDebugError, width_, depth_);
      stream->SetFailed();
    }
    if (!ArePerpendicular(editorCameraDirection, editorCameraUp)) ResetEditorCamera();
  }
  stream->SerializeEmbedded(&goalGraph_, this, 48);
  stream->SerializeIntDefault(nextWalkPlaneId, 128, 49);
  if (reading && nextWalkPlaneId > TKZNodeManager::kLastWalkPlaneLayer) {
    DebugPrintf("Map's next walk-plane id %d leaves no room", kDebugError, nextWalkPlaneId);
    stream->SetFailed();
  }
  stream->SerializeIntDefault(progressionEventId, -1, 51);
  if (!reading) renderProfiles_.PrepareForWrite();
  stream->SerializeEmbedded(&renderProfiles_, this, 52);
  if (reading) renderProfiles_.PrepareAfterRead();
  stream->SerializeEmbedded(&announcementSets_, this, 53);
}

// ---------------------------------------------------------------------------
// Factories, header and script references.

void TKZMap::CreateMapState(TERef& out) { TECreateObject<TKZMapState>(out); }

void TKZMap::CreateLayer(TERef& out) { TECreateObject<TKZLayer>(out); }

void TKZMap::CreateHeader(TERef& out) { TECreateObject<TKZMapHeader>(out); }

void TKZMap::FillHeader(TKZMapHeader* header) {
  if (!header) return;
  header->width = terrainData_.GetWidth();
  header->depth = terrainData_.GetDepth();
}

namespace {
TKZScriptControl* ScriptControlOf(TKZEntity* entity) {
  TEObject* control = entity ? entity->GetScriptControl() : nullptr;
  return control && control->IsKindOf(TKZScriptControl::kClassId) ? static_cast<TKZScriptControl*>(control) : nullptr;
}
}  // namespace

bool TKZMap::HasScriptReference(TKZEntity* entity, TKZScript* script) {
  TKZScriptControl* control = ScriptControlOf(entity);
  return control && script && control->ReferencesScript(script->id);
}

void TKZMap::RemoveScriptReference(TKZEntity* entity, TKZScript* script) {
  if (TKZScriptControl* control = ScriptControlOf(entity); control && script) control->RemoveScriptLinks(script->id);
}

void TKZMap::RemoveScriptReferences(TKZScript* script) {
  if (!script) return;
  TKZLayerList& layers = layerManager_.GetLayers();
  for (int32_t l = 0; l < layers.GetCount(); ++l) {
    TKZLayer* layer = layers.GetLayer(l);
    for (int32_t i = 0; layer && i < layer->entities.GetCount(); ++i)
      if (TKZEntity* entity = layer->entities.GetEntity(i)) RemoveScriptReference(entity, script);
  }
  for (int32_t i = 0; i < timers_.GetCount(); ++i)
    if (TKZScriptControl* control = ScriptControlOf(timers_.GetTimer(i))) control->RemoveScriptLinks(script->id);
  TKZMapStateList& states = mapStates_.GetStates();
  for (int32_t i = 0; i < states.GetCount(); ++i)
    if (TKZMapState* state = states.GetState(i)) state->scripts.RemoveScriptLinks(script->id);
}

// ---------------------------------------------------------------------------
// Life cycle.

int32_t TKZMap::Create(int32_t width, int32_t depth) {
  TKZTerrainCreateRecord record;
  record.width = width;
  record.depth = depth;
  record.height = 18.0f;
  const int32_t result = terrainData_.Create(record);
  if (result < 0) return result;
  width_ = width;
  depth_ = depth;
  TERef made;
  CreateLayer(made);
  if (TKZLayer* base = made.As<TKZLayer>()) {
    base->name = "Base";
    layerManager_.AddLayer(base);
  }
  return 0;
}

bool TKZMap::IsWorldPassive() const { return world_ && (world_->GetFlags() & TKZWorld::kFlagPassive); }

int32_t TKZMap::RunMapScript(TKZScriptData* script, const char* originName) {
  TKZScriptManager* manager = world_ ? world_->GetScriptManager() : nullptr;
  if (!manager) return -1;
  const TKZScriptOrigin origin{TKZScriptOrigin::kMap, originName, {0, 0}};
  uint8_t answer = 0;
  return manager->ExecuteScript(nullptr, script, &answer, nullptr, &origin);
}

int32_t TKZMap::Register(TKZPropertyList*, TEStringList*, int32_t) {
  if (IsRegistered()) return 0;
  SetFlags(kFlagRegistered);
  RegisterEntities();
  TKZResourceManager* resources = world_ ? world_->GetResourceManager() : nullptr;
  {
    CoreLockGuard lock(core_);
    layerManager_.BindLayers(resources);
    terrainSetLink_.AttachById(this, resources);
    indoorSetLink_.AttachById(this, resources);
    outdoorSetLink_.AttachById(this, resources);
  }
  BindTerrainSurfaces();
  ActivateLayer(TKZLayer::kBaseLayerId, false);
  goalGraph_.SetMap(this);
  if (world_ && !IsWorldPassive()) {
    TKZScriptManager* manager = world_->GetScriptManager();
    if (manager) manager->Open();
    world_->GetProgressionEventManager().RunPreLoadScripts();
    RunMapScript(&activationScript_, "[Special: Activate]");
    if (manager) manager->Close();
  }
  ActivateLayer(TKZLayer::kBaseLayerId, true);
  return 0;
}

void TKZMap::BindTerrainSurfaces() {
  if (!world_) return;
  TEResource* linked = terrainSetLink_.GetTarget();
  const auto* set = linked && linked->IsKindOf(TKZTerrainSet::kClassId) ? static_cast<TKZTerrainSet*>(linked) : nullptr;
  if (!set) return;
  // The cells' surface byte names a terrain type of the set; its footstep
  // kind is what the ground sounds like underfoot.
  auto table = std::make_unique<TKZTerrainSurfaceTable>();
  for (int32_t n = 0; n < set->types.GetCount(); ++n)
    if (const TKZTerrainType* type = set->GetTerrainType(n)) {
      TKZTerrainSurface surface;
      surface.footstepType = type->footstepType;
      table->SetEntry(n, surface);
    }
  world_->SetTerrainSurfaceTable(std::move(table));
}

int32_t TKZMap::Unregister() {
  if (!IsRegistered()) return 0;
  ClearFlags(kFlagRegistered);
  outdoorSetLink_.Detach();
  indoorSetLink_.Detach();
  terrainSetLink_.Detach();
  goalGraph_.ClearMap();
  DeactivateAllLayers();
  return UnregisterEntities();
}

void TKZMap::Broadcast(int32_t code) {
  TKZResourceManager* resources = world_ ? world_->GetResourceManager() : nullptr;
  if (!resources) return;
  CoreLockGuard lock(core_);
  if (TEObject* target = resources->GetBroadcastTarget()) {
    TENotifyMessage message;
    message.code = code;
    target->Notify(&message);
  }
}

int32_t TKZMap::Activate() {
  if (!IsRegistered() || IsActive()) return -1;
  SetFlags(kFlagActive);
  Broadcast(kNotifyMapActivated);
  if (world_) {
    const int32_t result = world_->Activate();
    if (result < 0) return result;
  }
  StartMapStates();
  layerManager_.SetWorld(world_);
  return 0;
}

void TKZMap::StartMapStates() {
  if (!defaultMapState_) {
    defaultMapState_ = mapStates_.FindDefaultMapState();
    if (!defaultMapState_) {
      DebugWrite(kDebugError, "The DEFAULT MapState could not be found. A DEFAULT MapState has been created.");
      CreateDefaultMapState(defaultMapState_);
      if (TKZMapState* state = defaultMapState_.As<TKZMapState>()) mapStates_.AddState(state);
    }
  }
  {
    CoreLockGuard lock(core_);
    mapStates_.AttachStates(world_, world_ ? world_->GetResourceManager() : nullptr);
  }
  if (TKZMapState* state = defaultMapState_.As<TKZMapState>()) state->Enable();
}

int32_t TKZMap::Deactivate() {
  if (!IsActive()) return -1;
  ClearFlags(kFlagActive);
  if (world_) {
    const int32_t result = world_->Deactivate();
    if (result < 0) return result;
  }
  indoorSetLink_.Detach();
  outdoorSetLink_.Detach();
  mapStates_.DetachStates();
  layerManager_.SetWorld(nullptr);
  Broadcast(kNotifyMapDeactivated);
  return 0;
}

int32_t TKZMap::ApplySettings(void*) { return 0; }

int32_t TKZMap::RegisterEntities() {
  if (!world_) return 0;
  TKZEntityManagerRoot& root = world_->GetEntityManager().GetRoot();
  for (int32_t i = 0; i < scripts_.GetCount(); ++i)
    if (TKZScript* script = scripts_.GetScript(i)) root.AddEntity(script);
  for (int32_t i = 0; i < announcementSets_.GetCount(); ++i) {
    TEObject* set = announcementSets_.GetItem(i);
    if (set && set->IsKindOf(TKZEntity::kClassId)) root.AddEntity(static_cast<TKZEntity*>(set));
    if (set && set->IsKindOf(TKZAnnouncementSetE::kClassId))
      RegisterSetAnnouncements(&root, static_cast<TKZAnnouncementSetE*>(set));
  }
  TKZTimerManager& timerManager = world_->GetTimerManager();
  for (int32_t i = 0; i < timers_.GetCount(); ++i) {
    TKZTimer* timer = timers_.GetTimer(i);
    if (!timer) continue;
    timerManager.AddTimer(timer);
    timerManager.RegisterTimer(timer);
    root.AddEntity(timer);
  }
  return 0;
}

int32_t TKZMap::UnregisterEntities() {
  if (!world_) return 0;
  TKZEntityManagerRoot& root = world_->GetEntityManager().GetRoot();
  for (int32_t i = 0; i < scripts_.GetCount(); ++i)
    if (TKZScript* script = scripts_.GetScript(i)) root.RemoveEntity(script);
  for (int32_t i = 0; i < announcementSets_.GetCount(); ++i) {
    TEObject* set = announcementSets_.GetItem(i);
    if (set && set->IsKindOf(TKZAnnouncementSetE::kClassId))
      UnregisterSetAnnouncements(&root, static_cast<TKZAnnouncementSetE*>(set));
    if (set && set->IsKindOf(TKZEntity::kClassId)) root.RemoveEntity(static_cast<TKZEntity*>(set));
  }
  TKZTimerManager& timerManager = world_->GetTimerManager();
  for (int32_t i = 0; i < timers_.GetCount(); ++i) {
    TKZTimer* timer = timers_.GetTimer(i);
    if (!timer) continue;
    timerManager.UnregisterTimer(timer);
    root.RemoveEntity(timer);
  }
  return 0;
}

TKZMapState* TKZMap::AddNewMapState() {
  PushHeap(mapHeap_);
  TERef made;
  CreateMapState(made);
  TKZMapState* state = made.As<TKZMapState>();
  if (state) {
    state->name = "Untitled";
    state->Attach(world_, world_ ? world_->GetResourceManager() : nullptr);
    mapStates_.AddState(state);
  }
  PopHeap();
  return state;
}

void TKZMap::RemoveMapState(TKZMapState* state) {
  if (!state) return;
  PushHeap(mapHeap_);
  mapStates_.RemoveState(state);
  PopHeap();
}

// ---------------------------------------------------------------------------
// World, layers and scripts.

void TKZMap::ForgetWorld() {
  world_ = nullptr;
  mapStates_.ForgetWorld();
  layerManager_.SetWorld(nullptr);
  TKZLayerList& layers = layerManager_.GetLayers();
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    TKZLayer* layer = layers.GetLayer(i);
    if (!layer || !layer->IsActive()) continue;
    layer->flags &= ~TKZLayer::kFlagActive;
    layer->world = nullptr;
  }
}

void TKZMap::SetMapWorld(TKZWorld* world) {
  if (world == world_) return;
  if (world_) world_->DetachProgressionEvents(this);
  world_ = world;
  if (world_) world_->AttachProgressionEvents(this);
}

TKZEntity* TKZMap::FindEntityInLayers(int32_t id) const { return layerManager_.FindEntityInLayers(id, IsWorldPassive()); }

void TKZMap::ActivateLayer(int32_t layerId, bool recursive) {
  TKZLayerList& layers = layerManager_.GetLayers();
  TKZLayer* layer = layers.FindById(layerId);
  if (!layer) return;
  ActivateOneLayer(layer);
  if (!recursive) return;
  // Depth first in child order, each layer walked once: a child listed twice
  // or shared by two parents (as a map file may have it) is not walked again,
  // and a child list that loops back ends there. The walk keeps its own stack
  // so that a long chain of layers does not exhaust the thread's.
  std::set<int32_t> walked{layerId};
  struct Step {
    TKZLayer* layer;
    int32_t next;
  };
  std::vector<Step> stack{{layer, 0}};
  while (!stack.empty()) {
    Step& top = stack.back();
    if (top.next >= top.layer->childIds.GetCount()) {
      stack.pop_back();
      continue;
    }
    const TKZLayer* parent = top.layer;
    const int32_t childId = parent->childIds.GetAt(top.next++);
    TKZLayer* child = layers.FindById(childId);
    if (!child || (child->condition != -1 && child->condition != parent->stateValue)) continue;
    if (!walked.insert(childId).second) continue;
    ActivateOneLayer(child);
    stack.push_back({child, 0});
  }
}

void TKZMap::ActivateOneLayer(TKZLayer* layer) {
  if (activeLayerIds_.Contains(layer->id) || !world_) return;
  layer->Activate(world_);
  activeLayerIds_.Add(layer->id);
}

void TKZMap::DeactivateLayer(int32_t layerId) {
  if (!activeLayerIds_.Contains(layerId)) return;
  // Out of the active ids first, so that a child that lists its parent does
  // not lead back here.
  for (int32_t i = activeLayerIds_.GetCount() - 1; i >= 0; --i)
    if (activeLayerIds_.GetAt(i) == layerId) activeLayerIds_.RemoveAt(i);
  TKZLayer* layer = layerManager_.GetLayers().FindById(layerId);
  if (!layer) return;
  for (int32_t i = 0; i < layer->childIds.GetCount(); ++i) DeactivateLayer(layer->childIds.GetAt(i));
  layer->Deactivate(world_);
}

void TKZMap::DeactivateAllLayers() {
  TKZLayerIDList ids;
  for (int32_t i = 0; i < activeLayerIds_.GetCount(); ++i) ids.Add(activeLayerIds_.GetAt(i));
  for (int32_t i = 0; i < ids.GetCount(); ++i) DeactivateLayer(ids.GetAt(i));
}

void TKZMap::RunPostLoadScript() {
  if (!world_) return;
  world_->GetProgressionEventManager().RunPostLoadScripts();
  if (!IsWorldPassive()) RunMapScript(&postLoadScript_, "[Special: Post-load]");
}

void TKZMap::MergeLayersIntoBase() {
  TKZLayerList& layers = layerManager_.GetLayers();
  TKZLayer* base = layers.FindById(TKZLayer::kBaseLayerId);
  if (!base) return;
  for (int32_t l = 0; l < layers.GetCount(); ++l) {
    TKZLayer* layer = layers.GetLayer(l);
    if (!layer || layer == base) continue;
    for (int32_t i = layer->entities.GetCount() - 1; i >= 0; --i) {
      TKZEntity* entity = layer->entities.GetEntity(i);
      if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) continue;
      TERef held(entity);
      layer->entities.RemoveAt(i);
      if (layer->IsActive() && layer->world) layer->world->GetEntityManager().GetRoot().RemoveEntity(entity);
      entity->layerId = base->id;
      base->entities.Add(entity);
      if (base->IsActive() && base->world) base->world->GetEntityManager().GetRoot().AddEntity(entity);
      QueueViewUpdate(entity);
    }
  }
}

TKZScript* TKZMap::FindScriptByName(const char* text) const {
  for (int32_t i = 0; i < scripts_.GetCount(); ++i) {
    TKZScript* script = scripts_.GetScript(i);
    if (!script) continue;
    const char* name = script->data.name.IsEmpty() ? nullptr : script->data.name.CStr();
    if (!text || !*text || !name) {
      if ((!text || !*text) && !name) return script;
      continue;
    }
    TEString a, b;
    a.AssignUpper(text);
    b.AssignUpper(name);
    if (TEString::Compare(a, b) == 0) return script;
  }
  return nullptr;
}

void TKZMap::PushHeap(TEHeap* heap) {
  heapStack_.Add(GetThreadHeap());
  SetThreadHeap(heap);
}

void TKZMap::PopHeap() {
  const int32_t count = heapStack_.GetCount();
  if (count == 0) return;
  const uintptr_t saved = heapStack_.GetAt(count - 1);
  heapStack_.Remove(saved);
  SetThreadHeap(reinterpret_cast<TEHeap*>(saved));
}

void RegisterMapClasses() {
  RegisterLayerClasses();
  RegisterMapStateClasses();
  RegisterObjectClass<TKZMapHeader>();
  RegisterObjectClass<TKZMapEditorSupport>();
  RegisterObjectClass<TKZMapEditorSearchHistory>();
  RegisterObjectClass<TKZMapEntityEditSelection>();
  RegisterObjectClass<TKZMapEntityEditorList>();
  RegisterObjectClass<TKZTerrainSetResourceLink>();
  RegisterObjectClass<TKZEnvironmentSetResourceLink>();
  RegisterObjectClass<TKZAnnouncementSetListE>();
}
