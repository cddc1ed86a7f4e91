// The game image in a game scene: the scene's image counter and frame times
// at entry, camera effects and scene effects, task icons, the layer tint,
// the fade-out on a draw and the occlusion parts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/LocalImage.h"
#include "kz/Core/KZClient.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZScene.h"
#include "render/Scene/RECamera.h"
#include "sound/Multimedia.h"

namespace {

// A scene with the game's image services, recording what images ask.
class GameScene : public TKZScene, public TLocalImageScene {
 public:
  // Counts up from 0 and hands out the value before the increment, so a call made for an image
  // that should not get an index would shift every later one.
  int32_t NextImageIndex() override { return counter++; }
  void GetFrameTimes(int32_t out[2]) override {
    out[0] = frameTimes[0];
    out[1] = frameTimes[1];
  }
  void QueueTaskIcon(const TTaskIconRecord& icon) override { icons.push_back(icon); }
  int32_t GetPlayerCount() override { return players; }
  bool ApplyCameraEffect(const void* record) override {
    // One byte of the record, at offset 299, is enough to tell which effect arrived and how often.
    effects.push_back(static_cast<const uint8_t*>(record)[299]);
    return true;
  }
  void PlayEffect(int32_t reference, int32_t word, const TMultimediaPlayRecord&, int32_t volume,
                  int32_t channel) override {
    played.push_back({reference, word, volume, channel});
  }
  int32_t GetCurrentLayer() override { return currentLayer; }
  bool IsLayerTintOn() override { return tint; }
  bool IsCutSceneRunning() const override { return cutScene; }

  int32_t counter = 0;
  int32_t frameTimes[2] = {11, 22};
  int32_t players = 2;
  int32_t currentLayer = -1;
  bool tint = true;
  bool cutScene = false;
  std::vector<TTaskIconRecord> icons;
  std::vector<uint8_t> effects;
  std::vector<std::vector<int32_t>> played;
};

// Draws are collected instead of rendered, and the player can be withheld to test images that have
// none.
class PlayerImage : public TLocalImage {
 public:
  TMultimediaI* GetMultimediaPlayer() override { return withPlayer ? &player : nullptr; }
  void DrawModelPose(const TImageRenderRecord& record) override { draws.push_back(record); }
  bool withPlayer = true;
  TMultimediaI player;
  std::vector<TImageRenderRecord> draws;
};

class LocalImageSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The octree gets its bounds before the manager is activated. Both steps are asserted, since
    // no test here makes sense without a working manager.
    ASSERT_TRUE(scene.GetImageManager().InitOctree({-64.0f, -64.0f, -64.0f}, {64.0f, 64.0f, 64.0f}));
    ASSERT_EQ(scene.GetImageManager().Activate(&scene), 0);
  }
  void TearDown() override {
    // Images are taken out before the manager is deactivated and before the members are destroyed,
    // so the manager keeps no pointer to a dead image.
    for (PlayerImage* image : added) scene.GetImageManager().RemoveImage(image);
    scene.GetImageManager().Deactivate();
  }
  // The id is set before the image enters the manager. Images added here are remembered for
  // TearDown, so tests should not call AddImage on their own.
  void Add(PlayerImage& image, int32_t entityId) {
    image.entityId = entityId;
    image.AttachToManager(&scene.GetImageManager());
    scene.GetImageManager().AddImage(&image);
    added.push_back(&image);
  }
  GameScene scene;
  std::vector<PlayerImage*> added;
  // Images outlive the test body: TearDown takes them out of the manager.
  PlayerImage first, second, silent, image;
};

