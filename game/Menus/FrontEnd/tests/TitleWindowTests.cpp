// The start, profile and title windows on interface trees of their panels,
// with owners that record what the buttons ask of them: the profile list's
// rows, scrolling and panels, the name edit's rules, the title menu's button
// table and its difficulty panel, and the press-start panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/System/ETypes.h"
#include "game/Menus/FrontEnd/TitleWindows.h"
#include "game/Menus/Core/WindowManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"

namespace titlewindowtests {

struct ProfileOwner : IChooseProfileWindowOwner {
  int32_t GetProfileFlow() const override { return flow; }
  void EnterDeleteMode() override {
    ++deleteModes;
    if (flow == kFlowChoosing) flow = kFlowDeleteMode;
  }
  void SelectProfile(int32_t index) override { selected.push_back(index); }
  void CreateProfile(const char* name) override { created.emplace_back(name); }
  void Exit() override { ++exits; }
  int32_t flow = kFlowChoosing;
  int32_t deleteModes = 0;
  int32_t exits = 0;
  std::vector<int32_t> selected;
  std::vector<std::string> created;
};

struct TitleOwner : ITitleWindowOwner {
  bool IsAtMainMenu() override { return ready; }
  void Continue() override { calls.emplace_back("Continue"); }
  void LoadGame() override { calls.emplace_back("LoadGame"); }
  void NewGame(int32_t difficulty, bool chooseSlot) override {
    calls.push_back("NewGame " + std::to_string(difficulty) + (chooseSlot ? " slot" : ""));
  }
  void OpenOptions() override { calls.emplace_back("OpenOptions"); }
  void OpenExtras() override { calls.emplace_back("OpenExtras"); }
  void OpenMultiplayer() override { calls.emplace_back("OpenMultiplayer"); }
  void Exit() override { calls.emplace_back("Exit"); }
  void ConfirmExitWindows() override { calls.emplace_back("ConfirmExitWindows"); }
  void StartSplitScreen() override { calls.emplace_back("StartSplitScreen"); }
  bool IsMouseExclusive() override { return exclusive; }
  bool HasExpansionContent() override { return expansion; }
  bool ready = true;
  bool exclusive = false;
  bool expansion = false;
  std::vector<std::string> calls;
};

struct StartOwner : IStartWindowOwner {
  bool IsWaitingForPlayer() const override { return waiting; }
  void Proceed() override { ++proceeds; }
  bool waiting = true;
  int32_t proceeds = 0;
};

class TitleWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    manager.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
  }
  void TearDown() override {
    profile.reset();
    title.reset();
    start.reset();
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    ShutdownWidgetClasses();
  }

  template <class T>
  T* Make(const char* name, TintComponent* parent = nullptr, int32_t tabOrder = 0) {
    auto* component = new T;
    component->SetName(name);
    component->SetWidth(100);
    component->SetHeight(50);
    component->SetVisible(true);
    if constexpr (std::is_base_of_v<TintControl, T>) {
      if (tabOrder) component->SetTabOrder(tabOrder);
    }
    if (parent) {
      component->SetOwner(parent);
      component->Release();
    } else {
      TERef ref;
      ref.Adopt(component);
      roots.push_back(ref);
    }
    return component;
  }
  void MakeProfilePage() {
    auto* page = Make<TintPanel>("ChooseProfilePage");
    auto* list = Make<TintPanel>("ChooseProfilePanel", page);
    Make<TintLabel>("ChooseProfileTitle", list);
    for (int32_t i = 1; i <= 5; ++i) Make<TintButton>(("Result" + std::to_string(i) + "Button").c_str(), list, i);
    Make<TintButton>("ScrollUpButton", list, 6);
    Make<TintButton>("ScrollDownButton", list, 7);
    Make<TintButton>("CreateProfileButton", list, 8);
    Make<TintButton>("DeleteBtn", list, 9);
    Make<TintButton>("ExitBtn", list, 10);
    auto* create = Make<TintPanel>("CreateProfilePanel", page);
    Make<TintEdit>("ProfileNameEdit", create, 1);
    Make<TintButton>("CreateOkButton", create, 2);
    Make<TintButton>("CreateCancelButton", create, 3);
    auto* error = Make<TintPanel>("FileErrorPanel", page);
    Make<TintButton>("ErrorOkButton", error, 1);
  }
  void MakeTitle() {
    auto* root = Make<TintPanel>("ThroneTitleWin");
    const char* names[] = {"ContinueBtn", "LoadBtn",        "NewGameBtn",     "OptionsBtn", "ExtrasBtn",
                           "ExitBtn",     "ExitWindowsBtn", "MultiplayerBtn", "ContentBtn", "SplitScreenBtn"};
    int32_t order = 1;
    for (const char* name : names) Make<TintButton>(name, root, order++);
    Make<TintLabel>("AcceptLbl", root);
    Make<TintLabel>("VersionLbl", root);
    auto* difficulty = Make<TintPanel>("DifficultyWin");
    Make<TintButton>("NormalBtn", difficulty, 1);
    Make<TintButton>("HardBtn", difficulty, 2);
    Make<TintButton>("BackBtn", difficulty, 3);
  }
  void MakeStart() {
    auto* root = Make<TintPanel>("StartScreen");
    Make<TintLabel>("VersionLbl", root);
    Make<TintLabel>("Legal", root);
    auto* panel = Make<TintPanel>("PressStartPanel", root);
    Make<TintButton>("StartBtn", panel, 1);
    Make<TintButton>("StartBtnPS3", panel, 2);
  }
  void BindTrees() {
    TEObjectList list;
    for (TERef& ref : roots) list.Add(ref.Get());
    manager.Bind(&list, nullptr);
    for (TERef& ref : roots) ref.As<TintComponent>()->SetVisible(true);
  }
  void BindProfile(int32_t count) {
    MakeProfilePage();
    BindTrees();
    profile = std::make_unique<TChooseProfileWindow>();
    profile->SetOwnerState(&profileOwner);
    ASSERT_EQ(profile->BindComponents(&manager), 0);
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) names.push_back("P" + std::to_string(i));
    profile->SetProfileNames(names);
  }
  void BindTitle() {
    MakeTitle();
    BindTrees();
    title = std::make_unique<TTitleWindow>();
    title->SetOwnerState(&titleOwner);
    ASSERT_EQ(title->BindComponents(&manager), 0);
  }
  static void Click(TintButton* button) {
    ASSERT_NE(button, nullptr);
    TintComponent* record[1] = {button};
    button->clickListeners.CallAll(record);
  }
  static bool Shown(const TintComponent* c) { return c && c->IsVisible() && c->IsEnabled(); }
  void Type(const std::u16string& text) {
    for (char16_t c : text) manager.CharInput(static_cast<uint16_t>(c));
  }
  void SetEdit(const char16_t* text) {
    TintEdit* edit = profile->GetNameEdit();
    edit->SetText(text);
  }

  TintManager manager;
  std::vector<TERef> roots;
  ProfileOwner profileOwner;
  TitleOwner titleOwner;
  StartOwner startOwner;
  std::unique_ptr<TChooseProfileWindow> profile;
  std::unique_ptr<TTitleWindow> title;
  std::unique_ptr<TStartWindow> start;
};

