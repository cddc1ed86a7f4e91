/*
 * Binds the player's spell settings to the avatar's own character and appearance while the pack's
 * links are resolved, and registers the class for the object system.
 */
#include "game/Player/PlayerSpells.h"

#include "game/Settings/System/ResourceManager.h"

int32_t TPlayerSpellSettingsLibrary::ResolveLinks(TResourceManager* manager) {
  ReleaseLinks();
  if (!manager) return -1;
  return manager->FindCharacterAppearance(kOwnCharacter, kOwnCharacter, ownCharacter, ownAppearance);
}

int32_t TPlayerSpellSettingsLibrary::ReleaseLinks() {
  ownCharacter.ReleaseRef();
  ownAppearance.ReleaseRef();
  return 0;
}

void RegisterPlayerSpellClasses() { RegisterObjectClass<TPlayerSpellSettingsLibrary>(); }
