// The QA cheat menu window: fifteen rows of a scrolling list of debug
// switches and cheats grouped under header rows, with a highlight behind
// every switch that is on. Each time it is shown it rebuilds its entries
// (the fixed cheats, then the script cheats of the gameplay settings); a row
// chosen runs its cheat: the display switches toggle locally and the entry
// travels to the simulation in a TQACheatCommand. Main thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "game/Menus/Core/Window.h"

class TERef;
class TintButton;
class TintComponent;
class TintManager;
class TQACheatData;
class TResourceCheatScriptList;

// Which cheats are on (bit id % 32 of word id / 32) and whether that changed
// since the QA window last looked.
struct TQAState {
  uint32_t bits[4] = {0, 0, 0, 0};
  bool changed = false;
  bool IsOn(int32_t id) const { return id >= 0 && id < 128 && (bits[id / 32] >> (id % 32) & 1u) != 0; }
  void Toggle(int32_t id) {
    if (id < 0 || id >= 128) return;
    bits[id / 32] ^= 1u << (id % 32);
    changed = true;
  }
};

// The cheats that switch what this station draws (frame rate, engine and
// memory usage, the build banner): toggled here, never only by the
// simulation.
bool IsLocalDisplayCheat(int32_t id);
// The switch of the frame rate counter ("Show FPS").
constexpr int32_t kQAShowFps = 23;

class TQAWindow : public TClientWindow {
  TE_CLASS_INFO(TQAWindow, TClientWindow, 0x468023)

 public:
  static constexpr int32_t kRows = 15;
  static constexpr int32_t kPageUp = 260;
  static constexpr int32_t kPageDown = 261;

  // Queues a command with the owner client; null: TKZClient's queue.
  using QueueCommand = void (*)(TKZClient* client, TEObject* command);

  ~TQAWindow() override;
  // "QAMenu" (top level, -1 without it) becomes the root, its page keys
  // handled; "BackBtn" hides, the scroll buttons scroll, and the rows
  // "CheatBtn1".."CheatBtn15" with "CheatBtnBackground1".. are bound. 0.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // Rebuilds the entries, then, when hidden: fills the rows and shows.
  void Show() override;
  // Refills the rows when the QA state reports a change.
  void Update(int64_t now, int64_t elapsed) override;
  // The client's cancel request closes the menu.
  void RequestCancel() override {
    TClientWindow::RequestCancel();
    Hide();
  }

  // A command carrying a copy of the entry at the index into `out`; `out`
  // ends empty outside the list.
  void MakeCommand(int32_t index, TERef& out) const;
  // The row's cheat (a header or an empty row: nothing).
  void ChooseRow(int32_t row);
  // The entry at the index: a local display switch toggles in the QA
  // state, and every cheat is queued as a command. Headers do nothing.
  void RunCheat(int32_t index);
  // By one, kept within 0 .. entries - 15.
  void Scroll(int32_t delta);
  // Page keys: by fifteen, down only while an entry stays, within 0 ..
  // entries - 1.
  void PageKey(int32_t code);
  void FillRows();

  int32_t GetTopRow() const { return topRow_; }
  TintButton* GetRowButton(int32_t row) const { return row >= 0 && row < kRows ? buttons_[row] : nullptr; }
  TintComponent* GetRowBackground(int32_t row) const {
    return row >= 0 && row < kRows ? backgrounds_[row] : nullptr;
  }
  const TQACheatData* GetEntry(int32_t index) const;

  // The script cheats the menu lists (not owned); null: those of the system
  // pack's gameplay settings (GetCheatScripts).
  const TResourceCheatScriptList* cheatScripts = nullptr;
  // The client's QA state (not owned); null: nothing is highlighted and no
  // row runs.
  TQAState* qaState = nullptr;
  QueueCommand queueCommand = nullptr;
  TEObjectList entries;

 private:
  static void OnBack(void* window, void* event);
  static void OnScrollUp(void* window, void* event);
  static void OnScrollDown(void* window, void* event);
  static void OnRow(void* window, void* event);
  static void OnPadButton(void* window, void* event);
  int32_t EntryCount() const { return entries.GetCount(); }
  int32_t EntryId(int32_t index) const;
  void ClearComponents();

  TintManager* interfaceManager_ = nullptr;
  TintButton* buttons_[kRows] = {};
  TintComponent* backgrounds_[kRows] = {};
  int32_t topRow_ = 0;
  TintButton* scrollUp_ = nullptr;
  TintButton* scrollDown_ = nullptr;
  TintButton* back_ = nullptr;
  TintComponent* keyPanel_ = nullptr;  // the root whose page keys are heard
};
