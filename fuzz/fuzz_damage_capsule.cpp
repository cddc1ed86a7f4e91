// The damage-capsule skill resource's stored fields over hostile bytes, read
// plainly or byte-swapped (first byte bit 0): the written form reads back to
// itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/DamageCapsule.h"
#include "kz/Entity/KZEntity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  TERef held;
  held.Adopt(new TCDamageCapuleSR);
  fuzzarchive::Read(held.Get(), data + 1, size - 1, (data[0] & 1) != 0);
  if (held->GetRefCount() != 1) abort();
  const std::vector<uint8_t> form = fuzzarchive::Write(held.Get());
  TERef again;
  again.Adopt(new TCDamageCapuleSR);
  fuzzarchive::Read(again.Get(), form.data(), form.size(), false);
  if (fuzzarchive::Write(again.Get()) != form) abort();
  return 0;
}
