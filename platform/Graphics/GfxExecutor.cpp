/*
 * Carries out clears, copies and presents on the CPU by writing straight into the memory the
 * surface views point at. A clear packs its colour or depth once into a few bytes and hands them
 * to a shared fill routine; a copy moves rows where sizes match and works pixel by pixel where it
 * scales; a present turns the back buffer into a tightly packed A8R8G8B8 frame. The executor has
 * no fields, so nothing carries over between calls. The address arithmetic does no bounds checks,
 * so rectangles have to lie inside their surfaces beforehand.
 */
#include "platform/Graphics/GfxExecutor.h"

#include <cstring>

#include "platform/Graphics/GfxObjects.h"

namespace plat::gfx {

namespace {

// Nearest half-precision value of a float in [0, 1] and beyond (no
// denormals: tiny values become 0).
uint16_t ToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  // Moves the exponent from the float bias of 127 to the half bias of 15: 1.0f has 127 stored,
  // gives 15 here and ends up as 0x3C00.
  const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127 + 15;
  uint32_t mantissa = bits & 0x7FFFFFu;
  // Infinity and NaN share the top exponent. A NaN gets a mantissa bit set explicitly, since
  // shifting its mantissa down could leave zero and turn it into infinity.
  if (((bits >> 23) & 0xFF) == 0xFF) return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0));
  if (exponent <= 0) return static_cast<uint16_t>(sign);
  if (exponent >= 31) return static_cast<uint16_t>(sign | 0x7C00u);
  uint32_t half = sign | static_cast<uint32_t>(exponent) << 10 | mantissa >> 13;
  // Rounds the 13 dropped bits to nearest, ties to even. The increment may carry out of the
  // mantissa into the exponent, which is the right result: 65520.0f is a tie on 0x7BFF and becomes
  // 0x7C00, infinity.
  if ((mantissa & 0x1FFFu) > 0x1000u || ((mantissa & 0x1FFFu) == 0x1000u && (half & 1u))) ++half;
  return static_cast<uint16_t>(half);
}

