// The scene's ground model for the main thread's readers: locking it through
// the world's node manager, the ground ray, the node ray query's filter
// reference, the terrain field's sphere test, and the image octree's ray and
// sphere queries by kind and mask.
#include <gtest/gtest.h>

#include <cmath>

#include "kz/Core/KZCore.h"
#include "kz/Entity/KZCamera.h"
#include "kz/Entity/KZImageQueries.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "kz/World/tests/BoxImage.h"

namespace {

// Makes the core's SetWorld public, so a test can attach and detach a world without starting a
// whole core.
class GroundCore : public TKZCore {
 public:
  using TKZCore::SetWorld;
};

// Starts with a world the core doesn't know yet, so tests can check the refusals before calling
// MakeReady.
class GroundModel : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.Adopt(new TKZWorld);
    ASSERT_EQ(0, scene_.Initialize(nullptr));
    scene_.SetCore(&core_);
  }
  // The world is declared after the core and destroyed before it, so the core must let go of its
  // pointer first.
  void TearDown() override { core_.SetWorld(nullptr); }
  TKZWorld& World() { return *world_.As<TKZWorld>(); }
  TKZNodeManager& Nodes() { return World().GetNodeManagerObject(); }
  // Brings the node manager to the state in which the ground model can be locked. A terrain of 100
  // m with 200 nodes a side makes a node half a metre wide. The built flag comes last, because
  // locking is refused until it is set.
  void MakeReady() {
    core_.SetWorld(world_.Get());
    TKZTerrainCreateRecord size;
    size.width = size.depth = 100;
    ASSERT_EQ(0, terrain_.Create(size));
    World().GetTerrainObject().Bind(&terrain_);
    Nodes().SetTerrain(&World().GetTerrainObject());
    Nodes().SetNodeSize(200, 200);
    Nodes().Init(25, 25);
    Nodes().UpdateAllTerrainLinks();
    Nodes().SetFieldsBuilt(true);
  }
  // Raises the samples of a square of metres (both ends included).
  void Raise(int32_t x0, int32_t z0, int32_t x1, int32_t z1, float height) {
    for (int32_t z = z0; z <= z1; ++z)
      for (int32_t x = x0; x <= x1; ++x) terrain_.SetSample(x, z, height, true);
    // The samples were written straight into the terrain data, so the world's terrain object is
    // bound to it again.
    World().GetTerrainObject().Bind(&terrain_);
  }

  GroundCore core_;
  TKZTerrainData terrain_;
  TERef world_;
  TKZScene scene_;
};

TEST_F(GroundModel, LockedOnlyWhenTheNodeManagerIsReadyAndNested) {
  TKZGroundRecord record;
  EXPECT_EQ(-1, scene_.LockGroundModel(&record)) << "no world";
  core_.SetWorld(world_.Get());
  // Having a world isn't enough: the lock still fails, and the record stays empty, so a caller
  // can't reach half-built nodes through it.
  EXPECT_EQ(-1, scene_.LockGroundModel(&record)) << "fields not built";
  EXPECT_EQ(nullptr, record.nodes);
  MakeReady();
  ASSERT_EQ(0, scene_.LockGroundModel(&record));
  EXPECT_EQ(&Nodes(), record.nodes);
  TKZGroundRecord second;
  ASSERT_EQ(0, scene_.LockGroundModel(&second));
  // Readers share the lock and are counted, so nested locking doesn't block, but it takes one
  // unlock per successful lock.
  EXPECT_EQ(2, Nodes().GetLock().GetReaderCount());
  scene_.UnlockGroundModel(&second);
  scene_.UnlockGroundModel(&record);
  // The first unlock emptied the record, which makes this repeat harmless; the reader count ends
  // at 0 and not below.
  scene_.UnlockGroundModel(&record);  // an empty record: nothing
  EXPECT_EQ(nullptr, record.nodes);
  EXPECT_EQ(0, Nodes().GetLock().GetReaderCount());
}

TEST_F(GroundModel, GroundRayMeetsRaisedNodesAndReleasesTheLock) {
  TKZNodeRayQuery query;
  float distance = -1.0f;
  query.origin = {10.1f, 10.0f, 10.1f};
  query.direction = {0.0f, -1.0f, 0.0f};
  query.maxLength = 20.0f;
  EXPECT_FALSE(scene_.GroundRayTest(query, &distance)) << "no ground model";
  MakeReady();
  ASSERT_TRUE(scene_.GroundRayTest(query, &distance));
  EXPECT_FLOAT_EQ(10.0f, distance);
  // Raises the nine samples around the ray's foot at (10.1, 10.1) to 4 m, so the hit from a height
  // of 10 comes at about 6 m.
  Raise(9, 9, 11, 11, 4.0f);
  ASSERT_TRUE(scene_.GroundRayTest(query, &distance));
  EXPECT_NEAR(6.0f, distance, 0.002f);
  // The ground is still 6 m away, beyond the new limit of 5, so the ray misses. The reader count
  // checked next shows that misses release the lock as hits do.
  query.maxLength = 5.0f;
  EXPECT_FALSE(scene_.GroundRayTest(query, &distance));
  EXPECT_EQ(0, Nodes().GetLock().GetReaderCount());
}

