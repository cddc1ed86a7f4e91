// The character resource's stored fields over hostile bytes, read plainly or
// byte-swapped (first byte bit 0). Reading converts older forms (the legacy
// radius fills missing ranges and an unset capsule); whatever was read writes
// and reads back to the same bytes.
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
  const std::vector<uint8_t> first = fuzzarchive::Write(held.Get());
  TERef again;
  again.Adopt(new TCharacterR);
  fuzzarchive::Read(again.Get(), first.data(), first.size(), false);
  if (fuzzarchive::Write(again.Get()) != first) abort();
  return 0;
}
