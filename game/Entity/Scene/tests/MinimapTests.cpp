// The minimap's simulation side: binding to a map's descriptions, the reveal
// of a disc, selection, the change counter, the stored forms of the data and
// the manager, and the script operations through the hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/Entity/Scene/Minimap.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace minimap_tests {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

class Minimap : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterMinimapClasses();
  }
  // The minimaps point at descriptions held by the map's list, so they are released before that
  // list is emptied. The hooks are shared by the whole program and are reset so that no later test
  // calls into this one.
  void TearDown() override {
    manager.ReleaseMinimaps();
    map.SetCount(0);
    SetMinimapHooks(TMinimapHooks());
  }

  TMinimapR* AddDescription(const char* name, bool isDefault = false) {
    // The local reference ends with this function. The returned pointer stays valid because the
    // list keeps the object, and only as long as it does.
    TERef item;
    item.Adopt(new TMinimapR);
    auto* made = item.As<TMinimapR>();
    made->name = name;
    map.Add(made);
    map.AdoptItems();
    // The flag is set after the add, because setting it also clears the flag of the other
    // descriptions in the same list.
    if (isDefault) made->SetDefault(true);
    return made;
  }
  TMinimapData* AddData(const char* name, int32_t exploredX, int32_t exploredZ) {
    TERef item;
    item.Adopt(new TMinimapData);
    auto* made = item.As<TMinimapData>();
    made->name = name;
    // The two numbers are cell indices of the mask, not world positions.
    made->mask.Explore(exploredX, exploredZ);
    data.Add(made);
    return made;
  }

  TMinimapRList map;
  TEObjectList data;
  TMinimapManagerE manager;
};

TEST_F(Minimap, BindingPicksTheDefaultOrTheAutomaticMinimap) {
  AddDescription("Upper");
  AddDescription("Lower", true);
  // The first argument becomes the manager's player index.
  manager.BindToMap(0, nullptr, &map);
  ASSERT_EQ(manager.minimaps.GetCount(), 2);
  EXPECT_EQ(manager.currentIndex, 1) << "the second, which has Default, starts current";
  EXPECT_EQ(manager.automatic, 0);
  EXPECT_EQ(manager.GetCurrent()->description, map.GetMinimap(1));

  TMinimapManagerE bare;
  TMinimapRList none;
  bare.BindToMap(0, nullptr, &none);
  // A map without descriptions still gets one minimap. It has a reserved name and no description,
  // and it is current from the start.
  ASSERT_EQ(bare.minimaps.GetCount(), 1);
  EXPECT_STREQ(bare.GetCurrent()->name.CStr(), "__AUTOMAP__");
  EXPECT_EQ(bare.currentIndex, 0);
  EXPECT_EQ(bare.automatic, 1);
  EXPECT_EQ(bare.GetCurrent()->description, nullptr);
  // TearDown releases the minimaps of the shared manager only, so a local manager releases its
  // own.
  bare.ReleaseMinimaps();
}

TEST_F(Minimap, SettingDefaultClearsTheOthers) {
  TMinimapR* first = AddDescription("A", true);
  TMinimapR* second = AddDescription("B");
  second->SetDefault(true);
  EXPECT_EQ(first->isDefault, 0);
  EXPECT_EQ(second->isDefault, 1);
  uintptr_t word = 0;
  // Setting the property goes through the same rule as SetDefault: 7 is stored as 1, and the flag
  // moves from the second description back to the first.
  ASSERT_TRUE(SetObjectProperty(first, "Default", 7));
  ASSERT_TRUE(GetObjectProperty(first, "Default", &word));
  EXPECT_EQ(word, 1u) << "normalised";
  EXPECT_EQ(second->isDefault, 0);
}

