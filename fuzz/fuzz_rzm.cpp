// The ".rzm" container reader over hostile bytes: the header check against the
// file size, the part walk a file reader makes, and the whole-buffer reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/ECompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (4u << 20)) return 0;
  const std::vector<uint8_t> block(input, input + size);
  const int32_t length = static_cast<int32_t>(size);

  TEContainerHeader h;
  if (size >= static_cast<size_t>(kContainerHeaderSize) &&
      ParseMultiZipHeader(block.data(), static_cast<int64_t>(size), &h) == S_OK) {
    // Every part must lie inside the file, before the trailer.
    if (h.partCount < 1 || h.partCount > kMaxMultiZipParts) __builtin_trap();
    for (int32_t i = 0; i < h.partCount; ++i) {
      if (h.PartOffset(i) + h.partSizes[i] > static_cast<int64_t>(size) - 16) __builtin_trap();
      if (h.partSizes[i] > h.largestPart) __builtin_trap();
      if (h.PartInflatedSize(i) < 1 || h.PartInflatedSize(i) > kContainerPartSize) __builtin_trap();
    }
  }

  uint8_t* out = nullptr;
  const int32_t produced = DecompressMultiZip(nullptr, block.data(), length, &out);
  if ((produced < 0) != (out == nullptr)) __builtin_trap();
  ThreadHeapFree(out);
  return 0;
}
