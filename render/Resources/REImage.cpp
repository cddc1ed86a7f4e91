/*
 * Implements image resources that keep their pixels in main memory and draw them onto surfaces in
 * software. Pixels arrive from an archive through SerializeData or from another surface through
 * CreateFromSurface, and both obtain their block from AllocatePixels. A typical draw takes a use
 * of the image, lets ClipTo turn the position into matching source and destination areas, and
 * hands those to a row routine. Sprites and masks store only the trimmed part of their picture, so
 * a drawing position has to count in the trim as well as the hotspot.
 */
#include "render/Resources/REImage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "base/Memory/EHeap.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "render/Surface/RECustomSurface.h"
#include "render/Surface/REPixels.h"

namespace {

// This is 1 / 255, so a byte of 255 becomes 1.0.
constexpr float kByteToUnit = 0.003921569f;

// Holds the image in use (loaded on demand) for one drawing operation.
class UseScope {
 public:
  explicit UseScope(TREImage* image) : image_(image) { image_->AddUse(); }
  ~UseScope() { image_->ReleaseUse(); }
  // A copy would release the same use twice.
  UseScope(const UseScope&) = delete;
  UseScope& operator=(const UseScope&) = delete;

 private:
  TREImage* image_;
};

void SetColour(float* rgba, float r, float g, float b, float a) {
  rgba[0] = r;
  rgba[1] = g;
  rgba[2] = b;
  rgba[3] = a;
}

// Red, green, blue, alpha of a blue-green-red-alpha texel.
void ColourOfTexel(const uint8_t* texel, float* rgba) {
  SetColour(rgba, texel[2] * kByteToUnit, texel[1] * kByteToUnit, texel[0] * kByteToUnit, texel[3] * kByteToUnit);
}

// The rectangle cut to the surface; false when nothing is left.
bool CutToSurface(const TRERect& rectangle, const TRESurfaceRecord& surface, TRERect* out) {
  out->left = std::max(rectangle.left, 0);
  out->top = std::max(rectangle.top, 0);
  out->right = std::min(rectangle.right, surface.width);
  out->bottom = std::min(rectangle.bottom, surface.height);
  // A rectangle without width or height can still pass; FindKept tests the trimmed area itself.
  return out->left <= out->right && out->top <= out->bottom;
}

}  // namespace

// ---- TREImage ------------------------------------------------------------------------

TREImage::~TREImage() { FreePixels(); }

void TREImage::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeInt(hotspotX, 30);
  stream->SerializeInt(hotspotY, 31);
  stream->SerializeInt(width, 32);
  stream->SerializeInt(height, 33);
  stream->SerializeByteDefault(keepPixels, 1, 34);
  // Icons on the fixed list lose display scaling whatever their other fields say, so the font's
  // IconWidth measures them with a factor of 1.
  if (IsFixedSizeIcon(GetName().CStr())) scalesWithDisplay = 0;
}

void TREImage::SerializeData(TEStorageStream* stream) {
  TREResource::SerializeData(stream);
  if (!keepPixels || BytesPerTexel() == 0) return;
  if (!stream->HasMode(kStorageModeRead)) {
    // An image without pixels writes no value 30, and reading that back ends without pixels and
    // without a failure.
    if (pixels_) stream->SerializeBytes(pixels_, pitch_ * BlockRows(), 30, BlockLayout());
    return;
  }
  // The old block goes first, so no exit below can leave it beside newly read sizes.
  FreePixels();
  if (!stream->HasValue(30)) return;
  // Sizes come from outside: the block must fit 32 bits and be held in full
  // by the archive before memory is taken for it.
  const int64_t needed = BlockBytes();
  if (needed < 0) {
    DebugPrintf("Image '%s': stored size %d x %d cannot be held; no pixels\n", 2, GetName().CStr(), BlockWidth(),
                BlockRows());
    stream->SetFailed();
    return;
  }
  if (needed > stream->GetAvailableBytes(30) || !AllocatePixels()) {
    DebugPrintf("Image '%s': the archive holds less than its %lld pixel bytes; no pixels\n", 2, GetName().CStr(),
                static_cast<long long>(needed));
    FreePixels();
    stream->SetFailed();
    return;
  }
  const int32_t bytes = pitch_ * BlockRows();
  stream->SerializeBytes(pixels_, bytes, 30, BlockLayout());
  // A failed read may have filled only part of the block, so it is dropped whole.
  if (stream->HasFailed()) FreePixels();
}

