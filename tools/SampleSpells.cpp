/*
 * Points the whip's destruction animation in the system pack's spell library at the characters'
 * gesture and sets its key frame, changing the pack in memory only; saving it is left to the
 * caller.
 */
#include "tools/SampleSpells.h"

#include <cstdio>
#include <string>

#include "game/Player/Spells/PlayerSpells.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZResourcePack.h"
#include "testsupport/SampleCharacters.h"

namespace sample {

int FillSampleSpellSettings(TSystemResourcePack& pack) {
  TEObject* spells = pack.GetSpellSettingsLibrary();
  // Guards the static_cast below: on a null or foreign object nothing has been changed yet.
  if (!spells || !spells->IsKindOf(TPlayerSpellSettingsLibrary::kClassId)) {
    std::fprintf(stderr, "vtpack: sample spells: the system pack holds no spell library\n");
    return 1;
  }
  auto* library = static_cast<TPlayerSpellSettingsLibrary*>(spells);
  // The link is text: the library number in brackets, then the resource's name.
  const std::string gesture =
      "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kCharacterPackNumber)) + "]GESTURE";
  library->whipGlobal.destructionAnimation.GetAnimationResourceLink()->SetTargetByName(gesture.c_str());
  library->whipGlobal.destructionKeyFrame = 0.5f;
  return 0;
}

}  // namespace sample
