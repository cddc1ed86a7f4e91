// The combat-stat modifier read over hostile bytes (bit 7 of the first byte
// chooses the byte-swapping reader); whatever was read writes and reads back
// to the same bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"

namespace {

TEObject* MakeModifier(uint8_t) { return new TCombatStatsModifier; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  fuzzarchive::ReadStable(&MakeModifier, 0, data + 1, size - 1, (data[0] & 0x80) != 0);
  return 0;
}
