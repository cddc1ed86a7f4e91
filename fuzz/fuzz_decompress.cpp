// The single-stream compressed form over hostile bytes: DecompressBuffer with
// and without a size prefix, the trailer-checking reader, the memory stream's
// compressed loads, and a compress / decompress round trip of the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/ECompressor.h"
#include "base/Storage/EStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  // An exact-size heap copy, so any read past the end is caught.
  const std::vector<uint8_t> block(input, input + size);
  const int32_t length = static_cast<int32_t>(size);
  TEZipCompressor zip;

  uint8_t* out = nullptr;
  int32_t produced = DecompressBuffer(nullptr, &out, &zip, block.data(), length, nullptr, true);
  if ((produced < 0) != (out == nullptr)) __builtin_trap();
  ThreadHeapFree(out);

  // Without a prefix, into a block of the caller's and into a new one.
  uint8_t scratch[4096];
  out = scratch;
  int32_t capacity = sizeof scratch;
  produced = DecompressBuffer(nullptr, &out, &zip, block.data(), length, &capacity, false);
  if (out != scratch || produced > static_cast<int32_t>(sizeof scratch)) __builtin_trap();
  out = nullptr;
  capacity = 1 << 30;
  produced = DecompressBuffer(nullptr, &out, &zip, block.data(), length, &capacity, false);
  ThreadHeapFree(out);

  out = nullptr;
  produced = DecompressSingleStream(nullptr, block.data(), length, &zip, &out);
  ThreadHeapFree(out);

  TEMemoryStream stream;
  const int32_t loaded = stream.LoadCompressed(block.data(), length, &zip, nullptr);
  if (loaded != produced || stream.GetSize() != (loaded < 0 ? 0 : loaded)) __builtin_trap();
  TEMemoryStream inPlace;
  inPlace.Write(block.data(), length);
  if (inPlace.DecompressInPlace(nullptr, &zip) != produced) __builtin_trap();

  // Whatever the bytes, they come back from their compressed form.
  uint8_t* packed = nullptr;
  int32_t packedSize = 0;
  if (CompressBuffer(&zip, block.data(), length, &packed, &packedSize) != S_OK) __builtin_trap();
  out = nullptr;
  if (DecompressSingleStream(nullptr, packed, packedSize, &zip, &out) != length) __builtin_trap();
  if (length > 0 && std::memcmp(out, block.data(), size) != 0) __builtin_trap();
  ThreadHeapFree(out);
  ThreadHeapFree(packed);
  return 0;
}
