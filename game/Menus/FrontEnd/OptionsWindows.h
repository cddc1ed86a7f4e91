// The options menu: the options window (a menu of buttons), the language
// window, and the display, sound and controls windows that change the
// player's options. Every change is written at once into the player's live
// option values and applied through the display; a change window keeps a
// snapshot of the values from before its first change, which "accept"
// commits (and saves) and "back" may restore. One options window set, a
// record the title and pause states each own, drives the family; the windows
// themselves are shared through the window manager.
//
// The windows reach the display only through TOptionsDisplay, which the
// application fills. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Object/EObject.h"
#include "game/Menus/Core/MessageBoxWindow.h"
#include "game/Menus/Core/Window.h"
#include "kz/Core/KZPropertyStore.h"

class TintButton;
class TintComponent;
class TintHScrollBar;
class TintImage;
class TintLabel;
class TintManager;
class TintTabControl;
class TSaveSlotHost;
class TSelectSlotSaveWindow;
class TWindowManager;

// One display mode: a device mode or a choice of the display window.
struct TOptionsDisplayMode {
  bool windowed = true;
  int32_t width = -1;
  int32_t height = -1;
  int32_t refresh = -1;
  int32_t format = 0;
  std::string name;
};

// What the option windows ask of the display (the application fills it).
class TOptionsDisplay {
 public:
  virtual ~TOptionsDisplay() = default;
  // The current player's option values, the ones options are applied from.
  virtual TKZPropertyStore* GetLiveOptions() = 0;
  // Applies the option of that name (null: every option) whose value differs
  // from `previous` (null: without comparing).
  virtual void ApplyOptions(const char* name, TKZPropertyStore* previous) = 0;
  // Writes the settings file and the player's profile; false when a write
  // failed (the files on disk are then the previous ones).
  virtual bool SaveSettingsAndProfile() = 0;
  // The display's mode now (windowed, width, height, refresh).
  virtual TOptionsDisplayMode GetDisplayMode() = 0;
  // The device's full-screen modes, in device order.
  virtual std::vector<TOptionsDisplayMode> GetDeviceModes() = 0;
  virtual void SetDisplayMode(int32_t refresh, int32_t width, int32_t height, bool windowed) = 0;
  virtual bool GetMouseControl() = 0;
  // Stores "MouseControl" in the settings.
  virtual void SetMouseControl(bool on) = 0;
  // A second split-screen player plays.
  virtual bool IsSecondPlayerActive() = 0;
  // The input manager keeps the pointer (no free cursor).
  virtual bool IsMouseExclusive() = 0;
  // The client's message box; the answer reaches the callback once.
  virtual void ShowMessageBox(const char* key, int32_t buttons, TMessageBoxWindow::AnswerCallback callback,
                              void* userData) = 0;
  // Switches the dictionaries to the language and reloads them; false (the
  // language unchanged) when that language's texts are not installed.
  virtual bool ChangeLanguage(const char* language) = 0;
  // The client's menu backdrop effect off (false) or back on (true).
  virtual void SetMenuBackdrop(bool /*on*/) {}
  // The current game state is "Game" / "Play" / "Pause": resumes play.
  virtual void ResumePausedGame() {}
  // The client's save slots, for the save-slot window (null: none).
  virtual TSaveSlotHost* GetSaveSlotHost() { return nullptr; }
};

// A slider position p stands for p x 0.01; a stored value for the position
// of value x 100 cut toward zero, the value first held to 0-1 (a damaged
// profile cannot drive a slider out of its range).
float ClampUnitOption(float value);
int32_t SliderPositionOf(float value);

// --- The change windows ------------------------------------------------------------------

class TChangeOptionWindow : public TWindow {
  TE_CLASS_INFO(TChangeOptionWindow, TWindow, 0x500019)

 public:
  // The text shown when the accepted options could not be saved.
  static constexpr const char* kSaveFailedKey = "SYSTEM_RPK@MESSAGES@SAVE_OPTIONS_FAILED";

