// The settings classes that the program registers with the game's own class
// table (an upper folder): the packs, the resource manager and its minimap
// marker list, the target priority sets and the dungeon enemy types. Tests
// and fuzz targets that run without that table register them here.
#pragma once
#include "base/Object/EObject.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/ResourceLists.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"

namespace settingstest {

inline void RegisterSettingsTableClasses() {
  RegisterObjectClass<TResourcePack>();
  RegisterObjectClass<TResourceManager>();
  RegisterObjectClass<TSystemResourcePack>();
  RegisterObjectClass<TTargetPrioritySetOverrideResponses>();
  RegisterObjectClass<TTargetPrioritySet>();
  RegisterObjectClass<TTargetPrioritySetList>();
  RegisterObjectClass<TDungeonEnemySettings>();
  RegisterObjectClass<TDungeonEnemySettingsList>();
  RegisterObjectClass<TExpansionSystemPack>();
  RegisterObjectClass<TMinimapMarkerListR>();
}

}  // namespace settingstest
