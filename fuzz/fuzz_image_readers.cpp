// The four image readers over hostile bytes: the first byte picks the reader
// (BMP, TGA, DDS, TIFF), the rest is the file. Whatever the header declares,
// a reader allocates no more than the file could hold and reads nothing
// outside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Storage/EStream.h"
#include "render/Device/RERenderTarget.h"
#include "render/Resources/REImageReader.h"
#include "render/Surface/RECustomSurface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  TBMPReader bmp;
  TTGAReader tga;
  TDDSReader dds;
  TTIFFReader tiff;
  TREImageReader* readers[] = {&bmp, &tga, &dds, &tiff};
  TREImageReader* reader = readers[input[0] % 4];
  TEDataReadStream stream(input + 1, static_cast<int32_t>(size - 1));
  TREImageInfo info;
  if (reader->ReadInfoFrom(&stream, &info) < 0) return 0;
  for (int32_t image = 0; image < std::min(info.imageCount, 6); ++image)
    for (int32_t mip = 0; mip < std::min(info.mipLevels, 3); ++mip) {
      TRECustomSurface surface;
      if (surface.SetSize(info.format, std::max(info.width >> mip, 1), std::max(info.height >> mip, 1)) < 0) continue;
      // What ReadInfo accepted fits the file, so a surface of its size is small.
      if (surface.GetMemorySize() > size * 8 + 1024) __builtin_trap();
      TRESurfaceRecord record;
      surface.Lock(&record);
      reader->ReadImageFrom(&stream, record, image, mip);
    }
  std::vector<uint8_t> small(4 * 4 * 4);
  reader->ReadImageFrom(&stream, {4, 4, 5, small.data(), 16}, 0, 0);
  return 0;
}
