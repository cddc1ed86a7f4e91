/*
 * Turns BMP, TGA, TIFF and DDS files into pixels in memory surfaces. FindImageReader picks a
 * reader by extension; its file-name forms open the file and pass the stream to the reader's own
 * ReadInfoFrom or ReadImageFrom. Those parse the header into a small local struct, test the
 * declared sizes against the stream length, load the stored bytes into a temporary buffer and
 * leave the pixel conversion to CopyWholeSurface. LoadSurface joins the two passes: information
 * first to size a new surface, then the image to fill it. Readers keep nothing between calls; the
 * list of creators is the only state that lasts.
 */
#include "render/Resources/REImageReader.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "base/Storage/EFileName.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "render/Device/REHelpers.h"
#include "render/Surface/RECustomSurface.h"
#include "render/Surface/REPixels.h"

namespace {

// Both helpers build the value byte by byte, lowest byte first, so the result depends neither on
// the processor's byte order nor on the alignment of p. The bytes 34 12 give 0x1234.
uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

// Reads `count` bytes at `offset`; false when the stream does not hold them.
bool ReadAt(TEStream* stream, int64_t offset, void* buffer, int64_t count) {
  const int64_t size = stream->GetSize();
  // The count is compared with what remains after the offset rather than added to it, so large
  // header values cannot overflow the test. It also comes before the casts to 32 bits below.
  if (offset < 0 || count < 0 || offset > size || count > size - offset) return false;
  if (count == 0) return true;
  if (stream->Seek(static_cast<int32_t>(offset), TEStream::kSeekBegin) != offset) return false;
  return stream->Read(buffer, static_cast<int32_t>(count)) == count;
}

// Whole bytes only: a format of fewer than 8 bits a pixel comes to 0, which the BMP code takes as
// having no pixel data to measure or load.
int32_t BytesPerPixel(int32_t format) { return FormatBitsPerPixel(format) / 8; }

// rows x rowBytes bytes from `offset` lie within `size` (no factor may
// overflow: a row longer than the stream already fails).
bool Holds(int64_t size, int64_t offset, int64_t rowBytes, int64_t rows) {
  // Example: with 100 bytes in the stream and offset 54, three rows of 16 need 48 bytes but only
  // 46 remain, so the answer is false.
  if (offset < 0 || offset > size || rowBytes > size) return false;
  return rowBytes * rows <= size - offset;
}

// A file of one image with one level.
HRESULT SingleImageInfo(TREImageInfo* info, int32_t width, int32_t height, int32_t format) {
  *info = TREImageInfo{width, height, 1, format, 1, 0};
  return 0;
}

// Reads `shape.height` rows of `rowBytes` from `offset` into `pixels` and
// describes them as a source for the surface copy, the last row first when
// the file stores the bottom row first. -1 when the file does not hold them.
HRESULT ReadRows(TEStream* stream, int64_t offset, int64_t rowBytes, const TRESurfaceRecord& shape, bool bottomFirst,
                 std::vector<uint8_t>* pixels, TRESurfaceRecord* source) {
  *source = shape;
  // The caller's shape supplies size and format only; pixels and pitch are set here. An image
  // without rows or row bytes returns 0 with null pixels.
  source->pixels = nullptr;
  source->pitch = static_cast<int32_t>(rowBytes);
  if (rowBytes <= 0 || shape.height <= 0) return 0;
  if (!Holds(stream->GetSize(), offset, rowBytes, shape.height)) return -1;
  pixels->resize(static_cast<size_t>(rowBytes * shape.height));
  if (!ReadAt(stream, offset, pixels->data(), static_cast<int64_t>(pixels->size()))) return -1;
  // The record points into the caller's vector, so the vector must stay alive and keep its size
  // until the copy is done.
  source->pixels = pixels->data();
  if (bottomFirst) {
    // A negative pitch flips the picture without moving any bytes. For three rows of 16 bytes the
    // record starts at byte 32 and steps by -16, so the copy meets the file's last row first.
    source->pixels += (shape.height - 1) * rowBytes;
    source->pitch = static_cast<int32_t>(-rowBytes);
  }
  return 0;
}

// The file of a file-name form, opened for reading with shared reading.
class FileSource {
 public:
  explicit FileSource(const char* fileName) {
    // A null name becomes a failed result without touching the stream. Callers must test Result()
    // before they use Stream().
    result_ = fileName ? stream_.Open(TEFileStream::kModeRead, fileName, true) : -1;
  }
  HRESULT Result() const { return result_; }
  TEStream* Stream() { return &stream_; }

