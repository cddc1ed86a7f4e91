// The message box window on an interface tree of its panel: the button sets'
// panels, the answers the buttons' clicks (and their key bindings through the
// interface manager) leave, the subscriptions a bind and unbind leave, and
// panels without some of the components.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "game/Menus/Core/MessageBoxWindow.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/Menus/Core/tests/MakeWidget.h"
#include "testsupport/DebugCapture.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"

namespace messageboxwindowtests {

constexpr int32_t kEnter = 0x0D;

class MessageBoxWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    manager.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
  }
  void TearDown() override {
    window.reset();
    windows.ReleaseRef();
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    ShutdownWidgetClasses();
  }

  template <class T>
  T* Make(const char* name, TintComponent* parent = nullptr, int32_t modal = 0) {
    T* component = menustest::MakeWidget<T>(name, parent, &roots);
    if constexpr (std::is_base_of_v<TintButton, T>) component->modalResult = modal;
    return component;
  }
  // The whole panel: the text as a label (in a frame panel) and a memo, the
  // picture and the three button panels; Yes binds Enter, No Escape.
  TintComponent* MakeFullPanel() {
    auto* root = Make<TintPanel>("MessageBoxPnl");
    auto* frame = Make<TintPanel>("TextPnl", root);
    Make<TintLabel>("MessageLbl", frame);
    Make<TintMemo>("MessageMemo", root);
    Make<TintImage>("LBrownCheer", root);
    auto* ok = Make<TintPanel>("OKPnl", root);
    Make<TintButton>("OKBtn", ok, 1);
    auto* yesNo = Make<TintPanel>("YesNoPnl", root);
    Make<TintButton>("YesBtn", yesNo, 1);
    Make<TintButton>("NoBtn", yesNo, 2);
    auto* yesNoCancel = Make<TintPanel>("YesNoCancelPnl", root);
    Make<TintButton>("YesBtn", yesNoCancel, 1);
    Make<TintButton>("NoBtn", yesNoCancel, 2);
    Make<TintButton>("CancelBtn", yesNoCancel);
    return root;
  }
  // The trees under the manager (hidden, as the manager binds them), then
  // the window bound to it.
  void Bind() {
    TEObjectList list;
    for (TERef& ref : roots) list.Add(ref.Get());
    manager.Bind(&list, nullptr);
    window = std::make_unique<TMessageBoxWindow>();
    ASSERT_EQ(window->BindComponents(&manager), 0);
  }
  TintComponent* Root() { return roots.front().As<TintComponent>(); }
  TintButton* Button(const char* panel, const char* name) {
    TintComponent* under = Root()->FindChild(panel);
    return under ? static_cast<TintButton*>(under->FindChild(name)) : nullptr;
  }
  static void Click(TintButton* button) { button->clickListeners.CallAll(&button); }
  void Open(int32_t set, const char* text = "SYSTEM_RPK@MESSAGES@QUESTION", bool cheer = false) {
    window->Open(set, TELocalizedString::FromKey(text), nullptr, nullptr, false, cheer);
    window->Show();
  }

  TintManager manager;
  TERef windows;  // a TWindowManager, where a test attaches the box
  std::vector<TERef> roots;
  std::unique_ptr<TMessageBoxWindow> window;
};

// Each button set shows its panel alone: set 0 the OK panel with its button
// disabled and hidden (Enter, the OK button's binding, answers nothing), 1
// the OK panel with the button usable, 2 and 3 their panels, any other set
// none. The text is the label's and the memo's only line; the picture shows
// exactly with the cheer flag.
TEST_F(MessageBoxWindow, EachButtonSetShowsItsPanelAlone) {
  MakeFullPanel();
  Bind();
  const struct {
    int32_t set;
    bool ok, yesNo, yesNoCancel, okUsable;
  } cases[] = {{0, true, false, false, false}, {1, true, false, false, true}, {2, false, true, false, false},
               {3, false, false, true, false}, {4, false, false, false, false}, {-1, false, false, false, false},
               {1, true, false, false, true}};
  for (const auto& c : cases) {
    Open(c.set, "SYSTEM_RPK@MESSAGES@QUIT_WITHOUT_SAVE", c.set == 2);
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(Root()->IsVisible());
    EXPECT_EQ(window->GetButtonSet(), c.set);
    EXPECT_EQ(window->GetOkPanel()->IsVisible(), c.ok) << c.set;
    EXPECT_EQ(window->GetYesNoPanel()->IsVisible(), c.yesNo) << c.set;
    EXPECT_EQ(window->GetYesNoCancelPanel()->IsVisible(), c.yesNoCancel) << c.set;
    if (c.ok) {
      EXPECT_EQ(window->GetOkButton()->IsEnabled(), c.okUsable) << c.set;
      EXPECT_EQ(window->GetOkButton()->IsVisible(), c.okUsable) << c.set;
    }
    EXPECT_EQ(window->GetCheerPicture()->IsVisible(), c.set == 2) << c.set;
    EXPECT_STREQ(window->GetMessageLabel()->text.GetKey().CStr(), "SYSTEM_RPK@MESSAGES@QUIT_WITHOUT_SAVE");
    ASSERT_EQ(window->GetMessageMemo()->text.GetCount(), 1);
    EXPECT_STREQ(window->GetMessageMemo()->text.GetString(0)->GetKey().CStr(),
                 "SYSTEM_RPK@MESSAGES@QUIT_WITHOUT_SAVE");
    manager.KeyDown(kEnter, 0);
    manager.KeyUp(kEnter, 0);
    EXPECT_EQ(window->GetAnswer(), c.okUsable || c.yesNo || c.yesNoCancel ? 1 : 0) << c.set;
    window->Hide();
  }
}

