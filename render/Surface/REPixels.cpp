/*
 * Works on locked surfaces row by row, stepping by the pitch. CopySurface and BlendSurface first
 * cut the request with Clip, which moves both rectangles together; the copy then picks one row
 * routine for the format pair, or moves whole blocks for DXT. BlendScaledSurface cuts its two
 * regions separately and samples between them. BlendTintedRows, BlendCoverageRows and the row
 * copiers take bare pointers and do no clipping, so their callers must pass rows and widths that
 * fit the memory.
 */
#include "render/Surface/REPixels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/Device/REHelpers.h"

namespace {

// One row of n pixels from one format into another.
using RowFn = void (*)(const uint8_t* source, uint8_t* destination, int32_t n);

// Goes byte by byte, so neither the address's alignment nor the host's byte order matters.
inline uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void Write16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Source pixels of `Step` bytes, blue, green, red (, alpha) first.
template <int Step>
void ToR5G6B5(const uint8_t* s, uint8_t* d, int32_t n) {
  // The low bits are dropped: blue 0x10, green 0x20, red 0xFF become 2, 8 and 31, packed as
  // 0xF902.
  for (int32_t i = 0; i < n; ++i, s += Step, d += 2) Write16(d, (s[2] >> 3) << 11 | (s[1] >> 2) << 5 | s[0] >> 3);
}

template <int Step, uint32_t TopBit>
void ToX1R5G5B5(const uint8_t* s, uint8_t* d, int32_t n) {
  // The top bit is the same for the whole row; a source alpha byte is not looked at.
  for (int32_t i = 0; i < n; ++i, s += Step, d += 2)
    Write16(d, TopBit | (s[2] >> 3) << 10 | (s[1] >> 3) << 5 | s[0] >> 3);
}

void Rgb24ToA4R4G4B4(const uint8_t* s, uint8_t* d, int32_t n) {
  // The source has no alpha, so the top four bits are set to opaque.
  for (int32_t i = 0; i < n; ++i, s += 3, d += 2)
    Write16(d, 0xF000u | (s[2] >> 4) << 8 | (s[1] >> 4) << 4 | s[0] >> 4);
}

void Argb32ToA4R4G4B4(const uint8_t* s, uint8_t* d, int32_t n) {
  // Alpha 0x80, red 0xFF, green 0x40, blue 0x10 give 0x8F41.
  for (int32_t i = 0; i < n; ++i, s += 4, d += 2)
    Write16(d, (s[3] >> 4) << 12 | (s[2] >> 4) << 8 | (s[1] >> 4) << 4 | s[0] >> 4);
}

void Rgb24ToArgb32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i, s += 3, d += 4) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = 0xFF;
  }
}

void R5G6B5ToArgb32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i, s += 2, d += 4) {
    const uint32_t v = Read16(s);
    // The fields are only shifted up, with the low bits left zero: 0xFFFF becomes blue 248, green
    // 252, red 248.
    d[0] = static_cast<uint8_t>((v & 0x1F) << 3);
    d[1] = static_cast<uint8_t>(((v >> 5) & 0x3F) << 2);
    d[2] = static_cast<uint8_t>((v >> 11) << 3);
    d[3] = 0xFF;
  }
}

void Argb32ToA8(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i, s += 4) d[i] = s[3];
}

// Red and blue exchanged, the rest kept.
template <int Step>
void SwapRedBlue(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i, s += Step, d += Step) {
    // Saved before d[0] is written, so a row can also be swapped in place.
    const uint8_t first = s[0];
    d[0] = s[2];
    d[1] = s[1];
    d[2] = first;
    if constexpr (Step == 4) d[3] = s[3];
  }
}

template <int Bytes>
void CopyPixels(const uint8_t* s, uint8_t* d, int32_t n) {
  // memmove, because a surface may be copied onto itself and the two stretches of a row may
  // overlap.
  std::memmove(d, s, static_cast<size_t>(n) * Bytes);
}

