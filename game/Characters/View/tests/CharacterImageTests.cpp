// The character image on the main thread: observer opacities and fades, the
// draw colour and the level-of-detail cross-fade, ground pulses and water
// ripples, the model choice and the image's geometric answers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Characters/Catalogue/DefaultCharacters.h"
#include "base/Resource/EResourceManager.h"
#include "kz/World/KZScene.h"
#include "render/Frame/RERenderer.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REModelResource.h"
#include "render/Scene/REWindField.h"
#include "render/Models/tests/ModelFixture.h"

namespace {

struct CharacterImageDraw {
  TREModelResource* model;
  float weight;
  bool lowDetail;
  uint32_t flags;
};

// An image in a scene of the test's, with a fixed cross-fade and recorded
// draws and pulses.
class TestImage : public TCharacterI {
 public:
  TKZScene* scene = nullptr;
  float blend = 1.0f;
  std::vector<CharacterImageDraw> draws;
  std::vector<WindDisturbanceInput> pulses;

  TKZScene* GetImageScene() const override { return scene; }
  float EvaluateLODCrossFade() override { return blend; }
  void DrawModel(TREModelResource* model, const TCharacterDrawOptions& options, bool lowDetail) override {
    draws.push_back({model, options.weight, lowDetail, options.flags});
  }
  void AddGroundPulse(TKZScene*, const WindDisturbanceInput& pulse) override { pulses.push_back(pulse); }
  void PostGibSpawn(const TCGibSpawnRecord& record) override { gibs.push_back(record); }
  std::vector<TCGibSpawnRecord> gibs;
};

class CharacterImage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, scene.Initialize(nullptr));
    image.scene = &scene;
    scene.cameraPosition = {0.0f, 2.0f, 0.0f};
  }
  // A frame at the time (microseconds; the frame record carries ms).
  void Frame(int64_t time) {
    scene.currentTime = time;
    TKZImageFrameRecord frame;
    frame.frameTime[0] = static_cast<int32_t>(time / 1000);
    frame.elapsed = 16000;
    image.UpdateFrame(frame);
  }
  static TObserverFadeRecord Fade(bool force, int64_t duration, float value) {
    TObserverFadeRecord record;
    record.force = force ? 1 : 0;
    record.duration = duration;
    record.friendly = record.neutral = record.hostile = value;
    return record;
  }

  TKZScene scene;
  TestImage image;
};

}  // namespace

TEST_F(CharacterImage, ObserverFadesRunOnSceneTimeAndOnlyForcedOnesCutShort) {
  scene.currentTime = 1000000;
  image.StartObserverFade(Fade(false, 1000000, 0.0f));  // to 0 by 2 s
  Frame(1500000);
  EXPECT_NEAR(image.observerAlpha.values[1], 0.5f, 1e-6f);
  EXPECT_EQ(image.observerAlpha.time, 1500000);

  // A fade ending before the running one is dropped unless forced.
  image.StartObserverFade(Fade(false, 100000, 1.0f));
  EXPECT_EQ(image.fadeEnd.time, 2000000);
  EXPECT_EQ(image.fadeEnd.values[0], 0.0f);
  image.StartObserverFade(Fade(true, 100000, 1.0f));
  EXPECT_EQ(image.fadeStart.time, 1500000);
  EXPECT_NEAR(image.fadeStart.values[0], 0.5f, 1e-6f) << "starts from the current values";
  EXPECT_EQ(image.fadeEnd.time, 1600000);
  Frame(1550000);
  EXPECT_NEAR(image.observerAlpha.values[2], 0.75f, 1e-6f);

  // Zero duration and delay: the targets on the next frame.
  image.StartObserverFade(Fade(true, 0, 0.25f));
  Frame(1550001);
  EXPECT_EQ(image.observerAlpha.values[0], 0.25f);
  // A delayed fade holds the start values until it begins.
  TObserverFadeRecord delayed = Fade(true, 100000, 1.0f);
  delayed.delay = 50000.0f;
  image.StartObserverFade(delayed);
  Frame(1580000);
  EXPECT_EQ(image.observerAlpha.values[0], 0.25f);

  // 8212 sets every key back to 1; 8292 sets the values with no fade.
  image.HandleCommand(TCharacterI::kCommandResetObserverAlpha, nullptr, 0);
  EXPECT_EQ(image.fadeEnd.values[2], 1.0f);
  EXPECT_EQ(image.observerAlpha.time, 1580000);
  EXPECT_EQ(image.fadeEnd.time, 0);
  const TObserverAlphaRecord values{0.1f, 0.2f, 0.3f};
  image.HandleCommand(TCharacterI::kCommandObserverAlpha, &values, static_cast<int32_t>(sizeof(values)));
  Frame(1600000);
  EXPECT_EQ(image.observerAlpha.values[1], 0.2f);
  EXPECT_EQ(image.fadeStart.time, 0);
}

