/*
 * Answers size and kind questions about formats, mip chains and primitives by plain arithmetic,
 * with no state. The two size tables, FormatBits and BlockBytes, cover separate sets of formats,
 * and the pitch and row functions use BlockBytes to choose between counting blocks and counting
 * pixels.
 */
#include "platform/Graphics/GfxTypes.h"

namespace plat::gfx {

// Zero means no size per pixel: block-compressed formats land there as well as unknown ones.
int32_t FormatBits(uint32_t format) {
  switch (format) {
    case kFormatA8:
    case kFormatL8:
      return 8;
    case kFormatR5G6B5:
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
    case kFormatA4R4G4B4:
    case kFormatD16Lockable:
    case kFormatD15S1:
    case kFormatD16:
    case kFormatR16F:
    case kFormatIndex16:
      return 16;
    case kFormatR8G8B8:
      return 24;
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
    case kFormatD32:
    case kFormatD24S8:
    case kFormatD24X8:
    case kFormatD24X4S4:
    case kFormatG16R16F:
    case kFormatR32F:
    case kFormatIndex32:
      return 32;
    default:
      return 0;
  }
}

int32_t BlockBytes(uint32_t format) {
  switch (format) {
    case kFormatDXT1:
      return 8;
    case kFormatDXT2:
    case kFormatDXT3:
    case kFormatDXT4:
    case kFormatDXT5:
      return 16;
    default:
      return 0;
  }
}

bool IsBlockCompressed(uint32_t format) { return BlockBytes(format) != 0; }

bool IsDepthFormat(uint32_t format) {
  switch (format) {
    case kFormatD16Lockable:
    case kFormatD32:
    case kFormatD15S1:
    case kFormatD24S8:
    case kFormatD24X8:
    case kFormatD24X4S4:
    case kFormatD16:
      return true;
    default:
      return false;
  }
}

bool HasStencil(uint32_t format) {
  return format == kFormatD24S8 || format == kFormatD24X4S4 || format == kFormatD15S1;
}

int32_t LevelPitch(uint32_t format, int32_t width) {
  // Blocks are four pixels wide and a started block counts whole: a DXT1 level 10 wide has 3
  // blocks, so 24 bytes. At least one block is counted.
  if (const int32_t block = BlockBytes(format)) return ((width + 3) / 4 > 0 ? (width + 3) / 4 : 1) * block;
  // Computed in 64 bits so that width times bits cannot overflow. Five R8G8B8 pixels take 15
  // bytes, and the next line rounds the row up to 16, a multiple of four.
  const int64_t bytes = (static_cast<int64_t>(width) * FormatBits(format) + 7) / 8;
  return static_cast<int32_t>((bytes + 3) & ~int64_t{3});
}

int32_t LevelRows(uint32_t format, int32_t height) {
  // For compressed formats a row is a row of blocks: a height of 5 gives 2.
  if (IsBlockCompressed(format)) return (height + 3) / 4 > 0 ? (height + 3) / 4 : 1;
  return height;
}

int32_t FullChainLevels(int32_t width, int32_t height) {
  int32_t levels = 1;
  // Halves the larger side until it is 1: 256 by 64 takes eight halvings, so nine levels with the
  // full-size one.
  for (int32_t size = width > height ? width : height; size > 1; size >>= 1) ++levels;
  return levels;
}

// "count" is in primitives. Lists need all their vertices for each primitive, while strips and
// fans share them: four triangles take 12 vertices as a list and 6 as a strip. Unknown types give
// 0.
int64_t PrimitiveVertexCount(uint32_t type, int64_t count) {
  switch (type) {
    case kPrimitivePointList:
      return count;
    case kPrimitiveLineList:
      return count * 2;
    case kPrimitiveLineStrip:
      return count + 1;
    case kPrimitiveTriangleList:
      return count * 3;
    case kPrimitiveTriangleStrip:
    case kPrimitiveTriangleFan:
      return count + 2;
    default:
      return 0;
  }
}

}  // namespace plat::gfx
