// The HUD's minion window on a full interface tree: the selection icons and
// counter, the life-force, maximum-minions and strength pop-ups and their
// three-slot stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Text/EDictionary.h"
#include "game/Menus/Play/MinionWindow.h"
#include "game/Menus/Core/tests/MessageWindowFixture.h"
#include "game/Player/PlayerImage.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"

namespace minionwindowtests {

// Times are in microseconds, so this is about a thirtieth of a second.
constexpr int64_t kFrame = 33000;

// A null label reads as an empty string, so a missing label fails the comparison instead of
// crashing the test.
std::string LabelText(TintLabel* label) {
  char text[96] = {};
  if (label) label->text.ToUtf8(text, sizeof text);
  return text;
}

// Builds by name the components the window looks up, then binds and shows the window. The names
// must match what BindComponents searches for, or SetUp stops at its assertion and the test body
// does not run.
class MinionWindow : public menustest::FontWindowTest {
 protected:
  void SetUp() override {
    FontWindowTest::SetUp();
    auto* main = Make<TintPanel>("MinionPnl");
    Make<TintImage>("AllIcon", main);
    for (const char* colour : {"Brown", "Red", "Green", "Blue"})
      for (const char* prefix : {"", "Mounted", "NonMounted"})
        Make<TintImage>((std::string(prefix) + colour + "Icon").c_str(), main);
    auto* counter = Make<TintPanel>("CounterPnl", main);
    Make<TintLabel>("CounterLbl", counter);
    auto* morale = Make<TintPanel>("MoralePnl", main);
    Make<TintLabel>("MoraleLbl", morale);
    // The top of 300 is the base for the stack: the tests expect the three slots at 300, 415 and
    // 530, whichever panel is in them.
    auto* life = Make<TintPanel>("LifeForcePnl", nullptr, 200, 100);
    life->SetTop(300);
    Make<TintLabel>("LifeForceLbl", life);
    for (const char* mark : {"BrownLF", "RedLF", "GreenLF", "BlueLF"}) Make<TintImage>(mark, life);
    Make<TintLabel>("MaxMinionsLbl", Make<TintPanel>("MaxMinionsPnl", nullptr, 200, 100));
    Make<TintLabel>("GearLbl", Make<TintPanel>("GearPnl", nullptr, 200, 100));
    BindTrees();
    window = std::make_unique<TMinionWindow>();
    ASSERT_EQ(window->BindComponents(&manager), 0);
    window->SetImage(&image);
    window->Activate();
    window->Show();
  }
  void Unbind() override { window.reset(); }
  // Update moves the window's own timers and counts, while Frame moves the components, such as
  // their fades. Tests that need to advance only one of them call it directly.
  void Step(int64_t elapsed = kFrame) {
    window->Update(0, elapsed);
    Frame(elapsed);
  }
  // The name must exist in the tree, as the result of the search is used unchecked.
  bool Visible(const char* name) { return window->GetRootComponent()->FindDescendant(name)->IsVisible(); }

