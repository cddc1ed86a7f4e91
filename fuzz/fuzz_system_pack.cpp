// The system pack's reader over hostile archives (its settings, libraries,
// language files and data blocks under ids 60-99, truncated or damaged):
// reading never fails badly, and what was read writes and reads again. The
// spell library read under id 96 (short lists, items of other classes)
// then chooses level settings for every stored level from -1 to 7 and
// starts and runs the spells they make.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/App/Engine/Core.h"
#include "game/Characters/Core/Character.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/PlayerSpell.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Settings/System/ResourcePacks.h"
#include "render/Effects/REParticles.h"

namespace {

// Every level of every kind selected, each found settings started as a
// spell by a player's manager and run until it ends.
void StartSpells(TEObject* spells) {
  if (!spells || !spells->IsKindOf(TPlayerSpellSettingsLibrary::kClassId)) return;
  auto* library = static_cast<TPlayerSpellSettingsLibrary*>(spells);
  TERef playerHeld, avatarHeld;
  playerHeld.Adopt(new TPlayerE);
  avatarHeld.Adopt(new TCharacterE);
  auto* player = playerHeld.As<TPlayerE>();
  auto* avatar = avatarHeld.As<TCharacterE>();
  avatar->lifeTracker.life = 1.0f;
  avatar->mana = 50.0f;
  avatar->group = player;
  player->AddMember(avatar);
  player->control.SetAvatar(avatar);
  TPlayerSpellManager& manager = player->control.spellManager;
  manager.Bind(&player->control, library);
  for (int32_t level = -1; level <= 7; ++level) {
    for (int32_t kind = 0; kind < 3; ++kind) {
      for (int32_t tyranny = 0; tyranny < 3; ++tyranny) library->GetLevelSettings(kind, tyranny, level);
      player->GetTower().tower.spellUpgradeLevels[kind] = level;
    }
    for (int32_t kind = 0; kind < 3; ++kind) manager.StartSpell(nullptr, manager.SelectSpellSettings(kind), nullptr);
    // A tap and a hold; the whip runs out on its own.
    manager.PressButton();
    manager.Update(0, 1000);
    manager.ReleaseButton();
    for (int32_t tick = 0; tick < 4 && manager.IsBusy(); ++tick) manager.Update(0, 100000);
    manager.PressButton();
    for (int32_t tick = 0; tick < 4; ++tick) manager.Update(0, 100000);
    manager.ReleaseButton();
    manager.Reset();
  }
  manager.Bind(nullptr, nullptr);
  player->control.SetAvatar(nullptr);
  avatar->group.ReleaseRef();
  ClearEntityMembers(&player->members);
  player->leader.ReleaseRef();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  static const bool registered = (RegisterGameClasses() >= 0);
  (void)registered;
  TERef ref;
  ref.Adopt(new TSystemResourcePack);
  auto* pack = ref.As<TSystemResourcePack>();
  {
    TEDataReadStream source(data, static_cast<int32_t>(size));
    TEReadStorageStream reader(&source);
    pack->Serialize(&reader);
  }
  StartSpells(pack->GetSpellSettingsLibrary());
  TEMemoryStream target;
  {
    TEWriteStorageStream writer(&target);
    pack->Serialize(&writer);
  }
  TSystemResourcePack again;
  TEDataReadStream source(target.GetBuffer(), target.GetSize());
  TEReadStorageStream reader(&source);
  again.Serialize(&reader);
  if (reader.HasFailed()) abort();
  if (pack->GetRefCount() != 1) abort();
  PendingParticleMapData().Free();
  return 0;
}
