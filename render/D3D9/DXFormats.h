// Translation between the render engine's codes and the graphics device's:
// pixel formats both ways, depth formats, primitive types, vertex element
// codes to declaration types and usages, and buffer usage flags to the pool
// and usage a buffer is created with. Also the conversion routine the render
// engine installs into the device's extension library, so that its format
// conversions run through the engine's own pixel routines.
#pragma once
#include <cstdint>

namespace plat::gfx {
struct SurfaceView;
}

// The device format of an engine pixel format code; unknown (0) for codes
// without one.
uint32_t DeviceFormatOfCode(int32_t code);
// The engine code of a device format; -1 for formats without one, and for
// R32F and G16R16F although codes 18 and 23 map to them.
int32_t CodeOfDeviceFormat(uint32_t format);
// The device format of an engine depth format code (1-7); unknown otherwise.
uint32_t DeviceDepthFormatOfCode(int32_t code);
// The device's multisample type of an engine multisample code: 2, 4 and 8
// samples for codes 1, 2 and 3; none otherwise.
uint32_t DeviceMultiSampleOfCode(int32_t code);
// The device primitive type of an engine one (0 list, 1 strip, 2 fan of
// triangles, 3 list, 4 strip of lines); 0 (unknown) for any other.
uint32_t DevicePrimitiveOfType(int32_t type);
// Declaration type and usage of a vertex element code.
uint8_t DeclarationTypeOfElement(uint32_t code);
uint8_t DeclarationUsageOfElement(uint32_t code);

// Pool and usage a vertex or index buffer is created with for its engine
// usage flags: managed (bit 0) keeps it across resets; dynamic (bit 1,
// without bit 0) is rewritten often.
struct TDXBufferPlacement {
  uint32_t pool;
  uint32_t usage;
};
TDXBufferPlacement BufferPlacementOfFlags(int32_t flags);

// The extension library's conversion: both views mapped to engine codes and
// copied with CopySurface. Negative when a format has no code or the pair is
// not converted.
int32_t ConvertSurfaceView(const plat::gfx::SurfaceView& source, const plat::gfx::SurfaceView& destination);