TEST_F(LocalImageSceneTest, EnteringTheSceneTakesTheNextIndexAndTheFrameTimes) {
  // Set before the image is added, because the player is looked for on entry. The silent image
  // uses up no index, so the third one gets 1 and not 2.
  silent.withPlayer = false;
  Add(first, 1);
  Add(silent, 2);
  Add(second, 3);
  EXPECT_EQ(first.sceneIndex, 0);
  EXPECT_EQ(second.sceneIndex, 1);
  EXPECT_EQ(silent.sceneIndex, -1) << "only images with a player count";
  // The player's group key is the scene index that its image has just been given.
  EXPECT_EQ(second.player.effectGroupKey, 1);
  EXPECT_EQ(second.frameTimes[1], 22);
  EXPECT_TRUE(second.sceneBits & TKZImage::kSceneInScene);
}

TEST_F(LocalImageSceneTest, CameraAndSceneEffects) {
  image.withPlayer = false;  // both run without a player
  Add(image, 1);
  std::vector<uint8_t> effect(kCameraEffectRecordSize, 0);
  effect[299] = 7;
  image.HandleCommand(8288, effect.data(), static_cast<int32_t>(effect.size()));
  EXPECT_EQ(scene.effects, (std::vector<uint8_t>{7, 7})) << "once for every player";
  // The size is checked before the record is read: 299 bytes do not reach offset 299, and the call
  // is ignored.
  image.HandleCommand(8288, effect.data(), 299);  // shorter than a record
  EXPECT_EQ(scene.effects.size(), 2u);

  TMultimediaPlayDescription description;
  description.soundReference = 0;
  description.word = 5;
  TMultimediaPlayRecord play;
  play.description = &description;
  image.HandleCommand(8293, &play, sizeof(play));
  EXPECT_TRUE(scene.played.empty()) << "no sound reference";
  description.soundReference = 31;
  image.HandleCommand(8293, &play, sizeof(play));
  // One byte short of a play record is ignored as well, so of the three calls just the middle one
  // plays.
  image.HandleCommand(8293, &play, sizeof(play) - 1);
  ASSERT_EQ(scene.played.size(), 1u);
  EXPECT_EQ(scene.played[0], (std::vector<int32_t>{31, 5, 127, -1}));
}

TEST_F(LocalImageSceneTest, IconsGoToTheScene) {
  Add(image, 1);
  image.iconReference = 4;
  image.iconStrength = 0.5f;
  image.RenderImageIcon();
  ASSERT_EQ(scene.icons.size(), 1u);
  EXPECT_EQ(scene.icons[0].strength, 0.5f);
  EXPECT_EQ(scene.icons[0].hasReference, 1);
}

