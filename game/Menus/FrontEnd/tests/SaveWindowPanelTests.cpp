// The save windows, the death window and the loading window on interface
// trees of their panels, with a host of save slots the test fills: the slot
// the kind picks or the list, the questions the host's message box asks and
// their answers, the row texts, the load button by the number of saves, and
// the model panel a loading model number shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "game/Menus/Play/DeathWindow.h"
#include "game/Menus/FrontEnd/LoadingWindow.h"
#include "game/Menus/FrontEnd/SaveWindows.h"
#include "game/Menus/Core/WindowClasses.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/Menus/Core/tests/MakeWidget.h"
#include "kz/Core/KZSaveGameManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"

namespace savewindowpaneltests {

// Ten slots of index entries, a current slot, and a message box that keeps
// the question asked until the test answers it.
class FakeHost : public TSaveSlotHost {
 public:
  int32_t IndexState() override { return indexState; }
  const TKZSaveGameIndex* SlotEntry(int32_t slot) override {
    return slot >= 0 && slot < 10 ? static_cast<TKZSaveGameIndex*>(entries[slot].Get()) : nullptr;
  }
  int32_t CurrentSlot() override { return current; }
  void SelectSlot(Callback callback, int32_t slot, bool, void* userData) override {
    selects.push_back(slot);
    current = slot;
    if (callback) callback(0, userData);
  }
  bool HasCurrentGame() override { return false; }
  void RestoreSlot(int32_t slot) override {
    ++restores;
    current = slot;
  }
  void ForgetCallback(const void*) override {}
  void LoadCurrentSlot(Callback callback, void* userData) override {
    ++loads;
    const int32_t code = loadCodes.empty() ? 0 : loadCodes.front();
    if (!loadCodes.empty()) loadCodes.erase(loadCodes.begin());
    callback(code, userData);
  }
  void SaveGame(TEObject*, Callback callback, void* userData) override { callback(0, userData); }
  const TEStringList& MissingPacks() override { return missing; }
  void ShowMessageBox(const char* text, int32_t buttons, TMessageBoxWindow::AnswerCallback callback,
                      void* userData) override {
    questions.push_back(text);
    questionButtons = buttons;
    pending = callback;
    pendingUser = userData;
  }
  void PollMessageBox() override {
    if (!pending || answer == 0) return;
    auto callback = pending;
    const int32_t word = answer;
    pending = nullptr;
    answer = 0;
    callback(pendingUser, word);
  }
  void CloseMessageBox(const void* userData) override {
    if (pendingUser == userData) pending = nullptr;
  }
  void PostWindowEvent(int32_t event) override { events.push_back(event); }
  void RefreshStorage() override { ++refreshes; }

  // A save in the slot: its name, play time (seconds) and build stamp.
  void Put(int32_t slot, const char* name, float seconds = 0.0f, int32_t stamp = 803763, int32_t day = 1) {
    auto* entry = new TKZSaveGameIndex;
    entry->slotNumber = slot;
    entry->titleText.Assign(name);
    entry->gameFloat = seconds;
    entry->buildStamp = stamp;
    entry->saveTime.year = 2026;
    entry->saveTime.month = 1;
    entry->saveTime.day = day;
    entries[slot].Adopt(entry);
  }

