// Four small in-game windows: the debug console (a memo of echoed lines and
// an edit whose lines go to the player as console commands), the HUD's
// announcement strip with its timed, half-split display of long texts, the
// game pad's four action buttons with their alternative slots, and the match
// clock. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/Menus/Core/Window.h"

class TKZClient;
class TintComponent;
class TintEdit;
class TintLabel;
class TintMemo;
class TWindowManager;

// The debug console. A typed line runs as console code in the player's
// simulation, so the console takes input only while the setting "QACheats"
// is on and never in a network match.
class TCommandWindow : public TWindow {
  TE_CLASS_INFO(TCommandWindow, TWindow, 0x468009)

 public:
  static constexpr int32_t kDefaultMaxEntries = 8;
  // Lines kept of what was written; older ones are dropped.
  static constexpr size_t kMaxLines = 256;

  TCommandWindow() : TWindow("Command") {}
  ~TCommandWindow() override;
  // "CmdPnl" (a child of the interface root; -1 without it), "CmdMemo" and
  // "CmdEdit"; the edit's lines come to the window.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // While shown, the edit keeps the focus (when it may take input).
  void Update(int64_t now, int64_t elapsed) override;
  // Echoes a UTF-8 line into the memo.
  virtual void AddLine(const char* text);
  // The display's texts: kept and echoed.
  void Print(const char* text) { AddLine(text); }
  // The typed line: sent as a console command through the client's input
  // control and echoed; refused (one log line) without "QACheats" or in a
  // network match. The edit is emptied in every case.
  void SubmitLine(const char* utf8);
  // Whether typed lines may run now.
  static bool InputAllowed();

  void SetWindowManager(TWindowManager* manager) { windowManager_ = manager; }
  TWindowManager* GetWindowManager() const { return windowManager_; }
  // The client the console's commands go to (the first local client).
  void SetClient(TKZClient* client) { client_ = client; }
  TKZClient* GetClient() const { return client_; }
  const std::vector<std::string>& GetLines() const { return lines_; }
  TintMemo* GetMemo() const { return memo_; }
  TintEdit* GetEdit() const { return edit_; }

 private:
  static void OnEnter(void* window, void* event);

  TWindowManager* windowManager_ = nullptr;
  TKZClient* client_ = nullptr;
  TintMemo* memo_ = nullptr;  // components: not counted
  TintEdit* edit_ = nullptr;
  std::vector<std::string> lines_;
};

// What the announcement strip reads of its owner, the client.
struct TAnnounceOwnerState {
  uint8_t cancel = 0;                 // the strip comes down at once
  int32_t currentAnnouncement = -1;   // -1: none
  int32_t pending = 0;
  uint8_t announcementShown = 0;      // cleared when the strip comes down
};

class TAnnounceWindow : public THUDWindow {
  TE_CLASS_INFO(TAnnounceWindow, THUDWindow, 0x468011)

 public:
  static constexpr int64_t kLinger = 1000000;

  // "AnnouncePnl" under the player prefix (-1 without it), "AnnounceMemo".
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Update(int64_t now, int64_t elapsed) override;

  // A new announcement: its text in the memo; a positive display time
  // counts down that long plus a second. Long texts show their first half
  // for half the display time. The owner then shows the window, lays out
  // the root and fits the lines.
  void SetAnnouncement(const char* textKey, float displaySeconds);
  void SetExpanded(bool expanded);
  // Left alignment 58 % expanded, 25.7 % not.
  void ApplyLayout();
  // The visible lines and the root's height for them.
  void FitLines();
  void ClearMemo();
  void SetOwner(TAnnounceOwnerState* owner) { owner_ = owner; }

  int64_t GetCountdown() const { return countdown_; }
  int64_t GetTotalDisplayTime() const { return totalDisplayTime_; }
  int32_t GetSplitLines() const { return splitLines_; }
  bool IsSplit() const { return split_ != 0; }
  TintMemo* GetMemo() const { return memo_; }

  // The client's record: a prompt window is up.
  bool frameShown = false;

 private:
  TAnnounceOwnerState* owner_ = nullptr;  // not counted
  TintMemo* memo_ = nullptr;
  int64_t countdown_ = 0;
  int64_t totalDisplayTime_ = 0;
  int64_t timeShown_ = 0;
  int32_t splitLines_ = 0;
  uint8_t split_ = 0;
  uint8_t expanded_ = 0;
  uint8_t expansionChanged_ = 0;
};

// The game pad's four action buttons (top, right, bottom, left), each with a
// plain slot and the alternative slots "B", "BMounted" and "BNonMounted".
class TConsoleActionsWindow : public THUDWindow {
  TE_CLASS_INFO(TConsoleActionsWindow, THUDWindow, 0x468005)

 public:
  enum Direction : int32_t { kTop = 0, kBottom = 1, kRight = 2, kLeft = 3 };
  enum Variant : int32_t { kPlain = 0, kB = 1, kBMounted = 2, kBNonMounted = 3 };

  // "ConsoleActionsPnl" under the player prefix (-1 without it) and its
  // slots.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Activate() override;
  void SetPlayerIndex(int32_t index) override;
  void SetSplitScreenMode(int32_t mode) override;

  // Availability bytes in the order top, right, bottom, left; the show
  // condition lets ShowActions show the window.
  void SetActionSource(const uint8_t* available, const uint8_t* showCondition);
  void ShowActions();
  // Button 1 top, 2 right, 4 bottom, 8 left; mode 1 mounted, 2 unmounted.
  void ShowAction(int32_t button, int32_t mode);
  void HideAllSlots();
  // The root's bottom and right alignment for the split-screen player.
  void Layout();
  TintComponent* GetSlot(int32_t direction, int32_t variant) const { return slots_[direction][variant]; }

  // What the client keeps in the window: the minion menu and its choice.
  void OpenMenu() {
    menuOpen = true;
    ++opens;
  }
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
  uint8_t activations = 0;  // Activate counts it down while above 0

 private:
  // The availability byte of a direction (source order top, right, bottom, left).
  bool Available(int32_t direction) const;
  void ClearComponents();

  TintComponent* counterPanel_ = nullptr;  // components: not counted
  TintComponent* counterLabel_ = nullptr;
  TintComponent* slots_[4][4] = {};
  TintComponent* extras_[4] = {};
  const uint8_t* available_ = nullptr;
  const uint8_t* showCondition_ = nullptr;
};

// The match clock: "m:ss", or "h:mm:ss" from one hour on.
class TInGameTimerWindow : public TWindow {
  TE_CLASS_INFO(TInGameTimerWindow, TWindow, 0x46801c)

 public:
  // "MainTimerPanel" (a child of the interface root; -1 without it) and its
  // "Label6".
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // While shown: the network's "SessionTimer" in whole seconds.
  void Update(int64_t now, int64_t elapsed) override;
  // Negative: an empty label. The label changes only when the text does.
  void SetSeconds(int32_t seconds);
  // Top alignment 47 % for mode 2, else 9 %.
  void SetSplitScreenMode(int32_t mode) override;
  TintLabel* GetLabel() const { return label_; }

 private:
  TintLabel* label_ = nullptr;
};
