// The multiplayer menu frame and its screens on an interface tree of the
// frame's panels, with owners that record what the buttons ask of them: the
// legend modes, the status view, the shown-only rule of the shared frame,
// the match menu's buttons and focused Accept, and the map list.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "base/System/ETypes.h"
#include "game/Menus/FrontEnd/MultiplayerWindows.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"

namespace multiplayerwindowtests {

struct Owner : IMatchMenuOwner {
  void OnAccept() override { calls.emplace_back("Accept"); }
  void OnBack() override { calls.emplace_back("Back"); }
  void OpenInvites() override { calls.emplace_back("Invites"); }
  void OpenCustomMatch() override { calls.emplace_back("Custom"); }
  void OpenCreateMatch() override { calls.emplace_back("Create"); }
  void OpenQuickMatch() override { calls.emplace_back("Quick"); }
  std::vector<std::string> calls;
};

class MultiplayerWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    manager.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
    TMultiplayerUberMenuWindow::ResetFirstBind();
  }
  void TearDown() override {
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
  // The frame with the match menu's and the map choice's inner panels.
  void MakeFrame() {
    auto* outer = Make<TintPanel>("MultiplayerOuterPanel");
    Make<TintLabel>("MultiTitleLbl", outer);
    auto* status = Make<TintPanel>("StatusInnerPanel", outer);
    Make<TintLabel>("TitleLbl", status);
    Make<TintLabel>("StatusMessageLbl", status);
    Make<TintButton>("BackBtn", status, 1);
    auto* match = Make<TintPanel>("LiveMatchMenuInnerPanel", outer);
    Make<TintLabel>("TitleLbl", match);
    int32_t order = 1;
    for (const char* name : {"CustomMatchBtn", "QuickMatchBtn", "CreateMatchBtn", "InvitesBtn"})
      Make<TintButton>(name, match, order++);
    auto* maps = Make<TintPanel>("MapSelection", outer);
    Make<TintListBox>("StatusLbl", maps, 1);
    Make<TintMemo>("PrivateInstructionsMemo", maps);
    Make<TintPanel>("CustomMatchInnerPanel", outer);
    auto* legend = Make<TintPanel>("MultiLegend", outer);
    order = 1;
    for (const char* name : {"BackBtn", "AcceptBtn", "RepeatSearchBtn", "GamerCard"})
      Make<TintButton>(name, legend, order++);
    Make<TintLabel>("SelectLbl", legend);
    Make<TintLabel>("ChangeLbl", legend);
    TEObjectList list;
    for (TERef& ref : roots) list.Add(ref.Get());
    manager.Bind(&list, nullptr);
    for (TERef& ref : roots) ref.As<TintComponent>()->SetVisible(true);
  }
  static void Click(TintButton* button) {
    ASSERT_NE(button, nullptr);
    TintComponent* record[1] = {button};
    button->clickListeners.CallAll(record);
  }
  static bool Shown(const TintComponent* c) { return c && c->IsVisible() && c->IsEnabled(); }

  TintManager manager;
  std::vector<TERef> roots;
  Owner owner;
};

// The legend's buttons by mode; mode 0 hides the whole legend even after a
// mode that showed buttons, and a mode above 13 shows the legend empty.
TEST_F(MultiplayerWindows, LegendModesShowTheirButtons) {
  MakeFrame();
  TNewMatchSearchWindow window;
  ASSERT_EQ(window.BindComponents(&manager), 0);
  struct Row {
    int32_t mode;
    bool legend, accept, back, search;
  };
  const Row rows[] = {{1, true, true, true, false},    {13, true, true, true, false},
                      {2, true, true, false, false},   {3, true, false, true, false},
                      {12, true, false, true, false},  {6, true, true, true, true},
                      {7, true, false, true, true},    {9, true, false, true, true},
                      {14, true, false, false, false}, {0, false, false, false, false}};
  for (const Row& row : rows) {
    window.SetLegendMode(6);
    window.SetLegendMode(row.mode);
    EXPECT_EQ(Shown(window.GetLegend()), row.legend) << row.mode;
    EXPECT_EQ(Shown(window.GetAcceptButton()), row.accept) << row.mode;
    EXPECT_EQ(Shown(window.GetBackButton()), row.back) << row.mode;
    EXPECT_EQ(Shown(window.GetRepeatSearchButton()), row.search) << row.mode;
  }
  window.SetLegendMode(9);
  EXPECT_STREQ(window.GetRepeatSearchButton()->text.GetKey().CStr(),
               "SYSTEM_RPK@PS3MULTIPLAYER@INVITE_FRIEND");
  window.SetLegendMode(6);
  EXPECT_STREQ(window.GetRepeatSearchButton()->text.GetKey().CStr(),
               "SYSTEM_RPK@MULTIPLAYER_PC@SEARCH_AGAIN");
  EXPECT_STREQ(window.GetTitleLabel()->text.GetKey().CStr(), "SYSTEM_RPK@MAINMENU@MULTIPLAYER");
}

