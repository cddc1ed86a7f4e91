// The options menu on interface trees of its panels, with a display that
// records what the windows apply, save and ask: the set's modes and revert
// question, the display window's mode list, refresh rates, pages and
// brightness, the sound and controls windows' option values, the language
// buttons and the pause window's forms.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "base/System/ETypes.h"
#include "base/Text/ELocalizedString.h"
#include "game/Menus/FrontEnd/OptionsWindows.h"
#include "game/Menus/Play/PauseWindow.h"
#include "game/Menus/FrontEnd/SaveWindows.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/Menus/Core/tests/MakeWidget.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/ScrollBar.h"
#include "ui/Widgets/TabControl.h"

namespace optionswindowtests {

// The typed getters and setters of the store take this key, while DeclareByName takes the plain
// name. The spelling must match in both places, spaces included, as in "Music Volume".
uint32_t Key(const char* name) { return TKZPropertyStore::KeyOf(name); }

// Records what the windows ask for and carries little of it out: a requested display mode goes
// into modeChanges while mode stays as it was, and a question stays open until a test calls
// Answer. A test that wants another current mode assigns the field itself.
struct FakeDisplay : TOptionsDisplay {
  // Floats start at 0.5 and switches at false. The tests lean on both: a slider over an untouched
  // option opens at position 50, and a revert is recognised by the value coming back to 0.5.
  FakeDisplay() {
    for (const char* name : {"Brightness", "SFX Volume", "Speech Volume", "Music Volume", "MouseSensitivity"}) {
      live.DeclareByName(name, TKZPropertyStore::kTypeFloat);
      live.SetFloat(0.5f, Key(name));
    }
    for (const char* name : {"Subtitles", "Vibration", "Minimap", "InvertY"}) {
      live.DeclareByName(name, TKZPropertyStore::kTypeBool);
      live.SetBool(false, Key(name));
    }
  }
  TKZPropertyStore* GetLiveOptions() override { return &live; }
  // One log entry tells both arguments: a null name is written as "*", and a given previous store
  // adds " differing". An expected "*" therefore means a call with no name and no previous store.
  void ApplyOptions(const char* name, TKZPropertyStore* previous) override {
    applied.push_back(std::string(name ? name : "*") + (previous ? " differing" : ""));
  }
  // Counts attempts, not successes, so a refused save also raises the number.
  bool SaveSettingsAndProfile() override {
    ++saves;
    return saveWorks;
  }
  TOptionsDisplayMode GetDisplayMode() override { return mode; }
  std::vector<TOptionsDisplayMode> GetDeviceModes() override { return deviceModes; }
  void SetDisplayMode(int32_t refresh, int32_t width, int32_t height, bool windowed) override {
    // The call passes refresh, width, height and windowed, while the struct starts with windowed,
    // width and height and has refresh fourth, so the values are reordered here. A call with 75,
    // 1024, 768, false is kept as {false, 1024, 768, 75}.
    modeChanges.push_back({windowed, width, height, refresh, 0, ""});
  }
  bool GetMouseControl() override { return mouseControl; }
  void SetMouseControl(bool on) override { mouseControl = on; }
  bool IsSecondPlayerActive() override { return false; }
  bool IsMouseExclusive() override { return false; }
  void SetMenuBackdrop(bool on) override { backdrops.push_back(on); }
  void ShowMessageBox(const char* key, int32_t buttons, TMessageBoxWindow::AnswerCallback callback,
                      void* userData) override {
    // Every key asked is kept, but there is one pending callback: a second question before the
    // first is answered replaces it.
    questions.emplace_back(key);
    lastButtons = buttons;
    pending = callback;
    pendingData = userData;
  }
  bool ChangeLanguage(const char* language) override {
    // The name is logged before the result is returned, so a language that is refused still shows
    // up in the list.
    languages.emplace_back(language);
    return languageInstalled;
  }
  // The player answers the open question.
  void Answer(int32_t answer) {
    // A failed ASSERT returns from this helper alone; the calling test is marked failed but runs
    // on.
    ASSERT_NE(pending, nullptr);
    auto callback = pending;
    // Cleared before the call because the callback may ask a further question. Clearing afterwards
    // would wipe the callback which that question had just stored.
    pending = nullptr;
    callback(pendingData, answer);
  }