// The list for a count of profiles and a selected index: the offset, the
// rows shown (names from the offset), the focused row or button and the
// scroll, delete and create buttons.
TEST_F(TitleWindows, TheProfileListShowsFiveRowsFromItsOffset) {
  const struct {
    int32_t count, index, offset, focusedRow;
    bool up, down;
  } cases[] = {
      {0, -1, 0, -1, false, false}, {3, 1, 0, 1, false, false}, {7, 6, 2, 4, true, false},
      {7, 4, 0, 4, false, true},    {12, 5, 1, 4, true, true},  {6, -1, 0, -1, false, true},
  };
  BindProfile(0);
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < c.count; ++i) names.push_back("P" + std::to_string(i));
    profile->SetProfileNames(names);
    profile->ShowProfileList(c.index);
    SCOPED_TRACE(testing::Message() << c.count << " profiles, index " << c.index);
    EXPECT_EQ(profile->GetScrollOffset(), c.offset);
    EXPECT_EQ(Shown(profile->GetButton("ScrollUpButton")), c.up);
    EXPECT_EQ(Shown(profile->GetButton("ScrollDownButton")), c.down);
    EXPECT_EQ(Shown(profile->GetButton("DeleteBtn")), c.count > 0);
    EXPECT_TRUE(Shown(profile->GetButton("CreateProfileButton")));
    EXPECT_TRUE(Shown(profile->GetListPanel()));
    EXPECT_FALSE(profile->GetCreatePanel()->IsVisible());
    for (int32_t row = 0; row < TChooseProfileWindow::kRows; ++row) {
      const bool shown = row < c.count - c.offset;
      EXPECT_EQ(Shown(profile->GetRow(row)), shown) << row;
      if (shown) {
        EXPECT_STREQ(profile->GetRow(row)->text.GetText().CStr(), ("P" + std::to_string(c.offset + row)).c_str());
      }
    }
    EXPECT_EQ(profile->GetSelectedRow(), c.focusedRow);
    if (c.focusedRow >= 0) {
      EXPECT_TRUE(profile->GetRow(c.focusedRow)->IsFocused());
    }
    if (c.count == 0) {
      EXPECT_TRUE(profile->GetButton("CreateProfileButton")->IsFocused());
    }
  }
}

