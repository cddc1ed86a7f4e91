// The window base over a small interface tree: showing and hiding with the
// close callback, recorded subscriptions that unbinding withdraws exactly,
// components of the wrong kind treated as missing, the HUD windows' player
// panels and the modal client window's cancel button and input suspension.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Menus/Core/Window.h"
#include "game/Menus/Core/WindowClient.h"
#include "ui/Effect.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/ScrollBar.h"
#include "ui/Widgets/TabControl.h"

namespace window_tests {

// The first argument is the object recorded with the subscription, here the window itself. The
// click is counted in the window's own fadeIns, so a test that counts clicks must not fade the
// same window in.
void Clicked(void* window, void*) { ++static_cast<TWindow*>(window)->fadeIns; }
// Does nothing when called; the tests only need its address as a second callback that differs from
// Clicked.
void Changed(void*, void*) {}

// An interface manager holding the top-level panels the tests add.
class Interface : public ::testing::Test {
 protected:
  // The manager is a fixture member and not a heap object; the reference taken here is not given
  // back in TearDown.
  void SetUp() override { manager.AddRef(); }
  void TearDown() override { held.clear(); }

  template <class T>
  T* Add(TintComponent* parent, const char* name) {
    // The copy kept in held makes the returned raw pointer valid until TearDown, whatever the
    // parent or the window under test does with its own references.
    TERef ref;
    ref.Adopt(new T);
    auto* made = static_cast<T*>(ref.Get());
    made->SetName(name);
    parent->AddChild(made);
    held.push_back(ref);
    return made;
  }