TEST_F(Minimap, AReturnKeepsMasksByNameInAnyCaseAndDropsVanishedNames) {
  AddData("fields", 3, 4);
  AddData("Gone", 5, 6);
  AddData("caves", 7, 8);
  // Restoring makes minimaps from the stored data before any map is bound, so all three names are
  // there until BindToMap compares them with the map's list.
  manager.RestoreMinimaps(data);
  ASSERT_EQ(manager.minimaps.GetCount(), 3);
  AddDescription("FIELDS");
  AddDescription("Tower");
  manager.BindToMap(1, nullptr, &map);
  ASSERT_EQ(manager.minimaps.GetCount(), 2) << "only the map's names stay";
  TMinimap* fields = manager.minimaps.GetMinimap(0);
  // The name matches in any case, and the stored spelling is kept rather than the map's "FIELDS".
  EXPECT_STREQ(fields->name.CStr(), "fields");
  EXPECT_TRUE(fields->mask.IsExplored(3, 4));
  EXPECT_EQ(fields->description, map.GetMinimap(0));
  EXPECT_EQ(fields->owner, &manager);
  TMinimap* tower = manager.minimaps.GetMinimap(1);
  EXPECT_STREQ(tower->name.CStr(), "Tower");
  // Nothing was stored for this name, so its minimap is new and starts unexplored.
  EXPECT_EQ(tower->mask.CountExplored(), 0);
  EXPECT_EQ(manager.playerIndex, 1);
}

TEST_F(Minimap, UnrestrictedViewShowsNewMinimapsExplored) {
  AddDescription("Fields");
  // With the last argument true, a new minimap starts with all 128 * 128 = 16384 cells explored.
  manager.BindToMap(0, nullptr, &map, true);
  EXPECT_EQ(manager.GetCurrent()->mask.CountExplored(), 128 * 128);
  EXPECT_EQ(manager.automatic, 0);
}

TEST_F(Minimap, ARevealBelowFourMetresRunsTwoPlotSteps) {
  TMinimap minimap;
  // A cell is 4 units wide: 41 / 4 gives cell 10, and 3.9 / 4 is cut to a radius of 0.
  minimap.RevealCircle(41.0f, 41.0f, 3.9f);  // centre cell (10, 10), r = 0
  // The plus of the (0, 0) step ...
  for (auto [x, z] : std::vector<std::pair<int, int>>{{10, 10}, {10, 11}, {10, 9}, {11, 10}, {9, 10}})
    EXPECT_TRUE(minimap.mask.IsExplored(x, z)) << x << "," << z;
  // ... and the segments of the (1, -1) step.
  EXPECT_TRUE(minimap.mask.IsExplored(9, 12));
  EXPECT_TRUE(minimap.mask.IsExplored(11, 8));
  // The list of new cells and the mask must agree: a cell drawn by several segments is listed
  // once.
  EXPECT_EQ(static_cast<int32_t>(minimap.newCells.size()), minimap.mask.CountExplored());
  // The whole shape, laid out by hand from the two steps' sixteen segments.
  const std::vector<std::pair<int, int>> shape = {{8, 9},   {8, 11},  {9, 8},   {9, 9},  {9, 10},  {9, 11},
                                                  {9, 12},  {10, 9},  {10, 10}, {10, 11}, {11, 8}, {11, 9},
                                                  {11, 10}, {11, 12}, {12, 9},  {12, 11}};
  for (auto [x, z] : shape) EXPECT_TRUE(minimap.mask.IsExplored(x, z)) << x << "," << z;
  // With each listed cell explored, an equal count proves that no other cell is marked. The shape
  // is not symmetric: (9, 9) belongs to it and (11, 11) does not.
  EXPECT_EQ(minimap.mask.CountExplored(), static_cast<int32_t>(shape.size()));
}

TEST_F(Minimap, ARevealNearTheCornerMarksOnlyCellsInsideTheMask) {
  TMinimap minimap;
  // The centre is cell (0, 0) and the radius 250 cells, far more than the mask's 128. Cells off
  // the edge must be dropped, since a wrapped index would mark a cell on the far side.
  minimap.RevealCircle(2.0f, 2.0f, 1000.0f);
  ASSERT_FALSE(minimap.newCells.empty());
  for (const TMinimapCell& cell : minimap.newCells) {
    EXPECT_GE(cell.x, 0);
    EXPECT_GE(cell.z, 0);
    EXPECT_LE(cell.x, 127);
    EXPECT_LE(cell.z, 127);
  }
  EXPECT_TRUE(minimap.mask.IsExplored(0, 0));
  // This cell is 127 cells from the centre, the last one in its row and still inside the radius.
  EXPECT_TRUE(minimap.mask.IsExplored(127, 0));
  EXPECT_EQ(static_cast<int32_t>(minimap.newCells.size()), minimap.mask.CountExplored()) << "no duplicates";
}

