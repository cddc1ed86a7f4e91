// The player's main HUD on a full interface tree: binding (also a split-screen
// player's panels), the low-health warning, machine gauges and icon fades,
// boss gauges, the counter pop-ups and their stack, and the possession
// warning.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/Menus/Play/VorthaneInfoWindow.h"
#include "game/Menus/Core/tests/MessageWindowFixture.h"
#include "game/Player/PlayerImage.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "render/Resources/REImage.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"

namespace vorthaneinfotests {

constexpr int64_t kFrame = 33000;

std::string LabelText(TintLabel* label) {
  char text[64] = {};
  if (label) label->text.ToUtf8(text, sizeof text);
  return text;
}

// Counts what the window plays and says instead of reaching the sound
// thread and the client.
class CountingInfoWindow : public TVorthaneInfoWindow {
 public:
  void PlaySound(const TKZSFXLink*) override { ++sounds; }
  void ShowWarningMessage(const char* key) override { messages.emplace_back(key); }
  int32_t sounds = 0;
  std::vector<std::string> messages;
};

class InfoWindow : public menustest::FontWindowTest {
 protected:
  void SetUp() override {
    FontWindowTest::SetUp();
    BuildTree("");
    BindTrees();
    settings.healthWarningThresholdStart = 50;
    settings.healthWarningThresholdPeak = 30;
    settings.healthWarningPulseDelayStart = 2.0f;
    settings.healthWarningPulseDelayPeak = 0.5f;
    settings.healthPerBar = 100;
    settings.possessedWarningRepeatDelay = 10.0f;
    settings.possessedWarningThreshold = 100.0f;
    image.hud.maxHealth = 200.0f;
    image.hud.health = 200.0f;
    image.hud.maxMana = 100.0f;
    image.hud.mana = 100.0f;
    image.hud.gold = 100;
    window = std::make_unique<CountingInfoWindow>();
    ASSERT_EQ(window->BindComponents(&manager), 0);
    window->SetSettings(&settings, nullptr);
    window->SetLinks(nullptr, &image);
    window->ResetFromPlayer();
    window->Show();
  }
  void Unbind() override { window.reset(); }

  void BuildTree(const std::string& prefix) {
    auto* main = Make<TintPanel>((prefix + "MainPnl").c_str());
    for (const char* gauge : {"HealthGauge", "ManaGauge", "MachineHealthGauge", "MachineManaGauge"})
      Make<TintGuage>(gauge, main);
    for (const char* icon : {"VTIcon", "MachineIcon_SiegeTower", "MachineIcon_Ship"}) Make<TintImage>(icon, main);
    auto* boss = Make<TintPanel>((prefix + "EndbossMainPnl").c_str());
    // The gauges may sit deeper under the boss panel.
    auto* inner = Make<TintPanel>("Frame", boss);
    for (int32_t i = 0; i < 8; ++i) Make<TintGuage>(("EndbossHealthGauge" + std::to_string(i)).c_str(), inner);
    const char* counters[3][2] = {
        {"GoldPnl", "GoldLbl"}, {"FairyGemPnl", "FairyGemLbl"}, {"HeartofDarknessPnl", "HeartofDarknessLbl"}};
    for (auto& counter : counters) {
      auto* panel = Make<TintPanel>((prefix + counter[0]).c_str(), nullptr, 200, 40);
      panel->SetTop(100);
      Make<TintLabel>(counter[1], panel);
    }
    auto* quest = Make<TintPanel>((prefix + "QuestCounterPnl").c_str(), nullptr, 200, 40);
    quest->SetTop(100);
    Make<TintLabel>("CounterLbl", quest);
    Make<TintImage>("OIcon", quest);
    Make<TintImage>("MIcon", quest);
  }

  void Step(int64_t elapsed = kFrame) {
    window->Update(0, elapsed);
    Frame(elapsed);
  }
  TintComponent* Find(const char* name) { return window->GetRootComponent()->FindDescendant(name); }
  TintControl* Control(TintComponent* component) { return static_cast<TintControl*>(component); }

