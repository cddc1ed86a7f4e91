// Pixel routines over surface records: a clipped copy that converts between
// the engine's pixel formats, alpha-blended copies (plain, tinted, scaled), a
// blend of an 8-bit coverage image in one colour, two row copiers, and the
// conversions between an engine colour (0xAABBGGRR) and one pixel value.
// Plain loops on the calling thread: no locks, no allocation.
//
// Pixels in memory, bytes in address order: 1, 2, 6, 13 little-endian 16-bit
// words; 3 blue, green, red; 4 and 5 blue, green, red, then an unused byte or
// alpha; 20 red, green, blue; 22 red, green, blue, alpha; 21 alpha; 7-11
// 4x4 blocks of 8 (DXT1) or 16 bytes.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"
#include "render/Device/RERenderTarget.h"

// Rows of bytes for the row copiers.
struct TRERowCopy {
  const uint8_t* source = nullptr;
  int32_t sourceStep = 0;
  uint8_t* destination = nullptr;
  int32_t destinationStep = 0;
  int32_t rowBytes = 0;  // pixels for CopyRowsColorKeyed
  int32_t rows = 0;
};

// Copies a width x height region from (sourceX, sourceY) to (destinationX,
// destinationY), cut to both surfaces, converting the pixels. 0, or -2 when
// nothing overlaps or the pair of formats is not converted (nothing written).
HRESULT CopySurface(const TRESurfaceRecord& source, int32_t height, const TRESurfaceRecord& destination,
                    int32_t destinationX, int32_t destinationY, int32_t sourceX, int32_t sourceY, int32_t width);
// The whole source to (0, 0).
HRESULT CopyWholeSurface(const TRESurfaceRecord& source, const TRESurfaceRecord& destination);

// Alpha-blends A8R8G8B8 (format 5) pixels into format 5, clipped as a copy:
// each colour channel (s * a + d * (255 - a)) >> 8, alpha the larger of the
// two. -2 for other formats or no overlap.
HRESULT BlendSurface(const TRESurfaceRecord& source, const TRESurfaceRecord& destination, int32_t destinationX,
                     int32_t destinationY, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height);
// The source region scaled to the destination region by nearest pixel,
// pixels of alpha 0 skipped, the others blended as BlendSurface; format 5
// into 5 only.
HRESULT BlendScaledSurface(const TRESurfaceRecord& source, const TRESurfaceRecord& destination,
                           int32_t destinationX, int32_t destinationY, int32_t destinationWidth,
                           int32_t destinationHeight, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                           int32_t sourceHeight);
// BlendSurface over rows of 32-bit pixels, each source colour channel first
// multiplied by the tint's channel (engine colour) and divided by 256.
void BlendTintedRows(const uint8_t* source, int32_t sourceStep, uint8_t* destination, int32_t destinationStep,
                     int32_t width, int32_t rows, uint32_t tint);
// Draws the colour (engine colour) through rows of 8-bit coverage into rows
// of 32-bit pixels: alpha the larger of itself and the coverage d, each
// colour channel d * c / 255 + dst * (255 - d) / 255.
void BlendCoverageRows(uint32_t colour, const uint8_t* coverage, int32_t coverageStep, uint8_t* destination,
                       int32_t destinationStep, int32_t rows, int32_t width);
void CopyRows(const TRERowCopy& copy);
// 16-bit pixels; destination pixels stay where the source pixel is the key.
void CopyRowsColorKeyed(const TRERowCopy& copy, uint16_t key);

// The raw pixel at (x, y) as a 16-, 24- (little-endian) or 32-bit value by the
// format's bits per pixel; false for other sizes. The point must lie inside.
bool ReadPixelValue(const TRESurfaceRecord& surface, int32_t x, int32_t y, uint32_t* value);

// An engine colour as a pixel value of the format, and back. 0, or -2 for a
// format they do not take.
HRESULT ColorToPixel(uint32_t colour, uint32_t* value, int32_t format);
HRESULT PixelToColor(uint32_t value, uint32_t* colour, int32_t format);