// The first list without a selection: the panel's show focused the scroll
// button the refresh then hid; the first row takes the focus, so that a key
// or pad press has a control to reach.
TEST_F(TitleWindows, AListWithoutASelectionLeavesNoFocusOnAHiddenControl) {
  BindProfile(6);
  TintComponent* list = profile->GetListPanel();
  list->SetVisible(false);
  profile->ShowProfileList(-1);
  TintControl* focused = static_cast<TintPanel*>(list)->GetFocusedChild();
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(focused->IsVisible() && focused->IsEnabled()) << focused->GetName().CStr();
  EXPECT_EQ(focused, profile->GetRow(0));
}

// The scroll buttons step the offset one row, never below 0; up to the top
// selects the first row, down to the end the last row shown. A row press
// selects the profile at offset + row.
TEST_F(TitleWindows, ScrollingStepsTheOffsetAndRowsSelectTheirProfile) {
  BindProfile(7);
  profile->ShowProfileList(-1);
  Click(profile->GetButton("ScrollDownButton"));
  EXPECT_EQ(profile->GetScrollOffset(), 1);
  EXPECT_TRUE(Shown(profile->GetButton("ScrollDownButton")));
  EXPECT_TRUE(Shown(profile->GetButton("ScrollUpButton")));
  Click(profile->GetButton("ScrollDownButton"));
  EXPECT_EQ(profile->GetScrollOffset(), 2);
  EXPECT_FALSE(Shown(profile->GetButton("ScrollDownButton")));
  EXPECT_EQ(profile->GetSelectedRow(), 4);
  Click(profile->GetRow(4));
  Click(profile->GetRow(0));
  EXPECT_EQ(profileOwner.selected, (std::vector<int32_t>{6, 2}));
  Click(profile->GetButton("ScrollUpButton"));
  Click(profile->GetButton("ScrollUpButton"));
  EXPECT_EQ(profile->GetScrollOffset(), 0);
  EXPECT_EQ(profile->GetSelectedRow(), 0);
  EXPECT_FALSE(Shown(profile->GetButton("ScrollUpButton")));
  profile->Press(profile->GetButton("ScrollUpButton"));
  EXPECT_EQ(profile->GetScrollOffset(), 0);
  // Down to the last profile alone: its row, the first, is selected.
  for (int32_t i = 0; i < 6; ++i) profile->Press(profile->GetButton("ScrollDownButton"));
  EXPECT_EQ(profile->GetScrollOffset(), 6);
  EXPECT_TRUE(Shown(profile->GetRow(0)));
  EXPECT_FALSE(Shown(profile->GetRow(1)));
  EXPECT_EQ(profile->GetSelectedRow(), 0);
}

// The edit stops at 15 characters and refuses a question mark (and the
// other characters of the file-name rule) as they are typed.
TEST_F(TitleWindows, TheNameEditStopsAtFifteenAndRefusesFileNameCharacters) {
  BindProfile(0);
  profile->ShowCreateProfile();
  TintEdit* edit = profile->GetNameEdit();
  EXPECT_EQ(edit->maxLength, 15);
  SetEdit(u"");
  edit->SetFocused(true);
  ASSERT_TRUE(edit->IsTextTarget());
  Type(u"a?b\"c*d/e:f<g>h\\i|j");
  EXPECT_EQ(std::u16string(edit->text.GetWideText()), u"abcdefghij");
  Type(u"klmnopq");
  EXPECT_EQ(std::u16string(edit->text.GetWideText()), u"abcdefghijklmno");
}

