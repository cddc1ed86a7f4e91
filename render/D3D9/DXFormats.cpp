/*
 * Translates engine codes into device constants with two constant tables, a shift, switches and
 * bit tests, and keeps no state between calls. A code without a match gives a neutral value such
 * as unknown, unused or -1, so callers check the result. The surface conversion at the end runs
 * the pixel table backwards and hands the engine's copy routine a record for each view.
 */
#include "render/D3D9/DXFormats.h"

#include "platform/Graphics/GfxTypes.h"
#include "render/Surface/REPixels.h"

using namespace plat::gfx;

namespace {

struct FormatPair {
  int32_t code;
  uint32_t format;
};

// Codes 12 and 19 to 22 have no entry, so the table is searched by value and not indexed. Each
// format appears once, which keeps the reverse search unambiguous.
constexpr FormatPair kFormats[] = {
    {1, kFormatR5G6B5},    {2, kFormatX1R5G5B5}, {3, kFormatR8G8B8},  {4, kFormatX8R8G8B8},
    {5, kFormatA8R8G8B8},  {6, kFormatA1R5G5B5}, {7, kFormatDXT1},    {8, kFormatDXT2},
    {9, kFormatDXT3},      {10, kFormatDXT4},    {11, kFormatDXT5},   {13, kFormatA4R4G4B4},
    {14, kFormatD16},      {15, kFormatD32},     {16, kFormatD24S8},  {17, kFormatR16F},
    {18, kFormatR32F},     {23, kFormatG16R16F}, {24, kFormatL8},
};

// Order matters: the entry at index n belongs to code n + 1, so code 2 gives D24S8.
constexpr uint32_t kDepthFormats[] = {kFormatD32,    kFormatD24S8,       kFormatD24X8, kFormatD24X4S4,
                                      kFormatD16,    kFormatD16Lockable, kFormatD15S1};

}  // namespace

uint32_t DeviceFormatOfCode(int32_t code) {
  for (const FormatPair& pair : kFormats)
    if (pair.code == code) return pair.format;
  return kFormatUnknown;
}

int32_t CodeOfDeviceFormat(uint32_t format) {
  // The float formats have no way back.
  if (format == kFormatUnknown || format == kFormatR32F || format == kFormatG16R16F) return -1;
  for (const FormatPair& pair : kFormats)
    if (pair.format == format) return pair.code;
  return -1;
}

uint32_t DeviceDepthFormatOfCode(int32_t code) {
  // The upper bound must match the table's length, as it guards the index.
  return code >= 1 && code <= 7 ? kDepthFormats[code - 1] : kFormatUnknown;
}

uint32_t DeviceMultiSampleOfCode(int32_t code) { return code >= 1 && code <= 3 ? 2u << (code - 1) : kMultiSampleNone; }

uint32_t DevicePrimitiveOfType(int32_t type) {
  switch (type) {
    case 0: return plat::gfx::kPrimitiveTriangleList;
    case 1: return plat::gfx::kPrimitiveTriangleStrip;
    case 2: return plat::gfx::kPrimitiveTriangleFan;
    case 3: return plat::gfx::kPrimitiveLineList;
    case 4: return plat::gfx::kPrimitiveLineStrip;
    default: return 0;
  }
}

uint8_t DeclarationTypeOfElement(uint32_t code) {
  // Bits 24-25 hold the component count less one, bits 26-29 the storage kind and bits 16-23 the
  // usage. For 0x02010000 that is 3 components of kind 0 with usage 0x01: three floats used as a
  // position.
  const uint32_t components = ((code >> 24) & 3) + 1;
  switch ((code >> 26) & 0xF) {
    // Relies on the float types for one to four components being consecutive values.
    case 0: return static_cast<uint8_t>(kDeclFloat1 + (components - 1));
    case 1:
    case 3: return components == 4 ? kDeclColor : kDeclUnused;
    case 2: return components == 4 ? kDeclUByte4 : kDeclUnused;
    default: return kDeclUnused;
  }
}

uint8_t DeclarationUsageOfElement(uint32_t code) {
  switch ((code >> 16) & 0xFF) {
    case 0x01: return kUsagePosition;
    case 0x04: return kUsageNormal;
    case 0x05:
    case 0x1B: return kUsageTexCoord;
    case 0x06: return kUsageColor;
    case 0x07:
    case 0x09: return kUsageTangent;
    case 0x08: return kUsageBinormal;
    case 0x0A: return kUsageBlendWeight;
    case 0x0B: return kUsageBlendIndices;
    default: return kUsageSample;
  }
}

TDXBufferPlacement BufferPlacementOfFlags(int32_t flags) {
  // Bit 0 is tested first, so flags of 3 give a managed buffer. Direct3D 9 does not allow dynamic
  // usage in the managed pool.
  if (flags & 1) return {kPoolManaged, kUsageSoftwareProcessing};
  if (flags & 2) return {kPoolDefault, kUsageDynamic | kUsageWriteOnly};
  return {kPoolDefault, kUsageWriteOnly};
}

int32_t ConvertSurfaceView(const SurfaceView& source, const SurfaceView& destination) {
  const int32_t from = CodeOfDeviceFormat(source.format), to = CodeOfDeviceFormat(destination.format);
  // Both formats need an engine code before any pixel is touched; otherwise the result is -2.
  if (from < 0 || to < 0) return -2;
  const TRESurfaceRecord in{source.width, source.height, from, source.bits, source.pitch};
  const TRESurfaceRecord out{destination.width, destination.height, to, destination.bits, destination.pitch};
  return CopyWholeSurface(in, out);
}
