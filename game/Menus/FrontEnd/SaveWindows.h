// The save windows: one family lets the player pick one of the ten save
// slots, then does what needs the slot: a new game in it, loading it, saving
// into it, or saving into the last slot used. A window runs on its client's
// save slots (TSaveSlotHost, which the game client fills at start-up): the
// storage check (the index state), the slot choice (the list of "SavePnl", or
// a slot its kind preselects), the questions through the client's message
// box, and the operation itself. Opened without a host it is a record its
// owner ends with Finish. Either way the owner polls for the end state (8),
// reads the result (`answer`) and takes the window with CloseSaveWindow.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "base/Object/EObject.h"
#include "base/Text/EStrings.h"
#include "game/Menus/Core/MessageBoxWindow.h"
#include "game/Menus/Core/Window.h"

class TKZClient;
class TKZSaveGameIndex;
class TintButton;
class TintLabel;
class TintManager;

// What the save windows ask of their client's save-game manager and of the
// client itself (its message box and its play requests).
class TSaveSlotHost {
 public:
  // The manager's completion callback: callback(code, user data).
  using Callback = void (*)(int32_t code, void* userData);
  virtual ~TSaveSlotHost() = default;

  // 0 no index, 1 damaged index, 2 ready, 3 busy.
  virtual int32_t IndexState() = 0;
  // The save-index entry of slot 0-9, or null.
  virtual const TKZSaveGameIndex* SlotEntry(int32_t slot) = 0;
  virtual int32_t CurrentSlot() = 0;
  // Makes the slot current; with keepCurrent and a current game that game
  // is written under the slot first and the callback hears the result.
  virtual void SelectSlot(Callback callback, int32_t slot, bool keepCurrent, void* userData) = 0;
  // A game copy the select-slot window's commit writes (the pending game).
  virtual bool HasCurrentGame() = 0;
  // The current slot becomes the previous one, the slot current, and the
  // pending callback is cleared.
  virtual void RestoreSlot(int32_t slot) = 0;
  // Drops the pending callback when it was set with this user data.
  virtual void ForgetCallback(const void* userData) = 0;
  // Loads the current slot; 7 when content packs are missing (MissingPacks).
  virtual void LoadCurrentSlot(Callback callback, void* userData) = 0;
  // Saves a copy of the game record into the current slot.
  virtual void SaveGame(TEObject* game, Callback callback, void* userData) = 0;
  virtual const TEStringList& MissingPacks() = 0;
  // Fresh storage information (nothing on this platform).
  virtual void RefreshStorage() {}

  // The client's message box: the text (a key or a text shown as it is),
  // the button set, the answer's callback; PollMessageBox delivers an answer
  // given; CloseMessageBox hides the box and drops the callback of that user.
  virtual void ShowMessageBox(const char* text, int32_t buttons, TMessageBoxWindow::AnswerCallback callback,
                              void* userData) = 0;
  virtual void PollMessageBox() = 0;
  virtual void CloseMessageBox(const void* userData) = 0;
  // Window events to the client: 3 the slot list took the input, 4 gave it
  // back.
  virtual void PostWindowEvent(int32_t event) = 0;
};