// The tint needs three things: the switch is on, there is a current layer (not -1), and it differs
// from the image's layer 2. Red and green then drop to 0.4 and blue to 0.85.
TEST_F(LocalImageSceneTest, LayerTintOnOtherLayersOnly) {
  Add(image, 1);
  image.layerId = 2;
  struct Case {
    int32_t current;
    bool tint;
    float red;
    float blue;
  } cases[] = {{1, true, 0.4f, 0.85f}, {2, true, 1.0f, 1.0f}, {-1, true, 1.0f, 1.0f}, {1, false, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    scene.currentLayer = c.current;
    scene.tint = c.tint;
    // A fresh record for each case starts with full colour, so a tint from the case before cannot
    // carry over.
    TImageRenderRecord record;
    image.RenderImageWithLayerTint(3, &record);
    EXPECT_FLOAT_EQ(record.colour[0], c.red) << c.current << c.tint;
    EXPECT_FLOAT_EQ(record.colour[1], c.red);
    EXPECT_FLOAT_EQ(record.colour[2], c.blue);
  }
  EXPECT_EQ(image.rendered, 1);
  EXPECT_EQ(image.renderPass, 3);
  // The tint changes only the colour; tinted or not, each of the four cases draws once.
  EXPECT_EQ(image.draws.size(), 4u);
}

TEST_F(LocalImageSceneTest, FadingDrawsScaleAlphaAfterTheStart) {
  Add(image, 1);
  image.rendered = 1;
  image.secondDisplay = 1;
  scene.currentTime = 1000;
  // The first number is a delay from the current time and the second the length of the fade: 1000
  // + 1000 = 2000, and 2000 + 2000 = 4000.
  const int64_t span[2] = {1000, 2000};  // from 2000 to 4000
  image.HandleCommand(8252, span, sizeof(span));
  TImageRenderRecord record;
  record.alpha = 0.8f;
  image.RenderFading(&record);
  EXPECT_EQ(record.alpha, 0.8f) << "before the fade start";
  // Bit 4 follows the image's second display setting on each draw: set while it is 1, cleared once
  // it is 0.
  EXPECT_EQ(record.flags & 4u, 4u);
  EXPECT_EQ(image.rendered, 0);
  scene.currentTime = 3000;
  image.secondDisplay = 0;
  image.RenderFading(&record);
  // At 3000 half of the fade has passed, so the record's own alpha is scaled: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(record.alpha, 0.4f);
  EXPECT_EQ(record.flags & 4u, 0u);
  scene.currentTime = 9000;
  image.RenderFading(&record);
  EXPECT_EQ(record.alpha, 0.0f);
  // A fully faded image is still drawn, with alpha 0, so all three calls count.
  EXPECT_EQ(image.draws.size(), 3u);
}

// A client that looks at a set point.
class FocusClient : public TKZClient {
 public:
  bool GetFocusPoint(TEVector3* out) const override {
    *out = point;
    return true;
  }
  TEVector3 point = {0.0f, 0.0f, 0.0f};
};

bool CollectRadius(const TKZCollisionPart& part, void* user) {
  static_cast<std::vector<float>*>(user)->push_back(part.GetSphere().radius);
  return true;
}

TEST_F(LocalImageSceneTest, OcclusionPartsAreTheScaledSphereVolumes) {
  // This local image hides the fixture's member and never enters the manager, so there is nothing
  // for TearDown to remove.
  PlayerImage image;
  std::vector<float> radii;
  EXPECT_EQ(image.ForEachOcclusionPart(&CollectRadius, 1, &radii), 0);
  EXPECT_TRUE(radii.empty()) << "no resource";
  TLocalEntityResource resource;
  resource.GetOcclusionFading().AddVolume(0, {1.0f, 0.0f, 0.0f}, 2.0f);
  resource.GetOcclusionFading().AddVolume(3, {0.0f, 0.0f, 0.0f}, 9.0f);
  image.resource = &resource;
  EXPECT_EQ(image.ForEachOcclusionPart(&CollectRadius, 2, &radii), 0);
  EXPECT_TRUE(radii.empty()) << "another mode skips the volumes";
  EXPECT_EQ(image.ForEachOcclusionPart(&CollectRadius, 0, &radii), 0);
  EXPECT_EQ(radii, std::vector<float>{2.0f});
  int32_t visits = 0;
  // The unary plus turns the lambda into a plain function pointer, which the cast to an untyped
  // pointer needs.
  EXPECT_EQ(image.VisitModel(reinterpret_cast<void*>(+[](TREModelResource*, void* user) {
                               ++*static_cast<int32_t*>(user);
                               return true;
                             }),
                             &visits),
            0);
  EXPECT_EQ(visits, 0) << "no model";
  image.resource = nullptr;
}

// The camera at z = -10 looks at a target at z = 10, with the image of radius 2 at the origin
// between them. Each check then changes one condition: 1 means fully visible and 0 faded out.
TEST_F(LocalImageSceneTest, OcclusionFadesAnImageSquarelyInTheWayOnlyWhileItsEntityEnablesIt) {
  TLocalEntityResource resource;
  resource.GetOcclusionFading().useHitVolumes = 0;
  resource.GetOcclusionFading().AddVolume(0, {0.0f, 0.0f, 0.0f}, 2.0f);
  image.resource = &resource;
  Add(image, 50);
  image.transform.position = {0.0f, 0.0f, 0.0f};
  image.boundingSphere = {{0.0f, 0.0f, 0.0f}, 2.0f};
  image.visibility |= TKZLocalImage::kVisibilityA;
  TRECamera camera;
  camera.SetPosition({0.0f, 0.0f, -10.0f});
  const TEVector3 target = {0.0f, 0.0f, 10.0f};
  auto factor = [&](const TKZOcclusionParameters* parameters = nullptr) {
    // Three seconds pass before each call, so the result is the final factor and not a step on the
    // way from the previous one.
    scene.currentTime += 3000000;  // past the smoothing's memory
    return image.GetOcclusionFactor(&camera, parameters, &target);
  };

  EXPECT_FLOAT_EQ(factor(), 1.0f) << "the resource's \"Enabled\" is false";
  resource.GetOcclusionFading().enabled = 1;
  EXPECT_FLOAT_EQ(factor(), 0.0f) << "squarely in the way: the strongest alpha";
  image.secondDisplay = 0;
  EXPECT_FLOAT_EQ(factor(), 0.0f) << "the reflection's display bit leaves the fading alone";
  image.secondDisplay = 1;
  EXPECT_FLOAT_EQ(image.GetOcclusionFactor(&camera, nullptr, nullptr), 1.0f) << "no look-at point";
  // Without a given point the scene's client names where the player looks.
  FocusClient focus;
  focus.point = target;
  scene.client = &focus;
  scene.currentTime += 3000000;
  EXPECT_FLOAT_EQ(image.GetOcclusionFactor(&camera, nullptr, nullptr), 0.0f) << "the client's focus point";
  // The line of sight now runs from (0, 0, -10) to (60, 0, 10) and passes the origin at about 9.5
  // m, well outside the radius of 2.
  focus.point = {60.0f, 0.0f, 10.0f};
  scene.currentTime += 3000000;
  EXPECT_FLOAT_EQ(image.GetOcclusionFactor(&camera, nullptr, nullptr), 1.0f) << "a focus beside the image";
  scene.client = nullptr;
  resource.GetOcclusionFading().overrideGradientEnabled = 1;
  // The override replaces the strongest alpha, so an image squarely in the way stops at 0.4
  // instead of disappearing.
  resource.GetOcclusionFading().overrideGradient.SetStrongestAlpha(0.4f);
  EXPECT_FLOAT_EQ(factor(), 0.4f);
  scene.cutScene = true;
  EXPECT_FLOAT_EQ(factor(), 1.0f);
  scene.cutScene = false;
  scene.flags |= TKZScene::kFlagNoOcclusion;
  EXPECT_FLOAT_EQ(factor(), 1.0f);
  scene.flags &= ~TKZScene::kFlagNoOcclusion;
  resource.GetOcclusionFading().volumes.SetCount(0);
  EXPECT_FLOAT_EQ(factor(), 1.0f) << "nothing of it in the way";

  // Smoothing: out of the way, then 0.1 s later squarely in it, fading out at
  // 1.5 a second.
  resource.GetOcclusionFading().AddVolume(0, {0.0f, 0.0f, 0.0f}, 2.0f);
  resource.GetOcclusionFading().overrideGradientEnabled = 0;
  image.boundingSphere.centre = {60.0f, 0.0f, 0.0f};
  // This call matters beyond its check: it leaves 1.0 as the remembered factor from which the
  // smoothing starts.
  EXPECT_FLOAT_EQ(factor(), 1.0f);
  image.boundingSphere.centre = {0.0f, 0.0f, 0.0f};
  scene.currentTime += 100000;
  // Called directly, because the helper would skip three seconds and with them the smoothing. In
  // 0.1 s the factor falls by 1.5 * 0.1 = 0.15, from 1.0 to 0.85.
  EXPECT_NEAR(image.GetOcclusionFactor(&camera, nullptr, &target), 0.85f, 1e-5f);
}

}  // namespace
