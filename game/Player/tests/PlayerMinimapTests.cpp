// The player's embedded minimap manager: it joins the world's entities and
// binds to the map on activation and leaves them on deactivation, it is
// saved with the player (its list, the current minimap's name), and an
// activated player takes the exploration the game kept for its map.
#include <gtest/gtest.h>

#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerMinimap.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace player_minimap_tests {

// Checks the minimap manager embedded in a player along three paths: activation in a world, a save
// and load through an archive, and exploration handed in by a data source. The fixture supplies a
// bare world and an inactive player, and each test decides whether to activate. Activation puts
// the manager into the world's entity manager, so the world has to outlive an active player.
class PlayerMinimap : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    RegisterScriptControlClasses();
    RegisterPlayerClasses();
    RegisterMinimapClasses();
    world.Adopt(new TKZWorld);
    player.Adopt(new TPlayerE);
  }
  void TearDown() override {
    // The save test never activates its player, hence the check. Deactivating comes before either
    // reference is dropped, while the world the manager is registered with still exists.
    if (Player()->IsActive()) Player()->Deactivate();
    // The data source is set outside the fixture's objects and would otherwise carry over into the
    // next test.
    SetPlayerMinimapDataSource(nullptr);
    player.ReleaseRef();
    world.ReleaseRef();
  }
  TPlayerE* Player() { return player.As<TPlayerE>(); }
  TKZWorld* World() { return world.As<TKZWorld>(); }

  TERef world;
  TERef player;
};

TEST_F(PlayerMinimap, ActivationRegistersAndBindsTheManagerAndDeactivationLetsGo) {
  TMinimapManagerE& manager = Player()->minimapManager;
  EXPECT_EQ(manager.ownerPlayer, Player());
  Player()->Activate(World());
  EXPECT_EQ(manager.manager, &World()->GetEntityManager());
  EXPECT_TRUE(manager.IsActive());
  EXPECT_EQ(World()->GetEntityManager().FindEntityById(manager.id), &manager);
  ASSERT_EQ(manager.minimaps.GetCount(), 1) << "a map without minimaps: the automatic one";
  EXPECT_EQ(manager.automatic, 1);
  EXPECT_EQ(manager.world, World());
  // Revealing marks the current minimap's mask, so it has to come before deactivation empties the
  // list.
  manager.RevealAround(64.0f, 64.0f, 8.0f);
  EXPECT_GT(manager.GetCurrent()->mask.CountExplored(), 0);

  Player()->Deactivate();
  EXPECT_EQ(manager.manager, nullptr);
  EXPECT_FALSE(manager.IsActive());
  EXPECT_EQ(manager.minimaps.GetCount(), 0);
  EXPECT_EQ(manager.world, nullptr);
}

TEST_F(PlayerMinimap, ThePlayerSavesItsMinimapsAndSelectsTheCurrentAgain) {
  TMinimapManagerE& manager = Player()->minimapManager;
  TMinimapRList map;
  for (const char* name : {"Fields", "Caves"}) {
    TERef item;
    item.Adopt(new TMinimapR);
    item.As<TMinimapR>()->name = name;
    map.Add(item.Get());
  }
  map.AdoptItems();
  manager.BindToMap(0, nullptr, &map);
  // Picks the second entry, so a load that merely fell back to the first would be noticed.
  ASSERT_TRUE(manager.SelectMinimap("Caves"));
  manager.RevealAround(300.0f, 200.0f, 10.0f);
  const std::vector<uint8_t> written = testsupport::WriteArchive(*Player());
  const auto current = testsupport::ArchiveEntriesBetween(written, 70, 70);
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(current, testsupport::ArchiveEntries(testsupport::ArchiveChunk().String(70, "Caves").Bytes()));
  ASSERT_EQ(testsupport::ArchiveEntriesBetween(written, 69, 69).size(), 1u);

  TERef readHeld;
  readHeld.Adopt(new TPlayerE);
  auto* read = readHeld.As<TPlayerE>();
  ASSERT_TRUE(testsupport::ReadArchive(*read, written));
  // Reading restores only the name of the current minimap; the selection itself is made by name
  // after the manager is bound to the map.
  EXPECT_STREQ(read->restoredMinimap.CStr(), "Caves");
  ASSERT_EQ(read->minimapManager.minimaps.GetCount(), 2);
  read->minimapManager.BindToMap(0, nullptr, &map);
  ASSERT_TRUE(read->minimapManager.SelectMinimap(read->restoredMinimap.CStr()));
  // The reveal around 300, 200 lands in cell 75, 50, which is four world units to a cell on both
  // axes. Binding after the load must keep this mask.
  EXPECT_TRUE(read->minimapManager.GetCurrent()->mask.IsExplored(75, 50));
  read->minimapManager.ReleaseMinimaps();
  // This manager belongs to the fixture's player and outlives the local map list. The player was
  // never activated, so teardown will not deactivate it and empty the list.
  manager.ReleaseMinimaps();
}

TEST_F(PlayerMinimap, AnActivatedPlayerTakesTheKeptExplorationOfItsMap) {
  // Has to be in place before Activate, which is when the kept data is taken.
  SetPlayerMinimapDataSource([](TKZWorld*, TEObjectList* out) {
    TERef data;
    data.Adopt(new TMinimapData);
    auto* kept = data.As<TMinimapData>();
    // The world has no minimaps of its own, so the kept entry has to carry the automatic minimap's
    // name to find its match.
    kept->name = "__automap__";
    kept->mask.Explore(9, 9);
    kept->current = 1;
    out->Add(kept);
  });
  Player()->Activate(World());
  TMinimapManagerE& manager = Player()->minimapManager;
  ASSERT_EQ(manager.minimaps.GetCount(), 1);
  EXPECT_EQ(manager.currentIndex, 0);
  EXPECT_TRUE(manager.GetCurrent()->mask.IsExplored(9, 9));
  EXPECT_TRUE(Player()->restoredMinimap.IsEmpty());
}

}  // namespace player_minimap_tests
