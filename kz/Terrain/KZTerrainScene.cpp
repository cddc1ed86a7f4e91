/*
 * Keeps detailed terrain patches built around the camera and draws them together with their
 * cliffs, a low-detail terrain beyond them and the water. Activate sizes the patch grid and binds
 * the map's resources; after that Update scans for patches in reach, queues them and fills vertex
 * buffers taken from a pool. The flag scanDone ties these steps together: while it is set Update
 * skips the scan, so whatever makes patches stale clears it. In a frame PrepareFrame comes first,
 * because it renders the reflection, the water normals and the baked ground texture that
 * RenderTerrain and RenderWater then sample. Terrain data is read between BeginAccess and
 * EndAccess, and a null from the former means there is nothing to end.
 */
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
#include "kz/Terrain/KZSkydome.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Terrain/KZTerrainShaders.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REDevice.h"
#include "render/Device/REStateRecord.h"
#include "render/Device/REHelpers.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REDeviceResource.h"
#include "render/Device/RERenderTarget.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/RETextureResource.h"
#include "render/Frame/RERenderer.h"
#include "render/Geometry/REGeometry.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REWaterSettings.h"

namespace {

// Items of the set's lists come from packs: only their own kinds count.
template <class T>
T* AsKind(TEObject* object) {
  // A null item and an item of another kind both come back as null, so callers need a single test.
  return object && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

// The comparison is strict: at an intensity of exactly 0.7 a lightning flagged
// spawnAtHighIntensity is still refused, while an unflagged one qualifies at any intensity.
bool IsThunderCandidate(const TKZThunderLightning* lightning, float intensity) {
  return lightning && (intensity > 0.7f || !lightning->spawnAtHighIntensity);
}

}  // namespace

// Picks in two passes, first counting the candidates and then walking to a random one, so each
// candidate is equally likely however many unsuitable items lie between. Returns false and leaves
// out untouched when there is no set, no range or no candidate; out itself may be null.
bool PickThunderLightning(const TKZTerrainSet* set, float intensity, float rotation, TKZThunderPick* out) {
  if (!set || set->thunderRanges.GetCount() == 0) return false;
  const TKZThunderLightningList& all = set->thunderLightnings;
  int32_t candidates = 0;
  for (int32_t i = 0; i < all.GetCount(); ++i)
    candidates += IsThunderCandidate(AsKind<TKZThunderLightning>(all.GetItem(i)), intensity) ? 1 : 0;
  if (candidates == 0) return false;
  // The drawn item may be of another kind, which makes range null. The spread and the base angle
  // are then 0 and the pick's angle is the rotation alone.
  const auto* range = AsKind<TKZThunderRange>(set->thunderRanges.GetItem(RandomRange(0, set->thunderRanges.GetCount() - 1)));
  TKZThunderPick pick;
  pick.scale = RandomRangeFloat(0.16f, 0.5f);
  // The scale decides the pass: 0.4 goes to pass 1, while 0.2 or exactly 0.35 goes to pass 0.
  pick.pass = pick.scale > 0.35f ? 1 : 0;
  const float width = range ? range->thunderRange : 0.0f;
  pick.angle = (range ? range->skyAngle : 0.0f) + RandomRangeFloat(-width, width) + rotation;
  pick.mirrored = RandomRange(0, 1) == 1 ? 1 : 0;
  int32_t chosen = RandomRange(0, candidates - 1);
  for (int32_t i = 0; i < all.GetCount() && !pick.lightning; ++i) {
    auto* lightning = AsKind<TKZThunderLightning>(all.GetItem(i));
    // The countdown moves on candidates alone, because the && skips the decrement for the rest.
    // With a refused item A followed by candidates B and C and chosen = 1, A leaves it at 1, B
    // lowers it to 0 and C is taken. Setting pick.lightning also ends the loop.
    if (IsThunderCandidate(lightning, intensity) && chosen-- == 0) pick.lightning = lightning;
  }
  if (out) *out = pick;
  return pick.lightning != nullptr;
}

// With a set but no device the textures wait for CreateDeviceObjects, which loads them itself. A
// null set goes through LoadTextures even without a device.
void TKZWaterScene::SetTerrainSet(TKZTerrainSet* set) {
  set_ = set;
  if (HasDevice() || !set) LoadTextures();
}

void TKZWaterScene::LoadTextures() {
  // The order here is the order of waveTextures_, which RenderNormalMap indexes by kWaves1Texture
  // and kWaves2Texture, so the two must change together.
  static constexpr int32_t kSlots[kWaveTextureCount] = {TKZTerrainSet::kTidalWave, TKZTerrainSet::kWaterWaves1,
                                                        TKZTerrainSet::kWaterWaves2};
  for (int32_t n = 0; n < kWaveTextureCount; ++n) LoadSetTexture(set_, kSlots[n], waveTextures_[n]);
}

// Negative heights become 0 before the comparison, so a second negative value in a row changes
// nothing. Without a device the height is just stored, and CreateDeviceObjects builds the plane
// from it.
void TKZWaterScene::SetWaterHeight(float height) {
  if (height < 0.0f) height = 0.0f;
  if (height == waterHeight_) return;
  waterHeight_ = height;
  if (HasDevice()) BuildFixedPlane();
}

// Walks from the last component to the first, which leaves colour[0] in the lowest byte. {1.0,
// 0.5, 0.0} gives 0, then 127, then 127 * 256 + 255 = 0x007FFF. Fractions are cut off, and a
// component above 1 wraps in its byte instead of saturating: 1.5 gives 382 & 0xFF = 126.
uint32_t TKZWaterScene::PackColour(const float colour[3]) {
  uint32_t packed = 0;
  for (int32_t c = 2; c >= 0; --c) packed = packed * 256 + (static_cast<uint32_t>(255.0f * colour[c]) & 0xFF);
  return packed;
}

void TKZWaterScene::SetLighting(const TKZTerrainLighting& l) {
  // Component 0 comes from bits 16 to 23, the reverse of the order PackColour writes. A color2 of
  // 0xFF8000 gives 1.0, 128 / 255 and 0.
  for (int32_t c = 0; c < 3; ++c) specularColour[c] = static_cast<float>((l.color2 >> (8 * (2 - c))) & 0xFF) / 255.0f;
  specularPower = std::clamp(l.values[7], 1.0f, 64.0f);
  distortion = std::clamp(l.values[8], 0.0f, 10.0f);
  // The mix values are held to 0..1 because PublishWater hands them on as the least and greatest
  // alpha. The depth values have a lower bound of 0 but no upper one.
  for (int32_t i = 0; i < 2; ++i) {
    mixValues[i] = std::clamp(l.values[10 + i], 0.0f, 1.0f);
    depthValues[i] = std::max(l.values[12 + i], 0.0f);
  }
}

// Lays a square about the world's origin, 1/64 above the water height. Without a camera the extent
// is 0 and the four corners fall on one point. The texture coordinates depend on the map and not
// on the extent: a width of 512 gives a greatest u of 64.
void TKZWaterScene::BuildFixedPlane() {
  const float extent = (camera ? camera->GetFar() : 0.0f) * 1.42f;
  const float y = waterHeight_ + 1.0f / 64.0f;
  const float uMax = static_cast<float>(mapWidth) / 8.0f;
  const float vMax = static_cast<float>(mapDepth) / 8.0f;
  for (int32_t k = 0; k < 4; ++k) {
    // Bit 0 of k picks the side in x and bit 1 the side in z, which is the corner order a triangle
    // strip needs. Update uses the same order for the camera's plane.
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
  // The line number feeds the caller's checksum and that result feeds the source's, so one value
  // stands for all three. Since callers pass __LINE__, moving a call to another line changes its
  // value.
  request.sharing = static_cast<int32_t>(Crc32OfString(Crc32OfString(line, caller), source));
  return device->CreateRenderTarget(out, request);
}

// Also false when there is no target at all, so callers treat a target that was never made like
// one of the wrong size.
bool HasSize(const TERef& target, int32_t width, int32_t height) {
  const auto* made = target.As<TRERenderTarget>();
  return made && made->width == width && made->height == height;
}

}  // namespace

// The base class comes first because ValidateReflectionSurface does nothing until HasDevice is
// true. A failed target does not stop the plane and the textures from being set up; the failure is
// returned after them.
HRESULT TKZWaterScene::CreateDeviceObjects(TREDevice* device) {
  TKZTerrainDeviceObjects::CreateDeviceObjects(device);
  HRESULT result = ValidateReflectionSurface();
  if (result >= 0 && device)
    result = MakeTerrainTarget(device, "WaterNormalMap", kNormalMapSize, kNormalMapSize, __LINE__,
                               "TKZWaterScene::RestoreDeviceObjects", "kz/source/Terrain/KZWaterScene", normalMap_);
  BuildFixedPlane();
  LoadTextures();
  return result;
}

void TKZWaterScene::ReleaseDeviceObjects() {
  // The withdrawal has to come before the release, since PublishWater recognises its own entry by
  // comparing it with the colour texture of reflection_. With the target already gone it would
  // find no match and leave the stale pointer published.
  PublishWater(false);
  reflection_.ReleaseRef();
  normalMap_.ReleaseRef();
  for (TERef& texture : waveTextures_) texture.ReleaseRef();
  TKZTerrainDeviceObjects::ReleaseDeviceObjects();
}

// Called on each Update as well as at device creation. A creation that failed leaves reflection_
// without a target of the right size, so the next Update tries again.
HRESULT TKZWaterScene::ValidateReflectionSurface() {
  if (!HasDevice() || HasSize(reflection_, kReflectionSize, kReflectionSize)) return 0;
  reflection_.ReleaseRef();
  return MakeTerrainTarget(GetDevice(), "Water", kReflectionSize, kReflectionSize, __LINE__,
                           "TKZWaterScene::ValidateReflectionSurface", "kz/source/Terrain/KZWaterScene",
                           reflection_);
}

HRESULT TKZSunGlare::ValidateRenderTarget(int32_t width, int32_t height) {
  if (!HasDevice() || HasSize(target_, width, height)) return 0;
  target_.ReleaseRef();
  // The old target is dropped before this test, so a size of zero or less leaves no target and
  // still counts as success.
  if (width <= 0 || height <= 0) return 0;
  return MakeTerrainTarget(GetDevice(), "Sunglare", width, height, __LINE__, "TKZSunGlare::ValidateRenderTarget",
                           "kz/source/Terrain/KZSunGlare", target_);
}

void TKZWaterScene::Update(int64_t frameTime) {
  ValidateReflectionSurface();
  if (camera) {
    const TEVector3 eye = camera->GetPosition();
    // The plane follows the camera, but its texture coordinates come from world positions, so the
    // waves stay in place while the eye moves. With a far distance of 1001 and eye.x = 100 the
    // extent is 1421, and the right edge lies at 1521 with u = 190.125.
    const float extent = std::trunc(camera->GetFar() * 1.42f);
    const float y = waterHeight_ + 1.0f / 64.0f;
    for (int32_t k = 0; k < 4; ++k) {
      const float x = eye.x + ((k & 1) != 0 ? extent : -extent);
      const float z = eye.z + ((k & 2) != 0 ? extent : -extent);
      cameraPlane_[k] = {x, y, z, x / 8.0f, z / 8.0f};
    }
  }
  // A frameTime of 16000 gives t = 0.016. The phases add up step by step instead of being worked
  // out from a total time, so a change of wave speed alters the motion from then on without making
  // the waves jump.
  const float t = static_cast<float>(frameTime) * 0.000001f;
  wavePhaseA += t * waveSpeedA;
  wavePhaseB += t * waveSpeedB;
  // One phase drives the first two offsets and the other phase the last two, with opposite signs.
  // RenderNormalMap and Render both upload this vector to register 46, so the two passes see the
  // same motion.
  waveOffsets = {wavePhaseA * 0.1f, wavePhaseA * 0.01f, wavePhaseB * -0.025f, wavePhaseB * -0.13f};
}

// Stores the sizes and hands camera, sky and water height to the water object, which must already
// exist; the two unnamed objects are not used. The row shift for a width of 300 is 9, since 512 is
// the first doubling that reaches it, and the limit of 30 keeps the shift within a signed 32-bit
// value.
HRESULT TKZTerrainScene::Initialize(int32_t width, int32_t depth, float waterHeight, TEObject*, TEObject*,
                                    TRECamera* sceneCamera, TKZSkydome* sky) {
  mapWidth = width;
  mapDepth = depth;
  cellSize = 1.0f;
  water->camera = sceneCamera;
  water->mapWidth = width;
  water->mapDepth = depth;
  water->Bind(sky, waterHeight);
  // A distance of 0 holds RefreshPool back and differs from the distance Update works out, so the
  // first full Update sets the real one and sizes the pool.
  detailDistance = 0.0f;
  // log2 of the width by a bounded doubling from 4: a width that is no power
  // of two ends at the power above it (and is not drawn).
  rowShift = 2;
  while (rowShift < 30 && (1 << rowShift) < width) ++rowShift;
  return 0;
}

// The width must be a power of two, tested by width & (width - 1), and at least 16; the depth need
// only be a multiple of 16. So 512 x 48 can be drawn, but 48 x 512 cannot, because 48 & 47 is 32.
bool TKZTerrainScene::IsDrawable() const {
  return mapWidth > 0 && mapDepth > 0 && (mapWidth & (mapWidth - 1)) == 0 && mapWidth % 16 == 0 &&
         mapDepth % 16 == 0;
}

// Describes the two vertex layouts once. The buffer requests point at these members instead of
// copying them, and the element codes must stay in step with the ones CreateDeclarations lists for
// streams 0 and 1.
TKZTerrainScene::TKZTerrainScene() {
  positionFormat_.AddElement(0x2010000);
  for (const uint32_t code : {0xf1b0000u, 0xf060000u, 0xf060001u}) patchFormat_.AddElement(code);
}

// The device objects go first because releasing the pool calls Reset on the patches that own its
// entries, and Deactivate then frees those patches.
TKZTerrainScene::~TKZTerrainScene() {
  ReleaseDeviceObjects();
  Deactivate();
}

// Each stage runs only if the ones before it succeeded. RefreshPool does nothing before
// activation, but after a lost and restored device it makes the pool again, because
// ReleaseDeviceObjects keeps loaded and detailDistance as they were.
HRESULT TKZTerrainScene::CreateDeviceObjects(TREDevice* device) {
  HRESULT result = TKZTerrainDeviceObjects::CreateDeviceObjects(device);
  if (result >= 0) result = water->CreateDeviceObjects(device);
  if (result >= 0) result = CreateDeclarations();
  if (result >= 0) BindTerrainTextures();
  if (result >= 0) result = CreateSharedStreams();
  if (result >= 0) result = RefreshPool();
  if (result < 0) return result;
  RecomputeBounds();
  return 0;
}

// Makes the two buffers that all patches share: the vertex positions and the index list. The
// positions are the same for each patch, and DrawSoil passes the patch's origin in a register, so
// only the per-patch data needs a buffer of its own.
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
  // A creation that reports success but yields no vertex buffer becomes E_FAIL, while a failed
  // lock keeps its own code. The index list below follows the same rule.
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
  // The indices must run sub-block by sub-block, 384 for each of the four, because DrawSoil finds
  // a sub-block's triangles by multiplying its number by 384.
  BuildPatchIndices(shared);
  std::memcpy(indexLock.data, shared, sizeof shared);
  list->Unlock();
  return 0;
}

