// Images: render resources that keep their pixels in memory rather than on
// the device. The interface toolkit and the text renderer draw them into
// surfaces (software blits) and the texture atlas copies them into its
// texture; resource references name them with the type code "IMG".
//
// TREImage carries size, hotspot and two flags and no pixels. The four kinds
// keep a pixel block whose rows are 8-byte aligned and padded to a multiple
// of 8 bytes: TREPicture16 (5-6-5), TREPicture32 (blue, green, red, alpha),
// TRESprite16 (5-6-5 trimmed to the area that differs from a colour key,
// drawn with the key transparent) and TREAlphaMask (8-bit alpha trimmed to
// the area above zero, drawn in one colour through the alpha). Pixels exist
// only while the keep-pixels flag is set.
#pragma once
#include <cstdint>

#include "render/Device/REHelpers.h"
#include "render/Device/RERenderTarget.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceLink.h"

class TREImage : public TREResource {
  TE_CLASS_INFO(TREImage, TREResource, 0x410072)

 public:
  TREImage() = default;
  ~TREImage() override;

  // 30 hotspot x, 31 hotspot y, 32 width, 33 height, 34 keep-pixels flag
  // (default 1). Afterwards the button icons that must keep their size (see
  // IsFixedSizeIcon) stop scaling with the display.
  void SerializeFields(TEStorageStream* stream) override;
  // The data object (9), then, with keep-pixels, the pixel block (30). A
  // reader sizes the block from the fields read before it; sizes that cannot
  // be held, or a block the archive does not hold in full, leave the image
  // without pixels (logged).
  void SerializeData(TEStorageStream* stream) override;
  const char* GetTypeTag() override { return "IMG"; }
  // Frees the pixels.
  void DiscardData() override;

  // The family's drawing operations. Blits place the image's hotspot at
  // (x, y) and clip to the surface; a blit that leaves nothing answers 0.
  virtual HRESULT Draw(int32_t x, int32_t y, const TRESurfaceRecord& surface) { return Blit(x, y, surface); }
  // The picture's hotspot at (x, y), scaled to width x height.
  virtual HRESULT BlitStretched(int32_t x, int32_t y, int32_t width, int32_t height, const TRESurfaceRecord& surface);
  virtual bool AcceptsSourceFormat(int32_t format) const;
  // Takes the rectangle (left, top, right, bottom) of the surface as the
  // image; -1 for a format the kind does not accept.
  virtual HRESULT CreateFromSurface(const TRESurfaceRecord& surface, const TRERect& rectangle);
  virtual const char* GetTypeName() const { return "Image"; }
  // Red, green, blue, alpha in 0 to 1; zero here.
  virtual void GetPixelColour(int32_t x, int32_t y, float* rgba);
  virtual int32_t GetPixelFormat() const { return 1; }
  virtual HRESULT Blit(int32_t x, int32_t y, const TRESurfaceRecord& surface);
  virtual HRESULT BlitTinted(int32_t x, int32_t y, const TRESurfaceRecord& surface, uint32_t tint);

  // The pixel block as a surface record of the kind's format (pixels null
  // without a block).
  TRESurfaceRecord GetPixelRecord() const;
  int32_t GetPitch() const { return pitch_; }
  const uint8_t* GetPixels() const { return pixels_; }
  bool HasPixels() const { return pixels_ != nullptr; }
  // The memory figure of the kinds: the block plus a fixed part.
  int32_t GetMemoryUsage() override;

  int32_t width = 0;
  int32_t height = 0;
  int32_t hotspotX = 0;
  int32_t hotspotY = 0;
  uint8_t keepPixels = 1;
  uint8_t scalesWithDisplay = 1;

 protected:
  // Rows, texel bytes and format of the block, and the offset of the kept
  // area inside the full image (trimmed kinds).
  virtual int32_t BlockRows() const { return 0; }
  virtual int32_t BlockWidth() const { return 0; }
  virtual int32_t BytesPerTexel() const { return 0; }
  virtual int32_t BlockFormat() const { return 0; }
  virtual int32_t TrimX() const { return 0; }
  virtual int32_t TrimY() const { return 0; }
  // Byte swapping of the archived block; null for none.
  virtual const char* BlockLayout() const { return nullptr; }
  // Fixed part of the memory figure with and without pixels.
  virtual int32_t MemoryOverhead(bool withPixels) const { return withPixels ? 111 : 104; }

  // Bytes of the block for the current sizes (pitch x rows), or -1 when they
  // are negative or do not fit 32 bits.
  int64_t BlockBytes() const;
  // (Re)allocates the block for the current sizes while keep-pixels is set;
  // false (no block) for sizes that cannot be held.
  bool AllocatePixels();
  void FreePixels();
  // Where the kept area's first texel lands for a blit at (x, y), and the
  // clipped copy: false when nothing is left.
  struct Span {
    int32_t sourceX, sourceY, destinationX, destinationY, width, height;
  };
  bool ClipTo(int32_t x, int32_t y, const TRESurfaceRecord& surface, Span* span) const;

 private:
  void* allocation_ = nullptr;
  uint8_t* pixels_ = nullptr;
  int32_t pitch_ = 0;
};

class TREPicture16 : public TREImage {
  TE_CLASS_INFO(TREPicture16, TREImage, 0x410076)

 public:
  HRESULT Blit(int32_t x, int32_t y, const TRESurfaceRecord& surface) override;
  bool AcceptsSourceFormat(int32_t format) const override { return format == 1 || format == 3 || format == 5; }
  HRESULT CreateFromSurface(const TRESurfaceRecord& surface, const TRERect& rectangle) override;
  const char* GetTypeName() const override { return "Picture16"; }
  // Outside the picture: opaque red.
  void GetPixelColour(int32_t x, int32_t y, float* rgba) override;

