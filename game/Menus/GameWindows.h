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
#include "game/Menus/Window.h"
#include "game/Menus/TitleWindows.h"
#include "game/Menus/WindowManager.h"

class TKZSaveGameIndex;

// The title menu is in game/Menus/TitleWindows.h.

// A save window lets the player pick one of the ten save slots, then does
// what needs the slot: a new game in it, loading it, saving into it, or
// saving into the last slot used. Opened with a client, the window runs on
// that client's save-game manager: the storage check (the manager's index
// state), the slot choice (the list, or a slot its kind preselects), the
// questions through the client's message box, and the operation itself.
// Opened without one it is a record its owner ends with Finish. Either way
// the owner polls for the end state (8), reads the result (`answer`) and
// takes the window with CloseSaveWindow.
class TClient;
class TSaveGameManager;

class TSaveGameWindow : public TWindow {
  TE_CLASS_INFO(TSaveGameWindow, TWindow, 0x500010)
};

// The save windows' common part answers the class of TSaveGameWindow.
class TSaveWindow : public TSaveGameWindow {
 public:
  enum State : int32_t {
    kClosed = 0,
    kPreparing = 1,
    kChoosing = 2,
    kOverwriteQuestion = 3,
    kCommitting = 4,
    kExecuting = 5,
    kDamagedQuestion = 6,
    kFailureMessage = 7,
    kEndState = 8,
    kWrongVersion = 9,
  };
  enum Result : int32_t {
    kResultDone = 0,
    kResultOverwriteDeclined = 1,
    kResultNoSlot = 3,
    kResultDamagedDeclined = 4,
    kResultBack = 5,
    kResultFailureDeclined = 6,
    kResultReopened = 7,
  };
  static constexpr int32_t kSlotCount = 10;
  // Saves with a build stamp above this were written by a later version.
  static constexpr int32_t kNewestReadableStamp = 803763;

  ~TSaveWindow() override;
  void Open() { Open(nullptr); }
  void Open(TClient* client);
  // Puts the window into its end state with the result.
  void Finish(int32_t value) {
    answer = value;
    refused = value != kResultDone;
    state = kEndState;
  }
  // The owner takes the finished window: closed, and a window that did not
  // end with 0 gives the manager back the slot that was current at Open.
  virtual void CloseSaveWindow();
  // The owner ends the window early: every step that would wait for the
  // player closes the window instead.
  void RequestClose();
  bool IsOpen() const { return state != kClosed; }
  bool IsFinished() const { return state == kEndState; }
  // Polls the storage check, lets the client deliver a message-box answer,
  // and notices a finish request or a lost index.
  void Update(int64_t now, int64_t elapsed) override;

  // The player's choices while the slot list shows (state 2).
  void ChooseSlot(int32_t slot);
  void Back();

  // Whether any save window is open in this process.
  static bool IsAnyOpen();
  // A shown window, hidden, gives the client's input back (play-state
  // request 4); its slot list took it (request 3) when it showed.
  void Hide() override;

  int32_t state = kClosed;
  int32_t answer = 0;
  bool closeRequested = false;
  bool refused = false;     // the window did not end with 0
  bool freshGame = false;   // the player chose a fresh game over a save
  int32_t currentSave = -1;
  // Load window bytes: show-list, load, continue-newest, use-last,
  // refresh-storage.
  uint8_t modes[5] = {};
  int32_t startSlot = -1;
  int32_t chosen = -1;
  bool storageWait = false;
  // The list as shown: which slot buttons are enabled, and the selected one.
  bool slotEnabled[kSlotCount] = {};
  int32_t selectedSlot = -1;
  int32_t listShows = 0;

 protected:
  // The kind's answers (the new-game window's by default).
  // The slot to use without the list, or -1 with *showList set to show it.
  virtual int32_t PickSlot(bool* showList);
  virtual void Execute() { Complete(false); }
  virtual bool CommitSaves() const { return false; }
  virtual bool OnlyUsedSlots() const { return false; }
  virtual bool ChecksVersion() const { return false; }
  virtual bool IsSlotUsed(int32_t slot) const;
  virtual void OnFailureAnswer(int32_t) {}
  virtual void OnLoadResult(int32_t) {}
  virtual void OnFinished() {}

