// Artist custom materials at draw time: the level-of-detail fade and the
// vertex-lit fallback, the rows, and the registers, textures and variants of
// the artist object's draws.
#include <gtest/gtest.h>

#include <cstring>

#include "render/Materials/REArtistCustom.h"
#include "render/Materials/tests/MaterialFixture.h"

namespace materialtest {
namespace {

// Drives an artist material from queue to device: the fixture makes a resource and its live
// material, a test edits the resource, the draw info or the camera, and Queue sorts draw objects
// into numbered rows of the render list. DrawRow then runs one row against a recording device,
// whose shaders, stages and registers the tests read back. Edits to the resource reach the next
// queue without a new material being made. Queued objects pile up in the list, so a test resets it
// before it queues again and counts rows.
class ArtistDraw : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    renderer_.camera = &camera_;
    // Without this bit the material queues the vertex-lit fallback even close to the camera, so
    // tests of the artist object need it set.
    renderer_.effectFlags[1] |= TRERenderer::kLitMaterials;
    resource_.Adopt(new TREArtistCustomMR);
    Resource().levelOfDetail.use = 1;  // fade start 10, range 10
    Resource().CreateMaterial(material_);
    At(5.0f);
  }
  void TearDown() override {
    // The renderer belongs to the base fixture and outlives camera_, a member of this class, so
    // its pointer must go before the camera does.
    renderer_.camera = nullptr;
    MaterialTest::TearDown();
  }
  TREArtistCustomMR& Resource() { return *resource_.As<TREArtistCustomMR>(); }
  TREArtistCustomM& Material() { return *material_.As<TREArtistCustomM>(); }
  // The mesh's centre lies at (1, 2, 3): the camera `distance` away.
  void At(float distance) { camera_.SetPosition({1.0f, 2.0f, 3.0f + distance}); }
  HRESULT QueueArtist() { return Queue(Material()); }
  // The cast is unchecked: a row can hold the fallback object instead, so call this only where the
  // distance and the lighting switch lead to the artist draw.
  TREArtistCustomS* Artist(int32_t row) { return static_cast<TREArtistCustomS*>(Row(row).items[0]); }
  bool IsFallback(int32_t row) { return dynamic_cast<TREDefaultVLS*>(Row(row).items[0]) != nullptr; }
  void Reset() { ResetRenderList(&renderer_.GetRenderList()); }

  TRECamera camera_;
  TERef resource_;
  TERef material_;
};

// With start 10 and range 10 the fade is 1 - (distance - 10) / 10, held at 1 up to the start: 15
// gives 0.5 and 19 gives 0.1. At 20 it reaches 0 and the fallback takes over, in the same row 1.
TEST_F(ArtistDraw, TheLevelOfDetailFadesOutToTheVertexLitFallback) {
  struct {
    float distance;
    bool fallback;
    float lod;
  } cases[] = {{5.0f, false, 1.0f}, {10.0f, false, 1.0f}, {15.0f, false, 0.5f},
               {19.0f, false, 0.1f}, {20.0f, true, 0.0f},  {40.0f, true, 0.0f}};
  for (const auto& c : cases) {
    At(c.distance);
    ASSERT_EQ(QueueArtist(), 0) << c.distance;
    ASSERT_EQ(Rows(), std::vector<int32_t>{1}) << c.distance;
    EXPECT_EQ(IsFallback(1), c.fallback) << c.distance;
    if (!c.fallback) {
      EXPECT_NEAR(Artist(1)->lodFade, c.lod, 1e-5f) << c.distance;
      EXPECT_NEAR(Artist(1)->sortDistance, c.distance, 1e-4f);
    }
    Reset();
  }
  // Without the option the artist draw stays at any distance; without
  // per-pixel lighting it never does.
  Resource().levelOfDetail.use = 0;
  At(40.0f);
  ASSERT_EQ(QueueArtist(), 0);
  EXPECT_FALSE(IsFallback(1));
  EXPECT_EQ(Artist(1)->lodFade, 1.0f);
  Reset();
  renderer_.effectFlags[1] &= static_cast<uint8_t>(~TRERenderer::kLitMaterials);
  // Well inside the fade start, so the fallback here can come from the cleared lighting bit alone.
  At(1.0f);
  ASSERT_EQ(QueueArtist(), 0);
  EXPECT_TRUE(IsFallback(1));
  EXPECT_EQ(static_cast<TREDefaultVLS*>(Row(1).items[0])->cameraDistance, 1.0f);
}