TEST_F(Minimap, ADiscCoversItsRadiusAndExploredCellsAreNotListedAgain) {
  TMinimap minimap;
  minimap.RevealCircle(256.0f, 256.0f, 20.0f);  // centre (64, 64), r = 5
  // The check covers offsets up to 4 cells (4 * 4 = 16), one less than the radius, because the
  // drawn edge is uneven. The cells at distance 8 below must stay dark, and the band between the
  // two is left unchecked.
  for (int32_t dx = -5; dx <= 5; ++dx)
    for (int32_t dz = -5; dz <= 5; ++dz)
      if (dx * dx + dz * dz <= 16) {
        EXPECT_TRUE(minimap.mask.IsExplored(64 + dx, 64 + dz)) << dx << "," << dz;
      }
  EXPECT_FALSE(minimap.mask.IsExplored(64 + 8, 64));
  EXPECT_FALSE(minimap.mask.IsExplored(64, 64 - 8));
  const size_t first = minimap.newCells.size();
  // Emptying the list leaves the mask as it is. The same disc then finds its cells explored
  // already and lists none of them.
  minimap.newCells.clear();
  minimap.RevealCircle(256.0f, 256.0f, 20.0f);
  EXPECT_TRUE(minimap.newCells.empty());
  EXPECT_EQ(static_cast<int32_t>(first), minimap.mask.CountExplored());
}

TEST_F(Minimap, RevealAroundActsOnTheCurrentMinimapOnly) {
  AddDescription("A");
  AddDescription("B", true);
  manager.BindToMap(0, nullptr, &map);
  manager.RevealAround(100.0f, 100.0f, 8.0f);
  EXPECT_GT(manager.minimaps.GetMinimap(1)->mask.CountExplored(), 0);
  EXPECT_EQ(manager.minimaps.GetMinimap(0)->mask.CountExplored(), 0);
  manager.ClearSelection();
  manager.RevealAround(300.0f, 300.0f, 8.0f);  // nothing current: nothing marked
  // 300 / 4 = 75 is the centre cell the second call would have marked if a minimap had been
  // current.
  EXPECT_FALSE(manager.minimaps.GetMinimap(1)->mask.IsExplored(75, 75));
}

TEST_F(Minimap, AStaleIndexBecomesTheFirstMinimap) {
  AddDescription("Fields");
  AddDescription("Caves");
  // Two descriptions allow the indices 0 and 1, so 2 is out of range and becomes 0. An index of -1
  // is different: without a default it stays, and no minimap is shown.
  manager.currentIndex = 2;  // one past the list, from an earlier map
  manager.BindToMap(0, nullptr, &map);
  EXPECT_EQ(manager.currentIndex, 0);
  EXPECT_EQ(manager.GetCurrent(), manager.minimaps.GetMinimap(0));
}

TEST_F(Minimap, TheMapsActivationPointsItsMinimapsAtItAndLetsGo) {
  AddDescription("Fields");
  AddDescription("Caves");
  TKZMap* owner = reinterpret_cast<TKZMap*>(&data);  // only compared
  map.ActivateResources(owner, nullptr);
  EXPECT_TRUE(map.IsActive());
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(map.GetMinimap(i)->ownerMap, owner);
    EXPECT_EQ(map.GetMinimap(i)->ownerList, &map);
  }
  map.DeactivateResources();
  EXPECT_FALSE(map.IsActive());
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(map.GetMinimap(i)->ownerMap, nullptr);
}

