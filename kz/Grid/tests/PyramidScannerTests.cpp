// The pyramid volume scanner over a world's entity octree and the entity
// exclusion test with the world's query filter.
#include <gtest/gtest.h>

#include <vector>

#include "base/Object/EObjectList.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZPyramidScanner.h"
#include "kz/World/KZWorld.h"

namespace {

// Places small entities in a world's octree and checks which of them a scan through a camera
// frustum returns, then tests the entity exclusion rules without a world. The fixture builds
// world, octree grid and frustum before each test, and Place adds entities that the fixture keeps
// alive until TearDown takes them out of the octree. A scanner needs a successful Setup with
// frustum and world before Scan can fill a list.
class PyramidScanner : public ::testing::Test {
 protected:
  void SetUp() override {
    // The world comes first because Octree() reaches the octree through it. Adopt takes over the
    // reference that new hands out.
    world_.Adopt(new TKZWorld);
    Octree().SetupGrid(64, 4, {0, -64, 0}, {256, 64, 256});
    // Looking down -z from (100, 5, 150), 100 m deep.
    TREFrustumCameraValues camera = {{100, 5, 150}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, 1.0f, 1.0f, 0.5f, 100.0f};
    ViewFrustumFromCamera(camera, &frustum);
  }
  void TearDown() override {
    // Entities leave the octree while keep_ still holds them; afterwards keep_ is destroyed before
    // world_, and the octree must not be left with dead entities.
    for (TERef& ref : keep_) Octree().RemoveEntity(static_cast<TKZLocalEntity*>(ref.Get()));
  }
  TKZWorld& World() { return *world_.As<TKZWorld>(); }
  TKZEOctree& Octree() { return World().GetEntityManager().GetEntityOctree(); }
  TKZLocalEntity* Place(float x, float z) {
    auto* entity = new TKZLocalEntity;
    keep_.emplace_back(entity);
    // Drops the creator's reference after keep_ has taken its own, so keep_ holds the only one.
    // The reference count check in the scan test relies on this.
    entity->Release();
    // Bounds and position are set before the insertion so that the octree receives the entity
    // where it stands.
    entity->boundingSphere = {{x, 5.0f, z}, 1.0f};
    entity->worldTransform.position = entity->boundingSphere.centre;
    Octree().InsertEntity(entity);
    return entity;
  }

