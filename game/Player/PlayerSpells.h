// The player's spell tuning as the system pack holds it, so far the least
// the pack asks of it: created by class id, archived embedded, and bound to
// the Vorthane's own character while the pack's links are resolved.
#pragma once
#include <cstdint>

#include "game/Settings/System/ResourceSettings.h"

class TPlayerSpellSettingsLibrary : public TSettingsGroup {
  TE_CLASS_INFO_WITH_BASE_ID(TPlayerSpellSettingsLibrary, TSettingsGroup, 0x46bcbc, TEObject::kClassId)

 public:
  static constexpr const char* kOwnCharacter = "Vorthane";

  TPlayerSpellSettingsLibrary() = default;

  // Looks up the Vorthane's own character ("Vorthane" as second name and
  // appearance name) through the game's resource manager.
  int32_t ResolveLinks(TResourceManager* manager) override;
  int32_t ReleaseLinks() override;

  TERef ownCharacter;   // TCharacterR, while resolved
  TERef ownAppearance;  // its "Vorthane" appearance
};

void RegisterPlayerSpellClasses();
