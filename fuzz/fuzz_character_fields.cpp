// The character's saved fields over hostile bytes, read plainly or
// byte-swapped (first byte bit 0), as a plain character or a mount (bit 1,
// whose script control adds two triggers): whatever was read writes and
// reads back to the same bytes and the same field values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Items/Mounting.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Script/KZScriptControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The trackers' triggers read their links back only with the link class
  // registered.
  static const bool registered =
      (RegisterEntityClasses(), RegisterCharacterClasses(), RegisterScriptControlClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  const bool asMount = (data[0] & 2) != 0;
  const auto make = [asMount](TERef& out) {
    if (asMount)
      out.Adopt(new TMountableCharacterE);
    else
      out.Adopt(new TCharacterE);
  };
  TERef held;
  make(held);
  auto* character = held.As<TCharacterE>();
  fuzzarchive::Read(character, data + 1, size - 1, (data[0] & 1) != 0);
  const std::vector<uint8_t> first = fuzzarchive::Write(character);
  TERef againHeld;
  make(againHeld);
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
  if (asMount) {
    auto* mine = character->scriptControl.As<TMountableCharacterESC>();
    auto* theirs = again->scriptControl.As<TMountableCharacterESC>();
    if (!mine || !theirs ||
        mine->onMountedByRider.links.GetCount() != theirs->onMountedByRider.links.GetCount() ||
        mine->onDismountedByRider.links.GetCount() != theirs->onDismountedByRider.links.GetCount())
      abort();
  }
  if (fuzzarchive::Write(again) != first) abort();
  return 0;
}