  int32_t indexState = 2;
  int32_t current = 0;
  TERef entries[10];
  TEStringList missing;
  std::vector<int32_t> loadCodes;
  std::vector<int32_t> selects;
  std::vector<int32_t> events;
  std::vector<std::string> questions;
  int32_t questionButtons = 0;
  TMessageBoxWindow::AnswerCallback pending = nullptr;
  void* pendingUser = nullptr;
  int32_t answer = 0;
  int32_t restores = 0;
  int32_t loads = 0;
  int32_t refreshes = 0;
};

class SaveWindowPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    manager.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
  }
  void TearDown() override {
    windows.clear();
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    ShutdownWidgetClasses();
  }
  template <class T>
  T* Make(const char* name, TintComponent* parent = nullptr) {
    return menustest::MakeWidget<T>(name, parent, &roots);
  }
  // "SavePnl" whole, or without one time button.
  TintComponent* MakeSavePanel(bool withoutTime3 = false) {
    auto* root = Make<TintPanel>("SavePnl");
    Make<TintLabel>("HeaderLbl", root);
    for (int32_t i = 1; i <= 10; ++i) {
      Make<TintButton>(("Slot" + std::to_string(i) + "Btn").c_str(), root)->SetTabOrder(i);
      Make<TintButton>(("Slot" + std::to_string(i) + "BtnNumber").c_str(), root);
      if (!withoutTime3 || i != 3) Make<TintButton>(("Slot" + std::to_string(i) + "BtnTime").c_str(), root);
    }
    Make<TintButton>("BackBtn", root)->SetTabOrder(11);
    return root;
  }
  void BindTrees() {
    TEObjectList list;
    for (TERef& ref : roots) list.Add(ref.Get());
    manager.Bind(&list, nullptr);
  }
  template <class T>
  T* Window() {
    windows.push_back(std::make_unique<T>());
    return static_cast<T*>(windows.back().get());
  }
  template <class T>
  T* BoundSaveWindow() {
    MakeSavePanel();
    BindTrees();
    T* window = Window<T>();
    EXPECT_EQ(window->BindComponents(&manager), 0);
    return window;
  }
  static void Click(TintButton* button) { button->clickListeners.CallAll(&button); }
  // The host's box answers; the window hears it on its next update.
  void Answer(TSaveWindow* window, int32_t word) {
    ASSERT_NE(host.pending, nullptr);
    host.answer = word;
    window->Update(0, 0);
  }
  TintComponent* SavePanel() { return manager.FindChild("SavePnl"); }
  static std::string Caption(TintButton* button) {
    TELocalizedString text(button->text);
    return text.GetText().CStr();
  }

  TintManager manager;
  std::vector<TERef> roots;
  std::vector<std::unique_ptr<TWindow>> windows;
  FakeHost host;
};

// The panel binds with its label and all twenty slot and time buttons; a
// missing time button or a missing root fails the binding.
TEST_F(SaveWindowPanels, TheSavePanelNeedsItsLabelAndAllSlotAndTimeButtons) {
  MakeSavePanel(true);
  BindTrees();
  EXPECT_EQ(Window<TNewGameSaveWindow>()->BindComponents(&manager), -1);
  TintManager empty;
  empty.AddRef();
  EXPECT_EQ(Window<TLoadGameSaveWindow>()->BindComponents(&empty), -1);
}

// A new game with no saves takes slot 0 at once: no list, no question.
TEST_F(SaveWindowPanels, ANewGameWithNoSavesUsesSlotZeroWithoutTheList) {
  auto* window = BoundSaveWindow<TNewGameSaveWindow>();
  host.current = 5;
  window->Open(&host);
  EXPECT_EQ(window->state, TSaveWindow::kEndState);
  EXPECT_EQ(window->answer, TSaveWindow::kResultDone);
  EXPECT_EQ(host.selects, std::vector<int32_t>{0});
  EXPECT_EQ(window->listShows, 0);
  EXPECT_FALSE(SavePanel()->IsVisible());
  EXPECT_TRUE(host.questions.empty());
  window->CloseSaveWindow();
  EXPECT_EQ(host.current, 0) << "a finished new game keeps its slot";
  EXPECT_EQ(host.restores, 0);
}

