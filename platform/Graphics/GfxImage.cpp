/*
 * Turns DDS, BMP or TGA bytes held in memory into an Image, and packs views of pixels back into
 * DDS or BMP bytes. DecodeImage picks a decoder from the leading bytes; the decoder checks the
 * header against the byte count, builds levels with MakeLevel and copies rows from the file's
 * spacing to the level's pitch. GenerateMipLevels then works on an Image that already has a first
 * level. DdsFormat and the switch in EncodeDds hold the same table in opposite directions, so a
 * format added to one needs its counterpart in the other. Nothing is kept between calls except
 * what the caller passes in.
 */
#include "platform/Graphics/GfxImage.h"

#include <cstring>

namespace plat::gfx {

namespace {

// Builds the value byte by byte, low byte first, so neither the alignment of p nor the byte order
// of the machine matters.
uint32_t Read16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
// The shift binds tighter than the or: bytes 01 02 03 04 give 0x0201 | 0x0403 << 16 = 0x04030201.
uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }
// Keeps the low 16 bits and drops the rest, which lets Write32 pass its value unmasked for the
// lower half.
void Write16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Write32(uint8_t* p, uint32_t v) {
  Write16(p, v);
  Write16(p + 2, v >> 16);
}

ImageLevel MakeLevel(uint32_t format, int32_t width, int32_t height) {
  ImageLevel level;
  level.width = width;
  level.height = height;
  level.pitch = LevelPitch(format, width);
  // LevelRows counts rows of blocks for compressed formats, so this is not simply pitch times
  // height. The product is taken in size_t, and the bytes start at zero.
  level.bytes.assign(static_cast<size_t>(level.pitch) * static_cast<size_t>(LevelRows(format, height)), 0);
  return level;
}

// Bytes a level of the format takes in a file: tightly packed rows.
uint64_t FileLevelBytes(uint32_t format, int32_t width, int32_t height, uint64_t* rowBytes) {
  // Edges are rounded up to whole 4x4 blocks: a 5x5 level with 8-byte blocks has 2 blocks a row
  // and 2 block rows, so rowBytes is 16 and the level takes 32 bytes.
  if (const int32_t block = BlockBytes(format)) {
    *rowBytes = static_cast<uint64_t>((width + 3) / 4) * static_cast<uint64_t>(block);
    return *rowBytes * static_cast<uint64_t>((height + 3) / 4);
  }
  *rowBytes = (static_cast<uint64_t>(width) * static_cast<uint64_t>(FormatBits(format)) + 7) / 8;
  // Rows end on a whole byte but are not padded further: 3 pixels of 24 bits take (72 + 7) / 8 = 9
  // bytes. The level's pitch can differ, so the two must not be mixed.
  return *rowBytes * static_cast<uint64_t>(height);
}

// --- DDS ----------------------------------------------------------------------

constexpr uint32_t kDdsMagic = FourCC('D', 'D', 'S', ' ');
constexpr uint32_t kDdsHeaderBytes = 124;
constexpr uint32_t kDdsPixelFormatBytes = 32;
constexpr uint32_t kDdsFlagCaps = 0x1, kDdsFlagHeight = 0x2, kDdsFlagWidth = 0x4, kDdsFlagPitch = 0x8,
                   kDdsFlagPixelFormat = 0x1000, kDdsFlagMipCount = 0x20000, kDdsFlagLinearSize = 0x80000;
constexpr uint32_t kDdsPfAlphaPixels = 0x1, kDdsPfAlpha = 0x2, kDdsPfFourCC = 0x4, kDdsPfRgb = 0x40,
                   kDdsPfLuminance = 0x20000;
constexpr uint32_t kDdsCapsComplex = 0x8, kDdsCapsTexture = 0x1000, kDdsCapsMipMap = 0x400000;
constexpr uint32_t kDdsCaps2Cube = 0x200, kDdsCaps2Volume = 0x200000;

// Bits per pixel and the channel masks. The fields follow the order of the header words at offsets
// 84 to 100, which the brace initialisation in DecodeDds relies on.
struct Masks {
  uint32_t bits, r, g, b, a;
};

// The device format of a DDS pixel format; 24-bit pixels are read as R8G8B8
// and widened afterwards.
uint32_t DdsFormat(uint32_t flags, uint32_t fourCC, const Masks& m) {
  // A four-character code takes precedence over the masks. The codes listed here are the device
  // format values themselves, so the field is returned unchanged, and EncodeDds can store the
  // format as the code.
  if (flags & kDdsPfFourCC) {
    switch (fourCC) {
      case kFormatDXT1:
      case kFormatDXT2:
      case kFormatDXT3:
      case kFormatDXT4:
      case kFormatDXT5:
      case kFormatR16F:
      case kFormatG16R16F:
      case kFormatR32F:
        return fourCC;
      default:
        return kFormatUnknown;
    }
  }
  // An alpha mask counts only when a flag declares alpha, so a leftover mask in a file without
  // alpha still matches the X or alpha-free formats.
  const uint32_t a = (flags & (kDdsPfAlphaPixels | kDdsPfAlpha)) ? m.a : 0;
  if (flags & kDdsPfRgb) {
    // The masks must match exactly because pixels are copied without reordering channels; a 32-bit
    // file with red and blue exchanged ends up as kFormatUnknown.
    if (m.bits == 32 && m.r == 0xFF0000 && m.g == 0xFF00 && m.b == 0xFF)
      return a == 0xFF000000u ? kFormatA8R8G8B8 : a == 0 ? kFormatX8R8G8B8 : kFormatUnknown;
    if (m.bits == 24 && m.r == 0xFF0000 && m.g == 0xFF00 && m.b == 0xFF && a == 0) return kFormatR8G8B8;
    if (m.bits == 16 && m.r == 0xF800 && m.g == 0x7E0 && m.b == 0x1F && a == 0) return kFormatR5G6B5;
    if (m.bits == 16 && m.r == 0x7C00 && m.g == 0x3E0 && m.b == 0x1F)
      return a == 0x8000 ? kFormatA1R5G5B5 : a == 0 ? kFormatX1R5G5B5 : kFormatUnknown;
    if (m.bits == 16 && m.r == 0xF00 && m.g == 0xF0 && m.b == 0xF && a == 0xF000) return kFormatA4R4G4B4;
    return kFormatUnknown;
  }
  // Luminance is described by the red mask alone; the green and blue masks are not looked at.
  if ((flags & kDdsPfLuminance) && m.bits == 8 && m.r == 0xFF && a == 0) return kFormatL8;
  if ((flags & kDdsPfAlpha) && m.bits == 8 && m.a == 0xFF) return kFormatA8;
  return kFormatUnknown;
}

// Three-byte pixels widened to X8R8G8B8.
void WidenLevel(ImageLevel* level) {
  // A second buffer is needed because pixels grow from three to four bytes, and the two levels
  // have pitches of their own.
  ImageLevel wide = MakeLevel(kFormatX8R8G8B8, level->width, level->height);
  for (int32_t y = 0; y < level->height; ++y) {
    const uint8_t* from = level->bytes.data() + static_cast<size_t>(y) * level->pitch;
    uint8_t* to = wide.bytes.data() + static_cast<size_t>(y) * wide.pitch;
    for (int32_t x = 0; x < level->width; ++x) {
      to[4 * x] = from[3 * x];
      to[4 * x + 1] = from[3 * x + 1];
      to[4 * x + 2] = from[3 * x + 2];
      // The unused fourth byte is set to 0xFF, so the pixel also reads as opaque where it is taken
      // as alpha.
      to[4 * x + 3] = 0xFF;
    }
  }
  *level = std::move(wide);
}

int32_t DecodeDds(const uint8_t* data, size_t size, Image* out) {
  // With 4 + 124 = 128 bytes present, the fixed header reads below stay in range, and size - at
  // cannot wrap when the level loop starts.
  if (size < 4 + kDdsHeaderBytes) return kInvalidData;
  // Header offsets below count from after the four signature bytes.
  const uint8_t* h = data + 4;
  if (Read32(h) != kDdsHeaderBytes || Read32(h + 72) != kDdsPixelFormatBytes) return kInvalidData;
  const uint32_t flags = Read32(h + 4);
  if ((flags & (kDdsFlagHeight | kDdsFlagWidth | kDdsFlagPixelFormat)) !=
      (kDdsFlagHeight | kDdsFlagWidth | kDdsFlagPixelFormat))
    return kInvalidData;
  const uint32_t height = Read32(h + 8), width = Read32(h + 12);
  // Compared while still unsigned, so a value such as 0xFFFFFFFF is refused here instead of
  // turning negative in the casts that follow.
  if (width == 0 || height == 0 || width > kMaxImageEdge || height > kMaxImageEdge) return kInvalidData;
  if (Read32(h + 108) & (kDdsCaps2Cube | kDdsCaps2Volume)) return kInvalidData;
  const uint32_t pfFlags = Read32(h + 76);
  const Masks masks{Read32(h + 84), Read32(h + 88), Read32(h + 92), Read32(h + 96), Read32(h + 100)};
  const uint32_t format = DdsFormat(pfFlags, Read32(h + 80), masks);
  if (format == kFormatUnknown) return kInvalidData;
  const int32_t full = FullChainLevels(static_cast<int32_t>(width), static_cast<int32_t>(height));
  // The count is capped at 64 before the signed cast: 0xFFFFFFFF becomes 64 and fails the
  // full-chain test below, where a plain cast would give -1. A missing flag or a stored zero both
  // mean one level.
  int32_t levels = (flags & kDdsFlagMipCount) ? static_cast<int32_t>(Read32(h + 24) > 64 ? 64 : Read32(h + 24)) : 1;
  if (levels == 0) levels = 1;
  if (levels > full) return kInvalidData;

  out->format = format;
  out->fileFormat = kImageFileDds;
  out->levels.clear();
  size_t at = 4 + kDdsHeaderBytes;
  for (int32_t i = 0; i < levels; ++i) {
    // Edges halve per level and stop at 1: an 8x2 image gives 8x2, 4x1, 2x1 and 1x1.
    const int32_t w = static_cast<int32_t>(width >> i) > 0 ? static_cast<int32_t>(width >> i) : 1;
    const int32_t hgt = static_cast<int32_t>(height >> i) > 0 ? static_cast<int32_t>(height >> i) : 1;
    uint64_t rowBytes = 0;
    const uint64_t bytes = FileLevelBytes(format, w, hgt, &rowBytes);
    // at grows only by sizes that passed this test, so it stays within size and the unsigned
    // subtraction does not wrap.
    if (bytes > size - at) return kInvalidData;
    ImageLevel level = MakeLevel(format, w, hgt);
    const int32_t rows = LevelRows(format, hgt);
    // Copied row by row because file rows are packed while the level's rows are pitch bytes apart.
    for (int32_t row = 0; row < rows; ++row)
      std::memcpy(level.bytes.data() + static_cast<size_t>(row) * level.pitch, data + at + row * rowBytes,
                  static_cast<size_t>(rowBytes));
    at += static_cast<size_t>(bytes);
    // Widening comes after at has moved on by the three-byte size, since the next level's position
    // depends on the file's layout and not on the widened one.
    if (format == kFormatR8G8B8) WidenLevel(&level);
    out->levels.push_back(std::move(level));
  }
  // Replaced only after the loop, which needs the three-byte format to size the file's rows.
  if (format == kFormatR8G8B8) out->format = kFormatX8R8G8B8;
  return kOk;
}

// --- BMP ------------------------------------------------------------------------

int32_t DecodeBmp(const uint8_t* data, size_t size, Image* out) {
  // 54 bytes are the 14-byte file header and the smallest accepted info header of 40 bytes.
  if (size < 54) return kInvalidData;
  const uint32_t offset = Read32(data + 10);
  const uint32_t infoSize = Read32(data + 14);
  const int32_t width = static_cast<int32_t>(Read32(data + 18));
  const int32_t rawHeight = static_cast<int32_t>(Read32(data + 22));
  const uint32_t planes = Read16(data + 26), bits = Read16(data + 28), compression = Read32(data + 30);
  if (infoSize < 40 || infoSize > size - 14 || planes != 1 || (bits != 24 && bits != 32) || compression != 0)
    return kInvalidData;
  // The range test comes before the sign is flipped, so the lowest 32-bit value, which has no
  // positive counterpart, does not reach the negation.
  if (width <= 0 || width > kMaxImageEdge || rawHeight == 0 || rawHeight < -kMaxImageEdge ||
      rawHeight > kMaxImageEdge)
    return kInvalidData;
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  // BMP rows are padded to four bytes: 3 pixels of 24 bits give (72 + 31) / 32 * 4 = 12, which is
  // 9 bytes of pixels and 3 of padding.
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  // offset > size must be tested before size - offset is formed, or the subtraction could wrap and
  // let a bad offset through.
  if (offset < 14 + infoSize || offset > size || stride * static_cast<uint64_t>(height) > size - offset)
    return kInvalidData;
  ImageLevel level = MakeLevel(kFormatX8R8G8B8, width, height);
  const int32_t step = static_cast<int32_t>(bits / 8);
  for (int32_t y = 0; y < height; ++y) {
    // Row 0 of a level is the top one. A positive height in the file means the bottom row is
    // stored first, so the rows are then taken from the end.
    const uint8_t* from = data + offset + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
    uint8_t* to = level.bytes.data() + static_cast<size_t>(y) * level.pitch;
    for (int32_t x = 0; x < width; ++x) {
      to[4 * x] = from[step * x];
      to[4 * x + 1] = from[step * x + 1];
      to[4 * x + 2] = from[step * x + 2];
      // The fourth byte of a 32-bit file is ignored, which makes both depths come out as the same
      // opaque X8R8G8B8.
      to[4 * x + 3] = 0xFF;
    }
  }
  out->format = kFormatX8R8G8B8;
  out->fileFormat = kImageFileBmp;
  out->levels.clear();
  out->levels.push_back(std::move(level));
  return kOk;
}

// --- TGA ------------------------------------------------------------------------

int32_t DecodeTga(const uint8_t* data, size_t size, Image* out) {
  if (size < 18) return kInvalidData;
  const uint32_t idLength = data[0], colorMapType = data[1], type = data[2];
  const int32_t width = static_cast<int32_t>(Read16(data + 12)), height = static_cast<int32_t>(Read16(data + 14));
  const uint32_t bits = data[16], descriptor = data[17];
  if (colorMapType != 0 || width == 0 || height == 0) return kInvalidData;
  uint32_t format;
  // Types 2 and 3 are the uncompressed true-colour and grey kinds; other types and depths,
  // run-length coded ones among them, fall through to the error.
  if (type == 2 && bits == 24)
    format = kFormatX8R8G8B8;
  else if (type == 2 && bits == 32)
    format = kFormatA8R8G8B8;
  else if (type == 3 && bits == 8)
    format = kFormatL8;
  else
    return kInvalidData;
  const uint64_t step = bits / 8;
  // An identification field of idLength bytes sits between the header and the pixels: a length of
  // 10 puts the first pixel at byte 28.
  const uint64_t start = 18 + uint64_t{idLength};
  if (start > size || step * static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > size - start)
    return kInvalidData;
  // Bit 0x20 says the top row is stored first and bit 0x10 that rows run from right to left. Both
  // are undone in the loop, so the level always runs top down and left to right.
  const bool topDown = (descriptor & 0x20) != 0, rightToLeft = (descriptor & 0x10) != 0;
  ImageLevel level = MakeLevel(format, width, height);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = data + start + static_cast<size_t>(topDown ? y : height - 1 - y) * step * width;
    uint8_t* to = level.bytes.data() + static_cast<size_t>(y) * level.pitch;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* from = row + static_cast<size_t>(rightToLeft ? width - 1 - x : x) * step;
      if (format == kFormatL8) {
        to[x] = from[0];
      } else {
        to[4 * x] = from[0];
        to[4 * x + 1] = from[1];
        to[4 * x + 2] = from[2];
        // 24-bit pixels have no fourth byte to read, so they get 0xFF; 32-bit pixels keep their
        // stored alpha.
        to[4 * x + 3] = bits == 32 ? from[3] : 0xFF;
      }
    }
  }
  out->format = format;
  out->fileFormat = kImageFileTga;
  out->levels.clear();
  out->levels.push_back(std::move(level));
  return kOk;
}

}  // namespace

