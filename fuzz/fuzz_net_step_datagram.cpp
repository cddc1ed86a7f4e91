// Datagrams of the in-memory kit: any bytes are either refused or parse into
// object views that lie inside the bytes and cover them exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Network/NetworkKitMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::NetStepDatagram parsed;
  if (!plat::ParseNetStepDatagram(data, size, &parsed)) return 0;
  if (parsed.objectCount > plat::kNetMaxStepObjects) std::abort();
  size_t covered = 20;
  for (uint32_t i = 0; i < parsed.objectCount; ++i) {
    if (parsed.data[i] < data || parsed.data[i] + parsed.sizes[i] > data + size) std::abort();
    covered += 8 + parsed.sizes[i];
  }
  if (covered != size) std::abort();
  return 0;
}