TEST_F(CharacterImage, DrawAlphaFollowsTheRelationsOpacity) {
  const float values[3] = {0.2f, 0.5f, 0.8f};
  image.SetObserverAlpha(values);
  const std::pair<uint8_t, float> cases[] = {{1, 0.2f}, {0, 0.5f}, {2, 0.8f}, {3, 1.0f}, {200, 1.0f}};
  for (const auto& [relation, alpha] : cases) {
    image.relation = relation;
    float colour[4];
    image.GetDrawColor(colour);
    EXPECT_EQ(colour[3], alpha) << int(relation);
    EXPECT_EQ(colour[0], 1.0f);
  }
  TCharacterR kind;
  kind.brightness = 1.5f;
  image.resource = &kind;
  image.lastOcclusionFactor = 0.5f;
  image.relation = 0;
  float colour[4];
  image.GetDrawColor(colour);
  EXPECT_EQ(colour[1], 1.5f);
  EXPECT_EQ(colour[3], 0.25f);
  image.resource = nullptr;

  TCharacterDrawOptions options;
  image.viewFlags = TCharacterV::kViewWhite | TCharacterV::kViewRed;
  image.disableShadow = 1;
  image.waterReflect = 1;
  image.FillDrawOptions(&options);
  EXPECT_EQ(options.colour[0], 2.0f);
  EXPECT_EQ(options.colour[1], 0.0f) << "red wins over white";
  EXPECT_EQ(options.flags & 0x06u, 0x04u) << "reflects, casts no shadow";
}

TEST_F(CharacterImage, AHighlightedImagePulsesGreyOverItsOpacityAndBrightness) {
  TCharacterR kind;
  kind.brightness = 1.5f;
  image.resource = &kind;
  const float values[3] = {0.2f, 0.2f, 0.2f};
  image.SetObserverAlpha(values);
  image.lastOcclusionFactor = 0.5f;
  image.viewFlags = TCharacterV::kViewDrawn;
  image.Mark();
  // sin(10 x seconds) + 2 over the low 32 bits of the scene time.
  const std::pair<int64_t, float> cases[] = {{0, 2.0f},
                                             {157080, 3.0f},
                                             {471239, 1.0f},
                                             {(int64_t{1} << 32) + 157080, 3.0f},
                                             {-(int64_t{1} << 32) + 157080, 3.0f}};
  for (const auto& [time, grey] : cases) {
    scene.currentTime = time;
    float colour[4];
    image.GetDrawColor(colour);
    EXPECT_NEAR(colour[0], grey, 1e-3f) << time;
    EXPECT_EQ(colour[1], colour[0]);
    EXPECT_EQ(colour[2], colour[0]);
    EXPECT_EQ(colour[3], 0.5f) << "opaque but for the occlusion";
  }
  // The draw carries the pulse; the view's highlight colours still win.
  scene.currentTime = 157080;
  TCharacterDrawOptions options;
  image.FillDrawOptions(&options);
  EXPECT_NEAR(options.colour[0], 3.0f, 1e-3f);
  image.viewFlags = TCharacterV::kViewWhite;
  image.FillDrawOptions(&options);
  EXPECT_EQ(options.colour[0], 2.0f);
  image.Unmark();
  float colour[4];
  image.GetDrawColor(colour);
  EXPECT_EQ(colour[0], 1.5f);
  EXPECT_NEAR(colour[3], 0.1f, 1e-6f);
  image.resource = nullptr;
}

TEST_F(CharacterImage, TheCrossFadeDrawsBothModelsWithComplementaryWeights) {
  TREModelResource detailed, low;
  TEIntList map;
  map.Add(0);
  image.mainModel = &detailed;
  image.lodModel = &low;
  image.lodBoneMap = &map;
  image.viewFlags = TCharacterV::kViewDrawn;
  image.distanceAlpha = -0.5f;  // t = 0.5
  image.blend = 0.4f;
  image.Render(nullptr);
  ASSERT_EQ(image.draws.size(), 2u);
  EXPECT_EQ(image.draws[0].model, &detailed);
  EXPECT_NEAR(image.draws[0].weight, 0.2f, 1e-6f);
  EXPECT_EQ(image.draws[1].model, &low);
  EXPECT_TRUE(image.draws[1].lowDetail);
  EXPECT_NEAR(image.draws[1].weight, -0.3f, 1e-6f);

  struct Case {
    float blend;
    std::vector<TREModelResource*> drawn;
  };
  const Case cases[] = {{1.0f, {&detailed}}, {0.0f, {&low}}};
  for (const Case& test : cases) {
    image.draws.clear();
    image.blend = test.blend;
    image.Render(nullptr);
    std::vector<TREModelResource*> drawn;
    for (const CharacterImageDraw& draw : image.draws) drawn.push_back(draw.model);
    EXPECT_EQ(drawn, test.drawn) << test.blend;
  }
  // Without a bone map there is no cross-fade; not drawn, nothing at all.
  image.draws.clear();
  image.lodBoneMap = nullptr;
  image.blend = 0.0f;
  image.Render(nullptr);
  ASSERT_EQ(image.draws.size(), 1u);
  EXPECT_NEAR(image.draws[0].weight, 0.5f, 1e-6f);
  image.draws.clear();
  image.viewFlags = 0;
  image.Render(nullptr);
  EXPECT_TRUE(image.draws.empty());
}

// Each frame's draw moves a running cross-fade on by the scene time since the
// last frame (speed 1 per second without settings) until it reaches its end.
TEST_F(CharacterImage, FramesMoveTheCrossFadeOnByTheSceneTime) {
  TREModelResource detailed;
  image.mainModel = &detailed;
  image.viewFlags = TCharacterV::kViewDrawn;
  image.lodFader.state = TLODCrossFaderI::kFadingIn;
  image.lodFader.fade = 0.0f;
  image.lodFader.lastTime = 1000000;
  const std::pair<int64_t, float> frames[] = {{1250000, 0.25f}, {1250000, 0.25f}, {1900000, 0.9f}, {2500000, 1.0f}};
  for (const auto& [time, fade] : frames) {
    scene.currentTime = time;
    image.RenderFrame(nullptr);
    EXPECT_NEAR(image.lodFader.fade, fade, 1e-5f) << time;
    EXPECT_EQ(image.lodFader.lastTime, time);
  }
  EXPECT_EQ(image.lodFader.state, TLODCrossFaderI::kSteady);
  EXPECT_EQ(image.draws.size(), 4u) << "and each frame draws";
  image.mainModel = nullptr;
}