// Copies the entry's built vertices into its device buffer. The size of entry.vertices is used as
// a byte count, so BuildVertexData must have filled it first. An entry without a buffer counts as
// success.
HRESULT TKZTerrainScene::UploadEntry(TKZTerrainPoolEntry& entry) {
  auto* buffer = entry.buffer.As<TREVertexBuffer>();
  if (!buffer) return 0;
  TREBufferLock lock;
  const HRESULT result = buffer->Lock(&lock);
  if (result < 0) return result;
  std::memcpy(lock.data, entry.vertices.data(), entry.vertices.size());
  return buffer->Unlock(&lock);
}

// The pool goes first, which resets the patches that held its entries, and clearing scanDone makes
// the next Update look for patches again. The patch grid itself and the activation survive, so
// drawing can resume on a new device.
void TKZTerrainScene::ReleaseDeviceObjects() {
  ReleasePool();
  positionStream_.ReleaseRef();
  indexList_.ReleaseRef();
  ReleaseTerrainTextures();
  patchDeclaration_.ReleaseRef();
  cliffDeclaration_.ReleaseRef();
  lowTerrainTarget_.ReleaseRef();
  lowTerrainTexture_.ReleaseRef();
  if (water) water->ReleaseDeviceObjects();
  TKZTerrainDeviceObjects::ReleaseDeviceObjects();
  scanDone = 0;
  lowTerrain_.Release();
}