TEST_F(Minimap, SelectionAndTheChangeCounter) {
  AddDescription("Fields");
  AddDescription("Caves");
  manager.BindToMap(0, nullptr, &map);
  // The counter is compared with its value after binding, so the test does not depend on how often
  // binding changes it.
  const int32_t counter = manager.changeCounter;
  EXPECT_TRUE(manager.SelectMinimap("CAVES"));
  EXPECT_EQ(manager.currentIndex, 1);
  EXPECT_EQ(manager.changeCounter, counter + 1);
  EXPECT_FALSE(manager.SelectMinimap("Nowhere"));
  EXPECT_EQ(manager.currentIndex, 1);
  EXPECT_EQ(manager.changeCounter, counter + 1) << "an unknown name changes nothing";
  // The counter runs from 0 to 999999, and the next change takes it back to 0. Clearing the
  // selection counts as a change too.
  manager.changeCounter = 999999;
  manager.ClearSelection();
  EXPECT_EQ(manager.changeCounter, 0);
  EXPECT_EQ(manager.currentIndex, -1);
}

TEST_F(Minimap, ScriptCommandsReachPlayerZerosManagerThroughTheHooks) {
  // The hook functions capture nothing, so what they need lives in statics. The target is assigned
  // separately because a static is initialised only once, while the manager is new for each test.
  static TMinimapManagerE* target = nullptr;
  static std::string lastPlayer;
  target = &manager;
  TMinimapHooks hooks;
  // The change and remove commands ask for the manager by player index, the reveal command by
  // player name.
  hooks.playerManager = [](TKZWorld*, int32_t index) { return index == 0 ? target : nullptr; };
  hooks.namedPlayerManager = [](TKZWorld*, const char* name) {
    lastPlayer = name;
    return std::string(name) == "PLAYER1" ? target : nullptr;
  };
  hooks.entityPosition = [](TKZWorld*, const char* name, float* x, float* z) {
    // An unknown entity leaves the coordinates unwritten, so the caller must test the result
    // before it uses them.
    if (std::string(name) != "Tree") return false;
    *x = 200.0f;
    *z = 120.0f;
    return true;
  };
  SetMinimapHooks(hooks);
  AddDescription("Fields");
  AddDescription("Caves");
  manager.BindToMap(0, nullptr, &map);
  ScriptChangeMinimap(nullptr, "caves");
  EXPECT_EQ(manager.currentIndex, 1);
  ScriptChangeMinimap(nullptr, "Unknown");
  EXPECT_EQ(manager.currentIndex, 1) << "an unknown name keeps the selection";
  ScriptChangeMinimap(nullptr, "");
  EXPECT_EQ(manager.currentIndex, -1) << "an empty name clears";
  ScriptChangeMinimap(nullptr, "Fields");
  ScriptRemoveMinimap(nullptr);
  EXPECT_EQ(manager.currentIndex, -1);

  // The removal above left no current minimap. One is selected again because the checks below read
  // the mask through GetCurrent.
  ScriptChangeMinimap(nullptr, "Fields");
  ScriptRevealMinimapAround(nullptr, "Bush", "PLAYER1", 10.0f);
  EXPECT_EQ(manager.GetCurrent()->mask.CountExplored(), 0) << "no such entity";
  ScriptRevealMinimapAround(nullptr, "Tree", "PLAYER2", 10.0f);
  EXPECT_EQ(manager.GetCurrent()->mask.CountExplored(), 0) << "no such player";
  ScriptRevealMinimapAround(nullptr, "Tree", "PLAYER1", 10.0f);
  // The tree stands at (200, 120), which is cell (200 / 4, 120 / 4) = (50, 30).
  EXPECT_TRUE(manager.GetCurrent()->mask.IsExplored(50, 30));
}

// --- Stored forms ---------------------------------------------------------------

ByteFixture MaskBytes(const TMinimapMask& mask) {
  ByteFixture f;
  f.Bytes(mask.bytes, sizeof mask.bytes);
  return f;
}

