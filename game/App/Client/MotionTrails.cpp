/*
 * Keeps two pools of reusable trails, ages them, copies their points into vertex buffers and draws
 * them as triangle strips. RestoreTrailDeviceObjects has to succeed first, since it stores the
 * device and fills the pools. TakeFreeTrail then starts a trail at the time of the last update,
 * its producer writes points into it, UpdateTrails uploads them and works out the fade, and
 * RenderTrails draws the result. A trail is live while its owner is set, and the manager's live
 * counts must move in step with that, because the walks over a pool stop once they have seen that
 * many.
 */
#include "game/App/Client/MotionTrails.h"

#include <cstring>
#include <new>

#include "base/Memory/EHeap.h"
#include "base/Resource/EResourceManager.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZCore.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZScene.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REDevice.h"
#include "render/Resources/RETextureResource.h"

namespace {

// Buffer usage of a trail's vertices: dynamic (bit 1), the third bit carried.
constexpr int32_t kTrailBufferUsage = 6;
constexpr float kMicroseconds = 0.000001f;

bool DeviceUsable(const TREDevice* device) { return device && !device->IsReleased(); }

TMotionTrail* NewTrail(TMotionTrailManager::Kind kind) {
  if (kind == TMotionTrailManager::kSwing) return new (std::nothrow) TSwingTrail;
  return new (std::nothrow) TArrowTrail;
}

// Falls back to the process-wide manager when the scene has no core or the core has no manager of
// its own.
TEResourceManager* SceneResources(TKZScene* scene) {
  TKZCore* core = scene ? scene->GetCore() : nullptr;
  if (core)
    if (TKZResourceManager* manager = core->GetResourceManager()) return manager;
  return GetProcessResourceManager();
}

}  // namespace

// ---------------------------------------------------------------------------
// Trails

TMotionTrail::~TMotionTrail() {
  if (vertices) ThreadHeapFree(vertices);
}

TREVertexBuffer* TMotionTrail::GetVertexBuffer() const { return vertexBuffer.As<TREVertexBuffer>(); }

// An existing buffer means the trail is already bound, so a second call changes neither device nor
// format. A swing trail gets 40 x 3 = 120 vertices, an arrow trail 20 x 3 = 60.
HRESULT TMotionTrail::BindToDevice(TREDevice* newDevice, const TREVertexFormat* newFormat) {
  if (vertexBuffer) return 0;
  device = newDevice;
  format = newFormat;
  return ResizeTrail(GetMaxSegments() * 3);
}

HRESULT TMotionTrail::ResizeTrail(int32_t count) {
  if (count == vertexCapacity || !DeviceUsable(device) || count < 0) return 0;
  // The new array is obtained before the old one is freed, so running out of memory leaves the
  // trail as it was.
  auto* grown = static_cast<TTrailVertex*>(ThreadHeapAlloc(sizeof(TTrailVertex) * static_cast<size_t>(count)));
  if (!grown && count > 0) return E_OUTOFMEMORY;
  if (grown) std::memset(grown, 0, sizeof(TTrailVertex) * static_cast<size_t>(count));
  if (vertices) ThreadHeapFree(vertices);
  vertices = grown;
  vertexCapacity = count;
  vertexBuffer = nullptr;
  bufferValid = 0;
  TREVertexBufferRequest request;
  request.usage = kTrailBufferUsage;
  request.format = format;
  request.vertexCount = count;
  return device->CreateVertexBuffer(vertexBuffer, request);
}

// Keeps the vertex array and buffer for the next owner. The manager's live count is not touched
// here, so the caller has to lower it.
void TMotionTrail::Free() {
  owner = nullptr;
  pointCount = 0;
  primitiveCount = 0;
  uploaded = 1;
}

// The base colour is not reset: the previous owner's stays until the new producer writes its own.
void TMotionTrail::Start(void* producer, float time) {
  owner = producer;
  startTime = time;
  pointCount = 0;
  primitiveCount = 0;
  uploaded = 0;
  bufferValid = 0;
}

