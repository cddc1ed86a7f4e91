// Item spawners over a fixture world: their stored form, the single draw of
// mode 2, leaving the list once, the items' way back through the services
// and the missing set.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Characters/Resources/tests/SystemPackLibrary.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemSpawners.h"
#include "game/Objects/Objects.h"
#include "game/Objects/States/DamageObject.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScript.h"

namespace {

using testsupport::ArchiveChunk;

TEST(ItemSpawnerStoredForm, FieldsAndAbsentDefaults) {
  RegisterObjectClasses();
  RegisterItemClassTable();
  // The fixture holds nothing for initialSpawnDelay, so the 2.0 expected of it below can only have
  // been taken over from spawnDelay, stored here under 77.
  const auto fixture = ArchiveChunk()
                           .Chunk(70, ArchiveChunk().Int(10, 8))
                           .Float(71, 4.0f)
                           .Int(76, 3)
                           .Float(77, 2.0f)
                           .Int(78, 1)
                           .Int(81, 1)
                           .Float(82, 2.5f)
                           .Byte(83, 1)
                           .Bytes();
  TItemSpawnerOE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, fixture));
  EXPECT_EQ(read.items.targetId, 8);
  EXPECT_EQ(read.spawnRadius, 4.0f);
  EXPECT_EQ(read.spawnCapacity, 3);
  EXPECT_EQ(read.spawnDelay, 2.0f);
  EXPECT_EQ(read.initialSpawnDelay, 2.0f) << "absent: the Spawn Delay just read";
  EXPECT_EQ(read.spawnMode, 1);
  EXPECT_EQ(read.timingMode, 1);
  EXPECT_EQ(read.itemSpawnAltitude, 2.5f);
  EXPECT_EQ(read.allowSpawnWithoutNode, 1);

  // An archive without a single chunk still reads as a success, so these are the values a spawner
  // has when nothing is stored. The default altitude of 0.5 lies above 0, which means items fly in
  // unless the stored form says otherwise.
  TItemSpawnerOE empty;
  ASSERT_TRUE(testsupport::ReadArchive(empty, ArchiveChunk().Bytes()));
  EXPECT_EQ(empty.itemSpawnAltitude, 0.5f);
  EXPECT_EQ(empty.allowSpawnWithoutNode, 0);
  EXPECT_EQ(empty.spawnMode, 2);
  EXPECT_EQ(empty.remaining, -1);
  EXPECT_EQ(empty.enabled, 0);
  // Reads the fixture cut off at each length, from no bytes to one short of the whole. The result
  // is not checked, as some cuts may fall between chunks; what counts is that a partial record is
  // read without a crash.
  for (size_t cut = 0; cut < fixture.size(); ++cut) {
    TItemSpawnerOE damaged;
    testsupport::ReadArchive(damaged, fixture.data(), cut);
  }
}

// Keeps one item set in the world for the whole test; spawners reach it as the target of their
// items reference. setRef and spawnerRef hold the entities, while set and the pointers handed out
// are only borrowed.
class ItemSpawnerTest : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    RegisterItemClassTable();
    // A random slot is allocated only if none is held yet, and madeSlot remembers that so TearDown
    // frees just what this fixture took. Seeding has to follow, once there is a slot, and the
    // fixed seed gives the draws the same start on each run.
    madeSlot = GetRandomSlotIndex() < 0 && AllocRandomSlot();
    SeedRandom(11);
    setRef.Adopt(new TItemObjectSet);
    set = setRef.As<TItemObjectSet>();
    world.GetEntityManager().GetRoot().AddEntity(set);
  }
  void TearDown() override {
    // The set has to leave while the world still stands, so this comes before the base TearDown.
    world.GetEntityManager().GetRoot().RemoveEntity(set);
    ObjectWorldFixture::TearDown();
    if (madeSlot) FreeRandomSlot();
  }
  // Adds blank entries to the shared set, so repeated calls add up, then binds a spawner at the
  // origin to the fixture's resource. The spawner is neither enabled nor updated here; the tests
  // do that themselves.
  TItemSpawnerOE* AddSpawner(int32_t entries) {
    for (int32_t i = 0; i < entries; ++i) {
      TERef entry;
      entry.Adopt(new TItemSetItem);
      set->items.Add(entry.Get());
    }
    auto* spawner = AddBound<TItemSpawnerOE>(spawnerRef, &resource, 0.0f, 0.0f);
    spawner->items.SetTarget(set);
    return spawner;
  }

  bool madeSlot = false;
  TERef setRef;
  TItemObjectSet* set = nullptr;
  TERef spawnerRef;
  TItemSpawnerOR resource;
};

