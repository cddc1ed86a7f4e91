// The least of the windows the game states drive: the title menu, the save
// windows, the loading screen, the in-game menus and the match results. Each
// is a record the states show, hide, open and read; the widgets that draw
// them come with the menus.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Object/EObject.h"
#include "base/Text/EStrings.h"
#include "game/Menus/BuyableWindow.h"
#include "game/Menus/CommandWindows.h"
#include "game/Menus/DeathWindow.h"
#include "game/Menus/DungeonWindow.h"
#include "game/Menus/GameInfoWindow.h"
#include "game/Menus/ItemRackWindow.h"
#include "game/Menus/LoadingWindow.h"
#include "game/Menus/MatchScoreWindows.h"
#include "game/Menus/MessageWindows.h"
#include "game/Menus/MinionWindow.h"
#include "game/Menus/NoticeWindows.h"
#include "game/Menus/MinimapDisplays.h"
#include "game/Menus/OptionsWindows.h"
#include "game/Menus/PauseWindow.h"
#include "game/Menus/TutorialManager.h"
#include "game/Menus/SaveWindows.h"
#include "game/Menus/TeleportWindows.h"
#include "game/Menus/Window.h"
#include "game/Menus/TitleWindows.h"
#include "game/Menus/TowerObjectWindows.h"
#include "game/Menus/WindowManager.h"

class TKZSaveGameIndex;

// The title menu is in game/Menus/TitleWindows.h.

// The pause menu is in game/Menus/PauseWindow.h.

// The match results are in game/Menus/MatchScoreWindows.h.

// The HUD's minion window is in game/Menus/MinionWindow.h.

// The console actions, announcement, console and timer windows are in
// game/Menus/CommandWindows.h.

// The saving notice and the end-game window are in game/Menus/NoticeWindows.h.

// The travel windows are in game/Menus/TeleportWindows.h.
// The quest, tutorial, transition and minion information windows are in
// game/Menus/MessageWindows.h.

// The tutorial manager is in game/Menus/TutorialManager.h.
