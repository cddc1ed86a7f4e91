// The game-wide settings objects the system resource pack holds by value,
// one class per area, each with its display name and declaration table.
#pragma once
#include "game/Settings/CharacterSettings.h"
#include "game/Settings/CombatSettings.h"
#include "game/Settings/ControlSettings.h"
#include "game/Settings/DetailSettings.h"
#include "game/Settings/InterfaceSettings.h"
#include "game/Settings/MinionSettings.h"
#include "game/Settings/MultiplayerSettings.h"
#include "game/Settings/ResourceSettings.h"
#include "game/Settings/SoundSettings.h"
#include "game/Settings/TowerObjectSettings.h"

// Registers the settings classes of the headers above (and the gameplay and
// expansion settings) with the class registry.
void RegisterSystemSettingsClasses();