// The row routine of a pair of formats; null for a pair not converted.
RowFn RowRoutine(int32_t from, int32_t to) {
  // A format added here also needs its size in BytesPerPixel, which CopySurface uses to find the
  // first pixel of each row.
  switch (from) {
    case 1:
      if (to == 1) return &CopyPixels<2>;
      if (to == 5) return &R5G6B5ToArgb32;
      return nullptr;
    case 3:
      switch (to) {
        case 1: return &ToR5G6B5<3>;
        case 2: return &ToX1R5G5B5<3, 0>;
        case 3: return &CopyPixels<3>;
        case 4:
        // Formats 4 and 5 share the byte layout, and the routine's 0xFF serves as the unused byte
        // or as opaque alpha.
        case 5: return &Rgb24ToArgb32;
        case 6: return &ToX1R5G5B5<3, 0x8000>;
        case 13: return &Rgb24ToA4R4G4B4;
        default: return nullptr;
      }
    case 5:
      switch (to) {
        case 1: return &ToR5G6B5<4>;
        case 2:
        case 6: return &ToX1R5G5B5<4, 0>;  // no top bit for format 6 either
        case 5: return &CopyPixels<4>;
        case 13: return &Argb32ToA4R4G4B4;
        case 21: return &Argb32ToA8;
        default: return nullptr;
      }
    case 13: return to == 13 ? &CopyPixels<2> : nullptr;
    // Formats 20 and 22 occur only as sources: no routine writes them.
    case 20: return to == 3 ? &SwapRedBlue<3> : nullptr;
    case 22: return to == 5 ? &SwapRedBlue<4> : nullptr;
    default: return nullptr;
  }
}

int32_t BytesPerPixel(int32_t format) {
  switch (format) {
    case 21: return 1;
    case 1:
    case 2:
    case 6:
    case 13: return 2;
    case 3:
    case 20: return 3;
    case 4:
    case 5:
    case 22: return 4;
    // CopySurface does not get here, since RowRoutine has already refused such a format.
    default: return 0;
  }
}

bool IsBlockFormat(int32_t format) { return format >= 7 && format <= 11; }

// The 64-bit row number makes the whole offset 64-bit, and a negative pitch steps backwards
// through memory.
inline const uint8_t* RowOf(const TRESurfaceRecord& r, int64_t y) { return r.pixels + y * r.pitch; }
inline uint8_t* MutableRowOf(const TRESurfaceRecord& r, int64_t y) { return r.pixels + y * r.pitch; }

// The overlap of a copy, both starts moved to the surfaces.
struct Region {
  // Once Clip has succeeded, width and height are at least 1 and the region lies inside both
  // surfaces.
  int32_t sourceX, sourceY, destinationX, destinationY, width, height;
};

// Cuts one axis so that source and destination pixels stay paired. Source -3, destination 5,
// length 10 become source 0, destination 8, length 7. The second step can only raise the source
// start, so it does not undo the first. A start beyond a surface's end makes the length zero or
// negative, which counts as no overlap.
bool ClipAxis(int64_t& source, int64_t& destination, int64_t& length, int32_t sourceSize, int32_t destinationSize) {
  if (source < 0) {
    destination -= source;
    length += source;
    source = 0;
  }
  if (destination < 0) {
    source -= destination;
    length += destination;
    destination = 0;
  }
  length = std::min({length, sourceSize - source, destinationSize - destination});
  return length > 0;
}

bool Clip(const TRESurfaceRecord& source, const TRESurfaceRecord& destination, int32_t destinationX,
          int32_t destinationY, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, Region* out) {
  if (!source.pixels || !destination.pixels) return false;
  // Widened first, so that moving starts near the 32-bit limits cannot overflow.
  int64_t sx = sourceX, sy = sourceY, dx = destinationX, dy = destinationY, w = width, h = height;
  if (!ClipAxis(sx, dx, w, source.width, destination.width) ||
      !ClipAxis(sy, dy, h, source.height, destination.height))
    return false;
  *out = {static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(dx), static_cast<int32_t>(dy),
          static_cast<int32_t>(w), static_cast<int32_t>(h)};
  return true;
}

