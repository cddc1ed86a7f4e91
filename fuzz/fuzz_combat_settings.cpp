// Combat, behaviour and task-colour settings and the dungeon enemy list over
// hostile bytes: the first byte picks the class (bits 0-1) and the
// byte-swapping reader (bit 7); the rest is read as its archive. What was
// read must write and read back to the same bytes, and resolving must link
// the combat settings' source infos only to records of their own list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/SystemSettings.h"
#include "game/Settings/System/tests/TableClasses.h"

namespace {

TEObject* CombatSettingsMake(uint8_t kind) {
  switch (kind & 3) {
    case 0: return new TCombatRS;
    case 1: return new TBehaviorRS;
    case 2: return new TTaskColorsRS;
    default: return new TDungeonEnemySettingsList;
  }
}

void CheckLinks(TCombatRS& combat) {
  combat.ResolveLinks(nullptr);
  for (const TSourceInfoLink* link : {&combat.unknownSourceInfo, &combat.drownedSourceInfo, &combat.sacrificedSourceInfo})
    if (TSourceInfo* info = link->GetSourceInfo(); info && (info->id != link->id || combat.sourceInfos.IndexOf(info) < 0))
      abort();
  combat.ReleaseLinks();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (settingstest::RegisterSettingsTableClasses(), RegisterSystemSettingsClasses(),
                                  RegisterObjectClass<TSourceInfo>(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  const TERef object = fuzzarchive::ReadStable(&CombatSettingsMake, data[0], data + 1, size - 1, (data[0] & 0x80) != 0);
  if (auto* combat = object.As<TCombatRS>()) CheckLinks(*combat);
  if (auto* enemies = object.As<TDungeonEnemySettingsList>()) enemies->ResolveAll(nullptr);
  return 0;
}