void TREImage::DiscardData() {
  FreePixels();
  TREResource::DiscardData();
}

// Answers -1 for negative sizes or a block that is too large. Rows are padded to a multiple of 8
// bytes: 5 texels of 2 bytes take 16, and 3 such rows take 48. Both factors stay below 2^31, so
// the 64-bit product cannot overflow. The 7 held back from the limit is the alignment room
// AllocatePixels adds.
int64_t TREImage::BlockBytes() const {
  const int32_t columns = BlockWidth(), rows = BlockRows();
  if (columns < 0 || rows < 0) return -1;
  const int64_t pitch = (static_cast<int64_t>(columns) * BytesPerTexel() + 7) / 8 * 8;
  if (pitch > INT32_MAX || pitch * rows > INT32_MAX - 7) return -1;
  return pitch * rows;
}

// The old block is freed before any test, so false means an image without pixels. True can also
// mean an empty block: for 0 bytes the 7 extra ones still give a non-null pixels_, and ClipTo then
// finds nothing to draw.
bool TREImage::AllocatePixels() {
  FreePixels();
  if (!keepPixels || BytesPerTexel() == 0) return false;
  const int64_t bytes = BlockBytes();
  if (bytes < 0) return false;
  const int64_t pitch = (static_cast<int64_t>(BlockWidth()) * BytesPerTexel() + 7) / 8 * 8;
  const int32_t rows = BlockRows();
  allocation_ = ThreadHeapAlloc(static_cast<size_t>(bytes) + 7);
  if (!allocation_) return false;
  // Rounds up to a multiple of 8, so 0x1003 becomes 0x1008, which stays within the 7 extra bytes.
  // allocation_ keeps the address the heap handed out, and that one has to be freed, not pixels_.
  pixels_ = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(allocation_) + 7) & ~static_cast<uintptr_t>(7));
  pitch_ = static_cast<int32_t>(pitch);
  // Row padding and texels that a later copy does not reach hold zero instead of old heap
  // contents. SerializeData passes the padding on with the rows.
  std::memset(pixels_, 0, static_cast<size_t>(pitch * rows));
  return true;
}

void TREImage::FreePixels() {
  ThreadHeapFree(allocation_);
  allocation_ = nullptr;
  pixels_ = nullptr;
  pitch_ = 0;
}

// The record borrows the block and is valid only until the next FreePixels or AllocatePixels.
TRESurfaceRecord TREImage::GetPixelRecord() const {
  if (!pixels_) return {};
  return {BlockWidth(), BlockRows(), BlockFormat(), pixels_, pitch_};
}

int32_t TREImage::GetMemoryUsage() {
  if (BytesPerTexel() == 0) return TREResource::GetMemoryUsage();
  return pixels_ ? pitch_ * BlockRows() + MemoryOverhead(true) : MemoryOverhead(false);
}