// "CreateOkButton" follows the name within one frame: disabled and hidden
// for an empty name and for one of spaces only, shown again for a name.
TEST_F(TitleWindows, AnEmptyOrAllSpaceNameDisablesTheOkButtonWithinAFrame) {
  BindProfile(0);
  profile->ShowCreateProfile();
  TintButton* ok = profile->GetButton("CreateOkButton");
  const struct {
    const char16_t* text;
    bool valid;
  } cases[] = {{u"Ann", true}, {u"", false}, {u"Ann", true}, {u"   ", false}, {u"\t \t", false},
               {u" Ann  ", true}, {u"\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5", false},
               {u"\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5", true}};
  for (const auto& c : cases) {
    SetEdit(c.text);
    profile->Update(0, 33000);
    EXPECT_EQ(profile->IsProfileNameValid(), c.valid);
    EXPECT_EQ(Shown(ok), c.valid);
  }
  // A press with an all-space name creates nothing; Enter in the edit acts
  // like the button.
  SetEdit(u"   ");
  profile->Press(ok);
  EXPECT_TRUE(profileOwner.created.empty());
  SetEdit(u"Ann  ");
  TintEdit* edit = profile->GetNameEdit();
  edit->SetFocused(true);
  manager.KeyDown(0x0D, 0);
  EXPECT_EQ(profileOwner.created, std::vector<std::string>{"Ann"});
}

// The stored name: trailing white space removed, cut to 15 bytes at the
// last whole character.
TEST_F(TitleWindows, TheStoredNameIsTrimmedAndCutAtAWholeCharacter) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Ann  ", "Ann"},
      {"abcdefghijklmnop", "abcdefghijklmno"},
      {"abcdefghijklmn\xc3\x85", "abcdefghijklmn"},           // two-byte character at 14-15
      {"abcdefghijklm\xe2\x82\xac", "abcdefghijklm"},          // three-byte at 13-15
      {"abcdefghijkl\xf0\x9f\x98\x80x", "abcdefghijkl"},       // four-byte at 12-15
      {"abcdefghijklm\xc3\x85x", "abcdefghijklm\xc3\x85"},    // ends whole at 15
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TChooseProfileWindow::StoredProfileName(c.in), c.out) << c.in;
}

// Delete mode: "DeleteBtn" in the list enters it (title and exit caption
// change, the create button goes); pressed again it does nothing; "ExitBtn"
// goes to the owner. Create and cancel work in flow 1 and 7 only.
TEST_F(TitleWindows, DeleteModeIgnoresDeleteAndExitGoesToTheOwner) {
  BindProfile(3);
  profile->ShowProfileList(0);
  Click(profile->GetButton("DeleteBtn"));
  EXPECT_EQ(profileOwner.flow, IChooseProfileWindowOwner::kFlowDeleteMode);
  EXPECT_FALSE(Shown(profile->GetButton("CreateProfileButton")));
  TintComponent* titleLabel = profile->GetListPanel()->FindChild("ChooseProfileTitle");
  EXPECT_STREQ(static_cast<TintLabel*>(titleLabel)->text.GetKey().CStr(), "SYSTEM_RPK@PROFILE_WINDOW@DELETE_PROFILE");
  EXPECT_STREQ(profile->GetButton("ExitBtn")->text.GetKey().CStr(), "SYSTEM_RPK@GENERIC_MENU@CANCEL");
  Click(profile->GetButton("DeleteBtn"));
  EXPECT_EQ(profileOwner.deleteModes, 1);
  Click(profile->GetButton("ExitBtn"));
  EXPECT_EQ(profileOwner.exits, 1);
  profile->ShowProfileList(-1);
  EXPECT_STREQ(profile->GetButton("ExitBtn")->text.GetKey().CStr(), "SYSTEM_RPK@MAINMENU@EXIT_WINDOWS");
  EXPECT_TRUE(Shown(profile->GetButton("CreateProfileButton")));

  profileOwner.flow = IChooseProfileWindowOwner::kFlowAskingDelete;
  Click(profile->GetButton("CreateProfileButton"));
  EXPECT_FALSE(profile->IsCreateMode());
  profileOwner.flow = IChooseProfileWindowOwner::kFlowChoosing;
  Click(profile->GetButton("CreateProfileButton"));
  EXPECT_TRUE(profile->IsCreateMode());
  EXPECT_TRUE(Shown(profile->GetCreatePanel()));
  EXPECT_FALSE(profile->GetListPanel()->IsVisible());
  Click(profile->GetButton("CreateCancelButton"));
  EXPECT_FALSE(profile->IsCreateMode());
  EXPECT_TRUE(Shown(profile->GetListPanel()));
}