  TintManager manager;
  // Declared after the manager, so the components go first when the fixture is destroyed.
  std::vector<TERef> held;
};

// A window that binds "TestPnl" with a button, a tab control and a scroll
// bar, recording each subscription.
class BoundWindow : public TWindow {
 public:
  BoundWindow() : TWindow("Test") {}
  int32_t BindComponents(TintManager* interfaceManager) override {
    // The base runs first, so the window counts as bound even when the panel is missing and -1
    // comes back.
    TWindow::BindComponents(interfaceManager);
    TintComponent* panel = interfaceManager->FindChild("TestPnl");
    if (!panel) return -1;
    // The root has to be set before the lookups below, which search in its tree. The null parent
    // given to SubscribeButton also means that root.
    SetRootComponent(panel);
    ok = SubscribeButton(nullptr, "OkBtn", &Clicked);
    tabs = BindTabControl(FindComponent("Tabs"), &Changed);
    bar = BindScrollBar(FindComponent("Bar"), &Changed);
    return 0;
  }
  TintButton* ok = nullptr;
  TintTabControl* tabs = nullptr;
  TintHScrollBar* bar = nullptr;
};

int32_t g_closeCalls = 0;
bool g_shownInCallback = true;
// The second argument is a switch: any non-null pointer makes the callback show the window again
// from inside Hide. The flag is read before that, so g_shownInCallback tells what Hide had done by
// then.
int32_t ShowAgain(TWindow* window, void* again) {
  ++g_closeCalls;
  g_shownInCallback = window->IsShown();
  if (again) window->Show();
  return 0;
}

TEST_F(Interface, ShowAndHideKeepTheFlagAndCallTheCloseCallbackAfterClearingIt) {
  auto* panel = Add<TintPanel>(&manager, "TestPnl");
  BoundWindow window;
  ASSERT_EQ(window.BindComponents(&manager), 0);
  window.SetCloseCallback(&ShowAgain, nullptr);
  // The counter is a global that outlives a test, so each test that checks it starts it at zero.
  g_closeCalls = 0;

  window.Hide();
  EXPECT_EQ(g_closeCalls, 0) << "hiding a hidden window calls nothing";
  window.Show();
  const uint32_t flags = window.GetFlags();
  window.Show();
  EXPECT_EQ(window.GetFlags(), flags);
  EXPECT_TRUE(panel->IsVisible());

  window.Hide();
  EXPECT_EQ(g_closeCalls, 1);
  EXPECT_FALSE(g_shownInCallback) << "the flag is clear when the callback runs";
  EXPECT_FALSE(panel->IsVisible());
  window.ShowRoot();
  EXPECT_TRUE(panel->IsVisible());
  EXPECT_FALSE(window.IsShown()) << "showing the root leaves the flags";
  // ShowRoot made the panel visible without marking the window shown, so the panel is hidden by
  // hand before the next round.
  panel->SetVisible(false);

  int32_t again = 1;
  window.SetCloseCallback(&ShowAgain, &again);
  window.Show();
  // Show runs nested inside Hide here. If Hide touched the flag or the root after its callback, it
  // would undo that Show and the two checks below would fail.
  window.Hide();
  EXPECT_TRUE(window.IsShown()) << "a callback that shows again leaves it shown";
  EXPECT_TRUE(panel->IsVisible());
}

TEST_F(Interface, BindUnbindBindLeavesOneSubscriptionPerPair) {
  auto* panel = Add<TintPanel>(&manager, "TestPnl");
  auto* ok = Add<TintButton>(panel, "OkBtn");
  auto* tabs = Add<TintTabControl>(panel, "Tabs");
  auto* bar = Add<TintHScrollBar>(panel, "Bar");
  BoundWindow window;
  // Two full rounds show that a binding leaves nothing behind: a pair missed in round one would
  // make a count of 1 after the unbinding.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(window.BindComponents(&manager), 0);
    EXPECT_EQ(window.ok, ok);
    EXPECT_EQ(window.tabs, tabs);
    EXPECT_EQ(window.bar, bar);
    window.UnbindComponents();
    EXPECT_FALSE(window.IsBound());
    EXPECT_EQ(ok->clickListeners.count, 0);
    EXPECT_EQ(tabs->changeListeners.count, 0);
    EXPECT_EQ(bar->changeListeners.count, 0);
    window.UnbindComponents();  // the second walk finds empty records
  }
  // A third binding after two withdrawn ones must give one pair per list; leftovers would show as
  // 2 or 3.
  ASSERT_EQ(window.BindComponents(&manager), 0);
  EXPECT_EQ(ok->clickListeners.count, 1);
  EXPECT_EQ(tabs->changeListeners.count, 1);
  EXPECT_EQ(bar->changeListeners.count, 1);
  EXPECT_EQ(window.GetSubscriptions(TWindow::kRecordButton).size(), 1u);

  // The recorded pair is the one that runs.
  TintComponent* record[1] = {ok};
  // A click passes an array whose first element is the sending component. Clicked then moves
  // fadeIns from 0 to 1.
  ok->clickListeners.CallAll(record);
  EXPECT_EQ(window.fadeIns, 1);

  // A listener of someone else on the same list survives the unbinding.
  ok->clickListeners.Add(&window, &Changed);
  window.UnbindComponents();
  ASSERT_EQ(ok->clickListeners.count, 1);
  EXPECT_EQ(ok->clickListeners.pairs[0].callback, &Changed);
  // The remaining pair points at the local window, which dies at the end of the test while the
  // button lives on until TearDown.
  ok->clickListeners.Clear();
}

// A component found by name whose class is not the kind needed is missing:
// no cast, no subscription.
TEST_F(Interface, AComponentOfTheWrongKindIsTreatedAsMissing) {
  auto* panel = Add<TintPanel>(&manager, "TestPnl");
  auto* label = Add<TintLabel>(panel, "OkBtn");
  auto* tabsNamed = Add<TintButton>(panel, "Tabs");
  auto* barNamed = Add<TintTabControl>(panel, "Bar");
  BoundWindow window;
  ASSERT_EQ(window.BindComponents(&manager), 0);
  EXPECT_EQ(window.ok, nullptr);
  EXPECT_EQ(window.tabs, nullptr);
  EXPECT_EQ(window.bar, nullptr);
  EXPECT_EQ(tabsNamed->clickListeners.count, 0);
  EXPECT_EQ(barNamed->changeListeners.count, 0);
  // Walks every kind of record, since a refused component must not leave an entry in any of them.
  for (int32_t r = 0; r < TWindow::kRecordCount; ++r)
    EXPECT_TRUE(window.GetSubscriptions(static_cast<TWindow::Record>(r)).empty());
  EXPECT_EQ(window.FindComponentAs<TintButton>("OkBtn"), nullptr);
  EXPECT_EQ(window.FindComponentAs<TintLabel>("OkBtn"), label);
  EXPECT_EQ(window.FindComponent("Missing"), nullptr);
  EXPECT_EQ(window.FindComponent("TestPnl"), panel) << "the root itself counts";
}