  TKZPropertyStore live;
  std::vector<std::string> applied;
  int32_t saves = 0;
  bool saveWorks = true;
  TOptionsDisplayMode mode{false, 1024, 768, 60, 0, ""};
  std::vector<TOptionsDisplayMode> deviceModes;
  std::vector<TOptionsDisplayMode> modeChanges;
  bool mouseControl = true;
  std::vector<std::string> questions;
  int32_t lastButtons = 0;
  TMessageBoxWindow::AnswerCallback pending = nullptr;
  void* pendingData = nullptr;
  std::vector<std::string> languages;
  bool languageInstalled = true;
  std::vector<bool> backdrops;
};

// All operations write to one list, so a test can compare the order and the number of calls in a
// single check.
struct PauseOwner : TPauseWindowOwner {
  void Resume() override { calls.emplace_back("Resume"); }
  void ConfirmReturnToTower() override { calls.emplace_back("ConfirmReturnToTower"); }
  void OpenOptions() override { calls.emplace_back("OpenOptions"); }
  void Quit() override { calls.emplace_back("Quit"); }
  std::vector<std::string> calls;
};

class OptionsWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no widget is made when the
    // classes could not be registered. TearDown runs all the same.
    ASSERT_GE(RegisterWidgetClasses(), 0);
    interface.AddRef();
    interface.SetScreenSize(1920, 1080);
    interface.Activate();
  }
  void TearDown() override {
    // The order matters: the window manager is released while the panels its windows were bound to
    // still exist, then the trees are taken apart and dropped, and the widget classes shut down
    // last, once the fixture holds no widgets. The raw manager pointer must not be used after this
    // line.
    managerRef.ReleaseRef();
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    ShutdownWidgetClasses();
  }

  template <class T>
  T* Make(const char* name, TintComponent* parent = nullptr) {
    // The helper is given roots on every call, and BindTrees later hands whatever that vector
    // holds to the interface. Widgets therefore have to be made before BindTrees for their panels
    // to be found.
    return menustest::MakeWidget<T>(name, parent, &roots);
  }
  // The items get their own index as text, "0", "1" and so on. With 0 items the control starts
  // empty, which suits the display mode and refresh rate tabs, whose entries the display window
  // writes itself.
  TintTabControl* Tabs(const char* name, TintComponent* parent, int32_t items = 2) {
    auto* tabs = Make<TintTabControl>(name, parent);
    for (int32_t i = 0; i < items; ++i) tabs->AddItemUtf8(std::to_string(i).c_str());
    return tabs;
  }
  TintHScrollBar* Slider(const char* name, TintComponent* parent) {
    auto* bar = Make<TintHScrollBar>(name, parent);
    // With a maximum of 100 a position reads as hundredths of the option value: 20 stands for 0.2
    // and 55 for 0.55.
    bar->max = 100;
    return bar;
  }
  // Several panels use the same child names: BackBtn and AcceptBtn recur, and VibrationTab and
  // MinimapTab can appear in both the display and the controls panel. A window must therefore
  // search below its own panel. Without displayExtras the display panel lacks the two tabs, while
  // the controls panel has them in either case.
  void MakePanels(bool displayExtras) {
    auto* options = Make<TintPanel>("OptionsPnl");
    for (const char* name :
         {"LanguageBtn", "AudioBtn", "DisplayBtn", "ControlsBtn", "SaveSlotBtn", "SaveDeviceBtn", "BackBtn"})
      Make<TintButton>(name, options);
    Make<TintLabel>("AcceptLbl", options);
    Make<TintImage>("VorthaneLogo", options);
    auto* sound = Make<TintPanel>("SoundPnl");
    for (const char* name : {"SoundVolume", "SpeechVolume", "MusicVolume"}) Slider(name, sound);
    Make<TintButton>("BackBtn", sound);
    Make<TintButton>("AcceptBtn", sound);
    auto* language = Make<TintPanel>("LanguagePnl");
    for (const char* name : {"EnglishBtn", "FrenchBtn", "SpanishBtn", "GermanBtn", "ItalianBtn"})
      Make<TintButton>(name, language);
    auto* display = Make<TintPanel>("DisplayPnl");
    auto* main = Make<TintPanel>("MainPnl", display);
    Slider("BrightnessSlider", main);
    Make<TintLabel>("BrightnessLbl", main);
    Tabs("SubtitlesTab", main);
    Make<TintLabel>("SubtitlesLbl", main);
    Tabs("DisplayModeTab", main, 0);
    Tabs("RefreshRateTab", main, 0);
    Make<TintLabel>("RefreshRateLbl", main);
    // Five items, because the page test selects indices 0 to 4 to find the one that brings up the
    // Advanced button.
    Tabs("DetailTab", main, 5);
    if (displayExtras) {
      Tabs("VibrationTab", main);
      Tabs("MinimapTab", main);
    }
    Make<TintPanel>("AdvancedPnl", display);
    Make<TintPanel>("AdvancedPnl2", display);
    auto* bottom = Make<TintPanel>("OptionsBtmPnl", display);
    Make<TintButton>("AdvancedBtn", bottom);
    Make<TintButton>("BackBtn", bottom);
    Make<TintButton>("AcceptBtn", bottom);
    auto* controls = Make<TintPanel>("ControlsPnl");
    Make<TintLabel>("VibrationLbl", controls);
    Tabs("VibrationTab", controls);
    Slider("MouseSBar", controls);
    Tabs("ControlTab", controls);
    Make<TintLabel>("ControlLbl", controls);
    Tabs("InvertYTab", controls);
    Tabs("MinimapTab", controls);
    Make<TintButton>("BackBtn", controls);
    Make<TintButton>("AcceptBtn", controls);
  }
  void BindTrees() {
    TEObjectList list;
    for (TERef& ref : roots) list.Add(ref.Get());
    interface.Bind(&list, nullptr);
  }
  // The set on a bound window manager.
  void MakeSet(bool displayExtras = true) {
    // The steps depend on each other: the trees must exist before the interface is given them, the
    // interface must have them before the window manager binds to it, and the set needs a manager
    // that is already bound.
    MakePanels(displayExtras);
    BindTrees();
    CreateWindowManager(managerRef);
    manager = managerRef.As<TWindowManager>();
    manager->BindAll(&interface, nullptr);
    set.Init(&display, manager);
  }
  // Calls the listeners directly with a record whose first entry is the button. No input event is
  // involved, so neither visibility nor the enabled state is consulted here.
  static void Click(TintButton* button) {
    ASSERT_NE(button, nullptr);
    TintComponent* record[1] = {button};
    button->clickListeners.CallAll(record);
  }
  static void Select(TintTabControl* tabs, int32_t index) {
    ASSERT_NE(tabs, nullptr);
    // The selection is set before the listeners run, since they read the control's new state. The
    // reverse order would make a window store the previous choice.
    tabs->SetSelected(index);
    TintComponent* record[1] = {tabs};
    tabs->changeListeners.CallAll(record);
  }
  static void Move(TintHScrollBar* bar, int32_t position) {
    ASSERT_NE(bar, nullptr);
    // As with the tabs, the new position must be in place before the listeners hear of the change.
    bar->SetPositionValue(position);
    TintComponent* record[1] = {bar};
    bar->changeListeners.CallAll(record);
  }
  // Static because the set takes a plain function pointer with a user pointer. That pointer must
  // be the fixture itself, the third argument of Open, or the cast is invalid.
  static void OnDone(void* self) { ++static_cast<OptionsWindows*>(self)->dones; }
  TintTabControl* DisplayTab(const char* name) {
    // The cast is unchecked, so the name must belong to a tab control. A name that is not found
    // stays null through the cast, and Select then reports it.
    return static_cast<TintTabControl*>(set.GetDisplayWindow()->GetControl(name));
  }
  static std::string ItemText(TintTabControl* tabs, int32_t index) {
    // A missing item gives an empty string, so a wrong list length shows as a failed comparison
    // and not as a crash.
    return tabs->GetItem(index) ? tabs->GetItem(index)->GetText().CStr() : std::string();
  }

  TintManager interface;
  std::vector<TERef> roots;
  TERef managerRef;
  TWindowManager* manager = nullptr;
  FakeDisplay display;
  // Declared after display and so destroyed before it, which keeps the display alive for as long
  // as the set that was initialised with it.
  TOptionsWindowSet set;
  int32_t dones = 0;
};