  TPlayerI image;
  std::unique_ptr<TMinionWindow> window;
};

// Red mounted with 6 alive, 2 of them lured: its icon alone and "4 / 6"; a
// locked colour changes neither.
TEST_F(MinionWindow, SelectionShowsItsIconAndObeyingCount) {
  // Colours are passed as bits but stored by bit position: red is 2 and index 1, green is 4 and
  // index 2, blue is 8 and index 3.
  image.kindAvailable[1] = 1;  // red
  image.livingCounts[1][1] = 6;
  image.busyCounts[1][1] = 2;
  window->SelectMinions(2, 1);
  Step();
  // The first number is those free to obey, 6 - 2 = 4, and the second is all those alive.
  EXPECT_EQ(LabelText(window->GetCounterLabel()), "4 / 6");
  // Counting every visible image directly under the root also catches an icon left on by mistake,
  // which checking the expected one would miss.
  int32_t shown = 0;
  TintComponent* root = window->GetRootComponent();
  for (int32_t i = 0; i < root->GetChildCount(); ++i)
    if (root->GetChild(i)->IsKindOf(TintImage::kClassId) && root->GetChild(i)->IsVisible()) ++shown;
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(Visible("MountedRedIcon"));

  window->SelectMinions(8, 0);  // blue is locked
  Step();
  EXPECT_EQ(window->GetSelectedType(), 2);
  EXPECT_TRUE(Visible("MountedRedIcon"));
  EXPECT_EQ(LabelText(window->GetCounterLabel()), "4 / 6");

  // The selection of all reads these totals and not the counts by colour: 9 - 3 = 6.
  image.livingTotal = 9;
  image.busyTotal = 3;
  window->SelectMinions(TMinionWindow::kAll, 0);
  Step();
  EXPECT_TRUE(Visible("AllIcon"));
  EXPECT_FALSE(Visible("MountedRedIcon"));
  EXPECT_EQ(LabelText(window->GetCounterLabel()), "6 / 9");
}

// Strength 100 -> 150 pops the gear panel, counting 100% to 150% in a
// second; the pop-up before it glides down one slot.
TEST_F(MinionWindow, StrengthCountsUpAndPushesTheOlderPopupDown) {
  image.hud.averageStrength = 100;
  Step();
  EXPECT_EQ(window->GetSlot(0).panel, window->GetGearPanel());
  // 40 steps are 1.32 s, long enough for the one second count to finish and short of the 3.5 s at
  // which the panel would leave.
  for (int32_t i = 0; i < 40; ++i) Step();
  EXPECT_EQ(LabelText(window->GetGearLabel()), "100%");

  image.hud.lifeForce[2] = 17;
  window->ShowLifeForce(4);
  EXPECT_EQ(LabelText(static_cast<TintLabel*>(window->GetLifeForcePanel()->FindChild("LifeForceLbl"))), "17");
  EXPECT_TRUE(window->GetLifeForcePanel()->FindChild("GreenLF")->IsVisible());
  EXPECT_FALSE(window->GetLifeForcePanel()->FindChild("BrownLF")->IsVisible());
  EXPECT_EQ(window->GetSlot(1).panel, window->GetGearPanel());

  image.hud.averageStrength = 150;
  Step();
  // The gear panel was still in slot 1, so it moves back to the front and the life-force panel
  // takes the slot below.
  ASSERT_EQ(window->GetSlot(0).panel, window->GetGearPanel());
  EXPECT_EQ(window->GetSlot(1).panel, window->GetLifeForcePanel());
  EXPECT_EQ(window->GetLifeForcePanel()->GetTop(), 300 + 115);
  window->Update(0, 500000);
  // Half of the second gives 100 + 50 / 2 = 125. The step that noticed the change does not count
  // towards it, or the label would already read 126.
  EXPECT_EQ(LabelText(window->GetGearLabel()), "125%");
  window->Update(0, 500000);
  EXPECT_EQ(LabelText(window->GetGearLabel()), "150%");
}

// Three pop-ups in a row: the oldest ends 230 pixels below the top and keeps
// its slot; the newest leaves at 3.5 s, fading from 2.5 s.
TEST_F(MinionWindow, ThreePopupsStackTheOldestLowest) {
  window->ShowLifeForce(1);
  window->ShowMaxMinions(50);
  image.hud.averageStrength = 80;
  Step();
  EXPECT_EQ(window->GetSlot(0).panel, window->GetGearPanel());
  EXPECT_EQ(window->GetSlot(1).panel, window->GetMaxMinionsPanel());
  EXPECT_EQ(window->GetSlot(2).panel, window->GetLifeForcePanel());
  EXPECT_EQ(window->GetLifeForcePanel()->GetTop(), 300 + 230);
  EXPECT_EQ(window->GetMaxMinionsPanel()->GetTop(), 300 + 115);
  EXPECT_EQ(window->GetGearPanel()->GetTop(), 300);
  // Only the components advance here, so the fade begins while the window's own 3.5 s have yet to
  // run.
  Frame(2500000);
  EXPECT_TRUE(static_cast<TintControl*>(window->GetGearPanel())->IsFadingOut());
  // Stops one microsecond short, so the next call proves that the slot empties at exactly 3.5 s.
  window->Update(0, 3500000 - 1);
  EXPECT_EQ(window->GetSlot(0).panel, window->GetGearPanel());
  window->Update(0, 1);
  EXPECT_EQ(window->GetSlot(0).panel, nullptr);
  EXPECT_EQ(window->GetSlot(2).panel, window->GetLifeForcePanel()) << "kept until the stack shifts";
  Frame(1000000);
  EXPECT_FALSE(window->GetGearPanel()->IsVisible());
}

TEST_F(MinionWindow, MaxMinionsTextCarriesTheCountAndHideHidesThePopups) {
  // Must be set before the panel is shown, since the label is read right afterwards with no update
  // in between.
  TEDictionaryManager::GetInstance()->SetOverride("SYSTEM_RPK@MINION_HUD@MAX_MINIONS", u"Horde of %d");
  window->ShowMaxMinions(50);
  auto* label = static_cast<TintLabel*>(window->GetMaxMinionsPanel()->FindChild("MaxMinionsLbl"));
  EXPECT_EQ(LabelText(label), "Horde of 50");
  EXPECT_TRUE(window->GetMaxMinionsPanel()->IsVisible());
  window->Hide();
  EXPECT_FALSE(window->GetMaxMinionsPanel()->IsVisible());
  EXPECT_FALSE(window->GetLifeForcePanel()->IsVisible());
  EXPECT_FALSE(window->GetGearPanel()->IsVisible());
  // The dictionary is shared by the whole process, so an override left behind would change the
  // text in later tests.
  TEDictionaryManager::GetInstance()->RemoveOverride("SYSTEM_RPK@MINION_HUD@MAX_MINIONS");
}

TEST_F(MinionWindow, SplitScreenPlayerNeedsItsOwnPanel) {
  TMinionWindow second;
  // The index is set before binding because it decides which panel is looked for. The tree has
  // none for player 1, so binding returns -1 and leaves the root null.
  second.SetPlayerIndex(1);
  EXPECT_EQ(second.BindComponents(&manager), -1);
  EXPECT_EQ(second.GetRootComponent(), nullptr);
}

}  // namespace minionwindowtests
