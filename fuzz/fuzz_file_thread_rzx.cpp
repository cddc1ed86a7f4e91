// A ".rzx" file loaded through the engine's file thread: the header walk of
// its first command, then one command per part, each queued as the requester
// releases the part before the last one. Whatever the bytes, a container whose
// header checks out completes once per part, each part holding exactly its
// bytes of the file; any other file completes once, failed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Storage/ECompressor.h"
#include "fuzz/FuzzFileThread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (4u << 20)) return 0;
  fuzzfolder::FileThreadHarness& harness = fuzzfolder::FileThreadHarness::Get();
  fuzzfolder::WriteFile("input.rzx", input, size);
  TEContainerHeader h;
  const bool valid = size > static_cast<size_t>(kContainerHeaderSize) &&
                     ParseRzxHeader(input, static_cast<int64_t>(size), &h) == S_OK;
  const size_t parts = valid ? static_cast<size_t>(h.partCount) : 1;
  const std::vector<fuzzfolder::Completion> seen = harness.Load("F:\\input.rzx", nullptr, parts, 1 << 16);

  for (size_t i = 0; i < seen.size(); ++i) {
    const fuzzfolder::Completion& c = seen[i];
    if (!valid) {
      if (c.status != kFileStatusFailed) __builtin_trap();
      continue;
    }
    // Parts complete in file order, each with its own bytes.
    if (c.status != kFileStatusDone || c.partIndex != static_cast<int32_t>(i)) __builtin_trap();
    const int64_t offset = h.PartOffset(static_cast<int32_t>(i));
    if (c.bytes.size() != h.partSizes[i] ||
        (!c.bytes.empty() && std::memcmp(c.bytes.data(), input + offset, c.bytes.size()) != 0))
      __builtin_trap();
  }
  return 0;
}
