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

// The save-game manager's "saving" notice: its text key and display time, and
// the names of the content packs a refused load missed.
class TSaveMessageWindow : public TWindow {
  TE_CLASS_INFO(TSaveMessageWindow, TWindow, 0x46801e)

 public:
  void Setup(const char* key, float seconds) {
    textKey = key ? key : "";
    displaySeconds = seconds;
  }
  void Show() override {
    TGameWindow::Show();
    ++shows;
  }
  std::string textKey;
  float displaySeconds = 0.0f;
  int32_t shows = 0;
  TEStringList missingPacks;
};

// The end-game window: shown when the end-game fade is complete, unless one
// of its two panels is up.
class TEndGameWindow : public THUDWindow {
  TE_CLASS_INFO(TEndGameWindow, THUDWindow, 0x468029)

 public:
  void Open() {
    Show();
    if (!opened) ++opens;
    opened = true;
  }
  bool panelsShown[2] = {false, false};
  bool opened = false;
  int32_t opens = 0;
};

// The travel windows are in game/Menus/TeleportWindows.h.
// The quest, tutorial, transition and minion information windows are in
// game/Menus/MessageWindows.h.

// The tutorial manager is in game/Menus/TutorialManager.h.