// The game client's host of its save slots (null: none); filled at start-up.
using TSaveSlotHostLookup = TSaveSlotHost* (*)(TKZClient* client);
void SetSaveSlotHostLookup(TSaveSlotHostLookup lookup);
TSaveSlotHost* FindSaveSlotHost(TKZClient* client);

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
  // Window events posted to the client when the list shows and hides.
  static constexpr int32_t kEventListShown = 3;
  static constexpr int32_t kEventListHidden = 4;
  // The manager's result for damaged data and for missing content packs.
  static constexpr int32_t kCodeDamagedData = 2;
  static constexpr int32_t kCodeMissingPacks = 7;

  ~TSaveWindow() override;

  // The window's answers, in this order ahead of its other operations: a
  // save into the chosen slot finished (0 success), the failure message
  // answered (1 OK or Yes, 2 No, 3 Cancel or a replaced box), the overwrite
  // question answered.
  virtual void OnSaveDone(int32_t result);
  virtual void OnFailureAnswer(int32_t) {}
  virtual void OnOverwriteAnswer(int32_t answer);

  // The message box's answer callbacks, each with the window as user data,
  // and the save-game manager's completion of a save (called at once with 0
  // when there is no current game to write).
  static int32_t OverwriteAnswerCallback(void* window, int32_t answer);
  static int32_t CorruptDataAnswerCallback(void* window, int32_t answer);
  static int32_t FailureAnswerCallback(void* window, int32_t answer);
  static int32_t InvalidVersionAnswerCallback(void* window, int32_t answer);
  static void SaveGameDoneCallback(int32_t result, void* window);
  // Yes to damaged data checks the storage again; No or Cancel ends.
  static void HandleCorruptDataAnswer(TSaveWindow* window, int32_t answer);
  // The list again with the slot selected.
  static void ReturnToSlotList(TSaveWindow* window, int32_t slot);

  void Open() { Open(static_cast<TSaveSlotHost*>(nullptr)); }
  // The client's host (FindSaveSlotHost).
  void Open(TKZClient* client) { Open(FindSaveSlotHost(client)); }
  void Open(TSaveSlotHost* host);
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

  // "SavePnl" with "HeaderLbl", the ten slot, number and time buttons and
  // "BackBtn"; -1 unless the label and all twenty slot and time buttons
  // exist.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // The number buttons' "1." to "10." and the header, then the base show.
  void Show() override;
  // A shown window, hidden, gives the client's input back (window event 4).
  void Hide() override;

  // The player's choices while the slot list shows (state 2).
  void ChooseSlot(int32_t slot);
  void Back();

  // Whether any save window is open in this process.
  static bool IsAnyOpen();
  // The time button's text of a slot: the save's play time as hours and
  // minutes, or "--:--" without a save.
  static std::string SlotTime(const TKZSaveGameIndex* entry);
  // The translation of the key, with "%s" replaced by the names joined by
  // ", " (the missing-dependencies message).
  static std::string JoinedNamesText(const char* key, const TEStringList& names);

  TintButton* GetSlotButton(int32_t slot) const { return slot >= 0 && slot < kSlotCount ? slots_[slot] : nullptr; }
  TintButton* GetTimeButton(int32_t slot) const { return slot >= 0 && slot < kSlotCount ? times_[slot] : nullptr; }
  TintButton* GetNumberButton(int32_t slot) const { return slot >= 0 && slot < kSlotCount ? numbers_[slot] : nullptr; }
  TintButton* GetBackButton() const { return back_; }
  TintLabel* GetHeaderLabel() const { return header_; }

  int32_t state = kClosed;
  int32_t answer = 0;
  bool closeRequested = false;
  bool refused = false;     // the window did not end with 0
  bool freshGame = false;   // the player chose a fresh game over a save
  int32_t currentSave = -1;
  // Load window bytes: show-list, load, continue-newest, use-last,
  // refresh-storage, skip-once.
  uint8_t modes[6] = {};
  int32_t startSlot = -1;
  int32_t chosen = -1;
  bool storageWait = false;
  // The list as shown: which slot buttons are enabled, and the selected one.
  bool slotEnabled[kSlotCount] = {};
  int32_t selectedSlot = -1;
  int32_t listShows = 0;
  // The text of the last question or message asked.
  std::string lastQuestion;

 protected:
  // The kind's answers (the new-game window's by default).
  // The slot to use without the list, or -1 with *showList set to show it.
  virtual int32_t PickSlot(bool* showList);
  virtual void Execute() { Complete(false); }
  virtual bool CommitSaves() const { return false; }
  virtual bool SavesGameState() const { return false; }
  virtual bool OnlyUsedSlots() const { return false; }
  virtual bool ChecksVersion() const { return false; }
  virtual bool IsSlotUsed(int32_t slot) const;
  virtual bool WantsStorageRefresh() { return true; }
  virtual const char* GetHeaderKey() const;
  virtual void OnFinished() {}

  TSaveSlotHost* Host() const { return host_; }
  bool HasAnySave() const;
  int32_t NewestSaveSlot() const;
  void Complete(bool retry);
  void ShowFailure(const char* text);
  void AskDamagedData();
  // Chosen -1, state 1, the refresh when wanted and the storage check again.
  void Retry();
  // The end state with the result, or the closed window on a finish request.
  void End(int32_t result);

 private:
  void StorageCheck();
  void OnIndexState(int32_t indexState);
  void Populate();
  void ShowSlots(int32_t slot);
  void FillRows();
  void SelectSlotButton(int32_t slot);
  void Commit();
  // The chosen slot is current (and written, for a committing kind).
  void OnSlotCommitted(int32_t result);
  void OnStorageLost();
  void AskOverwrite();
  void ShowWrongVersion();
  // The question: its state, text, buttons and answer callback. On a finish
  // request the window closes instead.
  void Ask(int32_t questionState, const char* text, int32_t buttons, TMessageBoxWindow::AnswerCallback callback);
  // An answer that comes after a finish request closes the window: true.
  bool ClosedOnAnswer();
  void Close();
  void ClearComponents();
  static void OnButton(void* self, void* event);
  bool SlotHasNewerSave(int32_t slot) const;

  TSaveSlotHost* host_ = nullptr;
  TintLabel* header_ = nullptr;  // components: not counted, the root holds them
  TintButton* slots_[kSlotCount] = {};
  TintButton* numbers_[kSlotCount] = {};
  TintButton* times_[kSlotCount] = {};
  TintButton* back_ = nullptr;
};

