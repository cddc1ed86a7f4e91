// The placed-object base in a world: snapping to the ground with a height
// offset (terrain, moving deck, block node), the significance override,
// leaving the spawner, the debug lines, the stored form of the placement's
// fields and the image's fade with camera distance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Text/EStrings.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "game/Objects/ObjectBase.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace worldtest;
using testsupport::ArchiveChunk;

namespace {

// Counts the objects it is told of.
class CountingSpawner : public TSpawnedEntityOwner {
 public:
  // Keeps plain pointers for counting and comparing, and takes no ownership of the objects.
  int32_t RemoveSpawnedEntity(TKZEntity* entity) override {
    removed.push_back(entity);
    return 0;
  }
  std::vector<TKZEntity*> removed;
};

class ObjectBaseTest : public WorldFixture {
 protected:
  // The entity and component classes are registered and the terrain is filled before the world
  // starts.
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    map.GetTerrainData().Fill(3, 0);
    Start();
  }
  // Places the object at a height of 10 so that a snap shows as a change in y. The layer is set
  // after adding, so the object is on terrain whatever adding did to it. The caller's reference
  // must stay alive while the returned pointer is used.
  TObjectE* AddObject(TERef& ref, float x, float z) {
    ref = Adopted(new TObjectE);
    auto* object = static_cast<TObjectE*>(ref.Get());
    TKZTransform at;
    at.position = {x, 10.0f, z};
    at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    object->SetWorldTransform(at, true);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(object), 0);
    object->nodeLayer = TObjectE::kTerrainLayer;
    return object;
  }
  // Reads the expected height from the running world, so the tests do not depend on a fixed
  // terrain height.
  float Ground(float x, float z) { return world.GetTerrainObject().GetData()->GetHeight(x, z); }
};