  ~TChangeOptionWindow() override;
  // The base, then "BackBtn" (hides) and "AcceptBtn" anywhere below the root
  // (changed cleared, Accept, then Hide unless the save failed).
  void SetRootComponent(TintComponent* component) override;
  void UnbindComponents() override;
  // The base show; without pending changes the live values become the
  // snapshot.
  void Show() override;
  // The common accept: the snapshot takes the live values, what differs is
  // applied and the settings and profile are saved. A failed save keeps the
  // old snapshot and the changed flag and reports through the message box.
  void Accept() override;
  // Changed cleared; the live values take the snapshot, every option applied.
  virtual void Revert();

  void SetDisplay(TOptionsDisplay* display) { display_ = display; }
  TOptionsDisplay* GetDisplay() const { return display_; }
  bool IsChanged() const { return changed_ != 0; }
  bool DidLastSaveFail() const { return saveFailed_; }
  TKZPropertyStore& GetSnapshot() { return snapshot_; }
  TintButton* GetBackButton() const { return back_; }
  TintButton* GetAcceptButton() const { return accept_; }
  // What a press of "AcceptBtn" does.
  void PressAccept();

 protected:
  // A control changed an option: changed set, the value stored in the live
  // values and that option applied.
  void ApplyOptionChange(const char* name, float value);
  void ApplyOptionChange(const char* name, bool value);
  float SnapshotFloat(const char* name) { return snapshot_.GetFloat(TKZPropertyStore::KeyOf(name)); }
  bool SnapshotBool(const char* name) { return snapshot_.GetBool(TKZPropertyStore::KeyOf(name)); }
  TKZPropertyStore* Live() const { return display_ ? display_->GetLiveOptions() : nullptr; }
  TintComponent* FindOptional(const char* name, TintComponent* parent);

  TKZPropertyStore snapshot_;
  TOptionsDisplay* display_ = nullptr;
  TintButton* back_ = nullptr;  // components: the root holds them
  TintButton* accept_ = nullptr;
  uint8_t changed_ = 0;
  bool saveFailed_ = false;

 private:
  static void OnBackClicked(void* window, void* event);
  static void OnAcceptClicked(void* window, void* event);
};

class TDisplayWindow : public TChangeOptionWindow {
  TE_CLASS_INFO(TDisplayWindow, TChangeOptionWindow, 0x500014)

 public:
  static constexpr int32_t kMinWidth = 640;
  static constexpr int32_t kMinHeight = 480;

  ~TDisplayWindow() override;
  // "DisplayPnl" as root (E_FAIL without it).
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  void Hide() override;
  // A changed mode goes to the display first.
  void Accept() override;

  // The listeners of the controls.
  static void OnBrightnessChanged(void* window, void* sender);
  static void OnSubtitlesChanged(void* window, void* sender);
  static void OnDisplayModeChanged(void* window, void* sender);
  static void OnRefreshRateChanged(void* window, void* sender);
  static void OnDetailChanged(void* window, void* sender);
  static void OnVibrationChanged(void* window, void* sender);
  static void OnMinimapChanged(void* window, void* sender);
  static void OnAdvancedClicked(void* window, void* sender);

  // The mode-list entry at the index becomes the selected mode (refresh -1)
  // and the refresh rates are rebuilt.
  void SelectDisplayMode(int32_t index);
  void ShowSettingsPage(int32_t page);
  void BuildModeList();
  void BuildRefreshRates();

  int32_t GetPage() const { return page_; }
  const std::vector<TOptionsDisplayMode>& GetModeList() const { return modes_; }
  const std::vector<int32_t>& GetRefreshRates() const { return refreshRates_; }
  const TOptionsDisplayMode& GetSelectedMode() const { return selected_; }
  TintComponent* GetControl(const char* name) const;

 private:
  void ClearComponents();