TEST_F(Minimap, DataFieldsFollowTheTable) {
  TMinimapData stored;
  stored.name = "Fields";
  // Cell (x, z) is bit z * 128 + x, lowest bit first in each byte. (1, 0) is bit 1 of byte 0,
  // which gives 0x02.
  stored.mask.Explore(1, 0);
  stored.mask.Explore(0, 1);  // bit 128: byte 16, bit 0
  stored.domain = 3;
  stored.map = 9;
  stored.current = 1;
  EXPECT_EQ(stored.mask.bytes[0], 0x02);
  EXPECT_EQ(stored.mask.bytes[16], 0x01);
  const ArchiveChunk expected =
      ArchiveChunk().String(100, "Fields").Block(101, MaskBytes(stored.mask)).Int(102, 3).Int(103, 9).Byte(104, 1);
  const std::vector<uint8_t> written = testsupport::WriteArchive(stored);
  // Only the entries 100 to 104 are compared, so what the object writes under other keys does not
  // matter here.
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(written, 100, 104),
            testsupport::ArchiveEntries(expected.Bytes()));

  TMinimapData read;
  ASSERT_TRUE(testsupport::ReadArchive(read, written));
  EXPECT_STREQ(read.name.CStr(), "Fields");
  EXPECT_EQ(std::memcmp(read.mask.bytes, stored.mask.bytes, kMinimapMaskBytes), 0);
  EXPECT_EQ(read.domain, 3);
  EXPECT_EQ(read.map, 9);
  EXPECT_EQ(read.current, 1);
}

TEST_F(Minimap, AMaskBlockOfAnotherLengthIsRefused) {
  // The full mask has 128 * 128 / 8 = 2048 bytes. The lengths include one byte less and one byte
  // more, so a block that is nearly right is refused as well.
  for (int32_t length : {0, 10, 2047, 2049}) {
    TMinimapData read;
    // A cell is explored beforehand, so the test passes only if reading clears the mask and not if
    // it merely skips the block.
    read.mask.Explore(5, 5);
    ByteFixture block;
    for (int32_t i = 0; i < length; ++i) block.U8(0xFF);
    ASSERT_TRUE(testsupport::ReadArchive(
        read, ArchiveChunk().String(100, "Fields").Block(101, block).Int(102, 4).Bytes()));
    EXPECT_EQ(read.mask.CountExplored(), 0) << length << " bytes: unexplored";
    EXPECT_STREQ(read.name.CStr(), "Fields");
    EXPECT_EQ(read.domain, 4) << "the other fields still read";
  }
}

TEST_F(Minimap, TheManagerKeepsItsMinimapsUnderOneHundred) {
  AddDescription("Fields");
  AddDescription("Caves");
  manager.BindToMap(0, nullptr, &map);
  EXPECT_EQ(manager.currentIndex, -1) << "no default: none shown";
  ASSERT_TRUE(manager.SelectMinimap("Fields"));
  // 40 / 4 = 10, so the disc is centred on cell (10, 10), which is looked up again after loading.
  manager.RevealAround(40.0f, 40.0f, 12.0f);
  const std::vector<uint8_t> written = testsupport::WriteArchive(manager);
  const auto list = testsupport::ArchiveEntriesBetween(written, 100, 100);
  ASSERT_EQ(list.size(), 1u);
  // The embedded list keeps its minimaps as an object list under 1.
  const auto items = testsupport::ArchiveEntries(list[0].second);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].first, 1);

  TMinimapManagerE loaded;
  ASSERT_TRUE(testsupport::ReadArchive(loaded, written));
  ASSERT_EQ(loaded.minimaps.GetCount(), 2);
  // The owner is not taken from the archive as it was: a loaded minimap points at the manager that
  // read it.
  EXPECT_EQ(loaded.minimaps.GetMinimap(0)->owner, &loaded);
  EXPECT_EQ(std::memcmp(loaded.minimaps.GetMinimap(0)->mask.bytes, manager.minimaps.GetMinimap(0)->mask.bytes,
                        kMinimapMaskBytes),
            0);
  // Binding finds the loaded minimaps by name and gives them the map's descriptions without
  // touching their masks.
  loaded.BindToMap(0, nullptr, &map);
  ASSERT_TRUE(loaded.SelectMinimap("fields"));
  EXPECT_TRUE(loaded.GetCurrent()->mask.IsExplored(10, 10)) << "explored cells survive save and load";
  loaded.ReleaseMinimaps();
}

