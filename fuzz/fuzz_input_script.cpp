// Parses arbitrary bytes as an input script (the program's "--input-script"
// file): it reads whole or names a line, and every event read is in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<plat::InputScriptEntry> entries;
  int32_t bad = 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (plat::ParseInputScript(text, &entries, &bad)) {
    for (const plat::InputScriptEntry& entry : entries)
      if (entry.frame < 0 || entry.frame > 1000000000 || entry.user >= plat::kXInputUsers) abort();
  } else if (bad < 1) {
    abort();
  }
  return 0;
}