int32_t DecodeImage(const void* data, size_t size, Image* out) {
  if (!data || !out) return kInvalidData;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // TGA has no leading signature, so it is tried last. The two tests above it take no usable TGA
  // away: DecodeTga wants a zero second byte, while these signatures have a letter there.
  if (size >= 4 && Read32(bytes) == kDdsMagic) return DecodeDds(bytes, size, out);
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return DecodeBmp(bytes, size, out);
  return DecodeTga(bytes, size, out);
}

bool GenerateMipLevels(Image* image, int32_t levels) {
  const int32_t bytes = FormatBits(image->format) / 8;
  // Averaging works on whole bytes, so 16-bit packed colours are refused. Compression is tested
  // separately because DXT5, for one, spends 16 bytes on 16 pixels and could pass as one byte per
  // pixel.
  if ((bytes != 1 && bytes != 4) || IsBlockCompressed(image->format) || image->levels.empty()) return false;
  const int32_t full = FullChainLevels(image->levels[0].width, image->levels[0].height);
  // A request at or below the present count adds nothing and still returns true.
  if (levels > full) levels = full;
  while (static_cast<int32_t>(image->levels.size()) < levels) {
    // This reference points into the vector that push_back below may reallocate, so it is taken
    // afresh on every pass and not used after the push.
    const ImageLevel& from = image->levels.back();
    ImageLevel next = MakeLevel(image->format, from.width > 1 ? from.width / 2 : 1, from.height > 1 ? from.height / 2 : 1);
    for (int32_t y = 0; y < next.height; ++y) {
      const int32_t y0 = 2 * y < from.height ? 2 * y : from.height - 1;
      // An edge of 1 has no second row or column, so the first is counted twice. With an odd edge
      // the last one is left out: 5 columns become 2, made from columns 0 to 3.
      const int32_t y1 = 2 * y + 1 < from.height ? 2 * y + 1 : y0;
      for (int32_t x = 0; x < next.width; ++x) {
        const int32_t x0 = 2 * x < from.width ? 2 * x : from.width - 1;
        const int32_t x1 = 2 * x + 1 < from.width ? 2 * x + 1 : x0;
        for (int32_t c = 0; c < bytes; ++c) {
          auto at = [&](int32_t px, int32_t py) {
            return static_cast<uint32_t>(from.bytes[static_cast<size_t>(py) * from.pitch + px * bytes + c]);
          };
          // Adding 2 rounds to nearest: 10, 11, 11 and 11 sum to 43, and 45 / 4 gives 11 where 43
          // / 4 would give 10.
          next.bytes[static_cast<size_t>(y) * next.pitch + x * bytes + c] =
              static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
        }
      }
    }
    image->levels.push_back(std::move(next));
  }
  return true;
}