// The distance fade value starts at 0 for a character beyond its view
// distance, then moves towards the camera's fade at 2 per second: the draw
// weight follows it.
TEST_F(CharacterImage, TheDrawWeightFollowsTheDistanceFromTheCamera) {
  TREModelResource detailed;
  image.mainModel = &detailed;
  image.viewFlags = TCharacterV::kViewDrawn;
  const float range = image.GetViewDistance();
  image.boundingSphere.centre = {0.0f, 2.0f, range * 1.25f};  // the camera stands at (0, 2, 0)
  Frame(1000000);
  image.RenderFrame(nullptr);
  EXPECT_EQ(image.distanceAlpha, 0.0f) << "out of range at first sight";
  ASSERT_EQ(image.draws.size(), 1u);
  EXPECT_EQ(image.draws[0].weight, 0.0f);
  image.boundingSphere.centre = {0.0f, 2.0f, range * 0.5f};
  Frame(1016000);
  image.RenderFrame(nullptr);
  EXPECT_NEAR(image.distanceAlpha, 0.032f, 1e-5f) << "16 ms at 2 per second";
  EXPECT_NEAR(image.draws.back().weight, 0.032f, 1e-5f);
  image.mainModel = nullptr;
}

TEST_F(CharacterImage, UndrawnCharactersStillPulseAndRipple) {
  scene.GetWaterRipples().waterHeight = 1.0f;
  image.viewFlags = 0;  // not drawn
  image.transform.position = {3.0f, 0.0f, 4.0f};
  image.sceneBits |= TKZImage::kSceneInView;  // the camera sees it
  Frame(1000000);
  ASSERT_EQ(image.pulses.size(), 1u);
  EXPECT_EQ(image.pulses[0].source, &image);
  EXPECT_EQ(image.pulses[0].targetRadius, 1.2f);
  EXPECT_EQ(image.pulses[0].position.y, 1.2f);
  image.moving = 1;
  Frame(1001000);
  EXPECT_EQ(image.pulses.back().targetRadius, 1.5f);
  EXPECT_EQ(scene.GetWaterRipples().GetLiveCount(), 1);

  // Beyond the pulse distance nothing pulses; nor out of the camera's view.
  image.pulses.clear();
  image.transform.position = {40.0f, 0.0f, 0.0f};
  Frame(1002000);
  EXPECT_TRUE(image.pulses.empty());
  image.transform.position = {3.0f, 0.0f, 4.0f};
  image.sceneBits &= static_cast<uint8_t>(~TKZImage::kSceneInView);
  Frame(1003000);
  EXPECT_TRUE(image.pulses.empty()) << "out of view";
}

// Only images the camera sees this frame draw in its pass (flag 0x01); the
// rest draw for the shadows.
TEST_F(CharacterImage, ShadowOnlyDrawsLeaveTheCameraPass) {
  TREModelResource detailed;
  image.mainModel = &detailed;
  image.viewFlags = TCharacterV::kViewDrawn;
  for (const bool inView : {true, false}) {
    image.sceneBits = inView ? TKZImage::kSceneInView : TKZImage::kSceneShadow0;
    image.draws.clear();
    image.Render(nullptr);
    ASSERT_EQ(image.draws.size(), 1u);
    EXPECT_EQ(image.draws[0].flags & 0x01u, inView ? 0x01u : 0u) << inView;
  }
  image.mainModel = nullptr;
}

TEST_F(CharacterImage, RipplesByPaceAndNoneWhenDead) {
  TKZWaterRipples& layer = scene.GetWaterRipples();
  layer.waterHeight = 1.0f;
  image.transform.position = {10.0f, 0.0f, 10.0f};
  struct Case {
    uint8_t moving, dead;
    int64_t interval;
    float size;
  };
  const Case cases[] = {{0, 0, 600000, 2.5f}, {1, 0, 150000, 5.0f}, {0, 1, 0, 0.0f}};
  int64_t time = 10000000;
  for (const Case& test : cases) {
    layer.Clear();
    image.moving = test.moving;
    image.viewFlags = test.dead ? TCharacterV::kViewDead : 0;
    image.lastRippleTime = 0;
    std::vector<int64_t> times;
    for (int step = 0; step < 100; ++step, time += 10000) {
      const int32_t before = layer.GetLiveCount();
      Frame(time);
      if (layer.GetLiveCount() > before) times.push_back(time);
    }
    if (test.dead) {
      EXPECT_EQ(layer.GetLiveCount(), 0);
      continue;
    }
    ASSERT_GE(times.size(), 2u);
    EXPECT_EQ(times[1] - times[0], test.interval + 10000) << "the next frame after the interval passed";
    EXPECT_EQ(layer.GetSlot(0).size, test.size);
    EXPECT_LE(std::fabs(layer.GetSlot(0).x - 10.0f), test.size * 0.04f);
  }
  // Above the water: no ripples.
  layer.Clear();
  layer.waterHeight = -1.0f;
  image.viewFlags = 0;
  Frame(time + 1000000);
  EXPECT_EQ(layer.GetLiveCount(), 0);
}

