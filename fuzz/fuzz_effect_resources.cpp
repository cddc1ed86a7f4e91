// An effect resource list of any classes and fields applied to a character
// that then runs 100 ticks of its effects. The first byte chooses how the
// list comes: bit 0 set, read from the rest as an archive (bit 7 chooses
// the byte-swapping reader); clear, nine-byte records of a class index, a
// duration and a damage.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Entity/Values/EffectResources.h"
#include "kz/Entity/KZEntity.h"

namespace {

const uint32_t kClasses[] = {TCEffectR::kClassId,      TCDamageEffectR::kClassId, TCBurningDER::kClassId,
                             TCPoisonedDER::kClassId,  TCKnockbackDER::kClassId,  TCStunnedDER::kClassId,
                             TCWebbedDER::kClassId,    TCGibDER::kClassId,        TCHealingEffectR::kClassId,
                             TCMultiplayerBalanceBuffEffectR::kClassId, TCLifeStolenEffectR::kClassId,
                             TCManaStolenEffectR::kClassId, TCImmobilizedEffectR::kClassId, TCNPCBonusEffectR::kClassId,
                             TCMinionSpellBonusEffectR::kClassId, TCMPControlZoneBuffEffectR::kClassId,
                             TCHealthPitAbsorbR::kClassId, TCManaPitAbsorbR::kClassId,
                             TCMinionBonusEffectR::kClassId, TCHaloSpellBonusEffectR::kClassId};

TEObject* MakeList(uint8_t) { return new TCEffectRList; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  TERef list;
  if (data[0] & 1) {
    list = fuzzarchive::ReadStable(&MakeList, 0, data + 1, size - 1, (data[0] & 0x80) != 0);
  } else {
    list.Adopt(new TCEffectRList);
    for (size_t at = 1; at + 9 <= size; at += 9) {
      TERef made;
      if (CreateObjectByClassId(kClasses[data[at] % (sizeof kClasses / sizeof kClasses[0])], made) < 0) continue;
      auto* resource = made.As<TCEffectR>();
      if (!resource) continue;
      std::memcpy(&resource->duration, data + at + 1, 4);
      if (auto* damage = made.As<TCDamageEffectR>()) std::memcpy(&damage->damage, data + at + 5, 4);
      list.As<TCEffectRList>()->Add(resource);
    }
  }
  TCharacterR kind;
  TCharacterE character;
  character.BindResource(&kind);
  character.lifeTracker.Bind(&kind.lifeValues);
  character.lifeTracker.maximumLife = character.lifeTracker.life = 100.0f;
  character.effects.owner = &character;
  character.effects.AddEffectsFromResources(list.As<TCEffectRList>(), nullptr);
  for (int32_t tick = 0; tick < 100; ++tick) character.effects.AdvanceEffects(33333);
  character.effects.ClearEffects();
  character.behaviorManager.queue.clear();
  character.UnbindResource();
  return 0;
}
