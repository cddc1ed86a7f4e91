/*
 * Builds textures from image data, copies between surfaces, saves surfaces and textures to files,
 * and does matrix and vector arithmetic. Pixel work is reduced to plain views of memory, which
 * meet in one conversion routine: it copies equal formats itself and passes differing ones to a
 * process-wide hook, failing when none is set. Loading decodes, completes the mip chain, then
 * converts level by level into a new texture. Saving encodes the whole file in memory first and
 * only then replaces the target on disk. The hook pointer is the state these functions share.
 */
#include "platform/Graphics/GfxExtensions.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/Graphics/GfxExecutor.h"

namespace plat::gfx {

namespace {

// Atomic, so the hook can be replaced while another thread converts. Null means that differing
// formats can't be converted.
std::atomic<SurfaceConvertFn> g_convert{nullptr};

// The view of a rectangle of a surface; false when the rectangle is not inside
// it or, for block-compressed formats, not on block edges.
bool RectView(Surface* surface, const Rect* rect, SurfaceView* out) {
  const Rect area = rect ? *rect : Rect{0, 0, surface->Width(), surface->Height()};
  if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom ||
      area.right > surface->Width() || area.bottom > surface->Height())
    return false;
  const uint32_t format = surface->Format();
  size_t offset;
  // In block formats one pitch covers four pixel rows, so both coordinates are divided by 4. With
  // 16-byte blocks, left 8 and top 4 lie one pitch plus 32 bytes into the surface.
  if (const int32_t block = BlockBytes(format)) {
    if (area.left % 4 != 0 || area.top % 4 != 0) return false;
    offset = static_cast<size_t>(area.top / 4) * surface->Pitch() + static_cast<size_t>(area.left / 4) * block;
  } else {
    offset = static_cast<size_t>(area.top) * surface->Pitch() + static_cast<size_t>(area.left) * (FormatBits(format) / 8);
  }
  // Must come before the view is used, so that an executor holding its own copy brings this memory
  // up to date and treats it as newer afterwards.
  surface->TouchMemory();
  *out = {area.Width(), area.Height(), format, surface->Pitch(), surface->Bits() + offset};
  return true;
}

// A pixel as A8R8G8B8 for the colour key; false for formats it is not read in.
bool ReadColor(const uint8_t* p, uint32_t format, uint32_t* color) {
  switch (format) {
    case kFormatR8G8B8:
      *color = 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
      return true;
    // Multiplying a nibble by 0x11 repeats it in both halves of the byte, so 0x8F0A reads as
    // 0x88FF00AA.
    case kFormatA4R4G4B4: {
      const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
      *color = ((v >> 12) & 0xF) * 0x11000000u | ((v >> 8) & 0xF) * 0x110000u | ((v >> 4) & 0xF) * 0x1100u |
               (v & 0xF) * 0x11u;
      return true;
    }
    case kFormatL8:
      *color = 0xFF000000u | p[0] * 0x010101u;
      return true;
    case kFormatA8:
      *color = static_cast<uint32_t>(p[0]) << 24;
      return true;
    default:
      return UnpackDisplayPixel(p, format, color);
  }
}

// Copies or converts a view into another of the same size; there is no scaling. A nonzero colour
// key then clears the destination pixels whose source pixel matched it.
int32_t ConvertView(const SurfaceView& source, const SurfaceView& destination, uint32_t colorKey) {
  if (source.width != destination.width || source.height != destination.height) return kInvalidCall;
  const bool compressed = IsBlockCompressed(source.format) || IsBlockCompressed(destination.format);
  if (source.format == destination.format) {
    // Block formats count rows and bytes in blocks, rounded up: a width of 6 takes (6 + 3) / 4 = 2
    // blocks per row.
    const int32_t rows = LevelRows(source.format, source.height);
    const size_t rowBytes = compressed ? static_cast<size_t>((source.width + 3) / 4) * BlockBytes(source.format)
                                       : static_cast<size_t>(source.width) * (FormatBits(source.format) / 8);
    for (int32_t row = 0; row < rows; ++row)
      std::memmove(destination.bits + static_cast<ptrdiff_t>(row) * destination.pitch,
                   source.bits + static_cast<ptrdiff_t>(row) * source.pitch, rowBytes);
  } else {
    // Loaded once, so the null test and the call see the same pointer even if the hook is changed
    // in between.
    const SurfaceConvertFn convert = g_convert.load();
    if (compressed || !convert || convert(source, destination) < 0) return kFail;
  }
  // Key 0 means no keying. Block-compressed data skips the key and still counts as success.
  if (colorKey == 0 || compressed) return kOk;
  const int32_t from = FormatBits(source.format) / 8, to = FormatBits(destination.format) / 8;
  for (int32_t y = 0; y < source.height; ++y) {
    for (int32_t x = 0; x < source.width; ++x) {
      uint32_t color;
      // A format that can't be read as a colour stops the row at its first pixel, so the key has
      // no effect there and the call still succeeds.
      if (!ReadColor(source.bits + static_cast<ptrdiff_t>(y) * source.pitch + x * from, source.format, &color)) break;
      // The comparison includes alpha. Formats without alpha read as opaque, so magenta in R5G6B5
      // matches the key 0xFFFF00FF but not 0x00FF00FF.
      if (color == colorKey)
        std::memset(destination.bits + static_cast<ptrdiff_t>(y) * destination.pitch + x * to, 0, static_cast<size_t>(to));
    }
  }
  return kOk;
}

// Replaces the file whole: a side file, flushed, renamed over the target, the
// folder flushed; every step checked.
int32_t WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes) {
  if (!path || !*path) return kInvalidCall;
  const std::string side = std::string(path) + ".new";
  const FileHandle file = OpenFile(side.c_str(), kAccessWrite, kShareNone, FileCreation::CreateAlways);
  if (file == kInvalidFile) return kFail;
  uint32_t written = 0;
  // The size passed on is 32 bits wide; comparing the written count with the full size makes a
  // larger buffer fail instead of leaving a shortened file.
  bool ok = WriteFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &written) && written == bytes.size();
  // The data has to be flushed before the rename, or a crash could leave the target's name on a
  // file with incomplete contents.
  ok = ok && FlushFileBuffers(file);
  // CloseFile stands first in the expression so that the handle is closed even after an earlier
  // step failed.
  ok = CloseFile(file) && ok;
  ok = ok && MoveFile(side.c_str(), path, true);
  if (!ok) {
    DeleteFile(side.c_str());
    return kFail;
  }
  // The new file is already in place here, so a failure at this point doesn't mean the old
  // contents are still there.
  return FlushFolderOf(path) ? kOk : kFail;
}

