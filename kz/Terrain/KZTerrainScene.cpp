#include "kz/Terrain/KZTerrainScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/System/EDebug.h"
#include "kz/Terrain/KZCliffData.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "render/Device/REDevice.h"
#include "render/Device/REDeviceResource.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/RETextureResource.h"
#include "render/Scene/RECamera.h"

void TKZWaterScene::Bind(TKZTerrain* bound) {
  terrain = bound;
  // The terrain keeps no thunder ranges yet.
  thunderRangeTotal = 0.0f;
}

void TKZWaterScene::Unbind() {
  terrain = nullptr;
  active = 0;
}

void TKZWaterScene::TriggerThunder(TEObject*, float strength) {
  ++thunderCount;
  lastThunderStrength = strength;
}

void TKZSunGlare::LoadTextures() {
  if (!sunTexture) DebugWrite(kDebugWarning, "Sun missing!");
  if (!glareTexture) DebugWrite(kDebugWarning, "SunGlare missing!");
  texturesLoaded = 1;
}

HRESULT TKZTerrainScene::Initialize(int32_t width, int32_t depth, float cell, TEObject*, TEObject*,
                                    TKZWaterScene* waterScene, TRECamera*) {
  mapWidth = width;
  mapDepth = depth;
  cellSize = cell;
  water = waterScene;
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

void TKZTerrainScene::Update(int64_t currentTime, const int32_t viewport[2], TRECamera* camera, uint8_t updateFlag) {
  dataBuilt = updateFlag == 1 ? 1 : 0;
  if (!terrainEnabled) {
    if (water) water->Update(currentTime, viewport);
    return;
  }
  UpdateLowTerrain(updateFlag);
  // Without the low-detail terrain the distance is the camera's far one; so
  // too while the game has written no terrain detail range.
  const bool ranged = lowTerrain_.IsPresent() && terrainDetailRange > 0.0f;
  float distance = ranged ? terrainDetailRange : kMaxDetailDistance;
  if (!ranged && camera) distance = std::min(camera->GetFar(), kMaxDetailDistance);
  if (distance != detailDistance) scanDone = 0;
  if (water) water->Update(currentTime, viewport);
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

void TKZTerrainScene::SetColors(const float first[3], const float second[3], const float third[3]) {
  const float* const order[3] = {third, second, first};
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t k = 0; k < 3; ++k) colors[3 * c + k] = static_cast<uint8_t>(order[c][k] * 255.0f);
}
