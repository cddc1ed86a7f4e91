// The wind and tree families on the recording device: their setter rules,
// the draws' programs, textures and wind registers, the deformers of the
// object's wind cell, the rows, and their stored forms laid out by hand
// from the field tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "render/Materials/RETreeMaterial.h"
#include "render/Materials/REWindMaterials.h"
#include "render/Materials/tests/MaterialFixture.h"
#include "render/Resources/REResourceManager.h"
#include "render/Scene/REScene.h"
#include "render/Scene/REWindField.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace swayingmaterialtest {
namespace {

using materialtest::MaterialTest;
using materialtest::TTestTextureResource;
using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

// A failed lookup is recorded but does not stop the test; the zero word is then converted and
// returned, so a further mismatch may follow from the same cause.
float GetFloat(TEObject& object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(&object, name, &word)) << name;
  return FloatFromPropertyWord(word);
}

// Goes through the property, so the setter's limits apply. Assigning the member directly, as the
// draw tests do, skips them.
void SetFloat(TEObject& object, const char* name, float value) {
  EXPECT_TRUE(SetObjectProperty(&object, name, PropertyWordFromFloat(value))) << name;
}

TEST(SwayingMaterialProperties, PulsePowerAndDeformStrengthFollowTheirSetterRules) {
  struct Case {
    const char* property;
    float set, stored;
  };
  // The limits are not the ones in the property names. For the pulse power a negative value
  // becomes 1, 0 and 0.5 are kept, and anything above 32 becomes 32. The deform strength is held
  // to 0 to 2, so 1.5 stays and 3 becomes 2.
  const Case cases[] = {
      {"Pulse Curve Power (1.0-32.0)", -3.0f, 1.0f},
      {"Pulse Curve Power (1.0-32.0)", 0.5f, 0.5f},
      {"Pulse Curve Power (1.0-32.0)", 0.0f, 0.0f},
      {"Pulse Curve Power (1.0-32.0)", 40.0f, 32.0f},
      {"Pulse Curve Power (1.0-32.0)", 32.0f, 32.0f},
      {"Character Deform Strength (0.0-1.0)", 1.5f, 1.5f},
      {"Character Deform Strength (0.0-1.0)", 3.0f, 2.0f},
      {"Character Deform Strength (0.0-1.0)", -1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.set));
    TREWindVLMR vertexLit;
    TREWindPPLMR perPixel;
    SetFloat(vertexLit, c.property, c.set);
    SetFloat(perPixel, c.property, c.set);
    EXPECT_EQ(GetFloat(vertexLit, c.property), c.stored);
    EXPECT_EQ(GetFloat(perPixel, c.property), c.stored);
    // The first letter tells the two property names apart; the tree is tried with the pulse power
    // alone.
    if (c.property[0] == 'P') {
      TRETreeMR tree;
      SetFloat(tree, c.property, c.set);
      EXPECT_EQ(tree.pulseCurvePower, c.stored);
    }
  }
  TREWindPPLMR perPixel;
  SetFloat(perPixel, "Bump Weight", -7.0f);
  EXPECT_EQ(perPixel.bumpWeight, -7.0f) << "unchanged";
  EXPECT_STREQ(TREWindVLMR().GetDisplayName(), "Wind Vertex Lighting");
  EXPECT_STREQ(perPixel.GetDisplayName(), "Wind Per Pixel Lighting");
  EXPECT_STREQ(TRETreeMR().GetDisplayName(), "Tree");
}

// The largest |scale × half-extent| plus the margin, negative scales and
// half-extents counted by size.
TEST(SwayingMaterialExtent, TheScaledMaxExtentTakesTheLargestAxisByItsSize) {
  struct Case {
    TREScaledBounds bounds;
    float extent;
  };
  // In the second case the axes give 4, 2 and 3, so 4 plus the margin 0.5 makes 4.5. In the last
  // one a scale of zero leaves nothing but the margin, 0.25.
  const Case cases[] = {
      {{{1, 1, 1}, {1, 2, 3}, 0.0f}, 3.0f},
      {{{-4, 1, 1}, {1, 2, 3}, 0.5f}, 4.5f},
      {{{1, 1, 1}, {-5, 2, 3}, 0.0f}, 5.0f},
      {{{0, 0, 0}, {1, 2, 3}, 0.25f}, 0.25f},
  };
  for (const Case& c : cases) EXPECT_EQ(GetScaledMaxExtent(c.bounds), c.extent);
}

// ---- Draws -------------------------------------------------------------------------------

