// The avatar's stored data over hostile bytes (read plainly or byte-swapped:
// first byte bit 0): the form read must write and read back to itself, hold
// its only reference, and never carry the armour set 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "game/Settings/Game.h"

namespace {
TEObject* MakeData(uint8_t) { return new TAvatarData; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  TERef read = fuzzarchive::ReadStable(&MakeData, 0, data + 1, size - 1, (data[0] & 1) != 0);
  if (read.As<TAvatarData>()->armourSet == 0) abort();
  return 0;
}
