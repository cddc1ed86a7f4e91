// Items in the world and in the scene: the entity in the world's entity
// octree and its image in the scene's image octree answer mesh probes by
// the item's model, drawn at the item's placement and scale (other probe
// modes pass them by); the image's draw fades while the item stands between
// the camera and what the player looks at.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Items/ItemClasses.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZIOctree.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "kz/Core/KZClient.h"
#include "kz/World/KZScene.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/tests/ModelFixture.h"
#include "render/Scene/RECamera.h"
#include "testsupport/MakeObject.h"

namespace {

// A carrier drawn at twice the size.
class TallCarrier : public TLocalEntity {
 public:
  float GetScale() override { return 2.0f; }
};

// Where the player looks.
class FocusClient : public TKZClient {
 public:
  bool GetFocusPoint(TEVector3* out) const override {
    *out = point;
    return true;
  }
  TEVector3 point = {0.0f, 0.0f, 0.0f};
};

// The model fixture's meshes and models, kept beside the world fixture.
class Models : public modeltest::ModelTest {
 public:
  void TestBody() override {}
  using ModelTest::MakeModel;
  using ModelTest::Register;
  using ModelTest::SetUp;
  using ModelTest::TearDown;
};

class ItemSceneTest : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    models.SetUp();
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    Start();
    ASSERT_TRUE(scene.GetImageManager().InitOctree({-64.0f, -64.0f, -64.0f}, {64.0f, 64.0f, 64.0f}));
    ASSERT_EQ(scene.GetImageManager().Activate(&scene), 0);

    // Hips, spine and chest one above the other; a half-unit hit box on the
    // chest only.
    TREMeshResource* body = models.Register(modeltest::MakeSkinnedMesh({"Hips", "Spine", "Chest"}), "Body");
    const TREOrientedBox box = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}};
    body->frameSet.hitBoxes.SetItems(&box, 1);
    body->frameSet.frames[2].hitBoxIndex = 0;
    TREModelResource* model = models.MakeModel({"Body"});
    model->box = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {2.0f, 3.0f, 2.0f}, {0, 2, 0}};
    sword.model = model;
  }
  void TearDown() override {
    Clear();
    scene.GetImageManager().Deactivate();
    WorldFixture::TearDown();
    models.TearDown();
  }
  // The item leaves the world and its image the scene.
  void Clear() {
    if (image) scene.GetImageManager().RemoveImage(image.As<TKZImage>());
    if (itemHeld && itemHeld.As<TItemE>()->manager)
      world.GetEntityManager().GetRoot().RemoveEntity(itemHeld.As<TItemE>());
    image.ReleaseRef();
    itemHeld.ReleaseRef();
  }
  // The sword in the world at x 10, its image in the scene from its view.
  TItemE* Place(TKZEntity* carrier) {
    EXPECT_EQ(sword.SpawnEntity(itemHeld), 0);
    auto* item = itemHeld.As<TItemE>();
    item->worldTransform.position = {10.0f, 0.0f, 0.0f};
    item->SetCarrier(carrier);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(item), 0);
    item->UpdateBoundingSphere();
    TERef view;
    item->CreateView(view);
    view.As<TKZView>()->CopyFromEntity(0, item);
    view.As<TKZView>()->CreateImage(image);
    auto* shown = image.As<TItemI>();
    shown->entityId = item->id;
    shown->AttachToManager(&scene.GetImageManager());
    view.As<TKZView>()->ApplyToImage(0, shown);
    scene.GetImageManager().AddImage(shown);
    shown->UpdateBoundingSphere();
    return item;
  }

  Models models;
  TKZScene scene;
  TSwordIR sword;
  TERef itemHeld, image;
};