TEST_F(CharacterImage, DistanceFadeFallsBetweenPointEightAndTheViewDistance) {
  image.viewDistance = 50.0f;
  image.SetBoundingSphere({0.0f, 0.0f, 0.0f}, 1.0f);
  EXPECT_EQ(image.GetDistanceFade({40.0f, 0.0f, 0.0f}), 1.0f);
  EXPECT_EQ(image.GetDistanceFade({50.0f, 0.0f, 0.0f}), 0.0f);
  EXPECT_EQ(image.GetDistanceFade({60.0f, 0.0f, 0.0f}), 0.0f);
  const float middle = std::sqrt(0.85f) * 50.0f;  // halfway in squared distance
  EXPECT_NEAR(image.GetDistanceFade({middle, 0.0f, 0.0f}), 0.5f, 1e-4f);
}

TEST_F(CharacterImage, SnapshotsSelectModelsOnlyWhenTheAppearanceChanges) {
  TEResourceManager manager;
  TERef bodyRef;
  bodyRef.Adopt(new TREModelResource);
  auto* body = bodyRef.As<TREModelResource>();
  ASSERT_EQ(manager.RegisterResource(body, "[SYSTEM]BODY\\1", 1), S_OK);
  TCharacterR kind;
  kind.body.SetTargetByName("[SYSTEM]BODY\\1");
  kind.body.Attach(&kind, &manager, nullptr);
  TREModelResource mount;
  image.resource = &kind;
  TCharacterV view;
  view.appearanceId = -1;
  view.mounted = 0;
  image.appearanceId = 5;  // differs: the first snapshot selects
  image.ApplySnapshot(view);
  EXPECT_EQ(image.mainModel, body);
  // Mounted alone (same appearance) keeps the models.
  view.mounted = 1;
  view.mountedModels[0] = &mount;
  image.ApplySnapshot(view);
  EXPECT_EQ(image.mounted, 1);
  EXPECT_EQ(image.mainModel, body);
  // A changed appearance selects again: the mount's model while mounted.
  view.appearanceId = 2;
  image.ApplySnapshot(view);
  EXPECT_EQ(image.mainModel, &mount);
  EXPECT_EQ(image.lodModel, nullptr);
  image.resource = nullptr;
  kind.body.Detach();
}

// A model's device objects (its components' materials and mesh buffers) are
// made by a use: while in a scene the image holds one of each model it
// chose, moves it when the choice changes and gives it back on leaving.
TEST_F(CharacterImage, AnImageInASceneHoldsAUseOfItsChosenModels) {
  TEResourceManager manager;
  TERef bodyRef, lowRef;
  bodyRef.Adopt(new TREModelResource);
  lowRef.Adopt(new TREModelResource);
  auto* body = bodyRef.As<TREModelResource>();
  auto* low = lowRef.As<TREModelResource>();
  ASSERT_EQ(manager.RegisterResource(body, "[SYSTEM]BODY\\1", 1), S_OK);
  ASSERT_EQ(manager.RegisterResource(low, "[SYSTEM]LOW\\1", 2), S_OK);
  TCharacterR kind;
  kind.body.SetTargetByName("[SYSTEM]BODY\\1");
  kind.body.Attach(&kind, &manager, nullptr);
  kind.bodyLowDetail.SetTargetByName("[SYSTEM]LOW\\1");
  kind.bodyLowDetail.Attach(&kind, &manager, nullptr);
  TREModelResource mount;
  image.resource = &kind;
  TCharacterV view;
  view.appearanceId = -1;
  image.appearanceId = 5;
  image.ApplySnapshot(view);
  ASSERT_EQ(image.mainModel, body);
  EXPECT_EQ(body->GetUseCount(), 0) << "chosen out of a scene: no use";

  image.EnterScene(&scene);
  EXPECT_EQ(body->GetUseCount(), 1);
  ASSERT_EQ(image.lodModel, low);
  EXPECT_EQ(low->GetUseCount(), 1);
  image.EnterScene(&scene);
  EXPECT_EQ(body->GetUseCount(), 1) << "entering again keeps the one use";

  view.appearanceId = 2;
  view.mounted = 1;
  view.mountedModels[0] = &mount;
  image.ApplySnapshot(view);
  ASSERT_EQ(image.mainModel, &mount);
  EXPECT_EQ(mount.GetUseCount(), 1);
  EXPECT_EQ(body->GetUseCount(), 0) << "the old choice's use is given back";
  EXPECT_EQ(low->GetUseCount(), 0);

  image.LeaveScene();
  EXPECT_EQ(mount.GetUseCount(), 0);
  view.appearanceId = -1;
  view.mounted = 0;
  image.ApplySnapshot(view);
  ASSERT_EQ(image.mainModel, body);
  EXPECT_EQ(body->GetUseCount(), 0) << "chosen again out of the scene: no use";
  image.resource = nullptr;
  kind.body.Detach();
  kind.bodyLowDetail.Detach();
}