// The comparison is strict, so a trail aged exactly its lifetime gets one more update, with alpha
// 0.
bool TMotionTrail::Update(float time) {
  const float age = time - startTime;
  if (GetLifetime() < age) {
    Free();
    return true;
  }
  // After a successful upload this branch is skipped, so points added later reach the buffer only
  // once uploaded is 0 again.
  if (pointCount < 3) {
    primitiveCount = 0;
  } else if (!uploaded) {
    TREVertexBuffer* buffer = GetVertexBuffer();
    // The producer raises the point count freely: the copy never runs past
    // the trail's own vertices or its buffer.
    int32_t count = pointCount > vertexCapacity - 2 ? vertexCapacity : pointCount + 2;
    TREBufferLock lock;
    if (buffer && buffer->Lock(&lock) >= 0) {
      if (count > lock.vertexCount) count = lock.vertexCount;
      if (lock.data && vertices && count > 0)
        std::memcpy(lock.data, vertices, sizeof(TTrailVertex) * static_cast<size_t>(count));
      // A failed lock or unlock leaves uploaded at 0, and the next update tries again.
      if (buffer->Unlock(&lock) >= 0) {
        bufferValid = 1;
        uploaded = 1;
        // A strip of n vertices holds n - 2 triangles: 3 points copy 5 vertices and give 3
        // primitives.
        primitiveCount = count > 2 ? count - 2 : 0;
      }
    }
  }
  // (0.5 - age) x 510, truncated, low byte: 255 at age 0, 0 at 0.5.
  const int32_t n = static_cast<int32_t>((0.5f - age) * 510.0f) & 0xFF;
  colour[0] = baseColour[0];
  colour[1] = baseColour[1];
  colour[2] = baseColour[2];
  // Only alpha fades. At age 0.25 n is 127, which leaves about 0.498 of the base alpha.
  colour[3] = baseColour[3] * (static_cast<float>(n) / 255.0f);
  return false;
}

// ---------------------------------------------------------------------------
// Manager

TMotionTrailManager::TMotionTrailManager() {
  // The elements follow the member order of TTrailVertex; a change there has to be repeated here
  // and in the vertex declaration.
  vertexFormat.AddElement(kElementPosition);
  vertexFormat.AddElement(kElementColor);
  vertexFormat.AddElement(kElementTexCoord);
  InitRenderStateRecord(&stateRecord);
}

TMotionTrailManager::~TMotionTrailManager() {
  ClearTrails();
  ReleaseTrailDeviceObjects();
}

TMotionTrail* TMotionTrailManager::GetTrail(Kind kind, int32_t index) const {
  TMotionTrail** pool = kind == kSwing ? swingTrails : arrowTrails;
  const int32_t capacity = kind == kSwing ? swingCapacity : arrowCapacity;
  return index >= 0 && index < capacity ? pool[index] : nullptr;
}

// Brings a pool to the given size. Capacity counts only slots that hold a trail while growing, so
// a failure part way leaves a shorter pool that can still be walked and cleared.
HRESULT TMotionTrailManager::GrowPool(Kind kind, int32_t size) {
  TMotionTrail**& pool = kind == kSwing ? swingTrails : arrowTrails;
  int32_t& capacity = kind == kSwing ? swingCapacity : arrowCapacity;
  int32_t& live = kind == kSwing ? liveSwing : liveArrow;
  if (size == capacity || !DeviceUsable(device)) return 0;
  for (int32_t i = size; i < capacity; ++i) {
    if (pool[i] && pool[i]->IsLive()) --live;
    delete pool[i];
    // The slot is nulled because the old capacity still covers it if the allocation below fails.
    pool[i] = nullptr;
  }
  auto** grown = static_cast<TMotionTrail**>(ThreadHeapAlloc(sizeof(TMotionTrail*) * static_cast<size_t>(size)));
  if (!grown && size > 0) return E_OUTOFMEMORY;
  const int32_t kept = capacity < size ? capacity : size;
  for (int32_t i = 0; i < size; ++i) grown[i] = i < kept ? pool[i] : nullptr;
  if (pool) ThreadHeapFree(pool);
  pool = grown;
  capacity = kept;
  for (int32_t i = kept; i < size; ++i) {
    TMotionTrail* trail = NewTrail(kind);
    if (!trail) return E_OUTOFMEMORY;
    pool[i] = trail;
    // Raised before binding, so a trail whose binding fails still belongs to the pool and
    // ClearTrails deletes it.
    capacity = i + 1;
    const HRESULT result = trail->BindToDevice(device, &vertexFormat);
    if (result < 0) return result;
  }
  return 0;
}

