#include "game/Settings/SystemSettings.h"

#include "game/Settings/GameplaySettings.h"
#include "game/Settings/LODCrossFader.h"
#include "game/Settings/PhysicsSettings.h"
#include "game/Settings/TargetPriorities.h"

void RegisterSystemSettingsClasses() {
  RegisterResourceSettingsClasses();
  RegisterPhysicsSettingsClasses();
  RegisterTargetPriorityClasses();
  RegisterCombatSettingsClasses();
  RegisterObjectClass<TGameplayRS>();
  RegisterMinionSettingsClasses();
  RegisterCharacterSettingsClasses();
  RegisterControlSettingsClasses();
  RegisterObjectClass<TExpansionRS>();
  RegisterItemLinkClass();
  RegisterTowerObjectSettingsClasses();
  RegisterDetailSettingsClasses();
  RegisterSoundSettingsClasses();
  RegisterMultiplayerSettingsClasses();
  RegisterInterfaceSettingsClasses();
  RegisterLODCrossFaderClasses();
}