  TintComponent* mainPanel_ = nullptr;
  TintHScrollBar* brightness_ = nullptr;
  TintLabel* brightnessLabel_ = nullptr;
  TintTabControl* subtitles_ = nullptr;
  TintLabel* subtitlesLabel_ = nullptr;
  TintTabControl* displayMode_ = nullptr;
  TintTabControl* refreshRate_ = nullptr;
  TintLabel* refreshRateLabel_ = nullptr;
  TintTabControl* detail_ = nullptr;
  TintTabControl* vibration_ = nullptr;
  TintTabControl* minimap_ = nullptr;
  TintComponent* advancedPanel_ = nullptr;
  TintComponent* advancedPanel2_ = nullptr;
  TintButton* advanced_ = nullptr;
  int32_t page_ = 0;
  std::vector<TOptionsDisplayMode> modes_;
  std::vector<TOptionsDisplayMode> deviceModes_;
  std::vector<int32_t> refreshRates_;
  TOptionsDisplayMode selected_;
  TOptionsDisplayMode shownMode_;
};

class TSoundWindow : public TChangeOptionWindow {
  TE_CLASS_INFO(TSoundWindow, TChangeOptionWindow, 0x500013)

 public:
  ~TSoundWindow() override;
  // "SoundPnl" as root (E_FAIL without it).
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  TintHScrollBar* GetSlider(int32_t index) const { return index >= 0 && index < 3 ? sliders_[index] : nullptr; }

 private:
  static void OnVolumeChanged(void* window, void* sender);
  TintHScrollBar* sliders_[3] = {};
};

class TControlsWindow : public TChangeOptionWindow {
  TE_CLASS_INFO(TControlsWindow, TChangeOptionWindow, 0x500015)

 public:
  ~TControlsWindow() override;
  // "ControlsPnl" as root (E_FAIL without it).
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  // The mouse-control choice to the display, then the common accept.
  void Accept() override;

  static void OnVibrationChanged(void* window, void* sender);
  static void OnMouseSensitivityChanged(void* window, void* sender);
  static void OnControlChanged(void* window, void* sender);
  static void OnInvertYChanged(void* window, void* sender);
  static void OnMinimapChanged(void* window, void* sender);

  bool GetControlChoice() const { return controlChoice_; }
  TintComponent* GetControl(const char* name) const;

 private:
  void ClearComponents();
  TintLabel* vibrationLabel_ = nullptr;
  TintTabControl* vibration_ = nullptr;
  TintHScrollBar* mouse_ = nullptr;
  TintLabel* mouseLabel_ = nullptr;
  TintTabControl* control_ = nullptr;
  TintLabel* controlLabel_ = nullptr;
  TintLabel* invertYLabel_ = nullptr;
  TintTabControl* invertY_ = nullptr;
  TintTabControl* minimap_ = nullptr;
  bool controlChoice_ = true;
};

// --- The options menu and the language window -------------------------------------

class TOptionsWindow : public TWindow {
  TE_CLASS_INFO(TOptionsWindow, TWindow, 0x500005)

 public:
  enum Button : int32_t { kLanguage, kAudio, kDisplay, kControls, kSaveSlot, kSaveDevice, kBack, kButtonCount };
  using ButtonCallback = void (*)(void* userData);

  ~TOptionsWindow() override;
  // Once: "OptionsPnl" as root (E_FAIL without it).
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  void SetDisplay(TOptionsDisplay* display) { display_ = display; }
  void SetButtonCallback(int32_t button, ButtonCallback callback, void* userData);
  TintButton* GetButton(int32_t button) const {
    return button >= 0 && button < kButtonCount ? buttons_[button] : nullptr;
  }
  TintLabel* GetAcceptLabel() const { return acceptLabel_; }
  // Focuses the button in the panel.
  void SelectButton(int32_t button);
  // What a press of the button does.
  void Press(int32_t button);

 private:
  static void OnButton(void* window, void* event);
  TintButton* buttons_[kButtonCount] = {};
  ButtonCallback callbacks_[kButtonCount] = {};
  void* userData_[kButtonCount] = {};
  TintImage* logo_ = nullptr;
  TintLabel* acceptLabel_ = nullptr;
  TOptionsDisplay* display_ = nullptr;
};

class TLanguageWindow : public TWindow {
  TE_CLASS_INFO(TLanguageWindow, TWindow, 0x500012)

 public:
  static constexpr int32_t kLanguageCount = 5;
  // "ENGLISH", "FRENCH", "SPANISH", "GERMAN", "ITALIAN".
  static const char* LanguageName(int32_t index);