// Block rows of a block-compressed copy: row bytes from the width (DXT1 two
// bytes a pixel, at least one block; the others four, at least one block),
// block rows a quarter of the height (at least one); both kept inside either
// surface's rows from the region's block.
void CopyBlocks(const TRESurfaceRecord& source, const TRESurfaceRecord& destination, const Region& r) {
  const bool dxt1 = source.format == 7;
  const int64_t block = dxt1 ? 8 : 16;
  // Sixteen DXT1 pixels give 32 bytes, which is four 8-byte blocks; a 1-pixel region still moves
  // one whole block.
  int64_t rowBytes = std::max<int64_t>(static_cast<int64_t>(r.width) * (dxt1 ? 2 : 4), block);
  int64_t rows = std::max(r.height / 4, 1);
  // The division comes first to land on a block's start: x = 10 lies in block 2, at byte 16 for
  // DXT1 and 32 for the others.
  const int64_t sourceOffset = r.sourceX / 4 * block, destinationOffset = r.destinationX / 4 * block;
  // The start was rounded down and the length raised to a block, so the row is cut again to what
  // each pitch has left. The pitch's sign gives only direction, hence the absolute value.
  rowBytes = std::min({rowBytes, std::abs(static_cast<int64_t>(source.pitch)) - sourceOffset,
                       std::abs(static_cast<int64_t>(destination.pitch)) - destinationOffset});
  rows = std::min({rows, std::max(source.height / 4, 1) - static_cast<int64_t>(r.sourceY / 4),
                   std::max(destination.height / 4, 1) - static_cast<int64_t>(r.destinationY / 4)});
  // The cuts above can leave nothing, and a negative byte count must not reach memmove as a huge
  // size_t.
  for (int64_t row = 0; row < rows && rowBytes > 0; ++row)
    std::memmove(MutableRowOf(destination, r.destinationY / 4 + row) + destinationOffset,
                 RowOf(source, r.sourceY / 4 + row) + sourceOffset, static_cast<size_t>(rowBytes));
}

inline void BlendPixel(const uint8_t* s, uint8_t* d, uint32_t a) {
  // Source 200 over 100 at alpha 128 gives (25600 + 12700) >> 8 = 149. Dividing by 256 rather than
  // 255 means alpha 255 turns 200 into 199, and alpha 0 turns a destination of 100 into 99.
  // BlendRowApart has to keep the same rounding.
  for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a)) >> 8);
  d[3] = std::max(s[3], d[3]);
}

// BlendPixel over a row whose source and destination bytes do not overlap.
// With SSE2, four pixels a step in 16-bit lanes: each product and their sum
// stay below 65,536, so the lanes give BlendPixel's values exactly.
void BlendRowApart(const uint8_t* s, uint8_t* d, int32_t n) {
  // Shared by both loops: the vector loop stops with at most three pixels left, which the plain
  // loop finishes. Without SSE2 the plain loop does the whole row.
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  // Selects byte 3, the alpha, of each 32-bit pixel.
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  for (; x + 4 <= n; x += 4, s += 16, d += 16) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    __m128i out[2];
    for (int half = 0; half < 2; ++half) {
      // Interleaving with zero widens bytes to 16-bit lanes, two pixels to a half.
      const __m128i sw = half == 0 ? _mm_unpacklo_epi8(sv, zero) : _mm_unpackhi_epi8(sv, zero);
      const __m128i dw = half == 0 ? _mm_unpacklo_epi8(dv, zero) : _mm_unpackhi_epi8(dv, zero);
      // Each pixel's alpha in all four of its lanes.
      const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sw, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
      // The weights add up to 255, so a sum is at most 255 * 255 = 65,025. That exceeds a signed
      // lane, which is why the shift below is the logical one.
      const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(sw, a), _mm_mullo_epi16(dw, _mm_sub_epi16(full, a)));
      out[half] = _mm_srli_epi16(sum, 8);
    }
    // The lanes hold at most 254 after the shift, so the saturating pack changes no value.
    const __m128i colour = _mm_packus_epi16(out[0], out[1]);
    const __m128i alpha = _mm_max_epu8(sv, dv);
    // The blended lanes for alpha are thrown away here in favour of the larger alpha, as in
    // BlendPixel.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_or_si128(_mm_andnot_si128(alphaBytes, colour), _mm_and_si128(alphaBytes, alpha)));
  }