// The terrain data under shared access, or null with no access held (the
// access failed, or the terrain has no data and was left again).
const TKZTerrainData* TKZTerrainScene::BeginAccess() {
  // The data comes either through access_ or, without one, from the terrain under its own read
  // lock. A non-null result must be matched by exactly one EndAccess, and a null result by none.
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
  // Access was gained but there is no data, so it is given back here. Callers that see null do not
  // call EndAccess, and the access would otherwise stay held.
  if (!data) EndAccess();
  return data;
}

// Chooses between access_ and terrain just as BeginAccess did, so neither member may change
// between the two calls, or the wrong lock would be released.
void TKZTerrainScene::EndAccess() {
  if (access_)
    access_->EndTerrainAccess();
  else if (terrain)
    terrain->GetLock().EndRead();
}

// Replaces the grid with fresh, inactive patches. An undrawable size or a failed allocation leaves
// patchCount_ at 0, which makes the loops over the patches do nothing, so callers need no test of
// their own.
void TKZTerrainScene::CreatePatches() {
  patches_.reset();
  patchCount_ = 0;
  queue_.clear();
  if (!IsDrawable()) {
    // The flag limits the warning to one per scene, however often an undrawable terrain is
    // activated.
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
    // Patches are numbered row by row, and Scan and ApplyCliffs rely on that numbering. With a
    // width of 64 there are 4 columns, so patch 6 starts at cell (32, 16) and its centre is (40.5,
    // 24.5) in x and z.
    patch.SetOrigin(kPatchCells * (n % columns), kPatchCells * (n / columns));
    patch.centre = TEVector3{static_cast<float>(patch.xOrigin) + 8.5f, 0.0f, static_cast<float>(patch.zOrigin) + 8.5f};
  }
  // Scan queues a patch at most once, so this reservation is enough and the queue does not grow
  // while scanning.
  queue_.reserve(static_cast<size_t>(count));
}

// Resets each patch and, when terrain data can be read, marks afresh which parts lie below the
// water. The reset happens even without data, so afterwards the patches have to be built again
// before they can be drawn.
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
  // The owners are reset before this because a patch points back at its entry through poolEntry,
  // and clearing the pool destroys the entries.
  pool_.clear();
}

// Sizes the pool for the detail distance and rebinds the cliffs. Without a device, an activation
// or a positive distance it does nothing and reports success; the comparison is written so that a
// NaN distance is refused as well.
HRESULT TKZTerrainScene::RefreshPool() {
  if (!HasDevice() || !loaded || !(detailDistance > 0.0f)) return 0;
  // Scan accepts patch centres within distance + 16, a circle distance / 8 + 2 patches wide, so a
  // square with a side of distance / 8 + 4 has an entry for each of them. At 256 the circle spans
  // 34 patches and the pool holds 36 * 36 = 1296 entries.
  const auto side = static_cast<size_t>(detailDistance * 0.125f + 4.0f);
  if (pool_.size() != side * side) {
    ReleasePool();
    // The entries must not move once patches point at them, so the pool is emptied and sized in
    // one step and never grown while in use.
    pool_.resize(side * side);
    TREVertexBufferRequest request;
    request.format = &patchFormat_;
    request.vertexCount = kPatchVertices;
    for (TKZTerrainPoolEntry& entry : pool_) {
      const HRESULT result = GetDevice()->CreateVertexBuffer(entry.buffer, request);
      if (result < 0) {
        // A half-filled pool is thrown away, so its size no longer matches and the next call tries
        // again from the beginning.
        ReleasePool();
        return result;
      }
    }
  }
  ApplyCliffs();
  return 0;
}

void TKZTerrainScene::SetCliffData(TKZCliffDataResource* cliff) {
  // The patches let go of their cliff parts before the reference is replaced, since the parts
  // belong to the old resource. RefreshPool then binds the new ones, at once if the scene has its
  // device, activation and distance, otherwise on a later call.
  UnbindCliffs();
  cliffData_ = cliff;
  RefreshPool();
}

