// The game-wide settings objects the system resource pack holds by value,
// one class per area, each with its display name. Their fields come with
// the settings of their areas; until then they archive nothing.
#pragma once
#include "game/Settings/DetailSettings.h"
#include "game/Settings/InterfaceSettings.h"
#include "game/Settings/MultiplayerSettings.h"
#include "game/Settings/ResourceSettings.h"
#include "game/Settings/SoundSettings.h"
#include "game/Settings/TowerObjectSettings.h"

// A settings class with its display name and no fields yet.
#define VT_SETTINGS_SHELL(Class, classId, displayName)  \
  class Class : public TResourceSettings {              \
    TE_CLASS_INFO(Class, TResourceSettings, classId)    \
                                                        \
   public:                                              \
    Class() { SetDisplayName(displayName); }            \
  };

VT_SETTINGS_SHELL(TMinionRS, 0x46001b, "Minion")
VT_SETTINGS_SHELL(TCharacterRS, 0x460076, "Characters")
VT_SETTINGS_SHELL(TCameraRS, 0x46001e, "Camera")
VT_SETTINGS_SHELL(TControlRS, 0x460033, "Controls")
VT_SETTINGS_SHELL(TBehaviorRS, 0x46006d, "Behavior")
VT_SETTINGS_SHELL(TTaskColorsRS, 0x46007a, "Task Colors")
VT_SETTINGS_SHELL(TCombatRS, 0x46007e, "Combat")

// Registers the settings classes above (and the gameplay and expansion
// settings) with the class registry.
void RegisterSystemSettingsClasses();
