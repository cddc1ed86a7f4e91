// Creation by class id of every 32-bit id read from the bytes, after the
// character registration: an id either fails leaving the reference as it
// was, or makes an object of exactly that class whose chain reaches the
// root; the object then dies with its last reference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  if (size > 4096) return 0;
  TERef kept;
  kept.Adopt(new TEObject);
  for (size_t at = 0; at + 4 <= size; at += 4) {
    uint32_t id;
    std::memcpy(&id, data + at, 4);
    TERef made = kept;
    if (CreateObjectByClassId(id, made) != S_OK) {
      if (made.Get() != kept.Get()) abort();
      continue;
    }
    if (!made || made->GetClassId() != id || !made->IsKindOf(TEObject::kClassId) || made->GetRefCount() != 1) abort();
  }
  if (kept->GetRefCount() != 1) abort();
  return 0;
}