  TInterfaceRS settings;
  TPlayerI image;
  std::unique_ptr<CountingInfoWindow> window;
};

// The warning starts exactly at the start threshold, with a highlight of
// half the peak delay; its pulse delay runs from the start delay down to the
// peak delay; a dead player pulses nothing.
TEST_F(InfoWindow, HealthWarningFollowsTheThresholds) {
  image.hud.health = 51.0f;
  Step();
  EXPECT_EQ(window->sounds, 0);
  EXPECT_EQ(window->GetWarningTime(), -1);

  image.hud.health = 50.0f;
  Step();
  EXPECT_EQ(window->sounds, 1);
  EXPECT_EQ(window->GetWarningTime(), 0);
  EXPECT_EQ(window->GetHealthGauge()->highlightTime, 250000);

  struct Case {
    float health;
    int64_t delay;
  };
  // Halfway between peak (30) and start (50): (0.5 s + 2 s) / 2.
  for (const Case& c : {Case{30.0f, 500000}, Case{10.0f, 500000}, Case{40.0f, 1250000}}) {
    image.hud.health = c.health;
    const int32_t before = window->sounds;
    window->Update(0, c.delay - 1);
    EXPECT_EQ(window->sounds, before) << c.health;
    window->Update(0, 1);
    EXPECT_EQ(window->sounds, before + 1) << c.health;
    EXPECT_EQ(window->GetWarningTime(), 0);
  }

  image.hud.health = 0.0f;
  window->Update(0, 5000000);
  EXPECT_EQ(window->GetWarningTime(), 0);
  image.hud.health = 120.0f;
  window->Update(0, kFrame);
  EXPECT_EQ(window->GetWarningTime(), -1);
}

// A siege tower: health on the machine gauge at one hit point per bar, the
// mana gauge empty; the warning waits for 1 hit point. Leaving a ship fades
// the player's gauges back in over what is left of a second.
TEST_F(InfoWindow, MachinesTakeTheGaugesAndIcons) {
  image.hud.machineControl = 1;
  image.hud.machineKind = TPlayerHudValues::kMachineSiegeTower;
  image.hud.machineHealth = 2.0f;
  image.hud.machineMaxHealth = 10.0f;
  Step();
  EXPECT_EQ(window->GetMachineHealthGauge()->GetMax(), 10);
  EXPECT_EQ(window->GetMachineHealthGauge()->GetPosition(), 2);
  EXPECT_EQ(window->GetManaGauge()->GetMax(), 0);
  EXPECT_EQ(window->GetHealthGauge()->GetPosition(), 0);  // untouched since the reset
  EXPECT_TRUE(window->GetMachineHealthGauge()->IsVisible());
  EXPECT_TRUE(Find("MachineIcon_SiegeTower")->IsVisible());
  EXPECT_EQ(window->sounds, 0);
  image.hud.machineHealth = 1.0f;
  Step();
  EXPECT_EQ(window->sounds, 1);
  image.hud.machineControl = 0;
  Step();
  for (int32_t i = 0; i < 40; ++i) Step();
  EXPECT_FALSE(Find("MachineIcon_SiegeTower")->IsVisible());
  EXPECT_TRUE(Find("VTIcon")->IsVisible());

  // On a ship, then off it half-way through the fade.
  image.hud.machineKind = TPlayerHudValues::kMachineShip;
  image.hud.machineControl = 1;
  image.hud.shipMana = 3.0f;
  image.hud.shipMaxMana = 8.0f;
  image.hud.shipGaugeHighlight = 1;
  Step();
  EXPECT_EQ(window->GetMachineManaGauge()->GetPosition(), 3);
  EXPECT_EQ(window->GetMachineManaGauge()->highlightTime, 100000);
  Frame(500000 - kFrame);
  auto* health = Control(window->GetHealthGauge());
  auto* shipIcon = Control(Find("MachineIcon_Ship"));
  EXPECT_NEAR(health->GetAlpha(), 0.5f, 0.05f);
  EXPECT_NEAR(shipIcon->GetAlpha(), 1.0f, 0.01f);
  image.hud.machineControl = 0;
  Step();
  Frame(500000 - kFrame);
  EXPECT_NEAR(health->GetAlpha(), 1.0f, 0.01f);
  EXPECT_NEAR(shipIcon->GetAlpha(), 0.5f, 0.05f);
  Frame(500000);
  EXPECT_FALSE(shipIcon->IsVisible());
  EXPECT_FALSE(window->GetMachineManaGauge()->IsVisible());
  EXPECT_TRUE(window->GetManaGauge()->IsVisible());
}

// A maximum of 0 or less shows an empty gauge instead of dividing by it.
TEST_F(InfoWindow, NoMaximumShowsEmptyGauges) {
  for (float maximum : {0.0f, -5.0f}) {
    image.hud.maxHealth = maximum;
    image.hud.maxMana = maximum;
    image.hud.health = 10.0f;
    Step();
    EXPECT_EQ(window->GetHealthGauge()->GetMax(), 100) << maximum;
    EXPECT_EQ(window->GetHealthGauge()->GetPosition(), 0) << maximum;
    EXPECT_EQ(window->GetManaGauge()->GetMax(), 100) << maximum;
    EXPECT_EQ(window->GetManaGauge()->GetPosition(), 0) << maximum;
    EXPECT_EQ(window->sounds, 0) << maximum;
  }
}

// The selected boss gauge reads the fraction in ten-thousandths; -1 and
// indices past the eighth gauge hide every gauge while the panel stays.
TEST_F(InfoWindow, BossGaugeShowsTheSelectedBossOnly) {
  image.hud.bossIndex = 3;
  image.hud.bossFraction = 0.25f;
  Step();
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(window->GetBossGauge(i)->IsVisible(), i == 3) << i;
  EXPECT_EQ(window->GetBossGauge(3)->GetMax(), 10000);
  EXPECT_EQ(window->GetBossGauge(3)->GetPosition(), 2500);
  for (int32_t index : {-1, 8, 1000}) {
    image.hud.bossIndex = index;
    Step();
    for (int32_t i = 0; i < 8; ++i) EXPECT_FALSE(window->GetBossGauge(i)->IsVisible()) << index << " " << i;
    EXPECT_TRUE(window->GetBossPanel()->IsVisible()) << index;
  }
}

// Gold 100 -> 200: the first free slot, a count over one second, a fade from
// 2.5 s and off the stack at 3.5 s; the panel below glides up into its slot.
TEST_F(InfoWindow, CounterPopsCountsFadesAndLeaves) {
  TintComponent* gold = window->GetCounterPanel(TVorthaneInfoWindow::kGold);
  TintComponent* gems = window->GetCounterPanel(TVorthaneInfoWindow::kFairyGems);
  auto* goldLabel = static_cast<TintLabel*>(gold->FindChild("GoldLbl"));
  image.hud.gold = 200;
  window->OnGoldChanged();
  EXPECT_EQ(window->GetSlot(0).panel, gold);
  EXPECT_TRUE(gold->IsVisible());
  window->Update(0, 500000);
  EXPECT_EQ(LabelText(goldLabel), "150");
  window->Update(0, 500000);
  EXPECT_EQ(LabelText(goldLabel), "200");

  // The gems come a second later, below the gold.
  image.hud.fairyGems = 4;
  window->OnFairyGemsChanged();
  EXPECT_EQ(window->GetSlot(1).panel, gems);
  EXPECT_EQ(gems->GetTop(), 100 + 42);
  Frame(1000000);
  Frame(1500000 + kFrame);
  EXPECT_TRUE(Control(gold)->IsFadingOut());
  window->Update(0, 2500000 - 1);
  EXPECT_EQ(window->GetSlot(0).panel, gold);
  window->Update(0, 1);
  EXPECT_EQ(window->GetSlot(0).panel, gems);
  EXPECT_EQ(window->GetSlot(1).panel, nullptr);
  EXPECT_GT(window->GetSlot(0).remaining, 999000);
  // Gliding: at its new y with the old one as offset, which runs to 0.
  EXPECT_EQ(gems->GetTop(), 100);
  EXPECT_EQ(Control(gems)->alTopOffset, 42);
  Frame(250000);
  EXPECT_NEAR(Control(gems)->alTopOffset, 21, 2);
  Frame(260000);
  EXPECT_EQ(Control(gems)->alTopOffset, 0);
}

// A second change while counting restarts from the number shown, keeps the
// slot and starts its 3.5 s again; a hidden HUD changes nothing.
TEST_F(InfoWindow, RepeatedChangeRestartsInPlaceAndHiddenHudIgnoresChanges) {
  auto* goldLabel = static_cast<TintLabel*>(window->GetCounterPanel(0)->FindChild("GoldLbl"));
  image.hud.gold = 200;
  window->OnGoldChanged();
  window->Update(0, 500000);
  image.hud.gold = 400;
  window->OnGoldChanged();
  EXPECT_EQ(window->GetCounter(0).start, 150);
  EXPECT_EQ(window->GetSlot(0).remaining, TVorthaneInfoWindow::kPanelLife);
  EXPECT_EQ(window->GetSlot(1).panel, nullptr);
  window->Update(0, 500000);
  EXPECT_EQ(LabelText(goldLabel), "275");

  window->Hide();
  EXPECT_FALSE(window->GetCounterPanel(0)->IsVisible());
  image.hud.gold = 900;
  window->OnGoldChanged();
  EXPECT_EQ(window->GetCounter(0).target, 400);
}

// Four panels fill slots 0-3; a fifth takes slot 4, a sixth replaces it.
TEST_F(InfoWindow, StackOverflowsIntoTheLastSlot) {
  std::vector<TERef> extra;
  TintComponent* panels[6];
  for (int32_t i = 0; i < 6; ++i) panels[i] = menustest::MakeWidget<TintPanel>("Extra", nullptr, &extra);
  for (TintComponent* panel : panels) window->PushSidePanel(panel);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(window->GetSlot(i).panel, panels[i]);
  EXPECT_EQ(window->GetSlot(4).panel, panels[5]);
  for (TERef& ref : extra) ref.As<TintComponent>()->DetachAll();
}

TEST_F(InfoWindow, QuestCounterShowsProgressAndItsIcon) {
  TQuestSettings quest;
  quest.counterMax = 10;
  for (int32_t type : {0, 1}) {
    quest.type = type;
    window->ShowQuestCounter(3, quest);
    EXPECT_EQ(LabelText(window->GetQuestLabel()), "3/10");
    EXPECT_EQ(window->GetQuestPanel()->FindChild("OIcon")->IsVisible(), type == 0);
    EXPECT_EQ(window->GetQuestPanel()->FindChild("MIcon")->IsVisible(), type != 0);
    EXPECT_EQ(window->GetSlot(0).panel, window->GetQuestPanel());
  }
}

// One message and one sound, then quiet for the repeat delay; the first
// update after Show never warns.
TEST_F(InfoWindow, PossessionWarningRepeatsAfterItsDelay) {
  image.hud.ownIndex = 1;
  image.hud.possessedIndex = 7;
  image.hud.possessedHealth = 500.0f;
  Step();
  EXPECT_TRUE(window->messages.empty());
  image.hud.possessedHealth = 400.0f;
  Step();
  ASSERT_EQ(window->messages.size(), 1u);
  EXPECT_EQ(window->messages[0], "SYSTEM_RPK@POSSESSION_WARNING@VT_HURT_WARNING");
  const int32_t sounds = window->sounds;
  image.hud.possessedHealth = 50.0f;
  window->Update(0, 10000000 - 1);
  EXPECT_EQ(window->messages.size(), 1u);
  EXPECT_EQ(window->sounds, sounds);
  image.hud.possessedHealth = 40.0f;
  window->Update(0, 1);
  ASSERT_EQ(window->messages.size(), 2u);
  EXPECT_EQ(window->messages[1], "SYSTEM_RPK@POSSESSION_WARNING@VT_DYING_WARNING");
}

// A sixth of the middle image per bar and both end images.
TEST(InfoGaugeWidth, GrowsWithTheMaximum) {
  TintGuage gauge;
  gauge.AddRef();
  const int32_t widths[3] = {5, 60, 7};
  for (int32_t width : widths) {
    auto* picture = new TREImage;
    picture->width = width;
    gauge.GetImages().Add(picture);
    picture->Release();
  }
  EXPECT_EQ(TVorthaneInfoWindow::GaugeWidth(&gauge, 300, 100), 10 * 3 + 12);
  EXPECT_EQ(TVorthaneInfoWindow::GaugeWidth(&gauge, 0, 1), 12);
  EXPECT_EQ(TVorthaneInfoWindow::GaugeWidth(&gauge, 7, 1), 82);
  gauge.GetImages().SetCount(0);
}

// Player index 1 binds the "P2" panels; the bare ones are another player's.
class SplitScreenInfoWindow : public menustest::FontWindowTest {
 protected:
  void Unbind() override { window.reset(); }
  std::unique_ptr<TVorthaneInfoWindow> window;
};

TEST_F(SplitScreenInfoWindow, SecondPlayerBindsPrefixedPanels) {
  auto* main = Make<TintPanel>("P2MainPnl");
  Make<TintGuage>("HealthGauge", main);
  auto* gold = Make<TintPanel>("P2GoldPnl", nullptr, 100, 30);
  gold->SetTop(70);
  Make<TintLabel>("GoldLbl", gold);
  BindTrees();
  window = std::make_unique<TVorthaneInfoWindow>();
  EXPECT_EQ(window->BindComponents(&manager), -1);
  EXPECT_TRUE(window->IsBound());
  window->SetPlayerIndex(1);
  ASSERT_EQ(window->BindComponents(&manager), 0);
  EXPECT_EQ(window->GetRootComponent(), main);
  EXPECT_NE(window->GetHealthGauge(), nullptr);
  EXPECT_EQ(window->GetCounterPanel(0), gold);
  EXPECT_EQ(window->GetStackTop(), 70);
  EXPECT_EQ(window->GetBossPanel(), nullptr);
}

}  // namespace vorthaneinfotests
