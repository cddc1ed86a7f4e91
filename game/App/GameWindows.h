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
#include "game/App/WindowManager.h"

class TKZSaveGameIndex;

// The main menu.
class TTitleWindow : public TGameWindow {
 public:
  // The continue and load buttons are enabled and shown when a save summary
  // is given.
  void Fill(const TKZSaveGameIndex* summary) {
    hasSummary = summary != nullptr;
    loadShown = hasSummary;
  }
  bool hasSummary = false;
  bool continueShown = false;
  bool loadShown = false;
  bool rootActive = false;
  bool difficultyShown = false;
};

// A save window runs from Open until it reaches its end state (8); the answer
// and the flags tell what the player chose.
class TSaveWindow : public TGameWindow {
 public:
  static constexpr int32_t kEndState = 8;
  void Open() {
    state = 1;
    answer = 0;
    closeRequested = false;
    Show();
  }
  // The player's choice ends the run.
  void Finish(int32_t value) {
    answer = value;
    state = kEndState;
  }
  // Ends the window's run once it has reached its end state.
  virtual void CloseSaveWindow() {
    if (state != kEndState) return;
    state = 0;
    Hide();
  }
  void RequestClose() {
    if (state != 0) closeRequested = true;
  }
  bool IsOpen() const { return state != 0; }
  bool IsFinished() const { return state == kEndState; }

  int32_t state = 0;
  int32_t answer = 0;
  bool closeRequested = false;
  bool refused = false;     // the save was refused, or the window cancelled
  bool freshGame = false;   // the player chose a fresh game over a save
  int32_t currentSave = -1;
  uint8_t modes[5] = {};
};

class TLoadGameSaveWindow : public TSaveWindow {};
class TNewGameSaveWindow : public TSaveWindow {};
class TSelectSlotSaveWindow : public TSaveWindow {};
// Holds a copy of the game record while it runs.
class TAutoSaveSaveGameWindow : public TSaveWindow {
 public:
  void CloseSaveWindow() override {
    if (state != kEndState) return;
    TSaveWindow::CloseSaveWindow();
    game.ReleaseRef();
  }
  TERef game;
};

// The loading screen: a picture, a first text and the tip that replaces it.
class TLoadingWindow : public TGameWindow {
 public:
  std::string picture;
  std::string firstText;
  std::string tipText;
  bool textShown = false;
  bool locationCaption = false;
};

class TPauseWindow : public TGameWindow {
 public:
  bool networkForm = false;
};
class TDeathWindow : public TGameWindow {};
class TGameInfoWindow : public TGameWindow {
 public:
  int32_t fillCount = 0;
};

// The match results: scores, the opponent-gone mark, chat and two panels.
class TMultiplayerMatchScoreWindow : public TGameWindow {
 public:
  void ActivateComponent(int32_t panel) {
    if (panel >= 0 && panel < 2) ++panelActivations[panel];
  }
  int32_t playerCount = 0;
  bool opponentGone = false;
  bool scoreActive = false;
  int32_t panelActivations[2] = {};
  std::vector<std::string> chatLines;
};

// The HUD's minion window: the selected minion kind and variant.
class TMinionWindow : public TGameWindow {
 public:
  void ShowSelection(int32_t selectedKind, int32_t selectedVariant) {
    kind = selectedKind;
    variant = selectedVariant;
    ++selectionUpdates;
  }
  int32_t kind = 0xFFFF;
  int32_t variant = 0;
  int32_t selectionUpdates = 0;
};

// The HUD's console actions window: the minion selection menu with the
// chosen kind and variant highlighted.
class TConsoleActionsWindow : public TGameWindow {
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
class TSaveMessageWindow : public TGameWindow {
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
class TEndGameWindow : public TGameWindow {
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
class TAnnounceWindow : public TGameWindow {
 public:
  bool frameShown = false;
};
class TDungeonWindow : public TGameWindow {
 public:
  void Accept() override { ++accepts; }
  void Cancel() override { ++cancels; }
  int32_t fills = 0;
  int32_t accepts = 0;
  int32_t cancels = 0;
};
class TWorldStoneWindow : public TGameWindow {
 public:
  int32_t settings[2] = {0, 0};
};
// A window that opens for a tower object: the object and the mode.
class TTowerObjectWindow : public TGameWindow {
 public:
  void OpenFor(TEObject* target, int32_t openMode) {
    object = target;
    mode = openMode;
    Show();
    ++opens;
  }
  void Accept() override { ++accepts; }
  TEObject* object = nullptr;
  int32_t mode = 0;
  int32_t opens = 0;
  int32_t accepts = 0;
};
class TQuestMessageWindow : public TGameWindow {
 public:
  std::string text;
};

// The transition text: fades in from its current opacity.
class TTransitionMessageWindow : public TGameWindow {
 public:
  std::string text;
  float opacity = 0.0f;
  bool fadingIn = false;
};