TEST_F(OptionsWindows, OpeningTwiceReusesOneWindowOfEachClass) {
  MakeSet();
  const int32_t count = manager->GetWindowCount();
  EXPECT_EQ(count, 6);
  TOptionsWindowSet second;
  // Initialising a second set on the same manager must find the existing windows. The window count
  // stays put and both sets return the same pointers.
  second.Init(&display, manager);
  EXPECT_EQ(manager->GetWindowCount(), count);
  EXPECT_EQ(second.GetSoundWindow(), set.GetSoundWindow());
  EXPECT_EQ(second.GetOptionsWindow(), set.GetOptionsWindow());
  set.Open(false, &OnDone, this);
  set.Close();
  set.Open(true, &OnDone, this);
  EXPECT_EQ(manager->GetWindowCount(), count);
  // From the title the save-slot button stays away; the device button always.
  EXPECT_TRUE(set.GetOptionsWindow()->GetButton(TOptionsWindow::kSaveSlot)->IsVisible());
  EXPECT_FALSE(set.GetOptionsWindow()->GetButton(TOptionsWindow::kSaveDevice)->IsVisible());
  set.Close();
  // The same window was last opened with true, which showed the save-slot button. Opening with
  // false has to hide it again, so the visibility must be set on every opening and not just at
  // binding.
  set.Open(false, &OnDone, this);
  EXPECT_FALSE(set.GetOptionsWindow()->GetButton(TOptionsWindow::kSaveSlot)->IsVisible());
}