class SwayingDraw : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    // The published wind is shared state that outlives a test. It is reset both here and in
    // TearDown so that no test draws with a wind set by another.
    PublishedWind() = TREPublishedWind{};
    // Adopt takes over the reference that new created, so no Release follows.
    diffuse_.Adopt(new TRETexture);
    normal_.Adopt(new TRETexture);
    // The draw tests build on this radius: the extent they expect is 2 at scale 1 and 4 at scale
    // 2.
    Mesh()->radius = 2.0f;
  }
  void TearDown() override {
    // The renderer lets go of the scene before the base teardown runs; scene_ itself holds the
    // scene until the fixture is destroyed.
    renderer_.scene = nullptr;
    PublishedWind() = TREPublishedWind{};
    MaterialTest::TearDown();
  }
  // A scene whose wind grid covers 0..80 on every axis, seen from (40, 2, 40);
  // its gust table holds 0, 1, 2, ... and the ring stands at its step start.
  void UseWindField() {
    scene_.Adopt(new TREScene);
    auto* scene = scene_.As<TREScene>();
    auto* camera = new TRECamera;
    camera->Reset();
    camera->SetPosition({40, 2, 40});
    scene->camera = camera;
    // Drops the reference from new once the scene has the camera; the wind field set up next still
    // depends on that camera.
    camera->Release();
    scene->windField.Setup(scene, {0, 0, 0}, {80, 80, 80});
    // Filled after Setup so that Setup cannot overwrite it. Each sample equals its index, so
    // reading the wrong one gives a visibly different gust.
    for (int32_t i = 0; i < kWindGustSamples; ++i) scene->windField.gustTable[i] = static_cast<float>(i);
    scene->windField.accumulator = 0.0f;
    renderer_.scene = scene;
  }
  // Valid once UseWindField has run; before that scene_ holds no scene.
  SceneWindField& Field() { return scene_.As<TREScene>()->windField; }
  template <class M>
  M* Make() {
    // holder_ keeps the material alive for the test. A second Make in the same test lets go of the
    // first material, so do not keep using the earlier pointer.
    holder_.Adopt(new M);
    auto* m = holder_.As<M>();
    m->diffuse = diffuse_;
    return m;
  }
  // Sets the world matrix that Queue hands on, so it has to be called before Queue to affect that
  // draw.
  void At(float x, float y, float z) { MatrixFromTranslation(&world_, {x, y, z}); }
  // Returns the upload that starts at register 90. Its length matters as well: two registers
  // without deformers, seven with them.
  std::vector<TEVector4> Wind() const { return device_.Registers(false, 90); }

  TERef diffuse_, normal_, scene_, holder_;
};

TEST_F(SwayingDraw, WindRegistersWithoutAWindFieldCarryGustOneAndNoDeformers) {
  PublishedWind().directionX = 0.6f;
  PublishedWind().directionZ = -0.8f;
  PublishedWind().strength = 2.0f;
  PublishedWind().phase = 0.25f;
  auto* m = Make<TREWindVLM>();
  m->pulseCurvePower = 3.0f;
  m->deformStrength = 1.5f;
  At(1.0f, 2.0f, 3.0f);
  ASSERT_EQ(Queue(*m), 0);
  const std::vector<int32_t> rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(DrawRow(rows[0]), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "WindVL/1");
  EXPECT_EQ(device_.drawn[0].pixelShader, "DefaultVL/1");
  EXPECT_EQ(device_.drawn[0].stages[0], diffuse_.As<TRETexture>());
  const std::vector<TEVector4> wind = Wind();
  ASSERT_EQ(wind.size(), 2u);
  EXPECT_EQ(wind[0].x, 0.6f);
  EXPECT_EQ(wind[0].y, -0.8f);
  // This component is computed from the strength, hence the tolerant comparison; the direction and
  // phase pass through unchanged and are compared exactly.
  EXPECT_FLOAT_EQ(wind[0].z, 0.03f);
  EXPECT_EQ(wind[0].w, 0.25f);
  EXPECT_EQ(wind[1].x, 1.0f) << "gust 1 without a wind field";
  EXPECT_EQ(wind[1].y, 2.0f) << "the object's height";
  EXPECT_EQ(wind[1].z, 2.0f) << "the mesh's extent at scale 1";
  EXPECT_EQ(wind[1].w, 3.0f);
  // The deform strength travels in its own upload at register 100, apart from the wind registers.
  const std::vector<TEVector4> strength = device_.Registers(false, 100);
  ASSERT_EQ(strength.size(), 1u);
  EXPECT_EQ(strength[0].x, 1.5f);
}