// Row 1 takes the opaque draw, 4 the transparent one, 5 the glow and 10 the reflection, which bit
// 1 of the draw flags asks for. Dither keeps a half-faded object in row 1, and at fade 0 it drops
// the colour draw while glow and reflection stay.
TEST_F(ArtistDraw, RowsFollowAlphaModeDitherGlowAndReflection) {
  struct {
    float alpha;
    uint8_t mode, dither;
    float fade;
    uint32_t passes;
    bool glow;
    std::vector<int32_t> rows;
  } cases[] = {
      {1.0f, 127, 0, 1.0f, 1, false, {1}},          // alpha-tested stays opaque
      {1.0f, 0, 0, 1.0f, 1, false, {1}},            //
      {0.5f, 0, 0, 1.0f, 1, false, {4}},            // a transparent colour
      {1.0f, 6, 0, 1.0f, 1, false, {4}},            // an additive mode
      {1.0f, 0, 1, 0.0f, 3, true, {5, 10}},         // dithered out: glow and reflection only
      {1.0f, 0, 0, 0.0f, 1, false, {1}},            // fade 0 without Dither still draws
      {1.0f, 0, 1, 0.5f, 2, false, {1, 10}},        // pass bits 0 and 2 choose nothing
  };
  TERef glow;
  glow.Adopt(new TRETexture);
  for (const auto& c : cases) {
    info_.tint[3] = c.alpha;
    info_.opacity = c.fade;
    info_.drawFlags = c.passes;
    Resource().blendMode = c.mode;
    Resource().dither = c.dither;
    Resource().glowTexture = c.glow ? glow.Get() : nullptr;
    // Distance 5 queues the artist object and 30, past the fade's end at 20, the fallback. Both
    // must land in the same rows, or an object would change its drawing order as it fades out.
    for (bool fallback : {false, true}) {
      At(fallback ? 30.0f : 5.0f);
      ASSERT_EQ(QueueArtist(), 0);
      EXPECT_EQ(Rows(), c.rows) << "alpha " << c.alpha << " mode " << int(c.mode) << " fallback " << fallback;
      if (c.rows[0] == 4 && fallback) {
        // In the transparent row the fallback replaces mode 0 by plain alpha blending, while a
        // mode such as 6 passes through unchanged.
        EXPECT_EQ(Object(4)->blendMode, c.mode == 0 ? kMaterialBlendAlpha : c.mode);
      }
      Reset();
    }
  }
}

