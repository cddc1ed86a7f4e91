// The avatar's resource with its sub-resources over hostile bytes (read
// plainly or byte-swapped: first byte bit 0), then its link resolution and
// the look computed from it for a spread of corruptions and armour indices.
// The written form must settle (the character part converts older forms over
// at most three generations), the resource hold its only reference, and each
// look be reset on failure or carry opaque skin, armour and item colours.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Resources/AvatarLook.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  TERef held;
  held.Adopt(new TAvatarR);
  auto* resource = held.As<TAvatarR>();
  fuzzarchive::Read(resource, data + 1, size - 1, (data[0] & 1) != 0);
  if (held->GetRefCount() != 1) abort();
  std::vector<uint8_t> form = fuzzarchive::Write(resource);
  for (int generation = 0;; ++generation) {
    TERef again;
    again.Adopt(new TAvatarR);
    fuzzarchive::Read(again.Get(), form.data(), form.size(), false);
    std::vector<uint8_t> next = fuzzarchive::Write(again.Get());
    if (next == form) break;
    if (generation == 3) abort();
    form.swap(next);
  }

  resource->ResolveLinks();
  const int32_t count = resource->corruption.levels.GetCount();
  for (int32_t i = 1; i < count; ++i) {
    auto* before = resource->corruption.levels.GetLevel(i - 1);
    auto* after = resource->corruption.levels.GetLevel(i);
    if (before && after && after->corruptionPercent < before->corruptionPercent) abort();
  }
  const float banner[4] = {0.5f, 1.0f, 0.25f, 1.0f};
  for (int32_t armor = -1; armor <= 5; ++armor) {
    for (float corruption : {-0.5f, 0.0f, 0.3f, 0.5f, 1.0f, 2.0f}) {
      AvatarLook look;
      const int32_t result = ComputeAvatarLook(resource, &look, corruption, armor, banner);
      if (result < 0) {
        if (look.skinColor != 0 || look.itemColor != AvatarLook::kResetItemColor || look.baseModel.Get()) abort();
        continue;
      }
      if ((look.skinColor >> 24) != 0xFF || (look.armorColor >> 24) != 0xFF || (look.itemColor >> 24) != 0xFF)
        abort();
      if ((armor < 1 || armor > 4) && (look.armorModel.Get() || look.spikeModel.Get() || look.bannerModel.Get()))
        abort();
    }
  }
  resource->ReleaseLinks();
  return 0;
}