  TERef world_;
  std::vector<TERef> keep_;
  TREViewFrustum frustum;
};

TEST_F(PyramidScanner, SetupNeedsAWorldAndAVolume) {
  TKZPyramidVolumeScanner scanner;
  int owner = 0;
  EXPECT_EQ(-1, scanner.Setup(nullptr, &World(), &owner));
  EXPECT_EQ(-1, scanner.Setup(&frustum, nullptr, &owner));
  // A refused Setup stores no world, which is why the Scan below fails too.
  EXPECT_EQ(nullptr, scanner.world);
  TEObjectList list;
  EXPECT_EQ(-1, scanner.Scan(&list)) << "no world";
  ASSERT_EQ(0, scanner.Setup(&frustum, &World(), &owner));
  EXPECT_EQ(&owner, scanner.owner);
  EXPECT_EQ(-1, scanner.Scan(nullptr));
}

TEST_F(PyramidScanner, AnEmptyRegionScansToAnEmptyListAndOnlyEntitiesInsideAreKept) {
  TKZPyramidVolumeScanner scanner;
  ASSERT_EQ(0, scanner.Setup(&frustum, &World(), nullptr));
  TEObjectList list;
  // Any object will do here; it only has to be gone after a scan that finds nothing.
  list.Add(&World());  // emptied by the scan
  EXPECT_EQ(0, scanner.Scan(&list));
  EXPECT_EQ(0, list.GetCount());
  TKZLocalEntity* ahead = Place(100, 120);
  Place(100, 170);  // behind the eye, inside the volume's bounding sphere
  TKZLocalEntity* ahead2 = Place(101, 100);
  Place(200, 30);  // far off
  EXPECT_EQ(0, scanner.Scan(&list));
  // Depths ahead of the eye are 150 - 120 = 30 and 150 - 100 = 50, within the 100 m. The far one
  // is 120 m deep and 100 m to the side. The order of the hits is left open.
  ASSERT_EQ(2, list.GetCount());
  EXPECT_TRUE((list.GetItem(0) == ahead && list.GetItem(1) == ahead2) ||
              (list.GetItem(0) == ahead2 && list.GetItem(1) == ahead));
  EXPECT_EQ(2, ahead->GetRefCount()) << "the test's and the list's references";
}

struct RejectAll : TKZPyramidVolumeScanner {
  bool Accept(TKZLocalEntity*) override { return false; }
};

// The entity stands where the previous test's scan found one, so the empty list is due to Accept
// alone.
TEST_F(PyramidScanner, AcceptDecides) {
  Place(100, 120);
  RejectAll scanner;
  ASSERT_EQ(0, scanner.Setup(&frustum, &World(), nullptr));
  TEObjectList list;
  EXPECT_EQ(0, scanner.Scan(&list));
  EXPECT_EQ(0, list.GetCount());
  EXPECT_FALSE(TKZPyramidVolumeScanner().Accept(nullptr));
}

TEST(EntityExclusion, ExcludedByEntityListClassOrFlagAndTheWorldFilter) {
  TERef holdA, holdB;
  auto* a = new TKZLocalEntity;
  holdA.Adopt(a);
  auto* b = new TKZLocalEntity;
  holdB.Adopt(b);
  TKZEntityExclusion settings;
  // A null entity counts as excluded, so callers need no check of their own.
  EXPECT_TRUE(IsEntityExcluded(settings, nullptr));
  EXPECT_FALSE(IsEntityExcluded(settings, a));
  // Excluded twice, as the entity and by its class: simply excluded.
  settings.excludedEntity = a;
  settings.classIds[0] = TKZLocalEntity::kClassId;
  settings.classIdCount = 1;
  EXPECT_TRUE(IsEntityExcluded(settings, a));
  // b is not the excluded entity, so only the class id can be the reason.
  EXPECT_TRUE(IsEntityExcluded(settings, b)) << "by class";
  settings.classIds[0] = 0x1234;
  EXPECT_FALSE(IsEntityExcluded(settings, b));
  TEObjectList list;
  list.Add(b);
  settings.excludedEntities = &list;
  EXPECT_TRUE(IsEntityExcluded(settings, b));
  settings.excludedEntities = nullptr;
  // Base classes count; a count above 16 reads 16.
  settings.classIds[15] = TKZEntity::kClassId;
  // Slot 15 is the last one read: a count of 1000 still reaches it, while 15 stops just before it.
  // The id there is that of the base class TKZEntity.
  settings.classIdCount = 1000;
  EXPECT_TRUE(IsEntityExcluded(settings, b));
  settings.classIdCount = 15;
  EXPECT_FALSE(IsEntityExcluded(settings, b));
  settings.skipFlagged = 1;
  b->flags |= 0x1;
  EXPECT_TRUE(IsEntityExcluded(settings, b));
  b->flags &= ~0x1u;
  // The world filter: the target always, then the exclusion, then the extra test.
  EXPECT_TRUE(WorldQueryAcceptsEntity(settings, a, a));
  // a is still settings.excludedEntity, yet it was accepted as the target just before: the target
  // is decided first.
  EXPECT_FALSE(WorldQueryAcceptsEntity(settings, nullptr, a));
  EXPECT_TRUE(WorldQueryAcceptsEntity(settings, nullptr, b));
  // Returning true rejects the entity. With b as the user pointer the test turns away b, except
  // when b is the target.
  settings.extraTest = [](TKZEntity* entity, void* user) { return entity == user; };
  settings.extraUser = b;
  EXPECT_FALSE(WorldQueryAcceptsEntity(settings, nullptr, b));
  EXPECT_TRUE(WorldQueryAcceptsEntity(settings, b, b));
}

}  // namespace
