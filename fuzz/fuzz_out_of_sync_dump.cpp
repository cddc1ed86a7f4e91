// A peer's out-of-sync dump as the host receives it. Any bytes are taken or
// refused without reading past them; a taken dump holds its records' bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Object/EObject.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetSyncChecker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 70000) return 0;
  TERef held;
  auto* bits = new TKZNetBitBuffer;
  held.Adopt(bits);
  bits->LoadFromBytes(data, static_cast<int32_t>(size));
  TKZNetSyncChecker checker;
  const bool taken = checker.HandleOutOfSyncDump(bits);
  if (taken) {
    if (size < 20) std::abort();
    const uint32_t count = static_cast<uint32_t>(data[12]) | static_cast<uint32_t>(data[13]) << 8 |
                           static_cast<uint32_t>(data[14]) << 16 | static_cast<uint32_t>(data[15]) << 24;
    if (count > TKZNetSyncChecker::kMaxDumpRecords || 20 + static_cast<uint64_t>(count) * 44 > size) std::abort();
  }
  return 0;
}
