// Mouse trap settings read over hostile bytes (bit 7 of the first byte
// picks the byte-swapping reader): what was read writes and reads back to
// the same bytes, then its links resolve against a resource manager and
// are released again, leaving none attached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Resource/EResourceManager.h"
#include "fuzz/FuzzArchive.h"
#include "game/Objects/MouseTrap.h"

namespace {

TEObject* MakeTrap(uint8_t) { return new TCMouseTrapR; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  TERef read = fuzzarchive::ReadStable(&MakeTrap, 0, data + 1, size - 1, (data[0] & 0x80) != 0);
  auto* trap = static_cast<TCMouseTrapR*>(read.Get());
  TEResourceManager resources;
  trap->ResolveLinks(trap, &resources, nullptr);
  trap->ReleaseLinks();
  if (trap->bonesModel.IsAttached()) abort();
  for (const TCMouseTrapCheeseR& cheese : trap->cheeses)
    if (cheese.victimControlAnimation.IsAttached() || cheese.victimTrappedAnimation.IsAttached()) abort();
  return 0;
}