class TLoadGameSaveWindow : public TSaveWindow {
  TE_CLASS_INFO_WITH_BASE_ID(TLoadGameSaveWindow, TSaveWindow, 0x50002a, TSaveGameWindow::kClassId)

 public:
  // Set: a read-only list (no version check, no load).
  TERef readOnly;

 protected:
  int32_t PickSlot(bool* showList) override;
  void Execute() override;
  bool OnlyUsedSlots() const override { return true; }
  bool ChecksVersion() const override { return !readOnly; }
  bool IsSlotUsed(int32_t) const override { return false; }
  bool WantsStorageRefresh() override;
  const char* GetHeaderKey() const override;

 public:
  void OnFailureAnswer(int32_t answer) override;
  // The manager's completion of the load: the window's HandleLoadResult.
  static void LoadGameDoneCallback(int32_t result, void* window);
  // 0 ends the window; damaged data asks, missing packs are named, any
  // other code offers to try again.
  static void HandleLoadResult(TLoadGameSaveWindow* window, int32_t result);
};
class TNewGameSaveWindow : public TSaveWindow {
  TE_CLASS_INFO_WITH_BASE_ID(TNewGameSaveWindow, TSaveWindow, 0x500029, TSaveGameWindow::kClassId)
};
class TSelectSlotSaveWindow : public TSaveWindow {
  TE_CLASS_INFO_WITH_BASE_ID(TSelectSlotSaveWindow, TSaveWindow, 0x50002b, TSaveGameWindow::kClassId)

 public:
  // The owner's three flags: 1 its own use, 2 refresh the storage first,
  // 3 the commit saves the running game's state.
  uint8_t options[3] = {};
  bool GetOption1() const { return options[0] != 0; }

 protected:
  int32_t PickSlot(bool* showList) override;
  bool CommitSaves() const override { return true; }
  bool SavesGameState() const override { return options[2] != 0; }
  bool WantsStorageRefresh() override { return options[1] != 0; }
};
// Saves its copy of the game record into the last slot used.
class TAutoSaveSaveGameWindow : public TSaveWindow {
  TE_CLASS_INFO_WITH_BASE_ID(TAutoSaveSaveGameWindow, TSaveWindow, 0x50002f, TSaveGameWindow::kClassId)

 public:
  TERef game;

 protected:
  int32_t PickSlot(bool* showList) override;
  void Execute() override;
  bool WantsStorageRefresh() override { return false; }
  void OnFinished() override { game.ReleaseRef(); }

 public:
  // Its own save of the game record (Execute).
  void OnSaveDone(int32_t result) override;
  void OnFailureAnswer(int32_t answer) override;
};
