/*
 * Gives device objects their numbers in per-kind lists and takes them back on destruction, and
 * builds buffers and textures through request records. The texture and shader destructors go
 * through LeaveDeviceList to RemoveDeviceResource, which refills the pool of freed numbers that
 * AddDeviceResource draws from. The two buffer builders share one path: release the output
 * reference, check sizes, fill a request, create, lock, copy, unlock. When a step after creation
 * fails, they release the new buffer before returning the error.
 */
#include "render/Device/REDeviceResource.h"

#include "render/Resources/RETextureResource.h"

#include <climits>
#include <cstring>

#include "render/Device/REDevice.h"

// The object must not be listed already, because its old number would be overwritten and never
// given back.
HRESULT AddDeviceResource(TREDeviceResourceList* list, TREDeviceResource* object, int32_t sharingKey) {
  object->device = list->owner;
  object->sharingKey = sharingKey;
  // With 1, 2 and 3 in use, removing 1 and then 3 leaves {1, 3} here; the next objects get 3, then
  // 1, then 4.
  const int32_t freed = list->freeNumbers.GetCount();
  if (freed > 0) {
    object->number = list->freeNumbers.GetAt(freed - 1);
    list->freeNumbers.RemoveAt(freed - 1);
  } else {
    object->number = list->nextNumber++;
  }
  list->Add(object);
  return 0;
}

HRESULT RemoveDeviceResource(TREDeviceResourceList* list, TREDeviceResource* object) {
  // Only the device is compared, not the kind. The caller must pass the list that numbered the
  // object, since each list counts for itself.
  if (object->device != list->owner) return -1;
  // The number has to be saved before it is cleared below.
  list->freeNumbers.Add(object->number);
  object->number = 0;
  object->device = nullptr;
  list->Remove(object);
  return 0;
}

void TREDeviceResource::LeaveDeviceList(TREDeviceResourceList TREDevice::*list) {
  // An object that was never listed has no device and is passed over. Removal clears the device,
  // so a repeated call does nothing.
  if (device) RemoveDeviceResource(&(device->*list), this);
}

void TREDeviceResource::NotifyDestroyed(TEObject* listener, int32_t code) {
  if (!listener) return;
  // The message lives on the stack and its sender is already being destroyed, so a listener must
  // keep neither pointer after Notify returns.
  TENotifyMessage message;
  message.sender = this;
  message.code = code;
  listener->Notify(&message);
}

TRETexture::~TRETexture() {
  // The owner is told first, while the texture still has its device and number.
  if (ownerResource) ownerResource->RemoveTexture(this);
  LeaveDeviceList(&TREDevice::textures);
}

uint32_t TRETexture::ComputeMemorySize() {
  // Bytes per texel in eighths: DXT1 holds half a byte.
  uint32_t eighths;
  switch (format) {
    case 1: case 2: case 6: case 13: case 17: eighths = 16; break;
    case 4: case 5: case 18: eighths = 32; break;
    case 7: eighths = 4; break;
    case 8: case 9: case 10: case 11: eighths = 8; break;
    default: eighths = 0;
  }
  if (width <= 0 || height <= 0) return 0;
  // Multiplying in 64 bits before dividing keeps half-byte texels exact and large sizes intact:
  // 16384 x 16384 x 32 is 2^33, which 32 bits cannot hold, and gives 2^30 bytes.
  uint64_t level = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * eighths / 8;
  uint64_t total = level;
  for (int32_t i = 0; i + 2 < levelCount; ++i) {
    level /= 4;
    total += level;
  }
  return static_cast<uint32_t>(total);
}

// The request's usage, flag and extra are not kept, and memorySize is not updated here.
HRESULT TRETexture::InitFromRequest(const TRETextureRequest& request) {
  width = request.width;
  height = request.height;
  format = request.format;
  levelCount = request.levels;
  return 0;
}

uint32_t TREDepthBuffer::GetMemorySize() {
  const uint32_t bytes = format >= 1 && format <= 4 ? 4 : format >= 5 && format <= 7 ? 2 : 0;
  if (width <= 0 || height <= 0) return 0;
  return static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * bytes;
}

TREVertexShader::~TREVertexShader() { LeaveDeviceList(&TREDevice::vertexShaders); }

TREPixelShader::~TREPixelShader() { LeaveDeviceList(&TREDevice::pixelShaders); }

// ---------------------------------------------------------------------------
// Buffers and textures built for the device

namespace {

// The element that numbers the instances of an instanced buffer.
constexpr uint32_t kElementInstanceNumber = 0x000c0000;

}  // namespace

