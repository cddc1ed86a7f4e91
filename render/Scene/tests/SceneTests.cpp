// The render scene: initialisation (octree, wind field, camera), the scene
// clock and the wind it publishes, and gathering the visible lights.
#include <gtest/gtest.h>

#include <cstring>

#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"
#include "render/Scene/REScenePointLight.h"

namespace {

constexpr int64_t kSecond = 1000000;

struct SceneFixture : ::testing::Test {
  SceneFixture() {
    camera = new TRECamera;
    camera->Reset();
    camera->SetPosition({128, 20, 128});
    camera->SetDirection({1, 0, 0}, {0, 1, 0});
    PublishedWind() = TREPublishedWind{};
    PointLightList().Empty();
  }
  ~SceneFixture() override {
    PointLightList().Empty();
    camera->Release();
  }
  TRESceneSettings Settings() {
    TRESceneSettings settings;
    settings.gridMaximum = {512, 256, 512};
    settings.camera = camera;
    return settings;
  }
  // A light placed in the scene's octree.
  void Place(ScenePointLight& light, TEVector3 position, int32_t kind = kOctreeEntryImageLight) {
    light.entry.kind = kind;
    light.SetRange(4);
    light.SetPosition(position);
    scene.octree.InsertObject(&scene, &light);
  }
  bool Gathered(const ScenePointLight& light) const {
    const TREPointLightList& list = PointLightList();
    for (int32_t i = 0; i < list.GetCount(); ++i)
      if (list.GetLight(i) == &light) return true;
    return false;
  }

  TRECamera* camera = nullptr;
  TREScene scene;
};

}  // namespace

TEST_F(SceneFixture, DefaultsAndInitialize) {
  EXPECT_FLOAT_EQ(scene.windSpeed, 0.5f);
  EXPECT_FLOAT_EQ(scene.windStrength, 0.70710677f);
  EXPECT_FLOAT_EQ(scene.auxiliarySetting, 40.0f);
  EXPECT_EQ(scene.GetCamera(), nullptr);

  // Without a camera nothing changes.
  TRESceneSettings none = Settings();
  none.camera = nullptr;
  EXPECT_EQ(scene.Initialize(none), -1);
  EXPECT_EQ(scene.octree.GetRootCount(), 0);
  EXPECT_EQ(scene.windField.GetTotalCells(), 0);
  EXPECT_EQ(scene.GetCamera(), nullptr);

  const int32_t references = camera->GetRefCount();
  ASSERT_EQ(scene.Initialize(Settings()), 0);
  EXPECT_EQ(scene.GetCamera(), camera);
  EXPECT_EQ(camera->GetRefCount(), references + 1);
  ASSERT_EQ(scene.Initialize(Settings()), 0);  // the same camera again
  EXPECT_EQ(camera->GetRefCount(), references + 1);

  // Octree: R 64 over the bounds with y widened by 32 both ways.
  EXPECT_EQ(scene.octree.GetRootSize(), 64);
  EXPECT_EQ(scene.octree.GetMaximumDepth(), 3);
  EXPECT_EQ(scene.octree.GetCellCount(0), 8);
  EXPECT_EQ(scene.octree.GetCellCount(1), (63 + 320) / 64);
  // Wind: 8-unit cells over the bounds as given.
  EXPECT_EQ(scene.windField.GetCellCount(1), 32);
  EXPECT_EQ(scene.windField.GetScene(), &scene);

  ScenePointLight low, beside;
  Place(low, {100, -70, 100});    // within the 32 units below the grid's y
  Place(beside, {-70, 10, 100});  // x is not widened
  EXPECT_EQ(low.entry.node->octree, &scene.octree);
  EXPECT_NE(low.entry.node, scene.octree.GetOutsideNode());
  EXPECT_EQ(beside.entry.node, scene.octree.GetOutsideNode());

  // A new camera takes the place of the old one.
  auto* other = new TRECamera;
  TRESceneSettings settings = Settings();
  settings.camera = other;
  ASSERT_EQ(scene.Initialize(settings), 0);
  EXPECT_EQ(camera->GetRefCount(), references);
  EXPECT_EQ(scene.GetCamera(), other);
  other->Release();
}