// With saves the list shows: the rows name the saves and their play time,
// empty slots say so, the numbers and the header are set. A used slot asks
// to overwrite (the list hidden first); No shows the list again with that
// slot selected; Yes commits it.
TEST_F(SaveWindowPanels, AUsedSlotAsksToOverwriteAndNoShowsTheListWithThatSlot) {
  auto* window = BoundSaveWindow<TNewGameSaveWindow>();
  host.Put(3, "Tower", 3725.9f);
  host.Put(7, "Village", 360000.0f * 2);
  window->Open(&host);
  ASSERT_EQ(window->state, TSaveWindow::kChoosing);
  EXPECT_TRUE(SavePanel()->IsVisible());
  EXPECT_EQ(host.events, std::vector<int32_t>{TSaveWindow::kEventListShown});
  EXPECT_EQ(Caption(window->GetSlotButton(3)), "Tower");
  EXPECT_EQ(Caption(window->GetTimeButton(3)), "01:02");
  EXPECT_EQ(Caption(window->GetTimeButton(7)), "200:00");
  EXPECT_STREQ(window->GetSlotButton(0)->text.GetKey().CStr(), "SYSTEM_RPK@SAVE@UNAVAILABLE_SLOT");
  EXPECT_EQ(Caption(window->GetTimeButton(0)), "--:--");
  EXPECT_EQ(Caption(window->GetNumberButton(0)), "1.");
  EXPECT_EQ(Caption(window->GetNumberButton(9)), "10.");
  EXPECT_STREQ(window->GetHeaderLabel()->text.GetKey().CStr(), "SYSTEM_RPK@TSAVEWINDOW@HEADER_SAVE_LBL");
  for (int32_t i = 0; i < 10; ++i) EXPECT_TRUE(window->GetSlotButton(i)->IsEnabled()) << i;

  Click(window->GetSlotButton(3));
  EXPECT_EQ(window->state, TSaveWindow::kOverwriteQuestion);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0], "SYSTEM_RPK@SAVE_WINDOW@OVERWRITE");
  EXPECT_EQ(host.questionButtons, 2);
  EXPECT_FALSE(SavePanel()->IsVisible());
  Answer(window, 2);
  ASSERT_EQ(window->state, TSaveWindow::kChoosing);
  EXPECT_TRUE(SavePanel()->IsVisible());
  EXPECT_EQ(window->selectedSlot, 3);
  EXPECT_TRUE(window->GetSlotButton(3)->IsFocused());
  EXPECT_EQ(window->listShows, 2);

  Click(window->GetSlotButton(3));
  Answer(window, 1);
  EXPECT_EQ(window->state, TSaveWindow::kEndState);
  EXPECT_EQ(window->answer, TSaveWindow::kResultDone);
  EXPECT_EQ(host.current, 3);
  // An empty slot needs no question.
  window->CloseSaveWindow();
  window->Open(&host);
  Click(window->GetSlotButton(5));
  EXPECT_EQ(window->state, TSaveWindow::kEndState);
  EXPECT_EQ(host.current, 5);
  EXPECT_EQ(host.questions.size(), 2u);
}

// A select-slot window that records what reaches its answer slots.
class RecordingSlotWindow : public TSelectSlotSaveWindow {
 public:
  void OnSaveDone(int32_t result) override {
    saves.push_back(result);
    TSelectSlotSaveWindow::OnSaveDone(result);
  }
  void OnOverwriteAnswer(int32_t answer) override {
    overwrites.push_back(answer);
    TSelectSlotSaveWindow::OnOverwriteAnswer(answer);
  }
  std::vector<int32_t> saves;
  std::vector<int32_t> overwrites;
};