// Writes the low bytes first whatever the host's byte order, and drops the bits above the given
// byte count. Load is its inverse.
void Store(uint8_t* out, uint32_t value, int32_t bytes) {
  for (int32_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Load(const uint8_t* in, int32_t bytes) {
  uint32_t value = 0;
  for (int32_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
  return value;
}

// Repeats the top bits in the freed low bits so that the full range is reached: 31 becomes 248 | 7
// = 255, where a plain shift would stop at 248.
uint32_t Expand5(uint32_t v) { return v << 3 | v >> 2; }
uint32_t Expand6(uint32_t v) { return v << 2 | v >> 4; }

uint8_t* PixelAt(const SurfaceView& view, int32_t x, int32_t y, int32_t bytes) {
  return view.bits + static_cast<ptrdiff_t>(y) * view.pitch + static_cast<ptrdiff_t>(x) * bytes;
}

// Bits set in keepMask survive from the old pixel; the rest come from the new one. Right and
// bottom are clamped to the view, but left and top are used as given and must not be negative.
void FillArea(const SurfaceView& view, const Rect& area, const uint8_t* pixel, int32_t bytes, uint32_t keepMask) {
  const int32_t right = area.right < view.width ? area.right : view.width;
  const int32_t bottom = area.bottom < view.height ? area.bottom : view.height;
  if (right <= area.left || bottom <= area.top) return;
  if (keepMask == 0) {
    // Every byte replaced: the first row pixel by pixel, the others copies of it.
    const size_t rowBytes = static_cast<size_t>(right - area.left) * static_cast<size_t>(bytes);
    uint8_t* first = PixelAt(view, area.left, area.top, bytes);
    std::memcpy(first, pixel, static_cast<size_t>(bytes));
    // Doubles the filled part on each pass: a 28-byte row of 4-byte pixels grows 4, 8, 16, 28. The
    // chunk is at most what is already done, so source and target of the memcpy don't overlap.
    for (size_t done = static_cast<size_t>(bytes); done < rowBytes;) {
      const size_t chunk = done < rowBytes - done ? done : rowBytes - done;
      std::memcpy(first + done, first, chunk);
      done += chunk;
    }
    for (int32_t y = area.top + 1; y < bottom; ++y) std::memcpy(PixelAt(view, area.left, y, bytes), first, rowBytes);
    return;
  }
  const uint32_t value = Load(pixel, bytes);
  for (int32_t y = area.top; y < bottom; ++y) {
    for (int32_t x = area.left; x < right; ++x) {
      uint8_t* at = PixelAt(view, x, y, bytes);
      Store(at, (Load(at, bytes) & keepMask) | (value & ~keepMask), bytes);
    }
  }
}

// The depth (and stencil) word of a depth format, and the bits of the word
// that hold the stencil.
void DepthWord(uint32_t format, float z, uint32_t stencil, uint32_t* word, uint32_t* stencilBits) {
  // The scaling needs double. In float, 16777215 + 0.5 rounds up to 16777216, and the shift by 8
  // would then push a depth of 1.0 out of the word. With double, z 0.5 and stencil 3 in D24S8 give
  // 0x80000003.
  const double depth = z < 0.0f ? 0.0 : z > 1.0f ? 1.0 : static_cast<double>(z);
  switch (format) {
    case kFormatD16:
    case kFormatD16Lockable:
      *word = static_cast<uint32_t>(depth * 65535.0 + 0.5);
      *stencilBits = 0;
      break;
    case kFormatD15S1:
      *word = static_cast<uint32_t>(depth * 32767.0 + 0.5) << 1 | (stencil & 1u);
      *stencilBits = 0x1u;
      break;
    case kFormatD32:
      *word = static_cast<uint32_t>(depth * 4294967295.0);
      *stencilBits = 0;
      break;
    case kFormatD24X4S4:
      *word = static_cast<uint32_t>(depth * 16777215.0 + 0.5) << 8 | (stencil & 0xFu);
      *stencilBits = 0xFu;
      break;
    default:  // D24S8, D24X8
      *word = static_cast<uint32_t>(depth * 16777215.0 + 0.5) << 8 | (stencil & 0xFFu);
      *stencilBits = format == kFormatD24S8 ? 0xFFu : 0;
      break;
  }
}

class RecordingExecutor final : public Executor {
 public:
  const char* Name() const override { return "recording"; }
  void Draw(const Device&, const DrawRecord&) override {}

  void Clear(const ClearCommand& command) override {
    for (uint32_t i = 0; i < command.targetCount; ++i) {
      const SurfaceView& target = command.targets[i];
      uint8_t pixel[4];
      // A target whose format has no packing is left untouched, and the remaining targets are
      // still cleared.
      if (!PackColor(command.color, target.format, pixel)) continue;
      FillArea(target, command.area, pixel, FormatBits(target.format) / 8, 0);
    }
    const SurfaceView& depth = command.depth;
    if (depth.format == kFormatUnknown) return;
    uint32_t word, stencilBits;
    DepthWord(depth.format, command.z, command.stencil, &word, &stencilBits);
    uint32_t keep = 0;  // the bits this clear leaves as they are
    // For D24S8, a depth-only clear keeps 0xFF and a stencil-only clear keeps 0xFFFFFF00; clearing
    // both keeps 0 and takes the fast fill. Formats without stencil bits keep the whole word on a
    // stencil-only clear, so nothing changes.
    if (!(command.flags & kClearZBuffer)) keep |= ~stencilBits;
    if (!(command.flags & kClearStencil)) keep |= stencilBits;
    uint8_t pixel[4];
    const int32_t bytes = FormatBits(depth.format) / 8;
    Store(pixel, word, bytes);
    FillArea(depth, command.area, pixel, bytes, keep);
  }

  void Copy(const CopyCommand& command) override {
    const SurfaceView& from = command.source;
    const SurfaceView& to = command.destination;
    // The source's pixel size is used to address the destination as well, so both formats must
    // have the same number of bytes per pixel.
    const int32_t bytes = FormatBits(from.format) / 8;
    const int64_t sourceWidth = command.sourceRect.Width(), sourceHeight = command.sourceRect.Height();
    const int64_t width = command.destinationRect.Width(), height = command.destinationRect.Height();
    const bool linear = command.filter == kFilterLinear &&
                        (from.format == kFormatA8R8G8B8 || from.format == kFormatX8R8G8B8 ||
                         from.format == kFormatA8 || from.format == kFormatL8);
    // X8R8G8B8 into A8R8G8B8: the unused byte becomes opaque alpha.
    const bool opaque = from.format == kFormatX8R8G8B8 && to.format == kFormatA8R8G8B8;
    // Views with the same base address stay out of the row path, because memcpy requires memory
    // that doesn't overlap. A linear copy of equal size also takes the pixel loop; its weights
    // come out as 0, so the colours are unchanged.
    if (!linear && width == sourceWidth && height == sourceHeight && from.bits != to.bits) {
      // Same size: each destination pixel's source is the one at the same
      // offset, so whole rows copy at once.
      const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytes);
      for (int64_t y = 0; y < height; ++y) {
        uint8_t* out = PixelAt(to, command.destinationRect.left, command.destinationRect.top + static_cast<int32_t>(y), bytes);
        std::memcpy(out, PixelAt(from, command.sourceRect.left, command.sourceRect.top + static_cast<int32_t>(y), bytes),
                    rowBytes);
        if (opaque)
          for (size_t alpha = 3; alpha < rowBytes; alpha += 4) out[alpha] = 0xFF;
      }
      return;
    }
    for (int64_t y = 0; y < height; ++y) {
      for (int64_t x = 0; x < width; ++x) {
        uint8_t* out = PixelAt(to, command.destinationRect.left + static_cast<int32_t>(x),
                               command.destinationRect.top + static_cast<int32_t>(y), bytes);
        // Doubling both sides keeps the half-pixel centre in integers: shrinking 4 pixels to 2
        // reads source columns 1 and 3.
        if (!linear) {
          // The source pixel under the destination pixel's centre.
          const int32_t sx = command.sourceRect.left + static_cast<int32_t>((2 * x + 1) * sourceWidth / (2 * width));
          const int32_t sy = command.sourceRect.top + static_cast<int32_t>((2 * y + 1) * sourceHeight / (2 * height));
          std::memcpy(out, PixelAt(from, sx, sy, bytes), static_cast<size_t>(bytes));
          if (opaque) out[3] = 0xFF;
          continue;
        }
        // Bilinear, in 1/256 steps, between the four source pixels around the
        // centre, clamped to the source rectangle.
        const int64_t fx = ((2 * x + 1) * sourceWidth * 256) / (2 * width) - 128;
        const int64_t fy = ((2 * y + 1) * sourceHeight * 256) / (2 * height) - 128;
        auto clampX = [&](int64_t v) {
          return command.sourceRect.left + static_cast<int32_t>(v < 0 ? 0 : v >= sourceWidth ? sourceWidth - 1 : v);
        };
        auto clampY = [&](int64_t v) {
          return command.sourceRect.top + static_cast<int32_t>(v < 0 ? 0 : v >= sourceHeight ? sourceHeight - 1 : v);
        };
        // The position can be negative at the left or top edge. Enlarging 2 pixels to 4 gives -64
        // for x = 0, hence column -1 with weight 192; both neighbours clamp to column 0 and the
        // edge colour stays pure.
        const int64_t x0 = fx >> 8, y0 = fy >> 8;
        const uint32_t wx = static_cast<uint32_t>(fx & 255), wy = static_cast<uint32_t>(fy & 255);
        const uint8_t* p00 = PixelAt(from, clampX(x0), clampY(y0), bytes);
        const uint8_t* p10 = PixelAt(from, clampX(x0 + 1), clampY(y0), bytes);
        const uint8_t* p01 = PixelAt(from, clampX(x0), clampY(y0 + 1), bytes);
        const uint8_t* p11 = PixelAt(from, clampX(x0 + 1), clampY(y0 + 1), bytes);
        for (int32_t c = 0; c < bytes; ++c) {
          const uint32_t top = p00[c] * (256 - wx) + p10[c] * wx;
          const uint32_t bottom = p01[c] * (256 - wx) + p11[c] * wx;
          // The two weight pairs multiply to 65536, and 32768 rounds to nearest. The largest sum,
          // 255 * 65536 + 32768, fits in 32 bits and shifts back to 255.
          out[c] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
        }
        if (opaque) out[3] = 0xFF;
      }
    }
  }

  void Present(const SurfaceView& backBuffer, WindowHandle, FrontBuffer* front) override {
    front->width = static_cast<uint32_t>(backBuffer.width);
    front->height = static_cast<uint32_t>(backBuffer.height);
    const int32_t bytes = FormatBits(backBuffer.format) / 8;
    if (backBuffer.format == kFormatA8R8G8B8 || backBuffer.format == kFormatX8R8G8B8) {
      // The display's own layout: rows copy whole (X8R8G8B8 shows opaque).
      front->pixels.resize(static_cast<size_t>(front->width) * front->height);
      // X8R8G8B8 leaves its top byte undefined, so it is forced to 255; A8R8G8B8 keeps the alpha
      // it has.
      const uint32_t alpha = backBuffer.format == kFormatX8R8G8B8 ? 0xFF000000u : 0;
      for (int32_t y = 0; y < backBuffer.height; ++y) {
        uint32_t* row = front->pixels.data() + static_cast<size_t>(y) * front->width;
        std::memcpy(row, PixelAt(backBuffer, 0, y, bytes), static_cast<size_t>(backBuffer.width) * 4);
        if (alpha)
          for (int32_t x = 0; x < backBuffer.width; ++x) row[x] |= alpha;
      }
      return;
    }
    // Starting from opaque black matters for formats UnpackDisplayPixel refuses: it then writes
    // nothing and the frame stays black.
    front->pixels.assign(static_cast<size_t>(front->width) * front->height, 0xFF000000u);
    for (int32_t y = 0; y < backBuffer.height; ++y)
      for (int32_t x = 0; x < backBuffer.width; ++x)
        UnpackDisplayPixel(PixelAt(backBuffer, x, y, bytes), backBuffer.format,
                           &front->pixels[static_cast<size_t>(y) * front->width + x]);
  }
};

}  // namespace

std::unique_ptr<Executor> MakeRecordingExecutor() { return std::make_unique<RecordingExecutor>(); }

bool PackColor(uint32_t color, uint32_t format, uint8_t out[4]) {
  const uint32_t a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  switch (format) {
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
      Store(out, color, 4);
      return true;
    case kFormatR8G8B8:
      Store(out, color, 3);
      return true;
    case kFormatR5G6B5:
      // Low bits are cut off, not rounded: 0xFF8040 becomes 31, 32 and 8, stored as 0xFC08.
      Store(out, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3, 2);
      return true;
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
      // The single alpha bit is set from alpha 128 upwards.
      Store(out, (format == kFormatA1R5G5B5 ? (a >> 7) << 15 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3, 2);
      return true;
    case kFormatA4R4G4B4:
      Store(out, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4, 2);
      return true;
    case kFormatA8:
      out[0] = static_cast<uint8_t>(a);
      return true;
    case kFormatL8:
      // The weights add up to 256, so white stays 255 after the shift.
      out[0] = static_cast<uint8_t>((r * 77 + g * 150 + b * 29) >> 8);
      return true;
    case kFormatR32F: {
      const float value = static_cast<float>(r) / 255.0f;
      std::memcpy(out, &value, 4);
      return true;
    }
    case kFormatR16F:
      Store(out, ToHalf(static_cast<float>(r) / 255.0f), 2);
      return true;
    case kFormatG16R16F:
      Store(out, ToHalf(static_cast<float>(r) / 255.0f) | static_cast<uint32_t>(ToHalf(static_cast<float>(g) / 255.0f)) << 16, 4);
      return true;
    default:
      return false;
  }
}

// On failure the output is left unwritten. Unpacking doesn't undo the truncation of PackColor:
// 0xFC08 comes back as 0xFFFF8242, not 0xFFFF8040.
bool UnpackDisplayPixel(const uint8_t* pixel, uint32_t format, uint32_t* color) {
  switch (format) {
    case kFormatA8R8G8B8:
      *color = Load(pixel, 4);
      return true;
    case kFormatX8R8G8B8:
      *color = Load(pixel, 4) | 0xFF000000u;
      return true;
    case kFormatR5G6B5: {
      const uint32_t v = Load(pixel, 2);
      *color = 0xFF000000u | Expand5(v >> 11) << 16 | Expand6((v >> 5) & 0x3F) << 8 | Expand5(v & 0x1F);
      return true;
    }
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5: {
      const uint32_t v = Load(pixel, 2);
      const uint32_t alpha = format == kFormatX1R5G5B5 || (v & 0x8000u) ? 0xFF000000u : 0;
      *color = alpha | Expand5((v >> 10) & 0x1F) << 16 | Expand5((v >> 5) & 0x1F) << 8 | Expand5(v & 0x1F);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace plat::gfx