HRESULT TMotionTrailManager::RestoreTrailDeviceObjects(TREDevice* newDevice, TKZScene* newScene) {
  if (!newDevice || !newScene || newDevice->IsReleased()) return -1;
  // The old pools must go first: GrowPool does nothing when the size already matches, which would
  // keep trails bound to the former device. The release also nulls device, so the new one is
  // stored after it.
  ClearTrails();
  ReleaseTrailDeviceObjects();
  device = newDevice;
  scene = newScene;
  TREVertexDeclarationDesc declaration;
  // The offsets 0, 12 and 16 mirror the layout of TTrailVertex.
  declaration.AddElement(kElementPosition, 0, 0);
  declaration.AddElement(kElementColor, 12, 0);
  declaration.AddElement(kElementTexCoord, 16, 0);
  HRESULT result = device->CreateVertexDeclaration(vertexDeclaration, declaration);
  if (result < 0) return result;
  result = GrowPool(kSwing, kPoolSize);
  if (result < 0) return result;
  result = GrowPool(kArrow, kPoolSize);
  if (result < 0) return result;

  TEResourceManager* resources = SceneResources(scene);
  TEResource* resource = resources ? resources->FindResource(kTextureName) : nullptr;
  if (!resource || !resource->IsKindOf(TRETextureResource::kClassId)) {
    DebugPrintf("Not Found:%s", 1, kTextureName);
    return -1;
  }
  static_cast<TRETextureResource*>(resource)->GetTexture(trailTexture);
  stateRecord.textures[0] = trailTexture.As<TRETexture>();
  stateRecord.vertexDeclaration = vertexDeclaration.As<TREVertexDeclaration>();
  stateRecord.vertexShaderId = GetMotionTrailVertexShader();
  stateRecord.pixelShaderId = GetMotionTrailPixelShader();
  // The ribbon shows from both sides, and without depth writes it cannot hide what is drawn after
  // it.
  stateRecord.cullMode = kCullNone;
  stateRecord.depthWriteEnable = 0;
  stateRecord.alphaTestEnable = 0;
  stateRecord.blendMode = kBlendAlpha;
  return 0;
}

void TMotionTrailManager::ReleaseTrailDeviceObjects() {
  vertexDeclaration = nullptr;
  trailTexture = nullptr;
  // The record's entries are cleared along with the references they were taken from.
  stateRecord.textures[0] = nullptr;
  stateRecord.vertexDeclaration = nullptr;
  device = nullptr;
  ClearTrails();
}

// Deletes the trails themselves, so a pointer obtained from TakeFreeTrail must not be used
// afterwards; FreeTrails only ends them and keeps the objects.
void TMotionTrailManager::ClearTrails() {
  auto clear = [](TMotionTrail**& pool, int32_t& capacity, int32_t& live) {
    for (int32_t i = 0; i < capacity; ++i) delete pool[i];
    if (pool) ThreadHeapFree(pool);
    pool = nullptr;
    capacity = 0;
    live = 0;
  };
  clear(swingTrails, swingCapacity, liveSwing);
  clear(arrowTrails, arrowCapacity, liveArrow);
}

