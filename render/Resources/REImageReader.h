// Image file readers: TGA, TIFF, BMP and DDS files read into surfaces in
// memory, one reader class per file kind, chosen by extension through a
// process-wide registry of reader creators that the render engine's start-up
// fills. Each reader reads from a stream: the file-name forms open the file
// (read access, shared reading) and close it again on every way out; the
// stream forms also serve the graphics extension library's decoder of files
// in memory. Every size and offset of a header is checked against the
// stream's length before anything is allocated or read.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TEStream;
struct TRESurfaceRecord;

// What ReadInfo reports of a file. Callers preset imageCount 1 and cube 0.
struct TREImageInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t mipLevels = 0;
  int32_t format = 0;  // engine pixel format code
  int32_t imageCount = 1;
  int32_t cube = 0;
};

class TREImageReader : public TEObject {
  TE_CLASS_INFO(TREImageReader, TEObject, 0x41001C)

 public:
  // 0 when the text from the name's last "." on equals the reader's
  // extension without regard to case; -1 otherwise and for a name without
  // a ".".
  virtual HRESULT CheckExtension(const char* fileName);
  // The file's open result, or the header's failure.
  virtual HRESULT ReadInfo(TREImageInfo* info, const char* fileName);
  // Copies one image (mip level) of the file into the surface the record
  // describes, converting the pixels.
  virtual HRESULT ReadImage(const TRESurfaceRecord& surface, const char* fileName, int32_t image, int32_t mip);

  // The stream forms of the two: the stream's content is the file.
  virtual HRESULT ReadInfoFrom(TEStream* stream, TREImageInfo* info);
  virtual HRESULT ReadImageFrom(TEStream* stream, const TRESurfaceRecord& surface, int32_t image, int32_t mip);

  // Releases `out`, then makes a TRECustomSurface of the image, its size
  // shifted right by mipShift (at least 1), filled by ReadImage. ReadInfo's
  // failure; 0 and no surface when the image index is not below the file's
  // image count; ReadImage's failure (no surface); else 0.
  HRESULT LoadSurface(TERef& out, const char* fileName, int32_t image, int32_t mipShift);

 protected:
  virtual const char* GetExtension() const { return ""; }
};

class TBMPReader : public TREImageReader {
  TE_CLASS_INFO(TBMPReader, TREImageReader, 0x410400)

 public:
  // 8 bits: format 19 (no pixels); 16: 1 for a red mask of 0xF800 with bit
  // fields, else 2 (0 without bit fields); 24: 3; 32: 4; else 0. A negative
  // height is a file stored top row first.
  HRESULT ReadInfoFrom(TEStream* stream, TREImageInfo* info) override;
  // Rows of width x bytes per pixel rounded up to 4 from the pixel-data
  // offset, bottom row first unless the height is negative.
  HRESULT ReadImageFrom(TEStream* stream, const TRESurfaceRecord& surface, int32_t image, int32_t mip) override;

 protected:
  const char* GetExtension() const override { return ".bmp"; }
};

class TTGAReader : public TREImageReader {
  TE_CLASS_INFO(TTGAReader, TREImageReader, 0x410401)

 public:
  // 24 bits: format 3; 32: 5; else 0. -2 for colour-mapped and run-length
  // encoded files (not supported).
  HRESULT ReadInfoFrom(TEStream* stream, TREImageInfo* info) override;
  // Pixels after the header and the image identifier; 32-bit images are
  // taken bottom row first, 24-bit ones in stored order (the descriptor byte
  // is not read). -2 for depths other than 24 and 32.
  HRESULT ReadImageFrom(TEStream* stream, const TRESurfaceRecord& surface, int32_t image, int32_t mip) override;

 protected:
  const char* GetExtension() const override { return ".TGA"; }
};

class TDDSReader : public TREImageReader {
  TE_CLASS_INFO(TDDSReader, TREImageReader, 0x410402)

 public:
  // DXT1-5: 7-11; 16 bits by green mask: 0xF0 13, 0x3E0 2, 0x7E0 1; 32 bits
  // by alpha mask: 0xFF000000 5, 0 4. Six images for a cube map. -1 for an
  // unknown format, more than 32 mip levels or a top level the file does not
  // hold.
  HRESULT ReadInfoFrom(TEStream* stream, TREImageInfo* info) override;
  // Face `image`, level `mip`. -2 for an unknown format or a level beyond
  // the count; -1 for a level the file does not hold.
  HRESULT ReadImageFrom(TEStream* stream, const TRESurfaceRecord& surface, int32_t image, int32_t mip) override;

 protected:
  const char* GetExtension() const override { return ".DDS"; }
};

class TTIFFReader : public TREImageReader {
  TE_CLASS_INFO(TTIFFReader, TREImageReader, 0x41007A)

 public:
  // Little-endian ("II", 42) files of 24 or 32 bits a pixel: formats 3 and
  // 5. -1 for another header, another depth, or strips the file does not
  // hold.
  HRESULT ReadInfoFrom(TEStream* stream, TREImageInfo* info) override;
  // Uncompressed strips only (-2 otherwise), rows of width x bytes per pixel.
  HRESULT ReadImageFrom(TEStream* stream, const TRESurfaceRecord& surface, int32_t image, int32_t mip) override;

 protected:
  const char* GetExtension() const override { return ".TIF"; }
};

// The registry of reader creators. Register: -1 when the creator is there
// already. Unregister: -1 when it is not there; the others keep their order.
HRESULT RegisterImageReader(TECreatorFn creator);
HRESULT UnregisterImageReader(TECreatorFn creator);
int32_t GetImageReaderCount();
TECreatorFn GetImageReaderCreator(int32_t index);
// The first registered reader that takes the file name's extension into
// `out`; -1 (out released) when none does.
HRESULT FindImageReader(const char* fileName, TERef& out);