// Each button stores its answer and nothing else happens: the box stays
// shown for its owner. Two presses before the owner looks leave the later
// answer; opening again clears it.
TEST_F(MessageBoxWindow, ButtonsStoreTheirAnswerAndTheLaterPressWins) {
  MakeFullPanel();
  Bind();
  const struct {
    int32_t set;
    const char *panel, *button;
    int32_t answer;
  } presses[] = {{1, "OKPnl", "OKBtn", 1},           {2, "YesNoPnl", "YesBtn", 1},
                 {2, "YesNoPnl", "NoBtn", 2},        {3, "YesNoCancelPnl", "YesBtn", 1},
                 {3, "YesNoCancelPnl", "NoBtn", 2},  {3, "YesNoCancelPnl", "CancelBtn", 3}};
  for (const auto& p : presses) {
    Open(p.set);
    EXPECT_TRUE(window->IsWaiting());
    Click(Button(p.panel, p.button));
    EXPECT_EQ(window->GetAnswer(), p.answer) << p.panel << " " << p.button;
    EXPECT_TRUE(window->IsShown()) << "the owner hides it";
    EXPECT_FALSE(window->IsWaiting());
  }
  Open(3);
  EXPECT_EQ(window->GetAnswer(), 0);
  Click(Button("YesNoCancelPnl", "NoBtn"));
  Click(Button("YesNoCancelPnl", "CancelBtn"));
  EXPECT_EQ(window->GetAnswer(), 3);
  Click(Button("YesNoCancelPnl", "YesBtn"));
  EXPECT_EQ(window->GetAnswer(), 1);
}

// Unbinding withdraws every button subscription the bind made (looked up
// anew), twice is harmless, and bind, unbind, bind leaves one per button.
TEST_F(MessageBoxWindow, UnbindWithdrawsTheButtonsSubscriptions) {
  MakeFullPanel();
  Bind();
  const std::pair<const char*, const char*> buttons[] = {{"OKPnl", "OKBtn"},          {"YesNoPnl", "YesBtn"},
                                                         {"YesNoPnl", "NoBtn"},        {"YesNoCancelPnl", "YesBtn"},
                                                         {"YesNoCancelPnl", "NoBtn"},  {"YesNoCancelPnl", "CancelBtn"}};
  for (const auto& [panel, name] : buttons) EXPECT_EQ(Button(panel, name)->clickListeners.count, 1) << name;
  window->UnbindComponents();
  window->UnbindComponents();
  EXPECT_FALSE(window->IsBound());
  for (const auto& [panel, name] : buttons) EXPECT_EQ(Button(panel, name)->clickListeners.count, 0) << name;
  Open(3);
  Click(Button("YesNoCancelPnl", "NoBtn"));
  EXPECT_EQ(window->GetAnswer(), 0) << "an unbound button answers nothing";
  ASSERT_EQ(window->BindComponents(&manager), 0);
  for (const auto& [panel, name] : buttons) EXPECT_EQ(Button(panel, name)->clickListeners.count, 1) << name;
  window.reset();
  for (const auto& [panel, name] : buttons) EXPECT_EQ(Button(panel, name)->clickListeners.count, 0) << name;
}