TEST_F(OptionsWindows, BackInTheMenuCallsTheDoneCallbackOnce) {
  MakeSet();
  set.Open(false, &OnDone, this);
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
  EXPECT_TRUE(set.GetOptionsWindow()->IsShown());
  // A click record naming no button of the menu presses none.
  TintComponent* stranger[1] = {set.GetOptionsWindow()->GetRootComponent()->FindDescendant("AcceptLbl")};
  ASSERT_NE(stranger[0], nullptr);
  // The Back button's own listener list is called, but the record names a label. The menu must
  // judge by the component in the record; if it went by the list that fired, it would close here.
  set.GetOptionsWindow()->GetButton(TOptionsWindow::kBack)->clickListeners.CallAll(stranger);
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
  EXPECT_TRUE(set.GetOptionsWindow()->IsShown());
  EXPECT_TRUE(set.Back());
  EXPECT_EQ(dones, 1);
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kClosed);
  // The set is already closed by Back, so closing once more must not call the done callback again.
  // Back on a closed set returns false, which tells the caller that the press was not used.
  set.Close();
  EXPECT_FALSE(set.Back());
  EXPECT_EQ(dones, 1);
}

TEST_F(OptionsWindows, BackInAChangedSoundWindowAsksAndNoKeepsTheChanges) {
  MakeSet();
  set.Open(false, &OnDone, this);
  Click(set.GetOptionsWindow()->GetButton(TOptionsWindow::kAudio));
  TSoundWindow* sound = set.GetSoundWindow();
  ASSERT_TRUE(sound->IsShown());
  EXPECT_FALSE(set.GetOptionsWindow()->IsShown());
  // Slider 2 belongs to the music volume. Position 20 of 100 is stored as 0.2 and applied at once,
  // before any accept.
  Move(sound->GetSlider(2), 20);
  EXPECT_FLOAT_EQ(display.live.GetFloat(Key("Music Volume")), 0.2f);
  EXPECT_EQ(display.applied.back(), "Music Volume");

  EXPECT_TRUE(set.Back());
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kQuestion);
  ASSERT_EQ(display.questions.size(), 1u);
  EXPECT_EQ(display.questions[0], "SYSTEM_RPK@MESSAGES@REVERT_CHANGES");
  EXPECT_EQ(display.lastButtons, TMessageBoxWindow::kYesNo);
  EXPECT_TRUE(set.Back());  // waiting for the answer: taken, nothing done
  // No leads back to the sound window with the change still live and still marked as changed, so a
  // later Back asks again.
  display.Answer(TMessageBoxWindow::kAnswerNo);
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kSound);
  EXPECT_TRUE(sound->IsShown());
  EXPECT_TRUE(sound->IsChanged());
  EXPECT_FLOAT_EQ(display.live.GetFloat(Key("Music Volume")), 0.2f);
  EXPECT_EQ(sound->GetSlider(2)->position, 20);

  // Yes restores what was there before the first change, and the menu shows.
  set.Back();
  display.Answer(TMessageBoxWindow::kAnswerYes);
  EXPECT_FLOAT_EQ(display.live.GetFloat(Key("Music Volume")), 0.5f);
  // The revert is applied with a null name and no previous store, not option by option.
  EXPECT_EQ(display.applied.back(), "*");
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
  EXPECT_TRUE(set.GetOptionsWindow()->IsShown());
  // Yes leaves the sound window for the menu. The options as a whole are still open, so the done
  // callback has not run.
  EXPECT_EQ(dones, 0);
  EXPECT_FALSE(sound->IsChanged());
  Click(set.GetOptionsWindow()->GetButton(TOptionsWindow::kAudio));
  EXPECT_EQ(sound->GetSlider(2)->position, 50) << "reopened, the sliders show the restored values";
}

TEST_F(OptionsWindows, AcceptCommitsSavesAndAFailedSaveIsReported) {
  MakeSet();
  set.Open(false, &OnDone, this);
  Click(set.GetOptionsWindow()->GetButton(TOptionsWindow::kAudio));
  TSoundWindow* sound = set.GetSoundWindow();
  Move(sound->GetSlider(0), 30);
  // After a failed save the window must stay open and changed, with the snapshot still at the old
  // 0.5 although the live value is already 0.3. Replacing the snapshot before the save succeeds
  // would lose the value that a revert needs.
  display.saveWorks = false;
  sound->PressAccept();
  EXPECT_EQ(display.saves, 1);
  EXPECT_TRUE(sound->DidLastSaveFail());
  EXPECT_TRUE(sound->IsShown());
  EXPECT_TRUE(sound->IsChanged());
  ASSERT_EQ(display.questions.size(), 1u);
  EXPECT_EQ(display.questions[0], TChangeOptionWindow::kSaveFailedKey);
  EXPECT_FLOAT_EQ(sound->GetSnapshot().GetFloat(Key("SFX Volume")), 0.5f);

  display.saveWorks = true;
  // The second accept works although the failure message has not been answered. This time the save
  // succeeds, the snapshot takes 0.3 and the window closes.
  sound->PressAccept();
  EXPECT_FALSE(sound->IsShown());
  EXPECT_FALSE(sound->IsChanged());
  EXPECT_FLOAT_EQ(sound->GetSnapshot().GetFloat(Key("SFX Volume")), 0.3f);
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);  // no question after an accept
  EXPECT_EQ(display.questions.size(), 1u);
}