TEST_F(ItemSceneTest, EntityAndImageAnswerMeshProbesByTheModelAtTheItemsPlacementAndScale) {
  struct Case {
    const char* name;
    int32_t mode;
    float height;       // of the ray, running along +z from z -10
    bool carriedByTall;  // carrier scale 2: the chest box at 4, one unit half-size
    float before;        // the probe's best distance so far
    float expected;      // infinity: not picked
  };
  const float none = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"through the chest", 1, 2.0f, false, none, 9.5f},
      {"below the hit box", 1, 0.0f, false, none, none},
      {"a nearer hit stands", 1, 2.0f, false, 5.0f, none},
      {"carried: the carrier's scale", 1, 4.0f, true, none, 9.0f},
      {"carried: not at the unscaled chest", 1, 2.0f, true, none, none},
      {"collider probe", 2, 2.0f, false, none, none},
      {"part probe", 4, 2.0f, false, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TERef carrier;
    if (c.carriedByTall) {
      carrier.Adopt(new TallCarrier);
      carrier.As<TLocalEntity>()->id = 77;
    }
    TItemE* item = Place(carrier.As<TKZEntity>());
    TKZPickProbe probe;
    probe.origin = {10.0f, c.height, -10.0f};
    probe.direction = {0.0f, 0.0f, 1.0f};
    probe.length = 100.0f;
    probe.mode = c.mode;

    TKZPickResult entityResult;
    entityResult.distance = c.before;
    world.GetEntityManager().GetEntityOctree().PickRay(probe, &entityResult);
    TKZPickResult imageResult;
    imageResult.distance = c.before;
    scene.GetImageManager().GetOctree().PickRay(probe, &imageResult);
    if (std::isinf(c.expected)) {
      EXPECT_EQ(entityResult.object, nullptr);
      EXPECT_EQ(entityResult.distance, c.before);
      EXPECT_EQ(imageResult.object, nullptr);
      EXPECT_EQ(imageResult.distance, c.before);
    } else {
      EXPECT_EQ(entityResult.object, item);
      EXPECT_FLOAT_EQ(entityResult.distance, c.expected);
      EXPECT_EQ(imageResult.object, image.Get());
      EXPECT_FLOAT_EQ(imageResult.distance, c.expected);
    }
    item->SetCarrier(nullptr);
    Clear();
  }
}

}  // namespace

TEST_F(ItemSceneTest, TheDrawFadesWhileTheItemStandsBetweenTheCameraAndTheFocus) {
  TOcclusionFadingR& fading = sword.GetOcclusionFading();
  fading.enabled = 1;
  fading.useHitVolumes = 0;
  fading.AddVolume(0, {0.0f, 2.0f, 0.0f}, 1.0f);
  fading.overrideGradientEnabled = 1;
  fading.overrideGradient.SetStrongestAlpha(0.4f);
  TERef camera = testsupport::Make<TRECamera>();
  camera.As<TRECamera>()->SetPosition({10.0f, 2.0f, -10.0f});
  scene.camera = camera;
  FocusClient focus;
  focus.point = {10.0f, 2.0f, 10.0f};
  scene.client = &focus;
  Place(nullptr);
  auto* shown = image.As<TItemI>();
  ASSERT_EQ(shown->secondDisplay & 1, 1) << "the resource's fading reaches the image";
  shown->visibility |= TKZLocalImage::kVisibilityA;  // shown in its layer
  auto draw = [&] {
    scene.currentTime += 3000000;  // past the fade's smoothing
    shown->Render(nullptr);
    return shown->lastDraw.alpha;
  };

  EXPECT_FLOAT_EQ(draw(), 0.4f) << "squarely in the way";
  focus.point = {40.0f, 2.0f, 10.0f};
  EXPECT_FLOAT_EQ(draw(), 1.0f) << "looking past it";
  focus.point = {10.0f, 2.0f, 10.0f};
  scene.flags |= TKZScene::kFlagNoOcclusion;
  EXPECT_FLOAT_EQ(draw(), 1.0f) << "fading switched off in the scene";
  scene.client = nullptr;
}