  TSaveGameManager* Manager() const;
  bool HasAnySave() const;
  int32_t NewestSaveSlot() const;
  void Complete(bool retry);
  void ShowFailure(const char* text);
  void AskDamagedData();
  // Chosen -1, state 1 and the storage check again.
  void Retry();
  // The end state with the result, or the closed window on a finish request.
  void End(int32_t result);

  TClient* client_ = nullptr;

 private:
  void StorageCheck();
  void OnIndexState(int32_t indexState);
  void Populate();
  void ShowSlots(int32_t slot);
  void Commit();
  void OnOperationDone(int32_t result);
  void OnStorageLost();
  void AskOverwrite();
  void ShowWrongVersion();
  // The question: its state, text and buttons; the answer comes to
  // OnAnswer. On a finish request the window closes instead.
  void Ask(int32_t questionState, const char* text, int32_t buttons);
  void OnAnswer(int32_t answer);
  void Close();
  static void OperationDone(int32_t code, void* self);
  static int32_t AnswerArrived(void* self, int32_t answer);
  bool SlotHasNewerSave(int32_t slot) const;
};

class TLoadGameSaveWindow : public TSaveWindow {
  TE_CLASS_INFO_WITH_BASE_ID(TLoadGameSaveWindow, TSaveWindow, 0x50002a, TSaveGameWindow::kClassId)

 protected:
  int32_t PickSlot(bool* showList) override;
  void Execute() override;
  bool OnlyUsedSlots() const override { return true; }
  bool ChecksVersion() const override { return true; }
  bool IsSlotUsed(int32_t) const override { return false; }
  void OnFailureAnswer(int32_t answer) override;
  void OnLoadResult(int32_t code) override;

 private:
  static void LoadDone(int32_t code, void* self);
};
class TNewGameSaveWindow : public TSaveWindow {
  TE_CLASS_INFO_WITH_BASE_ID(TNewGameSaveWindow, TSaveWindow, 0x500029, TSaveGameWindow::kClassId)
};
class TSelectSlotSaveWindow : public TSaveWindow {
  TE_CLASS_INFO_WITH_BASE_ID(TSelectSlotSaveWindow, TSaveWindow, 0x50002b, TSaveGameWindow::kClassId)

 protected:
  int32_t PickSlot(bool* showList) override;
  bool CommitSaves() const override { return true; }
};
// Saves its copy of the game record into the last slot used.
class TAutoSaveSaveGameWindow : public TSaveWindow {
  TE_CLASS_INFO_WITH_BASE_ID(TAutoSaveSaveGameWindow, TSaveWindow, 0x50002f, TSaveGameWindow::kClassId)

 public:
  TERef game;

 protected:
  int32_t PickSlot(bool* showList) override;
  void Execute() override;
  void OnFailureAnswer(int32_t answer) override;
  void OnFinished() override { game.ReleaseRef(); }

 private:
  static void SaveDone(int32_t code, void* self);
};

// The loading screen: a picture, a first text and the tip that replaces it.
class TLoadingWindow : public TWindow {
  TE_CLASS_INFO(TLoadingWindow, TWindow, 0x500021)

 public:
  std::string picture;
  std::string firstText;
  std::string tipText;
  bool textShown = false;
  bool locationCaption = false;
};

class TPauseWindow : public TWindow {
  TE_CLASS_INFO(TPauseWindow, TWindow, 0x500004)

 public:
  bool networkForm = false;
};
class TDeathWindow : public TWindow {
  TE_CLASS_INFO(TDeathWindow, TWindow, 0x500008)
};
class TGameInfoWindow : public TWindow {
  TE_CLASS_INFO(TGameInfoWindow, TWindow, 0x500003)

 public:
  int32_t fillCount = 0;
};