 protected:
  int32_t BlockRows() const override { return height; }
  int32_t BlockWidth() const override { return width; }
  int32_t BytesPerTexel() const override { return 2; }
  int32_t BlockFormat() const override { return 1; }
  const char* BlockLayout() const override { return "s"; }
};

class TREPicture32 : public TREImage {
  TE_CLASS_INFO(TREPicture32, TREImage, 0x410098)

 public:
  HRESULT Blit(int32_t x, int32_t y, const TRESurfaceRecord& surface) override;
  HRESULT BlitTinted(int32_t x, int32_t y, const TRESurfaceRecord& surface, uint32_t tint) override;
  // Scaled onto 32-bit surfaces, an unscaled converting copy onto 5-6-5.
  HRESULT BlitStretched(int32_t x, int32_t y, int32_t width, int32_t height,
                        const TRESurfaceRecord& surface) override;
  bool AcceptsSourceFormat(int32_t format) const override {
    return format == 1 || format == 3 || format == 5 || format == 22;
  }
  HRESULT CreateFromSurface(const TRESurfaceRecord& surface, const TRERect& rectangle) override;
  const char* GetTypeName() const override { return "Picture32"; }
  // Outside the picture: opaque red.
  void GetPixelColour(int32_t x, int32_t y, float* rgba) override;
  int32_t GetPixelFormat() const override { return 5; }

 protected:
  int32_t BlockRows() const override { return height; }
  int32_t BlockWidth() const override { return width; }
  int32_t BytesPerTexel() const override { return 4; }
  int32_t BlockFormat() const override { return 5; }
  const char* BlockLayout() const override { return "i"; }
};

class TRESprite16 : public TREImage {
  TE_CLASS_INFO(TRESprite16, TREImage, 0x410077)

 public:
  // The image's fields, then 40 colour key, 41 trim x, 42 trim y, 43 trimmed
  // width, 44 trimmed height.
  void SerializeFields(TEStorageStream* stream) override;
  // Every texel but the key's, onto 5-6-5 surfaces only.
  HRESULT Blit(int32_t x, int32_t y, const TRESurfaceRecord& surface) override;
  bool AcceptsSourceFormat(int32_t format) const override { return format == 1 || format == 3 || format == 5; }
  // The key comes in colourKey as an engine colour; the kept area is the
  // smallest one whose colour bits differ from it.
  HRESULT CreateFromSurface(const TRESurfaceRecord& surface, const TRERect& rectangle) override;
  const char* GetTypeName() const override { return "Sprite16"; }

  int32_t trimX = 0;
  int32_t trimY = 0;
  int32_t trimWidth = 0;
  int32_t trimHeight = 0;
  uint32_t colourKey = 0;  // 5-6-5 once the sprite is made

 protected:
  int32_t BlockRows() const override { return trimHeight; }
  int32_t BlockWidth() const override { return trimWidth; }
  int32_t BytesPerTexel() const override { return 2; }
  int32_t BlockFormat() const override { return 1; }
  int32_t TrimX() const override { return trimX; }
  int32_t TrimY() const override { return trimY; }
  const char* BlockLayout() const override { return "s"; }
  int32_t MemoryOverhead(bool withPixels) const override { return withPixels ? 131 : 124; }
};

class TREAlphaMask : public TREImage {
  TE_CLASS_INFO(TREAlphaMask, TREImage, 0x410078)

 public:
  // The image's fields, then 40 trim x, 41 trim y, 42 trimmed width, 43
  // trimmed height, 44 colour.
  void SerializeFields(TEStorageStream* stream) override;
  // "Color": the colour.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The colour through the mask onto 32-bit surfaces; nothing (0) onto others.
  HRESULT Blit(int32_t x, int32_t y, const TRESurfaceRecord& surface) override;
  bool AcceptsSourceFormat(int32_t format) const override { return format == 5; }
  HRESULT CreateFromSurface(const TRESurfaceRecord& surface, const TRERect& rectangle) override;
  const char* GetTypeName() const override { return "Alpha Mask"; }

  uint32_t colour = 0;  // engine colour
  int32_t trimX = 0;
  int32_t trimY = 0;
  int32_t trimWidth = 0;
  int32_t trimHeight = 0;

 protected:
  int32_t BlockRows() const override { return trimHeight; }
  int32_t BlockWidth() const override { return trimWidth; }
  int32_t BytesPerTexel() const override { return 1; }
  int32_t BlockFormat() const override { return 21; }
  int32_t TrimX() const override { return trimX; }
  int32_t TrimY() const override { return trimY; }
  int32_t MemoryOverhead(bool withPixels) const override { return withPixels ? 131 : 124; }
};

// The link to an image; its candidates are the images of the link's library.
class TREImageLink : public TREResourceLink {
  TE_CLASS_INFO(TREImageLink, TREResourceLink, 0x410074)

 public:
  int32_t CollectCandidates(TEResourceList* list) override;
  bool AcceptsResource(TEResource* resource) override {
    return resource && resource->IsKindOf(TREImage::kClassId);
  }
  uint32_t GetTargetClassId() override { return TREImage::kClassId; }
};

// The 27 button icons drawn at their own size: "[X360_WHITE18]",
// "[PS3_STANDARD18]" and "[PCMOUSE_ICONS]" with "IMG\" and the ids 15-20 and
// 23-25, compared byte for byte.
bool IsFixedSizeIcon(const char* reference);
