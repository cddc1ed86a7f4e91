// The character resource's stored fields over hostile bytes, read plainly or
// byte-swapped (first byte bit 0). Reading converts older forms (the legacy
// radius fills missing ranges and an unset capsule, over at most three
// generations), so the written form must settle within four read-write
// rounds and then stay.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  TERef held;
  held.Adopt(new TCharacterR);
  fuzzarchive::Read(held.Get(), data + 1, size - 1, (data[0] & 1) != 0);
  if (held->GetRefCount() != 1) abort();
  std::vector<uint8_t> form = fuzzarchive::Write(held.Get());
  for (int generation = 0;; ++generation) {
    TERef again;
    again.Adopt(new TCharacterR);
    fuzzarchive::Read(again.Get(), form.data(), form.size(), false);
    std::vector<uint8_t> next = fuzzarchive::Write(again.Get());
    if (next == form) break;
    if (generation == 3) abort();
    form.swap(next);
  }
  return 0;
}