TEST_F(ArtistDraw, TheColourDrawUploadsItsBlocksAndPicksTheVariantsOfItsKeys) {
  // Variants flags-major over (rigid, skinned) x (plain, dithered), each
  // with a compiled program of its own, in place of the built ones.
  Resource().vertexVariants.SetCapacity(0);
  Resource().pixelVariants.SetCapacity(0);
  std::vector<TERef> programs;
  // The programs are stored at flags * 2 + bits / 2, so flags 1 with bits 2 is programs[3] and
  // flags 0 with bits 0 is programs[0].
  for (int32_t flags = 0; flags < 2; ++flags)
    for (int32_t bits : {0, 2}) {
      TERef item;
      auto* v = new TREACVSListItem;
      item.Adopt(v);
      v->flags = flags;
      v->bits = bits;
      v->compiledShader.Adopt(new TREVertexShader);
      programs.push_back(v->compiledShader);
      Resource().vertexVariants.Add(v);
    }
  TERef pixelItem;
  auto* p = new TREACPSListItem;
  pixelItem.Adopt(p);
  // The sole pixel variant carries the dithered key, which is why the undithered draw at the end
  // finds no pixel program.
  p->bits = 2;
  p->compiledShader.Adopt(new TREPixelShader);
  Resource().pixelVariants.Add(p);

  Resource().dither = 1;
  Resource().fog = 0;
  info_.opacity = 0.5f;
  At(15.0f);
  Mesh()->weightCount = 1;  // skinned, by two bones
  TEMatrix4x4 bone;
  // The offset of 5 along y is a marker to look for in the uploaded palette.
  MatrixFromTranslation(&bone, {0.0f, 5.0f, 0.0f});
  const TEMatrix4x4* bones[2] = {&bone, &bone};
  info_.boneCount = 2;
  info_.boneMatrices = bones;
  ASSERT_EQ(QueueArtist(), 0);
  // Set after queueing, so that the draw itself has to save this value, switch fog off for the
  // material and put it back.
  device_.fogMode = 3;
  TEVector4 lights[4];
  for (int32_t i = 0; i < 4; ++i) lights[i] = {21.0f + i, 2.0f, 3.0f, 4.0f};
  ASSERT_EQ(device_.SetPixelShaderConstantCount(4), 0);
  ASSERT_EQ(device_.WritePixelShaderConstants(0, lights, 4), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{1});
  ASSERT_EQ(DrawRow(1), 0);
  EXPECT_EQ(device_.vertexShader, programs[3].Get()) << "flags 1, bits 2";
  EXPECT_EQ(device_.pixelShader, p->compiledShader.Get());
  EXPECT_EQ(device_.fogMode, 3) << "fog comes back after the draw";

  // The block runs from c16 to c39, so index 4 is c20 and indices 20 to 23 are c36 to c39. The
  // lights' x values 21 to 24 therefore equal 1 + index.
  const std::vector<TEVector4> object = device_.Registers(false, 16);
  ASSERT_EQ(object.size(), 24u);
  EXPECT_EQ(object[4].z, 0.5f) << "c20.z the LOD value";
  for (size_t i = 5; i < 20; ++i) EXPECT_EQ(object[i].x + object[i].y + object[i].z + object[i].w, 0.0f) << i;
  // c36-c39 the frame's lights as the pixel registers c0-c3 hold them.
  for (size_t i = 20; i < 24; ++i) {
    const TEVector4 light = {1.0f + i, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(std::memcmp(&object[i], &light, sizeof light), 0) << i;
  }
  const std::vector<TEVector4> options = device_.Registers(true, 10);
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[0].x, 0.5f);
  EXPECT_EQ(options[0].y, 1.0f);
  EXPECT_EQ(options[0].z, -0.01f);
  EXPECT_EQ(options[0].w, 0.5f);
  for (int32_t i = 1; i < 3; ++i) EXPECT_EQ(options[i].x + options[i].y + options[i].z + options[i].w, 0.0f);
  const std::vector<TEVector4> palette = device_.Registers(false, 40);
  ASSERT_EQ(palette.size(), 6u) << "three registers a bone";
  // Three registers a bone put the second bone at index 3; index 4 is its y row, whose w holds the
  // translation of 5.
  EXPECT_EQ(palette[4].w, 5.0f);

  // Undithered and rigid: bits 0, flags 0; no pixel variant of bits 0.
  Reset();
  Mesh()->weightCount = 0;
  info_.boneCount = 0;
  info_.boneMatrices = nullptr;
  // Dither stays on in the resource and the fade by distance is still 0.5. Full opacity alone
  // takes the dither bit out of the key.
  info_.opacity = 1.0f;
  ASSERT_EQ(QueueArtist(), 0);
  ASSERT_EQ(DrawRow(1), 0);
  EXPECT_EQ(device_.vertexShader, programs[0].Get());
  EXPECT_EQ(device_.pixelShader, nullptr);
}

