#include "kz/Terrain/KZTerrainScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/Math/EHash.h"
#include "base/Math/ERandom.h"
#include "base/System/EDebug.h"
#include "kz/Terrain/KZCliffData.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Terrain/KZTerrainShaders.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REDevice.h"
#include "render/Device/REStateRecord.h"
#include "render/Device/REDeviceResource.h"
#include "render/Device/RERenderTarget.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/RETextureResource.h"
#include "render/Frame/RERenderer.h"
#include "render/Geometry/REGeometry.h"
#include "render/Scene/RECamera.h"

namespace {

// Items of the set's lists come from packs: only their own kinds count.
template <class T>
T* AsKind(TEObject* object) {
  return object && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

bool IsThunderCandidate(const TKZThunderLightning* lightning, float intensity) {
  return lightning && (intensity > 0.7f || !lightning->spawnAtHighIntensity);
}

}  // namespace

bool PickThunderLightning(const TKZTerrainSet* set, float intensity, float rotation, TKZThunderPick* out) {
  if (!set || set->thunderRanges.GetCount() == 0) return false;
  const TKZThunderLightningList& all = set->thunderLightnings;
  int32_t candidates = 0;
  for (int32_t i = 0; i < all.GetCount(); ++i)
    candidates += IsThunderCandidate(AsKind<TKZThunderLightning>(all.GetItem(i)), intensity) ? 1 : 0;
  if (candidates == 0) return false;
  const auto* range = AsKind<TKZThunderRange>(set->thunderRanges.GetItem(RandomRange(0, set->thunderRanges.GetCount() - 1)));
  TKZThunderPick pick;
  pick.scale = RandomRangeFloat(0.16f, 0.5f);
  pick.pass = pick.scale > 0.35f ? 1 : 0;
  const float width = range ? range->thunderRange : 0.0f;
  pick.angle = (range ? range->skyAngle : 0.0f) + RandomRangeFloat(-width, width) + rotation;
  pick.mirrored = RandomRange(0, 1) == 1 ? 1 : 0;
  int32_t chosen = RandomRange(0, candidates - 1);
  for (int32_t i = 0; i < all.GetCount() && !pick.lightning; ++i) {
    auto* lightning = AsKind<TKZThunderLightning>(all.GetItem(i));
    if (IsThunderCandidate(lightning, intensity) && chosen-- == 0) pick.lightning = lightning;
  }
  if (out) *out = pick;
  return pick.lightning != nullptr;
}

void TKZWaterScene::Unbind() {
  terrain = nullptr;
  active = 0;
}

void TKZWaterScene::SetWaterHeight(float height) {
  if (height < 0.0f) height = 0.0f;
  if (height == waterHeight_) return;
  waterHeight_ = height;
  if (HasDevice()) BuildFixedPlane();
}

uint32_t TKZWaterScene::PackColour(const float colour[3]) {
  uint32_t packed = 0;
  for (int32_t c = 2; c >= 0; --c) packed = packed * 256 + (static_cast<uint32_t>(255.0f * colour[c]) & 0xFF);
  return packed;
}

void TKZWaterScene::BuildFixedPlane() {
  const float extent = (camera ? camera->GetFar() : 0.0f) * 1.42f;
  const float y = waterHeight_ + 1.0f / 64.0f;
  const float uMax = static_cast<float>(mapWidth) / 8.0f;
  const float vMax = static_cast<float>(mapDepth) / 8.0f;
  for (int32_t k = 0; k < 4; ++k) {
    const bool right = (k & 1) != 0, far = (k & 2) != 0;
    fixedPlane_[k] = {right ? extent : -extent, y, far ? extent : -extent, right ? uMax : 0.0f, far ? vMax : 0.0f};
  }
  ++planeBuilds;
}

namespace {

// A render target of the terrain side: the renderer's colour format, no
// depth buffer, tagged for the device's tracking by the code of the line,
// the routine and the source that ask for it.
HRESULT MakeTerrainTarget(TREDevice* device, const char* name, int32_t width, int32_t height, uint32_t line,
                          const char* caller, const char* source, TERef& out) {
  TRERenderTargetRequest request;
  request.name = name;
  request.width = width;
  request.height = height;
  request.colorFormat = 4;
  request.flags[0] = 1;
  request.sharing = static_cast<int32_t>(Crc32OfString(Crc32OfString(line, caller), source));
  return device->CreateRenderTarget(out, request);
}

bool HasSize(const TERef& target, int32_t width, int32_t height) {
  const auto* made = target.As<TRERenderTarget>();
  return made && made->width == width && made->height == height;
}

}  // namespace

HRESULT TKZWaterScene::CreateDeviceObjects(TREDevice* device) {
  TKZTerrainDeviceObjects::CreateDeviceObjects(device);
  return ValidateReflectionSurface();
}

void TKZWaterScene::ReleaseDeviceObjects() {
  reflection_.ReleaseRef();
  TKZTerrainDeviceObjects::ReleaseDeviceObjects();
}

HRESULT TKZWaterScene::ValidateReflectionSurface() {
  if (!HasDevice() || HasSize(reflection_, kReflectionSize, kReflectionSize)) return 0;
  reflection_.ReleaseRef();
  return MakeTerrainTarget(GetDevice(), "Water", kReflectionSize, kReflectionSize, __LINE__,
                           "TKZWaterScene::ValidateReflectionSurface", "kz/source/Terrain/KZWaterScene",
                           reflection_);
}

HRESULT TKZSunGlare::CreateDeviceObjects(TREDevice* device) {
  TKZTerrainDeviceObjects::CreateDeviceObjects(device);
  return 0;
}

void TKZSunGlare::ReleaseDeviceObjects() {
  target_.ReleaseRef();
  TKZTerrainDeviceObjects::ReleaseDeviceObjects();
}

HRESULT TKZSunGlare::ValidateRenderTarget(int32_t width, int32_t height) {
  if (!HasDevice() || HasSize(target_, width, height)) return 0;
  target_.ReleaseRef();
  if (width <= 0 || height <= 0) return 0;
  return MakeTerrainTarget(GetDevice(), "Sunglare", width, height, __LINE__, "TKZSunGlare::ValidateRenderTarget",
                           "kz/source/Terrain/KZSunGlare", target_);
}

void TKZWaterScene::Update(int64_t frameTime) {
  ValidateReflectionSurface();
  if (camera) {
    const TEVector3 eye = camera->GetPosition();
    const float extent = std::trunc(camera->GetFar() * 1.42f);
    const float y = waterHeight_ + 1.0f / 64.0f;
    for (int32_t k = 0; k < 4; ++k) {
      const float x = eye.x + ((k & 1) != 0 ? extent : -extent);
      const float z = eye.z + ((k & 2) != 0 ? extent : -extent);
      cameraPlane_[k] = {x, y, z, x / 8.0f, z / 8.0f};
    }
  }
  const float t = static_cast<float>(frameTime) * 0.000001f;
  wavePhaseA += t * waveSpeedA;
  wavePhaseB += t * waveSpeedB;
  waveOffsets = {wavePhaseA * 0.1f, wavePhaseA * 0.01f, wavePhaseB * -0.025f, wavePhaseB * -0.13f};
}

void TKZSunGlare::LoadTextures() {
  if (!sunTexture) DebugWrite(kDebugWarning, "Sun missing!");
  if (!glareTexture) DebugWrite(kDebugWarning, "SunGlare missing!");
  texturesLoaded = 1;
}

void TKZSunGlare::SetSunDirection(float dx, float dz) {
  const float z = dx == 0.0f && dz == 0.0f ? -0.001f : -dz;
  azimuth = std::atan2(-dx, z);
  direction.x = std::sin(azimuth);
  direction.z = std::cos(azimuth);
}

void TKZSunGlare::SetGlareTint(uint8_t red, uint8_t green, uint8_t blue) {
  const uint8_t bytes[3] = {red, green, blue};
  for (int32_t c = 0; c < 3; ++c) glareTint[c] = bytes[c] < 21 ? static_cast<float>(bytes[c]) / 256.0f : 20.0f / 256.0f;
  glareOn = red != 0 || green != 0 || blue != 0 ? 1 : 0;
}

bool TKZSunGlare::ProjectSun(const TEVector3& eye, float farDistance, const TEMatrix4x4& view,
                             const TEMatrix4x4& projection) {
  const TEVector4 sun{eye.x + direction.x * farDistance, eye.y + direction.y * farDistance,
                      eye.z + direction.z * farDistance, 1.0f};
  TEVector4 viewed, clip;
  TransformVector4(view, sun, &viewed);
  TransformVector4(projection, viewed, &clip);
  onScreen = 0;
  if (clip.w <= 0.0f) return false;
  const float x = 0.5f * clip.x / clip.w, y = 0.5f * clip.y / clip.w;
  if (std::fabs(x) > 0.6f || std::fabs(y) > 0.6f) return false;
  projected = {x, -y, 0.5f * clip.z / clip.w, 0.0f};
  onScreen = 1;
  return true;
}

HRESULT TKZTerrainScene::Initialize(int32_t width, int32_t depth, float cell, TEObject*, TEObject*,
                                    TKZWaterScene* waterScene, TRECamera* sceneCamera) {
  mapWidth = width;
  mapDepth = depth;
  cellSize = cell;
  water = waterScene;
  if (water) {
    water->camera = sceneCamera;
    water->mapWidth = width;
    water->mapDepth = depth;
  }
  detailDistance = 0.0f;
  // log2 of the width by a bounded doubling from 4: a width that is no power
  // of two ends at the power above it (and is not drawn).
  rowShift = 2;
  while (rowShift < 30 && (1 << rowShift) < width) ++rowShift;
  return 0;
}

bool TKZTerrainScene::IsDrawable() const {
  return mapWidth > 0 && mapDepth > 0 && (mapWidth & (mapWidth - 1)) == 0 && mapWidth % 16 == 0 &&
         mapDepth % 16 == 0;
}

TKZTerrainScene::TKZTerrainScene() {
  positionFormat_.AddElement(0x2010000);
  for (const uint32_t code : {0xf1b0000u, 0xf060000u, 0xf060001u}) patchFormat_.AddElement(code);
}

TKZTerrainScene::~TKZTerrainScene() {
  ReleaseDeviceObjects();
  Deactivate();
}

HRESULT TKZTerrainScene::CreateDeviceObjects(TREDevice* device) {
  HRESULT result = TKZTerrainDeviceObjects::CreateDeviceObjects(device);
  if (result >= 0) result = CreateDeclarations();
  if (result >= 0) BindTerrainTextures();
  if (result >= 0) result = CreateSharedStreams();
  if (result >= 0) result = RefreshPool();
  if (result < 0) return result;
  RecomputeBounds();
  return 0;
}

HRESULT TKZTerrainScene::CreateSharedStreams() {
  TREDevice* device = GetDevice();
  if (!device) return 0;
  TREVertexBufferRequest positions;
  positions.format = &positionFormat_;
  positions.vertexCount = kPatchVertices;
  HRESULT result = device->CreateVertexBuffer(positionStream_, positions);
  if (result < 0) return result;
  auto* stream = positionStream_.As<TREVertexBuffer>();
  TREBufferLock lock;
  if (!stream || (result = stream->Lock(&lock)) < 0) return stream ? result : E_FAIL;
  BuildPatchPositions(reinterpret_cast<float*>(lock.data));
  stream->Unlock(&lock);

  TREIndexBufferRequest indices;
  indices.count = kPatchIndices;
  if ((result = device->CreateIndexBuffer(indexList_, indices)) < 0) return result;
  auto* list = indexList_.As<TREIndexBuffer>();
  TREIndexBufferLock indexLock;
  if (!list || (result = list->Lock(&indexLock)) < 0) return list ? result : E_FAIL;
  uint16_t shared[kPatchIndices];
  BuildPatchIndices(shared);
  std::memcpy(indexLock.data, shared, sizeof shared);
  list->Unlock();
  return 0;
}

HRESULT TKZTerrainScene::UploadEntry(TKZTerrainPoolEntry& entry) {
  auto* buffer = entry.buffer.As<TREVertexBuffer>();
  if (!buffer) return 0;
  TREBufferLock lock;
  const HRESULT result = buffer->Lock(&lock);
  if (result < 0) return result;
  std::memcpy(lock.data, entry.vertices.data(), entry.vertices.size());
  return buffer->Unlock(&lock);
}

void TKZTerrainScene::ReleaseDeviceObjects() {
  ReleasePool();
  positionStream_.ReleaseRef();
  indexList_.ReleaseRef();
  ReleaseTerrainTextures();
  patchDeclaration_.ReleaseRef();
  TKZTerrainDeviceObjects::ReleaseDeviceObjects();
  scanDone = 0;
  lowTerrain_.Release();
}

// The terrain data under shared access, or null with no access held (the
// access failed, or the terrain has no data and was left again).
const TKZTerrainData* TKZTerrainScene::BeginAccess() {
  TEObject* object = nullptr;
  if (access_) {
    if (access_->BeginTerrainAccess(&object) < 0) return nullptr;
  } else if (terrain) {
    terrain->GetLock().BeginRead();
    object = terrain;
  } else {
    return nullptr;
  }
  const TKZTerrainData* data = object ? static_cast<TKZTerrain*>(object)->GetData() : nullptr;
  if (!data) EndAccess();
  return data;
}

void TKZTerrainScene::EndAccess() {
  if (access_)
    access_->EndTerrainAccess();
  else if (terrain)
    terrain->GetLock().EndRead();
}

void TKZTerrainScene::CreatePatches() {
  patches_.reset();
  patchCount_ = 0;
  queue_.clear();
  if (!IsDrawable()) {
    if (!undrawableLogged_) {
      char line[128];
      std::snprintf(line, sizeof line,
                    "Terrain of %d x %d cells is not drawn: its width is no power of two or a size no multiple of 16",
                    mapWidth, mapDepth);
      DebugWrite(kDebugWarning, line);
    }
    undrawableLogged_ = true;
    return;
  }
  const int32_t columns = mapWidth / kPatchCells;
  const int32_t count = columns * (mapDepth / kPatchCells);
  patches_.reset(new (std::nothrow) TKZTerrainPatch[static_cast<size_t>(count)]);
  if (!patches_) return;
  patchCount_ = count;
  for (int32_t n = 0; n < count; ++n) {
    TKZTerrainPatch& patch = patches_[n];
    patch.SetOrigin(kPatchCells * (n % columns), kPatchCells * (n / columns));
    patch.centre = TEVector3{static_cast<float>(patch.xOrigin) + 8.5f, 0.0f, static_cast<float>(patch.zOrigin) + 8.5f};
  }
  queue_.reserve(static_cast<size_t>(count));
}

void TKZTerrainScene::RecomputeBounds() {
  if (!terrainEnabled || patchCount_ == 0) return;
  const TKZTerrainData* data = BeginAccess();
  for (int32_t n = 0; n < patchCount_; ++n) {
    patches_[n].Reset();
    if (data) patches_[n].MarkBelowWater(*data, data->waterLevel);
  }
  if (data) EndAccess();
}

void TKZTerrainScene::ReleasePool() {
  // A patch that loses its data is no longer active, so the next scan
  // builds it again.
  for (TKZTerrainPoolEntry& entry : pool_)
    if (entry.owner) entry.owner->Reset();
  pool_.clear();
}

HRESULT TKZTerrainScene::RefreshPool() {
  if (!HasDevice() || !loaded || !(detailDistance > 0.0f)) return 0;
  const auto side = static_cast<size_t>(detailDistance * 0.125f + 4.0f);
  if (pool_.size() != side * side) {
    ReleasePool();
    pool_.resize(side * side);
    TREVertexBufferRequest request;
    request.format = &patchFormat_;
    request.vertexCount = kPatchVertices;
    for (TKZTerrainPoolEntry& entry : pool_) {
      const HRESULT result = GetDevice()->CreateVertexBuffer(entry.buffer, request);
      if (result < 0) {
        ReleasePool();
        return result;
      }
    }
  }
  ApplyCliffs();
  return 0;
}

void TKZTerrainScene::SetCliffData(TKZCliffDataResource* cliff) {
  UnbindCliffs();
  cliffData_ = cliff;
  RefreshPool();
}

void TKZTerrainScene::ApplyCliffs() {
  auto* cliff = cliffData_.As<TKZCliffDataResource>();
  for (int32_t k = 0; k < patchCount_; ++k) {
    TKZCliffPatchDataResource* part = cliff && k < TKZCliffDataResource::kPatchCount ? cliff->GetPatch(k) : nullptr;
    if (part && !part->HasValidIndices()) {
      char line[96];
      std::snprintf(line, sizeof line, "CliffData: patch %d has indices past its vertices and is not drawn", k);
      DebugWrite(kDebugWarning, line);
      part = nullptr;
    }
    patches_[k].SetCliffBuffers(part);
    if (part) part->boundPatch = &patches_[k];
  }
}

void TKZTerrainScene::UnbindCliffs() {
  for (int32_t k = 0; k < patchCount_; ++k) patches_[k].SetCliffBuffers(nullptr);
}

TKZTerrainPoolEntry* TKZTerrainScene::TakePoolEntry() {
  if (pool_.empty()) return nullptr;
  for (TKZTerrainPoolEntry& entry : pool_)
    if (!entry.owner) return &entry;
  // Every entry is owned: the one whose patch went undrawn longest.
  size_t oldest = 0;
  float age = 0.0f;
  for (size_t n = 0; n < pool_.size(); ++n)
    if (pool_[n].owner->age > age) {
      age = pool_[n].owner->age;
      oldest = n;
    }
  return &pool_[oldest];
}

HRESULT TKZTerrainScene::Activate(TKZTerrainSet* set) {
  if (!HasDevice()) return 0;
  loaded = 1;
  // The grid covers the terrain the scene reads, whatever size it was
  // initialised with.
  if (const TKZTerrainData* data = BeginAccess()) {
    mapWidth = data->GetWidth();
    mapDepth = data->GetDepth();
    EndAccess();
  }
  CreatePatches();
  char line[96];
  std::snprintf(line, sizeof line, "Terrain of %d x %d cells: %d patches", mapWidth, mapDepth, patchCount_);
  DebugWrite(kDebugInfo, line);
  RecomputeBounds();
  terrainSet = set;
  BindTerrainTextures();
  patchBuilds = 0;
  RecomputeBounds();
  LookUpMapResources();
  return RefreshPool();
}

namespace {

template <typename T>
T* AsKind(TEResource* resource) {
  return resource && resource->IsKindOf(T::kClassId) ? static_cast<T*>(resource) : nullptr;
}

}  // namespace

void TKZTerrainScene::LookUpMapResources() {
  UnbindCliffs();
  cliffData_.ReleaseRef();
  lowTerrainTexture_.ReleaseRef();
  systemTexture_.ReleaseRef();
  if (!resources_) return;
  lowTerrainTexture_ = AsKind<TRETextureResource>(resources_->FindBySecondName("LowTerrainTexture"));
  auto* mesh = AsKind<TREMeshResource>(resources_->FindBySecondName("LowTerrainMesh"));
  auto* blocks = AsKind<TKZLowTerrainBlockInfoR>(resources_->FindByName("LowTerrainBlocks"));
  if (mesh && blocks)
    if (const TKZTerrainData* data = BeginAccess()) {
      lowTerrain_.LoadBlocks(*blocks, mesh->triangles.GetCount(), data->GetWidth(), data->GetDepth());
      EndAccess();
    }
  cliffData_ = AsKind<TKZCliffDataResource>(resources_->FindByName("CliffData"));
  systemTexture_ = AsKind<TRETextureResource>(resources_->FindByName("[SYSTEM]TX\\12"));
}

TKZCliffDataResource* TKZTerrainScene::GetCliffData() const { return cliffData_.As<TKZCliffDataResource>(); }

void TKZTerrainScene::Deactivate() {
  ReleasePool();
  UnbindCliffs();
  cliffData_.ReleaseRef();
  patches_.reset();
  patchCount_ = 0;
  queue_.clear();
  terrainSet = nullptr;
  ReleaseTerrainTextures();
  detailDistance = 0.0f;
  scanDone = 0;
  loaded = 0;
  lowTerrain_.Release();
  lowTerrainTexture_.ReleaseRef();
  systemTexture_.ReleaseRef();
  lastCameraPosition = TEVector3{-512.0f, -512.0f, -512.0f};
}

int32_t TKZTerrainScene::GetActivePatchCount() const {
  int32_t active = 0;
  for (int32_t n = 0; n < patchCount_; ++n) active += patches_[n].active ? 1 : 0;
  return active;
}

void TKZTerrainScene::Update(int64_t, const int32_t*, TRECamera* camera, uint8_t updateFlag) {
  dataBuilt = updateFlag == 1 ? 1 : 0;
  if (!terrainEnabled) return;
  UpdateLowTerrain(updateFlag);
  // Without the low-detail terrain the distance is the camera's far one; so
  // too while the game has written no terrain detail range.
  const bool ranged = lowTerrain_.IsPresent() && terrainDetailRange > 0.0f;
  float distance = ranged ? terrainDetailRange : kMaxDetailDistance;
  if (!ranged && camera) distance = std::min(camera->GetFar(), kMaxDetailDistance);
  if (distance != detailDistance) scanDone = 0;
  if (scanDone || !HasDevice() || !camera) return;
  if (distance != detailDistance) {
    detailDistance = distance;
    for (int32_t n = 0; n < patchCount_; ++n) patches_[n].Reset();
    RefreshPool();
  }
  Scan(camera->GetPosition());
  BuildQueue();
}

void TKZTerrainScene::UpdateLowTerrain(uint8_t wanted) {
  if (lowTerrain_.IsPresent() && !wanted) {
    lowTerrain_.Release();
    scanDone = 0;
  } else if (!lowTerrain_.IsPresent() && wanted && loaded && IsDrawable()) {
    if (const TKZTerrainData* data = BeginAccess()) {
      lowTerrain_.Generate(*data);
      EndAccess();
    }
    scanDone = 0;
  }
}

void TKZTerrainScene::Scan(const TEVector3& camera) {
  queue_.clear();
  if (patchCount_ > 0) {
    const float reach = detailDistance + 16.0f;
    const float radius2 = reach * reach;
    const float mx = (lastCameraPosition.x + camera.x) * 0.5f;
    const float mz = (lastCameraPosition.z + camera.z) * 0.5f;
    const float dx = camera.x - lastCameraPosition.x;
    const float dz = camera.z - lastCameraPosition.z;
    const float half = std::sqrt(dx * dx + dz * dz) * 0.5f + reach;
    // The square is cut to the terrain before converting.
    const auto cell = [](float v, int32_t size) {
      return static_cast<int32_t>(std::clamp(v, 0.0f, static_cast<float>(size - 1)));
    };
    const int32_t x0 = cell(mx - half, mapWidth), x1 = cell(mx + half, mapWidth);
    const int32_t z0 = cell(mz - half, mapDepth), z1 = cell(mz + half, mapDepth);
    const int32_t columns = mapWidth / kPatchCells;
    for (int32_t z = z0; z <= z1; z += kPatchCells)
      for (int32_t x = x0; x <= x1; x += kPatchCells) {
        const int32_t n = (z / kPatchCells) * columns + x / kPatchCells;
        if (n < 0 || n >= patchCount_) continue;
        TKZTerrainPatch& patch = patches_[n];
        const float px = patch.centre.x - camera.x;
        const float pz = patch.centre.z - camera.z;
        if (px * px + pz * pz < radius2) {
          if (!patch.active && std::find(queue_.begin(), queue_.end(), n) == queue_.end()) queue_.push_back(n);
        } else if (patch.active) {
          patch.Reset();
        }
      }
  }
  lastCameraPosition = camera;
  scanDone = 1;
}

void TKZTerrainScene::BuildQueue() {
  if (queue_.empty() || !terrainSet) return;
  const TKZTerrainData* data = BeginAccess();
  if (data && water && data->waterLevel != water->GetWaterHeight()) {
    water->SetWaterHeight(data->waterLevel);
    if (ripples) ripples->waterHeight = data->waterLevel;
    // The patch boxes reach down to the mirror image about the water.
    for (int32_t n = 0; n < patchCount_; ++n) {
      patches_[n].MarkBelowWater(*data, data->waterLevel);
      if (patches_[n].active) patches_[n].ComputeBounds(data->waterLevel);
    }
  }
  if (data && data->GetWidth() > 0 && data->GetDepth() > 0) {
    for (const int32_t n : queue_) {
      TKZTerrainPatch& patch = patches_[n];
      TKZTerrainPoolEntry* entry = TakePoolEntry();
      if (!entry) break;
      patch.AttachVertexSlot(entry);
      patch.BuildVertexData(*data, terrainSet);
      UploadEntry(*entry);
      patch.ComputeBounds(data->waterLevel);
      patch.active = 1;
      ++patchBuilds;
    }
  }
  queue_.clear();
  if (data) EndAccess();
}

void TKZTerrainScene::SetDetailRange(float range) {
  terrainDetailRange = range;
  transitionStart = 0.85f * range;
  quarterRange = 0.25f * range;
  halfRange = 0.5f * range;
}

void TKZTerrainScene::SetColors(const float first[3], const float second[3], const float third[3]) {
  const float* const order[3] = {third, second, first};
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t k = 0; k < 3; ++k) colors[3 * c + k] = static_cast<uint8_t>(order[c][k] * 255.0f);
}