HRESULT TREDevice::CreateInstancedVertexBuffer(TERef& out, const TREVertexList& list,
                                               const TREVertexFormat& format, int32_t instances,
                                               int32_t usage, uint8_t noFill) {
  out.ReleaseRef();
  const int32_t count = list.GetCount();
  const bool instanced = instances > 0;
  // Checked in 64 bits because the int product below would overflow: 70000 vertices x 40000
  // instances is 2.8 billion, above INT32_MAX.
  if (instanced && static_cast<int64_t>(count) * instances > INT32_MAX) return kDeviceFailed;
  // Declared outside the branches because request.format may point to it until the buffer has been
  // created.
  TREVertexFormat adapted;
  TREVertexBufferRequest request;
  request.usage = usage;
  request.format = &format;
  request.vertexCount = instanced ? count * instances : count;
  // An instanced buffer is filled even when noFill is set, since its instance numbers have to be
  // written.
  request.noFill = instanced ? 0 : noFill;
  if (instanced) {
    TREVertexFormat withNumber(format);
    withNumber.AddElement(kElementInstanceNumber);
    const HRESULT result = AdaptVertexFormat(&adapted, withNumber);
    if (result < 0) return result;
    request.format = &adapted;
  } else if (ValidateVertexFormat(format) < 0) {
    const HRESULT result = AdaptVertexFormat(&adapted, format);
    if (result < 0) return result;
    request.format = &adapted;
  }
  // The buffer is sized from the format: it must describe whole vertices
  // and the buffer's bytes a 32-bit size.
  const int32_t vertexSize = request.format->GetVertexSize();
  if (!request.format->IsWellFormed() || vertexSize <= 0 ||
      static_cast<int64_t>(request.vertexCount) * vertexSize > INT32_MAX)
    return kDeviceFailed;
  HRESULT result = CreateVertexBuffer(out, request);
  if (result < 0) {
    out.ReleaseRef();
    return result;
  }
  if (request.noFill) return result;
  auto* buffer = out.As<TREVertexBuffer>();
  TREBufferLock lock;
  result = buffer ? buffer->Lock(&lock) : kDeviceFailed;
  // A lock that succeeds without an address or a format counts as a failure, but it must still be
  // unlocked. A result of 0 or more here implies that buffer is not null.
  if (result >= 0 && (!lock.data || !lock.format)) {
    buffer->Unlock(&lock);
    result = kDeviceFailed;
  }
  if (result < 0) {
    out.ReleaseRef();
    return result;
  }
  // Converted into the buffer's own format, one copy per instance.
  const int32_t stride = lock.format ? lock.format->GetVertexSize() : 0;
  const int32_t copies = instanced ? instances : 1;
  for (int32_t i = 0; i < copies && result >= 0; ++i) {
    // With 4 vertices of 32 bytes, copy 2 starts at byte 2 x 4 x 32 = 256.
    const TREVertexSpan target = {count, lock.data + static_cast<size_t>(i) * count * stride, lock.format};
    result = ConvertVertices(target, SpanOf(list));
    const float number = static_cast<float>(i);
    // Written after the conversion, so nothing the conversion stores can replace the instance
    // number.
    if (result >= 0 && instanced) result = FillElement(kElementInstanceNumber, target, &number);
  }
  // Reached after a failed conversion too, so the buffer is unlocked before its reference is
  // released.
  buffer->Unlock(&lock);
  if (result < 0) out.ReleaseRef();
  return result;
}

HRESULT TREDevice::CreateRepeatedIndexBuffer(TERef& out, const TREIndexList& list, int32_t copies,
                                             int32_t usage, uint8_t noFill) {
  out.ReleaseRef();
  if (copies < 1) copies = 1;
  if (static_cast<int64_t>(list.GetCount()) * copies > INT32_MAX) return kDeviceFailed;
  TREIndexBufferRequest request;
  request.usage = usage;
  // This is the size code (1 or 2), while GetIndexSize below is used as a byte count.
  request.indexSize = list.GetFormat();
  request.count = list.GetCount() * copies;
  request.noFill = noFill;
  HRESULT result = CreateIndexBuffer(out, request);
  if (result < 0) {
    out.ReleaseRef();
    return result;
  }
  if (noFill) return result;
  auto* buffer = out.As<TREIndexBuffer>();
  TREIndexBufferLock lock;
  result = buffer ? buffer->Lock(&lock) : kDeviceFailed;
  if (result >= 0 && !lock.data) {
    buffer->Unlock();
    result = kDeviceFailed;
  }
  if (result < 0) {
    out.ReleaseRef();
    return result;
  }
  const size_t bytes = static_cast<size_t>(list.GetCount()) * static_cast<size_t>(list.GetIndexSize());
  // Indices are repeated unchanged, with no vertex offset added per copy. For 36 two-byte indices,
  // bytes is 72 and copy 2 starts at byte 144. An empty list skips the loop, so memcpy never sees
  // its data pointer.
  for (int32_t i = 0; i < copies && bytes > 0; ++i) std::memcpy(lock.data + bytes * i, list.GetData(), bytes);
  buffer->Unlock();
  return result;
}

HRESULT CreateTextureFromRequest(TREDevice* device, int32_t levels, TERef& out, int32_t width, int32_t height,
                                 int32_t format, int32_t value1, int32_t value2) {
  TRETextureRequest request;
  request.width = width;
  request.height = height;
  request.format = format;
  request.levels = levels < 1 ? 1 : levels;
  // The two values cross over: value2 becomes the usage and value1 the extra field.
  request.usage = value2;
  request.flag = 0;
  request.extra = value1;
  return device->CreateTexture(out, request);
}
