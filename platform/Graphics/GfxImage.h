// Image files in memory for the extension library: DDS (block-compressed
// levels kept as they are), BMP (24 and 32 bits, uncompressed) and TGA
// (uncompressed true colour and grey) read into levels of a device format, and
// DDS and BMP written back. Every size and offset of a header is checked
// against the bytes given before anything is read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Graphics/GfxTypes.h"

namespace plat::gfx {

enum ImageFileFormat : uint32_t {
  kImageFileBmp = 0,
  kImageFileTga = 2,
  kImageFileDds = 4,
};

// The largest edge an image file may declare.
constexpr int32_t kMaxImageEdge = 16384;

// One level: rows of LevelPitch(format, width) bytes (block rows for the
// compressed formats).
struct ImageLevel {
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  std::vector<uint8_t> bytes;

  SurfaceView View(uint32_t format) { return {width, height, format, pitch, bytes.data()}; }
};

struct Image {
  uint32_t format = kFormatUnknown;
  uint32_t fileFormat = kImageFileBmp;
  std::vector<ImageLevel> levels;
};

// Reads a DDS, BMP or TGA file (told apart by the DDS and BMP signatures;
// anything else must be a valid TGA header). 24-bit pixels become X8R8G8B8.
// kOk, or kInvalidData for anything malformed, truncated or not supported
// (cube and volume maps, palettes, run-length coding).
int32_t DecodeImage(const void* data, size_t size, Image* out);

// Adds box-filtered levels below the last one until there are `levels` (at
// most a full chain); only for 8- and 32-bit formats. False, nothing added,
// for other formats.
bool GenerateMipLevels(Image* image, int32_t levels);

// A DDS file of the levels as they are (plain textures only).
bool EncodeDds(uint32_t format, const std::vector<SurfaceView>& levels, std::vector<uint8_t>* out);
// A bottom-up 24-bit BMP file of an R8G8B8, X8R8G8B8 or A8R8G8B8 view.
bool EncodeBmp(const SurfaceView& view, std::vector<uint8_t>* out);

}  // namespace plat::gfx