#endif
  for (; x < n; ++x, s += 4, d += 4) BlendPixel(s, d, s[3]);
}

}  // namespace

HRESULT CopySurface(const TRESurfaceRecord& source, int32_t height, const TRESurfaceRecord& destination,
                    int32_t destinationX, int32_t destinationY, int32_t sourceX, int32_t sourceY, int32_t width) {
  Region r;
  if (!Clip(source, destination, destinationX, destinationY, sourceX, sourceY, width, height, &r)) return -2;
  if (IsBlockFormat(source.format)) {
    // Blocks are moved as they are, so both surfaces must have the same DXT format.
    if (destination.format != source.format) return -2;
    CopyBlocks(source, destination, r);
    return 0;
  }
  // Looked up before the loop, so that an unsupported pair returns with nothing written.
  const RowFn row = RowRoutine(source.format, destination.format);
  if (!row) return -2;
  const int32_t from = BytesPerPixel(source.format), to = BytesPerPixel(destination.format);
  for (int32_t y = 0; y < r.height; ++y)
    row(RowOf(source, r.sourceY + y) + static_cast<int64_t>(r.sourceX) * from,
        MutableRowOf(destination, r.destinationY + y) + static_cast<int64_t>(r.destinationX) * to, r.width);
  return 0;
}

HRESULT CopyWholeSurface(const TRESurfaceRecord& source, const TRESurfaceRecord& destination) {
  // A larger destination keeps its pixels outside the copied area; a smaller one receives the part
  // that fits.
  return CopySurface(source, source.height, destination, 0, 0, 0, 0, source.width);
}

HRESULT BlendSurface(const TRESurfaceRecord& source, const TRESurfaceRecord& destination, int32_t destinationX,
                     int32_t destinationY, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height) {
  if (source.format != 5 || destination.format != 5) return -2;
  Region r;
  if (!Clip(source, destination, destinationX, destinationY, sourceX, sourceY, width, height, &r)) return -2;
  for (int32_t y = 0; y < r.height; ++y) {
    const uint8_t* s = RowOf(source, r.sourceY + y) + static_cast<int64_t>(r.sourceX) * 4;
    uint8_t* d = MutableRowOf(destination, r.destinationY + y) + static_cast<int64_t>(r.destinationX) * 4;
    const int64_t bytes = static_cast<int64_t>(r.width) * 4;
    // The vector routine reads four pixels before writing any, which gives other results when the
    // bytes overlap. Ranges that merely touch count as apart.
    if (s + bytes <= d || d + bytes <= s) {
      BlendRowApart(s, d, r.width);
    } else {
      // A surface blended onto itself: pixel by pixel, each reading what
      // the ones before it wrote.
      for (int32_t x = 0; x < r.width; ++x, s += 4, d += 4) BlendPixel(s, d, s[3]);
    }
  }
  return 0;
}

namespace {

// Cuts [start, start + size) to [0, limit).
bool ClipSpan(int64_t& start, int64_t& size, int32_t limit) {
  // Unlike ClipAxis this moves no partner start: each region is cut by itself.
  if (start < 0) {
    size += start;
    start = 0;
  }
  size = std::min(size, limit - start);
  return size > 0;
}

}  // namespace

