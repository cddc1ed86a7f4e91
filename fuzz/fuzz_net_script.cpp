// The match driver's command script: any bytes are taken or refused whole; a
// taken script has at most the entry limit, in tick order, ticks not below 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kz/Network/KZNetMatchDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<TKZNetScriptEntry> entries(1);
  int32_t bad = 0;
  if (!ParseNetScript(reinterpret_cast<const char*>(data), size, &entries, &bad)) {
    if (entries.size() != 1 || bad < 1) std::abort();
    return 0;
  }
  if (entries.size() > static_cast<size_t>(kMaxNetScriptEntries)) std::abort();
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].tick < 0 || (i > 0 && entries[i - 1].tick > entries[i].tick)) std::abort();
  return 0;
}