  ~TLanguageWindow() override;
  // "LanguagePnl" as root (E_FAIL without it).
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void SetDisplay(TOptionsDisplay* display) { display_ = display; }
  // Switches to the language, then hides.
  void Choose(int32_t index);
  TintButton* GetButton(int32_t index) const {
    return index >= 0 && index < kLanguageCount ? buttons_[index] : nullptr;
  }

 private:
  static void OnButton(void* window, void* event);
  TintButton* buttons_[kLanguageCount] = {};
  TOptionsDisplay* display_ = nullptr;
};

// --- The options window set ----------------------------------------------------------

class TOptionsWindowSet {
 public:
  enum Mode : int32_t {
    kClosed = 0, kMenu = 1, kSound = 2, kLanguage = 3, kDisplay = 4, kControls = 5, kSaveSlots = 6,
    kQuestion = 8,
  };
  static constexpr const char* kRevertKey = "SYSTEM_RPK@MESSAGES@REVERT_CHANGES";
  using DoneCallback = void (*)(void* userData);

  TOptionsWindowSet() = default;
  ~TOptionsWindowSet();
  TOptionsWindowSet(const TOptionsWindowSet&) = delete;
  TOptionsWindowSet& operator=(const TOptionsWindowSet&) = delete;

  // Takes each window already in the manager (by class id) or creates and
  // attaches it; the change windows and the options window get the display.
  void Init(TOptionsDisplay* display, TWindowManager* manager);
  void Open(bool allowSaveSlot, DoneCallback done, void* userData);
  void Close();
  // The player's back input; true when the set took it.
  bool Back();
  void OpenSaveSlots(bool option1, bool option2, bool option3);
  void SetPendingWindow(TWindow* window);
  void PollSaveSlots();
  // The answer to the revert question about a change window (its mode).
  void HandleRevertAnswer(int32_t answer, int32_t mode);

  int32_t GetMode() const { return mode_; }
  bool IsOpen() const { return mode_ != kClosed; }
  TOptionsWindow* GetOptionsWindow() const;
  TSoundWindow* GetSoundWindow() const;
  TLanguageWindow* GetLanguageWindow() const;
  TDisplayWindow* GetDisplayWindow() const;
  TControlsWindow* GetControlsWindow() const;
  TSelectSlotSaveWindow* GetSaveSlotWindow() const;

 private:
  enum Slot : int32_t { kOptionsSlot, kSoundSlot, kLanguageSlot, kDisplaySlot, kControlsSlot, kSaveSlot, kSlotCount };
  TWindow* At(int32_t slot) const { return static_cast<TWindow*>(windows_[slot].Get()); }
  TChangeOptionWindow* ChangeWindowOf(int32_t mode) const;
  void ShowChangeWindow(int32_t mode);
  void ReturnToMenu(int32_t button);
  void OnChangeWindowClosed(int32_t mode);
  void ForgetCallbacks();

  static int32_t OnOptionsClosed(TWindow* window, void* set);
  static int32_t OnChildClosed(TWindow* window, void* set);
  static void OnAudio(void* set);
  static void OnLanguage(void* set);
  static void OnDisplay(void* set);
  static void OnControls(void* set);
  static void OnSaveSlot(void* set);
  static void OnSaveDevice(void* set);

  TOptionsDisplay* display_ = nullptr;
  TERef windows_[kSlotCount];
  int32_t mode_ = kClosed;
  int32_t pendingFlag_ = 0;
  TWindow* pendingWindow_ = nullptr;  // not counted
  DoneCallback done_ = nullptr;
  void* doneUserData_ = nullptr;
};

// The options menu's answers to the revert question, one per change window:
// callback(set, answer) into TOptionsWindowSet::HandleRevertAnswer.
namespace OptionsMenuFlow {
void HandleRevertAnswer(int32_t answer, TOptionsWindowSet* flow, int32_t mode);
int32_t SoundRevertAnswerCallback(void* flow, int32_t answer);
int32_t DisplayRevertAnswerCallback(void* flow, int32_t answer);
int32_t ControlsRevertAnswerCallback(void* flow, int32_t answer);
}  // namespace OptionsMenuFlow
