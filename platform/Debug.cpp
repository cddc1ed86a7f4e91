#include "platform/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

// Read on every call so that the switch can be flipped while the process runs.
bool DebugOutputEnabled() {
  const char* value = std::getenv("VT_DEBUG_OUTPUT");
  return value != nullptr && std::strcmp(value, "0") != 0;
}

void DebugOutput(const char* text) {
  if (text == nullptr || !DebugOutputEnabled()) return;
  // One write keeps lines of different threads from interleaving.
  std::fwrite(text, 1, std::strlen(text), stderr);
}

}  // namespace plat