// The status view replaces the inner panel; without a text the message label
// hides but the panel shows; Show brings the inner panel back.
TEST_F(MultiplayerWindows, StatusReplacesTheInnerPanel) {
  MakeFrame();
  TNewMatchSearchWindow window;
  ASSERT_EQ(window.BindComponents(&manager), 0);
  window.Show();
  EXPECT_TRUE(Shown(window.GetInnerPanel()));
  EXPECT_FALSE(Shown(window.GetStatusPanel()));
  window.ShowStatus("SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@PLEASE_WAIT", true);
  EXPECT_TRUE(Shown(window.GetStatusPanel()));
  EXPECT_FALSE(Shown(window.GetInnerPanel()));
  EXPECT_TRUE(Shown(window.GetStatusMessage()));
  EXPECT_STREQ(window.GetStatusMessage()->text.GetKey().CStr(),
               "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@PLEASE_WAIT");
  EXPECT_TRUE(Shown(window.GetBackButton()));
  EXPECT_FALSE(Shown(window.GetAcceptButton()));
  EXPECT_FALSE(Shown(window.GetStatusBackButton()));
  window.ShowStatus(nullptr, false);
  EXPECT_TRUE(Shown(window.GetStatusPanel()));
  EXPECT_FALSE(Shown(window.GetStatusMessage()));
  EXPECT_FALSE(Shown(window.GetLegend()));
  window.Hide();
  EXPECT_FALSE(Shown(window.GetInnerPanel()));
  window.Show();
  EXPECT_TRUE(Shown(window.GetInnerPanel()));
  EXPECT_FALSE(Shown(window.GetStatusPanel()));
}

// The family shares the frame's buttons: only the shown window forwards a
// press to its owner; a hidden one does nothing.
TEST_F(MultiplayerWindows, OnlyTheShownWindowAnswersTheSharedLegend) {
  MakeFrame();
  TNewMatchSearchWindow status;
  TChooseMapMenuWindow maps;
  ASSERT_EQ(status.BindComponents(&manager), 0);
  ASSERT_EQ(maps.BindComponents(&manager), 0);
  Owner other;
  status.SetOwner(&owner);
  maps.SetOwner(&other);
  Click(status.GetAcceptButton());
  Click(status.GetBackButton());
  EXPECT_TRUE(owner.calls.empty());
  EXPECT_TRUE(other.calls.empty());
  maps.Show();
  Click(status.GetAcceptButton());
  Click(status.GetStatusBackButton());
  EXPECT_TRUE(owner.calls.empty());
  EXPECT_EQ(other.calls, (std::vector<std::string>{"Accept", "Back"}));
}

// Without the outer panel nothing binds: E_FAIL, except the match menu's 0.
TEST_F(MultiplayerWindows, AMissingFrameFailsTheBind) {
  Make<TintPanel>("OtherPanel");
  TEObjectList list;
  for (TERef& ref : roots) list.Add(ref.Get());
  manager.Bind(&list, nullptr);
  TNewMatchSearchWindow status;
  TMatchMenuWindow match;
  EXPECT_EQ(status.BindComponents(&manager), E_FAIL);
  EXPECT_EQ(match.BindComponents(&manager), 0);
  EXPECT_EQ(match.GetRootComponent(), nullptr);
  match.Show();
  match.OnAcceptPressed();
}

// The match menu's buttons reach their owner operations; the invitations
// button is hidden at bind; Accept presses the focused button.
TEST_F(MultiplayerWindows, MatchMenuButtonsAndFocusedAccept) {
  MakeFrame();
  TMatchMenuWindow window;
  ASSERT_EQ(window.BindComponents(&manager), 0);
  window.SetMatchOwner(&owner);
  EXPECT_FALSE(Shown(window.GetButton(3)));
  Click(window.GetButton(0));
  EXPECT_TRUE(owner.calls.empty()) << "hidden";
  window.Show();
  for (int32_t i = 0; i < 4; ++i) Click(window.GetButton(i));
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"Custom", "Quick", "Create", "Invites"}));
  owner.calls.clear();
  window.GetInnerPanel()->FocusChild(window.GetButton(2));
  Click(window.GetAcceptButton());
  Click(window.GetBackButton());
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"Create", "Back"}));
}

