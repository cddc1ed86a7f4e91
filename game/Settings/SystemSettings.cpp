/*
 * Adds the game-wide settings classes to the class registry in one call: the classes declared with
 * VT_SETTINGS_SHELL and the gameplay and expansion settings by name, the other areas through their
 * own registration functions.
 */
#include "game/Settings/SystemSettings.h"

#include "game/Settings/GameplaySettings.h"
#include "game/Settings/LODCrossFader.h"

void RegisterSystemSettingsClasses() {
  RegisterResourceSettingsClasses();
  RegisterObjectClass<TGameplayRS>();
  RegisterObjectClass<TMinionRS>();
  RegisterObjectClass<TCharacterRS>();
  RegisterObjectClass<TCameraRS>();
  RegisterObjectClass<TBehaviorRS>();
  RegisterObjectClass<TControlRS>();
  RegisterObjectClass<TTaskColorsRS>();
  RegisterObjectClass<TCombatRS>();
  RegisterObjectClass<TExpansionRS>();
  RegisterItemLinkClass();
  RegisterTowerObjectSettingsClasses();
  RegisterDetailSettingsClasses();
  RegisterSoundSettingsClasses();
  RegisterMultiplayerSettingsClasses();
  RegisterInterfaceSettingsClasses();
  RegisterLODCrossFaderClasses();
}