// Places the block's corner at the position minus the hotspot plus the trim, in 64 bits because
// the fields may hold large numbers. Overhang at the left or top moves the source start: x = 2,
// hotspot 10 and trim 3 give dx = -5, so drawing starts at source column 5 and destination column
// 0 with 5 columns fewer. When nothing is visible, span stays unwritten.
bool TREImage::ClipTo(int32_t x, int32_t y, const TRESurfaceRecord& surface, Span* span) const {
  if (!pixels_ || !surface.pixels) return false;
  int64_t dx = static_cast<int64_t>(x) - hotspotX + TrimX(), dy = static_cast<int64_t>(y) - hotspotY + TrimY();
  int64_t sx = 0, sy = 0, w = BlockWidth(), h = BlockRows();
  if (dx < 0) {
    sx = -dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy = -dy;
    h += dy;
    dy = 0;
  }
  // The far edges come last because they need the corrected dx and dy. A block wholly beyond the
  // surface gets a size of zero or less here.
  w = std::min<int64_t>(w, surface.width - dx);
  h = std::min<int64_t>(h, surface.height - dy);
  if (w <= 0 || h <= 0) return false;
  *span = {static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(dx),
           static_cast<int32_t>(dy), static_cast<int32_t>(w), static_cast<int32_t>(h)};
  return true;
}

HRESULT TREImage::BlitStretched(int32_t, int32_t, int32_t, int32_t, const TRESurfaceRecord&) { return -1; }
bool TREImage::AcceptsSourceFormat(int32_t) const { return false; }
HRESULT TREImage::CreateFromSurface(const TRESurfaceRecord&, const TRERect&) { return -1; }
void TREImage::GetPixelColour(int32_t, int32_t, float* rgba) { SetColour(rgba, 0, 0, 0, 0); }
// Unlike the stretched and tinted defaults this answers 0, so drawing an image kind without its
// own Blit is no failure.
HRESULT TREImage::Blit(int32_t, int32_t, const TRESurfaceRecord&) { return 0; }
HRESULT TREImage::BlitTinted(int32_t, int32_t, const TRESurfaceRecord&, uint32_t) { return -1; }

// ---- Pictures ------------------------------------------------------------------------

namespace {

// Width and height from the rectangle, a new block, and the rectangle
// converted into it; the sizes stay when keep-pixels is clear.
HRESULT TakePicture(TREImage* image, int32_t* width, int32_t* height, const TRESurfaceRecord& surface,
                    const TRERect& rectangle, bool (TREImage::*allocate)()) {
  // A refused format leaves the image's sizes and pixels as they were.
  if (!image->AcceptsSourceFormat(surface.format)) return -1;
  *width = std::max(rectangle.right - rectangle.left, 0);
  *height = std::max(rectangle.bottom - rectangle.top, 0);
  // The allocator takes no arguments and works from the image's fields, so both sizes are stored
  // before it runs. A result of 0 says only that the sizes were taken; HasPixels tells whether
  // there are pixels.
  if (!(image->*allocate)()) return 0;
  const TRESurfaceRecord block = image->GetPixelRecord();
  const HRESULT copied = CopySurface(surface, *height, block, 0, 0, rectangle.left, rectangle.top, *width);
  return copied == -2 ? 0 : copied;
}

}  // namespace

HRESULT TREPicture16::Blit(int32_t x, int32_t y, const TRESurfaceRecord& surface) {
  if (surface.format != 1 && surface.format != 5) return -1;
  // The use must be held before ClipTo, which treats missing pixels as nothing to draw, and until
  // the copy is done.
  UseScope use(this);
  Span s;
  if (!ClipTo(x, y, surface, &s)) return 0;
  const HRESULT result = CopySurface(GetPixelRecord(), s.height, surface, s.destinationX, s.destinationY, s.sourceX,
                                     s.sourceY, s.width);
  return result == -2 ? 0 : result;
}

HRESULT TREPicture16::CreateFromSurface(const TRESurfaceRecord& surface, const TRERect& rectangle) {
  return TakePicture(this, &width, &height, surface, rectangle, &TREPicture16::AllocatePixels);
}

void TREPicture16::GetPixelColour(int32_t x, int32_t y, float* rgba) {
  uint8_t texel[8] = {};
  // A 1 x 1 surface over the local buffer lets CopySurface convert the texel into the byte order
  // ColourOfTexel expects. A failed copy answers opaque red. No use is taken, so asking for a
  // colour does not itself load the image.
  const TRESurfaceRecord one = {1, 1, 5, texel, 8};
  if (x < 0 || y < 0 || CopySurface(GetPixelRecord(), 1, one, 0, 0, x, y, 1) < 0) {
    SetColour(rgba, 1, 0, 0, 1);
    return;
  }
  ColourOfTexel(texel, rgba);
}

