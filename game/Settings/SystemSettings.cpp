#include "game/Settings/SystemSettings.h"

#include "game/Settings/GameplaySettings.h"
#include "game/Settings/PhysicsSettings.h"
#include "game/Settings/TargetPriorities.h"

void RegisterSystemSettingsClasses() {
  RegisterResourceSettingsClasses();
  RegisterPhysicsSettingsClasses();
  RegisterTargetPriorityClasses();
  RegisterObjectClass<TGameplayRS>();
  RegisterMinionSettingsClasses();
  RegisterCharacterSettingsClasses();
  RegisterControlSettingsClasses();
  RegisterObjectClass<TBehaviorRS>();
  RegisterObjectClass<TIconRS>();
  RegisterObjectClass<TDetailLevelRS>();
  RegisterObjectClass<TForgeInfoRS>();
  RegisterObjectClass<TTaskColorsRS>();
  RegisterObjectClass<TCombatRS>();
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