TEST_F(OptionsWindows, StoredValuesOutsideTheirRangeReachTheSlidersHeld) {
  const struct {
    float value;
    int32_t position;
  } cases[] = {{0.55f, 55}, {1.0f, 100}, {0.0f, 0}, {1.7f, 100}, {-0.2f, 0},
               {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 100}};
  // Not-a-number fails every ordinary comparison, so a plain range clamp could let it through, and
  // converting it to an integer is undefined in C++. It must come out as 0, while infinity is held
  // at 100.
  for (const auto& c : cases) EXPECT_EQ(SliderPositionOf(c.value), c.position) << c.value;
  MakeSet();
  // Unheld, 7.5 would become position 750 on a bar that ends at 100.
  display.live.SetFloat(7.5f, Key("Music Volume"));
  set.Open(false, &OnDone, this);
  Click(set.GetOptionsWindow()->GetButton(TOptionsWindow::kAudio));
  EXPECT_EQ(set.GetSoundWindow()->GetSlider(2)->position, 100);
}

// Three presses from page 0 visit pages 1, 2 and 0; the caption names the
// page the next press opens.
TEST_F(OptionsWindows, TheAdvancedButtonWalksThePages) {
  MakeSet();
  TDisplayWindow* window = set.GetDisplayWindow();
  window->Show();
  auto* advanced = static_cast<TintButton*>(window->GetControl("AdvancedBtn"));
  const struct {
    int32_t page;
    const char* caption;
    bool main, first, second;
  } steps[] = {{1, "SYSTEM_RPK@DISPLAY_OPTIONS@CUSTOM_SETTINGS2", false, true, false},
               {2, "SYSTEM_RPK@DISPLAY_OPTIONS@MAIN_SETTINGS", false, false, true},
               {0, "SYSTEM_RPK@DISPLAY_OPTIONS@CUSTOM_SETTINGS", true, false, false}};
  for (const auto& step : steps) {
    Click(advanced);
    // Each step shows exactly one of the three panels. The third press returns to page 0, so the
    // page number has to wrap.
    EXPECT_EQ(window->GetPage(), step.page);
    EXPECT_STREQ(advanced->text.GetKey().CStr(), step.caption);
    EXPECT_EQ(window->GetControl("MainPnl")->IsVisible(), step.main);
    EXPECT_EQ(window->GetControl("AdvancedPnl")->IsVisible(), step.first);
    EXPECT_EQ(window->GetControl("AdvancedPnl2")->IsVisible(), step.second);
  }
  for (int32_t index = 0; index < 5; ++index) {
    Select(DisplayTab("DetailTab"), index);
    // Of the five detail entries just index 3 shows the button, so each other selection has to
    // hide it again.
    EXPECT_EQ(advanced->IsVisible(), index == 3) << index;
  }
  // Turning pages and choosing a detail entry apply nothing and do not mark the window as changed.
  EXPECT_TRUE(display.applied.empty());
  EXPECT_FALSE(window->IsChanged());
}

TEST_F(OptionsWindows, ADisplayWindowWithoutTheOptionalTabsBindsNoListenerForThem) {
  MakeSet(false);
  TDisplayWindow* window = set.GetDisplayWindow();
  EXPECT_EQ(window->GetControl("VibrationTab"), nullptr);
  EXPECT_EQ(window->GetControl("MinimapTab"), nullptr);
  // The controls panel still has tabs with the two absent names. A count of four shows that the
  // display window did not subscribe to those.
  const auto& tabs = window->GetSubscriptions(TWindow::kRecordTabControl);
  EXPECT_EQ(tabs.size(), 4u);  // subtitles, display mode, refresh rate, detail
  EXPECT_EQ(window->GetSubscriptions(TWindow::kRecordHScrollBar).size(), 1u);
  window->Show();
  Select(DisplayTab("SubtitlesTab"), 0);
  // The whole log is compared, so this also shows that Show by itself applies no option.
  EXPECT_EQ(display.applied, (std::vector<std::string>{"Subtitles"}));
}