 private:
  TEFileStream stream_;  // closed by its destructor
  HRESULT result_;
};

// --- BMP ---------------------------------------------------------------------

struct BmpHeader {
  int32_t width = 0, height = 0, format = 0;
  bool topDown = false;
  // Unsigned, so an offset of 2^31 or more stays positive when widened to 64 bits and then fails
  // the comparison with the stream size.
  uint32_t pixelOffset = 0;
};

HRESULT ReadBmpHeader(TEStream* stream, BmpHeader* out) {
  // The 14-byte file header and the 40-byte information header are read together, so all offsets
  // below count from the start of the file.
  uint8_t h[54];
  if (!ReadAt(stream, 0, h, sizeof h)) return -1;
  const int32_t width = static_cast<int32_t>(Get32(h + 18));
  const int32_t height = static_cast<int32_t>(Get32(h + 22));
  // INT32_MIN is refused because the negation three lines down has no 32-bit result for it. Every
  // other negative height becomes a positive one with topDown set.
  if (width < 0 || height == INT32_MIN) return -1;
  out->width = width;
  out->topDown = height < 0;
  out->height = height < 0 ? -height : height;
  out->pixelOffset = Get32(h + 10);
  switch (Get16(h + 28)) {
    case 8:
      out->format = 19;
      break;
    case 16:
      out->format = 0;
      // Compression 3 means that colour masks follow the 54 header bytes. Only the first of the
      // three, red, is looked at: 0xF800 puts red in the top five bits (5-6-5, format 1), and any
      // other mask is taken as format 2.
      if (Get32(h + 30) == 3) {
        uint8_t masks[12];
        if (!ReadAt(stream, 54, masks, sizeof masks)) return -1;
        out->format = Get32(masks) == 0xF800 ? 1 : 2;
      }
      break;
    case 24:
      out->format = 3;
      break;
    case 32:
      out->format = 4;
      break;
    default:
      out->format = 0;
  }
  return 0;
}

// BMP rows are padded to a multiple of 4 bytes. At 3 bytes a pixel, a width of 5 gives 15 bytes,
// and (15 + 3) / 4 * 4 makes 16. The product is formed in 64 bits because the width can be any
// positive 32-bit value.
int64_t BmpRowBytes(const BmpHeader& h) { return (static_cast<int64_t>(h.width) * BytesPerPixel(h.format) + 3) / 4 * 4; }

// --- TGA ---------------------------------------------------------------------

struct TgaHeader {
  int32_t width = 0, height = 0, depth = 0, format = 0;
  int64_t pixelOffset = 0;
  bool supported = false;  // uncompressed true colour
};

HRESULT ReadTgaHeader(TEStream* stream, TgaHeader* out) {
  uint8_t h[18];
  if (!ReadAt(stream, 0, h, sizeof h)) return -1;
  out->width = static_cast<int32_t>(Get16(h + 12));
  out->height = static_cast<int32_t>(Get16(h + 14));
  out->depth = h[16];
  // A depth other than 24 or 32 is not an error at this point. ReadInfoFrom reports such a file
  // with format 0, while ReadImageFrom refuses it with -2.
  out->format = out->depth == 24 ? 3 : out->depth == 32 ? 5 : 0;
  // The image identifier sits between the header and the pixels.
  out->pixelOffset = 18 + static_cast<int64_t>(h[0]);
  // Byte 1 is 1 when the file has a colour map, and image types from 9 upwards are the run-length
  // encoded ones. The pixel offset above allows for neither, so callers test this flag before they
  // rely on it.
  out->supported = h[1] != 1 && h[2] < 9;
  return 0;
}

// --- TIFF --------------------------------------------------------------------

struct TiffDirectory {
  int32_t width = 0, height = 0, bitsPerPixel = 0;
  uint32_t compression = 1;    // none, when the tag is absent
  uint32_t rowsPerStrip = 0;   // 0: every row in one strip
  std::vector<uint32_t> strips;
};

// The header and the first directory. -1 for another byte order or a
// directory, a value or a strip list outside the file.
HRESULT ReadTiffDirectory(TEStream* stream, TiffDirectory* out) {
  uint8_t h[8];
  if (!ReadAt(stream, 0, h, sizeof h)) return -1;
  if (h[0] != 'I' || h[1] != 'I' || Get16(h + 2) != 42) return -1;
  const int64_t at = Get32(h + 4);
  uint8_t countBytes[2];
  if (!ReadAt(stream, at, countBytes, 2)) return -1;
  const uint32_t count = Get16(countBytes);
  // The count has 16 bits, so this buffer is at most 65535 * 12 = 786420 bytes even before the
  // read shows whether the file holds the entries.
  std::vector<uint8_t> entries(static_cast<size_t>(count) * 12);
  if (!ReadAt(stream, at + 2, entries.data(), static_cast<int64_t>(entries.size()))) return -1;
  uint32_t bitsPerSample = 1, samplesPerPixel = 1, stripCount = 0, stripValue = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = entries.data() + static_cast<size_t>(i) * 12;
    const uint32_t tag = Get16(e), n = Get32(e + 4);
    uint32_t value = Get32(e + 8);
    // An entry is a 2-byte tag, a 2-byte type, a 4-byte count and a 4-byte value. For the strip
    // offsets the value is the offset itself when there is one strip, and the position of a list
    // when there are more.
    if (tag == 273) {  // the list is read once the directory is done
      stripCount = n;
      stripValue = value;
      continue;
    }
    if (tag != 256 && tag != 257 && tag != 258 && tag != 259 && tag != 277 && tag != 278) continue;
    // Several values do not sit in the entry; its value field says where they are. For 24-bit
    // colour the bits-per-sample entry has three shorts, 8, 8, 8: the word read there is
    // 0x00080008, and the mask below keeps the first 8.
    if (n > 1) {
      uint8_t word[4];
      if (!ReadAt(stream, value, word, 4)) return -1;
      value = Get32(word);
    }
    switch (tag) {
      case 256:
        out->width = static_cast<int32_t>(value);
        break;
      case 257:
        out->height = static_cast<int32_t>(value);
        break;
      case 258:
        bitsPerSample = value & 0xFFFF;
        break;
      case 259:
        out->compression = value;
        break;
      case 277:
        samplesPerPixel = value & 0xFFFF;
        break;
      case 278:
        out->rowsPerStrip = value;
        break;
    }
  }
  // Sizes of 2^31 or more turned negative in the casts above and are refused here, so later code
  // can count on sizes of 0 or more.
  if (out->width < 0 || out->height < 0) return -1;
  // Both factors were cut to 16 bits, so the unsigned product fits 32 bits. Three samples of 8
  // bits give 24. Callers accept only 24 and 32.
  out->bitsPerPixel = static_cast<int32_t>(bitsPerSample * samplesPerPixel);
  if (stripCount == 1) {
    out->strips.assign(1, stripValue);
  } else if (stripCount > 1) {
    // Four bytes each, so a list the file holds is never larger than it.
    std::vector<uint8_t> words(static_cast<size_t>(std::min<int64_t>(stripCount, stream->GetSize())) * 4);
    if (static_cast<int64_t>(stripCount) * 4 > stream->GetSize() ||
        !ReadAt(stream, stripValue, words.data(), static_cast<int64_t>(stripCount) * 4))
      return -1;
    out->strips.resize(stripCount);
    for (uint32_t i = 0; i < stripCount; ++i) out->strips[i] = Get32(words.data() + static_cast<size_t>(i) * 4);
  }
  return 0;
}

