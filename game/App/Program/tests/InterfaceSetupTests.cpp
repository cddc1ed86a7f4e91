/*
 * Runs ApplyInterfaceSettings against one widget manager through four states in turn: a pack with
 * its defaults, a pack with changed settings, no pack, and no manager; the order matters because
 * each check builds on the values the earlier calls left behind.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/App/Program/InterfaceSetup.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "ui/WidgetManager.h"

namespace {

TEST(InterfaceSetup, TheSystemPacksInterfaceSettingsGiveTheRepeatTimingAndLights) {
  TResourceManager resources;
  TERef pack;
  ASSERT_GE(resources.CreateSystemPack(pack), 0);
  TInterfaceRS& settings = resources.GetSystemPack()->GetInterfaceSettings();
  TERef made;
  made.Adopt(new TintManager);
  auto* widgets = made.As<TintManager>();
  // The settings' own defaults: 0.5 s and 0.1 s.
  ApplyInterfaceSettings(widgets, &resources);
  EXPECT_EQ(widgets->GetRepeatDelay(), 500000);
  EXPECT_EQ(widgets->GetRepeatInterval(), 100000);
  EXPECT_EQ(widgets->GetPressHold(), 200000);
  EXPECT_EQ(widgets->GetHighlightPeriod(), 1000000);
  // Settings hold seconds as floats and the manager holds microseconds, so 0.25 becomes 250000.
  settings.inputRepeatDelay = 0.25f;
  settings.inputRepeatTick = std::numeric_limits<float>::infinity();
  settings.lightingSets[11].ambient = 0x123456;
  ApplyInterfaceSettings(widgets, &resources);
  EXPECT_EQ(widgets->GetRepeatDelay(), 250000);
  EXPECT_EQ(widgets->GetRepeatInterval(), 100000);  // not a time: kept
  EXPECT_EQ(widgets->GetLightingSet(11).ambient, 0x123456u);
  resources.UnloadSystemPack();
  // Without a pack nothing changes.
  ApplyInterfaceSettings(widgets, &resources);
  // Still 250000, not the default 500000: a missing pack keeps the last applied timing instead of
  // resetting it.
  EXPECT_EQ(widgets->GetRepeatDelay(), 250000);
  ApplyInterfaceSettings(nullptr, &resources);
}

}  // namespace
