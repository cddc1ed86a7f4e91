// The score windows without their panels: the rows keep what they show,
// the survival time's form, and the lock that holds every press; and one
// bound to a panel of its own, its buttons and rows on their components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/System/ETypes.h"
#include "game/Menus/FrontEnd/MatchScoreWindows.h"
#include "game/Menus/Core/tests/MakeWidget.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"

namespace matchscorewindowtests {

TEST(MatchScoreWindows, SurvivalTimeShowsMinutesOrHours) {
  struct Row {
    int32_t seconds;
    const char* text;
  };
  const Row rows[] = {{59, "0:59"}, {3661, "1:01:01"}, {0, "0:00"}, {3599, "59:59"}, {3600, "1:00:00"}, {-5, "0:00"}};
  for (const Row& row : rows) EXPECT_EQ(SurvivalTimeText(row.seconds), row.text) << row.seconds;
  TSurvivalScoreWindow survival;
  survival.SetSurvivalTime(61);
  EXPECT_EQ(survival.GetSurvivalTimeText(), "1:01");
}

// A negative death-match score shows 0; pillage gold of 0 shows 0 and its
// place shows one more; a filled row is shown with its key.
TEST(MatchScoreWindows, RowsShowTheirModesColumns) {
  TDeathMatchScoreWindow deathMatch;
  deathMatch.SetRow(0, "Ann", 3, 7, 2, -2, 1, 1);
  const auto& row = deathMatch.GetRow(0);
  EXPECT_EQ(row.texts.at("Score"), "0");
  EXPECT_EQ(row.texts.at("VorthanesKilled"), "3");
  EXPECT_EQ(row.texts.at("CreaturesKilled"), "7");
  EXPECT_EQ(row.texts.at("Deaths"), "2");
  EXPECT_EQ(row.texts.at("Position"), "1");
  EXPECT_TRUE(row.shown);
  EXPECT_EQ(row.key, 1);
  EXPECT_EQ(row.nameText, "Ann");

  TPillageScoreWindow pillage;
  const int32_t values[7] = {1, 2, 0, 0, 4, 3, 0};
  pillage.SetRow(2, "Bo", values);
  EXPECT_EQ(pillage.GetRow(2).texts.at("Gold"), "0");
  EXPECT_EQ(pillage.GetRow(2).texts.at("Position"), "1");
  EXPECT_EQ(pillage.GetRow(2).key, 3);
  pillage.SetScoreLabels("SYSTEM_RPK@GENERIC_STRINGS@GOLD");
  EXPECT_EQ(pillage.GetRow(0).texts.at("GoldLbl"), "SYSTEM_RPK@GENERIC_STRINGS@GOLD");
  pillage.HideRows();
  EXPECT_FALSE(pillage.GetRow(2).shown);
  EXPECT_EQ(pillage.GetSelectedPlayer(), -1);
}

// Each of the four rows is shown, hidden and selected on its own.
TEST(MatchScoreWindows, EveryRowIsItsOwn) {
  TSurvivalScoreWindow window;
  for (int32_t i = 0; i < TMultiplayerMatchScoreWindow::kRows; ++i) window.SetRow(i, "P", 10 + i, 20 + i);
  for (int32_t i = 0; i < TMultiplayerMatchScoreWindow::kRows; ++i) {
    EXPECT_TRUE(window.GetRow(i).shown) << i;
    EXPECT_EQ(window.GetRow(i).texts.at("CreaturesKilled"), std::to_string(10 + i)) << i;
    window.SelectRow(i);
    EXPECT_EQ(window.GetSelectedPlayer(), 20 + i) << i;
  }
  window.ShowRow(1, false);
  EXPECT_TRUE(window.GetRow(0).shown);
  EXPECT_FALSE(window.GetRow(1).shown);
  window.SelectRow(1);
  EXPECT_EQ(window.GetSelectedPlayer(), -1) << "a hidden row selects no one";
}

// The score screen's owner: counts the leaves, busy when told.
struct Owner : IMatchScoreOwner {
  void LeaveScoreScreen() override { ++leaves; }
  bool IsScoreScreenBusy() const override { return busy; }
  int leaves = 0;
  bool busy = false;
};

// Restart locks the window (the owner's restart request) unless the owner
// is busy; while locked no press changes anything.
TEST(MatchScoreWindows, PressesWhileLockedChangeNothing) {
  Owner owner;
  TDeathMatchScoreWindow window;
  window.SetScoreOwner(&owner);
  owner.busy = true;
  EXPECT_TRUE(window.OnButton(TMultiplayerMatchScoreWindow::kRestartButton));
  EXPECT_FALSE(window.IsLocked()) << "busy: no restart";
  owner.busy = false;
  window.OnButton(TMultiplayerMatchScoreWindow::kRestartButton);
  ASSERT_TRUE(window.IsLocked());
  EXPECT_FALSE(window.OnButton(TMultiplayerMatchScoreWindow::kOkButton));
  EXPECT_FALSE(window.OnButton(TMultiplayerMatchScoreWindow::kRestartButton));
  EXPECT_EQ(owner.leaves, 0);
  EXPECT_EQ(window.GetLeaveRequests(), 0);
  window.SetLocked(false);
  EXPECT_TRUE(window.OnButton(TMultiplayerMatchScoreWindow::kOkButton));
  EXPECT_EQ(owner.leaves, 1);
}

std::string LabelText(TintComponent* component) {
  if (!component || !component->IsKindOf(TintLabel::kClassId)) return "?";
  char text[64] = {};
  static_cast<TintLabel*>(component)->text.ToUtf8(text, sizeof text);
  return text;
}

// The death-match panel with its four buttons and four rows, each row a name
// button and a result panel of score labels.
class BoundScoreWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    manager.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
    auto* panel = Make<TintPanel>("DeathMatchScorePanel");
    for (const char* name : {"OkButton", "RestartButton", "AcceptBtn", "ReviewBtn"}) Make<TintButton>(name, panel);
    for (int32_t i = 1; i <= 4; ++i) {
      Make<TintButton>(("NameButton" + std::to_string(i)).c_str(), panel);
      auto* result = Make<TintPanel>(("ResultPanel" + std::to_string(i)).c_str(), panel);
      for (const char* name : {"Score", "Deaths"}) Make<TintLabel>(name, result);
    }
    TEObjectList list;
    list.Add(roots.front().Get());
    manager.Bind(&list, nullptr);
    roots.front().As<TintComponent>()->SetVisible(true);
  }
  void TearDown() override {
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    ShutdownWidgetClasses();
  }
  template <class T>
  T* Make(const char* name, TintComponent* parent = nullptr) {
    return menustest::MakeWidget<T>(name, parent, &roots);
  }
  TintComponent* Find(const char* name) const { return roots.front().As<TintComponent>()->FindDescendant(name); }
  static void Click(TintComponent* button) {
    ASSERT_NE(button, nullptr);
    TintComponent* record[1] = {button};
    static_cast<TintButton*>(button)->clickListeners.CallAll(record);
  }

  TintManager manager;
  std::vector<TERef> roots;
};