// Without the page nothing binds (E_FAIL); unbinding withdraws the edit's
// Enter listener with the buttons' subscriptions.
TEST_F(TitleWindows, TheProfileWindowWithoutItsPageBindsNothing) {
  Make<TintPanel>("OtherPage");
  BindTrees();
  TChooseProfileWindow window;
  EXPECT_EQ(window.BindComponents(&manager), E_FAIL);
  EXPECT_EQ(window.GetRootComponent(), nullptr);
  BindProfile(1);
  EXPECT_EQ(profile->GetNameEdit()->enterListeners.count, 1);
  profile->UnbindComponents();
  TintComponent* page = manager.FindChild("ChooseProfilePage");
  auto* edit = static_cast<TintEdit*>(page->FindDescendant("ProfileNameEdit"));
  EXPECT_EQ(edit->enterListeners.count, 0);
}

// The title's buttons and what each asks of the owner.
TEST_F(TitleWindows, EachTitleButtonCallsItsOwnerOperation) {
  BindTitle();
  title->Show();
  const std::pair<const char*, const char*> table[] = {
      {"ContinueBtn", "Continue"},       {"LoadBtn", "LoadGame"},
      {"OptionsBtn", "OpenOptions"},     {"ExtrasBtn", "OpenExtras"},
      {"ExitBtn", "Exit"},               {"ExitWindowsBtn", "ConfirmExitWindows"},
      {"MultiplayerBtn", "OpenMultiplayer"}, {"SplitScreenBtn", "StartSplitScreen"},
      {"NewGameBtn", "NewGame 0 slot"}};
  for (const auto& [button, call] : table) {
    titleOwner.calls.clear();
    Click(title->GetButton(button));
    EXPECT_EQ(titleOwner.calls, std::vector<std::string>{call}) << button;
  }
  titleOwner.calls.clear();
  Click(title->GetButton("ContentBtn"));
  EXPECT_TRUE(titleOwner.calls.empty());
  EXPECT_FALSE(title->GetButton("ContentBtn")->IsVisible());
  EXPECT_FALSE(title->GetButton("ContentBtn")->IsEnabled());
  EXPECT_STREQ(title->GetButton("SplitScreenBtn")->text.GetKey().CStr(), "SYSTEM_RPK@SPLITSCREEN@MENU_OPTION");
  EXPECT_STREQ(title->GetVersionLabel()->text.GetText().CStr(), "v0.1");
}

// With the expansion flag "NewGameBtn" opens the difficulty panel (only at
// the main menu); its buttons start the game at their difficulty with slot
// choice, and "BackBtn" returns to the menu with "NewGameBtn" selected.
TEST_F(TitleWindows, TheExpansionFlagBringsTheDifficultyPanel) {
  BindTitle();
  title->Show();
  titleOwner.expansion = true;
  titleOwner.ready = false;
  Click(title->GetButton("NewGameBtn"));
  EXPECT_TRUE(titleOwner.calls.empty());
  EXPECT_TRUE(title->IsShown());
  titleOwner.ready = true;
  Click(title->GetButton("NewGameBtn"));
  EXPECT_TRUE(titleOwner.calls.empty());
  EXPECT_FALSE(title->IsShown());
  EXPECT_TRUE(title->IsDifficultyShown());
  Click(title->GetButton("BackBtn"));
  EXPECT_FALSE(title->IsDifficultyShown());
  EXPECT_TRUE(title->IsShown());
  EXPECT_TRUE(title->GetButton("NewGameBtn")->IsFocused());
  EXPECT_FALSE(title->GetButton("ContinueBtn")->IsFocused());
  const std::pair<const char*, const char*> choices[] = {{"NormalBtn", "NewGame 0 slot"}, {"HardBtn", "NewGame 1 slot"}};
  for (const auto& [button, call] : choices) {
    titleOwner.calls.clear();
    Click(title->GetButton("NewGameBtn"));
    Click(title->GetButton(button));
    EXPECT_FALSE(title->IsDifficultyShown());
    EXPECT_EQ(titleOwner.calls, std::vector<std::string>{call}) << button;
  }
}