// Rows of strip `index`, the strip list cut at the image height.
int64_t TiffStripRows(const TiffDirectory& d, size_t index) {
  // In 64 bits, because a file may give 0xFFFFFFFF rows per strip to say that one strip holds
  // everything. With 100 rows and 40 per strip the strips hold 40, 40 and 20 rows; a fourth would
  // start at row 120 and the clamp gives it 0.
  const int64_t perStrip = d.rowsPerStrip == 0 ? d.height : d.rowsPerStrip;
  const int64_t first = perStrip * static_cast<int64_t>(index);
  return std::clamp<int64_t>(d.height - first, 0, perStrip);
}

// True when the strips cover every row of the image, every strip's rows lie
// inside the file and the strips hold no more pixels than the file could (an
// uncompressed image stores them all). Rows no strip covers would be left
// unwritten: such a file is refused.
bool TiffStripsInside(const TiffDirectory& d, int64_t fileSize) {
  const int64_t rowBytes = static_cast<int64_t>(d.width) * (d.bitsPerPixel / 8);
  const int64_t perStrip = d.rowsPerStrip == 0 ? d.height : d.rowsPerStrip;
  // Example: two strips of 40 rows reach row 80, so an image of 100 rows is refused.
  if (d.height > 0 && perStrip * static_cast<int64_t>(d.strips.size()) < d.height) return false;
  // An empty side counts as one pixel, as a surface made for it has one.
  if (!Holds(fileSize, 0, static_cast<int64_t>(std::max(d.width, 1)) * (d.bitsPerPixel / 8), std::max(d.height, 1)))
    return false;
  // Strip lengths are worked out from rows and row bytes; the file's own table of strip sizes is
  // not read. Strips past the last row count as 0 bytes, but their offsets must still lie in the
  // file.
  for (size_t i = 0; i < d.strips.size(); ++i) {
    const int64_t bytes = TiffStripRows(d, i) * rowBytes;
    if (d.strips[i] > fileSize || bytes > fileSize - d.strips[i]) return false;
  }
  return true;
}