// ---------------------------------------------------------------------------
// The terrain passes

namespace {

// The set's texture behind each of the scene's terrain textures.
constexpr TKZTerrainSet::Texture kSceneTextures[TKZTerrainScene::kTerrainTextureCount] = {
    TKZTerrainSet::kCliffDiffuse1,   TKZTerrainSet::kCliffDiffuse2,   TKZTerrainSet::kCliffDiffuse3,
    TKZTerrainSet::kCliffDiffuse4,   TKZTerrainSet::kTerrainDiffuse,  TKZTerrainSet::kCliffNormalMap1,
    TKZTerrainSet::kCliffNormalMap2, TKZTerrainSet::kCliffNormalMap3, TKZTerrainSet::kCliffNormalMap4,
    TKZTerrainSet::kTerrainNormalMap, TKZTerrainSet::kCliffSpecular1, TKZTerrainSet::kCliffSpecular2,
    TKZTerrainSet::kCliffSpecular3, TKZTerrainSet::kCliffSpecular4, TKZTerrainSet::kTerrainSpecular,
};

constexpr int32_t kFilterAnisotropic = kFilterLinearMagAnisotropicMin;
// The device's extra-target bits: targets 1-3, 1 and 3, 1 and 2.
constexpr uint32_t kAllExtraTargets = 7;
constexpr uint32_t kExtraTargets1And3 = 5;
constexpr uint32_t kExtraTargets1And2 = 3;
// How far beyond a patch's half height the soil reaches from its centre,
// and the band's margin at a sub-block's corner.
constexpr float kSoilReach = 11.36f;
constexpr float kBandMargin = 5.68f;
// Patch age added per frame a patch is not drawn; a drawn patch's age.
constexpr float kAgeStep = 0.05f;

// The passes' own registers lie past the renderer's shared blocks: set on
// the device directly.
HRESULT VertexRegister(TREDevice* d, int32_t n, const TEVector4& value) {
  return d->SetVertexShaderConstants(n, &value, 1);
}
HRESULT PixelRegister(TREDevice* d, int32_t n, const TEVector4& value) {
  return d->SetPixelShaderConstants(n, &value, 1);
}

TRETexture* AsTexture(TEObject* object) {
  return object && object->IsKindOf(TRETexture::kClassId) ? static_cast<TRETexture*>(object) : nullptr;
}

}  // namespace