TEST_F(OptionsWindows, TheModeListHoldsEachResolutionOnceWithItsRefreshRates) {
  // Seven device modes give two resolutions. 1024 x 768 comes four times, with 60 and 75 repeated
  // under another fifth value, and ends as one entry with two rates. 320 x 240 and 640 x 400 get
  // no entry, and the remaining ones keep the device's order behind the windowed entry.
  display.deviceModes = {{false, 320, 240, 60, 5, ""},   {false, 1024, 768, 60, 5, ""}, {false, 1024, 768, 75, 5, ""},
                         {false, 800, 600, 60, 5, ""},   {false, 1024, 768, 60, 4, ""}, {false, 1024, 768, 75, 4, ""},
                         {false, 640, 400, 70, 5, ""}};
  MakeSet();
  TDisplayWindow* window = set.GetDisplayWindow();
  window->Show();
  TintTabControl* modes = DisplayTab("DisplayModeTab");
  ASSERT_EQ(modes->GetItemCount(), 3);
  EXPECT_EQ(ItemText(modes, 0), "Windowed");
  EXPECT_EQ(ItemText(modes, 1), "1024 x 768");
  EXPECT_EQ(ItemText(modes, 2), "800 x 600");
  EXPECT_EQ(modes->GetSelected(), 1);
  TintTabControl* rates = DisplayTab("RefreshRateTab");
  ASSERT_EQ(rates->GetItemCount(), 2);
  EXPECT_EQ(ItemText(rates, 0), "60hz");
  EXPECT_EQ(ItemText(rates, 1), "75hz");
  EXPECT_TRUE(rates->IsEnabled());

  // Accepting the mode it showed with leaves the display mode alone.
  window->PressAccept();
  EXPECT_TRUE(display.modeChanges.empty());

  window->Show();
  Select(DisplayTab("DisplayModeTab"), 0);
  EXPECT_FALSE(DisplayTab("RefreshRateTab")->IsEnabled());
  EXPECT_EQ(DisplayTab("RefreshRateTab")->GetItemCount(), 0);
  // Choosing the windowed entry emptied the rate list, so going back to a resolution has to fill
  // it again before a rate can be selected.
  Select(DisplayTab("DisplayModeTab"), 1);
  Select(DisplayTab("RefreshRateTab"), 1);
  EXPECT_EQ(window->GetSelectedMode().refresh, 75);
  window->PressAccept();
  // One mode change after three selections: a selection stays inside the window, and the display
  // is told on accept.
  ASSERT_EQ(display.modeChanges.size(), 1u);
  EXPECT_EQ(display.modeChanges[0].refresh, 75);
  EXPECT_EQ(display.modeChanges[0].width, 1024);
  EXPECT_FALSE(display.modeChanges[0].windowed);

  // A windowed display, or a full screen mode the list leaves out, shows
  // the windowed entry.
  for (const TOptionsDisplayMode& now : {TOptionsDisplayMode{true, 1024, 768, 60, 0, ""},
                                         TOptionsDisplayMode{false, 1280, 1024, 60, 0, ""}}) {
    display.mode = now;
    window->Show();
    EXPECT_EQ(DisplayTab("DisplayModeTab")->GetSelected(), 0) << now.windowed;
  }
}

TEST_F(OptionsWindows, BrightnessAppliesAtOnceAndBackYesRestoresIt) {
  MakeSet();
  set.Open(false, &OnDone, this);
  Click(set.GetOptionsWindow()->GetButton(TOptionsWindow::kDisplay));
  TDisplayWindow* window = set.GetDisplayWindow();
  auto* slider = static_cast<TintHScrollBar*>(window->GetControl("BrightnessSlider"));
  EXPECT_EQ(slider->position, 50);
  EXPECT_TRUE(slider->IsVisible());
  // Exactly one entry: opening the menu itself does not touch the backdrop, and showing the
  // display window turns it off once.
  EXPECT_EQ(display.backdrops, std::vector<bool>{false}) << "the menu backdrop goes while the window shows";
  Move(slider, 55);
  EXPECT_FLOAT_EQ(display.live.GetFloat(Key("Brightness")), 0.55f);
  EXPECT_EQ(display.applied.back(), "Brightness");
  set.Back();
  display.Answer(TMessageBoxWindow::kAnswerYes);
  EXPECT_FLOAT_EQ(display.live.GetFloat(Key("Brightness")), 0.5f);
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
  EXPECT_EQ(display.backdrops, (std::vector<bool>{false, true}));

  // In a window the slider hides and the subtitles row moves up 60.
  display.mode.windowed = true;
  // The layout is worked out again on each Show from the display's current mode, so changing the
  // field and showing the window is enough.
  window->Show();
  EXPECT_FALSE(slider->IsVisible());
  EXPECT_EQ(window->GetControl("SubtitlesTab")->GetTop(), 130);
  EXPECT_EQ(window->GetControl("SubtitlesLbl")->GetTop(), 135);
  display.mode.windowed = false;
  window->Show();
  // Back in full screen the row returns to 190 and the label to 195, from 130 and 135. Code that
  // merely moved the row up in windowed mode would leave it there.
  EXPECT_EQ(window->GetControl("SubtitlesTab")->GetTop(), 190);
  EXPECT_EQ(window->GetControl("SubtitlesLbl")->GetTop(), 195);
}