// --- DDS ---------------------------------------------------------------------

constexpr int32_t kDdsHeaderBytes = 128;  // magic and header
// Levels are used as shift counts on 32-bit sizes, so the highest level must stay at 31. The
// readers test this limit before they go through the levels.
constexpr int32_t kDdsMaxLevels = 32;

struct DdsHeader {
  int32_t width = 0, height = 0, levels = 1, format = 0;
  bool cube = false;
};

bool IsDxt(int32_t format) { return format >= 7 && format <= 11; }

int32_t DdsFormat(const uint8_t* h) {
  const uint32_t fourCC = Get32(h + 84), bits = Get32(h + 88), green = Get32(h + 96), alpha = Get32(h + 104);
  int32_t format = 0;
  // The four characters are stored with the first in the lowest byte, which leaves the digit in
  // the top byte. "DXT3" gives 7 + 2 = 9.
  if ((fourCC & 0xFFFFFF) == ('D' | 'X' << 8 | 'T' << 16)) {
    const uint32_t digit = fourCC >> 24;
    if (digit >= '1' && digit <= '5') format = static_cast<int32_t>(7 + digit - '1');
  }
  // A 16-bit or 32-bit pixel size with a known mask wins over the four-character code. Every other
  // combination falls through to the DXT format found above, or to 0, which both reading methods
  // refuse.
  if (bits == 16) {
    if (green == 0x00F0) return 13;
    if (green == 0x03E0) return 2;
    if (green == 0x07E0) return 1;
  } else if (bits == 32) {
    if (alpha == 0xFF000000u) return 5;
    if (alpha == 0) return 4;
  }
  return format;
}