// Show: "ContinueBtn" selected when enabled, else "NewGameBtn"; "AcceptLbl"
// exactly without an exclusive mouse; "LoadBtn" usable, "ExitWindowsBtn"
// hidden. Without its root the title binds nothing and answers -1.
TEST_F(TitleWindows, TheTitleShowSelectsContinueOrNewGame) {
  BindTitle();
  title->EnableContinueAndLoad();
  title->SetContinueShown(true);
  title->Show();
  EXPECT_TRUE(title->GetButton("ContinueBtn")->IsFocused());
  EXPECT_TRUE(title->GetAcceptLabel()->IsVisible());
  EXPECT_TRUE(Shown(title->GetButton("LoadBtn")));
  EXPECT_FALSE(title->GetButton("ExitWindowsBtn")->IsVisible());
  title->Hide();
  title->SetContinueShown(false);
  titleOwner.exclusive = true;
  title->Show();
  EXPECT_TRUE(title->GetButton("NewGameBtn")->IsFocused());
  EXPECT_FALSE(title->GetAcceptLabel()->IsVisible());
  EXPECT_FALSE(Shown(title->GetButton("ContinueBtn")));

  // The state's calls before it shows the menu: continue and load come back.
  title->EnableContinueAndLoad();
  EXPECT_TRUE(Shown(title->GetButton("ContinueBtn")));
  EXPECT_TRUE(Shown(title->GetButton("LoadBtn")));
  // While the state fades the menu takes no presses.
  title->SetRootActive(false);
  EXPECT_FALSE(manager.FindChild("ThroneTitleWin")->IsEnabled());
  title->SetRootActive(true);
  EXPECT_TRUE(manager.FindChild("ThroneTitleWin")->IsEnabled());

  TTitleWindow unbound;
  TStartWindow unboundStart;
  TintManager empty;
  EXPECT_EQ(unbound.BindComponents(&empty), -1);
  EXPECT_EQ(unbound.GetRootComponent(), nullptr);
  EXPECT_EQ(unboundStart.BindComponents(&empty), -1);
  EXPECT_EQ(unboundStart.GetRootComponent(), nullptr);
}

// The press-start panel: a press proceeds only while the state waits and the
// prompt is active; Show hides the second start button; the version reads
// "v" with margins of 20 and the legal label is hidden.
TEST_F(TitleWindows, ThePressStartPanelProceedsOnlyWhileTheStateWaits) {
  MakeStart();
  BindTrees();
  start = std::make_unique<TStartWindow>();
  start->SetOwnerState(&startOwner);
  ASSERT_EQ(start->BindComponents(&manager), 0);
  start->Show();
  EXPECT_TRUE(start->GetStartButton()->IsVisible());
  EXPECT_FALSE(start->GetSecondStartButton()->IsVisible());
  EXPECT_STREQ(start->GetVersionLabel()->text.GetText().CStr(), "v");
  EXPECT_EQ(start->GetVersionLabel()->GetLeft(), 20);
  EXPECT_EQ(start->GetVersionLabel()->GetTop(), 20);
  EXPECT_FALSE(manager.FindChild("StartScreen")->FindDescendant("Legal")->IsVisible());
  TintComponent* panel = start->GetPressStartPanel();
  panel->pressListeners.CallAll(nullptr);
  EXPECT_EQ(startOwner.proceeds, 1);
  startOwner.waiting = false;
  panel->pressListeners.CallAll(nullptr);
  EXPECT_EQ(startOwner.proceeds, 1);
  startOwner.waiting = true;
  start->DeactivatePrompt();
  panel->pressListeners.CallAll(nullptr);
  EXPECT_EQ(startOwner.proceeds, 1);
  start->UnbindComponents();
  EXPECT_EQ(panel->pressListeners.count, 0);
}

// The manager bound its windows before the interface pack brought the
// profile page: the window's show finds the page then.
TEST_F(TitleWindows, AProfileWindowBoundBeforeItsPageFindsItWhenShown) {
  TERef managerRef;
  CreateWindowManager(managerRef);
  auto* windows = managerRef.As<TWindowManager>();
  TERef window;
  TECreateObject<TChooseProfileWindow>(window);
  auto* choice = window.As<TChooseProfileWindow>();
  choice->AttachTo(windows);
  windows->BindAll(&manager, nullptr);
  EXPECT_EQ(choice->GetRootComponent(), nullptr);
  MakeProfilePage();
  BindTrees();
  choice->Show();
  ASSERT_NE(choice->GetRootComponent(), nullptr);
  EXPECT_NE(choice->GetRow(0), nullptr);
  choice->Detach();
  window.ReleaseRef();
  managerRef.ReleaseRef();
}

}  // namespace titlewindowtests