TEST_F(CharacterImage, PoseBufferBonesAndPlanarFacing) {
  TCharacterV view;
  TEMatrix4x4 bones[2] = {};
  for (TEMatrix4x4& m : bones)
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  bones[1].m[3][0] = 2.0f;
  view.poseList.SetFromMatrices(2, bones);
  view.snapshotTime = 0;
  image.ApplySnapshot(view);
  bones[1].m[3][0] = 4.0f;
  view.poseList.SetFromMatrices(2, bones);
  view.snapshotTime = 100;
  image.ApplySnapshot(view);
  TEMatrix4x4 out;
  ASSERT_EQ(image.GetBoneMatrix(1, &out), 0);
  EXPECT_EQ(out.m[3][0], 4.0f);
  EXPECT_EQ(image.PreviousPose()[1].position.x, 2.0f) << "the older pose is kept";
  EXPECT_EQ(image.GetBoneMatrix(2, &out), -1);
  image.scale = 2.0f;
  ASSERT_EQ(image.GetInterpolatedBoneTransform(1, 50, &out), 0);
  EXPECT_NEAR(out.m[3][0], 6.0f, 1e-5f) << "halfway, scaled";
  EXPECT_EQ(image.GetInterpolatedBoneTransform(-1, 50, &out), -1);

  float x = 0.0f, z = 0.0f;
  image.facing = {3.0f, 5.0f, 4.0f};
  EXPECT_EQ(image.GetPlanarFacing(&x, &z), 0);
  EXPECT_NEAR(x, 0.6f, 1e-6f);
  EXPECT_NEAR(z, 0.8f, 1e-6f);
  image.facing = {0.0f, 1.0f, 0.0f};
  EXPECT_EQ(image.GetPlanarFacing(&x, &z), -1);
  EXPECT_EQ(x, 0.0f);
}

// Entering the scene (as the manager brings an image in) chooses the models,
// places the sphere, starts the cross-fade at the scene time and asks for
// frame updates; leaving puts the fader back to rest; entering again takes
// it up again.
TEST_F(CharacterImage, EnteringChoosesModelsAndStartsTheCrossFadeLeavingRestsIt) {
  TKZImageManager& images = scene.GetImageManager();
  ASSERT_TRUE(images.InitOctree({0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 64.0f}));
  images.Activate(&scene);
  TCharacterR kind;
  TREModelResource ridden;
  image.resource = &kind;
  image.mounted = 1;
  image.mountedModels[0] = &ridden;
  image.transform.position = {5.0f, 0.0f, 6.0f};
  image.entityId = 40;
  scene.currentTime = 700000;
  image.AttachToManager(&images);
  for (int32_t entry = 0; entry < 2; ++entry) {
    images.AddImage(&image);
    EXPECT_EQ(image.mainModel, &ridden) << entry;
    EXPECT_EQ(image.boundingSphere.centre.x, 5.0f);
    EXPECT_EQ(image.boundingSphere.centre.z, 6.0f);
    EXPECT_EQ(image.lodFader.state, TLODCrossFaderI::kUninitialised);
    EXPECT_EQ(image.lodFader.lastTime, scene.currentTime);
    EXPECT_EQ(image.lodFader.resource, &kind.lodCrossFade);
    EXPECT_EQ(image.lodFader.image, &image);
    EXPECT_EQ(image.lodFader.owner, &image);
    EXPECT_NE(image.state & TKZImage::kStateInUpdateSet, 0) << "frame updates";
    images.RemoveImage(&image);
    EXPECT_EQ(image.sceneBits & TKZImage::kSceneInScene, 0);
    EXPECT_EQ(image.lodFader.state, TLODCrossFaderI::kSteady);
    EXPECT_EQ(image.lodFader.fade, 1.0f);
    EXPECT_EQ(image.lodFader.resource, nullptr);
    EXPECT_EQ(image.lodFader.image, nullptr);
    EXPECT_EQ(image.lodFader.owner, nullptr);
    EXPECT_EQ(image.lodFader.lastTime, 0);
    scene.currentTime += 100000;
  }
  image.DetachFromManager(&images);
  images.Deactivate();
  image.resource = nullptr;
}

