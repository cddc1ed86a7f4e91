// The collision step of the cameras on a small fixture world: free
// distances over the three rays, the ground margin, easing back out, the
// nearest goal, the work per frame and the degenerate goal.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Camera/tests/CameraFixture.h"

namespace {

using cameratest::CameraWorld;
using cameratest::Dist;

class CameraCollision : public CameraWorld {
 protected:
  void SetUp() override {
    CameraWorld::SetUp();
    camera_.Adopt(new TCamera);
    ASSERT_EQ(0, Camera().Bind(world_.Get(), &scene_));
    Camera().SetPose({50.0f, 2.0f, 44.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
  }
  TCamera& Camera() { return *camera_.As<TCamera>(); }
  TERef camera_;
};

TEST_F(CameraCollision, FreeDistanceOverTheThreeRays) {
  const TEVector3 look = {50.0f, 2.0f, 50.0f};
  // A post 3 m behind the look-at point on a 6 m line.
  auto* post = AddBox({49.8f, 0.0f, 46.5f}, {50.2f, 10.0f, 47.0f});
  EXPECT_FLOAT_EQ(2.8f, Camera().ClearDistance(look, {50.0f, 2.0f, 44.0f}));
  EXPECT_EQ(3, Camera().lastRayTests);
  scene_.GetImageManager().RemoveImage(post);
  images_.clear();
  EXPECT_EQ(-1.0f, Camera().ClearDistance(look, {50.0f, 2.0f, 44.0f}));
  // A wide wall meets all three rays: the farthest hit (a side ray's, a
  // little longer) decides.
  auto* wall = AddBox({40.0f, 0.0f, 46.5f}, {60.0f, 10.0f, 47.0f});
  EXPECT_NEAR(3.0f * std::sqrt(36.25f) / 6.0f - 0.2f, Camera().ClearDistance(look, {50.0f, 2.0f, 44.0f}), 1e-5f);
  scene_.GetImageManager().RemoveImage(wall);
  images_.clear();

  // Only the ray beside the look-at point meets a post: the distance is its
  // hit less the margin.
  const TEVector3 side = Camera().GetSide();
  ASSERT_NEAR(-1.0f, side.x, 1e-6f) << "a camera looking along +z has its side toward -x";
  AddBox({49.0f, 0.0f, 46.5f}, {49.7f, 10.0f, 47.0f});
  const float hit = std::sqrt(3.0f * 3.0f + 0.125f * 0.125f);
  EXPECT_NEAR(hit - 0.2f, Camera().ClearDistance(look, {50.0f, 2.0f, 38.0f}), 1e-4f);
}

TEST_F(CameraCollision, GroundHitsKeepAMarginAndVeryCloseOnesAreIgnored) {
  struct Case {
    float height;   // of the look-at point over flat ground at 0
    float expect;   // free distance straight down
  } cases[] = {
      {0.25f, -1.0f},  // 0.25 - 0.2 is not above 0.1: ignored
      {0.5f, 0.2f},    // 0.3 is kept and becomes the least distance 0.2
      {3.0f, 2.6f},    // 2.8 less the margin again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_NEAR(c.expect, Camera().ClearDistance({20.1f, c.height, 20.1f}, {20.1f, -6.0f, 20.1f}), 1e-5f);
  }
  // Without a ground model only the images block.
  Nodes().SetFieldsBuilt(false);
  EXPECT_EQ(-1.0f, Camera().ClearDistance({20.1f, 3.0f, 20.1f}, {20.1f, -6.0f, 20.1f}));
  EXPECT_EQ(0, Nodes().GetLock().GetReaderCount());
}

TEST_F(CameraCollision, ProbeSearchIsBoundedAndHalvesWithoutAGroundModel) {
  const TEVector3 look = {50.0f, 2.0f, 50.0f};
  const TEVector3 back = {0.0f, 0.0f, -1.0f};
  EXPECT_EQ(6.0f, Camera().FindClearDistance(back, look, 6.0f)) << "clear at once";
  EXPECT_EQ(1, Camera().lastProbes);
  AddBox({40.0f, 0.0f, 43.0f}, {60.0f, 10.0f, 47.0f});  // over the far end
  Camera().lastProbes = 0;
  const float r = Camera().NearPlaneCornerDistance();
  const float d = Camera().FindClearDistance(back, look, 6.0f);
  EXPECT_GT(Camera().lastProbes, 1);
  EXPECT_LE(Camera().lastProbes, TCamera::kMaxProbes);
  EXPECT_NEAR(3.0f - r, d, 0.02f * r + 0.01f) << "the sphere just touches the wall";

  Nodes().SetFieldsBuilt(false);
  Camera().lastProbes = 0;
  EXPECT_EQ(3.0f, Camera().FindClearDistance(back, look, 6.0f));
  EXPECT_EQ(0, Camera().lastProbes);
}

TEST_F(CameraCollision, BlockedPullsInAtOnceAndRecoversSlowly) {
  const TEVector3 look = {50.0f, 2.0f, 50.0f};
  const TEVector3 goal = {50.0f, 2.0f, 44.0f};
  const float dt = 1.0f / 30.0f;
  auto* wall = AddBox({40.0f, 0.0f, 46.5f}, {60.0f, 10.0f, 47.0f});
  TEVector3 q;
  Camera().ResolveCollision(dt, goal, look, &q);
  EXPECT_EQ(TCamera::kCollisionBlocked, Camera().collisionState);
  EXPECT_EQ(1, Camera().collisionSnap) << "pulled in at once";
  EXPECT_LT(Dist(q, look), 2.8f);
  EXPECT_LE(Camera().lastRayTests, 3);
  EXPECT_LE(Camera().lastProbes, TCamera::kMaxProbes);
  Camera().SetPosition(q);

  scene_.GetImageManager().RemoveImage(wall);
  images_.clear();
  float previous = Dist(q, look);
  float grown[3];
  for (float& g : grown) {
    Camera().ResolveCollision(dt, goal, look, &q);
    EXPECT_EQ(TCamera::kCollisionRecovering, Camera().collisionState);
    g = Dist(q, look) - previous;
    previous = Dist(q, look);
    Camera().SetPosition(q);
  }
  // The progress grows by 0.1 per second each frame and is added each frame.
  EXPECT_NEAR(0.1f * dt, grown[0], 1e-4f);
  EXPECT_NEAR(0.2f * dt, grown[1], 1e-4f);
  EXPECT_NEAR(0.3f * dt, grown[2], 1e-4f);
  for (int i = 0; i < 400 && Camera().collisionState != TCamera::kCollisionFree; ++i) {
    Camera().ResolveCollision(dt, goal, look, &q);
    Camera().SetPosition(q);
  }
  EXPECT_EQ(TCamera::kCollisionFree, Camera().collisionState);
  EXPECT_NEAR(6.0f, Dist(q, look), 1e-4f);
}

TEST_F(CameraCollision, TheGoalKeepsItsDistanceAndStaysFinite) {
  const TEVector3 look = {50.0f, 2.0f, 50.0f};
  AddBox({40.0f, 0.0f, 49.7f}, {60.0f, 10.0f, 49.8f});  // 0.2 m behind the look-at point
  TEVector3 q;
  Camera().ResolveCollision(0.033f, {50.0f, 2.0f, 44.0f}, look, &q);
  EXPECT_NEAR(0.75f, Dist(q, look), 1e-5f);
  EXPECT_LT(q.z, look.z);

  // A goal on the look-at point: behind it against the view direction.
  Camera().ResolveCollision(0.033f, look, look, &q);
  ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
  EXPECT_NEAR(0.75f, Dist(q, look), 1e-5f);
  EXPECT_NEAR(look.z - 0.75f, q.z, 1e-5f);
  TEVector3 offset;
  Camera().GetPositionOffset(&offset);
  EXPECT_TRUE(std::isfinite(offset.x) && std::isfinite(offset.y) && std::isfinite(offset.z));
}

TEST(CameraRay, InverseAndSignsOfTheDirection) {
  TCameraRay ray;
  InitCameraRay(&ray, {1.0f, 2.0f, 3.0f}, {0.0f, -0.6f, 0.8f});
  EXPECT_TRUE(std::isinf(ray.inverse.x));
  EXPECT_EQ(1, ray.hasZeroComponent);
  EXPECT_FLOAT_EQ(-1.0f / 0.6f, ray.inverse.y);
  EXPECT_EQ(0, ray.sign[0]);
  EXPECT_EQ(1, ray.sign[1]);
  EXPECT_EQ(0, ray.sign[2]);
}

}  // namespace
