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

// The HUD's console actions window: the minion selection menu with the
// chosen kind and variant highlighted.
class TConsoleActionsWindow : public THUDWindow {
  TE_CLASS_INFO(TConsoleActionsWindow, THUDWindow, 0x468005)

 public:
  void OpenMenu() {
    menuOpen = true;
    ++opens;
  }
  // Fades out over 0.5 seconds.
  void CloseMenu() {
    if (menuOpen) ++closes;
    menuOpen = false;
  }
  void HighlightChoice(int32_t chosenKind, int32_t chosenVariant) {
    kind = chosenKind;
    variant = chosenVariant;
  }
  // The four minion-kind buttons (kinds 1, 2, 4, 8) take the kinds the
  // player may select.
  void RefreshKindButtons(const uint8_t available[4]) {
    for (int32_t i = 0; i < 4; ++i) kindButtons[i] = available[i] ? 1 : 0;
    ++kindRefreshes;
  }
  bool menuOpen = false;
  int32_t kind = 0xFFFF;
  int32_t variant = 0;
  int32_t opens = 0;
  int32_t closes = 0;
  uint8_t kindButtons[4] = {0, 0, 0, 0};
  int32_t kindRefreshes = 0;
};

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

// The client's in-game windows (least forms: what the client asks of them).
// The travel windows are in game/Menus/TeleportWindows.h.
class TAnnounceWindow : public THUDWindow {
  TE_CLASS_INFO(TAnnounceWindow, THUDWindow, 0x468011)

 public:
  bool frameShown = false;
};
// The quest, tutorial, transition and minion information windows are in
// game/Menus/MessageWindows.h.

// The tutorial manager is in game/Menus/TutorialManager.h.