HRESULT ReadDdsHeader(TEStream* stream, DdsHeader* out) {
  uint8_t h[kDdsHeaderBytes];
  if (!ReadAt(stream, 0, h, sizeof h)) return -1;
  out->height = static_cast<int32_t>(Get32(h + 12));
  out->width = static_cast<int32_t>(Get32(h + 16));
  const uint32_t levels = Get32(h + 28);
  // A level count of 0 means just the top level. The cut at INT32_MAX keeps a huge count positive,
  // so that the kDdsMaxLevels test refuses it.
  out->levels = levels == 0 ? 1 : static_cast<int32_t>(std::min<uint32_t>(levels, INT32_MAX));
  out->format = DdsFormat(h);
  out->cube = (Get32(h + 112) & 0x200) != 0;
  if (out->width < 0 || out->height < 0) return -1;
  return 0;
}

int64_t DdsRowBytes(const DdsHeader& d, int32_t level) {
  return std::max<int64_t>(d.width >> level, 1) * BytesPerPixel(d.format);
}

// Sizes are cut at kDdsTooLarge, beyond any stream, so that sums and
// products of them stay in range.
constexpr int64_t kDdsTooLarge = int64_t{1} << 32;

int64_t DdsLevelBytes(const DdsHeader& d, int32_t level) {
  // DXT data is stored in blocks of 4 x 4 pixels, 8 bytes each for format 7 and 16 for the others,
  // with at least one block each way. A 256 x 128 level of format 7 takes 64 * 8 * 32 = 16384
  // bytes; its level 7, 2 x 1 pixels, still takes one block of 8.
  const int64_t w = d.width >> level, h = std::max<int64_t>(d.height >> level, 1);
  // Whole pixels: a level at least one pixel wide, as the pixel copy reads it.
  const int64_t row = IsDxt(d.format) ? std::max<int64_t>(w / 4, 1) * (d.format == 7 ? 8 : 16) : DdsRowBytes(d, level);
  const int64_t rows = IsDxt(d.format) ? std::max<int64_t>(h / 4, 1) : h;
  // Dividing the limit tests the product without forming it. The row count is at least 1, so the
  // division is always defined.
  return row > kDdsTooLarge / rows ? kDdsTooLarge : row * rows;
}

// The bytes of one whole image with all its levels, which is the distance between the faces of a
// cube map. A 4 x 4 image of 4 bytes a pixel with three levels takes 64 + 16 + 4 = 84 bytes, so
// face 2 starts 168 bytes after the header.
int64_t DdsChainBytes(const DdsHeader& d) {
  int64_t bytes = 0;
  for (int32_t level = 0; level < d.levels; ++level) bytes = std::min(bytes + DdsLevelBytes(d, level), kDdsTooLarge);
  return bytes;
}

// Registry of reader creators.
std::vector<TECreatorFn>& Readers() {
  // Made on the first call, so creators can be registered even while other globals are still being
  // constructed.
  static std::vector<TECreatorFn> readers;
  return readers;
}

}  // namespace

// --- TREImageReader ----------------------------------------------------------

HRESULT TREImageReader::CheckExtension(const char* fileName) {
  TEString extension;
  if (!fileName || Failed(ExtractFileExtension(fileName, extension))) return -1;
  // The whole extension is compared, dot included: "a.tga" matches ".TGA", but "a.tiff" does not
  // match ".TIF".
  return strcasecmp(extension.CStr(), GetExtension()) == 0 ? 0 : -1;
}

HRESULT TREImageReader::ReadInfo(TREImageInfo* info, const char* fileName) {
  FileSource file(fileName);
  if (Failed(file.Result())) return file.Result();
  return ReadInfoFrom(file.Stream(), info);
}

HRESULT TREImageReader::ReadImage(const TRESurfaceRecord& surface, const char* fileName, int32_t image,
                                  int32_t mip) {
  FileSource file(fileName);
  // Every open failure becomes -2 here, whereas ReadInfo passes on the stream's own result.
  if (Failed(file.Result())) return -2;
  return ReadImageFrom(file.Stream(), surface, image, mip);
}