// Every row writes its own result panel; OK reaches the owner, a name
// button does not.
TEST_F(BoundScoreWindow, ButtonsAndRowsReachTheirComponents) {
  Owner owner;
  TDeathMatchScoreWindow window;
  window.SetScoreOwner(&owner);
  ASSERT_EQ(window.BindComponents(&manager), 0);
  for (int32_t i = 0; i < TMultiplayerMatchScoreWindow::kRows; ++i) window.SetRow(i, "P", 0, 0, i, 10 + i, i, 1);
  for (int32_t i = 0; i < TMultiplayerMatchScoreWindow::kRows; ++i) {
    const std::string result = "ResultPanel" + std::to_string(i + 1);
    EXPECT_EQ(LabelText(Find(result.c_str())->FindDescendant("Score")), std::to_string(10 + i)) << result;
    EXPECT_TRUE(Find(("NameButton" + std::to_string(i + 1)).c_str())->IsVisible()) << i;
  }
  Click(Find("NameButton2"));
  EXPECT_EQ(owner.leaves, 0);
  Click(Find("OkButton"));
  EXPECT_EQ(owner.leaves, 1);
  EXPECT_EQ(window.GetLeaveRequests(), 1);
  window.UnbindComponents();
}

}  // namespace matchscorewindowtests
