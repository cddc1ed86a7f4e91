// Item spawners over a fixture world: their stored form, the single draw of
// mode 2, leaving the list once, the items' way back through the services
// and the missing set.
#include <gtest/gtest.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemSpawners.h"
#include "game/Objects/Objects.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

using testsupport::ArchiveChunk;

TEST(ItemSpawnerStoredForm, FieldsAndAbsentDefaults) {
  RegisterObjectClasses();
  RegisterItemClassTable();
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

  TItemSpawnerOE empty;
  ASSERT_TRUE(testsupport::ReadArchive(empty, ArchiveChunk().Bytes()));
  EXPECT_EQ(empty.itemSpawnAltitude, 0.5f);
  EXPECT_EQ(empty.allowSpawnWithoutNode, 0);
  EXPECT_EQ(empty.spawnMode, 2);
  EXPECT_EQ(empty.remaining, -1);
  EXPECT_EQ(empty.enabled, 0);
  for (size_t cut = 0; cut < fixture.size(); ++cut) {
    TItemSpawnerOE damaged;
    testsupport::ReadArchive(damaged, fixture.data(), cut);
  }
}

class ItemSpawnerTest : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    RegisterItemClassTable();
    madeSlot = GetRandomSlotIndex() < 0 && AllocRandomSlot();
    SeedRandom(11);
    setRef.Adopt(new TItemObjectSet);
    set = setRef.As<TItemObjectSet>();
    world.GetEntityManager().GetRoot().AddEntity(set);
  }
  void TearDown() override {
    world.GetEntityManager().GetRoot().RemoveEntity(set);
    ObjectWorldFixture::TearDown();
    if (madeSlot) FreeRandomSlot();
  }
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
  RecordingItemSpawner spawner;
  spawner.items.SetTarget(set);
  spawner.spawnMode = TSpawnerIF::kModeRandom;
  for (int32_t i = 0; i < 40; ++i) spawner.Spawn(0);
  ASSERT_EQ(spawner.indices.size(), 40u);
  bool repeated = false;
  for (size_t i = 1; i < spawner.indices.size(); ++i) repeated |= spawner.indices[i] == spawner.indices[i - 1];
  EXPECT_TRUE(repeated) << "used flags are not read in mode 2";
  spawner.indices.clear();
  spawner.spawnMode = TSpawnerIF::kModeInOrder;
  spawner.usedEntries.assign(2, 0);
  for (int32_t i = 0; i < 3; ++i) spawner.Spawn(0);
  EXPECT_EQ(spawner.indices, (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(ItemSpawnerTest, EntityLeavesOnceAndItemsComeBackThroughTheServices) {
  TItemSpawnerOE* spawner = AddSpawner(1);
  TERef itemRef;
  itemRef.Adopt(new TItemE);
  auto* item = itemRef.As<TItemE>();
  spawner->spawnedEntities.Add(item);
  item->spawner = spawner;
  EXPECT_GE(spawner->RemoveSpawnedEntity(item), 0);
  EXPECT_EQ(spawner->RemoveSpawnedEntity(item), -1) << "a second departure";
  EXPECT_EQ(spawner->spawnedEntities.GetCount(), 0);
  // The item's own departure reaches the spawner through the installed entry.
  spawner->spawnedEntities.Add(item);
  item->LeaveSpawner();
  EXPECT_EQ(spawner->spawnedEntities.GetCount(), 0);
  // A deactivated spawner lets its items go: they no longer call it.
  spawner->spawnedEntities.Add(item);
  item->spawner = spawner;
  world.GetEntityManager().GetRoot().RemoveEntity(spawner);
  EXPECT_EQ(item->spawner, nullptr);
  EXPECT_EQ(spawner->spawnedEntities.GetCount(), 0);
}

TEST_F(ItemSpawnerTest, MissingSetIsLoggedAndDisables) {
  testsupport::DebugCapture capture;
  TItemSpawnerOE* spawner = AddSpawner(1);
  spawner->items.SetTarget(nullptr);
  spawner->SetEnabled(true);
  spawner->Update(0, 0);
  EXPECT_TRUE(capture.Contains(kDebugWarning, "ItemSpawner could not find its ItemSet."));
  EXPECT_EQ(spawner->enabled, 0);
  EXPECT_EQ(spawner->nextSpawnTime, 0) << "disabling clears the timer";
}

}  // namespace
