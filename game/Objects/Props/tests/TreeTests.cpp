/*
 * Checks how a tree picks its level-of-detail models by distance, splits its tint into channels,
 * clamps property writes and stores its fade distances. The plain tests work on a bare tree and
 * call the planning functions directly. The world tests bind one registered tree to a fixture
 * world, then place entities from it or render an image that points at it. Placement draws from
 * the random generator, so it needs a random slot and a fixed seed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Objects/Objects.h"
#include "game/Objects/Props/Trees.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "render/Scene/RECamera.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

namespace {

// Writes through AccessProperty, as an editor would, so the clamps run; a direct assignment to the
// field skips them.
void SetTreeFloat(TEObject& object, const char* name, float v) {
  TEPropertyRequest request{kPropertySet, name};
  TEPropertyValue value;
  value.value = PropertyWordFromFloat(v);
  object.AccessProperty(&request, &value);
}

TEST(TreeLods, TheDistanceChoosesTheModelsAndTheirTransitions) {
  TTreeOR tree;
  const struct {
    float distance;
    bool normalMapping;
    float fadeRange;
    int32_t count, first, second;
    float t0, t1;
  } kCases[] = {
      {10.0f, false, 5.0f, 1, 1, 0, 1.0f, 1.0f},    // 35 m as drawn: LOD 2, never a cross-fade
      {27.0f, false, 5.0f, 1, 2, 0, 1.0f, 1.0f},    // 52 m as drawn: LOD 3
      {27.0f, true, 5.0f, 2, 0, 1, -0.6f, 0.4f},    // within the range after LOD 1
      {10.0f, true, 5.0f, 1, 0, 0, 1.0f, 1.0f},
      {104.0f, true, 5.0f, 2, 2, 3, -0.2f, 0.8f},
      {105.0f, true, 5.0f, 1, 3, 0, 1.0f, 1.0f},    // beyond D2 + range: LOD 4
      {500.0f, true, 5.0f, 1, 3, 0, 1.0f, 1.0f},
      {25.0f, true, 0.0f, 2, 0, 1, -1.0f, 0.0f},    // a stored range below 0.1 fades over 0.1
      {25.1f, true, 0.0f, 1, 1, 0, 1.0f, 1.0f},
      {25.05f, true, 0.0f, 2, 0, 1, -0.5f, 0.5f},
  };
  // With normal mapping the distance counts as given; without it the cases show 25 m added, so 10
  // counts as 35. Inside a fade, t1 is the way through the range and t0 is t1 - 1: at 27 with
  // range 5, (27 - 25) / 5 = 0.4 and -0.6. At the far end, 105 = 100 + 5, only the farther model
  // is left.
  for (const auto& c : kCases) {
    tree.fadeRange = c.fadeRange;
    const TTreeLodPlan plan = TTreeOI::PlanLods(tree, c.distance, c.normalMapping);
    ASSERT_EQ(plan.count, c.count) << c.distance;
    EXPECT_EQ(plan.lod[0], c.first) << c.distance;
    EXPECT_NEAR(plan.transition[0], c.t0, 1e-3f) << c.distance;
    if (c.count == 2) {
      EXPECT_EQ(plan.lod[1], c.second) << c.distance;
      EXPECT_NEAR(plan.transition[1], c.t1, 1e-3f) << c.distance;
    }
  }
  // The last cases stored 0 and faded over 0.1, so the minimum is applied while planning and is
  // not written back.
  EXPECT_FLOAT_EQ(tree.fadeRange, 0.0f) << "the stored value stays";
  tree.fourthDistance = 1.0f;
  EXPECT_EQ(TTreeOI::PlanLods(tree, 150.0f, true).lod[0], 3) << "the fourth distance changes nothing";
}

TEST(TreeLods, TheTintColoursTheDrawsLowestByteFirst) {
  const struct {
    int32_t tint;
    float rgb[3];
  } cases[] = {
      {0xFFFFFF, {1.0f, 1.0f, 1.0f}},
      {0x0000FF, {1.0f, 0.0f, 0.0f}},
      {0x336699, {0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f}},
      {static_cast<int32_t>(0xFF000000u), {0.0f, 0.0f, 0.0f}},  // the top byte is no channel
  };
  for (const auto& c : cases) {
    // Starting at -1, which no tint yields, makes a channel left unwritten fail the comparison.
    float rgb[3] = {-1.0f, -1.0f, -1.0f};
    TTreeOI::TintColour(c.tint, rgb);
    for (int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rgb[i], c.rgb[i]) << std::hex << c.tint << " channel " << i;
  }
}

TEST(TreeLods, SettersClampTheRangeAndTheDistances) {
  TTreeOR tree;
  // The range is held to 0.1..50 and the distances to 1..1000, at the moment of the write.
  SetTreeFloat(tree, "Fade Range", 100.0f);
  EXPECT_FLOAT_EQ(tree.fadeRange, 50.0f);
  SetTreeFloat(tree, "Fade Range", 0.0f);
  EXPECT_FLOAT_EQ(tree.fadeRange, 0.1f);
  SetTreeFloat(tree, "Fade Distance LOD 1-2", 0.0f);
  EXPECT_FLOAT_EQ(tree.fadeDistances[0], 1.0f);
  SetTreeFloat(tree, "Fade Distance LOD 3-4", 5000.0f);
  EXPECT_FLOAT_EQ(tree.fadeDistances[2], 1000.0f);
  SetTreeFloat(tree, "Max. Tilting", 7.0f);
  EXPECT_FLOAT_EQ(tree.maxTilt, 7.0f) << "not clamped";
  EXPECT_EQ(tree.GetLodModel(5), nullptr);
  // GetLodModel takes a level number, not an array index: level 2 is the first entry of lodModels.
  EXPECT_EQ(tree.GetLodModel(2), tree.lodModels[0]);
}

TEST(TreeArchive, EachFadeDistanceComesBack) {
  TTreeOR written, read;
  // Three different values, so that two swapped fields would show up.
  written.fadeDistances[0] = 30.0f;
  written.fadeDistances[1] = 60.0f;
  written.fadeDistances[2] = 120.0f;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
  for (int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(read.fadeDistances[i], written.fadeDistances[i]) << i;
}

class TreeWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    // A slot is taken only when this thread has none yet; the placement test seeds and draws from
    // it.
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    RegisterObjectClasses();
    held.Adopt(new TTreeOR);
    tree = held.As<TTreeOR>();
    model = testsupport::Make<TREModelResource>();
    // The model is registered under its name before ResolveLinks runs, because the tree's link
    // refers to it by that name.
    ASSERT_EQ(resources.RegisterResource(model.As<TEResource>(), "PINE1", 2), S_OK);
    tree->modelLink.SetTargetByName("PINE1");
    ASSERT_EQ(resources.RegisterResource(tree, "PINE", 1), S_OK);
    ASSERT_GE(tree->ResolveLinks(), 0);
  }
  void TearDown() override {
    ObjectWorldFixture::TearDown();
    tree->ReleaseLinks();
  }
  // Declared first and therefore destroyed last, after the references below it have been let go.
  TEResourceManager resources;
  TERef held, model, a;
  TTreeOR* tree = nullptr;
};

TEST_F(TreeWorld, PlacementTurnsTheTreeAndTiltsItOnlyUpToTheMaximum) {
  for (const float tilt : {0.0f, 0.5f}) {
    tree->maxTilt = tilt;
    TERef ref;
    auto* pine = AddBound<TTreeOE>(ref, tree, 6.0f, 6.0f);
    // Seeding again on each pass starts both tilts from the same random sequence.
    SeedRandom(1234);
    TKZPlacement placement;
    placement.position = {6.0f, 0.0f, 6.0f};
    EXPECT_EQ(pine->PlaceAt(&world, placement), 0);
    const TEQuaternion q = pine->GetWorldTransform().rotation;
    // The tree's up axis: the rotated (0, 1, 0).
    const float upY = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    if (tilt == 0.0f) {
      EXPECT_NEAR(upY, 1.0f, 1e-5f) << "upright, turned about y only";
      EXPECT_GT(std::fabs(q.y), 1e-3f) << "turned";
    } else {
      // upY is the cosine of the angle from the vertical, so a tilt of at most 0.5 radians keeps
      // it at or above about 0.878.
      EXPECT_GE(upY, std::cos(tilt) - 1e-4f);
    }
  }
}

TEST_F(TreeWorld, ABurntTreeDrawsItsBurntModelNotItsLevels) {
  TERef burnt = testsupport::Make<TREModelResource>(), sceneRef;
  sceneRef.Adopt(new TKZScene);
  auto* scene = sceneRef.As<TKZScene>();
  scene->camera.Adopt(new TRECamera);
  tree->transformMesh = 1;
  tree->burntModel = burnt.As<TREModelResource>();
  TTreeOI image;
  image.resource = tree;
  image.inScene = scene;
  image.burnState = TFlammableObjectE::kBurnt;
  image.Render(nullptr);
  EXPECT_EQ(image.lastDrawn, burnt.Get()) << "drawn as a burnt flammable object";
  // The tree belongs to the fixture and outlives this test's local references, so the fields set
  // by hand are emptied while scene and model still exist.
  image.inScene = nullptr;
  tree->burntModel = nullptr;
}

}  // namespace