HRESULT BlendScaledSurface(const TRESurfaceRecord& source, const TRESurfaceRecord& destination,
                           int32_t destinationX, int32_t destinationY, int32_t destinationWidth,
                           int32_t destinationHeight, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                           int32_t sourceHeight) {
  if (source.format != 5 || destination.format != 5 || !source.pixels || !destination.pixels) return -2;
  int64_t dx = destinationX, dy = destinationY, dw = destinationWidth, dh = destinationHeight;
  int64_t sx = sourceX, sy = sourceY, sw = sourceWidth, sh = sourceHeight;
  // Cutting comes before the steps are worked out, so it changes the scale: a destination 100 wide
  // at x = -50 keeps 50 columns, and a source 100 wide is then squeezed into them with a step of
  // 2.
  if (!ClipSpan(dx, dw, destination.width) || !ClipSpan(dy, dh, destination.height) ||
      !ClipSpan(sx, sw, source.width) || !ClipSpan(sy, sh, source.height))
    return -2;
  // Source pixels per destination pixel: 2 pixels drawn over 4 give 0.5, and columns 0, 0, 1, 1
  // are read. The spans are at least 1 here, so there is no division by zero.
  const float stepX = static_cast<float>(sw) / static_cast<float>(dw);
  const float stepY = static_cast<float>(sh) / static_cast<float>(dh);
  float fy = 0.0f;
  for (int64_t y = 0; y < dh; ++y, fy += stepY) {
    // Accumulated positions can round up to the region's end; keep inside.
    const int64_t rowIndex = std::min(static_cast<int64_t>(fy), sh - 1);
    const uint8_t* s = RowOf(source, sy + rowIndex) + sx * 4;
    uint8_t* d = MutableRowOf(destination, dy + y) + dx * 4;
    float fx = 0.0f;
    for (int64_t x = 0; x < dw; ++x, fx += stepX, d += 4) {
      const uint8_t* p = s + std::min(static_cast<int64_t>(fx), sw - 1) * 4;
      // Skipping is more than a shortcut: blending at alpha 0 would still darken the destination
      // through the division by 256.
      if (p[3] != 0) BlendPixel(p, d, p[3]);
    }
  }
  return 0;
}

void BlendTintedRows(const uint8_t* source, int32_t sourceStep, uint8_t* destination, int32_t destinationStep,
                     int32_t width, int32_t rows, uint32_t tint) {
  // Pixel bytes are blue, green, red; the tint's red is its lowest byte.
  const uint32_t factor[3] = {(tint >> 16) & 0xFF, (tint >> 8) & 0xFF, tint & 0xFF};
  for (int32_t y = 0; y < rows; ++y, source += sourceStep, destination += destinationStep) {
    const uint8_t* s = source;
    uint8_t* d = destination;
    for (int32_t x = 0; x < width; ++x, s += 4, d += 4) {
      // A tint channel of 128 turns 200 into 100, and 255 turns it into 199. The tint's own alpha
      // has no effect; the source's alpha drives the blend.
      const uint8_t tinted[4] = {static_cast<uint8_t>(s[0] * factor[0] >> 8),
                                 static_cast<uint8_t>(s[1] * factor[1] >> 8),
                                 static_cast<uint8_t>(s[2] * factor[2] >> 8), s[3]};
      BlendPixel(tinted, d, s[3]);
    }
  }
}