// Levels must come largest first, as the header is filled from levels[0]. The format argument
// decides the layout; the format stored in the views is not consulted. A refusal leaves out
// untouched.
bool EncodeDds(uint32_t format, const std::vector<SurfaceView>& levels, std::vector<uint8_t>* out) {
  if (levels.empty()) return false;
  uint32_t pfFlags = 0, fourCC = 0;
  Masks m{0, 0, 0, 0, 0};
  switch (format) {
    case kFormatDXT1:
    case kFormatDXT2:
    case kFormatDXT3:
    case kFormatDXT4:
    case kFormatDXT5:
    case kFormatR16F:
    case kFormatG16R16F:
    case kFormatR32F:
      pfFlags = kDdsPfFourCC;
      fourCC = format;
      break;
    case kFormatA8R8G8B8:
      pfFlags = kDdsPfRgb | kDdsPfAlphaPixels;
      m = {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
      break;
    case kFormatX8R8G8B8:
      pfFlags = kDdsPfRgb;
      m = {32, 0xFF0000, 0xFF00, 0xFF, 0};
      break;
    case kFormatR8G8B8:
      // Written with three bytes per pixel, so DecodeDds brings such a file back as X8R8G8B8.
      pfFlags = kDdsPfRgb;
      m = {24, 0xFF0000, 0xFF00, 0xFF, 0};
      break;
    case kFormatR5G6B5:
      pfFlags = kDdsPfRgb;
      m = {16, 0xF800, 0x7E0, 0x1F, 0};
      break;
    case kFormatX1R5G5B5:
      pfFlags = kDdsPfRgb;
      m = {16, 0x7C00, 0x3E0, 0x1F, 0};
      break;
    case kFormatA1R5G5B5:
      pfFlags = kDdsPfRgb | kDdsPfAlphaPixels;
      m = {16, 0x7C00, 0x3E0, 0x1F, 0x8000};
      break;
    case kFormatA4R4G4B4:
      pfFlags = kDdsPfRgb | kDdsPfAlphaPixels;
      m = {16, 0xF00, 0xF0, 0xF, 0xF000};
      break;
    case kFormatL8:
      pfFlags = kDdsPfLuminance;
      m = {8, 0xFF, 0, 0, 0};
      break;
    case kFormatA8:
      pfFlags = kDdsPfAlpha;
      m = {8, 0, 0, 0, 0xFF};
      break;
    default:
      return false;
  }
  const SurfaceView& top = levels[0];
  uint64_t topRow = 0;
  const uint64_t topBytes = FileLevelBytes(format, top.width, top.height, &topRow);
  // Header fields that are not written below stay zero through this fill.
  out->assign(4 + kDdsHeaderBytes, 0);
  uint8_t* h = out->data() + 4;
  Write32(out->data(), kDdsMagic);
  Write32(h, kDdsHeaderBytes);
  const bool compressed = IsBlockCompressed(format);
  Write32(h + 4, kDdsFlagCaps | kDdsFlagHeight | kDdsFlagWidth | kDdsFlagPixelFormat |
                     (compressed ? kDdsFlagLinearSize : kDdsFlagPitch) | (levels.size() > 1 ? kDdsFlagMipCount : 0));
  Write32(h + 8, static_cast<uint32_t>(top.height));
  Write32(h + 12, static_cast<uint32_t>(top.width));
  // This field has two meanings, told apart by the flag chosen above: a 16x16 level with 8-byte
  // blocks stores its whole size, 128, while one of 32-bit pixels stores one row, 64.
  Write32(h + 16, static_cast<uint32_t>(compressed ? topBytes : topRow));
  Write32(h + 24, static_cast<uint32_t>(levels.size()));
  Write32(h + 72, kDdsPixelFormatBytes);
  Write32(h + 76, pfFlags);
  Write32(h + 80, fourCC);
  Write32(h + 84, m.bits);
  Write32(h + 88, m.r);
  Write32(h + 92, m.g);
  Write32(h + 96, m.b);
  Write32(h + 100, m.a);
  Write32(h + 104, kDdsCapsTexture | (levels.size() > 1 ? kDdsCapsComplex | kDdsCapsMipMap : 0));
  // The header must be complete by now: appending can reallocate out, after which h no longer
  // points into it. Rows go out without pitch padding, as DecodeDds expects them.
  for (const SurfaceView& level : levels) {
    uint64_t rowBytes = 0;
    FileLevelBytes(format, level.width, level.height, &rowBytes);
    const int32_t rows = LevelRows(format, level.height);
    for (int32_t row = 0; row < rows; ++row) {
      const uint8_t* from = level.bits + static_cast<ptrdiff_t>(row) * level.pitch;
      out->insert(out->end(), from, from + rowBytes);
    }
  }
  return true;
}

bool EncodeBmp(const SurfaceView& view, std::vector<uint8_t>* out) {
  int32_t step;
  switch (view.format) {
    case kFormatR8G8B8:
      step = 3;
      break;
    case kFormatX8R8G8B8:
    case kFormatA8R8G8B8:
      step = 4;
      break;
    default:
      return false;
  }
  if (view.width <= 0 || view.height <= 0) return false;
  // Rounds three bytes per pixel up to a multiple of four: width 5 gives (15 + 3) & ~3 = 16. The
  // fill with zeros above the copy supplies the padding byte.
  const uint32_t stride = (static_cast<uint32_t>(view.width) * 3 + 3) & ~3u;
  const uint32_t pixels = stride * static_cast<uint32_t>(view.height);
  out->assign(54 + static_cast<size_t>(pixels), 0);
  uint8_t* p = out->data();
  p[0] = 'B';
  p[1] = 'M';
  Write32(p + 2, 54 + pixels);
  Write32(p + 10, 54);
  Write32(p + 14, 40);
  Write32(p + 18, static_cast<uint32_t>(view.width));
  Write32(p + 22, static_cast<uint32_t>(view.height));
  Write16(p + 26, 1);
  Write16(p + 28, 24);
  Write32(p + 34, pixels);
  Write32(p + 38, 2835);  // 72 dots per inch
  Write32(p + 42, 2835);
  for (int32_t y = 0; y < view.height; ++y) {
    // A positive height in the header means bottom-up, so the first row written is the view's
    // last.
    const uint8_t* from = view.bits + static_cast<ptrdiff_t>(view.height - 1 - y) * view.pitch;
    uint8_t* to = p + 54 + static_cast<size_t>(y) * stride;
    // Copying three bytes of every step drops the X or alpha byte of four-byte pixels.
    for (int32_t x = 0; x < view.width; ++x) std::memcpy(to + 3 * x, from + step * x, 3);
  }
  return true;
}

}  // namespace plat::gfx