TEST_F(Interface, AMissingPanelLeavesTheWindowWithoutARoot) {
  BoundWindow window;
  EXPECT_EQ(window.BindComponents(&manager), -1);
  EXPECT_TRUE(window.IsBound());
  EXPECT_EQ(window.GetRootComponent(), nullptr);
  // With no root there is nothing to draw or hide, yet each call must return normally and the
  // shown flag must still be set and cleared.
  window.Show();
  window.ShowRoot();
  window.SetSecondPass(true);
  window.Hide();
  EXPECT_FALSE(window.IsShown());
}

TEST_F(Interface, TheRootTakesTheSecondPassFlagAndTheHooksLeaveWithTheWindow) {
  auto* panel = Add<TintPanel>(&manager, "TestPnl");
  {
    TWindow window;
    // Set before there is a root: the window has to remember the flag and hand it over when the
    // root arrives. The later change to false reaches the root at once.
    window.SetSecondPass(true);
    window.SetRootComponent(panel);
    EXPECT_TRUE(panel->IgnoresFade());
    window.SetSecondPass(false);
    EXPECT_FALSE(panel->IgnoresFade());
    EXPECT_EQ(panel->beforeDrawListeners.count, 1);
    EXPECT_EQ(panel->afterDrawListeners.count, 1);
    // The root's hooks are not checked for duplicates, so a caller that sets the same root twice
    // gets two pairs. The end of the block shows that the window's destructor removes both.
    window.SetRootComponent(panel);
    EXPECT_EQ(panel->afterDrawListeners.count, 2) << "setting the same root hooks again";
  }
  EXPECT_EQ(panel->beforeDrawListeners.count, 0);
  EXPECT_EQ(panel->afterDrawListeners.count, 0);
}

// Fades run on the root from its opacity over what is left of the time; a
// fade-out calls no close callback.
TEST_F(Interface, FadesStartFromTheRootsOpacityAndCallNoCloseCallback) {
  TERef panelRef;
  panelRef.Adopt(new TintPanel);
  auto* panel = static_cast<TintPanel*>(panelRef.Get());
  // The panel is tied straight to the manager instead of going through Add, so this test owns it
  // through panelRef and detaches it itself.
  panel->SetParent(nullptr, &manager, &manager);
  panel->SetAlpha(0.25f);
  TWindow window;
  g_closeCalls = 0;
  window.SetCloseCallback(&ShowAgain, nullptr);
  window.SetRootComponent(panel);
  // The time covers only the opacity still to gain: 2 s * (1 - 0.25) = 1.5 s, or 1500000
  // microseconds.
  window.FadeIn(2.0f);
  EXPECT_TRUE(window.IsShown());
  ASSERT_EQ(manager.GetEffects().GetCount(), 1);
  const TintEffect* in = manager.GetEffects().At(0);
  EXPECT_EQ(in->kind, TintEffect::kFadeIn);
  EXPECT_FLOAT_EQ(in->start, 0.25f);
  EXPECT_EQ(in->duration, 1500000);
  window.FadeIn(2.0f);
  EXPECT_EQ(manager.GetEffects().GetCount(), 1) << "a shown window does not fade in again";

  // No effect has run yet, so the opacity is still 0.25 and fading it away takes 2 s * 0.25 =
  // 500000 microseconds. The count stays at 1 because the fade-out takes the place of the fade-in.
  window.FadeOut(2.0f);
  EXPECT_FALSE(window.IsShown());
  EXPECT_EQ(g_closeCalls, 0);
  ASSERT_EQ(manager.GetEffects().GetCount(), 1);
  const TintEffect* out = manager.GetEffects().At(0);
  EXPECT_EQ(out->kind, TintEffect::kFadeOut);
  EXPECT_EQ(out->duration, 500000);
  // The effect list belongs to the manager, so the fade left in it is dropped before the panel is
  // detached and goes away.
  manager.GetEffects().SetCount(0);
  panel->DetachAll();

  // A root that is no control shows and hides at once.
  auto* plain = Add<TintComponent>(&manager, "PlainPnl");
  TWindow bare;
  bare.SetRootComponent(plain);
  bare.FadeIn(1.0f);
  EXPECT_TRUE(plain->IsVisible());
  bare.FadeOut(1.0f);
  EXPECT_FALSE(plain->IsVisible());
  EXPECT_FALSE(bare.IsShown());
  // The counters go up for every accepted fade, even when the root cannot fade and no effect is
  // made.
  EXPECT_EQ(bare.fadeIns, 1);
  EXPECT_EQ(bare.fadeOuts, 1);
}

