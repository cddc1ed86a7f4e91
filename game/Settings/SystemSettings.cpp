#include "game/Settings/SystemSettings.h"

#include "game/Settings/GameplaySettings.h"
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
  RegisterObjectClass<TIconRS>();
  RegisterObjectClass<TDetailLevelRS>();
  RegisterObjectClass<TForgeInfoRS>();
  RegisterObjectClass<TSoundFXRS>();
  RegisterObjectClass<TMultiplayerRS>();
  RegisterObjectClass<TEnvironmentRS>();
  RegisterObjectClass<TInterfaceRS>();
  RegisterObjectClass<TOcclusionFadeRS>();
  RegisterObjectClass<TPlayerCombatAssistRS>();
  RegisterObjectClass<TMinimapRS>();
  RegisterObjectClass<TScannerRS>();
  RegisterObjectClass<TFormationRS>();
  RegisterObjectClass<TEndGameRS>();
  RegisterObjectClass<TExpansionRS>();
}
