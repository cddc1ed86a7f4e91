/*
 * Implements the engine's textures, buffers, shaders and surfaces as owners of one Direct3D object
 * each. Attaching hands over a reference, and the destructor gives it back; for objects that can
 * be bound, the destructor first has the device drop its binding. Locks pass the device's memory
 * to callers through engine records, and a matching unlock must follow. The two creation functions
 * check sizes and take pool and usage from the engine's flags.
 */
#include "render/D3D9/DXResources.h"

#include <string>

#include "platform/Graphics/GfxExtensions.h"
#include "render/D3D9/DXDevice.h"
#include "render/D3D9/DXFormats.h"
#include "render/Device/RERenderTarget.h"

using namespace plat::gfx;

namespace {

template <class T>
void ReleaseHeld(T*& object) {
  // Clearing the pointer makes a second call harmless, so a release can be repeated.
  if (object) object->Release();
  object = nullptr;
}

// Takes over the caller's reference, releasing the one held before.
template <class T>
void Keep(T*& held, T* object) {
  if (held && held != object) held->Release();
  held = object;
}

// Asks the device object itself and not the engine's flags, so the answer fits whichever buffer is
// attached.
bool IsDynamicBuffer(const Buffer* buffer) { return buffer && (buffer->GetUsage() & kUsageDynamic) != 0; }

// Device objects that can be bound tell their device before they go.
template <class T>
void UnbindFrom(TREDevice* device, HRESULT (TDXDevice::*unbind)(T*), T* object) {
  // Does nothing when the device is not a TDXDevice. Callers name T explicitly, because the object
  // they pass has the derived type and deduction would conflict with the method's parameter.
  if (TDXDevice* owner = AsDXDevice(device)) (owner->*unbind)(object);
}

// The lock record of a level whose lock succeeded.
void FillRecord(TRESurfaceRecord* record, const TRETexture& texture, int32_t level, const LockedRect& locked) {
  if (!record) return;
  // Each level halves the one above: a 256 wide texture gives 64 at level 2.
  record->width = texture.width >> level;
  record->height = texture.height >> level;
  record->format = texture.format;
  record->pitch = locked.pitch;
  record->pixels = static_cast<uint8_t*>(locked.bits);
}

// No lock flags are set; the whole level is locked because the rectangle passed with it is null.
constexpr uint32_t kLockWhole = 0;
// Opaque black: what the conversion of formats turns transparent.
constexpr uint32_t kConvertColorKey = 0xFF000000u;

}  // namespace

// ---------------------------------------------------------------------------
// Textures

TDXTexture::~TDXTexture() {
  // Unbinding has to come before the release, while the object and its device texture still exist.
  if (texture_) UnbindFrom<TRETexture>(device, &TDXDevice::UnbindTexture, this);
  ReleaseHeld(texture_);
}

void TDXTexture::AttachDirect3DTexture(Texture* texture) {
  Keep(texture_, texture);
  // The engine format is not derived from the device texture: it is reset to 0, so a caller that
  // knows the code sets it after attaching. Attaching null leaves the dimensions and level count
  // at 0 too.
  format = 0;
  memorySize = 0;
  width = height = levelCount = 0;
  SurfaceDesc desc;
  if (texture && texture->GetLevelDesc(0, &desc) == kOk) {
    width = static_cast<int32_t>(desc.width);
    height = static_cast<int32_t>(desc.height);
  }
  if (texture) levelCount = static_cast<int32_t>(texture->GetLevelCount());
}

HRESULT TDXTexture::Lock(TRESurfaceRecord* record, int32_t level) {
  if (!texture_) return -1;
  LockedRect locked;
  const HRESULT result = texture_->LockRect(static_cast<uint32_t>(level), &locked, nullptr, kLockWhole);
  // The record is filled only on success; a failed lock leaves it as it was.
  if (result >= 0) FillRecord(record, *this, level, locked);
  return result;
}

HRESULT TDXTexture::Unlock(TRESurfaceRecord*, int32_t level) {
  return texture_ ? texture_->UnlockRect(static_cast<uint32_t>(level)) : -1;
}

HRESULT TDXTexture::SaveAsDds(const char* name) {
  if (!texture_ || !name) return -1;
  // The extension is added here, so "wall" is written as "wall.dds"; the bitmap variant uses the
  // name unchanged.
  return ext::SaveTextureToFile((std::string(name) + ".dds").c_str(), kImageFileDds, texture_, nullptr);
}

HRESULT TDXTexture::SaveAsBmp(const char* name) {
  if (!texture_ || !name) return -1;
  return ext::SaveTextureToFile(name, kImageFileBmp, texture_, nullptr);
}

