// The ".rzx" container reader over hostile bytes: the header check against the
// file size, then each part as its requesters take it: one zlib stream, or a
// block in the single-stream form (size prefix, stream, optional trailer).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/ECompressor.h"
#include "base/Storage/EStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (4u << 20)) return 0;
  const std::vector<uint8_t> file(input, input + size);
  TEContainerHeader h;
  if (size < static_cast<size_t>(kContainerHeaderSize) ||
      ParseRzxHeader(file.data(), static_cast<int64_t>(size), &h) != S_OK)
    return 0;
  if (h.partCount < 1 || h.partCount > kMaxRzxParts ||
      kContainerHeaderSize + h.partsSize != static_cast<int64_t>(size))
    __builtin_trap();

  TEZipCompressor zip;
  static uint8_t scratch[1 << 16];
  for (int32_t i = 0; i < h.partCount; ++i) {
    const int64_t offset = h.PartOffset(i);
    if (offset < kContainerHeaderSize || offset + h.partSizes[i] > static_cast<int64_t>(size))
      __builtin_trap();
    // Each part read on its own, as the file thread hands it over.
    const std::vector<uint8_t> part(file.begin() + offset, file.begin() + offset + h.partSizes[i]);
    const int32_t length = static_cast<int32_t>(part.size());
    if (zip.Decompress(part.data(), length, scratch, sizeof scratch) > static_cast<int32_t>(sizeof scratch))
      __builtin_trap();
    TEMemoryStream stream;
    stream.LoadCompressed(part.data(), length, &zip, nullptr);
  }
  return 0;
}