TEST_F(CharacterImage, CameraCollidersOnBonesCatchTheNearestRayEntry) {
  TCharacterR kind;
  TREModelResource model;
  TEMatrix4x4 identity = {};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  const int32_t root = model.frameSet.AddFrame(identity, "Root", -1);
  model.frameSet.AssignMatrixIndex(root);
  const int32_t head = model.frameSet.AddFrame(identity, "Head", root);
  model.frameSet.AssignMatrixIndex(head);
  kind.cameraCollide = 1;
  kind.bossProperties.bigBadBoss = 1;
  kind.bossProperties.extraCameraColliders.colliders[3].bone.boneName = "Head";
  kind.bossProperties.extraCameraColliders.colliders[3].sphereRadius = 0.5f;
  kind.bossProperties.extraCameraColliders.colliders[4].bone.boneName = "Missing";
  kind.bossProperties.extraCameraColliders.colliderCount = 2;
  image.resource = &kind;
  image.mainModel = &model;
  // The current pose: the head 2 m up; the image at x 10, scaled twice.
  TCharacterV view;
  TEMatrix4x4 bones[2] = {identity, identity};
  bones[1].m[3][1] = 2.0f;
  view.poseList.SetFromMatrices(2, bones);
  view.position = {10.0f, 0.0f, 0.0f};
  view.scale = 2.0f;
  view.appearanceId = image.appearanceId;
  image.ApplySnapshot(view);
  image.mainModel = &model;

  TKZPickProbe probe;
  probe.mode = 2;
  probe.origin = {0.0f, 4.0f, 0.0f};
  probe.direction = {1.0f, 0.0f, 0.0f};
  TKZPickResult result;
  image.PickTest(probe, &result);
  EXPECT_EQ(result.object, &image);
  EXPECT_NEAR(result.distance, 9.0f, 1e-4f) << "the sphere of radius 1 around (10, 4, 0)";
  ASSERT_EQ(image.colliderBones.GetCount(), 20);
  EXPECT_EQ(image.colliderBones.GetAt(3), 1);
  EXPECT_EQ(image.colliderBones.GetAt(4), -1);

  // Too short a probe, a nearer result or no camera collision: unchanged.
  struct Case {
    float length;
    float resultDistance;
    uint8_t collide;
  };
  const Case misses[] = {{8.0f, __builtin_huge_valf(), 1}, {65535.0f, 5.0f, 1}, {65535.0f, __builtin_huge_valf(), 0}};
  for (const Case& test : misses) {
    probe.length = test.length;
    kind.cameraCollide = test.collide;
    TKZPickResult other;
    other.distance = test.resultDistance;
    image.PickTest(probe, &other);
    EXPECT_EQ(other.object, nullptr);
  }
  // Camera probes (filter 1) reach the image only with camera collision on.
  const struct {
    uint32_t filter;
    uint8_t collide;
    bool accepted;
  } filters[] = {{1, 1, true}, {1, 0, false}, {0, 0, true}, {2, 0, true}};
  for (const auto& test : filters) {
    kind.cameraCollide = test.collide;
    EXPECT_EQ(image.AcceptsQuery(test.filter), test.accepted) << test.filter << " " << int(test.collide);
  }
  image.resource = nullptr;
  EXPECT_FALSE(image.AcceptsQuery(1)) << "no resource";
  image.mainModel = nullptr;
}

TEST_F(CharacterImage, GibsTakeThePushDirectionOnlyFromARecordThatHoldsIt) {
  image.HandleCommand(TCharacterI::kCommandGibs, nullptr, 0);
  EXPECT_TRUE(image.gibs.empty()) << "no gibbed body";

  TEResourceManager manager;
  TERef pieces;
  pieces.Adopt(new TREModelResource);
  ASSERT_EQ(manager.RegisterResource(pieces.As<TREModelResource>(), "[SYSTEM]GIBS\\1", 1), S_OK);
  TCharacterR kind;
  kind.gibbedBody.SetTargetByName("[SYSTEM]GIBS\\1");
  kind.gibbedBody.Attach(&kind, &manager, nullptr);
  image.resource = &kind;
  image.scale = 1.5f;
  image.transform.position = {1.0f, 2.0f, 3.0f};

  const float record[6] = {9.0f, 9.0f, 9.0f, 0.0f, 3.0f, 4.0f};
  struct Case {
    const void* data;
    int32_t length;
    TEVector3 push;
  };
  const Case cases[] = {{record, 24, {0.0f, 0.6f, 0.8f}},
                        {record, 23, {0.0f, 0.0f, 0.0f}},
                        {record, 12, {0.0f, 0.0f, 0.0f}},
                        {nullptr, 24, {0.0f, 0.0f, 0.0f}}};
  for (const Case& test : cases) {
    image.gibs.clear();
    image.HandleCommand(TCharacterI::kCommandGibs, test.data, test.length);
    ASSERT_EQ(image.gibs.size(), 1u) << test.length;
    const TCGibSpawnRecord& gib = image.gibs[0];
    EXPECT_EQ(gib.resource, pieces.Get());
    EXPECT_NEAR(gib.push.y, test.push.y, 1e-6f) << test.length;
    EXPECT_NEAR(gib.push.z, test.push.z, 1e-6f) << test.length;
    EXPECT_EQ(gib.position.z, 3.0f);
    EXPECT_EQ(gib.scale, 1.5f);
    EXPECT_EQ(gib.lifetime, 3500000);
    EXPECT_EQ(gib.fadeTime, 500000);
    EXPECT_EQ(gib.linearSpeed[1], 12.0f);
    EXPECT_EQ(gib.mass, 1000.0f);
  }
  image.resource = nullptr;
  kind.gibbedBody.Detach();
}