void TKZTerrainScene::ApplyCliffs() {
  auto* cliff = cliffData_.As<TKZCliffDataResource>();
  for (int32_t k = 0; k < patchCount_; ++k) {
    // Cliff part k belongs to patch k in the grid's row order. Patches past the resource's fixed
    // count, and all patches when no resource is set, get null and so have no cliffs.
    TKZCliffPatchDataResource* part = cliff && k < TKZCliffDataResource::kPatchCount ? cliff->GetPatch(k) : nullptr;
    // Checked once at binding and not at each draw: a part whose indices run past its vertices
    // would make the device read outside the buffer. The patch keeps its soil and loses just the
    // cliffs.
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

// Prefers an entry without an owner and otherwise takes one away from a patch. Returns null only
// for an empty pool. The result may still have an owner, so callers pass it to AttachVertexSlot
// before filling it.
TKZTerrainPoolEntry* TKZTerrainScene::TakePoolEntry() {
  if (pool_.empty()) return nullptr;
  for (TKZTerrainPoolEntry& entry : pool_)
    if (!entry.owner) return &entry;
  // Every entry is owned: the one whose patch went undrawn longest.
  size_t oldest = 0;
  float age = 0.0f;
  for (size_t n = 0; n < pool_.size(); ++n)
    if (pool_[n].owner->age > age) {
      // DrawPatches sets a drawn patch's age to 0.05 and adds 0.05 for each pass that skips it, so
      // ten skipped passes give 0.55. If no age is above 0, the first entry is taken.
      age = pool_[n].owner->age;
      oldest = n;
    }
  return &pool_[oldest];
}

// Without a device this does nothing and still returns success. The order matters: loaded must be
// set before RefreshPool, terrainSet before BindTerrainTextures, and the cliff resource must be
// looked up before RefreshPool binds it to the patches.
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
  water->SetTerrainSet(set);
  patchBuilds = 0;
  RecomputeBounds();
  LookUpMapResources();
  return RefreshPool();
}

namespace {

// The same check for resource pointers; the parameter type tells this overload from the one for
// TEObject above.
template <typename T>
T* AsKind(TEResource* resource) {
  return resource && resource->IsKindOf(T::kClassId) ? static_cast<T*>(resource) : nullptr;
}

}  // namespace

void TKZTerrainScene::LookUpMapResources() {
  // Everything from the previous map is let go before the lookups, so a resource this map does not
  // have leaves its slot empty. The patches are unbound before cliffData_ is released because they
  // point into it.
  UnbindCliffs();
  cliffData_.ReleaseRef();
  lowTerrainTexture_.ReleaseRef();
  systemTexture_.ReleaseRef();
  if (!resources_) return;
  // A texture found here also stops PrepareFrame from baking one, since it bakes only while
  // lowTerrainTexture_ is empty.
  if (auto* texture = AsKind<TRETextureResource>(resources_->FindBySecondName("LowTerrainTexture")))
    texture->GetTexture(lowTerrainTexture_);
  auto* mesh = AsKind<TREMeshResource>(resources_->FindBySecondName("LowTerrainMesh"));
  auto* blocks = AsKind<TKZLowTerrainBlockInfoR>(resources_->FindByName("LowTerrainBlocks"));
  // The block list is read against the mesh's triangle count and the terrain's size, so mesh,
  // blocks and terrain data are all needed before the low-detail terrain can come from the map.
  // Without them Update can still generate it.
  if (mesh && blocks)
    if (const TKZTerrainData* data = BeginAccess()) {
      lowTerrain_.LoadBlocks(*blocks, mesh->triangles.GetCount(), data->GetWidth(), data->GetDepth());
      EndAccess();
      TERef made;
      if (mesh->GetMesh(made) >= 0)
        if (auto* drawn = made.As<TREMesh>())
          lowTerrain_.UseMeshBuffers(drawn->vertexBuffer.Get(), drawn->indexBuffer.Get(), drawn->declaration.Get(),
                                     drawn->vertexCount);
    }
  cliffData_ = AsKind<TKZCliffDataResource>(resources_->FindByName("CliffData"));
  systemTexture_ = AsKind<TRETextureResource>(resources_->FindByName("[SYSTEM]TX\\12"));
}

TKZCliffDataResource* TKZTerrainScene::GetCliffData() const { return cliffData_.As<TKZCliffDataResource>(); }

// Undoes Activate while leaving the scene usable for another terrain. The pool is released while
// the patches still exist, since it resets its owners, and the cliffs are unbound before their
// resource goes.
void TKZTerrainScene::Deactivate() {
  ReleasePool();
  UnbindCliffs();
  cliffData_.ReleaseRef();
  patches_.reset();
  patchCount_ = 0;
  queue_.clear();
  terrainSet = nullptr;
  ReleaseTerrainTextures();
  water->SetTerrainSet(nullptr);
  // With the distance back at 0 the next Update after an activation sees a change, and so resizes
  // the pool and scans again.
  detailDistance = 0.0f;
  scanDone = 0;
  loaded = 0;
  lowTerrain_.Release();
  lowTerrainTarget_.ReleaseRef();
  lowTerrainTexture_.ReleaseRef();
  systemTexture_.ReleaseRef();
  lastCameraPosition = TEVector3{-512.0f, -512.0f, -512.0f};
}

int32_t TKZTerrainScene::GetActivePatchCount() const {
  int32_t active = 0;
  for (int32_t n = 0; n < patchCount_; ++n) active += patches_[n].active ? 1 : 0;
  return active;
}

// Works out the detail distance and, when needed, rescans and rebuilds. With the terrain disabled
// the water still moves. Any nonzero updateFlag asks for the low-detail terrain, but only the
// value 1 sets dataBuilt.
void TKZTerrainScene::Update(int64_t, int64_t frameTime, TRECamera* camera, uint8_t updateFlag) {
  dataBuilt = updateFlag == 1 ? 1 : 0;
  if (!terrainEnabled) {
    water->Update(frameTime);
    return;
  }
  UpdateLowTerrain(updateFlag);
  // Without the low-detail terrain the distance is the camera's far one; so
  // too while the game has written no terrain detail range.
  const bool ranged = lowTerrain_.IsPresent() && terrainDetailRange > 0.0f;
  float distance = ranged ? terrainDetailRange : kMaxDetailDistance;
  if (!ranged && camera) distance = std::min(camera->GetFar(), kMaxDetailDistance);
  // Only the flag is cleared here. The new distance is stored further down, after the device and
  // camera tests, so a frame that lacks either leaves the change to be picked up later.
  if (distance != detailDistance) scanDone = 0;
  water->Update(frameTime);
  if (scanDone || !HasDevice() || !camera) return;
  if (distance != detailDistance) {
    detailDistance = distance;
    // The pool's size follows from the distance, so the patches give up their entries before
    // RefreshPool replaces them. The scan that follows queues those still in reach.
    for (int32_t n = 0; n < patchCount_; ++n) patches_[n].Reset();
    RefreshPool();
  }
  Scan(camera->GetPosition());
  BuildQueue();
}

// Brings the low-detail terrain in line with what is wanted. Its presence decides which distance
// Update uses, so both changes clear scanDone. If the data cannot be read, the terrain stays
// absent and the next Update tries again.
void TKZTerrainScene::UpdateLowTerrain(uint8_t wanted) {
  if (lowTerrain_.IsPresent() && !wanted) {
    lowTerrain_.Release();
    scanDone = 0;
  } else if (!lowTerrain_.IsPresent() && wanted && loaded && IsDrawable()) {
    if (const TKZTerrainData* data = BeginAccess()) {
      lowTerrain_.Generate(*data);
      EndAccess();
      lowTerrain_.CreateDeviceObjects(GetDevice());
    }
    scanDone = 0;
  }
}

// Queues inactive patches within reach and resets active ones that have fallen outside it. Height
// is ignored: the distance runs from the camera to the patch centre in x and z.
void TKZTerrainScene::Scan(const TEVector3& camera) {
  queue_.clear();
  if (patchCount_ > 0) {
    const float reach = detailDistance + 16.0f;
    const float radius2 = reach * reach;
    const float mx = (lastCameraPosition.x + camera.x) * 0.5f;
    const float mz = (lastCameraPosition.z + camera.z) * 0.5f;
    const float dx = camera.x - lastCameraPosition.x;
    const float dz = camera.z - lastCameraPosition.z;
    // The square is centred midway between the last and the current camera position and holds the
    // reach around both, so patches left behind are covered too. Moving from x = 0 to 100 with a
    // distance of 256 gives a reach of 272, a middle of 50 and a half side of 322, which spans
    // -272 to 372.
    const float half = std::sqrt(dx * dx + dz * dz) * 0.5f + reach;
    // The square is cut to the terrain before converting.
    const auto cell = [](float v, int32_t size) {
      // Clamping as a float first matters because converting a float outside the integer's range
      // is undefined, and the far edge may lie well off the map.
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

// Builds the vertex data of the queued patches under a single terrain access and empties the queue
// whether or not the data could be read. It returns early when there is no terrain set, since the
// building needs one.
void TKZTerrainScene::BuildQueue() {
  if (queue_.empty() || !terrainSet) return;
  const TKZTerrainData* data = BeginAccess();
  // A changed water level is taken over from the terrain data here, before building, so that new
  // patches and already active ones get boxes for the same level.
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
      // The steps depend on each other: the patch needs an entry before its vertices can be built,
      // the build must precede the upload, and active comes last because the draw loops take it as
      // the sign that a patch is ready.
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

// Derives the distances used for fading. A range of 400 puts the start of the transition at 340,
// the quarter at 100 and the half at 200. The next Update notices the new range and rescans if the
// low-detail terrain is in use.
void TKZTerrainScene::SetDetailRange(float range) {
  terrainDetailRange = range;
  transitionStart = 0.85f * range;
  quarterRange = 0.25f * range;
  halfRange = 0.5f * range;
}

// Stores the colours in reverse order: the third fills bytes 0 to 2 and the first bytes 6 to 8.
// Components are expected in 0..1 and are cut off rather than rounded, so 0.5 becomes 127.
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
// Bit n - 1 stands for extra target n, so targets 1 and 3 give 1 + 4 = 5.
constexpr uint32_t kExtraTargets1And3 = 5;
constexpr uint32_t kExtraTargets1And2 = 3;
// The cliffs' blend: added over the soil beneath them.
constexpr int32_t kBlendCliff = 2;
// The water's blend: one over inverse source alpha.
constexpr int32_t kBlendOneOverInverseAlpha = 12;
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

// Each cliff kind with its diffuse, normal and specular textures (stages
// 0, 2, 3) and its program ("CliffA" / "CliffB", or their printed forms),
// each axis with its register 124 for both programs; `draw` (axis, kind)
// draws the lists. The first failure.
template <class Draw>
HRESULT DrawCliffKinds(TREDevice* d, const TERef* textures, bool printed, Draw draw) {
  static constexpr TEVector4 kAxes[2] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
  const int32_t programs[2] = {printed ? g_terrainShaders.cliffAPrintVertex : g_terrainShaders.cliffAVertex,
                               printed ? g_terrainShaders.cliffBPrintVertex : g_terrainShaders.cliffBVertex};
  HRESULT result = 0;
  for (int32_t kind = 0; kind < 2 && result >= 0; ++kind) {
    // The kind is added to the first index of each texture group, so the cliff entries in
    // kSceneTextures must stay in order of kind. The caller has to set the vertex declaration and
    // the pixel program beforehand; only textures, vertex program and axis change here.
    d->SetTexture(0, AsTexture(textures[TKZTerrainScene::kCliffDiffuseTexture + kind].Get()));
    d->SetTexture(2, AsTexture(textures[TKZTerrainScene::kCliffNormalTexture + kind].Get()));
    d->SetTexture(3, AsTexture(textures[TKZTerrainScene::kCliffSpecularTexture + kind].Get()));
    d->SelectVertexShader(programs[kind], 1);
    for (int32_t axis = 0; axis < 2 && result >= 0; ++axis) {
      result = VertexRegister(d, 124, kAxes[axis]);
      if (result >= 0) result = PixelRegister(d, 124, kAxes[axis]);
      if (result >= 0) result = draw(axis, kind);
    }
  }
  return result;
}

}  // namespace

// Needs both a device and a terrain set and otherwise leaves the slots empty. Activate and
// CreateDeviceObjects both call it, which covers a new set as well as a new device.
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

// An element is given by its code, its byte offset and its stream. The patch layout takes the
// shared positions from stream 0 and the pool entry's data from stream 1 at offsets 0, 4 and 8;
// the cliffs keep both of their elements in stream 0.
HRESULT TKZTerrainScene::CreateDeclarations() {
  TREVertexDeclarationDesc patch;
  patch.AddElement(0x2010000, 0, 0);
  patch.AddElement(0xf1b0000, 0, 1);
  patch.AddElement(0xf060000, 4, 1);
  patch.AddElement(0xf060001, 8, 1);
  HRESULT result = GetDevice()->CreateVertexDeclaration(patchDeclaration_, patch);
  TREVertexDeclarationDesc cliff;
  cliff.AddElement(0x2010000, 0, 0);
  cliff.AddElement(0xf1b0000, 12, 0);
  if (result >= 0) result = GetDevice()->CreateVertexDeclaration(cliffDeclaration_, cliff);
  return result;
}

// Returns the fade's end, its start, one over the squared width of the band, and the squared half
// range. A range of 400 gives 400, 340, 1 / 3600 and 40000. An empty band yields 0 for the third
// value, which avoids a division by zero.
TEVector4 TKZTerrainScene::GetFadeConstants(bool reflected) const {
  if (!lowTerrain_.IsPresent()) return TEVector4{5000.0f, 4000.0f, 0.0f, 0.0f};
  if (reflected) return TEVector4{0.0f, 0.0f, 1.0f, 0.0f};
  const float band = terrainDetailRange - transitionStart;
  return TEVector4{terrainDetailRange, transitionStart, band != 0.0f ? 1.0f / (band * band) : 0.0f,
                   halfRange * halfRange};
}

// Gives each pass the same starting state and must be paired with RestorePass by the pass that
// uses it. It needs a device, which callers check. The renderer's pending constants are flushed
// before register 48 is written directly on the device.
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

// Turns alpha testing back on and puts back blending, filters and textures, because the passes
// leave them changed and later drawing on the same device would inherit that.
void TKZTerrainScene::RestorePass() {
  TREDevice* d = GetDevice();
  d->SetAlphaTestEnable(1);
  d->SetBlendMode(0);
  for (int32_t stage = 0; stage <= 2; ++stage) d->SetTextureFilter(stage, kFilterLinear);
  d->SetTextureMipFilter(0, 2);
  for (int32_t stage = 0; stage <= 3; ++stage) d->SetTexture(stage, nullptr);
}

// Prepares the textures that the later passes of the frame sample. The reflection calls back into
// this scene to draw the low-detail terrain, and the normal map is made only after it succeeded.
HRESULT TKZTerrainScene::PrepareFrame(TRERenderer* renderer) {
  if (!terrainEnabled || !HasDevice()) return 0;
  SetUpPass(false);
  HRESULT result = 0;
  if (reflectionOption && water->reflection && renderer) {
    result = water->RenderReflection(renderer, &TKZTerrainScene::DrawReflectedLowTerrain, this);
    if (result >= 0) result = water->RenderNormalMap(renderer);
  }
  // Bakes while the low-detail terrain has no texture; a failed or skipped bake leaves the slot
  // empty and is tried again next frame. When that terrain has gone, its texture is dropped too,
  // so a later one is baked afresh.
  if (result >= 0 && !lowTerrainTexture_.Get() && lowTerrain_.IsPresent()) {
    result = BakeLowTerrain();
  } else if (lowTerrainTexture_.Get() && !lowTerrain_.IsPresent()) {
    lowTerrainTexture_.ReleaseRef();
    lowTerrainTarget_.ReleaseRef();
  }
  RestorePass();
  return result < 0 ? result : 0;
}

HRESULT TKZTerrainScene::RenderWater(TRERenderer* renderer) {
  if (!terrainEnabled || !HasDevice()) return 0;
  SetUpPass(false);
  const HRESULT result = water->Render(renderer);
  RestorePass();
  return result < 0 ? result : 0;
}

// Tests that the patch is built and that its box touches the view; there is no distance test in
// here, so callers compare the distance themselves.
bool TKZTerrainScene::IsNear(const TKZTerrainPatch& p, const TREViewFrustum& frustum) const {
  return p.active && ViewFrustumTestBox(frustum, p.box.maximum_, p.box.minimum_);
}

HRESULT TKZTerrainScene::DrawCliffPass(const TEVector3& eye, const TREViewFrustum& frustum, float range) {
  TREDevice* d = GetDevice();
  // The soil has marked its pixels with 0 in the stencil, so the test for equality with 0 lets the
  // cliffs draw only over soil. The caller has already set the stencil operations to keep, which
  // leaves the marks in place for the low-detail terrain.
  d->SetStencilFunction({kCompareEqual, 0, 255});
  d->SetStencilEnable(1);
  d->SetColorWriteMaskOfTarget(2, 12);
  d->SetColorWriteMaskOfTarget(1, 14);
  d->SetRenderTargetMask(kExtraTargets1And2);
  d->SetColorWriteMaskOfTarget(2, 12);
  for (int32_t stream = 0; stream <= 2; ++stream) d->SetVertexBuffer(stream, nullptr);
  d->SetVertexDeclaration(cliffDeclaration_.As<TREVertexDeclaration>());
  d->SetBlendMode(kBlendCliff);
  for (int32_t stage : {0, 2, 3}) d->SetTextureAddressMode(stage, kAddressWrap);
  HRESULT result = VertexRegister(d, 123, TEVector4{0.0f, 0.0f, 0.0f, terrainSet ? terrainSet->cliffTextureScale : 6.0f});
  d->SelectPixelShader(g_terrainShaders.cliffPixel, 1);
  if (result >= 0)
    result = DrawCliffKinds(d, terrainTextures_, false, [&](int32_t axis, int32_t kind) {
      HRESULT drawn = 0;
      for (TKZTerrainPoolEntry& entry : pool_) {
        TKZTerrainPatch* p = entry.owner;
        if (drawn < 0) break;
        if (!p || !p->cliffPatch) continue;
        // The same reach as the soil loop uses, so cliffs and soil appear for the same patches.
        // Heights from 10 to 30 and a range of 400 give 10 + 11.36 + 400 = 421.36, measured from
        // the patch centre in three dimensions.
        const float reach = std::fabs(p->maximum - p->minimum) * 0.5f + kSoilReach + range;
        const float dx = p->centre.x - eye.x, dy = p->centre.y - eye.y, dz = p->centre.z - eye.z;
        if (dx * dx + dy * dy + dz * dz < reach * reach && IsNear(*p, frustum)) drawn = p->DrawCliffs(d, axis, kind, true);
      }
      return drawn;
    });
  d->SetVertexDeclaration(nullptr);
  d->SetVertexBuffer(0, nullptr);
  d->SetIndexBuffer(nullptr);
  d->SetBlendMode(0);
  d->SetAlphaWriteEnable(1);
  return result;
}

HRESULT TKZTerrainScene::DrawLowTerrain(const TREViewFrustum& frustum, bool reflected) {
  TREDevice* d = GetDevice();
  d->SelectVertexShader(reflected ? g_terrainShaders.lowTerrainReflectedVertex : g_terrainShaders.lowTerrainVertex, 1);
  d->SelectPixelShader(reflected ? g_terrainShaders.lowTerrainReflectedPixel : g_terrainShaders.lowTerrainPixel, 1);
  auto* system = AsKind<TRETextureResource>(systemTexture_.As<TEResource>());
  // This reference and the one for the cliff texture live until the function returns, so both
  // textures are held while the draw below uses them.
  TERef noise;
  if (system) system->GetTexture(noise);
  d->SetTexture(2, AsTexture(noise.Get()));
  d->SetTexture(0, AsTexture(lowTerrainTexture_.Get()));
  TERef cliff;
  if (terrainSet) LoadSetTexture(terrainSet, TKZTerrainSet::kLowDetailCliff, cliff);
  d->SetTexture(1, AsTexture(cliff.Get()));
  for (int32_t stage = 0; stage <= 2; ++stage) d->SetTextureFilter(stage, kFilterLinear);
  // The pixel program gets the same fade values that SetUpPass put into vertex register 48, so the
  // two stages agree on where the fade lies.
  const HRESULT result = PixelRegister(d, 48, GetFadeConstants(reflected));
  if (result < 0) return result;
  // The mirrored view turns the triangles' winding round.
  const HRESULT drawn = lowTerrain_.Draw(d, frustum);
  if (reflected) d->SetCullMode(kCullNone);
  return drawn;
}

HRESULT TKZTerrainScene::DrawReflectedLowTerrain(void* owner) {
  auto* scene = static_cast<TKZTerrainScene*>(owner);
  // The pass is set up before the tests that may end it, so register 48 holds the reflected values
  // even when there is nothing to draw.
  scene->SetUpPass(true);
  if (!scene->lowTerrain_.IsPresent() || !scene->water->camera) return 0;
  return scene->DrawLowTerrain(scene->water->camera->GetFrustum(), true);
}

// Draws the whole terrain, soil and cliffs, into one texture with 4 texels to a cell, so a width
// of 512 cells gives 2048 texels. The patches pass through the pool one after another, which means
// the pool need not hold the entire map.
HRESULT TKZTerrainScene::BakeLowTerrain() {
  TREDevice* d = GetDevice();
  // Returning success without a texture is enough to postpone the bake, because PrepareFrame asks
  // again while the texture is empty.
  if (!terrainSet || patchCount_ == 0 || pool_.empty()) return 0;
  const TKZTerrainData* data = BeginAccess();
  if (!data) return 0;
  if (data->GetWidth() <= 0 || data->GetDepth() <= 0) {
    EndAccess();
    return 0;
  }
  HRESULT result = MakeTerrainTarget(d, "Low terrain", mapWidth * 4, mapDepth * 4, __LINE__,
                                     "TKZTerrainScene::PrepareFrame", "kz/source/Terrain/KZTerrainScene",
                                     lowTerrainTarget_);
  auto* target = lowTerrainTarget_.As<TRERenderTarget>();
  if (result >= 0 && target) {
    TREBindingRecord binding;
    binding.clearFlags = TREDevice::kClearAll;
    result = d->BeginRenderTarget(target, binding);
  }
  if (result < 0 || !target) {
    // From here on each way out has to end the terrain access, since the data was read for the
    // size check and is still held.
    EndAccess();
    lowTerrainTarget_.ReleaseRef();
    return result;
  }
  d->ResetStates();
  SetUpPass(false);
  d->SetFogMode(kFogOff);
  d->SetCullMode(kCullNone);
  d->SetDepthEnable(0);
  d->SetDepthWriteEnable(0);
  d->SetAlphaTestEnable(0);
  d->FlushVertexShaderConstants();
  d->FlushPixelShaderConstants();
  // Half the map's size, 256 and 128 for a map of 512 x 256, lets the printing programs place
  // world positions on the target.
  result = VertexRegister(d, 20, TEVector4{static_cast<float>(mapWidth) / 2.0f, static_cast<float>(mapDepth) / 2.0f,
                                           0.0f, 0.0f});
  for (int32_t n = 0; n < patchCount_ && result >= 0; ++n) {
    TKZTerrainPatch& patch = patches_[n];
    TKZTerrainPoolEntry* entry = TakePoolEntry();
    if (!entry) break;
    patch.AttachVertexSlot(entry);
    patch.BuildVertexData(*data, terrainSet);
    if ((result = UploadEntry(*entry)) < 0) break;
    // The soil's state is set again for each patch, because the cliff draw at the end of the loop
    // leaves its own texture, declaration, programs and blending behind.
    d->SetTexture(0, AsTexture(terrainTextures_[kGroundDiffuseTexture].Get()));
    d->SetVertexDeclaration(patchDeclaration_.As<TREVertexDeclaration>());
    d->SetVertexBuffer(0, positionStream_.As<TREVertexBuffer>());
    d->SetIndexBuffer(indexList_.As<TREIndexBuffer>());
    d->SelectVertexShader(g_terrainShaders.soilPrintVertex, 1);
    d->SelectPixelShader(g_terrainShaders.soilNearPixel[4], 1);
    d->SetBlendMode(0);
    d->SetCullMode(kCullNone);
    if ((result = DrawSoil(patch, 0, 3)) < 0) break;
    d->SetFillMode(kFillSolid);
    for (int32_t stage : {0, 2, 3}) d->SetTextureAddressMode(stage, kAddressWrap);
    d->SetBlendMode(kBlendCliff);
    result = VertexRegister(d, 123, TEVector4{0.0f, 0.0f, 0.0f, terrainSet->cliffTextureScale});
    d->SelectPixelShader(g_terrainShaders.cliffPixel, 1);
    d->SetVertexDeclaration(cliffDeclaration_.As<TREVertexDeclaration>());
    if (result >= 0)
      result = DrawCliffKinds(d, terrainTextures_, true,
                              [&](int32_t axis, int32_t kind) { return patch.DrawCliffs(d, axis, kind, true); });
    d->SetBlendMode(0);
    d->SetIndexBuffer(nullptr);
    d->SetVertexBuffer(0, nullptr);
    d->SetVertexBuffer(1, nullptr);
    // The patch was built only to be printed. Resetting it makes it inactive, and with scanDone
    // cleared below the next scan builds the patches near the camera again.
    patch.Reset();
  }
  EndAccess();
  d->ResolveCurrentTargetIfAny();
  d->ResetStates();
  ++lowTerrainBakes;
  if (result < 0) {
    lowTerrainTarget_.ReleaseRef();
    return result;
  }
  // The patches come back with the next scan.
  scanDone = 0;
  lowTerrainTexture_ = target->GetColorTexture();
  return 0;
}

// Draws the patches first and then the low-detail terrain around them, kept apart by the stencil.
// The stencil must hold a value other than 0 where no soil is drawn, or the low-detail terrain
// would be masked out there. A failure of the patches is reported ahead of one of the low-detail
// terrain.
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
  HRESULT low = 0;
  if (lowTerrain_.IsPresent()) {
    SetUpPass(false);
    low = DrawLowTerrain(renderer->camera->GetFrustum(), false);
  }
  d->SetRenderTargetMask(kAllExtraTargets);
  d->SetStencilEnable(0);
  RestorePass();
  return result < 0 ? result : low;
}

// Draws the sub-blocks first to last, both included, in one call. A sub-block is 8 x 8 cells,
// which makes 128 triangles or 384 indices, so sub-blocks 1 to 2 start at index 384 and draw 256
// triangles. The caller must have set the programs, declaration, index list and stream 0.
HRESULT TKZTerrainScene::DrawSoil(TKZTerrainPatch& patch, int32_t first, int32_t last) {
  TREDevice* d = GetDevice();
  static constexpr float kTextureScales[3] = {4.0f, 6.0f, 8.0f};
  const int32_t scale = terrainSet ? std::clamp(terrainSet->textureScale, 0, 2) : 1;
  const TEVector4 origin{static_cast<float>(patch.xOrigin), 0.0f, static_cast<float>(patch.zOrigin),
                         kTextureScales[scale]};
  // The shared positions are relative to the patch, so its origin travels here together with the
  // texture scale. The scale's index is held to 0..2, and without a set the middle value of 6 is
  // used.
  VertexRegister(d, 123, origin);
  auto* buffer = patch.poolEntry ? patch.poolEntry->buffer.As<TREVertexBuffer>() : nullptr;
  if (!buffer) return 0;
  HRESULT result = d->SetVertexBuffer(1, buffer);
  if (result < 0) return result;
  return d->DrawIndexedPrimitives(kPrimitiveTriangleList, 0, kPatchVertices, first * 384, (last - first + 1) * 128);
}

// Draws in a fixed order: soil, hole quads, cliffs, then the overlay for the display modes that
// ask for it. Cliffs come after the soil because they blend over it and test the stencil marks it
// left. Without the shared buffers or a pool there is nothing to draw, which is not a failure.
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
    // Written as a negated less-than so that a NaN distance also skips the patch. Skipped patches
    // grow older, which is how TakePoolEntry finds the one to give up.
    if (!(distance2(p->centre.x, p->centre.y, p->centre.z) < reach * reach) || !near(*p)) {
      p->age += kAgeStep;
      continue;
    }
    p->age = kAgeStep;
    // The start of the fade is pulled in by the patch's half height and a margin, because the
    // distance below is measured at one corner and at one height. A start of 340 and a half height
    // of 10 give 340 - 15.68 = 324.32.
    const float bandStart = start - (half + kBandMargin);
    struct Key {
      int32_t level;
      bool holes, band;
      bool operator==(const Key& o) const { return level == o.level && holes == o.holes && band == o.band; }
    };
    Key keys[4];
    for (int32_t k = 0; k < 4; ++k) {
      Key& key = keys[k];
      // The level picks the pixel program, which exists for 1 to 4 layers, so higher counts share
      // the fourth. Level 0 is set below for sub-blocks out of view and means the run is not
      // drawn.
      key.level = singleLayer ? 1 : std::clamp(p->layerCounts[k], 1, 4);
      key.holes = p->subBlockHoles[k] != 0;
      const float cx = static_cast<float>(p->xOrigin + 8 * (k % 2)), cz = static_cast<float>(p->zOrigin + 8 * (k / 2));
      key.band = distance2(cx, p->centre.y, cz) > bandStart * bandStart;
      if (!p->IsSubBlockVisible(k, frustum)) key.level = 0;
    }
    int32_t first = 0;
    for (int32_t k = 1; k <= 4; ++k) {
      // Neighbouring sub-blocks with equal keys are drawn in one call. With keys A A B B, the
      // change at k = 2 draws 0 to 1, and k = 4 draws 2 to 3. The test k < 4 comes first, so the
      // last step closes the final run without reading past the array.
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
    // The break above leaves only the loop over the runs, so the failure is tested again to stop
    // the loop over the pool.
    if (result < 0) break;
  }

  // The hole quads' depth alone.
  d->SetRenderTargetMask(0);
  // Depth, colour and alpha writes are all off for these quads, while the stencil operations set
  // by RenderTerrain still apply; they change to keep only after this loop.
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
  // From here on the stencil is only tested. If the cliffs could write to it, they would disturb
  // the marks that keep the low-detail terrain off the patches.
  d->SetStencilOperations({kStencilKeep, kStencilKeep, kStencilKeep});
  if (result >= 0) result = DrawCliffPass(eye, frustum, range);
  if (result >= 0 && (displayMode == 1 || displayMode == 3)) result = DrawLayerOverlay(frustum);

  d->SetTextureAddressMode(0, kAddressWrap);
  d->SetVertexBuffer(1, nullptr);
  d->SetRenderTargetMask(kExtraTargets1And2);
  d->glowPassActive = glowPass;
  if (alphaWrite) d->SetAlphaWriteEnable(1);
  return result < 0 ? result : 0;
}

// Tints each visible sub-block by its number of layers. Modes 1 and 3 both get here, but only mode
// 1 draws; in mode 3 the loop ends at once and just the state is set and cleared.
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
      // Counts above 6 share the last colour, which also keeps the index inside the seven entries.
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

// ---------------------------------------------------------------------------
// The water's passes

namespace {

// Rows of a matrix's columns (the registers' layout).
void ColumnsInto(const TEMatrix4x4& m, TEVector4 out[4]) {
  // Points are row vectors here, so a clip coordinate is the dot product of the point with one
  // column. Storing the columns as registers lets a program get each coordinate from one register,
  // and out[3] yields w.
  for (int32_t c = 0; c < 4; ++c) out[c] = {m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]};
}

// Clip space onto a target's texture: (x, -y) / w scaled and moved by
// the offset, as rows over the view-projection's columns.
void TextureProjection(const TEMatrix4x4& viewProjection, float scale, float offset, TEVector4 out[4]) {
  TEVector4 c[4];
  ColumnsInto(viewProjection, c);
  const auto mix = [](const TEVector4& a, float s, const TEVector4& w, float o) {
    return TEVector4{a.x * s + w.x * o, a.y * s + w.y * o, a.z * s + w.z * o, a.w * s + w.w * o};
  };
  // The offset is multiplied by the w column, so it survives the later division by w: u = scale *
  // x / w + offset. With 0.5 for both, x / w from -1 to 1 maps to 0 to 1. The scale is negated for
  // y because v runs downwards.
  out[0] = mix(c[0], scale, c[3], offset);
  out[1] = mix(c[1], -scale, c[3], offset);
  out[2] = c[2];
  out[3] = c[3];
}

// The renderer's shared view-projection (registers 6-9) and eye (10) of a
// camera's matrices, uploaded.
HRESULT UploadView(TREDevice* d, const TEMatrix4x4& viewProjection, const TEVector3& eye) {
  TEVector4 rows[5];
  ColumnsInto(viewProjection, rows);
  const TREConstantList& shared = d->vertexConstants.registers;
  // Register 10 also carries a value in w that is not part of the eye, so the renderer's present
  // one is kept, or 0 if its list does not reach that far.
  rows[4] = {eye.x, eye.y, eye.z, shared.GetCount() > 10 ? shared.GetRegisters()[10].w : 0.0f};
  HRESULT result = d->WriteVertexShaderConstants(6, rows, 5);
  if (result >= 0) result = d->FlushVertexShaderConstants();
  return result;
}

}  // namespace

// Uses the corners that the last Update worked out, so the plane lags or is empty if Update has
// not run with a camera. Four corners as a strip make the two triangles.
HRESULT TKZWaterScene::DrawCameraPlane(TREDevice* d) {
  TREInputVertex strip[4];
  for (int32_t k = 0; k < 4; ++k) strip[k] = {cameraPlane_[k].x, cameraPlane_[k].y, cameraPlane_[k].z,
                                               cameraPlane_[k].u, cameraPlane_[k].v};
  return d->DrawDynamic(kPrimitiveTriangleStrip, strip, 4, 2, 0);
}

HRESULT TKZWaterScene::RenderNormalMap(TRERenderer*) {
  TREDevice* d = GetDevice();
  auto* target = normalMap_.As<TRERenderTarget>();
  if (!d || !target || !camera) return 0;
  TREBindingRecord binding;
  binding.clearFlags = 1;
  binding.clearColor = 0x8080FF;
  HRESULT result = d->BeginRenderTarget(target, binding);
  if (result < 0) return result;
  d->SetAlphaTestEnable(0);
  d->SetBlendMode(kBlendOff);
  d->SetDepthEnable(0);
  d->SetDepthWriteEnable(0);
  d->SetCullMode(kCullNone);
  // The camera's view of the plane (its x, y and w rows) in registers 12
  // to 14, which lie in the renderer's shared block: written there for the
  // draw and the renderer's values put back after.
  TEVector4 c[4];
  ColumnsInto(camera->GetViewProjectionMatrix(), c);
  const TEVector4 rows[3] = {c[0], c[1], c[3]};
  TEVector4 kept[3] = {};
  const TREConstantList& shared = d->vertexConstants.registers;
  // Registers 12 to 14 can be saved only if the shared list reaches that far, hence at least 15
  // entries. With a shorter list the rows go straight to the device and there is nothing to put
  // back.
  const bool keep = shared.GetCount() >= 15;
  if (keep) std::memcpy(kept, shared.GetRegisters() + 12, sizeof kept);
  result = keep ? d->WriteVertexShaderConstants(12, rows, 3) : d->SetVertexShaderConstants(12, rows, 3);
  if (result >= 0) result = d->FlushVertexShaderConstants();
  if (result >= 0) result = d->SetVertexShaderConstants(46, &waveOffsets, 1);
  d->SelectVertexShader(g_terrainShaders.waterNormalMapVertex, 1);
  d->SelectPixelShader(g_terrainShaders.waterNormalMapPixel, 1);
  d->SetTexture(0, AsTexture(waveTextures_[kWaves1Texture].Get()));
  d->SetTexture(1, AsTexture(waveTextures_[kWaves2Texture].Get()));
  for (int32_t stage = 0; stage <= 1; ++stage) d->SetTextureAddressMode(stage, kAddressWrap);
  if (result >= 0) result = DrawCameraPlane(d);
  d->SetTexture(1, nullptr);
  // The ripples are drawn on top of the waves while the normal map is still the target, so they
  // must come before it is resolved.
  if (result >= 0 && ripples) result = ripples->Render();
  d->ResolveCurrentTargetIfAny();
  d->SetTexture(0, nullptr);
  // The renderer's values are put back even when a draw failed, because other passes read the same
  // registers.
  if (keep) {
    d->WriteVertexShaderConstants(12, kept, 3);
    d->FlushVertexShaderConstants();
  }
  return result < 0 ? result : 0;
}

// Renders the sky and then, through the callback, the scene's own reflected geometry as seen in
// the water. When the water is switched off, or has no target or camera, it returns success
// without drawing. The callback keeps this class independent of the terrain scene.
HRESULT TKZWaterScene::RenderReflection(TRERenderer* renderer, ReflectedPass reflected, void* owner) {
  TREDevice* d = GetDevice();
  auto* surface = reflection_.As<TRERenderTarget>();
  if (!switchA || !switchD) return 0;
  if (!d || !surface || !camera) return 0;
  ++reflectionPasses;
  // When the sky has its far cloud layer it paints over the whole target, so the colour part of
  // the clear, bit 1, is left out.
  const bool skyCovers = sky && sky->HasLayerMesh(TKZSkydome::kFarClouds);
  TREBindingRecord binding;
  binding.clearFlags = skyCovers ? 2 : 3;
  binding.clearColor = renderer ? renderer->settings.clearColour & 0x00FFFFFFu : 0;
  binding.clearDepth = 1.0f;
  HRESULT result = d->BeginRenderTarget(surface, binding);
  if (result < 0) return result;
  // The world mirrored in the plane just above the water: y' = 2 (h + 0.05) - y.
  const float mirror = waterHeight_ + 0.05f;
  TEMatrix4x4 reflect;
  MatrixIdentity(&reflect);
  reflect.m[1][1] = -1.0f;
  // A height of 10 puts the mirror at 10.05, and an eye at 30 is mirrored to 20.1 - 30 = -9.9. The
  // translation sits in the fourth row because points are row vectors.
  reflect.m[3][1] = 2.0f * mirror;
  TEMatrix4x4 view, viewProjection;
  // The mirroring comes before the view, so world points are flipped first and then seen through
  // the ordinary camera.
  MatrixMultiply(reflect, camera->GetViewMatrix(), &view);
  MatrixMultiply(view, camera->GetProjectionMatrix(), &viewProjection);
  const TEVector3 eye = camera->GetPosition();
  const TEVector3 mirroredEye{eye.x, 2.0f * mirror - eye.y, eye.z};
  d->SetViewTransform(view);
  TEVector4 viewRows[4];
  ColumnsInto(view, viewRows);
  result = d->SetVertexShaderConstants(125, viewRows, 4);
  if (result >= 0) result = UploadView(d, viewProjection, mirroredEye);
  if (result >= 0 && skyCovers && renderer) result = sky->Render(&mirroredEye, renderer);
  // The plane lies at y = height - 0.25, which is 9.75 for a height of 10. It is enabled only
  // after the sky has been drawn, so the sky is not cut by it.
  const float plane[4] = {0.0f, 1.0f, 0.0f, 0.25f - waterHeight_};
  d->SetClipPlane(0, plane);
  d->EnableClipPlane(0, 1);
  // The reflected pass sets the fade constants (register 48) for what it
  // draws: (0, 0, 1, 0) with a low-detail terrain, (5000, 4000, 0, 0)
  // without.
  if (result >= 0 && reflection && reflected) result = reflected(owner);
  // Clip plane, view and shared registers go back to the real camera whatever happened before, as
  // later passes rely on them. A failure of the drawing is reported ahead of one of the restoring.
  d->EnableClipPlane(0, 0);
  d->SetViewTransform(camera->GetViewMatrix());
  const HRESULT restored = UploadView(d, camera->GetViewProjectionMatrix(), eye);
  d->ResolveCurrentTargetIfAny();
  return result < 0 ? result : restored < 0 ? restored : 0;
}

// The settings are shared by the whole program and hold a plain pointer to this water's reflection
// texture, which is why ReleaseDeviceObjects has to withdraw it in time.
void TKZWaterScene::PublishWater(bool drawing) const {
  TREWaterSceneSettings& published = PublishedWaterSettings();
  auto* mirrored = reflection_.As<TRERenderTarget>();
  TRETexture* own = mirrored ? mirrored->GetColorTexture() : nullptr;
  if (!drawing) {
    // Only this water's reflection is withdrawn.
    if (own != nullptr && published.reflections[0] == own) published.reflections[0] = nullptr;
    return;
  }
  published.reflections[0] = own;
  published.reflections[1] = nullptr;
  published.waterColour = GetWaterColour();
  published.specularColour = GetSpecularColour();
  published.specularPower = specularPower;
  published.minAlpha = mixValues[0];
  published.maxAlpha = mixValues[1];
  published.alphaDelta = depthValues[0];
  published.waves = waveOffsets;
}

// Draws the plane with the normal map and reflection that PrepareFrame rendered earlier in the
// frame. One of two looks is chosen by the reflection switch, and both use the constants and
// textures set up here.
HRESULT TKZWaterScene::Render(TRERenderer* renderer) {
  TREDevice* d = GetDevice();
  if (!switchA || !switchD || !d || !camera) return 0;
  const TEMatrix4x4& viewProjection = camera->GetViewProjectionMatrix();
  TEVector4 normalRows[4], reflectionRows[4];
  const float normalScale = reducedReflection ? 0.25f : 0.5f;
  // Half a texel is added to the offset so that samples fall on texel centres. The reduced scale
  // of 0.25 maps the view onto one half of the texture in each direction instead of all of it.
  TextureProjection(viewProjection, normalScale, normalScale + 0.5f / kNormalMapSize, normalRows);
  TextureProjection(viewProjection, 0.5f, 0.5f + 0.5f / kReflectionSize, reflectionRows);
  d->FlushVertexShaderConstants();
  d->FlushPixelShaderConstants();
  // The vertex registers from 41 to 50 are fully used: reflection rows in 41 to 44, strength in
  // 45, wave offsets in 46 and normal rows in 47 to 50. This overwrites the fade constants in 48,
  // so a terrain pass that follows needs SetUpPass again.
  HRESULT result = d->SetVertexShaderConstants(47, normalRows, 4);
  if (result >= 0) result = d->SetVertexShaderConstants(41, reflectionRows, 4);
  const TEVector4 strength{distortion, 0.5f, depthValues[1], 0.0f};
  if (result >= 0) result = d->SetVertexShaderConstants(45, &strength, 1);
  if (result >= 0) result = d->SetVertexShaderConstants(46, &waveOffsets, 1);
  // An empty viewport counts as one pixel, which avoids dividing by zero.
  const float width = static_cast<float>(std::max(1, d->viewport.right - d->viewport.left));
  const float height = static_cast<float>(std::max(1, d->viewport.bottom - d->viewport.top));
  const TEVector4 halfPixel{0.5f / width, 0.5f / height, 0.0f, 0.0f};
  if (result >= 0) result = d->SetVertexShaderConstants(124, &halfPixel, 1);
  TEVector4 cameraRows[4];
  ColumnsInto(camera->GetViewMatrix(), cameraRows);
  if (result >= 0) result = d->SetVertexShaderConstants(125, cameraRows, 4);
  const TEVector4 shading[6] = {{waterColour[0], waterColour[1], waterColour[2], 0.7f},
                                {specularColour[0], specularColour[1], specularColour[2], 1.0f},
                                {specularPower, 1.0f, 1.0f, 0.5f},
                                {0.05f, mixValues[0], mixValues[1], depthValues[0]},
                                {-0.68f, -0.27f, 0.68f, 1.0f},
                                {distortion, 0.5f, waveSpeedA, waveSpeedB}};
  if (result >= 0) result = d->SetPixelShaderConstants(11, shading, 6);
  auto* normals = normalMap_.As<TRERenderTarget>();
  auto* mirrored = reflection_.As<TRERenderTarget>();
  PublishWater(true);
  d->SetTexture(0, normals ? normals->GetColorTexture() : nullptr);
  d->SetTexture(1, mirrored ? mirrored->GetColorTexture() : nullptr);
  d->SetTexture(2, renderer ? renderer->sceneTexture : nullptr);
  for (int32_t stage = 0; stage <= 2; ++stage) d->SetTextureAddressMode(stage, kAddressClamp);
  d->SetBlendMode(kBlendOneOverInverseAlpha);
  d->SetAlphaTestEnable(0);
  d->SetCullMode(kCullNone);
  // Depth is tested but not written: terrain in front hides the water, yet the water does not hide
  // what is drawn after it.
  d->SetDepthEnable(1);
  d->SetDepthWriteEnable(0);
  if (result >= 0 && reflection) {
    d->SelectVertexShader(g_terrainShaders.waterVertex, 1);
    d->SelectPixelShader(g_terrainShaders.waterPixel, 1);
    result = DrawCameraPlane(d);
  }
  // Without the reflection the plane takes the pools' look.
  if (result >= 0 && !reflection) {
    // "Pool" places its vertices by the object rows c140-c142 (the plane
    // is in the world already) and reads the plane's own values while
    // c17.x is 0.
    const TEVector4 identity[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const TEVector4 planeLayout{0.0f, 0.0f, 0.0f, 0.0f};
    result = d->SetVertexShaderConstants(140, identity, 3);
    if (result >= 0) result = d->SetPixelShaderConstants(17, &planeLayout, 1);
  }
  if (result >= 0 && !reflection) {
    d->SelectVertexShader(g_terrainShaders.poolVertex, 1);
    d->SelectPixelShader(g_terrainShaders.poolPixel, 1);
    result = DrawCameraPlane(d);
  }
  // The normal map and the reflection are render targets, so they must not stay bound as textures
  // when the next frame draws into them.
  for (int32_t stage = 0; stage <= 3; ++stage) d->SetTexture(stage, nullptr);
  d->SetBlendMode(kBlendOff);
  d->SetDepthWriteEnable(1);
  d->SetCullMode(kCullCounterClockwise);
  return result < 0 ? result : 0;
}