TEST_F(ArtistDraw, GlowAndWindPasses) {
  TERef glow;
  glow.Adopt(new TRETexture);
  TERef diffuse;
  diffuse.Adopt(new TRETexture);
  Resource().glowTexture = glow.Get();
  Resource().diffuseTexture = diffuse.Get();
  Resource().glowStrength = 5.0f;
  info_.tint[3] = 0.5f;
  ASSERT_EQ(QueueArtist(), 0);
  ASSERT_EQ(DrawRow(5), 0);
  ASSERT_FALSE(device_.drawn.empty());
  EXPECT_EQ(device_.drawn.back().vertexShader, "Default/1");
  EXPECT_EQ(device_.drawn.back().pixelShader, "none") << "no Glow program is installed here";
  EXPECT_EQ(device_.drawn.back().stages[1], glow.Get());
  EXPECT_EQ(device_.drawn.back().stages[0], renderer_.GetSystemTexture(kBlackTexture));
  // 5 x 0.1 x 0.5 = 0.25, the last factor being the tint's alpha.
  EXPECT_EQ(device_.Registers(true, 10).at(0).w, 0.25f) << "strength x 0.1 x alpha";
  // The row is drawn again without being queued again, so the draw must read this switch from the
  // resource at draw time.
  Resource().glowSelfIllumination = 1;
  ASSERT_EQ(DrawRow(5), 0);
  EXPECT_EQ(device_.drawn.back().stages[0], diffuse.Get());
  // Without the glow texture the pass draws nothing.
  Resource().glowTexture = nullptr;
  // The object is still in the row, so the draw has to check the texture itself and report -1.
  EXPECT_EQ(DrawRow(5), -1);

  // Wind: two registers from 220 outside wind regions, the curve power last.
  Reset();
  Resource().wind.use = 1;
  Resource().wind.pulseCurvePower = 4.0f;
  ASSERT_EQ(QueueArtist(), 0);
  ASSERT_EQ(DrawRow(4), 0);
  const std::vector<TEVector4> wind = device_.Registers(false, 220);
  ASSERT_EQ(wind.size(), 2u);
  EXPECT_EQ(wind[1].x, 1.0f);
  EXPECT_EQ(wind[1].y, 2.0f) << "the object's height";
  EXPECT_EQ(wind[1].w, 4.0f);

  // In a wind region (the wind services' answer): the global wind in c220
  // and the five pulses with their weights from c222.
  TREArtistWindServices services;
  // The stub plays a region search: it raises the flag on the shader object and fills the pulses
  // with values told apart by their index.
  services.findRegion = [](TREArtistCustomS* shader, TRERenderer*) {
    shader->windFlag = 1;
    for (int32_t i = 0; i < 5; ++i) {
      shader->pulses[i][0] = static_cast<float>(i);
      shader->pulseWeights[i] = 0.5f;
    }
  };
  services.globalWind = [](TRERenderer*, TEVector4* settings) { *settings = {0.6f, 0.8f, 2.0f, 7.0f}; };
  SetArtistWindServices(services);
  Reset();
  ASSERT_EQ(QueueArtist(), 0);
  ASSERT_EQ(DrawRow(4), 0);
  // The services are global state. They are cleared before the size check, which could leave the
  // test early and let these stubs reach later tests.
  SetArtistWindServices({});
  const std::vector<TEVector4> region = device_.Registers(false, 220);
  // One register of global wind, one for the object and five pulses: c220, c221 and c222 to c226,
  // each pulse with its weight in w.
  ASSERT_EQ(region.size(), 7u);
  EXPECT_EQ(region[0].z, 2.0f);
  EXPECT_EQ(region[0].w, 7.0f);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(region[2 + i].x, static_cast<float>(i));
    EXPECT_EQ(region[2 + i].w, 0.5f);
  }
}

}  // namespace
}  // namespace materialtest
