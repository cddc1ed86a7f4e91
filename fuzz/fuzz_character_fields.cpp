// The character's saved fields over hostile bytes, read plainly or
// byte-swapped (first byte bit 0): whatever was read writes and reads back to
// the same bytes and the same field values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Script/KZScriptControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The trackers' triggers read their links back only with the link class
  // registered.
  static const bool registered =
      (RegisterEntityClasses(), RegisterCharacterClasses(), RegisterScriptControlClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  TERef held;
  held.Adopt(new TCharacterE);
  auto* character = held.As<TCharacterE>();
  fuzzarchive::Read(character, data + 1, size - 1, (data[0] & 1) != 0);
  const std::vector<uint8_t> first = fuzzarchive::Write(character);
  TERef againHeld;
  againHeld.Adopt(new TCharacterE);
  auto* again = againHeld.As<TCharacterE>();
  fuzzarchive::Read(again, first.data(), first.size(), false);
  if (again->scaleSeed != character->scaleSeed || again->groupId != character->groupId ||
      again->walkAway != character->walkAway ||
      std::memcmp(&again->contactRadius, &character->contactRadius, sizeof(float)) != 0 ||
      again->attachParent.scriptControl.onAttach.links.GetCount() !=
          character->attachParent.scriptControl.onAttach.links.GetCount() ||
      std::strcmp(again->defaultBehaviorMode.modeName.CStr(), character->defaultBehaviorMode.modeName.CStr()) != 0 ||
      again->announcements.GetCount() != character->announcements.GetCount() ||
      again->items.componentId != character->items.componentId || !again->items.IsBuiltIn())
    abort();
  if (fuzzarchive::Write(again) != first) abort();
  return 0;
}