// Each question is asked with its own answer callback, which reaches the
// window's overridable answer; a commit with no current game to write is
// done (0) before the choice returns; the version notice goes back to the
// list whatever its answer.
TEST_F(SaveWindowPanels, EachQuestionHasItsCallbackAndASaveWithoutAGameIsDoneAtOnce) {
  auto* window = BoundSaveWindow<RecordingSlotWindow>();
  host.Put(2, "Two");
  window->Open(&host);
  ASSERT_EQ(window->state, TSaveWindow::kChoosing);
  window->ChooseSlot(5);
  EXPECT_EQ(window->saves, std::vector<int32_t>{0});
  EXPECT_EQ(window->state, TSaveWindow::kEndState);
  EXPECT_EQ(window->answer, TSaveWindow::kResultDone);
  window->CloseSaveWindow();

  window->Open(&host);
  window->ChooseSlot(2);
  EXPECT_EQ(host.pending, &TSaveWindow::OverwriteAnswerCallback);
  Answer(window, 3);
  EXPECT_EQ(window->overwrites, std::vector<int32_t>{3});
  EXPECT_EQ(window->answer, TSaveWindow::kResultOverwriteDeclined);
  EXPECT_EQ(window->saves.size(), 1u) << "a declined overwrite saves nothing";
  window->CloseSaveWindow();

  struct Case {
    int32_t loadCode;
    int32_t stamp;
    TMessageBoxWindow::AnswerCallback callback;
  };
  const Case cases[] = {
      {1, 803763, &TSaveWindow::FailureAnswerCallback},
      {TSaveWindow::kCodeDamagedData, 803763, &TSaveWindow::CorruptDataAnswerCallback},
      {0, 803764, &TSaveWindow::InvalidVersionAnswerCallback},
  };
  auto* load = Window<TLoadGameSaveWindow>();
  ASSERT_EQ(load->BindComponents(&manager), 0);
  load->modes[1] = 1;
  for (const Case& c : cases) {
    host.Put(4, "Four", 0.0f, c.stamp);
    host.loadCodes = {c.loadCode};
    load->Open(&host);
    load->ChooseSlot(4);
    EXPECT_EQ(host.pending, c.callback) << c.loadCode;
    load->RequestClose();
    Answer(load, 1);
    EXPECT_FALSE(load->IsOpen()) << "an answer after a finish request closes: " << c.loadCode;
  }
  for (const int32_t word : {1, 3}) {
    load->Open(&host);
    load->ChooseSlot(4);
    Answer(load, word);
    EXPECT_EQ(load->state, TSaveWindow::kChoosing) << word;
    EXPECT_EQ(load->selectedSlot, 4);
    Click(load->GetBackButton());
    load->CloseSaveWindow();
  }
}

// An answer heard while its question is not the window's state (a box
// replaced or answered late) changes nothing, and every answer returns 0.
TEST_F(SaveWindowPanels, AnAnswerOutsideItsQuestionChangesNothing) {
  auto* window = BoundSaveWindow<RecordingSlotWindow>();
  host.Put(2, "Two");
  window->Open(&host);
  ASSERT_EQ(window->state, TSaveWindow::kChoosing);
  for (TMessageBoxWindow::AnswerCallback callback :
       {&TSaveWindow::OverwriteAnswerCallback, &TSaveWindow::CorruptDataAnswerCallback,
        &TSaveWindow::FailureAnswerCallback, &TSaveWindow::InvalidVersionAnswerCallback})
    for (const int32_t word : {1, 2, 3}) {
      EXPECT_EQ(callback(window, word), 0) << word;
      EXPECT_EQ(window->state, TSaveWindow::kChoosing) << word;
    }
  EXPECT_TRUE(window->overwrites.empty());
  EXPECT_TRUE(window->saves.empty());
  EXPECT_EQ(window->listShows, 1);
}

// The play time of a slot as hours and minutes cut toward zero; a damaged
// index's negative, not-a-number or huge time shows as a time, never as
// what an overflowing conversion makes of it.
TEST_F(SaveWindowPanels, ThePlayTimeShowsHoursAndMinutesOfAnyStoredValue) {
  const struct {
    float seconds;
    const char* shown;
  } cases[] = {{0.0f, "00:00"},       {59.9f, "00:00"},          {3599.0f, "00:59"},        {3600.0f, "01:00"},
               {-5.0f, "00:00"},      {__builtin_nanf(""), "00:00"}, {1e30f, "99999:00"}, {36000.0f * 10, "100:00"}};
  for (const auto& c : cases) {
    TKZSaveGameIndex entry;
    entry.gameFloat = c.seconds;
    EXPECT_EQ(TSaveWindow::SlotTime(&entry), c.shown) << c.seconds;
  }
  EXPECT_EQ(TSaveWindow::SlotTime(nullptr), "--:--");
}

