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
#include "game/Menus/Tower/BuyableWindow.h"
#include "game/Menus/Play/CommandWindows.h"
#include "game/Menus/Play/DeathWindow.h"
#include "game/Menus/Tower/DungeonWindow.h"
#include "game/Menus/Play/GameInfoWindow.h"
#include "game/Menus/Tower/ItemRackWindow.h"
#include "game/Menus/FrontEnd/LoadingWindow.h"
#include "game/Menus/FrontEnd/MatchScoreWindows.h"
#include "game/Menus/Play/MessageWindows.h"
#include "game/Menus/Play/MinionWindow.h"
#include "game/Menus/Play/NoticeWindows.h"
#include "game/Menus/Play/MinimapDisplays.h"
#include "game/Menus/FrontEnd/OptionsWindows.h"
#include "game/Menus/Play/PauseWindow.h"
#include "game/Menus/Play/TutorialManager.h"
#include "game/Menus/FrontEnd/SaveWindows.h"
#include "game/Menus/Tower/TeleportWindows.h"
#include "game/Menus/Core/Window.h"
#include "game/Menus/FrontEnd/TitleWindows.h"
#include "game/Menus/Tower/TowerObjectWindows.h"
#include "game/Menus/Core/WindowManager.h"

class TKZSaveGameIndex;

// The title menu is in game/Menus/FrontEnd/TitleWindows.h.

// The pause menu is in game/Menus/Play/PauseWindow.h.

// The match results are in game/Menus/FrontEnd/MatchScoreWindows.h.

// The HUD's minion window is in game/Menus/Play/MinionWindow.h.

// The console actions, announcement, console and timer windows are in
// game/Menus/Play/CommandWindows.h.

// The saving notice and the end-game window are in game/Menus/Play/NoticeWindows.h.

// The travel windows are in game/Menus/Tower/TeleportWindows.h.
// The quest, tutorial, transition and minion information windows are in
// game/Menus/Play/MessageWindows.h.

// The tutorial manager is in game/Menus/Play/TutorialManager.h.