// The stream forms fail by default, so a reader class that does not override them reports -1
// instead of leaving its output looking valid.
HRESULT TREImageReader::ReadInfoFrom(TEStream*, TREImageInfo*) { return -1; }
HRESULT TREImageReader::ReadImageFrom(TEStream*, const TRESurfaceRecord&, int32_t, int32_t) { return -1; }

HRESULT TREImageReader::LoadSurface(TERef& out, const char* fileName, int32_t image, int32_t mipShift) {
  out = nullptr;
  TREImageInfo info;
  HRESULT result = ReadInfo(&info, fileName);
  if (Failed(result)) return result;
  if (image < 0 || image >= info.imageCount) return result;
  // The clamp keeps the shifts below defined for any argument. A 256 x 64 image with a shift of 7
  // gets a 2 x 1 surface. ReadImage receives the unclamped value; the DDS reader takes it as the
  // level and the other three ignore it.
  const int32_t shift = std::clamp(mipShift, 0, 31);
  TERef made(new TRECustomSurface);
  // Gives up the reference that came with new and leaves `made` as the owner, so each early return
  // below also frees the surface.
  made.Get()->Release();
  auto* surface = static_cast<TRECustomSurface*>(made.Get());
  result = surface->SetSize(info.format, std::max(info.width >> shift, 1), std::max(info.height >> shift, 1));
  if (Failed(result)) return result;
  TRESurfaceRecord record;
  surface->Lock(&record);
  result = ReadImage(record, fileName, image, mipShift);
  // Unlocked before the result is tested, so that a failed read does not leave the surface locked.
  // `out` is set only after everything has succeeded.
  surface->Unlock(&record);
  if (Failed(result)) return result;
  out = surface;
  return result;
}

// --- BMP ---------------------------------------------------------------------

HRESULT TBMPReader::ReadInfoFrom(TEStream* stream, TREImageInfo* info) {
  BmpHeader h;
  const HRESULT result = ReadBmpHeader(stream, &h);
  if (Failed(result)) return result;
  // The pixels the header declares must lie in the file; an empty side
  // counts as one pixel, as a surface made for it has one.
  BmpHeader sized = h;
  sized.width = std::max(h.width, 1);
  // Formats without bytes per pixel have a row size of 0 and skip the test, so their size and
  // format are still reported.
  if (BmpRowBytes(sized) > 0 && !Holds(stream->GetSize(), h.pixelOffset, BmpRowBytes(sized), std::max(h.height, 1)))
    return -1;
  return SingleImageInfo(info, h.width, h.height, h.format);
}

HRESULT TBMPReader::ReadImageFrom(TEStream* stream, const TRESurfaceRecord& surface, int32_t image, int32_t) {
  if (image != 0) return -1;
  BmpHeader h;
  HRESULT result = ReadBmpHeader(stream, &h);
  if (Failed(result)) return result;
  std::vector<uint8_t> pixels;
  TRESurfaceRecord source;
  result = ReadRows(stream, h.pixelOffset, BmpRowBytes(h), {h.width, h.height, h.format, nullptr, 0}, !h.topDown,
                    &pixels, &source);
  return Failed(result) ? result : CopyWholeSurface(source, surface);
}

// --- TGA ---------------------------------------------------------------------

HRESULT TTGAReader::ReadInfoFrom(TEStream* stream, TREImageInfo* info) {
  TgaHeader h;
  const HRESULT result = ReadTgaHeader(stream, &h);
  if (Failed(result)) return result;
  if (!h.supported) return -2;
  // An empty side counts as one pixel, as a surface made for it has one.
  const int64_t bytes =
      static_cast<int64_t>(std::max(h.width, 1)) * std::max(h.height, 1) * (h.format ? h.depth / 8 : 0);
  // The comparison also catches an image identifier that runs past the end: the right side is then
  // negative, and even 0 bytes are too many.
  if (bytes > stream->GetSize() - h.pixelOffset) return -1;
  return SingleImageInfo(info, h.width, h.height, h.format);
}

