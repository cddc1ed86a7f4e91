/*
 * Runs one view of the world by driving its parts: images, terrain, sky, glare, soil cover,
 * ripples, motions and environment. Initialize wires the parts to each other and to the core,
 * Activate binds them to the current map and terrain set, and RestoreDeviceObjects gives them
 * their device resources. Activation and device objects are tracked by separate flags: Update
 * advances the parts of an active scene, and Render needs a device as well. Deactivate and
 * ReleaseDeviceObjects undo the two steps independently. View messages arrive through
 * HandleMessage and change sound, thunder, fades and depth of field between frames.
 */
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/World/KZScene.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "base/Math/ERandom.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZCore.h"
#include "kz/Entity/KZCamera.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZRenderer.h"
#include "kz/World/KZSceneDispatcher.h"
#include "kz/World/KZScenePicker.h"
#include "kz/World/KZWorld.h"
#include "platform/Thread.h"
#include "render/Device/REDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Models/REModelDraw.h"

namespace {
std::atomic<bool> g_sunGlareOff{false};
constexpr uint32_t kSceneRandomSeed = 0x5CE7E;

// Seconds of a view message as microseconds: the integer as a float times
// 1,000,000, truncated.
int64_t MessageSeconds(const void* data) {
  // Copied, not cast, because message bytes promise no alignment. A float's 24 significant bits
  // hold the product exactly up to 1073 seconds; beyond that it can be rounded, as for 1075, where
  // neighbouring floats lie 128 microseconds apart.
  int32_t seconds = 0;
  std::memcpy(&seconds, data, sizeof(seconds));
  return static_cast<int64_t>(static_cast<float>(seconds) * 1000000.0f);
}

// Checks no bounds: the caller must have compared the message size with offset + sizeof(T) first.
// The copy allows offsets that are not aligned for T.
template <class T>
T Read(const void* data, int32_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(data) + offset, sizeof(T));
  return value;
}
}  // namespace

// The switch is shared by all scenes. A scene picks it up in Activate and SetSunGlareEnabled, so
// changing it leaves the sunGlareEnabled of a running scene as it was.
void SetSunGlareSwitchedOff(bool off) { g_sunGlareOff.store(off, std::memory_order_release); }
bool IsSunGlareSwitchedOff() { return g_sunGlareOff.load(std::memory_order_acquire); }

TKZScene::TKZScene() {
  // The reference keeps the selection alive; debugSelection_ is a plain typed pointer to the same
  // object, used by Render and by the image manager's selection list.
  TECreateObject<TKZDebugRenderSelectionI>(debugSelectionRef_);
  debugSelection_ = debugSelectionRef_.As<TKZDebugRenderSelectionI>();
  imageManager_.GetSelections().Add(debugSelection_);
}

TKZScene::~TKZScene() {
  // A read lock still held would block writers of the world's node manager after this scene is
  // gone, so it is given back first.
  if (nodeManagerLocked_) UnlockNodeManager();
  if (imageManager_.IsActive()) imageManager_.Deactivate();
  container_.Clear();
  terrainScene_.ReleaseRef();
  effects_.ReleaseRef();
}

void TKZScene::SetEffectsManager(TEObject* effects) { effects_ = effects; }

// effects_ holds a plain TEObject, so the interface is looked up at run time. An empty reference
// or an object without the interface gives null, and the callers then skip the effects.
IKZSceneEffects* TKZScene::GetEffects() const { return dynamic_cast<IKZSceneEffects*>(effects_.Get()); }

// ---------------------------------------------------------------------------
// Set-up

int32_t TKZSceneTerrainAccess::BeginTerrainAccess(TEObject** terrain) {
  return core ? core->BeginTerrainAccess(terrain) : -1;
}

int32_t TKZSceneTerrainAccess::EndTerrainAccess() { return core ? core->EndTerrainAccess() : -1; }

TEResource* TKZSceneTerrainResources::FindByName(const char* name) {
  TEResourceManager* manager = core ? core->GetResourceManager() : nullptr;
  if (!manager || !name) return nullptr;
  // The exact name wins. Otherwise the bracketed prefix of the map's terrain set is put before it:
  // with a set named "[Desert]Ground", a search for "Rock" tries "Rock" and then "[Desert]Rock". A
  // set name without such a prefix ends the search with null.
  if (TEResource* found = manager->FindResource(name)) return found;
  TKZMap* map = core->GetMap();
  TEResource* set = map ? map->GetTerrainSetLink().GetTarget() : nullptr;
  if (!set) return nullptr;
  const std::string setName = set->GetName().CStr();
  const size_t close = setName.find(']');
  if (setName.empty() || setName[0] != '[' || close == std::string::npos) return nullptr;
  return manager->FindResource((setName.substr(0, close + 1) + name).c_str());
}

