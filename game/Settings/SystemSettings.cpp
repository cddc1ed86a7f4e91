#include "game/Settings/SystemSettings.h"

#include "game/Settings/GameplaySettings.h"
#include "game/Settings/LODCrossFader.h"
#include "game/Settings/TargetPriorities.h"

void RegisterSystemSettingsClasses() {
  RegisterResourceSettingsClasses();
  RegisterTargetPriorityClasses();
  RegisterCombatSettingsClasses();
  RegisterObjectClass<TGameplayRS>();
  RegisterObjectClass<TMinionRS>();
  RegisterObjectClass<TCharacterRS>();
  RegisterObjectClass<TCameraRS>();
  RegisterObjectClass<TControlRS>();
  RegisterObjectClass<TExpansionRS>();
  RegisterItemLinkClass();
  RegisterTowerObjectSettingsClasses();
  RegisterDetailSettingsClasses();
  RegisterSoundSettingsClasses();
  RegisterMultiplayerSettingsClasses();
  RegisterInterfaceSettingsClasses();
  RegisterLODCrossFaderClasses();
}
