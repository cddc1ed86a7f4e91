/*
 * Handles the end of life, memory accounting and sharing of render targets. For sharing,
 * RenderTargetKey condenses a request into a number and FindRenderTargetByKey searches the
 * device's list for a target carrying it. The destructors take their objects off the device's
 * lists, so those searches do not meet destroyed ones.
 */
#include "render/Device/RERenderTarget.h"

#include <cstring>

#include "base/Math/EHash.h"
#include "render/Device/REDevice.h"

HRESULT TRESurface::GetPixelColor(uint32_t* colour, int32_t, int32_t) {
  // Reading a pixel of a locked surface belongs to the surfaces that hold
  // pixels; here the lock decides.
  TRESurfaceRecord record;
  // A failed lock passes its own code on; a successful one still ends in -2, with the colour set
  // to 0.
  const HRESULT result = Lock(&record);
  if (result < 0) return result;
  Unlock(&record);
  if (colour) *colour = 0;
  return -2;
}

TREDisplaySurface::~TREDisplaySurface() {
  if (device) device->RemoveDisplaySurface(this);
}

TRERenderTarget::~TRERenderTarget() {
  LeaveDeviceList(&TREDevice::renderTargets);
  auxiliarySurface.ReleaseRef();
  auxiliaryTexture3.ReleaseRef();
  auxiliaryTexture2.ReleaseRef();
  auxiliaryTexture1.ReleaseRef();
  colorTexture.ReleaseRef();
  renderSurface.ReleaseRef();
  depthBuffer.ReleaseRef();
}

uint32_t TRERenderTarget::GetMemorySize() {
  // Sums in 64 bits and caps the result at the end, so a huge total reports the 32-bit maximum
  // instead of wrapping to a small number.
  uint64_t size = 0;
  if (TRERenderSurface* surface = GetRenderSurface()) {
    const int64_t bits =
        static_cast<int64_t>(FormatBitsPerPixel(surface->format)) * width * static_cast<int64_t>(height);
    if (bits > 0) size += static_cast<uint64_t>(bits / 8);
  }
  if (TRETexture* texture = GetColorTexture(); texture && !(flags & kFlagColorNotCounted))
    size += texture->GetMemorySize();
  if (TRETexture* texture = GetAuxiliaryTexture2()) size += texture->GetMemorySize();
  if (TRETexture* texture = GetAuxiliaryTexture3()) size += texture->GetMemorySize();
  if (TREDepthBuffer* buffer = GetDepthBuffer()) size += buffer->GetMemorySize();
  if (TRETexture* texture = GetAuxiliaryTexture1()) size += texture->GetMemorySize();
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

namespace {

// Writes the lowest byte first on any machine, so the key does not depend on byte order.
void Put32(uint8_t*& out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) *out++ = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

int32_t RenderTargetKey(const TRERenderTargetRequest& request) {
  if (request.sharing == -1) return -1;
  const char* name = request.name.CStr();
  // The terminating zero is hashed too, marking where the name ends and the values begin.
  uint32_t key = Crc32Buffer(0xFFFFFFFFu, std::strlen(name) + 1, name);
  // Six four-byte values, four flags and two extra-output bytes: 30 bytes, filled completely. A
  // new request field needs room here.
  uint8_t values[6 * 4 + 6];
  uint8_t* out = values;
  for (int32_t value : {request.width, request.height, request.colorFormat, request.secondFormat,
                        request.depthFormat, request.multiSample})
    Put32(out, value);
  for (uint8_t flag : request.flags) *out++ = flag;
  *out++ = request.extraFloatOutput;
  *out++ = request.extraColorOutputs;
  key = Crc32Buffer(key, sizeof(values), values);
  return static_cast<int32_t>(key);
}

TRERenderTarget* FindRenderTargetByKey(TREDevice* device, int32_t key) {
  // Targets that are not shared have key -1, so searching for it would match an unrelated one.
  if (!device || key == -1) return nullptr;
  const TREDeviceResourceList& list = device->renderTargets;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TREDeviceResource* target = list.GetResource(i);
    if (target && target->sharingKey == key) return static_cast<TRERenderTarget*>(target);
  }
  return nullptr;
}