TEST_F(Interface, TheBaseBindSetsTheBoundFlagAndSucceeds) {
  TWindow window;
  EXPECT_EQ(window.BindComponents(&manager), 0);
  EXPECT_TRUE(window.IsBound());
  window.Activate();
  // Compares the whole flag word, so any further flag set by binding or activating would fail
  // here.
  EXPECT_EQ(window.GetFlags(), TWindow::kFlagBound | TWindow::kFlagActive);
}

TEST_F(Interface, AHudWindowLoadsThePanelOfItsPlayer) {
  const char* names[] = {"AnnouncePnl", "P2AnnouncePnl", "P3AnnouncePnl", "P4AnnouncePnl"};
  TintComponent* panels[4];
  for (int32_t i = 0; i < 4; ++i) panels[i] = Add<TintPanel>(&manager, names[i]);
  THUDWindow window;
  // Index 0 takes the plain name and 1 to 3 take the prefixes P2 to P4, so index 1 loads
  // "P2AnnouncePnl". Indices out of range, here 7 and -1, fall back to the plain name.
  struct Case {
    int32_t index;
    int32_t panel;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 0}, {-1, 0}};
  for (const Case& c : cases) {
    window.SetPlayerIndex(c.index);
    EXPECT_EQ(window.LoadPanel("AnnouncePnl", &manager), panels[c.panel]) << c.index;
  }
  EXPECT_EQ(window.LoadPanel("NoSuchPnl", &manager), nullptr);
}

// --- Client windows ------------------------------------------------------------------

struct Suspension {
  TKZClient* client;
  bool suspended;
};
// At namespace scope, so that the lambda installed in SetUp can reach it without a capture.
std::vector<Suspension> g_suspensions;

class ClientWindows : public Interface {
 protected:
  void SetUp() override {
    Interface::SetUp();
    // The services are shared by the whole process, so the previous set is kept and put back in
    // TearDown; otherwise later tests would record into this list.
    saved = GetWindowClientServices();
    TWindowClientServices services;
    services.suspendInput = [](TKZClient* client, TWindow*, bool suspended) {
      g_suspensions.push_back({client, suspended});
    };
    SetWindowClientServices(services);
    g_suspensions.clear();
  }
  void TearDown() override {
    SetWindowClientServices(saved);
    Interface::TearDown();
  }
  TWindowClientServices saved;
};

