// A compressed file loaded through the engine's file thread: a load asking for
// "name" with a compressor extension reads "name" + the extension, checks the
// trailer and inflates it (single stream for ".rzf" and ".rzx", parts for
// ".rzm"). The first input byte picks the compressor. Whatever the bytes, the
// load completes once and succeeds exactly when the buffer reader of that
// compressor does, with the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/ECompressor.h"
#include "fuzz/FuzzFileThread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (4u << 20)) return 0;
  static const char* const kExtensions[3] = {".rzf", ".rzm", ".rzx"};
  const char* extension = kExtensions[data[0] % 3];
  const uint8_t* input = data + 1;
  const size_t length = size - 1;
  fuzzfolder::FileThreadHarness& harness = fuzzfolder::FileThreadHarness::Get();
  fuzzfolder::WriteFile((std::string("packed.bin") + extension).c_str(), input, length);
  const std::vector<fuzzfolder::Completion> seen = harness.Load("F:\\packed.bin", extension, 1);

  TECompressor* compressor = FindCompressor(extension);
  if (!compressor) __builtin_trap();
  const std::vector<uint8_t> block(input, input + length);
  const int32_t n = static_cast<int32_t>(length);
  uint8_t* expected = nullptr;
  const int32_t produced = compressor->IsMultiPart()
                               ? DecompressMultiZip(nullptr, block.data(), n, &expected)
                               : DecompressSingleStream(nullptr, block.data(), n, compressor, &expected);
  const fuzzfolder::Completion& c = seen[0];
  // An empty file is no file to load, nor is one that inflates to no block.
  const bool loads = produced >= 0 && expected && length > 0;
  if ((c.status == kFileStatusDone) != loads) __builtin_trap();
  if (loads && (c.bytes.size() != static_cast<size_t>(produced) ||
                (produced > 0 && std::memcmp(c.bytes.data(), expected, static_cast<size_t>(produced)) != 0)))
    __builtin_trap();
  ThreadHeapFree(expected);
  return 0;
}