HRESULT TTGAReader::ReadImageFrom(TEStream* stream, const TRESurfaceRecord& surface, int32_t image, int32_t) {
  if (image != 0) return -1;
  TgaHeader h;
  if (Failed(ReadTgaHeader(stream, &h))) return -1;
  if (!h.supported || h.format == 0) return -2;
  std::vector<uint8_t> pixels;
  TRESurfaceRecord source;
  const HRESULT result = ReadRows(stream, h.pixelOffset, static_cast<int64_t>(h.width) * (h.depth / 8),
                                  {h.width, h.height, h.format, nullptr, 0}, h.format == 5, &pixels, &source);
  return Failed(result) ? result : CopyWholeSurface(source, surface);
}

// --- TIFF --------------------------------------------------------------------

HRESULT TTIFFReader::ReadInfoFrom(TEStream* stream, TREImageInfo* info) {
  TiffDirectory d;
  const HRESULT result = ReadTiffDirectory(stream, &d);
  if (Failed(result)) return result;
  if (d.bitsPerPixel != 24 && d.bitsPerPixel != 32) return -1;
  // Compression is not tested here, so a compressed file can report its size and still be refused
  // by ReadImageFrom with -2.
  if (!TiffStripsInside(d, stream->GetSize())) return -1;
  return SingleImageInfo(info, d.width, d.height, d.bitsPerPixel == 24 ? 3 : 5);
}

HRESULT TTIFFReader::ReadImageFrom(TEStream* stream, const TRESurfaceRecord& surface, int32_t image, int32_t) {
  if (image != 0) return -1;
  TiffDirectory d;
  if (Failed(ReadTiffDirectory(stream, &d))) return -1;
  if (d.compression != 1 || (d.bitsPerPixel != 24 && d.bitsPerPixel != 32)) return -2;
  if (!TiffStripsInside(d, stream->GetSize())) return -1;
  TRECustomSurface rows;
  // TIFF stores red first, while formats 3 and 5 reported by ReadInfoFrom are the reader's output
  // formats. The temporary surface is therefore labelled 20 or 22, and the final copy does the
  // conversion. The strip test above has already tied its size to the file's length.
  if (Failed(rows.SetSize(d.bitsPerPixel == 24 ? 20 : 22, d.width, d.height))) return -1;
  const int64_t rowBytes = static_cast<int64_t>(d.width) * (d.bitsPerPixel / 8);
  // Counts rows over the whole image, not within a strip. Rows are read one at a time because the
  // surface's pitch may be larger than the file's unpadded rows.
  int32_t y = 0;
  for (size_t i = 0; i < d.strips.size() && y < d.height; ++i) {
    const int64_t count = TiffStripRows(d, i);
    for (int64_t r = 0; r < count && y < d.height; ++r, ++y)
      if (!ReadAt(stream, d.strips[i] + r * rowBytes, rows.GetPixels() + static_cast<int64_t>(y) * rows.GetPitch(),
                  rowBytes))
        return -1;
  }
  TRESurfaceRecord source;
  // The record refers to the memory of `rows`, which lives until this method returns and so
  // outlasts the copy.
  rows.Lock(&source);
  return CopyWholeSurface(source, surface);
}

// --- DDS ---------------------------------------------------------------------

HRESULT TDDSReader::ReadInfoFrom(TEStream* stream, TREImageInfo* info) {
  DdsHeader d;
  const HRESULT result = ReadDdsHeader(stream, &d);
  if (Failed(result)) return result;
  if (d.format == 0 || d.levels > kDdsMaxLevels) return -1;
  // The top level of the first image must lie in the file.
  if (DdsLevelBytes(d, 0) > stream->GetSize() - kDdsHeaderBytes) return -1;
  info->width = d.width;
  info->height = d.height;
  info->mipLevels = d.levels;
  info->format = d.format;
  // Image count and cube flag are written only for cube maps. For other files the caller's presets
  // of 1 and 0 stay in place, whereas SingleImageInfo overwrites the whole structure.
  if (d.cube) {
    info->imageCount = 6;
    info->cube = 1;
  }
  return 0;
}

