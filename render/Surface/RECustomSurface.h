// TRECustomSurface: the render engine's surface in memory, a width, a height,
// an engine pixel format and an 8-byte aligned pixel buffer, archived with
// its pixels. Image readers deliver custom surfaces and textures are filled
// from them. Beside it, the operations that work on any surface through its
// lock record: fill, trim to content, and the memory of a surface list.
#pragma once
#include <cstdint>

#include "render/Device/REHelpers.h"
#include "render/Device/RERenderTarget.h"

class TEObjectList;

class TRECustomSurface : public TRESurface {
  TE_CLASS_INFO(TRECustomSurface, TRESurface, 0x410024)

 public:
  TRECustomSurface() = default;
  TRECustomSurface(const TRECustomSurface&) = delete;
  TRECustomSurface& operator=(const TRECustomSurface&) = delete;
  ~TRECustomSurface() override;

  // 20 width, 21 height, 23 format, 24 the flag, 22 the pixels. Reading sizes
  // the buffer for the format and size read before the pixels; a size that
  // cannot be held, or pixels the archive does not hold in full, read as an
  // empty surface and mark the stream failed.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  int32_t GetFormat() const override { return format_; }
  // Width, height, format, pixels and pitch; 0.
  HRESULT Lock(TRESurfaceRecord* record) override;
  // Clears the record's pixels; 0.
  HRESULT Unlock(TRESurfaceRecord* record) override;
  // Pitch x rows (block rows for DXT: a quarter of the height, at least 1).
  uint32_t GetMemorySize() override;

  // Sets format and size and reallocates the buffer. The pitch: DXT1 two
  // bytes a pixel, at least 8; DXT2-5 four, at least 16; other formats their
  // bytes per pixel times the width rounded up to a multiple of 8. 0, or -1
  // (an empty surface) for a negative size or one whose pixels cannot be
  // held.
  HRESULT SetSize(int32_t format, int32_t width, int32_t height);

  int32_t GetPitch() const { return pitch_; }
  uint8_t* GetPixels() const { return pixels_; }
  uint8_t flag = 0;  // archived, not read here

 private:
  void Free();

  void* buffer_ = nullptr;
  uint8_t* pixels_ = nullptr;  // buffer_ rounded up to a multiple of 8
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t pitch_ = 0;
  int32_t format_ = 0;
};

// Fills the rectangle (right and bottom exclusive), cut to the surface, with
// the colour (engine colour) as a pixel of the surface's format. -2 for an
// empty rectangle or a format whose pixels are not 16 or 32 bits; the
// colour conversion's failure; else 0.
HRESULT FillSurfaceRect(const TRERect& rect, const TRESurfaceRecord& surface, uint32_t colour);
HRESULT FillSurface(const TRESurfaceRecord& surface, uint32_t colour);
// Shrinks the rectangle (cut to the surface) to the smallest one holding
// every pixel that is not background, a pixel being background when its raw
// value AND mask equals the background value: rows from the top, then the
// bottom, then columns from the left and the right. An all-background
// rectangle collapses to an empty one. 0.
HRESULT TrimRectangle(const TRERect& rect, const TRESurfaceRecord& surface, TRERect* out, uint32_t mask,
                      uint32_t background);
// The sum of GetMemorySize over the list's surfaces.
uint32_t GetSurfaceListMemory(const TEObjectList& list);
