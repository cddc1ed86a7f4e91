// The game-wide settings objects the system resource pack holds by value,
// one class per area, each with its display name and declaration table.
#pragma once
#include "game/Settings/System/CharacterSettings.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/ControlSettings.h"
#include "game/Settings/System/DetailSettings.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/MultiplayerSettings.h"
#include "game/Settings/System/ResourceSettings.h"
#include "game/Settings/System/SoundSettings.h"
#include "game/Settings/System/TowerObjectSettings.h"

// Registers the settings classes of the headers above (and the gameplay and
// expansion settings) with the class registry.
void RegisterSystemSettingsClasses();