// The load window disables the empty slots; a save of version 803764 shows
// the wrong-version message and, answered, the list again; 803763 loads.
TEST_F(SaveWindowPanels, TheLoadWindowDisablesEmptySlotsAndRefusesALaterVersion) {
  auto* window = BoundSaveWindow<TLoadGameSaveWindow>();
  host.Put(2, "Old", 10.0f, 803763, 1);
  host.Put(6, "New", 10.0f, 803764, 2);
  window->modes[1] = 1;
  window->Open(&host);
  ASSERT_EQ(window->state, TSaveWindow::kChoosing);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(window->GetSlotButton(i)->IsEnabled(), i == 2 || i == 6) << i;
  EXPECT_EQ(window->selectedSlot, 6) << "the newest save is selected";
  EXPECT_STREQ(window->GetHeaderLabel()->text.GetKey().CStr(), "SYSTEM_RPK@TSAVEWINDOW@HEADER_LOAD_LBL");
  Click(window->GetSlotButton(4));
  EXPECT_EQ(window->state, TSaveWindow::kChoosing) << "an empty slot is no choice";

  Click(window->GetSlotButton(6));
  EXPECT_EQ(window->state, TSaveWindow::kWrongVersion);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0], "SYSTEM_RPK@SAVE_MESSAGE_BOX@INVALID_VERSION");
  EXPECT_EQ(host.questionButtons, 1);
  EXPECT_EQ(host.loads, 0);
  Answer(window, 1);
  ASSERT_EQ(window->state, TSaveWindow::kChoosing);
  EXPECT_EQ(window->selectedSlot, 6);

  Click(window->GetSlotButton(2));
  EXPECT_EQ(window->state, TSaveWindow::kEndState);
  EXPECT_EQ(window->answer, TSaveWindow::kResultDone);
  EXPECT_EQ(host.loads, 1);
  EXPECT_EQ(host.current, 2);
}

// Backing out ends with 5 and gives the manager back the slot current at
// Open, also after a failed load made another slot current; the list hides
// and gives the input back.
TEST_F(SaveWindowPanels, BackingOutEndsWithFiveAndRestoresTheStartSlot) {
  auto* window = BoundSaveWindow<TLoadGameSaveWindow>();
  host.Put(1, "One");
  host.Put(8, "Eight");
  host.current = 1;
  host.loadCodes = {1};
  window->modes[1] = 1;
  window->Open(&host);
  ASSERT_EQ(window->state, TSaveWindow::kChoosing);
  Click(window->GetSlotButton(8));
  ASSERT_EQ(window->state, TSaveWindow::kFailureMessage);
  EXPECT_EQ(host.questions.back(), "SYSTEM_RPK@SAVE_MESSAGE_BOX@LOAD_FAIL");
  EXPECT_EQ(host.current, 8);
  Answer(window, 1);
  ASSERT_EQ(window->state, TSaveWindow::kChoosing);
  host.events.clear();
  Click(window->GetBackButton());
  EXPECT_EQ(window->state, TSaveWindow::kEndState);
  EXPECT_EQ(window->answer, TSaveWindow::kResultBack);
  EXPECT_FALSE(SavePanel()->IsVisible());
  EXPECT_EQ(host.events, std::vector<int32_t>{TSaveWindow::kEventListHidden});
  EXPECT_TRUE(TSaveWindow::IsAnyOpen());
  window->CloseSaveWindow();
  EXPECT_EQ(host.current, 1);
  EXPECT_EQ(host.restores, 1);
  EXPECT_FALSE(TSaveWindow::IsAnyOpen());
}