TEST(NodeRayQuery, HoldsItsFilterCountedUntilReleased) {
  TERef filter;
  // Adopting takes over the object's first reference, so the count is 1 here, 2 while the query
  // holds the filter and 1 again after its release.
  filter.Adopt(new TEObject);
  TKZNodeRayQuery query;
  EXPECT_EQ(-1, ReleaseNodeRayQuery(&query));
  InitNodeRayQuery(&query, {1.0f, 2.0f, 3.0f}, {0.0f, -1.0f, 0.0f}, 7.0f, filter.Get());
  EXPECT_EQ(2, filter->GetRefCount());
  EXPECT_EQ(7.0f, query.maxLength);
  EXPECT_EQ(0, ReleaseNodeRayQuery(&query));
  EXPECT_EQ(1, filter->GetRefCount());
  EXPECT_EQ(nullptr, query.filter);
  // Releasing cleared the filter pointer, so a second release reports -1 and can't drop the
  // reference that belongs to the test.
  EXPECT_EQ(-1, ReleaseNodeRayQuery(&query));
  EXPECT_EQ(-1, ReleaseNodeRayQuery(nullptr));
}

TEST_F(GroundModel, TheTerrainSphereTestMeetsTheGroundNearTheCentre) {
  MakeReady();
  Raise(4, 4, 6, 6, 3.0f);  // node (10, 10) at (5.25, 5.25) 3 m up
  struct Case {
    TEVector3 centre;
    float radius;
    bool hit;
  } cases[] = {
      {{2.0f, 1.0f, 2.0f}, 1.1f, true},      // flat ground at 0
      {{2.0f, 1.0f, 2.0f}, 0.9f, false},
      {{2.0f, -5.0f, 2.0f}, 0.1f, true},     // below the ground
      {{5.25f, 3.5f, 5.25f}, 0.6f, true},    // over the raised square
      {{5.25f, 4.0f, 8.5f}, 1.0f, false},    // beside it, high above the flat ground
      {{-5.0f, 0.5f, -5.0f}, 1.0f, false},   // off the map
      {{2.0f, 1.0f, 2.0f}, -1.0f, false},
  };
  // The ground counts as solid, so a tiny sphere 5 m below it hits. Over the raised square the gap
  // is 3.5 - 3 = 0.5 m, within the radius of 0.6. Off the map, or with a negative radius, there is
  // no hit.
  for (const Case& c : cases)
    EXPECT_EQ(c.hit, Nodes().SphereHitsTerrain(c.centre, c.radius)) << c.centre.x << "," << c.centre.y;
}

// --- Image octree queries -----------------------------------------------------------

using BoxImage = worldtest::BoxImage<>;

TEST(ImageQueries, RayAndSphereByKindAndMask) {
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(nullptr));
  TERef wall;
  wall.Adopt(new BoxImage({0.0f, 0.0f, 10.0f}, {20.0f, 5.0f, 11.0f}));
  scene.GetImageManager().AddImage(wall.As<BoxImage>());
  TKZIOctree& octree = scene.GetImageManager().GetOctree();
  const TEVector3 origin = {5.0f, 1.0f, 2.0f}, ahead = {0.0f, 0.0f, 1.0f};
  // The box's near face is at z = 10 and the ray starts at z = 2, hence 8 m. The last two
  // arguments select kind and mask; a mismatch in either gives infinity, the same as a plain miss.
  EXPECT_FLOAT_EQ(8.0f, ImageOctreeRayDistance(octree, origin, ahead, 50.0f, 2, 1));
  EXPECT_TRUE(std::isinf(ImageOctreeRayDistance(octree, origin, ahead, 50.0f, 1, 1))) << "another kind";
  EXPECT_TRUE(std::isinf(ImageOctreeRayDistance(octree, origin, ahead, 50.0f, 2, 2))) << "another mask";
  EXPECT_TRUE(std::isinf(ImageOctreeRayDistance(octree, origin, {0.0f, 0.0f, -1.0f}, 50.0f, 2, 1)));

  // The sphere's centre is 0.5 m in front of the box, so a radius of 0.6 reaches it and 0.4
  // doesn't.
  EXPECT_TRUE(ImageOctreeSphereHit(octree, {{5.0f, 1.0f, 9.5f}, 0.6f}, 1));
  EXPECT_FALSE(ImageOctreeSphereHit(octree, {{5.0f, 1.0f, 9.5f}, 0.4f}, 1));
  EXPECT_FALSE(ImageOctreeSphereHit(octree, {{5.0f, 1.0f, 9.5f}, 0.6f}, 2));
  // The wall's reference is declared after the scene and goes first, so the image is taken out of
  // the manager while both still exist.
  scene.GetImageManager().RemoveImage(wall.As<BoxImage>());
}

}  // namespace

namespace {

TEST_F(GroundModel, DeactivatingTheSceneUnbindsItsCamera) {
  MakeReady();
  TERef cameraRef;
  cameraRef.Adopt(new TKZCamera);
  auto* camera = cameraRef.As<TKZCamera>();
  // Declared after the camera and so destroyed before it. If deactivating left the camera bound,
  // it would keep a pointer to a scene that is gone.
  TKZScene scene;
  TKZSceneSettings settings;
  settings.camera = camera;
  ASSERT_EQ(0, scene.Initialize(&settings));
  scene.SetCore(&core_);
  // Binding records both the world, returned as the camera's owner, and the scene; deactivating
  // has to clear the two together.
  ASSERT_EQ(0, camera->Bind(world_.Get(), &scene));
  scene.stateFlags |= TKZScene::kStateActive;  // as an activation leaves it
  EXPECT_EQ(world_.Get(), camera->GetOwner());
  EXPECT_EQ(0, scene.Deactivate());
  EXPECT_EQ(nullptr, camera->GetOwner());
  EXPECT_EQ(nullptr, camera->GetScene());
}

}  // namespace