// A panel with only the label among the text components (and no picture, no
// OK panel) binds and works: the missing memo is logged under the window's
// name, the label takes the text, the Yes and No panel answers. A missing
// panel's buttons stay unbound; without the root nothing is bound and the
// box still opens, shows and hides.
TEST_F(MessageBoxWindow, APanelWithOnlyTheLabelWorks) {
  testsupport::DebugCapture log;
  auto* root = Make<TintPanel>("MessageBoxPnl");
  Make<TintLabel>("MessageLbl", root);
  auto* yesNo = Make<TintPanel>("YesNoPnl", root);
  Make<TintButton>("YesBtn", yesNo, 1);
  Make<TintButton>("NoBtn", yesNo, 2);
  Bind();
  EXPECT_EQ(window->GetRootComponent(), root);
  EXPECT_NE(window->GetMessageLabel(), nullptr);
  EXPECT_EQ(window->GetMessageMemo(), nullptr);
  EXPECT_TRUE(log.Contains(kDebugInfo, "Missing interface component:  - MessageMemo"));
  for (const int32_t set : {0, 1, 3, 2}) Open(set, "Only the label");
  EXPECT_STREQ(window->GetMessageLabel()->text.GetKey().CStr(), "Only the label");
  EXPECT_TRUE(yesNo->IsVisible());
  Click(Button("YesNoPnl", "NoBtn"));
  EXPECT_EQ(window->GetAnswer(), 2);

  TMessageBoxWindow unrooted;
  TintManager empty;
  empty.AddRef();
  EXPECT_EQ(unrooted.BindComponents(&empty), 0);
  EXPECT_EQ(unrooted.GetRootComponent(), nullptr);
  unrooted.Open(2, TELocalizedString::FromKey("No panel"), nullptr, nullptr, true, true);
  unrooted.Show();
  EXPECT_TRUE(unrooted.IsWaiting());
  unrooted.Hide();
  EXPECT_FALSE(unrooted.IsShown());
}

// Components of the wrong kind under the expected names are treated as
// missing: a panel called "MessageLbl" takes no text, an image called
// "OKBtn" takes no subscription.
TEST_F(MessageBoxWindow, ComponentsOfTheWrongKindAreMissing) {
  auto* root = Make<TintPanel>("MessageBoxPnl");
  Make<TintPanel>("MessageLbl", root);
  auto* ok = Make<TintPanel>("OKPnl", root);
  Make<TintImage>("OKBtn", ok);
  Bind();
  EXPECT_EQ(window->GetMessageLabel(), nullptr);
  EXPECT_EQ(window->GetOkButton(), nullptr);
  Open(1, "Still opens");
  EXPECT_TRUE(ok->IsVisible());
  EXPECT_EQ(window->GetAnswer(), 0);
}

// A box the window manager bound before the interface had its panel (the
// interface pack's trees come after the display starts) binds when it
// opens, once: one subscription a button.
TEST_F(MessageBoxWindow, ABoxBoundBeforeItsPanelCameBindsWhenItOpens) {
  CreateWindowManager(windows);
  auto* list = windows.As<TWindowManager>();
  ASSERT_NE(list, nullptr);
  list->BindAll(&manager, nullptr);
  window = std::make_unique<TMessageBoxWindow>();
  window->AttachToManager(list);
  EXPECT_TRUE(window->IsBound());
  EXPECT_EQ(window->GetRootComponent(), nullptr);
  MakeFullPanel();
  TEObjectList trees;
  trees.Add(Root());
  manager.Bind(&trees, nullptr);
  Open(2);
  EXPECT_EQ(window->GetRootComponent(), Root());
  EXPECT_TRUE(window->GetYesNoPanel()->IsVisible());
  Open(2);
  EXPECT_EQ(Button("YesNoPnl", "NoBtn")->clickListeners.count, 1);
  Click(Button("YesNoPnl", "NoBtn"));
  EXPECT_EQ(window->GetAnswer(), 2);
  window->Detach();
}

// The callback is taken out once: both it and its user data are cleared.
TEST_F(MessageBoxWindow, TheCallbackIsTakenOutOnce) {
  TMessageBoxWindow box;
  int32_t datum = 0;
  auto callback = [](void* data, int32_t answer) { return *static_cast<int32_t*>(data) = answer; };
  box.Open(2, TELocalizedString::FromKey("Q"), callback, &datum, true, false);
  EXPECT_TRUE(box.IsCancellable());
  TMessageBoxWindow::AnswerCallback taken = nullptr;
  void* data = nullptr;
  ASSERT_TRUE(box.TakeCallback(&taken, &data));
  EXPECT_EQ(taken(data, 2), 2);
  EXPECT_EQ(datum, 2);
  EXPECT_FALSE(box.HasCallback());
  EXPECT_EQ(box.GetUserData(), nullptr);
  EXPECT_FALSE(box.TakeCallback(&taken, &data));
  EXPECT_EQ(taken, nullptr);
}

}  // namespace messageboxwindowtests