// A load that misses content packs names them joined by ", " in the
// message; giving up ends with 6.
TEST_F(SaveWindowPanels, MissingDependenciesAreListedJoinedByCommas) {
  auto* window = BoundSaveWindow<TLoadGameSaveWindow>();
  host.Put(4, "Four");
  host.missing.Add("Frost", 0);
  host.missing.Add("Sea", 0);
  host.missing.Add("100%s", 0);
  host.loadCodes = {TSaveWindow::kCodeMissingPacks};
  window->modes[1] = 1;
  window->Open(&host);
  Click(window->GetSlotButton(4));
  ASSERT_EQ(window->state, TSaveWindow::kFailureMessage);
  EXPECT_NE(host.questions.back().find("Frost, Sea, 100%s"), std::string::npos) << host.questions.back();
  EXPECT_EQ(window->modes[0], 1) << "the list shows again on a retry";
  Answer(window, 2);
  EXPECT_EQ(window->state, TSaveWindow::kEndState);
  EXPECT_EQ(window->answer, TSaveWindow::kResultFailureDeclined);
  EXPECT_EQ(TSaveWindow::JoinedNamesText("NO_SUCH_KEY %s.", host.missing), "NO_SUCH_KEY Frost, Sea, 100%s.");
}

// The death window: its continue button disabled and hidden for good, the
// load button usable with two saves and not with one, each button to its
// owner operation; quit hides the window first.
class Owner : public TDeathWindowOwner {
 public:
  void Continue() override { calls.push_back("continue"); }
  void LoadGame() override { calls.push_back("load"); }
  void Restart() override { calls.push_back("restart"); }
  void ReallyQuit() override { calls.push_back(shownAtQuit ? "quit shown" : "quit"); }
  std::vector<std::string> calls;
  bool shownAtQuit = false;
};

TKZClient* const kClientTag = reinterpret_cast<TKZClient*>(0x10);
FakeHost* g_host = nullptr;

TEST_F(SaveWindowPanels, TheDeathWindowEnablesLoadWithTwoSavesAndNeverShowsContinue) {
  auto* root = Make<TintPanel>("DeathPnl");
  for (const char* name : {"ContinueBtn", "LoadBtn", "QuitBtn", "RestartBtn"}) Make<TintButton>(name, root);
  BindTrees();
  auto* window = Window<TDeathWindow>();
  ASSERT_EQ(window->BindComponents(&manager), 0);
  EXPECT_FALSE(window->GetContinueButton()->IsVisible());
  EXPECT_FALSE(window->GetContinueButton()->IsEnabled());
  g_host = &host;
  SetSaveSlotHostLookup([](TKZClient* client) -> TSaveSlotHost* { return client == kClientTag ? g_host : nullptr; });
  window->SetClient(kClientTag);
  Owner owner;
  window->SetOwner(&owner);

  host.Put(5, "Only");
  window->Show();
  EXPECT_FALSE(window->GetLoadButton()->IsEnabled());
  window->Hide();
  host.Put(0, "Second");
  window->Show();
  EXPECT_TRUE(window->GetLoadButton()->IsEnabled());
  EXPECT_FALSE(window->GetContinueButton()->IsVisible());

  Click(window->GetRestartButton());
  Click(window->GetLoadButton());
  Click(window->GetContinueButton());
  Click(window->GetQuitButton());
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"restart", "load", "continue", "quit"}));
  EXPECT_FALSE(window->IsShown());
  SetSaveSlotHostLookup(nullptr);

  // Without one of the four buttons the panel does not bind.
  TintManager other;
  other.AddRef();
  auto* partial = Make<TintPanel>("DeathPnl");
  for (const char* name : {"ContinueBtn", "LoadBtn", "QuitBtn"}) Make<TintButton>(name, partial);
  TEObjectList list;
  list.Add(partial);
  other.Bind(&list, nullptr);
  EXPECT_EQ(Window<TDeathWindow>()->BindComponents(&other), -1);
}

