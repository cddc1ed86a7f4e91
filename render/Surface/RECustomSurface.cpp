/*
 * Keeps a surface's pixels in one heap block and offers fill, trim and memory-sum routines for
 * surfaces. SetSize allocates and Free empties; between them they keep pointer, size, pitch and
 * format in step, so the memory size can be worked out from the fields at any time.
 * SerializeFields reads sizes into locals, checks them against the archive and only then calls
 * SetSize. The free functions see a surface only through a lock record, whose pointer must not
 * outlive the buffer.
 */
#include "render/Surface/RECustomSurface.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Object/EObjectList.h"
#include "base/Storage/EStorageStream.h"
#include "render/Surface/REPixels.h"

namespace {

bool IsDxt(int32_t format) { return format >= 7 && format <= 11; }

// DXT rows are rows of 4x4 blocks: height 64 gives 16, and height 2 still gives 1.
int32_t RowsOf(int32_t format, int32_t height) { return IsDxt(format) ? std::max(height / 4, 1) : height; }

// The pitch of a surface row; -1 when it does not fit 32 bits.
int64_t PitchOf(int32_t format, int32_t width) {
  // A DXT1 row of 64 pixels takes 128 bytes; width 2 would give 4, so the minimum raises it to one
  // whole block of 8.
  if (format == 7) return std::max<int64_t>(static_cast<int64_t>(width) * 2, 8);
  if (IsDxt(format)) return std::max<int64_t>(static_cast<int64_t>(width) * 4, 16);
  const int64_t bytes = (FormatBitsPerPixel(format) + 7) / 8;
  // Rounds up to a multiple of 8: five 3-byte pixels are 15 bytes and get a pitch of 16.
  return (static_cast<int64_t>(width) * bytes + 7) / 8 * 8;
}

// Bytes of pixels of a surface; -1 for a negative size or one beyond the
// 32-bit memory size (the buffer adds 7 bytes of alignment).
int64_t MemoryFor(int32_t format, int32_t width, int32_t height) {
  if (width < 0 || height < 0) return -1;
  const int64_t pitch = PitchOf(format, width);
  // Testing the pitch first keeps both factors below 2^31, so the 64-bit product below cannot
  // overflow.
  if (pitch > INT32_MAX) return -1;
  const int64_t bytes = pitch * RowsOf(format, height);
  return bytes > INT32_MAX - 7 ? -1 : bytes;
}

}  // namespace

TRECustomSurface::~TRECustomSurface() { Free(); }

// Also runs on surfaces that never had a buffer, so buffer_ may be null here. Zeroing format_
// matters too: a DXT format would still count one block row at height 0. The flag is kept.
void TRECustomSurface::Free() {
  ThreadHeapFree(buffer_);
  buffer_ = nullptr;
  pixels_ = nullptr;
  width_ = height_ = pitch_ = format_ = 0;
}

HRESULT TRECustomSurface::SetSize(int32_t format, int32_t width, int32_t height) {
  // The memory size is a 32-bit count and the archive's blocks are too.
  const int64_t bytes = MemoryFor(format, width, height);
  if (bytes < 0) {
    Free();
    return -1;
  }
  // Pointers handed out earlier by Lock or GetPixels must be fetched again after this. Nothing
  // here clears the pixels, so the caller has to fill them.
  void* block = ThreadHeapRealloc(buffer_, static_cast<size_t>(bytes) + 7);
  // buffer_ is replaced only after this test, so Free still gets the old block.
  if (!block) {
    Free();
    return -1;
  }
  buffer_ = block;
  // A block at 0x1003 puts the pixels at 0x1008. At most 7 bytes are skipped, which the extra 7
  // requested above cover. buffer_ keeps the address to free.
  pixels_ = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) + 7) & ~static_cast<uintptr_t>(7));
  format_ = format;
  width_ = width;
  height_ = height;
  pitch_ = static_cast<int32_t>(PitchOf(format, width));
  return 0;
}

uint32_t TRECustomSurface::GetMemorySize() {
  return static_cast<uint32_t>(pitch_) * static_cast<uint32_t>(RowsOf(format_, height_));
}

// Takes no lock and no reference: the record's pointer holds only until the next SetSize or the
// surface's end.
HRESULT TRECustomSurface::Lock(TRESurfaceRecord* record) {
  *record = {width_, height_, format_, pixels_, pitch_};
  return 0;
}

HRESULT TRECustomSurface::Unlock(TRESurfaceRecord* record) {
  record->pixels = nullptr;
  return 0;
}