void TKZTerrainScene::BindTerrainTextures() {
  ReleaseTerrainTextures();
  if (!HasDevice() || !terrainSet) return;
  for (int32_t n = 0; n < kTerrainTextureCount; ++n) {
    auto* resource = terrainSet->textures[kSceneTextures[n]].GetResource();
    if (resource && resource->IsKindOf(TRETextureResource::kClassId))
      static_cast<TRETextureResource*>(resource)->GetTexture(terrainTextures_[n]);
  }
}

void TKZTerrainScene::ReleaseTerrainTextures() {
  for (TERef& texture : terrainTextures_) texture.ReleaseRef();
}

HRESULT TKZTerrainScene::CreateDeclarations() {
  TREVertexDeclarationDesc patch;
  patch.AddElement(0x2010000, 0, 0);
  patch.AddElement(0xf1b0000, 0, 1);
  patch.AddElement(0xf060000, 4, 1);
  patch.AddElement(0xf060001, 8, 1);
  return GetDevice()->CreateVertexDeclaration(patchDeclaration_, patch);
}

TEVector4 TKZTerrainScene::GetFadeConstants(bool reflected) const {
  if (!lowTerrain_.IsPresent()) return TEVector4{5000.0f, 4000.0f, 0.0f, 0.0f};
  if (reflected) return TEVector4{0.0f, 0.0f, 1.0f, 0.0f};
  const float band = terrainDetailRange - transitionStart;
  return TEVector4{terrainDetailRange, transitionStart, band != 0.0f ? 1.0f / (band * band) : 0.0f,
                   halfRange * halfRange};
}