// The match results: scores, the opponent-gone mark, chat and two panels.
class TMultiplayerMatchScoreWindow : public TWindow {
  TE_CLASS_INFO(TMultiplayerMatchScoreWindow, TWindow, 0x500016)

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
class TMinionWindow : public THUDWindow {
  TE_CLASS_INFO(TMinionWindow, THUDWindow, 0x468004)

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
// The travel windows: modal client windows.
class TTeleportWindow : public TClientWindow {
  TE_CLASS_INFO(TTeleportWindow, TClientWindow, 0x468019)

 public:
  using TClientWindow::TClientWindow;
};
class TAnnounceWindow : public THUDWindow {
  TE_CLASS_INFO(TAnnounceWindow, THUDWindow, 0x468011)

 public:
  bool frameShown = false;
};
class TDungeonWindow : public TTeleportWindow {
  TE_CLASS_INFO(TDungeonWindow, TTeleportWindow, 0x46800b)

 public:
  void Accept() override { ++accepts; }
  void Cancel() override { ++cancels; }
  int32_t fills = 0;
  int32_t accepts = 0;
  int32_t cancels = 0;
};
class TWorldStoneWindow : public TTeleportWindow {
  TE_CLASS_INFO(TWorldStoneWindow, TTeleportWindow, 0x468010)

 public:
  int32_t settings[2] = {0, 0};
};
// A window that opens for a tower object: the object and the mode.
class TTowerObjectWindow : public TWindow {
  TE_CLASS_INFO(TTowerObjectWindow, TWindow, 0x46801b)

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
class TItemRackWindow : public TTowerObjectWindow {
  TE_CLASS_INFO(TItemRackWindow, TTowerObjectWindow, 0x46800c)
};
class TSpawningPitWindow : public TTowerObjectWindow {
  TE_CLASS_INFO(TSpawningPitWindow, TTowerObjectWindow, 0x46800f)
};
class TBuyableWindow : public TTowerObjectWindow {
  TE_CLASS_INFO(TBuyableWindow, TTowerObjectWindow, 0x468021)
};
// The tutorial message of the HUD.
class TTutMessageWindow : public THUDWindow {
  TE_CLASS_INFO(TTutMessageWindow, THUDWindow, 0x46801a)
};
class TQuestMessageWindow : public TWindow {
  TE_CLASS_INFO(TQuestMessageWindow, TWindow, 0x468020)

 public:
  std::string text;
};

class TClient;
// The client's tutorial manager (least form: what the client asks of it):
// bound to its client, advanced while its window shows a lesson, reset.
class TTutorialManager {
 public:
  void Bind(TClient* owner) {
    client = owner;
    ++binds;
  }
  bool HasLesson() const { return lesson; }
  void Advance() { ++advances; }
  void Reset() {
    lesson = false;
    ++resets;
  }
  // The player image's tutorial events (7 and 8), in order.
  void HandleEvent(int32_t event) { events.push_back(event); }
  TClient* client = nullptr;
  std::vector<int32_t> events;
  bool lesson = false;
  int32_t binds = 0;
  int32_t advances = 0;
  int32_t resets = 0;
};

// The client's compass minimap (least form: what the client asks of it).
class TCompassMinimapDisplay {
 public:
  void Reset() { ++resets; }
  void Clear() { ++clears; }
  void RestoreDeviceObjects(void* /*device*/) { ++restores; }
  int32_t resets = 0;
  int32_t clears = 0;
  int32_t restores = 0;
};

// The minion information window: the minion image it shows and the value
// the image fills it with; it fades in from its current opacity.
class TMinionInfoWindow : public TWindow {
  TE_CLASS_INFO(TMinionInfoWindow, TWindow, 0x46802a)

 public:
  TERef minion;  // the TMinionI shown, or none
  float value = 0.0f;
  float opacity = 0.0f;
};

// The transition text: fades in from its current opacity.
class TTransitionMessageWindow : public TGameWindow {
 public:
  std::string text;
  float opacity = 0.0f;
  bool fadingIn = false;
};