// The image's collision parts: the collider's capsule scaled and placed in
// the world (space 1) or unscaled at the origin (space 0); the model mode
// without a model, the empty mode and no resource give none; a bad mode or
// space fails.
TEST_F(CharacterImage, CollisionPartsFollowTheColliderMode) {
  struct Seen {
    std::vector<TKZCollisionPart> parts;
    std::vector<TRECapsule> capsules;
  } seen;
  auto collect = +[](const TKZCollisionPart& part, void* user) {
    auto* s = static_cast<Seen*>(user);
    s->parts.push_back(part);
    if (part.type == TKZCollisionPart::kCapsule) s->capsules.push_back(part.GetCapsule());
    return true;
  };
  TCharacterR kind;
  kind.colliderSettings.mode = 0;
  kind.colliderSettings.height = 2.0f;
  kind.colliderSettings.radius = 0.5f;
  EXPECT_EQ(image.ForEachCollisionPartIn(collect, 1, &seen), 0);
  EXPECT_TRUE(seen.parts.empty()) << "no resource: no parts";

  image.resource = &kind;
  TCharacterV view;
  view.position = {10.0f, 0.0f, 0.0f};
  view.scale = 2.0f;
  view.appearanceId = image.appearanceId;
  image.ApplySnapshot(view);
  // The scene's own walk goes through the image interface: the world space.
  EXPECT_EQ(image.ForEachCollisionPart(reinterpret_cast<void*>(collect), &seen), 0);
  ASSERT_EQ(seen.capsules.size(), 1u);
  EXPECT_NEAR(seen.capsules[0].centre.x, 10.0f, 1e-4f);
  EXPECT_NEAR(seen.capsules[0].centre.y, 2.0f, 1e-4f);
  EXPECT_NEAR(seen.capsules[0].radius, 1.0f, 1e-4f);
  EXPECT_NEAR(seen.capsules[0].halfAxis.y, 1.0f, 1e-4f);
  seen.capsules.clear();
  EXPECT_EQ(image.ForEachCollisionPartIn(collect, 0, &seen), 0);
  ASSERT_EQ(seen.capsules.size(), 1u);
  EXPECT_NEAR(seen.capsules[0].centre.x, 0.0f, 1e-4f);
  EXPECT_NEAR(seen.capsules[0].centre.y, 1.0f, 1e-4f);
  EXPECT_NEAR(seen.capsules[0].radius, 0.5f, 1e-4f);

  struct Case {
    int32_t mode;
    int32_t space;
    int32_t result;
  };
  const Case none[] = {{1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {3, 1, -1}, {0, 2, -1}, {0, -1, -1}};
  for (const Case& test : none) {
    kind.colliderSettings.mode = test.mode;
    seen.parts.clear();
    EXPECT_EQ(image.ForEachCollisionPartIn(collect, test.space, &seen), test.result) << test.mode << " " << test.space;
    EXPECT_TRUE(seen.parts.empty()) << test.mode << " " << test.space;
  }
  image.resource = nullptr;
}

// Model picks (probe mode 1) test the main model's hit volumes in the
// current pose, at scale 1 whatever the image's scale.
class CharacterImageModelPick : public modeltest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    TREMeshResource* body = Register(modeltest::MakeSkinnedMesh({"Hips", "Spine", "Chest"}), "Body");
    // A half-unit hit box on the chest.
    const TREOrientedBox box = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}};
    body->frameSet.hitBoxes.SetItems(&box, 1);
    body->frameSet.frames[2].hitBoxIndex = 0;
  }
};

TEST_F(CharacterImageModelPick, TheRayMeetsTheHitVolumesOfTheCurrentPose) {
  TestImage image;
  TREModelResource* model = MakeModel({"Body"});
  image.mainModel = model;
  TKZPickProbe probe;
  probe.mode = 1;
  probe.origin = {10.0f, 3.0f, -10.0f};
  probe.direction = {0.0f, 0.0f, 1.0f};
  TKZPickResult result;
  image.PickTest(probe, &result);
  EXPECT_EQ(result.object, nullptr) << "no pose yet";

  // The chest raised to 3 m; the image at x 10, scaled twice.
  TCharacterV view;
  view.position = {10.0f, 0.0f, 0.0f};
  view.scale = 2.0f;
  const TEMatrix4x4 bones[3] = {modeltest::Translation(0, 0, 0), modeltest::Translation(0, 1, 0),
                                modeltest::Translation(0, 3, 0)};
  ASSERT_TRUE(view.poseList.SetFromMatrices(3, bones));
  image.ApplySnapshot(view);
  image.mainModel = model;
  image.PickTest(probe, &result);
  EXPECT_EQ(result.object, &image);
  EXPECT_NEAR(result.distance, 9.5f, 1e-4f) << "the half-unit box, not scaled";

  // The rest pose's chest height misses; a nearer result stays; another
  // mode tests nothing; without a model nothing.
  struct Case {
    float height;
    float nearer;
    int32_t mode;
    bool withModel;
  };
  const Case misses[] = {{2.0f, __builtin_huge_valf(), 1, true},
                         {3.0f, 9.0f, 1, true},
                         {3.0f, __builtin_huge_valf(), 3, true},
                         {3.0f, __builtin_huge_valf(), 1, false}};
  for (const Case& test : misses) {
    probe.origin.y = test.height;
    probe.mode = test.mode;
    image.mainModel = test.withModel ? model : nullptr;
    TKZPickResult other;
    other.distance = test.nearer;
    image.PickTest(probe, &other);
    EXPECT_EQ(other.object, nullptr) << test.height << " " << test.mode;
    EXPECT_EQ(other.distance, test.nearer);
  }
  image.mainModel = nullptr;
}