// A view in a BMP writer's format: as it is, or converted to A8R8G8B8 into
// `scratch`.
bool BmpView(const SurfaceView& view, std::vector<uint8_t>* scratch, SurfaceView* out) {
  if (view.format == kFormatR8G8B8 || view.format == kFormatX8R8G8B8 || view.format == kFormatA8R8G8B8) {
    *out = view;
    return true;
  }
  const int32_t pitch = LevelPitch(kFormatA8R8G8B8, view.width);
  // The resulting view points into scratch, so the caller must keep scratch alive and unchanged
  // until the encoding is done.
  scratch->assign(static_cast<size_t>(pitch) * view.height, 0);
  *out = {view.width, view.height, kFormatA8R8G8B8, pitch, scratch->data()};
  return ConvertView(view, *out, 0) == kOk;
}

// Expects at least one level. DDS stores the whole list, BMP just the first entry. An encoding
// failure returns before the disk is touched, leaving an existing file as it was.
int32_t SaveView(const char* path, uint32_t fileFormat, const std::vector<SurfaceView>& levels) {
  std::vector<uint8_t> bytes;
  if (fileFormat == kImageFileDds) {
    if (!EncodeDds(levels[0].format, levels, &bytes)) return kFail;
  } else if (fileFormat == kImageFileBmp) {
    std::vector<uint8_t> scratch;
    SurfaceView view;
    if (!BmpView(levels[0], &scratch, &view) || !EncodeBmp(view, &bytes)) return kFail;
  } else {
    return kInvalidCall;
  }
  return WriteWholeFile(path, bytes);
}

}  // namespace