TEST_F(SwayingDraw, TwoActiveDeformersUploadSevenRegistersWithTheEmptySlotsZero) {
  UseWindField();
  // Only the addresses are used, as two distinct owners for the disturbances; the values are never
  // read, so they need no initialising.
  int first, second;
  Field().AddDisturbance({&first, {41, 1, 41}, 2.0f, 0.0f, 0.0f});
  Field().AddDisturbance({&second, {43, 1, 42}, 1.0f, 0.0f, 0.0f});
  // The field is aged before the object is queued, and the draw is then expected to show both
  // disturbances with a w above 0.
  Field().Age(500000);
  auto* m = Make<TREWindVLM>();
  At(42.0f, 1.0f, 42.0f);
  ASSERT_EQ(Queue(*m), 0);
  ASSERT_EQ(DrawRow(Rows()[0]), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "WindVL_Pulse5/1");
  const std::vector<TEVector4> wind = Wind();
  // Two wind registers plus five deformer slots make seven. The two disturbances fill indices 2
  // and 3.
  ASSERT_EQ(wind.size(), 7u);
  EXPECT_EQ(wind[2].x, 41.0f);
  EXPECT_EQ(wind[2].z, 41.0f);
  EXPECT_GT(wind[2].w, 0.0f);
  EXPECT_EQ(wind[3].x, 43.0f);
  EXPECT_GT(wind[3].w, 0.0f);
  // The unused slots must be uploaded as zeros, since a program with five slots would otherwise
  // work with whatever an earlier draw left in those registers.
  for (int32_t i = 4; i < 7; ++i) {
    EXPECT_EQ(wind[i].x, 0.0f) << i;
    EXPECT_EQ(wind[i].y, 0.0f) << i;
    EXPECT_EQ(wind[i].z, 0.0f) << i;
    EXPECT_EQ(wind[i].w, 0.0f) << i;
  }

  // The shadow pass draws without culling through the deform programs.
  device_.drawn.clear();
  // The shadow pass is called directly on the object still in the render list, so it draws with
  // the deformers of the same queueing.
  auto* s = static_cast<TRECustomWindS*>(Object(Rows()[0]));
  ASSERT_EQ(s->DrawShadowCaster(&renderer_, &device_, 0), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "ShadowMapWind_Pulse5/1");
  EXPECT_EQ(device_.cullMode, 0);

  // Off the grid: no deformers, two registers.
  ResetRenderList(&renderer_.GetRenderList());
  device_.drawn.clear();
  At(-5.0f, 1.0f, 42.0f);
  ASSERT_EQ(Queue(*m), 0);
  ASSERT_EQ(DrawRow(Rows()[0]), 0);
  EXPECT_EQ(device_.drawn[0].vertexShader, "WindVL/1");
  EXPECT_EQ(Wind().size(), 2u);
}

TEST_F(SwayingDraw, TwoObjectsAtDifferentPositionsSampleDifferentGusts) {
  UseWindField();
  auto* m = Make<TREWindVLM>();
  float gusts[2];
  // The gust index is the product of the three coordinates: 1 × 2 × 3 = 6 and 2 × 2 × 2.5 = 10.
  // The positions must give different products, or the last check could not hold.
  const float positions[2][3] = {{1.0f, 2.0f, 3.0f}, {2.0f, 2.0f, 2.5f}};  // products 6 and 10
  for (int32_t i = 0; i < 2; ++i) {
    ResetRenderList(&renderer_.GetRenderList());
    At(positions[i][0], positions[i][1], positions[i][2]);
    ASSERT_EQ(Queue(*m), 0);
    ASSERT_EQ(DrawRow(Rows()[0]), 0);
    gusts[i] = Wind()[1].x;
  }
  // The field is not aged between the draws and this call, so the expected sample can be taken
  // from the ring itself and compared exactly.
  EXPECT_EQ(gusts[0], Field().InterpolateCyclicSamples(6));
  EXPECT_EQ(gusts[1], Field().InterpolateCyclicSamples(10));
  EXPECT_NE(gusts[0], gusts[1]);

  // A product no 32-bit index holds samples the ring's start.
  ResetRenderList(&renderer_.GetRenderList());
  // The product is 2.7e13, far above the largest signed 32-bit value of about 2.1e9. Converting
  // such a float to an int is undefined in C++, so the index has to be range-checked first.
  At(3.0e4f, 3.0e4f, 3.0e4f);
  ASSERT_EQ(Queue(*m), 0);
  ASSERT_EQ(DrawRow(Rows()[0]), 0);
  EXPECT_EQ(Wind()[1].x, Field().InterpolateCyclicSamples(0));
}