namespace {

// The cross-fade held at a blend; every draw goes the image's own way.
class BlendedImage : public TCharacterI {
 public:
  float EvaluateLODCrossFade() override { return blend; }
  void QueueTaskIcon(const TTaskIconRecord& icon) override { icons.push_back(icon); }
  float blend = 1.0f;
  std::vector<TTaskIconRecord> icons;
};

// A character image that the scene's image manager brought in, seen by the
// scene's camera, drawn by the manager's render pass into a frame's renderer.
class CharacterImageDraws : public modeltest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    Register(modeltest::MakeSkinnedMesh({"Hips", "Spine", "Chest"}), "Body");
    Register(modeltest::MakeSkinnedMesh({"Chest", "Hips"}), "Coarse");
    ASSERT_EQ(0, scene.Initialize(nullptr));
    ASSERT_TRUE(scene.GetImageManager().InitOctree({0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 64.0f}));
    scene.GetImageManager().Activate(&scene);
    scene.cameraPosition = {10.0f, 2.0f, 0.0f};
    ViewFrustumFromCamera({{10.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 1.0f,
                           1.0f, 0.5f, 100.0f},
                          &scene.cameraFrustum);
    image.entityId = 51;
    image.AttachToManager(&scene.GetImageManager());
    // The snapshot: at (10, 0, 10), three bones raised 0, 1 and 3 m.
    TCharacterV view;
    view.position = {10.0f, 0.0f, 10.0f};
    const TEMatrix4x4 bones[3] = {modeltest::Translation(0, 0, 0), modeltest::Translation(0, 1, 0),
                                  modeltest::Translation(0, 3, 0)};
    ASSERT_TRUE(view.poseList.SetFromMatrices(3, bones));
    image.ApplySnapshot(view);
    scene.GetImageManager().AddImage(&image);
  }
  void TearDown() override {
    scene.GetImageManager().RemoveImage(&image);
    image.DetachFromManager(&scene.GetImageManager());
    scene.GetImageManager().Deactivate();
    ModelTest::TearDown();
  }
  // The scene's culling and its images' render pass for one frame.
  void RenderFrame() {
    modeltest::Draws().clear();
    image.UpdateBoundingSphere();
    scene.GetImageManager().Cull();
    scene.GetImageManager().RenderImages(&renderer);
  }

  TKZScene scene;
  BlendedImage image;
  TRERenderer renderer;
};

}  // namespace

TEST_F(CharacterImageDraws, TheScenesPassSubmitsTheModelInThePoseWithTheDrawColour) {
  RenderFrame();
  EXPECT_TRUE(modeltest::Draws().empty()) << "no main model: nothing";

  image.mainModel = MakeModel({"Body"});
  image.viewFlags = TCharacterV::kViewDrawn;
  const float alpha[3] = {0.5f, 0.5f, 0.5f};
  image.SetObserverAlpha(alpha);
  RenderFrame();
  ASSERT_EQ(modeltest::Draws().size(), 1u);
  const modeltest::RecordedDraw& draw = modeltest::Draws()[0];
  EXPECT_EQ(draw.renderer, &renderer) << "into the frame's renderer";
  EXPECT_EQ(draw.world.m[3][0], 10.0f) << "placed by the image";
  EXPECT_EQ(draw.world.m[3][2], 10.0f);
  ASSERT_EQ(draw.bones.size(), 3u);
  EXPECT_EQ(draw.bones[1].m[3][1], 1.0f) << "the pose's bone matrices";
  EXPECT_EQ(draw.bones[2].m[3][1], 3.0f);
  EXPECT_EQ(draw.info.tint[3], 0.5f) << "the relation's opacity";
  EXPECT_EQ(draw.info.tint[0], 1.0f);
  EXPECT_EQ(draw.info.opacity, 1.0f) << "the distance weight near the camera";

  // Red highlight; an image on a layer draws through the layer tint, whose
  // draw is opaque in its colour.
  image.viewFlags |= TCharacterV::kViewRed;
  image.layerId = 4;
  RenderFrame();
  ASSERT_EQ(modeltest::Draws().size(), 1u);
  EXPECT_EQ(modeltest::Draws()[0].info.tint[0], 2.0f);
  EXPECT_EQ(modeltest::Draws()[0].info.tint[1], 0.0f);
  EXPECT_EQ(image.rendered, 1);

  // Not drawn (state flag 0x80000000): no model, but the icon a raise asked
  // for still goes up, once.
  image.viewFlags = 0;
  image.iconStrength = 0.7f;
  RenderFrame();
  EXPECT_TRUE(modeltest::Draws().empty());
  ASSERT_EQ(image.icons.size(), 1u);
  EXPECT_EQ(image.icons[0].strength, 0.7f);
  RenderFrame();
  EXPECT_EQ(image.icons.size(), 1u);
  image.mainModel = nullptr;
}

// The low-detail half of a cross-fade draws with a negative weight and the
// detailed pose seen through its bone map.
TEST_F(CharacterImageDraws, TheLowDetailModelTakesTheRemappedPoseAndANegativeWeight) {
  image.mainModel = MakeModel({"Body"});
  image.lodModel = MakeModel({"Coarse"});
  TEIntList map;
  map.Add(2);  // the coarse chest is the body's chest, its hips the body's hips
  map.Add(0);
  image.lodBoneMap = &map;
  image.blend = 0.4f;
  RenderFrame();
  ASSERT_EQ(modeltest::Draws().size(), 2u);
  const modeltest::RecordedDraw& detailed = modeltest::Draws()[0];
  const modeltest::RecordedDraw& coarse = modeltest::Draws()[1];
  EXPECT_NEAR(detailed.info.opacity, 0.4f, 1e-6f);
  ASSERT_EQ(detailed.bones.size(), 3u);
  EXPECT_NEAR(coarse.info.opacity, -0.6f, 1e-6f) << "the fading-out half";
  ASSERT_EQ(coarse.bones.size(), 2u);
  EXPECT_EQ(coarse.bones[0].m[3][1], 3.0f) << "the body's chest";
  EXPECT_EQ(coarse.bones[1].m[3][1], 0.0f);
  EXPECT_EQ(coarse.world.m[3][2], 10.0f);
  image.mainModel = image.lodModel = nullptr;
  image.lodBoneMap = nullptr;
}