TEST_F(Minimap, TheAutomaticMinimapKeepsItsExplorationAcrossAReturn) {
  manager.BindToMap(0, nullptr, &map);
  manager.RevealAround(60.0f, 60.0f, 8.0f);
  TMinimapManagerE loaded;
  ASSERT_TRUE(testsupport::ReadArchive(loaded, testsupport::WriteArchive(manager)));
  // The second bind must find the loaded automatic minimap and reuse it. A new one would have lost
  // cell (15, 15), and an added one would make the count 2.
  loaded.BindToMap(0, nullptr, &map);
  ASSERT_EQ(loaded.minimaps.GetCount(), 1);
  EXPECT_EQ(loaded.automatic, 1);
  EXPECT_EQ(loaded.currentIndex, 0);
  EXPECT_TRUE(loaded.GetCurrent()->mask.IsExplored(15, 15));
  loaded.ReleaseMinimaps();
}

TEST_F(Minimap, WritingDataReplacesTheSameKeysAndName) {
  AddDescription("Fields", true);
  manager.BindToMap(0, nullptr, &map);
  // This entry has the same domain 2 and map 5 as the call to WriteData, and its name differs only
  // in case, so it is the one replaced.
  AddData("FIELDS", 1, 1)->domain = 2;
  static_cast<TMinimapData*>(data.GetItem(0))->map = 5;
  AddData("Fields", 1, 1)->domain = 7;  // another map: kept
  manager.RevealAround(200.0f, 200.0f, 4.0f);
  manager.WriteData(&data, 2, 5);
  ASSERT_EQ(data.GetCount(), 2);
  // The old entry is removed and the new one added at the end. The entry with domain 7 therefore
  // moves to index 0 and the written one is at index 1.
  auto* written = static_cast<TMinimapData*>(data.GetItem(1));
  EXPECT_EQ(written->domain, 2);
  EXPECT_EQ(written->current, 1);
  EXPECT_TRUE(written->mask.IsExplored(50, 50));
  // The written mask replaces the old one and is not merged with it, so the old cell (1, 1) is
  // gone.
  EXPECT_FALSE(written->mask.IsExplored(1, 1));
  EXPECT_EQ(static_cast<TMinimapData*>(data.GetItem(0))->domain, 7);
}

TEST_F(Minimap, TheViewTakesTheNewCellsOnce) {
  // The offset is set on the description, and the view's snapshot gets it through the current
  // minimap.
  AddDescription("Fields", true)->mapOffset[0] = 12;
  manager.BindToMap(2, nullptr, &map);
  manager.RevealAround(100.0f, 100.0f, 4.0f);
  const size_t count = manager.GetCurrent()->newCells.size();
  ASSERT_GT(count, 0u);
  TMinimapManagerV view;
  // The copy hands the new cells to the snapshot and empties the minimap's list, so it changes the
  // entity it reads from.
  view.CopyFromEntity(1, &manager);
  EXPECT_EQ(view.snapshot.newCells.size(), count);
  EXPECT_TRUE(manager.GetCurrent()->newCells.empty());
  EXPECT_EQ(view.snapshot.maskCopied, 1);
  EXPECT_EQ(view.snapshot.playerIndex, 2);
  EXPECT_EQ(view.snapshot.mapOffset[0], 12);
  EXPECT_TRUE(view.snapshot.mask.IsExplored(25, 25));
  // The next copy replaces the snapshot's list, here with an empty one, so a reader must use the
  // cells before copying again.
  view.CopyFromEntity(1, &manager);
  EXPECT_TRUE(view.snapshot.newCells.empty()) << "a list goes over once";
  manager.ClearSelection();
  view.CopyFromEntity(1, &manager);
  // With no current minimap there is no mask to copy, and the flag tells the reader not to use the
  // one in the snapshot.
  EXPECT_EQ(view.snapshot.maskCopied, 0);
  EXPECT_EQ(view.snapshot.currentIndex, -1);
}

}  // namespace minimap_tests