TEST_F(SwayingDraw, PerPixelWindFallsBackToTheVertexLitDrawWithTheSwitchOff) {
  auto* m = Make<TREWindPPLM>();
  m->normalMap = normal_;
  struct Case {
    bool perPixel;
    const char *vertex, *pixel;
    bool normalBound;
  };
  const Case cases[] = {{false, "WindVL/1", "DefaultVL/1", false}, {true, "WindPPL/1", "DefaultPPL/1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perPixel);
    // The switch is one bit in the second flag byte; setting and clearing it by mask leaves the
    // other bits as the fixture had them.
    if (c.perPixel)
      renderer_.effectFlags[1] |= TRERenderer::kLitMaterials;
    else
      renderer_.effectFlags[1] &= static_cast<uint8_t>(~TRERenderer::kLitMaterials);
    ResetRenderList(&renderer_.GetRenderList());
    // Device state is reset for each case so that a texture bound at stage 1 by one case cannot
    // satisfy or spoil the check of the next.
    device_.Reset();
    device_.drawn.clear();
    ASSERT_EQ(Queue(*m), 0);
    ASSERT_EQ(DrawRow(Rows()[0]), 0);
    ASSERT_EQ(device_.drawn.size(), 1u);
    EXPECT_EQ(device_.drawn[0].vertexShader, c.vertex);
    EXPECT_EQ(device_.drawn[0].pixelShader, c.pixel);
    EXPECT_EQ(device_.drawn[0].stages[0], diffuse_.As<TRETexture>());
    // The normal map is set on the material in both cases, but stage 1 must stay empty when the
    // vertex-lit programs draw.
    EXPECT_EQ(device_.drawn[0].stages[1], c.normalBound ? normal_.As<TRETexture>() : nullptr);
  }
}

TEST_F(SwayingDraw, FadingAndBlendedWindDrawsTakeTheirVariantsAndRestoreLinearFiltering) {
  auto* m = Make<TREWindVLM>();
  m->blendMode = kMaterialBlendAlpha;
  info_.opacity = 0.5f;
  // Starts stage 0 at a filter other than 1, so that the 1 found at the end must come from the
  // draw.
  device_.SetTextureFilter(0, 0);
  ASSERT_EQ(Queue(*m), 0);
  EXPECT_EQ(Rows(), std::vector<int32_t>{4});
  ASSERT_EQ(DrawRow(4), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  // Half opacity selects vertex variant 8 and pixel variant 2 in place of the 1 and 1 of an opaque
  // draw, and the pixel side then needs the fade constant at register 10.
  EXPECT_EQ(device_.drawn[0].vertexShader, "WindVL/8");
  EXPECT_EQ(device_.drawn[0].pixelShader, "DefaultVL/2");
  EXPECT_EQ(device_.Registers(true, 10).size(), 1u) << "the fade constant";
  EXPECT_EQ(device_.stages[0].filter, 1);
}

// A bare wind resource makes the family's vertex-lit form, which holds the
// fields its CreateMaterial fills and draws with them.
TEST_F(SwayingDraw, ABareWindResourceMakesAVertexLitWindMaterial) {
  TRECustomWindMR bare;
  bare.blendMode = kMaterialBlendAlpha;
  bare.pulseCurvePower = 5.0f;
  bare.deformStrength = 0.5f;
  TERef live;
  ASSERT_EQ(bare.CreateMaterial(live), 0);
  // As gives null if the object is of another class, so the check that follows proves the type as
  // well as the creation.
  auto* material = live.As<TREWindVLM>();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->blendMode, kMaterialBlendAlpha);
  EXPECT_EQ(material->pulseCurvePower, 5.0f);
  EXPECT_EQ(material->deformStrength, 0.5f);
  // No diffuse texture was given to this material; queueing and drawing must succeed without one.
  ASSERT_EQ(Queue(*material), 0);
  EXPECT_EQ(Rows(), std::vector<int32_t>{4});
  ASSERT_EQ(DrawRow(4), 0);
  EXPECT_EQ(Wind()[1].w, 5.0f);
}

TEST_F(SwayingDraw, AFullRenderListQueuesNothing) {
  auto* wind = Make<TREWindVLM>();
  TRETreeM tree;
  // With the first capacity cut to 16, neither material's entry fits, and Queue has to report -1
  // instead of 0.
  ASSERT_EQ(renderer_.GetRenderList().SetCapacities(16, 1 << 20), 0);
  EXPECT_EQ(Queue(*wind), -1);
  EXPECT_EQ(Queue(tree), -1);
}

// ---- Tree --------------------------------------------------------------------------------

TEST_F(SwayingDraw, AnOpaqueTreeStaysInRowZeroAndDrawsTwoSidedWithTheCameraBasis) {
  auto* tree = Make<TRETreeM>();
  tree->shadeStrength = 0.75f;
  tree->shadeVariation = 0.125f;
  auto* camera = new TRECamera;
  camera->Reset();
  camera->SetPosition({0, 0, -10});
  camera->SetDirection({0, 0, 1}, {0, 1, 0});
  renderer_.camera = camera;
  TEMatrix4x4 scaled;
  MatrixFromTranslation(&scaled, {4.0f, 1.0f, 2.0f});
  // Scales by 2 on the diagonal and leaves the translation alone. The camera vectors and the
  // extent checked below both carry this factor.
  scaled.m[0][0] = scaled.m[1][1] = scaled.m[2][2] = 2.0f;
  info_.world = &scaled;
  // A mesh cull mode other than 0, so that the 0 after the draw shows the tree overriding it.
  Mesh()->cullMode = 2;
  Mesh()->centre[0] = 0.25f;
  Mesh()->centre[1] = 1.5f;
  Mesh()->centre[2] = -0.5f;
  info_.tint[0] = 0.5f;
  PublishedWind().directionX = 0.6f;
  PublishedWind().phase = 0.75f;
  ASSERT_EQ(Queue(*tree), 0);
  EXPECT_EQ(Rows(), std::vector<int32_t>{0});
  ASSERT_EQ(DrawRow(0), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "Tree/1");
  EXPECT_EQ(device_.drawn[0].pixelShader, "Tree/1");
  EXPECT_EQ(device_.cullMode, 0) << "two-sided whatever the mesh says";
  // The upload starts at c16, so r[i] is register c(16 + i): r[3] is c19, r[7] is c23 and r[11],
  // the last of the twelve, is c27.
  const std::vector<TEVector4> r = device_.Registers(false, 16);
  ASSERT_EQ(r.size(), 12u);
  const TEVector3 side = camera->GetSide();
  // Registers c20 to c22 hold the camera's side, view and up vectors as columns, one row per axis,
  // each times the scale. So r[5].z is 2 × up.y = 2, and r[6].y is 2 × view.z = 2.
  EXPECT_FLOAT_EQ(r[4].x, 2.0f * side.x);
  EXPECT_FLOAT_EQ(r[4].y, 0.0f);          // s·V.x
  EXPECT_FLOAT_EQ(r[5].z, 2.0f);          // s·U.y
  EXPECT_FLOAT_EQ(r[6].y, 2.0f);          // s·V.z
  EXPECT_EQ(r[3].x, 0.5f) << "the colour in c19";
  EXPECT_EQ(r[3].w, 1.0f);
  EXPECT_EQ(r[7].x, 0.25f) << "the mesh centre in c23";
  EXPECT_EQ(r[7].y, 1.5f);
  EXPECT_EQ(r[7].z, -0.5f);
  EXPECT_EQ(r[7].w, 0.75f);
  EXPECT_EQ(r[10].x, 0.6f) << "the scene wind in c26";
  EXPECT_EQ(r[10].w, 0.75f);
  EXPECT_EQ(r[8].x, 0.125f);
  // The light direction shares its register with the shade variation in x, so its length is taken
  // over y, z and w.
  EXPECT_FLOAT_EQ(r[8].y * r[8].y + r[8].z * r[8].z + r[8].w * r[8].w, 1.0f) << "a unit frame light";
  EXPECT_EQ(r[11].x, 0.0f) << "gust 0 in the colour pass without a wind field";
  EXPECT_EQ(r[11].y, 1.0f);
  EXPECT_EQ(r[11].z, 4.0f) << "radius 2 at scale 2";
  EXPECT_EQ(r[11].w, 1.0f);

  // The shadow pass: gust 1 without a wind field, no culling.
  device_.drawn.clear();
  // Set away from 0 first, so that the shadow pass has to switch culling off itself.
  device_.SetCullMode(2);
  ASSERT_EQ(Object(0)->DrawShadowCaster(&renderer_, &device_, 0), 0);
  // This upload starts at c20, so the indices are four lower than in the colour pass: shadow[3] is
  // c23, shadow[6] is c26 and shadow[7] is c27.
  const std::vector<TEVector4> shadow = device_.Registers(false, 20);
  ASSERT_EQ(shadow.size(), 8u);
  EXPECT_EQ(shadow[7].x, 1.0f);
  EXPECT_EQ(shadow[6].x, 0.6f) << "the scene wind in c26";
  EXPECT_EQ(shadow[6].w, 0.75f);
  EXPECT_EQ(shadow[3].x, 0.25f) << "the mesh centre in c23";
  EXPECT_EQ(device_.drawn[0].vertexShader, "ShadowMapTree/1");
  EXPECT_EQ(device_.cullMode, 0);
  // The renderer's camera is cleared before the test gives up its reference, so the renderer is
  // not left pointing at a released camera.
  renderer_.camera = nullptr;
  camera->Release();
}

// The sort keys: the tree programs in the colour rows, the tree shadow
// program in the shadow rows, the signed squared distance in row 4.
TEST_F(SwayingDraw, TreeSortKeysNameTheirProgramsByRow) {
  auto* tree = Make<TRETreeM>();
  ASSERT_EQ(Queue(*tree), 0);
  TRECustomS* s = Object(0);
  const TRESwayingPrograms& w = SwayingPrograms();
  s->PrepareForBucket(&renderer_, 0);
  // The vertex program's number sits in bits 24 to 31 and the pixel program's in bits 16 to 23;
  // the low half must be zero. Numbers above 255 would not fit this layout.
  EXPECT_EQ(s->sortState, (static_cast<uint32_t>(w.treeVertex) << 24) | (static_cast<uint32_t>(w.treePixel) << 16));
  s->PrepareForBucket(&renderer_, 7);
  EXPECT_EQ(s->sortState, (static_cast<uint32_t>(w.shadowMapTree) << 24) |
                              (static_cast<uint32_t>(MaterialPrograms().shadowMapPixel) << 16));
  s->cameraDistance = -3.0f;
  s->PrepareForBucket(&renderer_, 4);
  // Row 4 sorts by depth, not by program, so the state is zero. A distance of -3 gives -(3 × 3) =
  // -9; a plain square would lose the sign.
  EXPECT_EQ(s->sortState, 0u);
  EXPECT_EQ(s->sortDepth, -9.0f);
}

// A fading tree takes the fading variants and the fade constant; on a
// target of no size its snapped origin stays finite.
TEST_F(SwayingDraw, AFadingTreeTakesTheFadingVariants) {
  auto* tree = Make<TRETreeM>();
  info_.opacity = 0.5f;
  ASSERT_EQ(Queue(*tree), 0);
  ASSERT_EQ(DrawRow(0), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "Tree/8");
  EXPECT_EQ(device_.drawn[0].pixelShader, "Tree/2");
  EXPECT_EQ(device_.Registers(true, 10).size(), 1u);
  const std::vector<TEVector4> r = device_.Registers(false, 16);
  ASSERT_EQ(r.size(), 12u);
  // r[9] is c25, which the shadow upload below holds at index 5. Both passes are checked, since a
  // division by the empty target's size would show up as infinity or NaN.
  EXPECT_TRUE(std::isfinite(r[9].x) && std::isfinite(r[9].y)) << r[9].x << " " << r[9].y;
  ASSERT_EQ(Object(0)->DrawShadowCaster(&renderer_, &device_, 0), 0);
  const std::vector<TEVector4> shadow = device_.Registers(false, 20);
  EXPECT_TRUE(std::isfinite(shadow[5].x) && std::isfinite(shadow[5].y));
}

TEST_F(SwayingDraw, ABlendedTreeLeavesStageZeroLinear) {
  auto* tree = Make<TRETreeM>();
  tree->blendMode = kMaterialBlendAlpha;
  ASSERT_EQ(Queue(*tree), 0);
  EXPECT_EQ(Rows(), std::vector<int32_t>{4});
  // Both filters start at values the draw must replace: 3 becomes 1 for the filter and 0 becomes 2
  // for the mip filter.
  device_.SetTextureFilter(0, 3);
  device_.SetTextureMipFilter(0, 0);
  ASSERT_EQ(DrawRow(4), 0);
  EXPECT_EQ(device_.stages[0].filter, 1);
  EXPECT_EQ(device_.stages[0].mipFilter, 2);
}

TEST_F(SwayingDraw, TheTreeGustComesFromTheRingWithAWindField) {
  UseWindField();
  auto* tree = Make<TRETreeM>();
  At(1.0f, 2.0f, 3.0f);
  ASSERT_EQ(Queue(*tree), 0);
  ASSERT_EQ(DrawRow(0), 0);
  EXPECT_EQ(device_.Registers(false, 16)[11].x, Field().InterpolateCyclicSamples(6));
  ASSERT_EQ(Object(0)->DrawShadowCaster(&renderer_, &device_, 0), 0);
  // The shadow must take the same sample as the colour pass, 1 × 2 × 3 = 6, or a tree and its
  // shadow would sway differently.
  EXPECT_EQ(device_.Registers(false, 20)[7].x, Field().InterpolateCyclicSamples(6));
}

// The pulse curve power of a tree is not stored: edited, it reaches the
// draw; saved and loaded, it is 1 again.
TEST_F(SwayingDraw, AnEditedTreePulsePowerReturnsToOneAfterSavingAndLoading) {
  TRETreeMR resource;
  // 8 lies within the setter's limits, so it is kept as given and must arrive in the w of c27.
  SetFloat(resource, "Pulse Curve Power (1.0-32.0)", 8.0f);
  TERef live;
  ASSERT_EQ(resource.CreateMaterial(live), 0);
  ASSERT_EQ(Queue(*live.As<TREMaterial>()), 0);
  ASSERT_EQ(DrawRow(0), 0);
  EXPECT_EQ(device_.Registers(false, 16)[11].w, 8.0f);

  TRETreeMR loaded;
  // The edited resource goes through a whole write and read into a new object, which therefore has
  // nothing to take the 8 from.
  ASSERT_TRUE(testsupport::ReadArchive(loaded, testsupport::WriteArchive(resource)));
  EXPECT_EQ(loaded.pulseCurvePower, 1.0f);
  ResetRenderList(&renderer_.GetRenderList());
  TERef again;
  ASSERT_EQ(loaded.CreateMaterial(again), 0);
  ASSERT_EQ(Queue(*again.As<TREMaterial>()), 0);
  ASSERT_EQ(DrawRow(0), 0);
  EXPECT_EQ(device_.Registers(false, 16)[11].w, 1.0f);
}

// ---- Stored forms ------------------------------------------------------------------------

ArchiveChunk LinkForm(const std::string& text) {
  ArchiveChunk chunk;
  if (!text.empty()) chunk.String(20, text);
  return chunk;
}

// 30-35 the custom part (31 always, 33 left out at 0, 34 and 35 when set).
ArchiveChunk CustomPart(const std::string& diffuse, int32_t depth) {
  ArchiveChunk c;
  c.Chunk(30, LinkForm(diffuse)).Int(31, depth).Chunk(32, LinkForm(""));
  return c;
}

// The defaults are those of a new wind resource, so WindForm leaves fields 41, 42 and 43 out for
// an unchanged WindHeld.
struct WindHeld {
  std::string diffuse;
  int32_t depth = 0;
  uint8_t mode = 0;
  float value = 1.0f, power = 1.6f, strength = 1.0f;
  std::string normal;
  float bump = 1.0f;
};

// 40 blend mode (a 1-byte block), 41 blend value (out at 1), 42 pulse curve
// power (out at 1.6), 43 deform strength (out at 1); per-pixel: 50 the
// normal map link, 51 the bump weight (always).
ArchiveChunk WindForm(const WindHeld& h, bool perPixel) {
  ArchiveChunk c = CustomPart(h.diffuse, h.depth);
  c.Raw(40, ByteFixture().U8(h.mode));
  if (h.value != 1.0f) c.Float(41, h.value);
  // The comparison is exact because the default and this test use the same float literal; writing
  // 1.6 without the f would compare as double and always store the field.
  if (h.power != 1.6f) c.Float(42, h.power);
  if (h.strength != 1.0f) c.Float(43, h.strength);
  if (perPixel) c.Chunk(50, LinkForm(h.normal)).Float(51, h.bump);
  return c;
}

TEST(SwayingMaterialStoredForms, WindFormsReadTheirValuesAndWriteBackTheSameBytes) {
  // Each value differs from its default, so no field is left out. The power of 32 and the strength
  // of 2 are the highest values the setters let through.
  WindHeld every;
  every.diffuse = "[T]TX\\1";
  every.depth = 2;
  every.mode = 127;
  every.value = 0.5f;
  every.power = 32.0f;
  every.strength = 2.0f;
  every.normal = "[T]TX\\2";
  every.bump = 0.25f;
  struct Case {
    const char* what;
    bool perPixel;
    WindHeld held;
  };
  const Case cases[] = {{"vertex-lit, new", false, WindHeld{}},
                        {"vertex-lit, every field", false, every},
                        {"per-pixel, new", true, WindHeld{}},
                        {"per-pixel, every field", true, every}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> form = WindForm(c.held, c.perPixel).Bytes();
    TREWindVLMR vertexLit;
    TREWindPPLMR perPixel;
    // The two resources are different classes, so the conditional needs one branch cast to the
    // shared base; the other then converts to it. Reading and writing through this reference still
    // has to reach the per-pixel fields.
    TRECustomWindMR& r = c.perPixel ? static_cast<TRECustomWindMR&>(perPixel) : vertexLit;
    ASSERT_TRUE(testsupport::ReadArchive(r, form));
    // The right side is a std::string, so this compares the text and not the pointers.
    EXPECT_EQ(r.diffuse.GetReference().CStr(), c.held.diffuse);
    EXPECT_EQ(r.depthWriteMode, c.held.depth);
    EXPECT_EQ(r.blendMode, c.held.mode);
    EXPECT_EQ(r.blendValue, c.held.value);
    EXPECT_EQ(r.pulseCurvePower, c.held.power);
    EXPECT_EQ(r.deformStrength, c.held.strength);
    if (c.perPixel) {
      EXPECT_EQ(perPixel.normalMap.GetReference().CStr(), c.held.normal);
      EXPECT_EQ(perPixel.bumpWeight, c.held.bump);
    }
    const std::vector<uint8_t> written = testsupport::WriteArchive(r);
    EXPECT_EQ(testsupport::ArchiveEntriesBetween(written, 30, 255), testsupport::ArchiveEntries(form));
  }
}

TEST(SwayingMaterialStoredForms, TreeFormsReadTheirValuesAndWriteBackTheSameBytes) {
  // 40 blend mode, 41 blend value (out at 1), 52 shade strength (out at 1),
  // 53 its variation (out at 0); the pulse curve power is not stored.
  struct Case {
    const char* what;
    uint8_t mode;
    float value, shade, variation;
  };
  // The new case leaves out 41, 52 and 53, while the other stores all three; its negative
  // variation must be kept as it is.
  const Case cases[] = {{"new", 0, 1.0f, 1.0f, 0.0f}, {"every field", 1, 0.25f, 0.5f, -0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveChunk form = CustomPart("[T]TX\\4", 0);
    form.Raw(40, ByteFixture().U8(c.mode));
    if (c.value != 1.0f) form.Float(41, c.value);
    if (c.shade != 1.0f) form.Float(52, c.shade);
    if (c.variation != 0.0f) form.Float(53, c.variation);
    TRETreeMR tree;
    ASSERT_TRUE(testsupport::ReadArchive(tree, form.Bytes()));
    EXPECT_EQ(tree.blendMode, c.mode);
    EXPECT_EQ(tree.blendValue, c.value);
    EXPECT_EQ(tree.shadeStrength, c.shade);
    EXPECT_EQ(tree.shadeVariation, c.variation);
    // Changed between reading and writing, so that a stored pulse power would add an entry and
    // break the comparison below.
    tree.pulseCurvePower = 9.0f;
    EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(tree), 30, 255),
              testsupport::ArchiveEntries(form.Bytes()));
  }
}

