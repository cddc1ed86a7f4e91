// The game-wide settings objects the system resource pack holds by value,
// one class per area, each with its display name. Their fields come with
// the settings of their areas; until then they archive nothing.
#pragma once
#include "game/Settings/CharacterSettings.h"
#include "game/Settings/ControlSettings.h"
#include "game/Settings/MinionSettings.h"
#include "game/Settings/ResourceSettings.h"

// A settings class with its display name and no fields yet.
#define VT_SETTINGS_SHELL(Class, classId, displayName)  \
  class Class : public TResourceSettings {              \
    TE_CLASS_INFO(Class, TResourceSettings, classId)    \
                                                        \
   public:                                              \
    Class() { SetDisplayName(displayName); }            \
  };

VT_SETTINGS_SHELL(TBehaviorRS, 0x46006d, "Behavior")
VT_SETTINGS_SHELL(TIconRS, 0x460049, "Particle Icons")
// The system pack names its four instances after the detail levels.
VT_SETTINGS_SHELL(TDetailLevelRS, 0x46001d, "")
VT_SETTINGS_SHELL(TForgeInfoRS, 0x460055, "Tower Objects")
VT_SETTINGS_SHELL(TTaskColorsRS, 0x46007a, "Task Colors")
VT_SETTINGS_SHELL(TCombatRS, 0x46007e, "Combat")
VT_SETTINGS_SHELL(TSoundFXRS, 0x460092, "SoundFX")
VT_SETTINGS_SHELL(TMultiplayerRS, 0x46009b, "Multiplayer")
VT_SETTINGS_SHELL(TEnvironmentRS, 0x46009c, "Environment")
VT_SETTINGS_SHELL(TInterfaceRS, 0x4600c6, "Interface")
VT_SETTINGS_SHELL(TOcclusionFadeRS, 0x4600d6, "Occlusion Fade")
VT_SETTINGS_SHELL(TPlayerCombatAssistRS, 0x4600db, "Player Combat Assist")
VT_SETTINGS_SHELL(TMinimapRS, 0x4600ea, "Minimap")
VT_SETTINGS_SHELL(TScannerRS, 0x460036, "Minimap Scanner")
VT_SETTINGS_SHELL(TFormationRS, 0x46bc30, "Formations")
VT_SETTINGS_SHELL(TEndGameRS, 0x46c024, "End Game")

// Registers the settings classes above (and the gameplay and expansion
// settings) with the class registry.
void RegisterSystemSettingsClasses();