HRESULT TREPicture32::Blit(int32_t x, int32_t y, const TRESurfaceRecord& surface) {
  if (surface.format != 1 && surface.format != 5) return -1;
  UseScope use(this);
  Span s;
  if (!ClipTo(x, y, surface, &s)) return 0;
  const TRESurfaceRecord block = GetPixelRecord();
  // Only a format 5 target is blended; format 1 gets a plain copy. The argument orders differ: the
  // height is second for CopySurface and last for BlendSurface.
  const HRESULT result =
      surface.format == 1
          ? CopySurface(block, s.height, surface, s.destinationX, s.destinationY, s.sourceX, s.sourceY, s.width)
          : BlendSurface(block, surface, s.destinationX, s.destinationY, s.sourceX, s.sourceY, s.width, s.height);
  return result == -2 ? 0 : result;
}

HRESULT TREPicture32::BlitTinted(int32_t x, int32_t y, const TRESurfaceRecord& surface, uint32_t tint) {
  if (surface.format != 5) return -1;
  // White needs no tinting, so the plain blend serves. The test covers all 32 bits: 0xFFFFFFFF
  // takes the tinted path.
  if (tint == 0xFFFFFF) return Blit(x, y, surface);
  UseScope use(this);
  Span s;
  if (!ClipTo(x, y, surface, &s)) return 0;
  // Each address is row times pitch plus four bytes a texel: with a pitch of 40, row 2 and column
  // 3 start at byte 92.
  BlendTintedRows(GetPixels() + static_cast<int64_t>(s.sourceY) * GetPitch() + static_cast<int64_t>(s.sourceX) * 4,
                  GetPitch(),
                  surface.pixels + static_cast<int64_t>(s.destinationY) * surface.pitch +
                      static_cast<int64_t>(s.destinationX) * 4,
                  surface.pitch, s.width, s.height, tint);
  return 0;
}

HRESULT TREPicture32::BlitStretched(int32_t x, int32_t y, int32_t w, int32_t h, const TRESurfaceRecord& surface) {
  // On this format w and h are ignored and the picture is drawn at its own size.
  if (surface.format == 1) return Blit(x, y, surface);
  if (surface.format != 5) return -1;
  UseScope use(this);
  // Stored hotspots may lie anywhere: a placement outside 32 bits is off
  // every surface.
  const int64_t left = static_cast<int64_t>(x) - hotspotX, top = static_cast<int64_t>(y) - hotspotY;
  // ClipTo cannot serve here, as it pairs one source texel with one destination texel. The hotspot
  // is subtracted unscaled, whatever w and h are.
  if (!HasPixels() || left < INT32_MIN || left > INT32_MAX || top < INT32_MIN || top > INT32_MAX) return 0;
  const HRESULT result = BlendScaledSurface(GetPixelRecord(), surface, static_cast<int32_t>(left),
                                            static_cast<int32_t>(top), w, h, 0, 0, width, height);
  return result == -2 ? 0 : result;
}

HRESULT TREPicture32::CreateFromSurface(const TRESurfaceRecord& surface, const TRERect& rectangle) {
  return TakePicture(this, &width, &height, surface, rectangle, &TREPicture32::AllocatePixels);
}

void TREPicture32::GetPixelColour(int32_t x, int32_t y, float* rgba) {
  // The block is read directly, so the position is tested here first. An image that is not loaded
  // answers the same opaque red as a position outside it.
  if (!HasPixels() || x < 0 || y < 0 || x >= width || y >= height) {
    SetColour(rgba, 1, 0, 0, 1);
    return;
  }
  ColourOfTexel(GetPixels() + static_cast<int64_t>(y) * GetPitch() + static_cast<int64_t>(x) * 4, rgba);
}

// ---- Sprites and masks ---------------------------------------------------------------