// Every cut of a whole per-pixel wind form is damage; what was read still
// makes a live material.
TEST(SwayingMaterialStoredForms, ACutWindFormIsDamageAndStillMakesItsMaterial) {
  WindHeld h;
  h.diffuse = "D";
  h.value = 0.5f;
  h.power = 4.0f;
  h.strength = 0.5f;
  h.normal = "N";
  h.bump = 3.0f;
  const std::vector<uint8_t> form = WindForm(h, true).Bytes();
  // Runs through each length from 0 to one byte short of the whole form, so cuts inside an entry's
  // header and inside its data are both met.
  for (size_t cut = 0; cut < form.size(); ++cut) {
    SCOPED_TRACE(cut);
    // A new resource for each cut, so a value read from a longer piece cannot hide in the next
    // check.
    TREWindPPLMR resource;
    EXPECT_FALSE(testsupport::ReadArchive(resource, form.data(), cut));
    // The power is either the default or the whole stored value, never something put together from
    // part of its bytes.
    EXPECT_TRUE(resource.pulseCurvePower == 1.6f || resource.pulseCurvePower == 4.0f) << resource.pulseCurvePower;
    // The bump weight has no default: a form cut before it reads 0.
    EXPECT_TRUE(resource.bumpWeight == 0.0f || resource.bumpWeight == 3.0f) << resource.bumpWeight;
    TERef live;
    EXPECT_EQ(resource.CreateMaterial(live), 0);
    EXPECT_NE(live.As<TREWindPPLM>(), nullptr);
  }
}

