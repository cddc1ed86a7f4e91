// The graphics extension library the render engine calls beside the device
// (its D3DX 9 programming model), headless: textures made to measure, read
// from image files in memory, converted between formats and written to files;
// a stand-in shader compiler; four matrix routines.
//
// Pixel conversion between formats is the render engine's: the render layer
// installs its conversion routine at start-up (the platform layer never calls
// up into it otherwise). Without it, and for any conversion into or out of a
// block-compressed format, a conversion fails.
#pragma once
#include <cstdint>

#include "platform/Graphics/GfxDevice.h"
#include "platform/Graphics/GfxImage.h"

namespace plat::gfx {

// Copies the source rows into the destination's format: 0, or negative when
// the pair of formats is not converted. Both views have the same size.
using SurfaceConvertFn = int32_t (*)(const SurfaceView& source, const SurfaceView& destination);
void SetSurfaceConvertHook(SurfaceConvertFn convert);  // null removes it
SurfaceConvertFn GetSurfaceConvertHook();

namespace ext {

constexpr uint32_t kDefault = 0xFFFFFFFFu;
constexpr uint32_t kDefaultNonPow2 = 0xFFFFFFFEu;
constexpr uint32_t kFromFile = 0xFFFFFFFDu;

struct ImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
  uint32_t mipLevels = 0;
  uint32_t format = kFormatUnknown;
  uint32_t resourceType = kResourceTexture;
  uint32_t imageFileFormat = kImageFileBmp;
};

// A texture of the size and levels asked (0 or kDefault: a full chain; a size
// of 0 or kDefault: 256) in a format the device takes; kInvalidCall otherwise.
int32_t CreateTexture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                      uint32_t format, uint32_t pool, Texture** out);

// A texture from a DDS, BMP or TGA file in memory. Width and height must be
// the file's (0, kDefault and kDefaultNonPow2 take it); levels 0 or kDefault
// make a full chain where levels can be made (box-filtered from 8- and 32-bit
// pixels; other formats keep the file's levels), kFromFile keeps the file's;
// format kFormatUnknown keeps the file's, another is converted into. Filters
// are not used; a colour key is not supported (kInvalidCall). kInvalidData for
// a file that cannot be read.
int32_t CreateTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t width,
                                        uint32_t height, uint32_t mipLevels, uint32_t usage, uint32_t format,
                                        uint32_t pool, uint32_t filter, uint32_t mipFilter, uint32_t colorKey,
                                        ImageInfo* info, void* palette, Texture** out);

// Copies a rectangle (null: all) of one surface into one of the same size in
// another, converting the format; pixels equal to a non-zero colour key
// (A8R8G8B8, opaque where the source has no alpha) become transparent black.
// Palettes are not supported. kFail when the formats are not converted.
int32_t LoadSurfaceFromSurface(Surface* destination, const void* destinationPalette, const Rect* destinationRect,
                               Surface* source, const void* sourcePalette, const Rect* sourceRect, uint32_t filter,
                               uint32_t colorKey);

// Writes a plain texture (DDS: every level; BMP: level 0) or a surface
// (a rectangle of it, null for all) as a file, replacing the file whole.
int32_t SaveTextureToFile(const char* path, uint32_t fileFormat, BaseTexture* texture, const void* palette);
int32_t SaveSurfaceToFile(const char* path, uint32_t fileFormat, Surface* surface, const void* palette,
                          const Rect* rect);

// --- Shader compiler -------------------------------------------------------------

struct Macro {
  const char* name;
  const char* definition;
};

constexpr uint32_t kIncludeLocal = 0;
constexpr uint32_t kIncludeSystem = 1;
constexpr uint32_t kShaderPackMatrixRowMajor = 8;

// Where the compiler finds the files named by #include.
class Include {
 public:
  virtual ~Include() = default;
  virtual int32_t Open(uint32_t type, const char* name, const void* parent, const void** data, uint32_t* bytes) = 0;
  virtual int32_t Close(const void* data) = 0;
};

// The stand-in compiler. It reads the source and every #include (through
// `include`; none without one), takes "#error text" as an error and
// "#warning text" as a warning, and needs the entry point as a function name
// followed by "(". On success the byte code is the profile's version token,
// a comment holding a hash of the source, the included text, the defines and
// the flags, comments tagged "VTSR" carrying the source as the executors read
// it (GfxShaderSource.h), and the end token. Messages are lines
// "name(line): error: text" or "...: warning: text"; with messages present
// `messages` receives them (warnings leave the compile successful). kFail on
// an error. Profiles: vs_1_1, vs_2_0, vs_2_a, vs_3_0, ps_2_0, ps_2_a, ps_2_b,
// ps_3_0.
int32_t CompileShader(const char* source, uint32_t length, const Macro* defines, Include* include,
                      const char* entryPoint, const char* profile, uint32_t flags, Blob** code, Blob** messages,
                      void** constants);

int32_t CreateBuffer(uint32_t size, Blob** out);

// --- Maths (row vectors: v * M) ----------------------------------------------------

Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b);  // a then b
Matrix* MatrixTranspose(Matrix* out, const Matrix* m);
Vector4* Vec3Transform(Vector4* out, const Vector3* v, const Matrix* m);  // (v, 1) * m
Vector4* Vec4Transform(Vector4* out, const Vector4* v, const Matrix* m);

}  // namespace ext
}  // namespace plat::gfx