void TMotionTrailManager::FreeTrails() {
  for (int32_t i = 0; i < swingCapacity; ++i)
    if (swingTrails[i]) swingTrails[i]->Free();
  for (int32_t i = 0; i < arrowCapacity; ++i)
    if (arrowTrails[i]) arrowTrails[i]->Free();
  liveSwing = liveArrow = 0;
}

void TMotionTrailManager::UpdatePool(TMotionTrail** pool, int32_t capacity, int32_t& live) {
  int32_t seen = 0;
  // The count is copied because live falls during the walk. With two live trails of which the
  // first dies, testing against live would stop at 1 < 1 and skip the second.
  const int32_t wasLive = live;
  for (int32_t i = 0; i < capacity && seen < wasLive; ++i) {
    TMotionTrail* trail = pool[i];
    if (!trail || !trail->IsLive()) continue;
    ++seen;
    if (trail->Update(currentTime)) --live;
  }
}

void TMotionTrailManager::UpdateTrails(int64_t sceneTime) {
  if (!enabled) return;
  // Stands still while disabled. A scene time of 2500000 becomes 2.5 seconds, and new trails take
  // this value as their start.
  currentTime = static_cast<float>(sceneTime) * kMicroseconds;
  UpdatePool(swingTrails, swingCapacity, liveSwing);
  UpdatePool(arrowTrails, arrowCapacity, liveArrow);
}

HRESULT TMotionTrailManager::RenderPool(TMotionTrail** pool, int32_t capacity, int32_t live) {
  int32_t seen = 0;
  for (int32_t i = 0; i < capacity && seen < live; ++i) {
    TMotionTrail* trail = pool[i];
    if (!trail || !trail->IsLive()) continue;
    // Counted before the drawable test: a live trail without triangles is still one of the live
    // ones, and leaving it out would only lengthen the walk.
    ++seen;
    if (trail->primitiveCount <= 0 || !trail->bufferValid) continue;
    HRESULT result = device->SetVertexBuffer(0, trail->GetVertexBuffer());
    if (result < 0) return result;
    const TEVector4 colour = {trail->colour[0], trail->colour[1], trail->colour[2], trail->colour[3]};
    result = device->SetPixelShaderConstants(kColourRegister, &colour, 1);
    if (result < 0) return result;
    result = device->DrawPrimitives(kPrimitiveTriangleStrip, 0, trail->primitiveCount);
    if (result < 0) return result;
  }
  return 0;
}

HRESULT TMotionTrailManager::RenderTrails() {
  if (!enabled || (liveSwing <= 0 && liveArrow <= 0) || !device) return 0;
  // Applied once for both pools, since the trails differ only in vertex buffer and colour.
  HRESULT result = device->ApplyStateBlock(stateRecord);
  if (result < 0) return result;
  result = RenderPool(swingTrails, swingCapacity, liveSwing);
  if (result < 0) return result;
  return RenderPool(arrowTrails, arrowCapacity, liveArrow);
}

void TMotionTrailManager::ReleaseTrailsOf(void* owner) {
  // Free trails have a null owner, so a null argument would match one of them and lower the count
  // wrongly.
  if (!owner) return;
  for (int32_t i = 0; i < swingCapacity; ++i) {
    TMotionTrail* trail = swingTrails[i];
    if (trail && trail->owner == owner) {
      trail->Free();
      --liveSwing;
      // One call ends at most one trail, the first that matches.
      return;
    }
  }
}

TMotionTrail* TMotionTrailManager::TakeFreeTrail(Kind kind, void* owner) {
  // With a null owner the started trail would not be live, yet the count would rise.
  if (!owner) return nullptr;
  TMotionTrail** pool = kind == kSwing ? swingTrails : arrowTrails;
  const int32_t capacity = kind == kSwing ? swingCapacity : arrowCapacity;
  for (int32_t i = 0; i < capacity; ++i) {
    TMotionTrail* trail = pool[i];
    if (!trail || trail->IsLive()) continue;
    trail->Start(owner, currentTime);
    ++(kind == kSwing ? liveSwing : liveArrow);
    return trail;
  }
  return nullptr;
}
