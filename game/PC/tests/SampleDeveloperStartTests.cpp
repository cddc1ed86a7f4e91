// The developer's start in the running program on the sample: with
// "--developer-start" the start-debug screen follows the company videos,
// bound to the sample's "StartDebugScreen" with the campaign's domain; the
// keys go down to the map chooser, whose first row is the debug map, and
// Enter on it loads that map until it plays.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <string>

#include "game/App/States/GameStates.h"
#include "game/App/States/ScreenStates.h"
#include "game/PC/WinMain.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZStateMachine.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampledeveloperstart {

class ThreadedSampleDeveloperStartTest : public programtest::SampleGameTest {};

bool IsCurrent(TRenderDisplay& display, const char* state) {
  TKZStateMachine* states = display.GetScreenStates();
  return states && states->IsCurrentState(state);
}

TEST_F(ThreadedSampleDeveloperStartTest, TheKeysPickTheDebugMapInTheChooserAndItPlays) {
  EXPECT_TRUE(DeveloperStartOfCommandLine("--fixed-frame-step 33 --developer-start"));
  EXPECT_FALSE(DeveloperStartOfCommandLine("--developer-started --map x"));
  WriteSettings(true);
  WriteSample();
  TPCRenderDisplay display;
  display.SetDeveloperStart(true);
  ASSERT_EQ(display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr), 0);
  ShrinkWindow(display);
  ASSERT_TRUE(FramesUntil(display, [&] { return IsCurrent(display, "StartDebug"); }));
  TKZStateMachine* states = display.GetScreenStates();
  auto* start = static_cast<TStartDebugSS*>(states->FindState(KZStateNameHash("StartDebug")));
  auto* chooser = static_cast<TChooseMapSS*>(states->FindState(KZStateNameHash("ChooseMap")));
  ASSERT_TRUE(start && chooser);
  TStartDebugWindow& window = start->GetWindow();
  TintComponent* screen = display.GetWidgetManager()->FindChild("StartDebugScreen");
  ASSERT_NE(screen, nullptr) << "the sample's interface pack";
  ASSERT_EQ(window.GetRootComponent(), screen);
  EXPECT_TRUE(screen->IsVisible());
  EXPECT_STREQ(window.GetDebugMapPath().CStr(), "C:\\Maps\\DebugMap.vmp");
  // The sample campaign's one domain: the debug map, under the domain's name.
  EXPECT_STREQ(window.GetDomainMapPath(0).CStr(), "Maps\\DebugMap.vmp");
  EXPECT_STREQ(window.GetDomainName(0).GetKey().CStr(), "SYSTEM_RPK@DOMAINS@SAMPLE_DOMAIN");
  EXPECT_TRUE(window.GetDomainMapPath(1).IsEmpty());

  // Down past the debug map and the five domains to the chooser; Enter.
  std::string keys;
  for (int32_t i = 0; i < 6; ++i)
    keys += std::to_string(2 * i + 1) + " key Down 1\n" + std::to_string(2 * i + 2) + " key Down 0\n";
  keys += "14 key Enter 1\n15 key Enter 0\n";
  PlayInput(display, keys.c_str(), 18);
  ASSERT_TRUE(FramesUntil(display, [&] { return IsCurrent(display, "ChooseMap"); }));
  TChooseMapWindow& maps = chooser->GetWindow();
  TintComponent* page = display.GetWidgetManager()->FindDescendant("ChooseMapPage");
  ASSERT_EQ(maps.GetRootComponent(), page);
  EXPECT_TRUE(page->IsVisible());
  EXPECT_FALSE(screen->IsVisible());
  // The debug and sample maps and the two multiplayer maps, by name.
  ASSERT_EQ(maps.GetMapFiles(), (std::vector<std::string>{"Coop.vmp", "DebugMap.vmp", "Sample.vmp", "Versus.vmp"}));
  EXPECT_TRUE(maps.GetRowButton(0)->IsFocused());
  const auto* fifth = maps.GetRowButton(4);
  EXPECT_TRUE(!fifth || !fifth->IsVisible());
  EXPECT_FALSE(maps.GetScrollUpButton()->IsVisible());
  EXPECT_FALSE(maps.GetScrollDownButton()->IsVisible());

  // Down to the second row and Enter: the debug map loads and plays.
  PlayInput(display, "1 key Down 1\n2 key Down 0\n4 key Enter 1\n5 key Enter 0\n", 7);
  ASSERT_TRUE(FramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr; }));
  EXPECT_FALSE(page->IsVisible());
  TGameSS* game = display.GetGameScreenState();
  ASSERT_NE(game, nullptr);
  EXPECT_STREQ(game->GetLoadRequest().mapPath.CStr(), "C:\\maps\\DebugMap.vmp");
  CloseAndShutDown(display);
}

}  // namespace sampledeveloperstart
#endif