TEST_F(OptionsWindows, TheControlsWindowStoresItsOptionsButNotTheControlChoice) {
  MakeSet();
  set.Open(false, &OnDone, this);
  Click(set.GetOptionsWindow()->GetButton(TOptionsWindow::kControls));
  TControlsWindow* window = set.GetControlsWindow();
  auto* control = static_cast<TintTabControl*>(window->GetControl("ControlTab"));
  EXPECT_EQ(control->GetSelected(), 0);  // the display's mouse control is on
  Select(control, 1);
  // The choice is held in the window alone. It neither marks the window as changed nor applies
  // anything, so Back returns to the menu without a question.
  EXPECT_FALSE(window->GetControlChoice());
  EXPECT_FALSE(window->IsChanged());
  EXPECT_TRUE(display.applied.empty());
  set.Back();
  EXPECT_TRUE(display.questions.empty());
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);

  Click(set.GetOptionsWindow()->GetButton(TOptionsWindow::kControls));
  const struct {
    const char* tab;
    const char* option;
  } tabs[] = {{"VibrationTab", "Vibration"}, {"InvertYTab", "InvertY"}, {"MinimapTab", "Minimap"}};
  for (const auto& tab : tabs) {
    // Index 0 means on. The options start as false, so selecting 0 first proves a real change, and
    // 1 then switches each one off again.
    for (int32_t index : {0, 1}) {
      Select(static_cast<TintTabControl*>(window->GetControl(tab.tab)), index);
      EXPECT_EQ(display.live.GetBool(Key(tab.option)), index == 0) << tab.tab << " " << index;
      EXPECT_EQ(display.applied.back(), tab.option);
    }
  }
  Move(static_cast<TintHScrollBar*>(window->GetControl("MouseSBar")), 50);
  EXPECT_FLOAT_EQ(display.live.GetFloat(Key("MouseSensitivity")), 0.5f);
  // By now the three switches are false again and the sensitivity is 0.5, all equal to their
  // starting values. The window still counts as changed, so the mark records that something was
  // moved and does not compare values.
  EXPECT_TRUE(window->IsChanged());
  Select(control, 1);
  window->PressAccept();
  // Accept is the point where the control choice reaches the display: index 1 switches the mouse
  // control off.
  EXPECT_FALSE(display.mouseControl);
  EXPECT_EQ(window->GetControl("VibrationTab")->GetTop(), 310);
}

// Each window binds its panel with 0 and fails without it.
TEST_F(OptionsWindows, EachWindowBindsItsPanelWithZeroAndFailsWithoutIt) {
  MakePanels(true);
  BindTrees();
  TintManager empty;
  empty.AddRef();
  TOptionsWindow options;
  TSoundWindow sound;
  TLanguageWindow language;
  TDisplayWindow displayWindow;
  TControlsWindow controls;
  TWindow* const windows[] = {&options, &sound, &language, &displayWindow, &controls};
  for (size_t i = 0; i < std::size(windows); ++i) {
    // Each window is tried on the empty interface first and then on the full one, so a failed
    // binding must leave it able to bind later.
    EXPECT_EQ(windows[i]->BindComponents(&empty), E_FAIL) << i;
    EXPECT_EQ(windows[i]->BindComponents(&interface), 0) << i;
  }
}

// The save-slot button opens the slot window with no options, the device
// button with the first two; each flag reaches its own option.
TEST_F(OptionsWindows, TheSaveButtonsOpenTheSlotWindowWithTheirOptions) {
  MakeSet();
  set.Open(true, &OnDone, this);
  Click(set.GetOptionsWindow()->GetButton(TOptionsWindow::kSaveSlot));
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kSaveSlots);
  TSelectSlotSaveWindow* slots = set.GetSaveSlotWindow();
  EXPECT_EQ(std::vector<int>(slots->options, slots->options + 3), (std::vector<int>{0, 0, 0}));
  const struct {
    bool one, two, three;
  } cases[] = {{true, true, false}, {false, true, false}, {true, false, true}};
  for (const auto& c : cases) {
    // The window is opened again without being closed, so every call has to write all three
    // values. The mixed cases would expose two flags being swapped or one left over from the call
    // before.
    set.OpenSaveSlots(c.one, c.two, c.three);
    EXPECT_EQ(std::vector<int>(slots->options, slots->options + 3), (std::vector<int>{c.one, c.two, c.three}));
  }
}

TEST_F(OptionsWindows, TheLanguageButtonsSwitchTheLanguageAndReturnToTheMenu) {
  MakeSet();
  set.Open(false, &OnDone, this);
  Click(set.GetOptionsWindow()->GetButton(TOptionsWindow::kLanguage));
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kLanguage);
  // Even when the language cannot be switched, the language window must close and the menu come
  // back.
  display.languageInstalled = false;
  Click(set.GetLanguageWindow()->GetButton(1));
  EXPECT_EQ(display.languages, (std::vector<std::string>{"FRENCH"}));
  EXPECT_FALSE(set.GetLanguageWindow()->IsShown());
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
  EXPECT_TRUE(set.GetOptionsWindow()->IsShown());
}