void TKZTerrainScene::SetUpPass(bool reflected) {
  TREDevice* d = GetDevice();
  d->SetIndexBuffer(nullptr);
  d->SetVertexBuffer(0, nullptr);
  d->SetVertexBuffer(1, nullptr);
  d->SetCullMode(kCullCounterClockwise);
  d->SetTextureFilter(0, kFilterAnisotropic);
  d->SetTextureFilter(2, kFilterLinear);
  d->SetTextureMipFilter(0, mipFilter);
  d->FlushVertexShaderConstants();
  d->FlushPixelShaderConstants();
  VertexRegister(d, 48, GetFadeConstants(reflected));
  for (int32_t stage = 1; stage <= 3; ++stage) d->SetTexture(stage, nullptr);
}

void TKZTerrainScene::RestorePass() {
  TREDevice* d = GetDevice();
  d->SetAlphaTestEnable(1);
  d->SetBlendMode(0);
  for (int32_t stage = 0; stage <= 2; ++stage) d->SetTextureFilter(stage, kFilterLinear);
  d->SetTextureMipFilter(0, 2);
  for (int32_t stage = 0; stage <= 3; ++stage) d->SetTexture(stage, nullptr);
}

HRESULT TKZTerrainScene::PrepareFrame(TRERenderer*) {
  if (!terrainEnabled || !HasDevice()) return 0;
  SetUpPass(false);
  RestorePass();
  return 0;
}