// The map list: rows and the first description; an empty list has no
// selection and an empty memo; the list's change shows the new description.
TEST_F(MultiplayerWindows, MapListFillsAndDescribes) {
  MakeFrame();
  TChooseMapMenuWindow window;
  ASSERT_EQ(window.BindComponents(&manager), 0);
  const TMapChoiceRow rows[] = {{"MAP_A", "DESC_A"}, {"MAP_B", "DESC_B"}};
  window.FillMapList(rows, 2);
  EXPECT_EQ(window.GetList()->GetRowCount(), 2);
  EXPECT_EQ(window.GetSelectedIndex(), 0);
  ASSERT_EQ(window.GetMemo()->text.GetCount(), 1);
  EXPECT_STREQ(window.GetDescription().GetKey().CStr(), "DESC_A");
  window.GetList()->Select(1);
  TintComponent* record[1] = {window.GetList()};
  window.GetList()->changeListeners.CallAll(record);
  EXPECT_STREQ(window.GetDescription().GetKey().CStr(), "DESC_B");
  EXPECT_EQ(window.GetMemo()->text.GetCount(), 1);
  // A frame refills an emptied memo with the description.
  window.GetMemo()->ClearItems();
  window.Update(0, 0);
  EXPECT_EQ(window.GetMemo()->text.GetCount(), 1);
  window.FillMapList(nullptr, 0);
  EXPECT_EQ(window.GetList()->GetRowCount(), 0);
  EXPECT_EQ(window.GetSelectedIndex(), -1);
  EXPECT_EQ(window.GetMemo()->text.GetCount(), 0);
  window.Update(0, 0);
  EXPECT_EQ(window.GetMemo()->text.GetCount(), 0);
  // Unbinding withdraws the list's listeners.
  window.UnbindComponents();
  auto* list =
      static_cast<TintListBox*>(manager.FindChild("MultiplayerOuterPanel")->FindDescendant("StatusLbl"));
  EXPECT_EQ(list->changeListeners.count, 0);
  EXPECT_EQ(list->activateListeners.count, 0);
}

// The lobby's two slots on their own components: a slot's status pictures
// are hidden whatever the layout showed; the connection pictures show only
// the quality shown, and hiding the quality hides every one of them.
TEST_F(MultiplayerWindows, LobbySlotsAndConnectionPictures) {
  MakeFrame();
  auto* outer = manager.FindChild("MultiplayerOuterPanel");
  ASSERT_NE(outer, nullptr);
  auto* lobbyPanel = Make<TintPanel>("MultiplayerLobbyInnerPanel", outer);
  std::vector<TintComponent*> status;
  for (const char* name : {"UserButton1", "UserButton2"}) Make<TintButton>(name, lobbyPanel);
  for (const char* name : {"ColorImage1", "ColorImage2"}) Make<TintImage>(name, lobbyPanel);
  for (const char* name : {"StatusImage1", "StatusImage12", "StatusImage2", "StatusImage22"})
    status.push_back(Make<TintImage>(name, lobbyPanel));
  Make<TintLabel>("ConnectionLbl", lobbyPanel);
  TintComponent* connection[3];
  for (int32_t i = 0; i < 3; ++i) connection[i] = Make<TintImage>(("Connection" + std::to_string(i)).c_str(), lobbyPanel);
  TNewMatchLobbyWindow window;
  ASSERT_EQ(window.BindComponents(&manager), 0);
  for (TintComponent* c : status) EXPECT_FALSE(Shown(c)) << c->GetName().CStr();
  window.SetPlayerSlot(1, true, true);
  EXPECT_TRUE(Shown(lobbyPanel->FindDescendant("UserButton2")));
  EXPECT_TRUE(Shown(lobbyPanel->FindDescendant("ColorImage2")));
  for (TintComponent* c : status) EXPECT_FALSE(Shown(c)) << c->GetName().CStr();

  for (TintComponent* c : connection) c->SetVisible(true);
  window.ShowConnectionQuality(1);
  EXPECT_EQ(window.GetConnectionQuality(), 1);
  EXPECT_FALSE(Shown(connection[0]));
  EXPECT_TRUE(Shown(connection[1]));
  EXPECT_FALSE(Shown(connection[2]));
  window.HideConnectionQuality();
  EXPECT_EQ(window.GetConnectionQuality(), -1) << "no quality shown";
  for (TintComponent* c : connection) EXPECT_FALSE(Shown(c)) << c->GetName().CStr();
  EXPECT_FALSE(Shown(lobbyPanel->FindDescendant("ConnectionLbl")));
}

// Refilling the invitations selects the first again, bound or not (Accept
// takes the selected row).
TEST_F(MultiplayerWindows, RefilledInvitationsSelectTheFirst) {
  MakeFrame();
  auto* invites = Make<TintPanel>("InvitesPanel", manager.FindChild("MultiplayerOuterPanel"));
  Make<TintListBox>("StatusLbl", invites, 1);
  TInvitesWindow bound, unbound;
  ASSERT_EQ(bound.BindComponents(&manager), 0);
  for (TInvitesWindow* window : {&bound, &unbound}) {
    window->ClearInvitesList();
    window->AddInviteKey("LOOKING");
    window->ClearInvitesList();
    EXPECT_EQ(window->GetSelectedIndex(), -1);
    window->AddInvite("Ann");
    window->AddInvite("Bo");
    EXPECT_EQ(window->GetSelectedIndex(), 0) << (window == &bound ? "bound" : "unbound");
    window->Select(1);
    window->ClearInvitesList();
    window->AddInvite("Cy");
    EXPECT_EQ(window->GetSelectedIndex(), 0) << (window == &bound ? "bound" : "unbound");
  }
}

}  // namespace multiplayerwindowtests