// The loading window: each model number shows one panel ("Model8" for 7,
// "Model1" for 0, 8 and -1), the title follows its flag, the tip memo takes
// the text as its only line and fits its height to it; a null text empties
// the memo and leaves its height.
TEST_F(SaveWindowPanels, TheLoadingWindowShowsOneModelAndFitsTheTip) {
  auto* root = Make<TintPanel>("LoadingWin");
  Make<TintLabel>("TitleLbl", root);
  auto* tipPanel = Make<TintPanel>("TipPnl", root);
  auto* memo = Make<TintMemo>("TipMemo", tipPanel);
  memo->textBorderHeight = 3;
  auto* modelPanel = Make<TintPanel>("ModelPnl", Make<TintPanel>("MainPnl", root));
  for (int32_t i = 1; i <= 8; ++i) Make<TintPanel>(("Model" + std::to_string(i)).c_str(), modelPanel);
  BindTrees();
  auto* window = Window<TLoadingWindow>();
  ASSERT_EQ(window->BindComponents(&manager), 0);
  window->Show();

  const struct {
    int32_t model;
    int32_t shown;  // 0-based panel
  } cases[] = {{7, 7}, {8, 0}, {-1, 0}, {0, 0}, {1, 1}, {4, 4}};
  const TELocalizedString text = TELocalizedString::FromUtf8("Minions follow the banner");
  for (const auto& c : cases) {
    window->SetContent(&text, c.model, c.model == 1);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(window->GetModel(i)->IsVisible(), i == c.shown) << c.model << " " << i;
    EXPECT_EQ(window->GetTitleLabel()->IsVisible(), c.model == 1) << c.model;
  }
  EXPECT_EQ(window->firstText, "Minions follow the banner");
  EXPECT_TRUE(window->textShown);
  ASSERT_EQ(memo->text.GetCount(), 1);
  const int32_t lines = memo->GetRowCount() > 0 ? memo->GetRowCount() : 1;
  EXPECT_EQ(memo->GetHeight(), lines * memo->GetRowHeight() + 6);
  memo->SetHeight(77);
  window->SetTip(nullptr);
  EXPECT_EQ(memo->text.GetCount(), 0);
  EXPECT_EQ(memo->GetHeight(), 77);
  window->SetTip(&text);
  window->Hide();
  EXPECT_EQ(memo->text.GetCount(), 0) << "hiding empties the memo";

  // Without the model panel the window binds and lays out nothing.
  TintManager other;
  other.AddRef();
  auto* bare = Make<TintPanel>("LoadingWin");
  TEObjectList list;
  list.Add(bare);
  other.Bind(&list, nullptr);
  auto* second = Window<TLoadingWindow>();
  ASSERT_EQ(second->BindComponents(&other), 0);
  second->SetContent(&text, 3, true);
  EXPECT_EQ(second->GetModel(3), nullptr);
}

// A damaged index asks whether to use it: Yes checks the storage again (the
// list once the index is ready), No ends with 4. The load window asks for
// fresh storage information with its refresh byte, skipping the first
// request once with the skip-once byte.
TEST_F(SaveWindowPanels, ADamagedIndexIsAskedAboutAndTheLoadWindowRefreshesAsItsBytesSay) {
  auto* window = BoundSaveWindow<TLoadGameSaveWindow>();
  host.Put(0, "Zero");
  host.indexState = 1;
  window->modes[4] = 1;
  window->modes[5] = 1;
  window->Open(&host);
  ASSERT_EQ(window->state, TSaveWindow::kDamagedQuestion);
  EXPECT_EQ(host.questions.back(), "SYSTEM_RPK@SAVE_MESSAGE_BOX@DATA_CORRUPT");
  EXPECT_EQ(host.refreshes, 0) << "skipped once";
  EXPECT_EQ(window->modes[5], 0);
  host.indexState = 2;
  Answer(window, 1);
  EXPECT_EQ(window->state, TSaveWindow::kChoosing);
  EXPECT_EQ(host.refreshes, 1);
  Click(window->GetBackButton());
  window->CloseSaveWindow();

  host.indexState = 1;
  window->Open(&host);
  EXPECT_EQ(host.refreshes, 2);
  Answer(window, 2);
  EXPECT_EQ(window->state, TSaveWindow::kEndState);
  EXPECT_EQ(window->answer, TSaveWindow::kResultDamagedDeclined);
  window->CloseSaveWindow();
  window->modes[4] = 0;
  window->Open(&host);
  EXPECT_EQ(host.refreshes, 2) << "without the refresh byte";
  Answer(window, 3);
  EXPECT_EQ(window->answer, TSaveWindow::kResultDamagedDeclined);
  window->CloseSaveWindow();
}