HRESULT TKZTerrainScene::RenderWater(TRERenderer*) {
  if (!terrainEnabled || !HasDevice()) return 0;
  SetUpPass(false);
  RestorePass();
  return 0;
}

HRESULT TKZTerrainScene::RenderTerrain(TRERenderer* renderer) {
  TREDevice* d = GetDevice();
  if (!terrainEnabled || !d || !renderer || !renderer->camera) return 0;
  // The soil marks its pixels in the stencil (0: the lighting pass leaves
  // them as drawn) and writes every extra target.
  d->SetStencilEnable(1);
  d->SetColorWriteMaskOfTarget(2, 14);
  d->SetRenderTargetMask(kAllExtraTargets);
  d->SetColorWriteMaskOfTarget(1, 15);
  d->SetColorWriteMaskOfTarget(2, 15);
  d->SetStencilFunction({kCompareAlways, 0, 255});
  d->SetStencilOperations({kStencilKeep, kStencilReplace, kStencilReplace});
  SetUpPass(false);
  const HRESULT result = DrawPatches(*renderer->camera);
  // The low-detail terrain only where no patch drew.
  d->SetColorWriteMaskOfTarget(1, 14);
  d->SetStencilFunction({kCompareNotEqual, 0, 255});
  d->SetStencilOperations({kStencilKeep, kStencilKeep, kStencilKeep});
  d->SetColorWriteMaskOfTarget(1, 15);
  d->SetColorWriteMaskOfTarget(2, 15);
  d->SetRenderTargetMask(kExtraTargets1And3);
  d->SetRenderTargetMask(kAllExtraTargets);
  d->SetStencilEnable(0);
  RestorePass();
  return result;
}