void BlendCoverageRows(uint32_t colour, const uint8_t* coverage, int32_t coverageStep, uint8_t* destination,
                       int32_t destinationStep, int32_t rows, int32_t width) {
  // Ordered blue, green, red to match the pixel bytes; the colour's top byte is not used.
  const uint32_t channel[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
  for (int32_t y = 0; y < rows; ++y, coverage += coverageStep, destination += destinationStep) {
    uint8_t* d = destination;
    for (int32_t x = 0; x < width; ++x, d += 4) {
      const uint32_t c = coverage[x];
      d[3] = std::max(d[3], static_cast<uint8_t>(c));
      // Coverage 128 of channel 255 over 100 gives 128 + 49 = 177. Each division rounds down, so
      // the sum stays within 255. Dividing by 255 makes the ends exact: coverage 0 leaves the
      // pixel alone and 255 sets the colour.
      for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(c * channel[k] / 255 + d[k] * (255 - c) / 255);
    }
  }
}

void CopyRows(const TRERowCopy& copy) {
  const uint8_t* s = copy.source;
  uint8_t* d = copy.destination;
  // Steps are in bytes and may be negative. A negative rowBytes is raised to 0, as the cast would
  // otherwise make it enormous.
  for (int32_t y = 0; y < copy.rows; ++y, s += copy.sourceStep, d += copy.destinationStep)
    std::memmove(d, s, static_cast<size_t>(std::max(copy.rowBytes, 0)));
}

void CopyRowsColorKeyed(const TRERowCopy& copy, uint16_t key) {
  const uint8_t* s = copy.source;
  uint8_t* d = copy.destination;
  for (int32_t y = 0; y < copy.rows; ++y, s += copy.sourceStep, d += copy.destinationStep) {
    // rowBytes counts pixels here, so each row spans twice as many bytes; the steps are still
    // bytes.
    for (int32_t x = 0; x < copy.rowBytes; ++x) {
      const uint16_t pixel = Read16(s + 2 * x);
      if (pixel != key) Write16(d + 2 * x, pixel);
    }
  }
}

HRESULT ColorToPixel(uint32_t colour, uint32_t* value, int32_t format) {
  // An engine colour has red in its lowest byte, while most pixel formats below put blue there:
  // opaque red 0xFF0000FF becomes 0xF800 in format 1 and 0xFFFF0000 in format 5.
  const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF, a = colour >> 24;
  uint32_t v;
  switch (format) {
    case 1: v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; break;
    case 2: v = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; break;
    case 3:
    case 4: v = r << 16 | g << 8 | b; break;
    case 5:
    case 16: v = a << 24 | r << 16 | g << 8 | b; break;
    // Only alpha's top bit survives: 128 and above sets bit 15, anything less leaves it clear.
    case 6: v = (a & 0x80) << 8 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; break;
    case 13: v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4; break;
    case 22: v = colour; break;
    default: return -2;
  }
  // A null pointer turns the call into a test of the format. On failure the caller's value is left
  // as it was.
  if (value) *value = v;
  return 0;
}

HRESULT PixelToColor(uint32_t value, uint32_t* colour, int32_t format) {
  uint32_t c;
  switch (format) {
    case 1:
      // Each field moves straight to the top of its colour byte: 0xF800 becomes 0x000000F8. The
      // alpha byte stays 0, as it does for formats 3 and 4; format 5 alone carries alpha over.
      c = ((value >> 11) & 0x1F) << 3 | ((value >> 5) & 0x3F) << 10 | (value & 0x1F) << 19;
      break;
    case 3:
    case 4: c = ((value >> 16) & 0xFF) | (value & 0xFF00) | (value & 0xFF) << 16; break;
    case 5: c = ((value >> 16) & 0xFF) | (value & 0xFF00) | (value & 0xFF) << 16 | (value & 0xFF000000u); break;
    default: return -2;
  }
  if (colour) *colour = c;
  return 0;
}

bool ReadPixelValue(const TRESurfaceRecord& surface, int32_t x, int32_t y, uint32_t* value) {
  const uint8_t* p = RowOf(surface, y);
  switch (FormatBitsPerPixel(surface.format)) {
    case 16:
      *value = Read16(p + static_cast<int64_t>(x) * 2);
      return true;
    case 24:
      p += static_cast<int64_t>(x) * 3;
      *value = static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
      return true;
    case 32:
      // Copied rather than read through a cast pointer, so the address needs no alignment.
      std::memcpy(value, p + static_cast<int64_t>(x) * 4, 4);
      return true;
    default:
      return false;
  }
}
