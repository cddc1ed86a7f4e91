// Reads arbitrary bytes as the archive of a custom surface (the byte-swapping
// reader when the first byte is odd). A surface must hold no more pixel bytes
// than the input, every pixel byte must be readable, its pixels
// must fill, trim, read as colours and convert into A8R8G8B8 without touching
// memory outside them, and one that reads must write an archive that reads
// back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/Surface/RECustomSurface.h"
#include "render/Surface/REPixels.h"
#include "testsupport/ArchiveIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  TRECustomSurface surface;
  const bool read = testsupport::ReadArchive(surface, data + 1, size - 1, (data[0] & 1) != 0);
  const uint32_t bytes = surface.GetMemorySize();
  if (bytes > size) abort();
  volatile uint8_t sink = 0;
  for (uint32_t i = 0; i < bytes; ++i) sink = sink ^ surface.GetPixels()[i];

  TRESurfaceRecord record;
  surface.Lock(&record);
  uint32_t colour;
  surface.GetPixelColor(&colour, 0, 0);
  surface.GetPixelColor(&colour, record.width - 1, record.height - 1);
  TRERect trimmed;
  TrimRectangle({0, 0, record.width, record.height}, record, &trimmed, 0xFFFFFFFFu, 0);
  if (trimmed.left < 0 || trimmed.top < 0 || trimmed.right > record.width || trimmed.bottom > record.height) abort();
  if (record.width > 0 && record.height > 0 && static_cast<int64_t>(record.width) * record.height <= 1 << 20) {
    std::vector<uint8_t> converted(static_cast<size_t>(record.width) * record.height * 4 + 4);
    const TRESurfaceRecord target{record.width, record.height, 5, converted.data(), record.width * 4};
    CopyWholeSurface(record, target);
    BlendSurface(target, target, 1, 1, 0, 0, record.width, record.height);
    CopySurface(record, record.height, record, 1, 2, 0, 0, record.width);
  }
  const std::vector<uint8_t> archive = testsupport::WriteArchive(surface);
  FillSurface(record, 0x12345678u);
  surface.Unlock(&record);
  if (!read) return 0;

  TRECustomSurface again;
  if (!testsupport::ReadArchive(again, archive)) abort();
  if (again.GetWidth() != surface.GetWidth() || again.GetHeight() != surface.GetHeight() ||
      again.GetFormat() != surface.GetFormat() || again.GetMemorySize() != bytes)
    abort();
  return 0;
}