// The index lost while the overwrite question waits: the question goes (the
// host's box closed for this window) and the storage check waits again;
// lost while the list shows, the list hides.
TEST_F(SaveWindowPanels, ALostIndexClosesTheQuestionOrTheListAndWaitsForTheStorage) {
  auto* window = BoundSaveWindow<TNewGameSaveWindow>();
  host.Put(2, "Two");
  window->Open(&host);
  Click(window->GetSlotButton(2));
  ASSERT_EQ(window->state, TSaveWindow::kOverwriteQuestion);
  ASSERT_NE(host.pending, nullptr);
  host.indexState = 3;
  window->Update(0, 0);
  EXPECT_EQ(host.pending, nullptr);
  EXPECT_EQ(window->state, TSaveWindow::kPreparing);
  EXPECT_TRUE(window->storageWait);
  host.indexState = 2;
  window->Update(0, 0);
  ASSERT_EQ(window->state, TSaveWindow::kChoosing);
  EXPECT_TRUE(SavePanel()->IsVisible());
  host.indexState = 0;
  window->Update(0, 0);
  EXPECT_FALSE(SavePanel()->IsVisible());
  EXPECT_EQ(window->state, TSaveWindow::kEndState);
  EXPECT_EQ(window->answer, TSaveWindow::kResultNoSlot);
  window->CloseSaveWindow();
}

// Windows the window manager bound before the interface had their panels
// (the interface pack's trees come after the display starts) bind when they
// show: the loading window lays out what it was given before, the save
// list fills its rows, each button subscribed once.
TEST_F(SaveWindowPanels, WindowsBoundBeforeTheirPanelsCameBindWhenShown) {
  TERef windowManager;
  CreateWindowManager(windowManager);
  auto* list = windowManager.As<TWindowManager>();
  ASSERT_NE(list, nullptr);
  list->BindAll(&manager, nullptr);
  auto* loading = Window<TLoadingWindow>();
  auto* save = Window<TSelectSlotSaveWindow>();
  loading->AttachToManager(list);
  save->AttachToManager(list);
  ASSERT_TRUE(loading->IsBound());
  EXPECT_EQ(loading->GetRootComponent(), nullptr);
  EXPECT_EQ(save->GetRootComponent(), nullptr);
  const TELocalizedString text = TELocalizedString::FromUtf8("Gold buys minions");
  loading->SetContent(&text, 7, false);

  auto* root = Make<TintPanel>("LoadingWin");
  Make<TintLabel>("TitleLbl", root);
  Make<TintMemo>("TipMemo", Make<TintPanel>("TipPnl", root));
  auto* modelPanel = Make<TintPanel>("ModelPnl", Make<TintPanel>("MainPnl", root));
  for (int32_t i = 1; i <= 8; ++i) Make<TintPanel>(("Model" + std::to_string(i)).c_str(), modelPanel);
  MakeSavePanel();
  BindTrees();

  loading->Show();
  ASSERT_EQ(loading->GetRootComponent(), root);
  EXPECT_TRUE(root->IsVisible());
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(loading->GetModel(i)->IsVisible(), i == 7) << i;
  EXPECT_FALSE(loading->GetTitleLabel()->IsVisible());
  ASSERT_EQ(loading->GetTipMemo()->text.GetCount(), 1);

  host.Put(1, "Camp");
  save->Open(&host);
  ASSERT_EQ(save->state, TSaveWindow::kChoosing);
  ASSERT_EQ(save->GetRootComponent(), SavePanel());
  EXPECT_EQ(Caption(save->GetSlotButton(1)), "Camp");
  EXPECT_EQ(save->GetSlotButton(1)->clickListeners.count, 1);
  Click(save->GetBackButton());
  EXPECT_EQ(save->answer, TSaveWindow::kResultBack);
  save->CloseSaveWindow();
  loading->Detach();
  save->Detach();
}

}  // namespace savewindowpaneltests