// A set made on a manager bound before the interface panels came (as in
// play) finds each window's panel when the window shows.
TEST_F(OptionsWindows, ASetMadeBeforeItsPanelsCameFindsThemWhenShown) {
  CreateWindowManager(managerRef);
  manager = managerRef.As<TWindowManager>();
  // The interface has no trees at this point, so the windows that Init makes next cannot find
  // their panels. They are bound when shown, after the second half of the test has built the
  // trees.
  manager->BindAll(&interface, nullptr);
  set.Init(&display, manager);
  MakePanels(true);
  BindTrees();
  set.Open(false, &OnDone, this);
  Click(set.GetOptionsWindow()->GetButton(TOptionsWindow::kLanguage));
  ASSERT_EQ(set.GetMode(), TOptionsWindowSet::kLanguage);
  ASSERT_NE(set.GetLanguageWindow()->GetButton(1), nullptr) << "the language panel was found";
  Click(set.GetLanguageWindow()->GetButton(1));
  EXPECT_EQ(display.languages, (std::vector<std::string>{"FRENCH"}));
  EXPECT_EQ(set.GetMode(), TOptionsWindowSet::kMenu);
}

// --- The pause window ------------------------------------------------------------------

class PauseWindows : public OptionsWindows {
 protected:
  // Both inner panels have a ResumeBtn, an OptionsBtn and a QuitBtn, so a name alone does not
  // identify a button. Without header the tower panel lacks HeaderLbl, which the binding requires.
  void MakePause(bool header) {
    auto* root = Make<TintPanel>("PauseBasePnl");
    auto* pause = Make<TintPanel>("PausePnl", root);
    for (const char* name : {"ResumeBtn", "ReturnToTowerBtn", "OptionsBtn", "QuitBtn"}) Make<TintButton>(name, pause);
    Make<TintLabel>("Game Paused", pause);
    auto* tower = Make<TintPanel>("PauseTowerPnl", root);
    for (const char* name : {"ResumeBtn", "OptionsBtn", "QuitBtn"}) Make<TintButton>(name, tower);
    if (header) Make<TintLabel>("HeaderLbl", tower);
    Make<TintButton>("BackBtn", root);
    Make<TintLabel>("AcceptLbl", root);
    Make<TintLabel>("Game Paused", root);
    BindTrees();
    window.SetOwner(&owner);
  }
  TPauseWindow window;
  PauseOwner owner;
};

TEST_F(PauseWindows, TheFlagsChooseTheHeaderAndTheBanners) {
  MakePause(true);
  ASSERT_EQ(window.BindComponents(&interface), 0);
  const struct {
    bool optionsOnly, hideBanners;
    const char* header;
    bool banners;
  } cases[] = {{true, true, "SYSTEM_RPK@PAUSEMENU@OPTIONS_TITLE", false},
               {true, false, "SYSTEM_RPK@PAUSEMENU@OPTIONS_TITLE", true},
               {false, false, "SYSTEM_RPK@PAUSEMENU@PAUSE_TITLE", true},
               {false, true, "SYSTEM_RPK@PAUSEMENU@PAUSE_TITLE", true}};
  for (const auto& c : cases) {
    // The banners vanish only when both flags are set. The second case follows one that hid them,
    // so they must be shown again and not merely left alone.
    window.SetTexts(c.optionsOnly, c.hideBanners);
    EXPECT_STREQ(window.GetHeaderLabel()->text.GetKey().CStr(), c.header);
    EXPECT_EQ(window.GetBanner(0)->IsVisible(), c.banners);
    EXPECT_EQ(window.GetBanner(1)->IsVisible(), c.banners);
  }
  window.ShowTowerPanel(true);
  EXPECT_FALSE(window.GetPausePanel()->IsVisible());
  EXPECT_TRUE(window.GetTowerPanel()->IsVisible());
}

TEST_F(PauseWindows, TheButtonsGoToTheOwnerAndBackResumes) {
  MakePause(true);
  ASSERT_EQ(window.BindComponents(&interface), 0);
  Click(window.GetBackButton());
  Click(window.GetButton(true, "ResumeBtn"));
  // ReturnToTowerBtn exists in PausePnl alone, so false selects that panel and true the tower
  // panel.
  Click(window.GetButton(false, "ReturnToTowerBtn"));
  Click(window.GetButton(true, "OptionsBtn"));
  Click(window.GetButton(false, "QuitBtn"));
  EXPECT_EQ(owner.calls,
            (std::vector<std::string>{"Resume", "Resume", "ConfirmReturnToTower", "OpenOptions", "Quit"}));
}

TEST_F(PauseWindows, AMissingHeaderLeavesTheWindowUnbound) {
  MakePause(false);
  EXPECT_EQ(window.BindComponents(&interface), E_FAIL);
  EXPECT_FALSE(window.IsBound());
  // The check covers every kind of record: a failed binding must not leave a listener behind on
  // the buttons that were present.
  for (int32_t r = 0; r < TWindow::kRecordCount; ++r)
    EXPECT_TRUE(window.GetSubscriptions(static_cast<TWindow::Record>(r)).empty());
}

}  // namespace optionswindowtests