HRESULT TDDSReader::ReadImageFrom(TEStream* stream, const TRESurfaceRecord& surface, int32_t image, int32_t mip) {
  DdsHeader d;
  if (Failed(ReadDdsHeader(stream, &d))) return -1;
  // This must come before the sums below, which shift by each level number up to the count.
  if (d.format == 0 || d.levels > kDdsMaxLevels || mip < 0 || (mip != 0 && mip >= d.levels) || image < 0)
    return -2;
  // The file stores each face with its full chain of levels, one face after another. The offset
  // skips whole faces, then the larger levels of the chosen face, and counts from the end of the
  // header.
  int64_t offset = static_cast<int64_t>(image) * DdsChainBytes(d);
  for (int32_t level = 0; level < mip; ++level) offset += DdsLevelBytes(d, level);
  const int64_t bytes = DdsLevelBytes(d, mip);
  if (bytes < 1) return -1;
  if (offset > stream->GetSize() || bytes > stream->GetSize() - kDdsHeaderBytes - offset) return -1;
  std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
  if (!ReadAt(stream, kDdsHeaderBytes + offset, pixels.data(), bytes)) return -1;
  const int32_t width = std::max(d.width >> mip, 1), height = std::max(d.height >> mip, 1);
  // For DXT the pitch spans a row of blocks, which covers four pixel rows: 256 pixels in format 7
  // give 64 * 8 = 512 bytes.
  int32_t pitch;
  if (IsDxt(d.format))
    pitch = std::max((d.width >> mip) / 4, 1) * (d.format == 7 ? 8 : 16);  // one row of whole blocks
  else
    pitch = static_cast<int32_t>(DdsRowBytes(d, mip));
  // The level's own width: a wider record would read past the level's rows.
  const TRESurfaceRecord source{width, height, d.format, pixels.data(), pitch};
  return CopyWholeSurface(source, surface);
}

// --- Registry ----------------------------------------------------------------

HRESULT RegisterImageReader(TECreatorFn creator) {
  std::vector<TECreatorFn>& readers = Readers();
  // A null creator is refused like a duplicate. FindImageReader calls each entry without testing
  // it and so relies on this.
  if (!creator || std::find(readers.begin(), readers.end(), creator) != readers.end()) return -1;
  readers.push_back(creator);
  return 0;
}

HRESULT UnregisterImageReader(TECreatorFn creator) {
  std::vector<TECreatorFn>& readers = Readers();
  const auto at = std::find(readers.begin(), readers.end(), creator);
  if (at == readers.end()) return -1;
  // Erasing keeps the order of the rest, which matters because the first matching reader wins, but
  // it lowers the index of every later creator by one.
  readers.erase(at);
  return 0;
}

int32_t GetImageReaderCount() { return static_cast<int32_t>(Readers().size()); }

TECreatorFn GetImageReaderCreator(int32_t index) {
  const std::vector<TECreatorFn>& readers = Readers();
  return index >= 0 && index < static_cast<int32_t>(readers.size()) ? readers[static_cast<size_t>(index)] : nullptr;
}

HRESULT FindImageReader(const char* fileName, TERef& out) {
  out = nullptr;
  // Each creator tried makes a new reader object. A creator must not register or unregister
  // anything while it runs, as that would invalidate this loop's iterators.
  for (TECreatorFn creator : Readers()) {
    TERef reader;
    creator(reader);
    // The cast is not checked at run time, so every registered creator has to make an object
    // derived from TREImageReader.
    auto* made = static_cast<TREImageReader*>(reader.Get());
    if (made && made->CheckExtension(fileName) == 0) {
      out = made;
      return 0;
    }
  }
  return -1;
}
