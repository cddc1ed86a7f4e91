// The custom object's image: its model pair drawn through the cross-fader
// with the switches' flags, the image's scale and alpha; camera-collision
// queries by "Camera Collide" and collider probes on the camera collider
// override; the thrown pieces kept by the detail, the pieces' own generator
// and the pieces set flying in the image's scene.
#include <gtest/gtest.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "base/Resource/EResourceManager.h"
#include "game/Objects/CustomObject.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "kz/Grid/KZMotionCurve.h"
#include "kz/Grid/KZMotionManager.h"
#include "kz/Grid/tests/OpenMotionGround.h"
#include "kz/World/KZScene.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelResource.h"

namespace {

struct Drawn {
  const TREModelResource* model;
  uint32_t flags;
  float weight;
  float alpha;
  float scale;
};

class RecordingImage : public TCustomOI {
 public:
  void DrawModelPose(const TImageRenderRecord& record) override {
    drawn.push_back({record.model, record.flags, record.weight, record.alpha, record.pose ? record.pose->scale : 0.0f});
  }
  std::vector<Drawn> drawn;
};

struct ImageOnResource {
  ImageOnResource() {
    resource.model = &high;
    image.SetResource(&resource);
  }
  ~ImageOnResource() {
    image.SetResource(nullptr);
    resource.model = nullptr;
    resource.lowDetailModel = nullptr;
  }
  TREModelResource high, low;
  TCustomOR resource;
  RecordingImage image;
};

TEST(CustomObjectImage, TheModelIsDrawnWithTheSwitchesFlagsAtTheImagesScale) {
  struct Case {
    uint8_t disableShadow, highBias;
    uint32_t flags;
  };
  const Case cases[] = {
      {0, 0, TCustomOI::kDrawCamera | TCustomOI::kDrawShadow},
      {1, 0, TCustomOI::kDrawCamera},
      {0, 1, TCustomOI::kDrawCamera | TCustomOI::kDrawShadow | TCustomOI::kDrawHighBiasShadow},
  };
  for (const Case& c : cases) {
    ImageOnResource on;
    on.image.scale = 1.25f;
    on.image.distanceAlpha = 0.5f;
    on.image.disableShadow = c.disableShadow;
    on.image.highBiasShadow = c.highBias;
    on.image.Render(nullptr);
    ASSERT_EQ(on.image.drawn.size(), 1u);
    EXPECT_EQ(on.image.drawn[0].model, &on.high);
    EXPECT_EQ(on.image.drawn[0].flags & ~0x4u, c.flags);
    EXPECT_FLOAT_EQ(on.image.drawn[0].weight, 1.0f);
    EXPECT_FLOAT_EQ(on.image.drawn[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(on.image.drawn[0].scale, 1.25f);
    EXPECT_EQ(on.image.drawPose, nullptr) << "the pose lives for the draw only";
  }
  // The distance alpha as it stands once set, fully faded included; before
  // its first frame (-1) the model is drawn whole.
  for (const float alpha : {0.0f, -1.0f}) {
    ImageOnResource on;
    on.image.distanceAlpha = alpha;
    on.image.Render(nullptr);
    ASSERT_EQ(on.image.drawn.size(), 1u);
    EXPECT_FLOAT_EQ(on.image.drawn[0].alpha, alpha < 0.0f ? 1.0f : alpha);
  }
  // Without a resource there is nothing to draw.
  RecordingImage bare;
  bare.Render(nullptr);
  EXPECT_TRUE(bare.drawn.empty());
}

TEST(CustomObjectImage, ALowDetailModelIsDrawnOutOfRangeAndBothWhileFading) {
  ImageOnResource on;
  on.resource.lowDetailModel = &on.low;
  // Set up as entering a scene does; no camera is out of the high model's range.
  ASSERT_EQ(TLODCrossFaderR::SetupFader(0, &on.image.crossFader, nullptr, &on.image), 0);
  on.image.Render(nullptr);
  ASSERT_EQ(on.image.drawn.size(), 1u);
  EXPECT_EQ(on.image.drawn[0].model, &on.low);

  // Half-way through a fade: the high model, the low one with the
  // complementary dither, then the low one whole outside the camera's pass.
  on.image.drawn.clear();
  on.image.crossFader.DrawCrossFaded({&on.high, &on.low, nullptr, 1.0f, {}}, 0.5f);
  EXPECT_TRUE(on.image.drawn.empty()) << "draws only while Render holds the pose";
  on.image.crossFader.state = TLODCrossFaderI::kFadingOut;
  on.image.crossFader.fade = 0.5f;
  on.image.Render(nullptr);
  ASSERT_EQ(on.image.drawn.size(), 3u);
  EXPECT_EQ(on.image.drawn[0].model, &on.high);
  EXPECT_GT(on.image.drawn[0].weight, 0.0f);
  EXPECT_EQ(on.image.drawn[1].model, &on.low);
  EXPECT_LT(on.image.drawn[1].weight, 0.0f);
  EXPECT_EQ(on.image.drawn[2].model, &on.low);
  EXPECT_FLOAT_EQ(on.image.drawn[2].weight, 1.0f);
  EXPECT_EQ(on.image.drawn[2].flags & TCustomOI::kDrawCamera, 0u);
}

TEST(CustomObjectImage, AGhostModelIsDrawnOnlyUnderItsDisplayFlagsOrTheOverride) {
  ImageOnResource ghost;
  ghost.resource.ghostModel = 1;
  ghost.image.Render(nullptr);
  EXPECT_TRUE(ghost.image.drawn.empty());
  ghost.image.ghostOverride = 1;
  ghost.image.Render(nullptr);
  EXPECT_EQ(ghost.image.drawn.size(), 1u);
}

// A model's device objects exist only while it is in use: the image in a
// scene holds a use of its model pair, moves it with a new resource and
// gives it up leaving the scene or going.
TEST(CustomObjectImage, InASceneTheImageHoldsAUseOfItsModelPair) {
  TERef sceneRef;
  sceneRef.Adopt(new TKZScene);
  TREModelResource other;
  TCustomOR second;
  second.model = &other;
  {
    ImageOnResource on;
    on.resource.lowDetailModel = &on.low;
    EXPECT_EQ(on.high.GetUseCount(), 0) << "not before the scene";
    on.image.EnterScene(sceneRef.As<TKZScene>());
    EXPECT_EQ(on.high.GetUseCount(), 1);
    EXPECT_EQ(on.low.GetUseCount(), 1);
    on.image.SetResource(&second);
    EXPECT_EQ(on.high.GetUseCount(), 0);
    EXPECT_EQ(on.low.GetUseCount(), 0);
    EXPECT_EQ(other.GetUseCount(), 1);
    on.image.LeaveScene();
    EXPECT_EQ(other.GetUseCount(), 0);
    on.image.SetResource(&on.resource);
    EXPECT_EQ(on.high.GetUseCount(), 0) << "a resource set outside a scene takes none";
    on.image.EnterScene(sceneRef.As<TKZScene>());
    EXPECT_EQ(on.high.GetUseCount(), 1);
  }
  second.model = nullptr;
}

TEST(CustomObjectImage, CameraCollisionQueriesNeedCameraCollideAndAClearFlag) {
  ImageOnResource on;
  EXPECT_FALSE(on.image.AcceptsQuery(1));
  EXPECT_TRUE(on.image.AcceptsQuery(2));
  on.resource.cameraCollide = 1;
  EXPECT_TRUE(on.image.AcceptsQuery(1));
  on.image.imageFlags = 1;
  EXPECT_FALSE(on.image.AcceptsQuery(1));
  EXPECT_TRUE(on.image.AcceptsQuery(0));
  TCustomOI bare;
  EXPECT_FALSE(bare.AcceptsQuery(1));
}

// Collider probes (mode 2) meet the camera collider override, placed and
// scaled as the image; a hit already found as near keeps its place. Other
// probes take the base's test, which meets nothing without collision meshes.
TEST(CustomObjectImage, ColliderProbesMeetTheCameraColliderOverride) {
  TEResourceManager manager;
  TERef collider;
  collider.Adopt(new TREColliderResource);
  TREOrientedBox box{};
  box.axes[0] = {1.0f, 0.0f, 0.0f};
  box.axes[1] = {0.0f, 1.0f, 0.0f};
  box.axes[2] = {0.0f, 0.0f, 1.0f};
  box.extents[0] = box.extents[1] = box.extents[2] = 1.0f;
  collider.As<TREColliderResource>()->SetBoxes(&box, 1);
  ASSERT_EQ(manager.RegisterResource(collider.As<TEResource>(), "Override", -1), 0);
  {
    ImageOnResource on;
    TREColliderResourceLink& link = on.resource.cameraColliderOverride;
    link.Attach(&on.resource, &manager, nullptr);
    link.SetTarget(collider.As<TEResource>());
    ASSERT_EQ(link.GetResource(), collider.Get());
    on.image.transform.position = {0.0f, 0.0f, 10.0f};
    on.image.scale = 2.0f;
    TKZPickProbe probe;
    probe.mode = 2;
    TKZPickResult result;
    on.image.PickTest(probe, &result);
    EXPECT_EQ(result.object, &on.image);
    EXPECT_NEAR(result.distance, 8.0f, 1e-4f) << "the scaled box's near face";

    TEObject other;
    TKZPickResult asNear;
    asNear.object = &other;
    asNear.distance = result.distance;
    on.image.PickTest(probe, &asNear);
    EXPECT_EQ(asNear.object, &other);

    probe.mode = 1;
    TKZPickResult mesh;
    on.image.PickTest(probe, &mesh);
    EXPECT_EQ(mesh.object, nullptr) << "mesh probes do not meet the override";
    link.Detach();
  }
  manager.UnregisterResource(collider.As<TEResource>());
}

TEST(CustomObjectImage, PiecesAreDroppedByTheDetailBatchByBatch) {
  struct Case {
    int32_t count;
    float detail;
    size_t kept;
  };
  // Per batch of n: n - min(trunc(n (1 - f)), n - 1) kept.
  const Case cases[] = {{10, 1.0f, 10}, {10, 2.0f, 10}, {10, 0.5f, 5},  {10, 0.0f, 1},
                        {40, 0.5f, 20}, {40, 0.0f, 2},  {33, 0.75f, 25}, {0, 0.5f, 0}};
  for (const Case& c : cases) {
    std::vector<int32_t> kept;
    TCustomOI::PickPieces(c.count, c.detail, &kept);
    EXPECT_EQ(kept.size(), c.kept) << c.count << " at " << c.detail;
    for (size_t i = 1; i < kept.size(); ++i) EXPECT_LT(kept[i - 1], kept[i]) << "list order";
    for (const int32_t index : kept) {
      EXPECT_GE(index, 0);
      EXPECT_LT(index, c.count);
    }
  }
  // The drops draw from the calling thread's generator: the same state, the
  // same pieces.
  SeedRandom(99);
  std::vector<int32_t> first, second;
  TCustomOI::PickPieces(32, 0.5f, &first);
  SeedRandom(99);
  TCustomOI::PickPieces(32, 0.5f, &second);
  EXPECT_EQ(first, second);
}

TEST(CustomObjectImage, APiecesMotionDrawsSevenNumbersFromItsOwnGenerator) {
  TCustomOI image;
  image.scale = 2.0f;
  image.transform.position = {1.0f, 2.0f, 3.0f};
  TREModelResource model;
  uint32_t& state = TCustomOI::PieceGeneratorState();
  EXPECT_EQ(state, 4660u) << "never seeded: the process's first piece starts from 4660";
  state = 4660;
  TKZModelMotionInfo motion;
  image.BuildPieceMotion({&model, nullptr}, 500, &motion);
  uint32_t expected = 4660;
  for (int i = 0; i < 7; ++i) RandomUnitFromState(&expected);
  EXPECT_EQ(state, expected);
  EXPECT_EQ(motion.model, &model);
  EXPECT_EQ(motion.startTime, 500);
  EXPECT_FLOAT_EQ(motion.startPosition.y, 2.0f);
  EXPECT_GE(motion.factor, 0.7f);
  EXPECT_LT(motion.factor, 1.3f);
  EXPECT_GE(motion.rate, 0.7f);
  EXPECT_LT(motion.rate, 1.3f);
  EXPECT_LE(motion.bounces, 2);
  EXPECT_GE(motion.height, 3.0f) << "(r + 1.5) x the scale";
  EXPECT_LT(motion.height, 5.0f);
  EXPECT_NEAR(motion.directionX * motion.directionX + motion.directionZ * motion.directionZ, 1.0f, 1e-5f);
  EXPECT_EQ(motion.holdTime, static_cast<int64_t>(TCustomOI::kPieceSeconds * 1000000.0f));
}

// Image command 0x2001 in a scene sets each kept piece flying (all of them
// at full detail, the scene's detail without game services); a list without
// pieces, an empty list and a short block set none.
TEST(CustomObjectImage, ThrownPiecesFlyInTheImagesScene) {
  TREModelResource model;
  TKZScene scene;
  ASSERT_TRUE(scene.GetImageManager().InitOctree({-64.0f, -64.0f, -64.0f}, {64.0f, 64.0f, 64.0f}));
  ASSERT_EQ(scene.GetImageManager().Activate(&scene), 0);
  TKZMotionManager& motions = scene.GetMotionManager();
  motions.Init(&scene, 16);
  motiontest::OpenMotionGround ground;
  motions.SetGroundAccess(&ground);
  TCustomOI image;
  image.AttachToManager(&scene.GetImageManager());
  const TCustomPiece pieces[3] = {{&model, nullptr}, {&model, &model}, {nullptr, &model}};
  const auto flyingAfter = [&](const TCustomPieceList& list, int32_t length) {
    image.HandleCommand(TCustomOI::kCommandPieces, &list, length);
    return motions.GetFlying().GetCount();
  };
  const int32_t full = static_cast<int32_t>(sizeof(TCustomPieceList));
  EXPECT_EQ(flyingAfter({nullptr, 3}, full), 0) << "no pieces";
  EXPECT_EQ(flyingAfter({pieces, 0}, full), 0);
  EXPECT_EQ(flyingAfter({pieces, 3}, full - 1), 0) << "a short block";
  EXPECT_EQ(flyingAfter({pieces, 3}, full), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(motions.GetFlying().GetObject(i)->model, &model);
  motions.ResetAll();
  image.DetachFromManager(&scene.GetImageManager());
  scene.GetImageManager().Deactivate();
}

}  // namespace