// A per-pixel wind material resolved through a manager fetches its normal
// map's texture; a failing texture resource's result comes back.
TEST_F(SwayingDraw, ThePerPixelWindMaterialTakesItsNormalMap) {
  TREResourceManager manager;
  auto* texture = new TTestTextureResource;
  ASSERT_EQ(manager.RegisterResource(texture, "Normal", -1), S_OK);
  auto* resource = new TREWindPPLMR;
  resource->normalMap.SetTargetByName("Normal");
  resource->bumpWeight = 0.5f;
  ASSERT_EQ(manager.RegisterResource(resource, "Grass", -1), S_OK);
  // The link holds just a name until it is resolved here; creating the material earlier would not
  // give it the texture checked below.
  ASSERT_EQ(manager.ResolveResourceLinks(resource), S_OK);
  TERef live;
  ASSERT_EQ(resource->CreateMaterial(live), 0);
  auto* material = live.As<TREWindPPLM>();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->normalMap.Get(), texture->texture.Get());
  EXPECT_EQ(material->bumpWeight, 0.5f);
  // The failure is switched on after the first success, so the same resolved link now yields -5,
  // which CreateMaterial must pass on unchanged.
  texture->fail = true;
  TERef failed;
  EXPECT_EQ(resource->CreateMaterial(failed), -5);
  EXPECT_EQ(manager.ReleaseResourceLinks(resource), S_OK);
  // The manager has just released the links, so a second release must report something other than
  // S_OK instead of dropping references again.
  EXPECT_NE(resource->ReleaseLinks(), S_OK) << "released twice";
  // Gives up the test's own references from new, while the manager is still alive.
  resource->Release();
  texture->Release();
}

}  // namespace
}  // namespace swayingmaterialtest