// Builds a second texture in the new format, copies it level by level and swaps it in only once
// every level has arrived. Until then the old texture stays attached, so a failure leaves this
// object unchanged.
HRESULT TDXTexture::ConvertFormat(int32_t code) {
  if (code == format) return 0;
  if (!texture_) return -1;
  Device* graphics = nullptr;
  HRESULT result = texture_->GetDevice(&graphics);
  if (result < 0) return result;
  Texture* converted = nullptr;
  result = ext::CreateTexture(graphics, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                              static_cast<uint32_t>(levelCount), 0, DeviceFormatOfCode(code), kPoolManaged,
                              &converted);
  // GetDevice added a reference, which is given back here before the result is tested, so both
  // paths release it.
  graphics->Release();
  if (result < 0) return result;
  int32_t copied = 0;
  // Counts completed levels: any break leaves it below levelCount, which is how the failure is
  // noticed after the loop.
  for (; copied < levelCount; ++copied) {
    Surface* from = nullptr;
    Surface* to = nullptr;
    if (texture_->GetSurfaceLevel(static_cast<uint32_t>(copied), &from) < 0) break;
    if (converted->GetSurfaceLevel(static_cast<uint32_t>(copied), &to) < 0) {
      // This exit skips the releases further down, so the source level is released here.
      from->Release();
      break;
    }
    result = ext::LoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, ext::kDefault,
                                         kConvertColorKey);
    from->Release();
    to->Release();
    if (result < 0) break;
  }
  if (copied != levelCount) {
    converted->Release();
    return -1;
  }
  texture_->Release();
  texture_ = converted;
  format = code;
  return 0;
}

// The surface returned carries its own reference, which the caller must release. The class check
// makes the downcast valid; other kinds of texture, cube textures among them unless derived from
// TDXTexture, give null.
Surface* TopLevelSurface(TRETexture* texture) {
  if (!texture || !texture->IsKindOf(TDXTexture::kClassId)) return nullptr;
  Texture* graphics = static_cast<TDXTexture*>(texture)->GetDirect3DTexture();
  Surface* surface = nullptr;
  if (graphics) graphics->GetSurfaceLevel(0, &surface);
  return surface;
}

TDXCubeTexture::~TDXCubeTexture() {
  if (texture_) UnbindFrom<TRETexture>(device, &TDXDevice::UnbindTexture, this);
  ReleaseHeld(texture_);
}

// Swaps the device object only. Unlike the flat texture it reads no dimensions, so width, height
// and format, which Lock reports, have to be set separately.
void TDXCubeTexture::AttachDirect3DTexture(CubeTexture* texture) { Keep(texture_, texture); }

namespace {

// Out-of-range faces fall back to positive X, so the device is never given an invalid face.
uint32_t FaceOf(int32_t face) { return face >= 0 && face <= 5 ? static_cast<uint32_t>(face) : kFacePositiveX; }

}  // namespace

HRESULT TDXCubeTexture::Lock(TRESurfaceRecord* record, int32_t level) {
  if (!texture_) return -1;
  LockedRect locked;
  const HRESULT result =
      texture_->LockRect(FaceOf(currentFace), static_cast<uint32_t>(level), &locked, nullptr, kLockWhole);
  if (result >= 0) FillRecord(record, *this, level, locked);
  return result;
}

HRESULT TDXCubeTexture::Unlock(TRESurfaceRecord*, int32_t level) {
  // Unlocks the face that is current now, so currentFace must not change between Lock and Unlock.
  return texture_ ? texture_->UnlockRect(FaceOf(currentFace), static_cast<uint32_t>(level)) : -1;
}

// ---------------------------------------------------------------------------
// Buffers

TDXVertexBuffer::~TDXVertexBuffer() {
  if (buffer_) UnbindFrom<TREVertexBuffer>(device, &TDXDevice::UnbindVertexBuffer, this);
  ReleaseHeld(buffer_);
}

void TDXVertexBuffer::AttachDirect3DBuffer(VertexBuffer* buffer) { Keep(buffer_, buffer); }

bool TDXVertexBuffer::IsDynamic() const { return IsDynamicBuffer(buffer_); }

// For a dynamic buffer, append promises not to touch vertices the device may still be reading;
// without it the old contents are discarded and must be written anew. Static buffers get neither
// flag.
HRESULT TDXVertexBuffer::Lock(TREBufferLock* lock) {
  if (!buffer_ || !lock) return -1;
  const uint32_t flags =
      IsDynamic() ? (lock->append ? kLockNoOverwrite : kLockDiscard | kLockNoSysLock) : kLockNoSysLock;
  // A size of -1 becomes 0, which Direct3D takes as the whole buffer.
  const uint32_t size = lock->size == -1 ? 0 : static_cast<uint32_t>(lock->size);
  void* data = nullptr;
  const HRESULT result = buffer_->Lock(static_cast<uint32_t>(lock->offset), size, &data, flags);
  if (result < 0) return result;
  lock->vertexCount = vertexCount;
  lock->data = static_cast<uint8_t*>(data);
  // Points into this object, so it is valid only while the vertex buffer lives.
  lock->format = &format;
  return result;
}