void TRECustomSurface::SerializeFields(TEStorageStream* stream) {
  // Reading goes into copies, so the members still describe the old buffer until SetSize replaces
  // it.
  int32_t width = width_, height = height_, format = format_;
  bool flagValue = flag != 0;
  stream->SerializeInt(width, 20);
  stream->SerializeInt(height, 21);
  stream->SerializeInt(format, 23);
  stream->SerializeBool(flagValue, 24);
  if (!stream->HasMode(kStorageModeRead)) {
    stream->SerializeBytes(pixels_, static_cast<int32_t>(GetMemorySize()), 22);
    return;
  }
  flag = flagValue ? 1 : 0;
  // Sizes read from outside: the pixels must be there in full before the
  // buffer is made for them.
  const int64_t bytes = MemoryFor(format, width, height);
  // The order matters: a refused size ends the test first, and SetSize comes last because it
  // replaces the buffer. A 100 x 50 surface of 32-bit pixels needs 400 * 50 = 20,000 bytes in
  // block 22; with 19,999 it is refused before any allocation. A size of zero bytes does not ask
  // for the block at all.
  if (bytes < 0 || bytes > (bytes > 0 ? stream->GetAvailableBytes(22) : 0) || SetSize(format, width, height) < 0) {
    Free();
    stream->SetFailed();
    return;
  }
  stream->SerializeBytes(pixels_, static_cast<int32_t>(GetMemorySize()), 22);
  if (stream->HasFailed()) Free();  // no half-read pixels
}

HRESULT FillSurfaceRect(const TRERect& rect, const TRESurfaceRecord& surface, uint32_t colour) {
  const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int32_t right = std::min(rect.right, surface.width), bottom = std::min(rect.bottom, surface.height);
  if (left >= right || top >= bottom || !surface.pixels) return -2;
  uint32_t value;
  const HRESULT result = ColorToPixel(colour, &value, surface.format);
  if (result < 0) return result;
  const int32_t bits = FormatBitsPerPixel(surface.format);
  // ColorToPixel also takes format 3, whose 3-byte pixels the loops below do not write, so it is
  // turned away here.
  if (bits != 16 && bits != 32) return -2;
  const int32_t bytes = bits / 8;
  const size_t rowBytes = static_cast<size_t>(right - left) * bytes;
  // The pitch must equal the row bytes, or the pass would run over padding: 5 pixels of 4 bytes
  // make 20, the pitch is 24, and such a surface takes the loop.
  if (value == 0 && left == 0 && right == surface.width && surface.pitch == static_cast<int32_t>(rowBytes)) {
    // Whole rows of zero back to back: one pass.
    std::memset(surface.pixels + static_cast<int64_t>(top) * surface.pitch, 0,
                rowBytes * static_cast<size_t>(bottom - top));
    return 0;
  }
  for (int32_t y = top; y < bottom; ++y) {
    uint8_t* p = surface.pixels + static_cast<int64_t>(y) * surface.pitch + static_cast<int64_t>(left) * bytes;
    if (bytes == 2) {
      const uint8_t pair[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
      for (int32_t x = left; x < right; ++x, p += 2) std::memcpy(p, pair, 2);
    } else {
      for (int32_t x = left; x < right; ++x, p += 4) std::memcpy(p, &value, 4);
    }
  }
  return 0;
}

HRESULT FillSurface(const TRESurfaceRecord& surface, uint32_t colour) {
  return FillSurfaceRect({0, 0, surface.width, surface.height}, surface, colour);
}

HRESULT TrimRectangle(const TRERect& rect, const TRESurfaceRecord& surface, TRERect* out, uint32_t mask,
                      uint32_t background) {
  // Only pixels of the surface are read.
  int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  int32_t right = std::min(rect.right, surface.width), bottom = std::min(rect.bottom, surface.height);
  // A rectangle wholly outside the surface becomes empty instead of inverted, which the loops and
  // the equality tests below rely on.
  right = std::max(right, left);
  bottom = std::max(bottom, top);
  if (!surface.pixels) right = left, bottom = top;
  auto isBackground = [&](int32_t x, int32_t y) {
    // ReadPixelValue leaves this untouched for pixel sizes it does not read; the pixel then
    // compares as all ones. Background bits outside the mask would keep any pixel from matching.
    uint32_t value = 0xFFFFFFFFu;
    ReadPixelValue(surface, x, y, &value);
    return (value & mask) == background;
  };
  // Both lambdas capture the bounds by reference, so the column tests cover only the rows left
  // after the row trimming. One content pixel at (3, 4) ends as {3, 4, 4, 5}.
  auto rowIsBackground = [&](int32_t y) {
    for (int32_t x = left; x < right; ++x)
      if (!isBackground(x, y)) return false;
    return true;
  };
  auto columnIsBackground = [&](int32_t x) {
    for (int32_t y = top; y < bottom; ++y)
      if (!isBackground(x, y)) return false;
    return true;
  };
  if (left == right) top = bottom;  // no columns: every row is background
  while (top < bottom && rowIsBackground(top)) ++top;
  while (bottom > top && rowIsBackground(bottom - 1)) --bottom;
  if (top == bottom) left = right;  // no rows left: every column is background
  while (left < right && columnIsBackground(left)) ++left;
  while (right > left && columnIsBackground(right - 1)) --right;
  *out = {left, top, right, bottom};
  return 0;
}

uint32_t GetSurfaceListMemory(const TEObjectList& list) {
  uint32_t total = 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* item = list.GetItem(i);
    // The class test must come before the cast, as a list may hold other objects. A surface listed
    // twice counts twice.
    if (item && item->IsKindOf(TRESurface::kClassId)) total += static_cast<TRESurface*>(item)->GetMemorySize();
  }
  return total;
}