TEST_F(ObjectBaseTest, TheOffsetCountsOnceOnTerrainAndOnAMovingDeck) {
  TERef ref;
  TObjectE* object = AddObject(ref, 20.0f, 20.0f);
  // Writing the field directly does not snap the object; the explicit call below does.
  object->heightOffset = 2.0f;
  ASSERT_EQ(object->AdjustToTerrain(), 0);
  EXPECT_FLOAT_EQ(object->GetWorldTransform().position.y, Ground(20.0f, 20.0f) + 2.0f);
  EXPECT_FLOAT_EQ(object->GetWorldTransform().position.x, 20.0f) << "x and z stay";

  // A level deck at 6 m whose nodes lie at 0 in its own frame.
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  plane->layerId = 200;
  // Fills an 8 by 8 patch of nodes, 256 to 263 on both axes, which contains node (260, 260) where
  // the object is put.
  for (int32_t z = 256; z < 264; ++z)
    for (int32_t x = 256; x < 264; ++x) plane->SetNodeHeight(x, z, 0.0f);
  plane->SetPlacement({10.0f, 6.0f, 10.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(plane), 0);
  object->nodeLayer = 200;
  object->nodeX = 260;
  object->nodeZ = 260;
  ASSERT_EQ(object->AdjustToTerrain(), 0);
  EXPECT_FLOAT_EQ(object->GetWorldTransform().position.y, 6.0f + 2.0f) << "deck height + 2.0, not + 4.0";
  // The plane is taken out of the world before its local reference is released.
  world.GetDynamicWalkPlanes().RemovePlane(plane);

  // A block layer whose node has no position: nothing moves.
  object->nodeLayer = 3;
  // The height is compared with that before the call, since a failed adjustment must leave the
  // object where it was.
  const float before = object->GetWorldTransform().position.y;
  EXPECT_LT(object->AdjustToTerrain(), 0);
  EXPECT_EQ(object->GetWorldTransform().position.y, before);
}

TEST_F(ObjectBaseTest, SettingTheOffsetSnapsEvenWithAdjustingOff) {
  TERef ref;
  TObjectE* object = AddObject(ref, 30.0f, 30.0f);
  ASSERT_TRUE(SetObjectProperty(object, "Adjust To Terrain", 0));
  EXPECT_EQ(object->adjustToTerrain, 0);
  EXPECT_FLOAT_EQ(object->GetWorldTransform().position.y, 10.0f) << "turning it off or on moves nothing";
  // Setting this property moves the object itself, even though adjusting was just turned off; the
  // switch governs only the snap message.
  ASSERT_TRUE(SetObjectProperty(object, "Height Offset (m)", PropertyWordFromFloat(0.5f)));
  const float ground = Ground(30.0f, 30.0f);
  // The ground is well above zero, so ground + 0.5 cannot be confused with the bare offset.
  EXPECT_GT(ground, 2.5f);
  EXPECT_FLOAT_EQ(object->GetWorldTransform().position.y, ground + 0.5f);

  // The snap request follows the switch.
  object->heightOffset = 1.0f;
  TENotifyMessage snap;
  snap.code = TObjectE::kMessageSnapToGround;
  object->Notify(&snap);
  EXPECT_FLOAT_EQ(object->GetWorldTransform().position.y, ground + 0.5f) << "off: no snap";
  object->adjustToTerrain = 1;
  object->Notify(&snap);
  EXPECT_FLOAT_EQ(object->GetWorldTransform().position.y, ground + 1.0f);
}

TEST_F(ObjectBaseTest, AKilledSpawnedObjectLeavesItsSpawnerOnce) {
  TERef ref;
  TObjectE* object = AddObject(ref, 20.0f, 20.0f);
  CountingSpawner spawner;
  object->spawner = &spawner;
  object->spawned = 1;
  TENotifyMessage killed;
  killed.code = TObjectE::kMessageKilled;
  // The killed message tells the spawner and then clears the link. That is why the deactivation
  // below finds no one to tell and the count stays at 1.
  object->Notify(&killed);
  ASSERT_EQ(spawner.removed.size(), 1u);
  EXPECT_EQ(spawner.removed[0], object);
  EXPECT_EQ(object->spawner, nullptr);
  object->Deactivate();
  EXPECT_EQ(spawner.removed.size(), 1u) << "not again on deactivation";

  // Deactivated while linked: told, and the link stays.
  TERef other;
  TObjectE* second = AddObject(other, 24.0f, 20.0f);
  second->spawner = &spawner;
  second->Deactivate();
  EXPECT_EQ(spawner.removed.size(), 2u);
  EXPECT_EQ(second->spawner, &spawner);
  // Deactivation left the link in place and the spawner is local to this test, while the world
  // runs on until TearDown, so the link is cleared by hand.
  second->spawner = nullptr;
}

TEST_F(ObjectBaseTest, DebugLinesNameTheOffsetAndTheResourcePack) {
  TERef ref;
  TObjectE* object = AddObject(ref, 20.0f, 20.0f);
  object->heightOffset = 1.25f;
  TEStringList lines;
  object->DescribeDetails(&lines);
  std::vector<std::string> text;
  for (int32_t i = 0; i < lines.GetCount(); ++i) text.emplace_back(lines.GetItem(i)->CStr());
  ASSERT_GE(text.size(), 3u);
  // Counted from the end, so any lines that come earlier in the description do not matter.
  EXPECT_EQ(text[text.size() - 3], "Height Offset: 1.25");
  EXPECT_EQ(text[text.size() - 2], "ResourceID: -1");
  EXPECT_EQ(text.back(), "Resource Pack: Not Found");
  object->adjustToTerrain = 0;
  TEStringList off;
  object->DescribeDetails(&off);
  EXPECT_STREQ(off.GetItem(off.GetCount() - 3)->CStr(), "Height Offset: disabled");
}

TEST(ObjectBase, SignificanceOverrideWinsUnlessInsignificant) {
  TObjectE object;
  // Starts at -1 so that the 0 below must have been written by the call.
  int32_t level = -1;
  object.GetSignificance(&level);
  EXPECT_EQ(level, 0);
  object.significanceOverride = 4;
  object.GetSignificance(&level);
  EXPECT_EQ(level, 4);
}

TEST(ObjectBase, PlacementFieldsStoredForm) {
  TObjectE fresh;
  TLocalEntity plain;
  EXPECT_EQ(testsupport::WriteArchive(fresh), testsupport::WriteArchive(plain)) << "defaults are not stored";
  TObjectE read;
  // Ids 28, 29 and 3000 hold the adjust switch, the height offset and the significance override.
  const auto fixture = ArchiveChunk().Byte(28, 0).Float(29, 0.5f).Int(3000, 3).Bytes();
  ASSERT_TRUE(testsupport::ReadArchive(read, fixture));
  EXPECT_EQ(read.adjustToTerrain, 0);
  EXPECT_EQ(read.heightOffset, 0.5f);
  EXPECT_EQ(read.significanceOverride, 3);
  // Compares only the entries from 28 to 3000, leaving out whatever else the object stores outside
  // that range.
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(read), 28, 3000),
            testsupport::ArchiveEntries(fixture));

  TObjectR resource;
  resource.visibleArea.radius = 2.0f;
  TObjectR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(resource)));
  EXPECT_EQ(back.visibleArea.radius, 2.0f);
  uintptr_t word = 0;
  // The property word of a nested object is a pointer to the member itself and not to a copy, so
  // edits through it change the resource.
  ASSERT_TRUE(GetObjectProperty(&back, "Visible Area", &word));
  EXPECT_EQ(reinterpret_cast<TEObject*>(word), &back.visibleArea);
}