void SetSurfaceConvertHook(SurfaceConvertFn convert) { g_convert.store(convert); }
SurfaceConvertFn GetSurfaceConvertHook() { return g_convert.load(); }

namespace ext {

int32_t CreateTexture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                      uint32_t format, uint32_t pool, Texture** out) {
  if (!device || !out) return kInvalidCall;
  // Both 0 and kDefault select a side of 256, while default levels are passed to the device as 0.
  if (width == 0 || width == kDefault) width = 256;
  if (height == 0 || height == kDefault) height = 256;
  if (levels == kDefault) levels = 0;
  return device->CreateTexture(width, height, levels, usage, format, pool, out);
}

int32_t CreateTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t width,
                                        uint32_t height, uint32_t mipLevels, uint32_t usage, uint32_t format,
                                        uint32_t pool, uint32_t, uint32_t, uint32_t colorKey, ImageInfo* info,
                                        void*, Texture** out) {
  // Cleared before the checks, so the caller finds null after a failure, provided out itself isn't
  // null.
  if (out) *out = nullptr;
  if (!device || !data || size == 0 || !out || colorKey != 0) return kInvalidCall;
  Image image;
  if (DecodeImage(data, size, &image) < 0) return kInvalidData;
  // Levels are added below; keep the top level's size, not a reference.
  const ImageLevel top{image.levels[0].width, image.levels[0].height, 0, {}};
  // No resizing takes place: a requested size must be one of the default values or equal the
  // image's own.
  auto fileSize = [](uint32_t asked, int32_t file) {
    return asked == 0 || asked == kDefault || asked == kDefaultNonPow2 || asked == static_cast<uint32_t>(file);
  };
  if (!fileSize(width, top.width) || !fileSize(height, top.height)) return kInvalidCall;
  const int32_t full = FullChainLevels(top.width, top.height);
  // Taken before levels are generated, because info reports how many the file itself held.
  const uint32_t fileLevels = static_cast<uint32_t>(image.levels.size());
  int32_t levels = static_cast<int32_t>(fileLevels);
  // 0 or kDefault asks for the full chain, kFromFile for what the file holds, and other counts are
  // capped: 20 requested with a full chain of 9 gives 9.
  if (mipLevels == 0 || mipLevels == kDefault)
    levels = full;
  else if (mipLevels != kFromFile)
    levels = mipLevels < static_cast<uint32_t>(full) ? static_cast<int32_t>(mipLevels) : full;
  // If the missing levels can't be generated, the texture is made with those the image has instead
  // of failing.
  if (levels > static_cast<int32_t>(image.levels.size()) && !GenerateMipLevels(&image, levels))
    levels = static_cast<int32_t>(image.levels.size());
  const uint32_t target = format == kFormatUnknown || format == kFromFile ? image.format : format;
  Texture* texture = nullptr;
  int32_t result = device->CreateTexture(static_cast<uint32_t>(top.width), static_cast<uint32_t>(top.height),
                                         static_cast<uint32_t>(levels), usage, target, pool, &texture);
  if (result < 0) return result;
  for (int32_t i = 0; i < levels; ++i) {
    Surface* level = texture->LevelSurface(static_cast<uint32_t>(i));
    result = ConvertView(image.levels[i].View(image.format),
                         {level->Width(), level->Height(), level->Format(), level->Pitch(), level->Bits()}, 0);
    // The half-filled texture is released before returning, and the caller's pointer is still
    // null.
    if (result < 0) {
      texture->Release();
      return result;
    }
  }
  if (info) *info = {static_cast<uint32_t>(top.width), static_cast<uint32_t>(top.height), 1,
                     fileLevels, image.format, kResourceTexture, image.fileFormat};
  *out = texture;
  return kOk;
}