TEResource* TKZSceneTerrainResources::FindBySecondName(const char* name) {
  TEResourceManager* manager = core ? core->GetResourceManager() : nullptr;
  return manager && name ? manager->FindResourceBySecondName(name) : nullptr;
}

HRESULT TKZScene::CreateTerrainScene(TERef& holder) {
  TECreateObject<TKZTerrainScene>(holder);
  return holder ? S_OK : E_FAIL;
}

HRESULT TKZScene::Initialize(const TKZSceneSettings* given) {
  // A null argument means default settings. The base class gets the camera first because the
  // terrain scene and the glare fetch it through GetCamera further down. A failure of the octree
  // or the terrain scene returns at once and leaves the later wiring undone.
  const TKZSceneSettings defaults;
  const TKZSceneSettings& settings = given ? *given : defaults;
  TRESceneSettings base;
  base.camera = settings.camera;
  base.gridMaximum = {static_cast<float>(settings.mapWidth), 256.0f, static_cast<float>(settings.mapDepth)};
  TREScene::Initialize(base);

  client = settings.client;
  applicationContext = settings.applicationContext;
  soundListener = settings.soundListener;
  mapWidth = settings.mapWidth;
  mapDepth = settings.mapDepth;
  primaryDistance = settings.primaryDistance;
  secondaryDistance = settings.secondaryDistance;
  if (settings.environmentPreview != 0) stateFlags |= kStateEnvironmentPreview;

  if (!imageManager_.InitOctree({0.0f, 0.0f, 0.0f},
                                {static_cast<float>(mapWidth), 512.0f, static_cast<float>(mapDepth)}))
    return E_FAIL;
  HRESULT result = CreateTerrainScene(terrainScene_);
  if (Failed(result)) return result;
  result = GetTerrainScene()->Initialize(mapWidth, mapDepth, 15.0f, reinterpret_cast<TEObject*>(core_), this,
                                         GetCamera(), &skydome_);
  if (result < 0) return result;
  // The terrain scene and its water borrow the scene's own ripples by plain pointer. The
  // destructor gives up terrainScene_ in its body, before members such as waterRipples_ and
  // skydome_ are destroyed.
  GetTerrainScene()->ripples = &waterRipples_;
  GetTerrainScene()->GetWater().ripples = &waterRipples_;
  // The adapters reach the terrain and the resources through their core pointer. Without a core
  // the receivers get null instead of an adapter that could only fail.
  terrainAccess_.core = core_;
  GetTerrainScene()->SetTerrainAccess(core_ ? &terrainAccess_ : nullptr);
  terrainResources_.core = core_;
  GetTerrainScene()->SetResources(core_ ? &terrainResources_ : nullptr);
  skydome_.SetResources(core_ ? &terrainResources_ : nullptr);

  motionManager_.Init(this, kMotionPoolSize);
  soilCover_.Initialize(reinterpret_cast<TEObject*>(core_), this);
  soilCover_.SetTerrainAccess(core_ ? &terrainAccess_ : nullptr);
  sunGlare_.camera = GetCamera();
  // Takes the address of the terrain scene's water, so it has to come after CreateTerrainScene has
  // succeeded.
  environment_.BindEnvironment(&container_, &GetTerrainScene()->GetWater(), &sunGlare_, soundListener);
  environment_.skydome = &skydome_;
  listenerSet = settings.listenerSet;
  // 1 without a core or in core mode 0, and 0 in the other modes; Update hands it to the terrain
  // scene.
  terrainUpdate = core_ && core_->GetCoreMode() != 0 ? 0 : 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Activation

void TKZScene::BindMap() {
  // Activate calls this while holding the core lock. Without a map both environment sets are
  // cleared, but terrain_ still points at the world's terrain if there is a world.
  TKZMap* map = core_ ? core_->GetMap() : nullptr;
  TKZWorld* world = core_ ? core_->GetWorld() : nullptr;
  if (!map) {
    environment_.SetOutdoorSet(nullptr);
    environment_.SetIndoorSet(nullptr);
    terrain_ = world ? &world->GetTerrainObject() : nullptr;
    return;
  }
  terrain_ = world ? &world->GetTerrainObject() : nullptr;
  if (core_->GetCoreMode() != 0) {
    const TEVector3& direction = map->editorCameraDirection;
    // In a nonzero core mode the view resumes where the map's editor camera was stored. A
    // direction of zero length counts as none stored, and the camera then keeps its present pose.
    if (TRECamera* camera = GetCamera(); camera && (direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f)) {
      camera->SetPosition(map->editorCameraPosition);
      camera->SetDirection(direction, map->editorCameraUp);
    }
  }
  TKZEnvironmentSet* outdoor = map->GetOutdoorSetLink().GetSet();
  TKZEnvironmentSet* indoor = map->GetIndoorSetLink().GetSet();
  // A preview shows the outdoor set at full blend as an override and leaves the indoor set aside.
  // A map without an outdoor set leaves the override as it was.
  if (stateFlags & kStateEnvironmentPreview) {
    if (outdoor) {
      environment_.SetOverrideSet(outdoor);
      environment_.SetOverrideBlend(1.0f);
    }
  } else {
    // A map without a set of its own shows the defaults, not the copy the
    // previous map left.
    environment_.SetOutdoorSet(outdoor);
    environment_.SetIndoorSet(indoor);
  }
}

HRESULT TKZScene::Activate(bool refresh) {
  sunGlareEnabled = IsSunGlareSwitchedOff() ? 0 : 1;
  if (IsActive()) return -1;
  // Attaching precedes the active flag, so a refusal by the core leaves the scene inactive and its
  // parts unbound.
  if (!core_ || core_->AttachScene(this, true) < 0) return -1;
  (void)refresh;  // the views are refreshed by the hand-off's next publication
  stateFlags |= kStateActive;
  {
    // The extra scope releases the core lock as soon as the map is bound, so it is not held while
    // the images and the other parts are activated.
    TECriticalSectionGuard guard(core_->GetCoreLock());
    BindMap();
  }
  imageManager_.Activate(this);

  // The map's terrain set, or the core's default when it names none.
  TKZMap* map = core_->GetMap();
  TEResource* linked = map ? map->GetTerrainSetLink().GetTarget() : nullptr;
  // A link to a resource of another kind also falls back to the default set; the cast is reached
  // after the kind test has passed.
  TKZTerrainSet* set = linked && linked->IsKindOf(TKZTerrainSet::kClassId) ? static_cast<TKZTerrainSet*>(linked)
                                                                            : core_->GetDefaultTerrainSet();
  skydome_.SetTerrainSet(set);
  if (TKZTerrainScene* terrainScene = GetTerrainScene()) {
    // terrain_ was filled by BindMap. The one set chosen above goes to sky, ground, soil cover,
    // glare and ripples, so that they agree on the map's look.
    terrainScene->Bind(terrain_);
    terrainScene->Activate(set);
    soilCover_.SetTerrainSet(set);
  }
  skydome_.active = 1;
  sunGlare_.terrain = terrain_;
  sunGlare_.active = 1;
  sunGlare_.SetTerrainSet(set);
  soilCover_.Bind(terrain_);
  waterRipples_.terrain = terrain_;
  waterRipples_.active = 1;
  waterRipples_.SetTerrainSet(set);
  motionManager_.active = 1;

  // The active flag is already up here, so a negative result comes from a scene that is active and
  // still needs Deactivate. A positive result is returned as 0.
  const HRESULT reset = environment_.ResetForMap(core_);
  windPhase = 0.0f;
  // The main thread's draws of what the scene shows (thunder times,
  // lightning picks, particles) repeat from here whatever ran before; the
  // simulation draws from its own thread's generator.
  SeedRandom(kSceneRandomSeed);
  return reset < 0 ? reset : 0;
}

HRESULT TKZScene::Deactivate() {
  if (!IsActive()) return 0;
  if (soundListener != 0)
    if (ISESoundEngine* engine = GetSoundEngine()) {
      // Stopping can queue callbacks, which are delivered here because Update returns before its
      // own delivery once the scene is inactive.
      engine->StopListenerSounds(soundListener);
      engine->DeliverListenerCallbacks(soundListener);
    }
  stateFlags &= ~kStateActive;
  // With this pointer null, ShadowTest answers 0 until PrepareRender supplies a renderer again.
  shadowRenderer_ = nullptr;
  shadowSwitch = 0.0f;
  if (core_) core_->DetachScene();
  if (IKZSceneEffects* effects = GetEffects()) effects->ClearEffects();
  imageManager_.Deactivate();
  // The selections' storage came from the heap the images were made in.
  TKZImageSelectionList& selections = imageManager_.GetSelections();
  for (int32_t i = 0; i < selections.GetCount(); ++i)
    if (auto* selection = static_cast<TKZImageSelection*>(selections.GetItem(i))) selection->Clear();
  soilCover_.Unbind();
  soilCover_.SetTerrainSet(nullptr);
  if (TKZTerrainScene* terrainScene = GetTerrainScene()) {
    terrainScene->Deactivate();
    terrainScene->Unbind();
  }
  skydome_.SetTerrainSet(nullptr);
  skydome_.ClearLightnings();
  skydome_.active = 0;
  // The glare and the ripples hold plain pointers to the world's terrain. They are cleared along
  // with terrain_ so that none of them outlives the world that owns it.
  sunGlare_.SetTerrainSet(nullptr);
  sunGlare_.terrain = nullptr;
  sunGlare_.active = 0;
  waterRipples_.SetTerrainSet(nullptr);
  waterRipples_.terrain = nullptr;
  waterRipples_.active = 0;
  motionManager_.active = 0;
  motionManager_.ResetAll();
  terrain_ = nullptr;
  // The scene's camera lets go of the world and scene it was bound to.
  if (TRECamera* camera = GetCamera(); camera && camera->IsKindOf(TKZCamera::kClassId))
    static_cast<TKZCamera*>(camera)->Unbind();
  return 0;
}

// ---------------------------------------------------------------------------
// Device objects

HRESULT TKZScene::RestoreDeviceObjects(TREDevice* device) {
  sunGlareEnabled = sunGlareEnabled ? 1 : 0;
  if (stateFlags & kStateDeviceObjects) return -1;
  if (core_) core_->GetCoreLock().Enter();
  // Raised before anything is created: if a step fails, ReleaseDeviceObjects still passes its own
  // flag test and releases what was made. The first failure skips the remaining steps, but the
  // core lock is left on that path too.
  stateFlags |= kStateDeviceObjects;
  device_ = device;
  HRESULT result = skydome_.CreateDeviceObjects(device);
  skydome_.pending = 1;
  if (result >= 0 && GetTerrainScene()) result = GetTerrainScene()->CreateDeviceObjects(device);
  if (result >= 0 && sunGlareEnabled) result = sunGlare_.CreateDeviceObjects(device);
  if (result >= 0) result = soilCover_.CreateDeviceObjects(device);
  if (result >= 0) {
    waterRipples_.Clear();
    result = waterRipples_.CreateDeviceObjects(device);
  }
  if (core_) core_->GetCoreLock().Leave();
  return result < 0 ? result : 0;
}

HRESULT TKZScene::ReleaseDeviceObjects() {
  if (!(stateFlags & kStateDeviceObjects)) return 0;
  // Clearing the flag first makes a repeated call return at once. The glare is released below
  // whatever sunGlareEnabled says, because Activate can change that field without touching device
  // objects.
  stateFlags &= ~kStateDeviceObjects;
  skydome_.ReleaseDeviceObjects();
  if (TKZTerrainScene* terrainScene = GetTerrainScene()) terrainScene->ReleaseDeviceObjects();
  soilCover_.ReleaseDeviceObjects();
  sunGlare_.ReleaseDeviceObjects();
  waterRipples_.ReleaseDeviceObjects();
  motionManager_.ResetAll();
  device_ = nullptr;
  shadowRenderer_ = nullptr;
  shadowSwitch = 0.0f;
  return 0;
}

HRESULT TKZScene::RestoreSceneDeviceObjects(void* device) {
  return RestoreDeviceObjects(static_cast<TREDevice*>(device));
}

// ---------------------------------------------------------------------------
// Frames

void TKZScene::PrepareRender(TRERenderer* renderer) {
  TREScene::PrepareRender(renderer);
  renderer_ = renderer;
  shadowRenderer_ = renderer;
  if (IsActive()) environment_.ApplyEnvironment(this, renderer);
  // The culling's shadow pass runs while the renderer casts shadows.
  shadowSwitch = renderer && renderer->shadowsActive ? renderer->shadowMaps.settings.strength : 0.0f;
}

void TKZScene::UpdateScene(const TKZClientFrameRecord& record) {
  TKZSceneFrameTime frame;
  frame.currentTime = record.simulatedTime;
  frame.elapsed = record.frameDuration;
  Update(frame);
}

void TKZScene::Update(const TKZSceneFrameTime& frame) {
  // The base update and currentTime advance even while the scene is inactive; the rest of the
  // frame is skipped then.
  TREScene::Update(frame.currentTime);
  currentTime = frame.currentTime;
  if (!IsActive()) return;
  if (TRECamera* camera = GetCamera()) {
    // Copied once per update, so that IsSphereVisible and DrawWalkGrid test against this frustum
    // even if the camera moves before drawing. Without a camera the previous values stay.
    cameraPosition = camera->GetPosition();
    cameraFrustum = camera->GetFrustum();
  }
  // Read before UpdateEnvironment, so any change that call makes to finalSet reaches this field at
  // the next update.
  lightDirection = environment_.finalSet.GetShadowDirection();
  imageManager_.Cull();
  environment_.UpdateEnvironment(this, frame);
  TKZImageFrameRecord images;
  // The 64-bit time is split into low and high words: 5,000,000,000 becomes 705,032,704 and 1. The
  // low word can turn out negative, so it has to be read as unsigned when the two are joined
  // again.
  images.frameTime[0] = static_cast<int32_t>(frame.currentTime & 0xFFFFFFFF);
  images.frameTime[1] = static_cast<int32_t>(frame.currentTime >> 32);
  images.elapsed = frame.elapsed;
  imageManager_.UpdateImages(images);
  skydome_.Update(frame.elapsed);
  if (TKZTerrainScene* terrainScene = GetTerrainScene())
    terrainScene->Update(frame.currentTime, frame.elapsed, GetCamera(), terrainUpdate);
  if (sunGlareEnabled) {
    // The glare's target follows the device's viewport.
    const int32_t deviceViewport[2] = {device_ ? device_->viewport.right - device_->viewport.left : 0,
                                       device_ ? device_->viewport.bottom - device_->viewport.top : 0};
    sunGlare_.Update(frame.elapsed, deviceViewport);
  }
  soilCover_.Update(GetCamera());
  // Turns microseconds into seconds: a frame of 16,000 adds 0.016.
  soilCover_.windTime += static_cast<float>(frame.elapsed) * 0.000001f;
  motionManager_.Update(frame.currentTime);
  waterRipples_.Update(frame.elapsed);
  if (soundListener != 0)
    if (ISESoundEngine* engine = GetSoundEngine()) engine->DeliverListenerCallbacks(soundListener);
}

HRESULT TKZScene::RenderEffects(const TKZSceneRenderRecord& record) {
  if (!device_) return -1;
  if (IKZSceneEffects* effects = GetEffects()) effects->RenderEffects(GetCamera(), record.viewport, record.renderer, this);
  UpdateListener(record);
  return 0;
}

void TKZScene::UpdateListener(const TKZSceneRenderRecord& record) {
  // A client can switch the listener off; a scene without a client still updates it. Without a
  // camera the listener faces along +z with +y up.
  if (soundListener == 0 || (client && !client->listenerEnabled)) return;
  ISESoundEngine* engine = GetSoundEngine();
  if (!engine) return;
  const TRECamera* camera = GetCamera();
  const TEVector3 forward = camera ? camera->GetDirection() : TEVector3{0.0f, 0.0f, 1.0f};
  const TEVector3 up = camera ? camera->GetUp() : TEVector3{0.0f, 1.0f, 0.0f};
  engine->SetListenerInformation(soundListener, GetListenerPoint(record.listenerPoint), forward, up);
}

HRESULT TKZScene::Render(const TKZSceneRenderRecord& record) {
  if (!device_) return -1;
  if (record.renderer) {
    // The flag is written for both states, so switching the effect off reaches the renderer too.
    // The values are passed on just while it is on.
    record.renderer->depthOfField = depthOfField;
    if (depthOfField) record.renderer->SetDepthOfField(depthOfFieldValues, depthOfFieldMode);
  }
  RenderEffects(record);
  // Effects and the listener have already run by now, even for an inactive scene, although the
  // call then reports -1.
  if (!IsActive()) return -1;
  imageManager_.RenderImages(record.renderer);
  if (TKZTerrainScene* terrainScene = GetTerrainScene()) terrainScene->ResetRenderFlags();
  motionManager_.Render();
  // The line drawer dereferences its renderer when it draws, so without one the grid is skipped
  // and the selection receives null in its place.
  TKZSceneDebugLines lines(record.renderer);
  if (record.renderer) DrawWalkGrid(&lines);
  RenderDebugSelection(*debugSelection_, record.renderer, record.renderer ? &lines : nullptr);
  return 0;
}

// The pass after the frame: the frame's own pass (Render) has already run the
// effects at this scene time, so a second run would file every particle again
// into the next frame's pool and fire zero-delay events twice; only the
// listener follows the camera here and its queued callbacks are delivered.
HRESULT TKZScene::RenderExtra(const TKZClientRenderRecord&) {
  if (!device_) return -1;
  UpdateListener(TKZSceneRenderRecord{});
  if (soundListener != 0)
    if (ISESoundEngine* engine = GetSoundEngine()) engine->DeliverListenerCallbacks(soundListener);
  return 0;
}

HRESULT TKZScene::RenderScenePrePass(TRERenderer* renderer) {
  if (!IsActive() || !device_) return 0;
  // walkGridDisplay alone opens this pass, unlike Render, where either grid switch will do. The
  // flush comes last, after the grid's lines have been handed over, and also runs without a
  // renderer.
  if (walkGridDisplay && renderer) {
    TKZSceneDebugLines lines(renderer);
    DrawWalkGrid(&lines);
  }
  device_->FlushDebugGeometry();
  return 0;
}

int32_t TKZScene::ShadowTest(const TRESphere& sphere) {
  if (!shadowRenderer_ || !shadowRenderer_->shadowsActive) return 0;
  // The mask keeps the two lowest bits, so the answer lies in 0..3: a classification of 6 would
  // come out as 2. 0 also stands for no active shadows.
  return static_cast<int32_t>(shadowRenderer_->shadowMaps.ClassifySphere(sphere.centre, sphere.radius) & 3u);
}

bool TKZSceneMotionRenderer::IsSphereVisible(const TEVector3& centre, float radius) {
  return ViewFrustumTestSphere(scene_->cameraFrustum, centre, radius);
}

HRESULT TKZSceneMotionRenderer::DrawModel(TREModelResource* model, const TEMatrix4x4& world, float opacity) {
  TRERenderer* renderer = scene_->GetRenderer();
  if (!renderer || !model) return -1;
  const TREModelPose pose = PlacedModelPose(world, 1.0f);
  TREModelRenderParams params;
  params.opacity = opacity;
  return RenderModelPose(&pose, model, &renderer->GetRenderList(), &params);
}

// ---------------------------------------------------------------------------
// Node manager

HRESULT TKZSceneDebugLines::DrawLine(const TEVector3& from, const TEVector3& to, uint32_t colour, uint8_t) {
  return renderer_->DrawDebugSegment(from, to, colour);
}

HRESULT TKZSceneDebugLines::AddTriangle(const TEVector3& a, const TEVector3& b, const TEVector3& c, uint32_t colour) {
  TREDevice* device = renderer_->GetDevice();
  return device ? device->DrawDebugTriangle(a, b, c, colour) : -1;
}

int32_t TKZScene::DrawWalkGrid(TREDebugRenderer* lines) {
  if (!(walkGridDetailDisplay || walkGridDisplay) || !lines) return -1;
  // The lock is held just for the drawing. Detail takes precedence: with both switches on the grid
  // is drawn at level 2, otherwise at level 1.
  TKZNodeManager* nodes = LockNodeManager();
  if (!nodes) return -1;
  nodes->RenderDebug(lines, cameraFrustum, walkGridDetailDisplay ? 2 : 1);
  UnlockNodeManager();
  return 0;
}

TKZNodeManager* TKZScene::LockNodeManager() {
  TKZWorld* world = core_ ? core_->GetWorld() : nullptr;
  // One flag records the hold, so the lock does not nest: a second call before UnlockNodeManager
  // gets null. A non-null result must be paired with that call.
  if (!world || !world->IsActive() || nodeManagerLocked_) return nullptr;
  world->GetNodeManagerObject().GetLock().BeginRead();
  nodeManagerLocked_ = true;
  return &world->GetNodeManagerObject();
}

void TKZScene::UnlockNodeManager() {
  TKZWorld* world = core_ ? core_->GetWorld() : nullptr;
  if (!nodeManagerLocked_ || !world) return;
  world->GetNodeManagerObject().GetLock().EndRead();
  nodeManagerLocked_ = false;
}

bool TKZScene::RayCastNodes(const TKZNodeRayQuery& query, TKZNodeRayHit* hit) {
  // False means either no hit or no lock. A caller that already holds LockNodeManager therefore
  // gets false for any ray.
  TKZNodeManager* nodes = LockNodeManager();
  if (!nodes) return false;
  const bool found = nodes->RayCastNodes(query, hit);
  UnlockNodeManager();
  return found;
}

int32_t TKZScene::LockGroundModel(TKZGroundRecord* record) {
  if (!record) return -1;
  // Cleared first, because a non-null nodes pointer marks the lock as held. The hold is kept in
  // the record and not in nodeManagerLocked_, so it does not depend on LockNodeManager. On failure
  // there is nothing for the caller to unlock.
  record->nodes = nullptr;
  TKZWorld* world = core_ ? core_->GetWorld() : nullptr;
  if (!world) return -1;
  TKZNodeManager& nodes = world->GetNodeManagerObject();
  // The ready flag is read under the lock too.
  nodes.GetLock().BeginRead();
  if (!nodes.AreFieldsBuilt()) {
    nodes.GetLock().EndRead();
    return -1;
  }
  record->nodes = &nodes;
  return 0;
}

void TKZScene::UnlockGroundModel(TKZGroundRecord* record) {
  // The null test makes unlocking harmless after a failed lock or a second time with the same
  // record.
  if (!record || !record->nodes) return;
  record->nodes->GetLock().EndRead();
  record->nodes = nullptr;
}

bool TKZScene::GroundRayTest(const TKZNodeRayQuery& query, float* distance) {
  TKZGroundRecord ground;
  if (LockGroundModel(&ground) < 0) return false;
  TKZNodeRayHit hit;
  const bool found = ground.nodes->RayCastNodes(query, &hit);
  UnlockGroundModel(&ground);
  // The hit is a local copy, so it can be read after the unlock. Without a hit the caller's
  // distance is left untouched.
  if (found && distance) *distance = hit.distance;
  return found;
}

// ---------------------------------------------------------------------------
// Services

void TKZScene::StopSound(int32_t playId) {
  // A listener set takes precedence over the engine, matching the way HandleMessage routes
  // samples, so a stop goes where the play request went.
  if (listenerSet) {
    listenerSet->RequestStop(playId);
  } else if (soundListener != 0) {
    if (ISESoundEngine* engine = GetSoundEngine()) engine->QueueStopSound(playId);
  }
}

void TKZScene::SetSunGlareEnabled(bool on) {
  // The shared switch overrides a request to turn the glare on. An unchanged value returns early,
  // which keeps device objects from being created twice; without a device, RestoreDeviceObjects
  // creates them later.
  const uint8_t value = on && !IsSunGlareSwitchedOff() ? 1 : 0;
  if (value == sunGlareEnabled) return;
  sunGlareEnabled = value;
  if (!device_) return;
  if (value)
    sunGlare_.CreateDeviceObjects(device_);
  else
    sunGlare_.ReleaseDeviceObjects();
}

void TKZScene::SetMotionTrailQuality(float quality) {
  quality = quality < 0.0f ? 0.0f : (quality > 1.0f ? 1.0f : quality);
  motionTrailQuality = quality;
  // The fraction is dropped: a quality of 0.5 asks for half of kMotionPoolSize, and 0 for an empty
  // pool.
  motionManager_.Init(this, static_cast<int32_t>(quality * kMotionPoolSize));
}

TEVector3 TKZScene::GetListenerPoint(const TEVector3& point) const {
  const TRECamera* camera = GetCamera();
  if (!camera) return point;
  const TEVector3& c = camera->GetPosition();
  // The midpoint of camera and point: a camera at (10, 4, 0) and a point at (20, 0, 0) give (15,
  // 2, 0).
  return {(c.x + point.x) * 0.5f, (c.y + point.y) * 0.5f, (c.z + point.z) * 0.5f};
}

void TKZScene::PlayStreamMessage(const TSEStreamPlayInfo& record) {
  ISESoundEngine* engine = GetSoundEngine();
  if (!engine) return;
  // A name containing a colon is taken as a complete location and bypasses the content packs. So
  // does a name for which no pack folder is found.
  if (std::strchr(record.name, ':')) {
    engine->PlayStream(soundListener, record);
    return;
  }
  TKZSPContentPackManager* packs = GetContentPackManager();
  const char* folder = packs ? packs->FindStreamFolder(record.name) : nullptr;
  if (!folder || !*folder) {
    engine->PlayStream(soundListener, record);
    return;
  }
  const size_t folderLength = std::strlen(folder);
  const size_t nameLength = std::strlen(record.name);
  // One byte of the name buffer is reserved for the terminator. Cutting the name short would ask
  // for a different stream, so one that does not fit is logged and dropped.
  if (folderLength + nameLength > TSEStreamPlayInfo::kNameSize - 1) {
    DebugPrintf("Stream \"%s\" not played: its folder \"%s\" makes the name too long", kDebugWarning, record.name,
                folder);
    return;
  }
  TSEStreamPlayInfo stream;
  stream.CopyFrom(record);
  // No separator is added, so the folder must bring its own: "music/" and "a.ogg" become
  // "music/a.ogg". The second copy takes one byte more to carry the terminator.
  std::memcpy(stream.name, folder, folderLength);
  std::memcpy(stream.name + folderLength, record.name, nameLength + 1);
  engine->PlayStream(soundListener, stream);
}

// ---------------------------------------------------------------------------
// View messages

void TKZScene::HandleMessage(int32_t type, const void* data, int32_t size) {
  // A null pointer with size 0 gets past this test; the cases that read a fixed layout then refuse
  // it by their size checks. Messages of the wrong size are ignored without a report.
  if (!data && size > 0) return;
  ISESoundEngine* engine = GetSoundEngine();
  switch (type) {
    case kScenePlaySample: {
      TSESamplePlayInfo sample;
      if (!UnpackSampleRecord(data, size, &sample)) break;
      if (listenerSet) {
        // The set also receives the client's own listener position, or the origin when there is no
        // client.
        const TEVector3 own = client ? client->GetListenerPosition() : TEVector3{0.0f, 0.0f, 0.0f};
        listenerSet->QueuePlayFromView(sample, own);
      } else if (engine) {
        engine->QueuePlaySample(sample);
      }
      break;
    }
    case kScenePlayStream: {
      TSEStreamPlayInfo stream;
      if (UnpackStreamRecord(data, size, &stream)) PlayStreamMessage(stream);
      break;
    }
    case kSceneStopMusic:
    case kSceneStopAmbient:
      if (size != 8 || !engine) break;
      if (type == kSceneStopMusic)
        engine->StopMusic(Read<int64_t>(data, 0));
      else
        engine->StopAmbient(Read<int64_t>(data, 0));
      break;
    case kSceneFadeMusic:
    case kSceneFadeAmbient:
      // The float is at offset 0 and the 64-bit value at offset 8, which makes 16 bytes; bytes 4
      // to 7 are not read.
      if (size != 16 || !engine) break;
      if (type == kSceneFadeMusic)
        engine->FadeMusic(Read<float>(data, 0), Read<int64_t>(data, 8));
      else
        engine->FadeAmbient(Read<float>(data, 0), Read<int64_t>(data, 8));
      break;
    case kSceneAddThunderTime:
    case kSceneSetThunderTime:
      if (size != 4) break;
      // With 2,000,000 microseconds left, a message of 3 seconds gives 5,000,000 when adding and
      // 3,000,000 when setting. The strength is updated afterwards so that it sees the new time.
      environment_.thunderRemaining =
          (type == kSceneAddThunderTime ? environment_.thunderRemaining : 0) + MessageSeconds(data);
      environment_.UpdateThunderStrength();
      break;
    case kSceneEnvironmentFade: {
      if (size != static_cast<int32_t>(sizeof(TKZEnvironmentFadeRequest))) break;
      TKZEnvironmentFadeRequest request;
      std::memcpy(&request, data, sizeof(request));
      // FindFade needs a terminated string, and the sender's bytes may fill the whole field.
      request.name[sizeof(request.name) - 1] = 0;
      auto* set = static_cast<TKZEnvironmentSet*>(const_cast<void*>(RecordObjectFromHandle(request.set, kRecordEnvironmentSet)));
      // Fades are told apart by name: a known one goes to the restart path, so the same name is
      // not added twice.
      if (TKZEnvironmentFade* fade = environment_.FindFade(request.name))
        environment_.RestartFadeIfListed(fade, request);
      else
        environment_.AddFade(request, set);
      break;
    }
    case kSceneDepthOfField:
      if (size >= 1) depthOfField = *static_cast<const uint8_t*>(data) != 0 ? 1 : 0;
      break;
    case kSceneDepthOfFieldFocus:
      // Four floats take 16 bytes and the mode the last 4. They are stored even while depth of
      // field is off, so this message and the switch may come in either order.
      if (size != 20) break;
      for (int32_t i = 0; i < 4; ++i) depthOfFieldValues[i] = Read<float>(data, 4 * i);
      depthOfFieldMode = Read<int32_t>(data, 16);
      break;
    case kSceneAchievement:
      if (size == 4) ReportAchievement(Read<int32_t>(data, 0));
      break;
    default:
      break;
  }
}

void RegisterSceneClasses() {
  RegisterEnvironmentClasses();
  RegisterSceneDispatcherClasses();
  RegisterObjectClass<TKZRenderer>();
  RegisterObjectClass<TKZScenePicker>();
  RegisterObjectClass<TKZTerrainScene>();
  RegisterObjectClass<TKZSoilCoverManager>();
  RegisterMotionManagerClasses();
}