TEST_F(SceneFixture, UpdateKeepsTheClockAndPublishesTheWind) {
  ASSERT_EQ(scene.Initialize(Settings()), 0);
  scene.Update(5 * kSecond);
  EXPECT_EQ(scene.elapsed, 0);
  EXPECT_EQ(scene.lastUpdateTime, 5 * kSecond);
  EXPECT_FLOAT_EQ(scene.windPhase, 0.0f);

  // The phase runs at the published speed, not the scene's own.
  PublishedWind().speed = 2.0f;
  scene.Update(5 * kSecond + kSecond / 2);
  EXPECT_EQ(scene.elapsed, kSecond / 2);
  EXPECT_FLOAT_EQ(scene.windPhase, 1.0f);
  EXPECT_FLOAT_EQ(PublishedWind().phase, 1.0f);
  // The gusts advanced: the whole table written, published whole, and the
  // table position reported into the scene's wind setting.
  EXPECT_EQ(std::memcmp(PublishedWind().gusts, scene.windField.gustTable, sizeof PublishedWind().gusts), 0);
  int32_t nonZero = 0;
  for (float g : PublishedWind().gusts) nonZero += g != 0.0f;
  EXPECT_GT(nonZero, 16);
  EXPECT_EQ(scene.windSetting, static_cast<int16_t>((scene.windField.tablePosition + 31) % 32));

  // A clock going back gives 0 and moves nothing.
  scene.Update(4 * kSecond);
  EXPECT_EQ(scene.elapsed, 0);
  EXPECT_EQ(scene.lastUpdateTime, 4 * kSecond);
  EXPECT_FLOAT_EQ(scene.windPhase, 1.0f);

  // Gusts off: the phase stays, the disturbances still age.
  scene.windField.gustsEnabled = 0;
  int source = 0;
  ASSERT_EQ(scene.windField.AddDisturbance({&source, {130, 20, 130}, 2.0f, 0.0f, 0.0f}), 0);
  ASSERT_NE(scene.windField.GetActiveRecords(), nullptr);
  scene.Update(14 * kSecond);
  scene.Update(24 * kSecond);
  EXPECT_FLOAT_EQ(scene.windPhase, 1.0f);
  EXPECT_EQ(scene.windField.GetActiveRecords(), nullptr);
}

TEST_F(SceneFixture, PrepareRenderPublishesTheSceneWind) {
  scene.windSpeed = 1.5f;
  scene.windField.SetDirection(3.0f, -4.0f);  // the strength follows into the scene
  EXPECT_FLOAT_EQ(scene.windStrength, 5.0f);
  scene.windSetting = 7;
  scene.windDirectionX = 0.25f;
  scene.windDirectionZ = -0.75f;
  scene.PrepareRender(nullptr);
  const TREPublishedWind& wind = PublishedWind();
  EXPECT_FLOAT_EQ(wind.speed, 1.5f);
  EXPECT_EQ(wind.setting, 7);
  EXPECT_FLOAT_EQ(wind.strength, 5.0f);
  EXPECT_FLOAT_EQ(wind.directionX, 0.25f);
  EXPECT_FLOAT_EQ(wind.directionZ, -0.75f);
}

TEST_F(SceneFixture, CollectVisibleLightsGathersSeenLightsOfKindsOneAndFour) {
  ScenePointLight ahead, effect, otherKind, behind, unplaced;
  // Without a camera nothing is gathered.
  scene.CollectVisibleLights();
  EXPECT_EQ(PointLightList().GetCount(), 0);

  ASSERT_EQ(scene.Initialize(Settings()), 0);
  Place(ahead, {160, 20, 128});
  Place(effect, {170, 20, 130}, kOctreeEntryEffectLight);
  Place(otherKind, {165, 20, 126}, 2);
  Place(behind, {90, 20, 128});
  scene.octree.InsertObject(&scene, &unplaced);  // no position: never seen
  // A stale result is dropped first; the light list is appended to.
  TREOctree::SharedObjectList().Add(&behind.entry);
  PointLightList().Add(&unplaced);
  scene.CollectVisibleLights();
  EXPECT_TRUE(Gathered(ahead));
  EXPECT_TRUE(Gathered(effect));
  EXPECT_FALSE(Gathered(otherKind));
  EXPECT_FALSE(Gathered(behind));
  EXPECT_EQ(PointLightList().GetCount(), 3);
  EXPECT_EQ(PointLightList().GetLight(0), &unplaced);
}