namespace {

// The smallest rectangle inside `rectangle` whose texels differ from the
// key under the mask, as trim offset and size.
void FindKept(const TRESurfaceRecord& surface, const TRERect& rectangle, uint32_t mask, uint32_t key,
              int32_t* trimX, int32_t* trimY, int32_t* trimWidth, int32_t* trimHeight) {
  // Offsets count from the rectangle's own corner, not from the part cut to the surface: with left
  // = -4 and column 3 the first one kept, trimX is 7. Adding it to rectangle.left finds the source
  // column again.
  TRERect cut, kept;
  // The order matters: TrimRectangle gets only a rectangle that was cut, and kept is read only
  // after it succeeds. When nothing is kept all four values are 0.
  if (!CutToSurface(rectangle, surface, &cut) || TrimRectangle(cut, surface, &kept, mask, key & mask) < 0 ||
      kept.right <= kept.left || kept.bottom <= kept.top) {
    *trimX = *trimY = *trimWidth = *trimHeight = 0;
    return;
  }
  *trimX = kept.left - rectangle.left;
  *trimY = kept.top - rectangle.top;
  *trimWidth = kept.right - kept.left;
  *trimHeight = kept.bottom - kept.top;
}

}  // namespace

void TRESprite16::SerializeFields(TEStorageStream* stream) {
  TREImage::SerializeFields(stream);
  // The stream takes a signed value, so the key passes through a local and is assigned back, which
  // serves reading and writing alike.
  auto key = static_cast<int32_t>(colourKey);
  stream->SerializeInt(key, 40);
  colourKey = static_cast<uint32_t>(key);
  stream->SerializeInt(trimX, 41);
  stream->SerializeInt(trimY, 42);
  stream->SerializeInt(trimWidth, 43);
  stream->SerializeInt(trimHeight, 44);
}

HRESULT TRESprite16::Blit(int32_t x, int32_t y, const TRESurfaceRecord& surface) {
  // Texels are compared with the key and copied unconverted, so the target must have the sprite's
  // own 16-bit format.
  if (surface.format != 1) return -1;
  UseScope use(this);
  Span s;
  if (!ClipTo(x, y, surface, &s)) return 0;
  TRERowCopy copy;
  copy.source = GetPixels() + static_cast<int64_t>(s.sourceY) * GetPitch() + static_cast<int64_t>(s.sourceX) * 2;
  copy.sourceStep = GetPitch();
  copy.destination =
      surface.pixels + static_cast<int64_t>(s.destinationY) * surface.pitch + static_cast<int64_t>(s.destinationX) * 2;
  copy.destinationStep = surface.pitch;
  copy.rowBytes = s.width;
  copy.rows = s.height;
  CopyRowsColorKeyed(copy, static_cast<uint16_t>(colourKey));
  return 0;
}

// Expects colourKey as a colour and leaves it as a 16-bit texel value, the form Blit compares
// with. The colour has to be set anew before another call.
HRESULT TRESprite16::CreateFromSurface(const TRESurfaceRecord& surface, const TRERect& rectangle) {
  if (!AcceptsSourceFormat(surface.format)) return -1;
  uint32_t key = 0, mask = 0, key565 = 0;
  // All conversions come before the first change to a field, so a failure leaves the image as it
  // was. White in the surface's format serves as the mask, so trimming compares colour bits.
  if (ColorToPixel(colourKey, &key, surface.format) < 0 || ColorToPixel(0x00FFFFFF, &mask, surface.format) < 0 ||
      ColorToPixel(colourKey, &key565, 1) < 0)
    return -1;
  width = std::max(rectangle.right - rectangle.left, 0);
  height = std::max(rectangle.bottom - rectangle.top, 0);
  FindKept(surface, rectangle, mask, key, &trimX, &trimY, &trimWidth, &trimHeight);
  colourKey = key565;
  if (!AllocatePixels()) return 0;
  // The block's first texel is the first kept one, not the rectangle's corner; ClipTo adds the
  // trim back when drawing.
  const HRESULT copied = CopySurface(surface, trimHeight, GetPixelRecord(), 0, 0, rectangle.left + trimX,
                                     rectangle.top + trimY, trimWidth);
  return copied == -2 ? 0 : copied;
}