HRESULT TKZTerrainScene::DrawSoil(TKZTerrainPatch& patch, int32_t first, int32_t last) {
  TREDevice* d = GetDevice();
  static constexpr float kTextureScales[3] = {4.0f, 6.0f, 8.0f};
  const int32_t scale = terrainSet ? std::clamp(terrainSet->textureScale, 0, 2) : 1;
  const TEVector4 origin{static_cast<float>(patch.xOrigin), 0.0f, static_cast<float>(patch.zOrigin),
                         kTextureScales[scale]};
  VertexRegister(d, 123, origin);
  auto* buffer = patch.poolEntry ? patch.poolEntry->buffer.As<TREVertexBuffer>() : nullptr;
  if (!buffer) return 0;
  HRESULT result = d->SetVertexBuffer(1, buffer);
  if (result < 0) return result;
  return d->DrawIndexedPrimitives(kPrimitiveTriangleList, 0, kPatchVertices, first * 384, (last - first + 1) * 128);
}

HRESULT TKZTerrainScene::DrawPatches(TRECamera& camera) {
  TREDevice* d = GetDevice();
  auto* positions = positionStream_.As<TREVertexBuffer>();
  auto* indices = indexList_.As<TREIndexBuffer>();
  auto* declaration = patchDeclaration_.As<TREVertexDeclaration>();
  if (!positions || !indices || !declaration || pool_.empty()) return 0;
  const TEVector3 eye = camera.GetPosition();
  const TREViewFrustum& frustum = camera.GetFrustum();
  // The patches reach as far as the game's range with the low-detail
  // terrain beyond them, else (or while no range is written) as far as the
  // detail distance.
  const bool ranged = lowTerrain_.IsPresent() && terrainDetailRange > 0.0f;
  const float range = ranged ? terrainDetailRange : detailDistance;
  const float start = ranged ? transitionStart : detailDistance;
  const bool singleLayer = displayMode == 2;
  const auto near = [&](const TKZTerrainPatch& p) {
    return p.active && ViewFrustumTestBox(frustum, p.box.maximum_, p.box.minimum_);
  };
  const auto distance2 = [&](float x, float y, float z) {
    return (x - eye.x) * (x - eye.x) + (y - eye.y) * (y - eye.y) + (z - eye.z) * (z - eye.z);
  };

  // Soil: the plain programs (the glow pass's variants are not asked for)
  // into the main target and every extra target.
  const uint8_t glowPass = d->glowPassActive;
  const uint8_t alphaWrite = d->alphaWriteEnable;
  d->glowPassActive = 0;
  d->SetColorWriteMaskOfTarget(1, 15);
  d->SetColorWriteMaskOfTarget(2, 15);
  d->SetRenderTargetMask(kAllExtraTargets);
  d->SetTexture(0, AsTexture(terrainTextures_[kGroundDiffuseTexture].Get()));
  d->SetVertexDeclaration(declaration);
  d->SetAlphaTestEnable(0);
  d->SetTextureAddressMode(0, kAddressClamp);
  d->SetTextureFilter(0, kFilterAnisotropic);
  d->SetTextureFilter(2, kFilterAnisotropic);
  d->SetTexture(2, AsTexture(terrainTextures_[kGroundNormalTexture].Get()));
  d->SetTextureFilter(7, kFilterPoint);
  d->FlushPixelShaderConstants();
  PixelRegister(d, 10, TEVector4{1.0f, 1.0f, -0.01f, 0.0f});
  HRESULT result = d->SetVertexBuffer(0, positions);
  if (result >= 0) result = d->SetIndexBuffer(indices);
  if (result < 0) {
    d->glowPassActive = glowPass;
    return result;
  }
  d->SetBlendMode(0);
  for (TKZTerrainPoolEntry& entry : pool_) {
    TKZTerrainPatch* p = entry.owner;
    if (!p) continue;
    const float half = std::fabs(p->maximum - p->minimum) * 0.5f;
    const float reach = half + kSoilReach + range;
    if (!(distance2(p->centre.x, p->centre.y, p->centre.z) < reach * reach) || !near(*p)) {
      p->age += kAgeStep;
      continue;
    }
    p->age = kAgeStep;
    const float bandStart = start - (half + kBandMargin);
    struct Key {
      int32_t level;
      bool holes, band;
      bool operator==(const Key& o) const { return level == o.level && holes == o.holes && band == o.band; }
    };
    Key keys[4];
    for (int32_t k = 0; k < 4; ++k) {
      Key& key = keys[k];
      key.level = singleLayer ? 1 : std::clamp(p->layerCounts[k], 1, 4);
      key.holes = p->subBlockHoles[k] != 0;
      const float cx = static_cast<float>(p->xOrigin + 8 * (k % 2)), cz = static_cast<float>(p->zOrigin + 8 * (k / 2));
      key.band = distance2(cx, p->centre.y, cz) > bandStart * bandStart;
      if (!p->IsSubBlockVisible(k, frustum)) key.level = 0;
    }
    int32_t first = 0;
    for (int32_t k = 1; k <= 4; ++k) {
      if (k < 4 && keys[k] == keys[first]) continue;
      const Key& run = keys[first];
      if (run.level >= 1) {
        d->SelectVertexShader(run.holes ? g_terrainShaders.soilHolesVertex : g_terrainShaders.soilVertex, 1);
        d->SelectPixelShader(run.band ? g_terrainShaders.soilBandPixel[run.level]
                                      : g_terrainShaders.soilNearPixel[run.level], 1);
        if ((result = DrawSoil(*p, first, k - 1)) < 0) break;
      }
      first = k;
    }
    if (result < 0) break;
  }

  // The hole quads' depth alone.
  d->SetRenderTargetMask(0);
  d->SetDepthWriteEnable(0);
  d->SetColorWriteEnable(0);
  d->SetAlphaWriteEnable(0);
  d->SelectVertexShader(g_terrainShaders.soilHolesOnlyVertex, 1);
  d->SelectPixelShader(g_terrainShaders.emptyPixel, 1);
  for (TKZTerrainPoolEntry& entry : pool_) {
    if (result < 0) break;
    TKZTerrainPatch* p = entry.owner;
    if (!p || !p->hasHoles || !(distance2(p->centre.x, p->centre.y, p->centre.z) < range * range) || !near(*p))
      continue;
    for (int32_t k = 0; k < 4; ++k)
      if (p->subBlockHoles[k] && (result = DrawSoil(*p, k, k)) < 0) break;
    if (result < 0) break;
  }
  d->SetRenderTargetMask(kAllExtraTargets);
  d->SetDepthWriteEnable(1);
  d->SetColorWriteEnable(1);
  d->SetAlphaWriteEnable(1);
  d->SetStencilOperations({kStencilKeep, kStencilKeep, kStencilKeep});
  if (result >= 0 && (displayMode == 1 || displayMode == 3)) result = DrawLayerOverlay(frustum);

  d->SetTextureAddressMode(0, kAddressWrap);
  d->SetVertexBuffer(1, nullptr);
  d->SetRenderTargetMask(kExtraTargets1And2);
  d->glowPassActive = glowPass;
  if (alphaWrite) d->SetAlphaWriteEnable(1);
  return result < 0 ? result : 0;
}

