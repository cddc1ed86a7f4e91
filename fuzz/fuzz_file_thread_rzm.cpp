// A ".rzm" file loaded through the engine's file thread: its own walk of the
// header, the parts (read one while the decompression thread inflates the one
// before) and the trailer's checksum. Whatever the bytes, the load completes
// once; it succeeds exactly when the whole-buffer reader does, with the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/ECompressor.h"
#include "fuzz/FuzzFileThread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (4u << 20)) return 0;
  fuzzfolder::FileThreadHarness& harness = fuzzfolder::FileThreadHarness::Get();
  fuzzfolder::WriteFile("input.rzm", input, size);
  const std::vector<fuzzfolder::Completion> seen = harness.Load("F:\\input.rzm", nullptr, 1);

  const std::vector<uint8_t> block(input, input + size);
  uint8_t* expected = nullptr;
  const int32_t produced = DecompressMultiZip(nullptr, block.data(), static_cast<int32_t>(size), &expected);
  const fuzzfolder::Completion& c = seen[0];
  if ((c.status == kFileStatusDone) != (produced >= 0)) __builtin_trap();
  if (produced >= 0 && (c.bytes.size() != static_cast<size_t>(produced) ||
                        (produced > 0 && std::memcmp(c.bytes.data(), expected, static_cast<size_t>(produced)) != 0)))
    __builtin_trap();
  ThreadHeapFree(expected);
  return 0;
}