void TREAlphaMask::SerializeFields(TEStorageStream* stream) {
  TREImage::SerializeFields(stream);
  // These numbers are not those of TRESprite16, where 40 is the colour key and the trim starts at
  // 41. Stored data is found by them, so they must stay as they are.
  stream->SerializeInt(trimX, 40);
  stream->SerializeInt(trimY, 41);
  stream->SerializeInt(trimWidth, 42);
  stream->SerializeInt(trimHeight, 43);
  stream->SerializeUInt(colour, 44);
}

// A set goes straight into colour and shows at the next Blit; the coverage block does not depend
// on it.
void TREAlphaMask::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TREImage::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (!answer.Declare("Color", "", kPropertyTypeColor)) return;
  if (answer.IsGet())
    answer.SetWord(colour);
  else
    colour = static_cast<uint32_t>(answer.Word());
  answer.Answered();
}

HRESULT TREAlphaMask::Blit(int32_t x, int32_t y, const TRESurfaceRecord& surface) {
  // Other targets are passed over without an error, where the sprite and picture blits answer -1.
  if (surface.format != 5) return 0;
  UseScope use(this);
  Span s;
  if (!ClipTo(x, y, surface, &s)) return 0;
  // The block holds one coverage byte a texel, so sourceX is added as it is, while the target
  // takes four bytes each. Height comes before width here, the reverse of BlendTintedRows.
  BlendCoverageRows(colour, GetPixels() + static_cast<int64_t>(s.sourceY) * GetPitch() + s.sourceX, GetPitch(),
                    surface.pixels + static_cast<int64_t>(s.destinationY) * surface.pitch +
                        static_cast<int64_t>(s.destinationX) * 4,
                    surface.pitch, s.height, s.width);
  return 0;
}

HRESULT TREAlphaMask::CreateFromSurface(const TRESurfaceRecord& surface, const TRERect& rectangle) {
  if (!AcceptsSourceFormat(surface.format)) return -1;
  width = std::max(rectangle.right - rectangle.left, 0);
  height = std::max(rectangle.bottom - rectangle.top, 0);
  // Any alpha above zero keeps a texel, whatever its colour: 0x01000000 is kept, 0x00FFFFFF is
  // trimmed.
  FindKept(surface, rectangle, 0xFF000000u, 0, &trimX, &trimY, &trimWidth, &trimHeight);
  if (!AllocatePixels()) return 0;
  const HRESULT copied = CopySurface(surface, trimHeight, GetPixelRecord(), 0, 0, rectangle.left + trimX,
                                     rectangle.top + trimY, trimWidth);
  return copied == -2 ? 0 : copied;
}

// ---- Links and the icon list ---------------------------------------------------------

int32_t TREImageLink::CollectCandidates(TEResourceList* list) {
  TELibrary* library = GetLibrary();
  if (!library) return 0;
  int32_t found = 0;
  const TEResourceList& resources = library->GetResources();
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    TEObject* item = resources.GetItem(i);
    if (!item || !item->IsKindOf(TREImage::kClassId)) continue;
    if (list) list->Add(item);
    ++found;
  }
  return found;
}

// The match is exact, case included: "[PCMOUSE_ICONS]IMG\15" is on the list, the same library's
// "IMG\21" is not. A null reference is no fixed-size icon.
bool IsFixedSizeIcon(const char* reference) {
  if (!reference) return false;
  for (const char* library : {"[X360_WHITE18]", "[PS3_STANDARD18]", "[PCMOUSE_ICONS]"})
    for (int id : {15, 16, 17, 18, 19, 20, 23, 24, 25})
      if (std::string(library) + "IMG\\" + std::to_string(id) == reference) return true;
  return false;
}
