// A recording device whose textures keep their texels in memory and lock,
// so what is copied into them can be compared texel for texel. Each texture
// counts its locks; the device notes every texture it makes and every
// screen rectangle it draws.
#pragma once
#include <string>
#include <vector>

#include "render/Device/REHelpers.h"
#include "render/Device/REImmediate.h"
#include "render/Device/tests/RecordingDevice.h"

class TMemoryTexture : public TRETexture {
 public:
  HRESULT Lock(TRESurfaceRecord* record, int32_t level) override {
    if (level != 0 || locked) return -1;
    locked = true;
    ++lockCount;
    *record = {width, height, format, texels.data(), Pitch()};
    return 0;
  }
  HRESULT Unlock(TRESurfaceRecord* record, int32_t) override {
    if (!locked) return -1;
    locked = false;
    if (record) record->pixels = nullptr;
    return 0;
  }
  int32_t Pitch() const { return width * std::max(FormatBitsPerPixel(format) / 8, 1); }
  const uint8_t* At(int32_t x, int32_t y) const {
    return texels.data() + static_cast<size_t>(y) * Pitch() + static_cast<size_t>(x) * (Pitch() / width);
  }

  std::vector<uint8_t> texels;
  bool locked = false;
  int32_t lockCount = 0;
};

class TMemoryTextureDevice : public TRecordingDevice {
 public:
  HRESULT CreateTexture(TERef& out, const TRETextureRequest& request) override {
    made.push_back(request);
    if (failTextures) return -7;
    auto* texture = new TMemoryTexture;
    texture->width = request.width;
    texture->height = request.height;
    texture->format = request.format;
    texture->levelCount = request.levels;
    texture->texels.assign(static_cast<size_t>(texture->Pitch()) * static_cast<size_t>(request.height), 0xCD);
    AddDeviceResource(&textures, texture, -1);
    out = texture;
    texture->Release();
    return 0;
  }

  // Screen rectangles are noted with the texture on stage 0.
  HRESULT DrawRectangle(const TRERectangleRecord& record) override {
    rects.push_back({{record.left, record.top, record.right, record.bottom}, stages[0].texture});
    return 0;
  }
  struct Rect {
    TRERect rect;
    TRETexture* texture;
  };

  std::vector<TRETextureRequest> made;
  std::vector<Rect> rects;
  bool failTextures = false;
};
