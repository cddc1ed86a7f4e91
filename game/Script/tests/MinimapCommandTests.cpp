// The minimap's level-script commands as a level script calls them: they
// reach player 0's manager (or the named player's) in the script's world
// through the minimap hooks.
#include <gtest/gtest.h>

#include <string>

#include "game/Entity/Scene/Minimap.h"
#include "game/Script/GameScriptCommands.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "game/Settings/Maps/Map.h"
#include "game/World/World.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace minimap_command_tests {

// Tests the minimap commands without real players: SetUp installs hooks that hand out the
// fixture's own manager and a fixed position, and these globals carry values in and out of the
// hooks, which capture nothing. A script call goes through the world's script manager to a hook
// and from there to the minimap manager, whose current index and explored mask the tests read.
// TearDown resets the hooks first, so no command can reach the manager while the rest is taken
// down.
TMinimapManagerE* g_manager = nullptr;
TKZWorld* g_world = nullptr;
std::string g_player;

class MinimapCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    worldtest::RegisterWorldTestClasses();
    campaigntest::RegisterCampaignClasses();
    RegisterObjectClass<TMap>();
    RegisterMinimapClasses();
    // Has to precede the script manager's Open below, or the state would lack the minimap
    // commands.
    InstallGameScriptCommands();
    ASSERT_EQ(0, map.Create(16, 16));
    TKZWorldAttachRecord record;
    record.map = &map;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    manager = world.GetScriptManager();
    manager->Open();
    // The order gives the indices: Fields is 0 and Caves is 1.
    for (const char* name : {"Fields", "Caves"}) {
      TERef item;
      item.Adopt(new TMinimapR);
      item.As<TMinimapR>()->name = name;
      descriptions.Add(item.Get());
    }
    descriptions.AdoptItems();
    minimap.BindToMap(0, &world, &descriptions);
    g_manager = &minimap;
    TMinimapHooks hooks;
    // Records the world it was given and answers for index 0 only.
    hooks.playerManager = [](TKZWorld* w, int32_t index) {
      g_world = w;
      return index == 0 ? g_manager : nullptr;
    };
    hooks.namedPlayerManager = [](TKZWorld*, const char* name) {
      g_player = name;
      return g_player == "PLAYER1" ? g_manager : nullptr;
    };
    // Writes the position for any name but reports success only for "Tree", so a command that
    // ignored the result would still reveal something for "Bush".
    hooks.entityPosition = [](TKZWorld*, const char* name, float* x, float* z) {
      *x = 40.0f;
      *z = 80.0f;
      return std::string(name) == "Tree";
    };
    SetMinimapHooks(hooks);
  }
  void TearDown() override {
    SetMinimapHooks(TMinimapHooks());
    minimap.ReleaseMinimaps();
    manager->Close();
    map.SetMapWorld(nullptr);
  }
  void Run(const std::string& text) {
    uint8_t flag = 0;
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, text.c_str(), &flag, nullptr)) << text;
  }

  TWorld world;
  TMap map;
  TKZScriptManager* manager = nullptr;
  TMinimapRList descriptions;
  TMinimapManagerE minimap;
};

TEST_F(MinimapCommandTest, ChangeAndRemoveActOnTheFirstPlayersManager) {
  // The name matches in any case, so "caves" selects index 1.
  Run("ChangeMinimap(\"caves\")");
  EXPECT_EQ(minimap.currentIndex, 1);
  EXPECT_EQ(g_world, &world) << "the script's world";
  // An unknown name keeps the current minimap, unlike the missing name below, which clears it.
  Run("ChangeMinimap(\"Elsewhere\")");
  EXPECT_EQ(minimap.currentIndex, 1);
  Run("ChangeMinimap()");
  EXPECT_EQ(minimap.currentIndex, -1) << "a missing name clears";
  // Selected again so that RemoveMinimap has something to clear.
  Run("ChangeMinimap(\"Fields\")");
  Run("RemoveMinimap()");
  EXPECT_EQ(minimap.currentIndex, -1);
}

TEST_F(MinimapCommandTest, RevealAroundNeedsTheEntityAndThePlayer) {
  Run("ChangeMinimap(\"Fields\")");
  // The entity is not found here and the player is not found in the next call; in both cases the
  // mask must stay empty.
  Run("RevealMinimapAround(\"Bush\", \"PLAYER1\", 20)");
  EXPECT_EQ(minimap.GetCurrent()->mask.CountExplored(), 0);
  Run("RevealMinimapAround(\"Tree\", \"PLAYER2\", 20)");
  EXPECT_EQ(minimap.GetCurrent()->mask.CountExplored(), 0);
  Run("RevealMinimapAround(\"Tree\", \"PLAYER1\", 20)");
  EXPECT_TRUE(minimap.GetCurrent()->mask.IsExplored(14, 20)) << "4 m from the tree's cell";
  const int32_t wide = minimap.GetCurrent()->mask.CountExplored();
  // Caves has a mask of its own that nothing has touched, so its count can be compared with the
  // one taken from Fields.
  Run("ChangeMinimap(\"Caves\")");
  Run("RevealMinimapAround(\"Tree\", \"PLAYER1\")");
  EXPECT_GT(minimap.GetCurrent()->mask.CountExplored(), 0) << "a missing radius counts as 0: still the centre";
  EXPECT_LT(minimap.GetCurrent()->mask.CountExplored(), wide);
  EXPECT_FALSE(minimap.GetCurrent()->mask.IsExplored(14, 20));
}

}  // namespace minimap_command_tests