TEST_F(ClientWindows, ShownTwiceSubscribesItsCancelButtonOnceAndSuspendsTheInputOnce) {
  auto* panel = Add<TintPanel>(&manager, "TeleportPnl");
  // BackBtn is added before CancelBtn, so picking the cancel button cannot be a result of the
  // order in the tree.
  auto* back = Add<TintButton>(panel, "BackBtn");
  auto* cancel = Add<TintButton>(panel, "CancelBtn");
  // A made-up client works because the installed service only stores the pointer and never reads
  // through it.
  auto* client = reinterpret_cast<TKZClient*>(&manager);  // only compared
  {
    TClientWindow window;
    window.SetOwnerClient(client);
    window.SetRootComponent(panel);
    window.Show();
    window.Show();
    EXPECT_EQ(window.GetCancelButton(), cancel) << "CancelBtn before BackBtn";
    EXPECT_EQ(cancel->clickListeners.count, 1);
    EXPECT_EQ(back->clickListeners.count, 0);
    ASSERT_EQ(g_suspensions.size(), 1u);
    EXPECT_TRUE(g_suspensions[0].suspended);
    EXPECT_EQ(g_suspensions[0].client, client);

    TintComponent* record[1] = {cancel};
    // Sends a click through the list itself, which proves that the recorded pair leads to the
    // cancel request.
    cancel->clickListeners.CallAll(record);
    EXPECT_TRUE(window.IsCancelRequested());
    window.Hide();
    ASSERT_EQ(g_suspensions.size(), 2u);
    EXPECT_FALSE(g_suspensions[1].suspended);
    window.Hide();
    EXPECT_EQ(g_suspensions.size(), 2u);
    // The third suspension. With the one from the destructor the list reads true, false, true,
    // false, each hold on the input matched by a release.
    window.Show();
    EXPECT_FALSE(window.IsCancelRequested()) << "showing clears the request";
    EXPECT_EQ(cancel->clickListeners.count, 1) << "the button is found once";
  }
  EXPECT_EQ(cancel->clickListeners.count, 0) << "the window takes its pair along";
  ASSERT_EQ(g_suspensions.size(), 4u);
  EXPECT_FALSE(g_suspensions[3].suspended) << "a window that goes shown gives the input back";
}

TEST_F(ClientWindows, BackButtonWhenThereIsNoCancelAndNoneAtAll) {
  auto* withBack = Add<TintPanel>(&manager, "OnePnl");
  auto* back = Add<TintButton>(withBack, "BackBtn");
  auto* bare = Add<TintPanel>(&manager, "TwoPnl");
  // Has the preferred name but the wrong class, so the search must end with no button instead of a
  // bad cast.
  Add<TintLabel>(bare, "CancelBtn");  // no button: not taken

  TClientWindow first;
  first.SetRootComponent(withBack);
  first.Show();
  EXPECT_EQ(first.GetCancelButton(), back);

  TClientWindow second;
  second.SetRootComponent(bare);
  second.Show();
  EXPECT_EQ(second.GetCancelButton(), nullptr);
  // A request can also come from code, so it has to work in a window that found no button.
  second.RequestCancel();
  EXPECT_TRUE(second.IsCancelRequested());
  second.Hide();
  EXPECT_FALSE(second.IsShown());
  EXPECT_TRUE(g_suspensions.empty()) << "a window without an owner client asks no one";

  TClientWindow rootless;
  rootless.Show();
  EXPECT_TRUE(rootless.IsShown());
  EXPECT_EQ(rootless.GetCancelButton(), nullptr);
  first.Hide();
}

TEST(WindowHelpers, EnabledVisibleChangesOnlyWhatDiffers) {
  TERef ref;
  ref.Adopt(new TintPanel);
  auto* panel = static_cast<TintPanel*>(ref.Get());
  SetComponentEnabledVisible(panel, true);
  EXPECT_TRUE(panel->IsEnabled());
  EXPECT_TRUE(panel->IsVisible());
  SetComponentEnabledVisible(panel, false);
  EXPECT_FALSE(panel->IsEnabled());
  EXPECT_FALSE(panel->IsVisible());
  // Null is accepted and does nothing, which lets callers pass components that a lookup did not
  // find.
  SetComponentEnabledVisible(nullptr, true);
}

}  // namespace window_tests