TEST(ObjectBase, PosesDifferInAnyOfSevenNumbers) {
  TObjectPose a;
  TObjectPose b;
  EXPECT_FALSE(TransformsDiffer(a, b));
  // Only w changes. The poses are compared number by number, not by the orientation they stand
  // for.
  b.rotation.w = -1.0f;
  EXPECT_TRUE(TransformsDiffer(a, b));
  b = a;
  b.position.z = 1e-7f;
  EXPECT_TRUE(TransformsDiffer(a, b)) << "no tolerance";
  TObjectPosePair pair;
  SetPosePair(b, &pair);
  EXPECT_FALSE(TransformsDiffer(pair.from, b));
  EXPECT_FALSE(TransformsDiffer(pair.to, b));
}

TEST(ObjectBase, DistanceFadeRunsFromSeventyPercentOfTheSquaredRange) {
  TObjectI image;
  // The fade starts at 0.7 x 100 x 100 = 7000. At 80 the square is 6400, still fully visible. At
  // 92 it is 8464, giving (10000 - 8464) / 3000 = 0.51. At 100 it reaches 0 and stays there
  // beyond.
  image.viewDistance = 100.0f;
  image.boundingSphere = {{0.0f, 0.0f, 0.0f}, 1.0f};
  EXPECT_EQ(image.GetDistanceFade({0.0f, 0.0f, 0.0f}), 1.0f);
  EXPECT_EQ(image.GetDistanceFade({80.0f, 0.0f, 0.0f}), 1.0f);
  EXPECT_NEAR(image.GetDistanceFade({0.0f, 0.0f, 92.0f}), 0.5f, 0.02f);
  EXPECT_EQ(image.GetDistanceFade({0.0f, 100.0f, 0.0f}), 0.0f);
  EXPECT_EQ(image.GetDistanceFade({0.0f, 300.0f, 0.0f}), 0.0f);
}

TEST(ObjectBase, VisibleAreaGrowsTheImageBounds) {
  TObjectR resource;
  TObjectI image;
  image.resource = &resource;
  image.transform.position = {10.0f, 0.0f, 0.0f};
  TRESphere sphere = {{10.0f, 0.0f, 0.0f}, 1.0f};
  image.AddVisibleArea(&sphere);
  EXPECT_EQ(sphere.radius, 1.0f) << "no area: unchanged";
  // The centre is relative to the image: 10 + 4 = 14, so the area spans 13..15. Joined with the
  // image's own 9..11 that gives 9..15, a radius of 3 around 12.
  resource.visibleArea.centre = {4.0f, 0.0f, 0.0f};
  resource.visibleArea.radius = 1.0f;
  image.AddVisibleArea(&sphere);
  EXPECT_NEAR(sphere.radius, 3.0f, 1e-4f) << "encloses 9..15 on x";
  EXPECT_NEAR(sphere.centre.x, 12.0f, 1e-4f);
  image.resource = nullptr;
}

}  // namespace