HRESULT TKZTerrainScene::DrawLayerOverlay(const TREViewFrustum& frustum) {
  TREDevice* d = GetDevice();
  d->SetVertexDeclaration(patchDeclaration_.As<TREVertexDeclaration>());
  HRESULT result = d->SetVertexBuffer(0, positionStream_.As<TREVertexBuffer>());
  if (result >= 0) result = d->SetIndexBuffer(indexList_.As<TREIndexBuffer>());
  d->SetBlendMode(kBlendAlpha);
  d->SetRenderTargetMask(0);
  d->SelectVertexShader(g_terrainShaders.debugInfoVertex, 1);
  d->SelectPixelShader(g_terrainShaders.debugInfoPixel, 1);
  // Each sub-block coloured by its layer count: none black, then blue,
  // green, olive, red, magenta, white from six on.
  static constexpr TEVector4 kLayerColours[7] = {{0, 0, 0, 0.5f},       {0, 0, 1, 0.5f}, {0, 1, 0, 0.5f},
                                                 {0.7f, 0.7f, 0, 0.5f}, {1, 0, 0, 0.5f}, {1, 0, 1, 0.5f},
                                                 {1, 1, 1, 0.5f}};
  for (TKZTerrainPoolEntry& entry : pool_) {
    if (result < 0 || displayMode != 1) break;
    TKZTerrainPatch* p = entry.owner;
    if (!p) continue;
    for (int32_t k = 0; k < 4 && result >= 0; ++k) {
      if (!p->IsSubBlockVisible(k, frustum)) continue;
      const TEVector4& colour = kLayerColours[std::clamp(p->layerCounts[k], 0, 6)];
      VertexRegister(d, 124, colour);
      PixelRegister(d, 124, colour);
      result = DrawSoil(*p, k, k);
    }
  }
  d->SetVertexBuffer(0, nullptr);
  d->SetIndexBuffer(nullptr);
  d->SetBlendMode(0);
  return result;
}
