#include "game/Settings/System/SystemSettings.h"

#include "base/Storage/EEmbeddedClasses.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/LODCrossFader.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "game/Settings/Records/AttachPoints.h"
#include "game/Settings/Records/TargetPriorities.h"

void RegisterSystemSettingsClasses() {
  RegisterResourceSettingsClasses();
  RegisterPhysicsSettingsClasses();
  RegisterTargetPriorityClasses();
  // The bone choice and the blow's arc that strikes and touches keep.
  RegisterAttachPointClasses();
  RegisterCombatSettingsClasses();
  RegisterObjectClass<TGameplayRS>();
  // Saving the gameplay settings writes the progression file: they live in
  // the system pack only, never re-created from a class id in other data.
  MarkClassEmbeddedOnly(TGameplayRS::kClassId);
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