// Records the entry of each spawn step instead of creating it.
class RecordingItemSpawner : public TItemSpawnerOE {
 public:
  // The base step runs first with its own bookkeeping, and the index is noted afterwards whether
  // or not an entity came of it. That is why blank entries are enough for the draw tests.
  void SpawnEntry(int32_t index, int64_t now) override {
    TItemSpawnerOE::SpawnEntry(index, now);
    indices.push_back(index);
  }
  std::vector<int32_t> indices;
};

TEST_F(ItemSpawnerTest, RandomModeDrawsOnceAndMayRepeat) {
  for (int32_t i = 0; i < 2; ++i) {
    TERef entry;
    entry.Adopt(new TItemSetItem);
    set->items.Add(entry.Get());
  }
  // This spawner never joins the world and is never enabled. Spawn is called on it directly, so no
  // timer decides how many steps are run.
  RecordingItemSpawner spawner;
  spawner.items.SetTarget(set);
  spawner.spawnMode = TSpawnerIF::kModeRandom;
  // Forty calls must give exactly forty indices, which shows one entry step per call. With two
  // entries only 2 of the 2^40 possible sequences have no equal neighbours, so a repeat is as good
  // as certain if the draws ignore what was used.
  for (int32_t i = 0; i < 40; ++i) spawner.Spawn(0);
  ASSERT_EQ(spawner.indices.size(), 40u);
  bool repeated = false;
  for (size_t i = 1; i < spawner.indices.size(); ++i) repeated |= spawner.indices[i] == spawner.indices[i - 1];
  EXPECT_TRUE(repeated) << "used flags are not read in mode 2";
  spawner.indices.clear();
  spawner.spawnMode = TSpawnerIF::kModeInOrder;
  // The flags are cleared by hand so the ordered run starts with both entries unused, whatever the
  // random draws left behind. Calls one and two take entries 0 and 1, and the third goes back to
  // 0.
  spawner.usedEntries.assign(2, 0);
  for (int32_t i = 0; i < 3; ++i) spawner.Spawn(0);
  EXPECT_EQ(spawner.indices, (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(ItemSpawnerTest, EntityLeavesOnceAndItemsComeBackThroughTheServices) {
  TItemSpawnerOE* spawner = AddSpawner(1);
  TERef itemRef;
  itemRef.Adopt(new TItemE);
  auto* item = itemRef.As<TItemE>();
  // The link is made by hand from both ends: the spawner lists the item, and the item points back
  // at its spawner.
  spawner->spawnedEntities.Add(item);
  item->spawner = spawner;
  // Removal answers with a value of 0 or more for a listed entity and -1 for one not in the list,
  // so a departure reported twice does no harm to the list.
  EXPECT_GE(spawner->RemoveSpawnedEntity(item), 0);
  EXPECT_EQ(spawner->RemoveSpawnedEntity(item), -1) << "a second departure";
  EXPECT_EQ(spawner->spawnedEntities.GetCount(), 0);
  // The item's own departure reaches the spawner through the installed entry.
  spawner->spawnedEntities.Add(item);
  // The item still has the spawner pointer set at the start, since RemoveSpawnedEntity was only
  // asked to take it off the list.
  item->LeaveSpawner();
  EXPECT_EQ(spawner->spawnedEntities.GetCount(), 0);
  // A deactivated spawner lets its items go: they no longer call it.
  spawner->spawnedEntities.Add(item);
  // Set again so that the null checked below can only come from the spawner's own removal. The
  // item itself was never added to the world.
  item->spawner = spawner;
  world.GetEntityManager().GetRoot().RemoveEntity(spawner);
  EXPECT_EQ(item->spawner, nullptr);
  EXPECT_EQ(spawner->spawnedEntities.GetCount(), 0);
}

TEST_F(ItemSpawnerTest, MissingSetIsLoggedAndDisables) {
  testsupport::DebugCapture capture;
  TItemSpawnerOE* spawner = AddSpawner(1);
  // Undoes the target AddSpawner has just set. The set stays in the world, so it is the reference
  // that leads nowhere.
  spawner->items.SetTarget(nullptr);
  spawner->SetEnabled(true);
  spawner->Update(0, 0);
  EXPECT_TRUE(capture.Contains(kDebugWarning, "ItemSpawner could not find its ItemSet."));
  EXPECT_EQ(spawner->enabled, 0);
  EXPECT_EQ(spawner->nextSpawnTime, 0) << "disabling clears the timer";
}

// Spawns into a world with ground: items and objects of the set's entries,
// where they land and what they keep of the spawner.
class ItemSpawnerPlaces : public ItemSpawnerTest {
 protected:
  // The third node coordinate of the floor. Laying the floor, placing the spawner and blocking the
  // nodes must all use the same value, or they would work on different nodes.
  static constexpr int32_t kGround = 127;
  // Has to be set before SetUp runs, because the base SetUp starts the world. The library is a
  // member, so it is already built when this body runs.
  ItemSpawnerPlaces() { startResources = library.manager; }
  void SetUp() override {
    ItemSpawnerTest::SetUp();
    ASSERT_TRUE(library.ready);
    moves = world.GetNodeManagerObject().GetMoveSystem();
    ASSERT_NE(moves, nullptr);
    footprints.Init(&world, moves);
    // The world now points at a member of this fixture, so TearDown has to take the pointer back
    // before the fixture goes.
    world.SetFootprintController(&footprints);
    move_grid::Floor(*moves, 0, 0, 63, 63, kGround);
    itemKind.model = &model;
    itemKind.SetId(6101);
    objectKind.model = &model;
    objectKind.SetId(6102);
    ASSERT_EQ(library.library->AddResource(&itemKind, "LOOT"), S_OK);
    ASSERT_EQ(library.library->AddResource(&objectKind, "CRATE"), S_OK);
    // The order fixes the indices used by the tests: entry 0 is the item with id 6101, entry 1 the
    // object with id 6102. An entry finds its resource in the library by that id.
    for (const bool item : {true, false}) {
      TERef entry;
      if (item) {
        entry.Adopt(new TItemSetItem);
      } else {
        entry.Adopt(new TObjectSetItem);
      }
      static_cast<TSetMemberRecord*>(entry.Get())->id = item ? 6101 : 6102;
      static_cast<TSetMemberRecord*>(entry.Get())->name = item ? "Loot" : "Crate";
      set->items.Add(entry.Get());
    }
    // The alias shows up in upper case, as DROPS, in the log line checked by the last test.
    SetAliasText(set->alias, "Drops");
    TEVector3 at;
    // The spawner stands exactly on node 30, 30, so the tests can measure from that node where an
    // entity landed.
    ASSERT_GE(world.GetNodeManagerObject().GetNodePosition({30, 30, kGround}, &at), 0);
    spawner = AddBound<TItemSpawnerOE>(spawnerRef, &resource, at.x, at.z);
    spawner->items.SetTarget(set);
    spawner->spawnRadius = 1.0f;
  }
  void TearDown() override {
    TKZEntityManagerRoot& root = world.GetEntityManager().GetRoot();
    // Runs backwards because each removal shortens the list. The extra reference keeps the entity
    // alive after it has left the world, so an object can still be unbound from its resource
    // before that resource leaves the library below.
    for (int32_t i = spawner->spawnedEntities.GetCount() - 1; i >= 0; --i) {
      auto* made = static_cast<TLocalEntity*>(spawner->spawnedEntities.GetEntity(i));
      TERef keep(made);  // leaving the world takes it off the list
      root.RemoveEntity(made);
      if (made->IsKindOf(TCustomOE::kClassId)) static_cast<TCustomOE*>(made)->UnbindResource();
    }
    root.RemoveEntity(spawner);
    world.SetFootprintController(nullptr);
    library.library->RemoveResource(&objectKind);
    library.library->RemoveResource(&itemKind);
    ItemSpawnerTest::TearDown();
    map.Deactivate();  // before the library (the world's resources) goes
  }
  // Runs one entry step directly, past the timer and the choice of entry. A new entity is
  // appended, so it sits at the index equal to the old count: with 2 in the list before, it is
  // number 2. An unchanged count means nothing was made and gives null.
  TLocalEntity* SpawnEntry(int32_t index) {
    const int32_t before = spawner->spawnedEntities.GetCount();
    spawner->SpawnEntry(index, world.GetCurrentTime());
    if (spawner->spawnedEntities.GetCount() == before) return nullptr;
    return static_cast<TLocalEntity*>(spawner->spawnedEntities.GetEntity(before));
  }
  void BlockAll() {
    // Covers the same square from 0 to 63 that SetUp laid as floor, so no open node is left at any
    // distance from the spawner.
    for (int32_t x = 0; x < 64; ++x)
      for (int32_t z = 0; z < 64; ++z) move_grid::Write(*moves, x, z, kGround, false, 0, 0, false);
  }

  characterstest::SystemPackLibrary library;
  TKZFootPrintSessionControler footprints;
  TKZMoveSystem* moves = nullptr;
  TREModelResource model;
  TItemR itemKind;
  TCustomOR objectKind;
  TItemSpawnerOE* spawner = nullptr;
};

TEST_F(ItemSpawnerPlaces, AnItemLandsOnTheNearestNodeKnowsItsSpawnerAndFliesInFromAnAltitude) {
  spawner->itemSpawnAltitude = 0.5f;
  TLocalEntity* made = SpawnEntry(0);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->IsKindOf(TItemE::kClassId));
  auto* item = static_cast<TItemE*>(made);
  EXPECT_TRUE(item->IsActive());
  EXPECT_EQ(item->spawner, spawner);
  EXPECT_EQ(item->cameFromSpawner, 1);
  const TKZNode node = item->GetNode();
  // Counts steps along both axes from the spawner's node: node 32, 29 gives 2 + 1 = 3 and passes,
  // node 33, 32 gives 3 + 2 = 5 and fails.
  EXPECT_LE(std::abs(node.x - 30) + std::abs(node.z - 30), 4) << "within the radius' reach";
  EXPECT_TRUE(item->motionCurve) << "above 0 the item flies to its node";
  // Nothing in the test sized usedEntries, so at() also checks that the spawn step did.
  EXPECT_EQ(spawner->usedEntries.at(0), 1);
}

TEST_F(ItemSpawnerPlaces, AboveOneAndAHalfMetresTheEntityStartsRaisedAndObjectsNeverFly) {
  spawner->itemSpawnAltitude = 3.0f;
  TLocalEntity* object = SpawnEntry(1);
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->IsKindOf(TCustomOE::kClassId));
  TEVector3 ground;
  ASSERT_GE(world.GetNodeManagerObject().GetNodePosition(object->GetNode(), &ground), 0);
  // The height is measured from the spawner, not from the ground under the object's own node.
  EXPECT_NEAR(object->GetLayerTransform().position.y, spawner->GetWorldTransform().position.y + 3.0f, 1e-4f);
  EXPECT_FALSE(object->motionCurve) << "placed objects never get the flight";
  auto* custom = static_cast<TCustomOE*>(object);
  EXPECT_EQ(custom->spawner, static_cast<TSpawnedEntityOwner*>(spawner));
  EXPECT_EQ(custom->spawned, 1);
  // It leaves the list through its link when it goes.
  world.GetEntityManager().GetRoot().RemoveEntity(custom);
  EXPECT_EQ(spawner->spawnedEntities.GetCount(), 0);
}

TEST_F(ItemSpawnerPlaces, TheObjectTriggersJoinTheObjectsLifeTriggers) {
  TERef script;
  script.Adopt(new TKZScript);
  script.As<TKZScript>()->id = 81;
  map.GetScripts().Add(script.Get());
  TERef link;
  link.Adopt(new TKZScriptTriggerLink);
  link.As<TKZScriptTriggerLink>()->scriptId = 81;
  // The link must be in place before the entry is spawned, as the triggers are handed to the
  // object's life tracker during the spawn.
  spawner->objectTriggers.onKill.links.Add(link.Get());
  // An object with a life of its own.
  TDamageOR damageKind;
  damageKind.model = &model;
  damageKind.SetId(6103);
  ASSERT_EQ(library.library->AddResource(&damageKind, "BARREL"), S_OK);
  // Entry 1 stays an object entry and only its id changes, so the resource found under 6103
  // decides that the object has a life.
  static_cast<TSetMemberRecord*>(set->items.GetItem(1))->id = 6103;
  TLocalEntity* object = SpawnEntry(1);
  ASSERT_NE(object, nullptr);
  TLifeTrackerE* life = object->GetLifeTracker();
  ASSERT_NE(life, nullptr);
  ASSERT_EQ(life->scriptControl.onKill.links.GetCount(), 1);
  EXPECT_EQ(static_cast<TKZScriptTriggerLink*>(life->scriptControl.onKill.links.GetItem(0))->scriptId, 81);
  // Cleaned up here and not in TearDown, because damageKind is local to this test: the object must
  // be unbound and the resource out of the library before it goes out of scope.
  TERef keep(object);
  world.GetEntityManager().GetRoot().RemoveEntity(object);
  static_cast<TCustomOE*>(object)->UnbindResource();
  library.library->RemoveResource(&damageKind);
}

TEST_F(ItemSpawnerPlaces, WithoutAnOpenNodeNothingComesUnlessSpawningWithoutANodeIsAllowed) {
  BlockAll();
  testsupport::DebugCapture capture;
  EXPECT_EQ(SpawnEntry(0), nullptr);
  EXPECT_FALSE(capture.Contains(kDebugError, "ItemObjectSpawner")) << "no log line";
  EXPECT_EQ(spawner->usedEntries.at(0), 1) << "the entry counts as used";
  spawner->allowSpawnWithoutNode = 1;
  spawner->itemSpawnAltitude = 0.0f;
  // The same entry spawns again although it already counts as used; SpawnEntry leaves the choice
  // of entry to its caller.
  TLocalEntity* made = SpawnEntry(0);
  ASSERT_NE(made, nullptr) << "placed at the last point computed";
  EXPECT_FALSE(made->motionCurve) << "altitude 0: no flight";
}

TEST_F(ItemSpawnerPlaces, AnEntryThatCreatesNothingLogsItsLine) {
  // No resource has the id 6999, while the entry keeps its name, which is how "Loot" gets into the
  // message.
  static_cast<TSetMemberRecord*>(set->items.GetItem(0))->id = 6999;
  testsupport::DebugCapture capture;
  EXPECT_EQ(SpawnEntry(0), nullptr);
  EXPECT_TRUE(capture.Contains(kDebugError,
                               "An ItemObjectSpawner could not spawn a \"Loot\" because the character resource seems "
                               "invalid (no model?)\"DROPS\"."));
}

}  // namespace
