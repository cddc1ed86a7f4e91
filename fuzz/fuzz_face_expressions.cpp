// The face expressions' reader over hostile bytes (the first byte's bit 7
// picks the byte-swapping reader): whatever was read writes and reads back
// to the same bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"

namespace {

TEObject* MakeFaces(uint8_t) { return new TCFaceExpressions; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  fuzzarchive::ReadStable(&MakeFaces, 0, data + 1, size - 1, (data[0] & 0x80) != 0);
  return 0;
}