int32_t LoadSurfaceFromSurface(Surface* destination, const void* destinationPalette, const Rect* destinationRect,
                               Surface* source, const void* sourcePalette, const Rect* sourceRect, uint32_t,
                               uint32_t colorKey) {
  // Palettes are refused, as are locked surfaces. The unnamed filter argument is ignored, so both
  // rectangles must have the same size.
  if (!destination || !source || destinationPalette || sourcePalette || destination->IsLocked() ||
      source->IsLocked())
    return kInvalidCall;
  SurfaceView to, from;
  if (!RectView(destination, destinationRect, &to) || !RectView(source, sourceRect, &from)) return kInvalidCall;
  return ConvertView(from, to, colorKey);
}

int32_t SaveTextureToFile(const char* path, uint32_t fileFormat, BaseTexture* texture, const void* palette) {
  // The kind check must precede the cast below, which is unchecked and valid just for plain
  // textures.
  if (!texture || palette || texture->Kind() != ObjectKind::kTexture) return kInvalidCall;
  Texture* plain = static_cast<Texture*>(texture);
  std::vector<SurfaceView> levels;
  for (uint32_t i = 0; i < plain->GetLevelCount(); ++i) {
    Surface* level = plain->LevelSurface(i);
    // One locked level refuses the whole save, even for a BMP that would use the top level alone.
    if (level->IsLocked()) return kInvalidCall;
    level->TouchMemory();
    levels.push_back({level->Width(), level->Height(), level->Format(), level->Pitch(), level->Bits()});
  }
  return SaveView(path, fileFormat, levels);
}

int32_t SaveSurfaceToFile(const char* path, uint32_t fileFormat, Surface* surface, const void* palette,
                          const Rect* rect) {
  if (!surface || palette || surface->IsLocked()) return kInvalidCall;
  SurfaceView view;
  if (!RectView(surface, rect, &view)) return kInvalidCall;
  return SaveView(path, fileFormat, {view});
}

// The new blob is kept nowhere here; the caller becomes responsible for it.
int32_t CreateBuffer(uint32_t size, Blob** out) {
  if (!out) return kInvalidCall;
  *out = new Blob(size);
  return kOk;
}

Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b) {
  // Built in a local so that out may be the same matrix as a or b. Vectors are rows here, so the
  // product applies a first and b second.
  Matrix result;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      result.m[r][c] = a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] + a->m[r][2] * b->m[2][c] +
                       a->m[r][3] * b->m[3][c];
  *out = result;
  return out;
}

Matrix* MatrixTranspose(Matrix* out, const Matrix* m) {
  // The local result allows transposing in place; writing directly would overwrite elements still
  // to be read.
  Matrix result;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) result.m[r][c] = m->m[c][r];
  *out = result;
  return out;
}

Vector4* Vec3Transform(Vector4* out, const Vector3* v, const Matrix* m) {
  // With w set to 1 the matrix's last row is added as a translation: x = 2 under an identity with
  // m[3][0] = 5 gives 7. The result isn't divided by w.
  const Vector4 point{v->x, v->y, v->z, 1.0f};
  return Vec4Transform(out, &point, m);
}

Vector4* Vec4Transform(Vector4* out, const Vector4* v, const Matrix* m) {
  // Inputs are read and the result is assembled in locals, so out may point to the same vector as
  // v.
  const float x = v->x, y = v->y, z = v->z, w = v->w;
  Vector4 result;
  result.x = x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0] + w * m->m[3][0];
  result.y = x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1] + w * m->m[3][1];
  result.z = x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2] + w * m->m[3][2];
  result.w = x * m->m[0][3] + y * m->m[1][3] + z * m->m[2][3] + w * m->m[3][3];
  *out = result;
  return out;
}

}  // namespace ext
}  // namespace plat::gfx