HRESULT TDXVertexBuffer::Unlock(TREBufferLock* lock) {
  if (!lock || !buffer_) return -1;
  const HRESULT result = buffer_->Unlock();
  // Cleared even if the unlock fails, so the caller cannot go on writing through the old pointer.
  lock->data = nullptr;
  lock->vertexCount = 0;
  return result;
}

TDXIndexBuffer::~TDXIndexBuffer() {
  if (buffer_) UnbindFrom<TREIndexBuffer>(device, &TDXDevice::UnbindIndexBuffer, this);
  ReleaseHeld(buffer_);
}

void TDXIndexBuffer::AttachDirect3DBuffer(IndexBuffer* buffer) { Keep(buffer_, buffer); }

bool TDXIndexBuffer::IsDynamic() const { return IsDynamicBuffer(buffer_); }

// Locks the whole buffer each time. A dynamic one is discarded, so all its indices must be written
// again.
HRESULT TDXIndexBuffer::Lock(TREIndexBufferLock* lock) {
  if (!buffer_ || !lock) return -1;
  void* data = nullptr;
  const HRESULT result =
      buffer_->Lock(0, 0, &data, IsDynamic() ? kLockDiscard | kLockNoSysLock : kLockNoSysLock);
  if (result < 0) return result;
  lock->data = static_cast<uint8_t*>(data);
  lock->indexSize = indexSize;
  lock->count = indexCount;
  return result;
}

HRESULT TDXIndexBuffer::Unlock() { return buffer_ ? buffer_->Unlock() : -1; }

HRESULT CreateDirect3DVertexBuffer(const TREVertexFormat& format, Device* device, int32_t count,
                                   VertexBuffer** out, int32_t usageFlags) {
  // Computed in 64 bits so that the limit check works: 200,000,000 vertices of 32 bytes are
  // 6,400,000,000 bytes and are refused, where 32 bits would wrap to 2,105,032,704.
  const int64_t bytes = static_cast<int64_t>(count) * format.GetVertexSize();
  if (count < 1 || bytes > UINT32_MAX || !device) return E_FAIL;
  const TDXBufferPlacement placement = BufferPlacementOfFlags(usageFlags);
  return device->CreateVertexBuffer(static_cast<uint32_t>(bytes), placement.usage, 0, placement.pool, out);
}

HRESULT CreateDirect3DIndexBuffer(int32_t count, int32_t usageFlags, TDXIndexBuffer* buffer, Device* device,
                                  uint8_t indexSize) {
  // indexSize counts 16-bit units: 300 indices take 600 bytes at size 1 and 1200 at size 2.
  const int64_t bytes = static_cast<int64_t>(count) * indexSize * 2;
  if (count < 1 || bytes > UINT32_MAX || !buffer || !device) return E_FAIL;
  buffer->indexCount = count;
  buffer->indexSize = indexSize;
  buffer->usageFlags = usageFlags;
  buffer->byteSize = static_cast<uint32_t>(bytes);
  if (indexSize != 1 && indexSize != 2) return -2;
  const TDXBufferPlacement placement = BufferPlacementOfFlags(usageFlags);
  IndexBuffer* made = nullptr;
  const HRESULT result = device->CreateIndexBuffer(static_cast<uint32_t>(bytes), placement.usage,
                                                   indexSize == 1 ? kFormatIndex16 : kFormatIndex32,
                                                   placement.pool, &made);
  // The new buffer's reference passes to the wrapper, so it is not released here.
  if (result >= 0) buffer->AttachDirect3DBuffer(made);
  return result;
}

// ---------------------------------------------------------------------------
// Shaders, declarations, depth buffers

TDXVertexShader::~TDXVertexShader() {
  // Runs even when no shader is held, unlike the textures and buffers, which unbind only with a
  // device object attached.
  UnbindFrom<TREVertexShader>(device, &TDXDevice::UnbindVertexShader, this);
  ReleaseHeld(shader);
}

TDXPixelShader::~TDXPixelShader() {
  UnbindFrom<TREPixelShader>(device, &TDXDevice::UnbindPixelShader, this);
  ReleaseHeld(shader);
}

TDXVertexDeclaration::~TDXVertexDeclaration() {
  UnbindFrom<TREVertexDeclaration>(device, &TDXDevice::UnbindVertexDeclaration, this);
  ReleaseHeld(declaration);
}

TDXDepthBuffer::~TDXDepthBuffer() { ReleaseHeld(surface); }

TPCDXDisplaySurface::~TPCDXDisplaySurface() { ReleaseSwapChain(); }

// Can be called ahead of destruction; the destructor's own call then finds null and does nothing.
void TPCDXDisplaySurface::ReleaseSwapChain() { ReleaseHeld(swapChain); }

TPCDXRenderSurface::~TPCDXRenderSurface() { ReleaseHeld(surface); }
