// The fur, vision, relief and waterfall draws on the recording device: the
// rows they enter, their shells, programs, registers and states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Object/EProperty.h"
#include "base/System/ETime.h"
#include "platform/Clock.h"
#include "render/Materials/REFurMaterial.h"
#include "render/Materials/REReliefMaterial.h"
#include "render/Materials/REVisionMaterial.h"
#include "render/Materials/REWaterfallMaterial.h"
#include "render/Materials/RESurfaceMaterialSteps.h"
#include "render/Materials/tests/MaterialFixture.h"
#include "render/Scene/REScene.h"

namespace surfacematerialdrawtest {
namespace {

using materialtest::MaterialTest;
using materialtest::TMaterialDevice;

// Adopt takes over the reference the new object starts with, so no Release is needed. The returned
// pointer is borrowed: the holder must outlive every use of the material, including the queued
// draw.
template <class M>
M* Make(TERef& holder) {
  holder.Adopt(new M);
  return holder.As<M>();
}

// Unlike Adopt, this constructor adds a reference of its own. The Release gives up the one from
// creation and leaves the returned holder as the sole owner.
TERef NewTexture() {
  TERef texture(new TRETexture);
  texture->Release();
  return texture;
}

class SurfaceMaterialTest : public MaterialTest {
 protected:
  // The vertex uploads of the fur block (c16-c21), in order.
  std::vector<std::vector<TEVector4>> FurBlocks() const {
    // An upload belongs to the fur block if it goes to the vertex registers, starts at 16 and has
    // exactly six of them; the size tells it from the shorter uploads that also start at c16. In a
    // block, index 3 is c19, index 4 is c20 and index 5 is c21.
    std::vector<std::vector<TEVector4>> blocks;
    for (const auto& upload : device_.uploads)
      if (!upload.pixel && upload.first == 16 && upload.registers.size() == 6) blocks.push_back(upload.registers);
    return blocks;
  }
};

// ---- Fur -----------------------------------------------------------------------------------

struct ShellCase {
  // One row of the shell table. The last field counts the shells of one pass, so the device sees
  // twice as many draws.
  const char* what;
  int32_t detail;
  float distance, furDistance;
  int32_t shells;
};

// Colour shells, then as many depth shells, by detail level and distance
// (the draw's bias is its camera distance: no camera).
TEST_F(SurfaceMaterialTest, FurDrawsItsShellsByDetailLevelAndDistance) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The expected counts follow a coverage that is 1 up to a quarter of the fur distance and falls
  // evenly to 0 at the full distance. At 18.75 of 30 it is (30 - 18.75) / (30 - 7.5) = 0.5, which
  // gives 5 of 10 shells. At 30 of 60 it is 30 / 45, so 6.67 shells are cut to 6.
  const ShellCase cases[] = {
      {"all shells up to a quarter of the fur distance", 10, 7.5f, 30.0f, 10},
      {"half the coverage", 10, 18.75f, 30.0f, 5},
      {"none at the fur distance", 10, 30.0f, 30.0f, 0},
      {"none beyond it", 10, 45.0f, 30.0f, 0},
      {"a farther fur distance: coverage 2/3, truncated", 10, 30.0f, 60.0f, 6},
      {"a NaN fur distance is the default 30", 10, 18.75f, nan, 5},
      {"a fur distance of 0 draws none", 10, 1.0f, 0.0f, 0},
      {"a negative detail level draws none", -3, 0.0f, 30.0f, 0},
      {"a detail level from data is held to the cap", 100000, 0.0f, 30.0f, kMaxFurShells},
  };
  for (const ShellCase& c : cases) {
    SCOPED_TRACE(c.what);
    TERef holder;
    auto* fur = Make<TREFurM>(holder);
    fur->detailLevel = c.detail;
    renderer_.furDistance = c.furDistance;
    info_.distanceOffset = c.distance;
    device_.Reset();
    device_.drawn.clear();
    ASSERT_EQ(Queue(*fur), 0);
    // The object enters row 3 even where no shell is expected: the number of shells is settled
    // when the row is drawn, not when the material is queued.
    ASSERT_EQ(Rows(), std::vector<int32_t>{3});
    EXPECT_EQ(DrawRow(3), 0);
    ASSERT_EQ(device_.drawn.size(), static_cast<size_t>(2 * c.shells));
    for (int32_t i = 0; i < 2 * c.shells; ++i) {
      const TMaterialDevice::Drawn& d = device_.drawn[static_cast<size_t>(i)];
      // The first half of the draws is the colour pass, blended and without depth writing. The
      // second half writes depth without blending and uses a higher alpha reference, so the two
      // passes must not be mixed or swapped.
      const bool colour = i < c.shells;
      EXPECT_EQ(d.blendMode, colour ? 1 : 0) << i;
      EXPECT_EQ(d.depthWrite, colour ? 0 : 1) << i;
      EXPECT_FLOAT_EQ(d.alphaReference, colour ? 0.25f : 0.35f) << i;
      EXPECT_EQ(d.vertexShader, "Fur/1");
      EXPECT_EQ(d.pixelShader, "Fur/1");
    }
    // The state left on the device after the draw: alpha reference 0.7 and colour writing on, also
    // when no shell was drawn. Later draws would otherwise inherit the values of the last shell.
    EXPECT_FLOAT_EQ(device_.alphaReference, 0.7f);
    EXPECT_EQ(device_.colorWriteEnable, 1);
    // The fixture's render list is shared by the cases, so it is emptied to let the next Rows()
    // start from nothing.
    ResetRenderList(&renderer_.GetRenderList());
  }
}

// c19.a is the draw alpha times 0.7 for the last shell but one and 0.3 for
// the last; c21.x the coverage's share of the shell height, c21.w the
// shell's share of the wind factor; the depth shells repeat them.
TEST_F(SurfaceMaterialTest, FurShellAlphasOffsetsAndWindShares) {
  // The two reduced alphas are counted from the tip. With three shells the first keeps 1, and with
  // a single shell the rule for the last one wins, giving 0.3.
  struct {
    int32_t detail;
    std::vector<float> alphas;
  } cases[] = {{1, {0.3f}}, {2, {0.7f, 0.3f}}, {3, {1.0f, 0.7f, 0.3f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    TERef holder;
    auto* fur = Make<TREFurM>(holder);
    fur->detailLevel = c.detail;
    fur->hairLength = 2.0f;
    fur->windFactor = 4.0f;
    fur->windPerturbation = 0.5f;
    fur->furMapScale = 3.0f;
    // With black roots and white tips the shade of a shell equals its position between 0 and 1, so
    // the colour can be checked with the same fraction as the height.
    fur->rootColour = 0xff000000u;  // black roots
    fur->endColour = 0xffffffffu;   // white tips
    info_.tint[0] = 0.5f;
    info_.tint[3] = 0.8f;
    device_.Reset();
    ASSERT_EQ(Queue(*fur), 0);
    ASSERT_EQ(DrawRow(3), 0);
    const auto blocks = FurBlocks();
    const size_t n = c.alphas.size();
    // With three shells there are 7 blocks: block 0 holds the shared values, 1 to 3 are the colour
    // shells and 4 to 6 the depth shells.
    ASSERT_EQ(blocks.size(), 1 + 2 * n) << "the block before the shells, then one per shell";
    EXPECT_FLOAT_EQ(blocks[0][4].w, 3.0f) << "c20.w the fur map scale";
    EXPECT_FLOAT_EQ(blocks[0][5].y, 0.5f) << "c21.y the perturbation";
    EXPECT_EQ(blocks[0][5].z, 0.0f) << "no scene: no wind ring";
    for (size_t pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < n; ++i) {
        const auto& b = blocks[1 + pass * n + i];
        // The shell's place from root to tip, counted from 1, so the last shell reaches exactly 1
        // and none sits at 0. The second of three shells has 2/3: a height of 0.133, a wind share
        // of 2.667 and, in the colour pass, an alpha of 0.8 * 0.7 = 0.56.
        const float a = static_cast<float>(i + 1) / static_cast<float>(n);
        EXPECT_FLOAT_EQ(b[3].w, 0.8f * c.alphas[i]) << i;
        EXPECT_FLOAT_EQ(b[5].x, a * 0.2f) << "hair length 2: shell height 0.2";
        EXPECT_FLOAT_EQ(b[5].w, a * 4.0f);
        // Root to tip, times the draw colour; the depth shells keep the last.
        const float shade = pass == 0 ? a : 1.0f;
        EXPECT_FLOAT_EQ(b[3].x, shade * 0.5f);
        EXPECT_FLOAT_EQ(b[3].y, shade);
      }
    ResetRenderList(&renderer_.GetRenderList());
  }
}

TEST_F(SurfaceMaterialTest, FurQueuesNothingAtFadeZeroOrWithoutTheColourPass) {
  TERef holder;
  auto* fur = Make<TREFurM>(holder);
  info_.opacity = 0.0f;
  EXPECT_EQ(Queue(*fur), 0);
  EXPECT_TRUE(Rows().empty());
  // The fade is put back to 1 first, so that the missing colour bit (1) in the flags is the sole
  // reason for the empty rows that follow.
  info_.opacity = 1.0f;
  info_.drawFlags = 2;
  EXPECT_EQ(Queue(*fur), 0);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(renderer_.GetRenderList().objectCount, 0);
  info_.drawFlags = 1;
  // With these capacities the object no longer fits and Queue answers -1. Leaving a draw out on
  // purpose answers 0, as above, so a caller can tell the two apart.
  ASSERT_EQ(renderer_.GetRenderList().SetCapacities(16, 1 << 20), 0);
  EXPECT_EQ(Queue(*fur), -1) << "a full list";
}

// The scene's gust table drives c21.z (ten times the ring's value), and a
// fading fur takes the faded programs with its fade constant.
TEST_F(SurfaceMaterialTest, FurWindFromTheScenesRingAndTheFadingPrograms) {
  TREScene scene;
  // All entries of the table get the same gust, so the result does not depend on which entry the
  // draw reads: 0.25 * 10 = 2.5.
  for (float& gust : scene.windField.gustTable) gust = 0.25f;
  renderer_.scene = &scene;
  TERef holder;
  auto* fur = Make<TREFurM>(holder);
  fur->detailLevel = 1;
  info_.opacity = 0.5f;
  ASSERT_EQ(Queue(*fur), 0);
  ASSERT_EQ(DrawRow(3), 0);
  // The scene is a local of this test while the renderer belongs to the fixture, so the pointer is
  // cleared before the scene goes.
  renderer_.scene = nullptr;
  const auto blocks = FurBlocks();
  ASSERT_FALSE(blocks.empty());
  EXPECT_FLOAT_EQ(blocks[0][5].z, 2.5f);
  // One colour shell and one depth shell, from a detail level of 1.
  ASSERT_EQ(device_.drawn.size(), 2u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "Fur/8");
  EXPECT_EQ(device_.drawn[0].pixelShader, "Fur/2");
  // The first argument of Registers chooses the stage, true for pixel and false for vertex
  // constants. The fade sits in the x of pixel register c10.
  const auto fade = device_.Registers(true, 10);
  ASSERT_EQ(fade.size(), 1u);
  EXPECT_FLOAT_EQ(fade[0].x, 0.5f);
  EXPECT_FLOAT_EQ(fade[0].z, -0.01f);
}

// ---- Vision ---------------------------------------------------------------------------------

TEST_F(SurfaceMaterialTest, VisionAlwaysDrawsBlendedInRowFour) {
  // The opaque modes 0 and 127 turn into 1 on the queued object, while the blended mode 6 is kept.
  // Pass flags of 0 do not keep the vision out of row 4, unlike the fur, which needs the colour
  // bit. The glow adds row 5 and the shimmer bit (4) adds row 12.
  struct {
    const char* what;
    uint8_t mode, passFlags;
    bool glow;
    std::vector<int32_t> rows;
    uint8_t objectMode;
  } cases[] = {
      {"mode 0 at alpha 1", 0, 1, false, {4}, 1},
      {"mode 127", 127, 1, false, {4}, 1},
      {"mode 6 stays", 6, 1, false, {4}, 6},
      {"pass flags 0", 0, 0, false, {4}, 1},
      {"a glow and the shimmer bit", 0, 4, true, {4, 5, 12}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TERef holder;
    auto* vision = Make<TREVisionM>(holder);
    vision->blendMode = c.mode;
    if (c.glow) {
      vision->glow = NewTexture();
      vision->glowStrength = 1.0f;
    }
    info_.drawFlags = c.passFlags;
    info_.opacity = 0.5f;
    // Both shadow bits are set, yet the expected rows hold neither 6 nor 7, the shadow rows that a
    // relief enters for them.
    info_.shadowValue = 3;
    ASSERT_EQ(Queue(*vision), 0);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(Object(4)->blendMode, c.objectMode);
    EXPECT_EQ(Object(4)->fade, 1.0f) << "the draw's fade is not taken over";
    ResetRenderList(&renderer_.GetRenderList());
  }
}

TEST_F(SurfaceMaterialTest, VisionDrawUploadsItsWaterSpecularAndWaveRegisters) {
  TREVisionMR resource;
  TERef holder;
  // Going through the resource shows the values a created material starts with; the test then
  // changes a few of them on the material, and the draw must use those.
  ASSERT_EQ(resource.CreateMaterial(holder), 0);
  auto* vision = holder.As<TREVisionM>();
  ASSERT_NE(vision, nullptr);
  EXPECT_EQ(vision->image.Get(), nullptr) << "the image starts cleared";
  for (float v : vision->values.animation) EXPECT_EQ(v, 0.0f);
  vision->values.specularColour = 0xff804020u;
  vision->values.animation[2] = 0.25f;
  vision->waveA = NewTexture();
  vision->image = NewTexture();
  ASSERT_EQ(Queue(*vision), 0);
  ASSERT_EQ(DrawRow(4), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "Vision/1");
  EXPECT_EQ(device_.drawn[0].pixelShader, "Vision/1");
  // Wave texture A goes to stage 0 and the image to stage 2. A swap would still draw, so the
  // stages are compared by pointer.
  EXPECT_EQ(device_.drawn[0].stages[0], vision->waveA.Get());
  EXPECT_EQ(device_.drawn[0].stages[2], vision->image.Get());
  // Five pixel registers, c11 to c15, with p[0] being c11.
  const auto p = device_.Registers(true, 11);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_FLOAT_EQ(p[0].x, 0.75f) << "0xc0 / 256";
  EXPECT_FLOAT_EQ(p[0].y, 0.75f);
  EXPECT_FLOAT_EQ(p[0].z, 0.75f);
  EXPECT_FLOAT_EQ(p[0].w, 1.0f);
  EXPECT_FLOAT_EQ(p[1].x, 0.5f);
  EXPECT_FLOAT_EQ(p[1].w, 32.0f);
  EXPECT_FLOAT_EQ(p[2].z, 0.5f);
  EXPECT_FLOAT_EQ(p[2].w, 0.05f);
  EXPECT_FLOAT_EQ(p[3].x, -0.57735026f);
  // Colour bytes are divided by 256, not 255, and the lowest byte goes to x. For 0xff804020, x is
  // 0x20 / 256 = 0.125 and z is 0x80 / 256 = 0.5.
  EXPECT_FLOAT_EQ(p[4].x, 0x20 / 256.0f);
  EXPECT_FLOAT_EQ(p[4].z, 0x80 / 256.0f);
  // The third animation value, set to 0.25 above, arrives in the z of vertex register c46.
  const auto waves = device_.Registers(false, 46);
  ASSERT_EQ(waves.size(), 1u);
  EXPECT_FLOAT_EQ(waves[0].z, 0.25f);
}

TEST_F(SurfaceMaterialTest, VisionPropertiesHoldTheirRanges) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The range in a property's name is enforced when it is set: 100 becomes 64 and 0.5 becomes 1
  // for the specular power. A ">=0.0" property has no upper limit, so 1000 stays, and NaN is
  // stored as 0.
  struct {
    const char* name;
    float set, stored;
  } cases[] = {
      {"Specular Power (1.0-64.0)", 100.0f, 64.0f}, {"Specular Power (1.0-64.0)", 0.5f, 1.0f},
      {"Specular Power (1.0-64.0)", 10.0f, 10.0f},  {"Water Alpha (0.0-1.0)", -2.0f, 0.0f},
      {"Water Alpha (0.0-1.0)", 0.25f, 0.25f},      {"Wave Ratio (0.0-1.0)", 3.0f, 1.0f},
      {"Wave Strength (>=0.0)", -1.0f, 0.0f},       {"Wave Strength (>=0.0)", 1000.0f, 1000.0f},
      {"Wave B Scale (>=0.0)", nan, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.set));
    TREVisionMR vision;
    ASSERT_TRUE(SetObjectProperty(&vision, c.name, PropertyWordFromFloat(c.set)));
    // The value is read back through the property as well. Setting succeeds even when the value is
    // cut to its range, so a caller learns the stored number just by asking for it.
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&vision, c.name, &word));
    EXPECT_EQ(FloatFromPropertyWord(word), c.stored);
  }
  TREVisionMR vision;
  EXPECT_TRUE(SetObjectProperty(&vision, "Blend Mode", 6)) << "the custom-default properties come first";
  EXPECT_EQ(vision.blendMode, 6);
}

// ---- Relief ---------------------------------------------------------------------------------

TEST_F(SurfaceMaterialTest, ReliefWithoutPerPixelLightingIsTheVertexLitDrawWithItsMask) {
  TERef holder;
  auto* relief = Make<TREReliefM>(holder);
  relief->mask = NewTexture();
  relief->normalMap = NewTexture();
  // Clearing this renderer flag turns off per-pixel lighting. Queue then has to choose another
  // kind of object, not merely another program.
  renderer_.effectFlags[1] &= static_cast<uint8_t>(~TRERenderer::kLitMaterials);
  info_.opacity = 0.5f;
  ASSERT_EQ(Queue(*relief), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{1});
  // The cast checks the type of the queued object: a relief object in row 1 would give null here.
  auto* fallback = dynamic_cast<TREDefaultVLS*>(Object(1));
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->mask, relief->mask.Get());
  EXPECT_EQ(fallback->fade, 1.0f) << "a mask makes the fade 1";
  ASSERT_EQ(DrawRow(1), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].pixelShader, "DefaultVL_Masked/1");
}

TEST_F(SurfaceMaterialTest, ReliefRowsByBlendAndSpecularSize) {
  // For an opaque relief the specular size picks the row: 0 goes to row 1 and 8 to row 2. A
  // blended one goes to row 4 in spite of its highlight.
  struct {
    const char* what;
    uint8_t mode;
    float specular;
    std::vector<int32_t> rows;
  } cases[] = {
      {"opaque with a highlight: row 2", 0, 8.0f, {2}},
      {"specular size 0: row 1", 0, 0.0f, {1}},
      {"blended", 1, 8.0f, {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TERef holder;
    auto* relief = Make<TREReliefM>(holder);
    relief->blendMode = c.mode;
    relief->specularSize = c.specular;
    ASSERT_EQ(Queue(*relief), 0);
    EXPECT_EQ(Rows(), c.rows);
    ResetRenderList(&renderer_.GetRenderList());
  }
}

// Opaque below full fade: mode 127 (alpha test at 0.7), the faded pixel
// program and the snapped origin in c20; at full fade none of them.
TEST_F(SurfaceMaterialTest, AFadingOpaqueReliefDrawsAlphaTestedWithTheSnappedOrigin) {
  device_.viewport = {0, 640, 0, 480, 0.0f, 1.0f};
  // The faded run comes first, so the run at full fade also shows that nothing of the fading state
  // is left behind.
  for (const float fade : {0.5f, 1.0f}) {
    SCOPED_TRACE(fade);
    TERef holder;
    auto* relief = Make<TREReliefM>(holder);
    relief->specularSize = 4.0f;
    relief->reliefStrength = 2.0f;
    info_.opacity = fade;
    device_.Reset();
    device_.drawn.clear();
    ASSERT_EQ(Queue(*relief), 0);
    ASSERT_EQ(Rows(), std::vector<int32_t>{2});
    ASSERT_EQ(DrawRow(2), 0);
    ASSERT_EQ(device_.drawn.size(), 1u);
    const TMaterialDevice::Drawn& d = device_.drawn[0];
    const bool faded = fade < 1.0f;
    EXPECT_EQ(d.vertexShader, "Relief/1");
    EXPECT_EQ(d.pixelShader, faded ? "Relief/2" : "Relief/1");
    // The object's mode 127 means alpha test without blending, so the device shows blend mode 0 in
    // both runs and just the alpha test differs.
    EXPECT_EQ(d.blendMode, 0);
    EXPECT_EQ(d.alphaTest, faded ? 1 : 0);
    if (faded) {
      // The reference is compared for the faded run alone, since it has no effect while the alpha
      // test is off.
      EXPECT_FLOAT_EQ(d.alphaReference, 0.7f);
    }
    EXPECT_EQ(static_cast<TRECustomS*>(Object(2))->blendMode, faded ? 127 : 0);
    const auto object = device_.Registers(false, 16);
    ASSERT_EQ(object.size(), 5u);
    EXPECT_EQ(object[3].w, 1.0f);
    // Index 4 is c20. It must differ from zero in x or y when fading and be zero in both at full
    // fade; the upload has five registers either way.
    EXPECT_EQ(object[4].x != 0.0f || object[4].y != 0.0f, faded) << object[4].x << " " << object[4].y;
    // c10 carries the specular size in x and the relief strength in y. c11.x carries the fade, and
    // it is uploaded at full fade too, as 1.
    const auto pixel = device_.Registers(true, 10);
    ASSERT_EQ(pixel.size(), 2u);
    EXPECT_FLOAT_EQ(pixel[0].x, 4.0f);
    EXPECT_FLOAT_EQ(pixel[0].y, 2.0f);
    EXPECT_FLOAT_EQ(pixel[0].z, 1.0f);
    EXPECT_FLOAT_EQ(pixel[1].x, fade);
    ResetRenderList(&renderer_.GetRenderList());
  }
}

// ---- Waterfall -------------------------------------------------------------------------------

class WaterfallClock : public SurfaceMaterialTest {
 protected:
  // The order matters: the fake clock is reset and installed before the frequency is queried, so
  // that counts and frequency come from the same clock.
  void SetUp() override {
    SurfaceMaterialTest::SetUp();
    clock_ = plat::FakeClock{};
    plat::InstallFakeClock(&clock_);
    QueryClockFrequency();
  }
  void TearDown() override {
    // The fake clock is removed and the frequency queried again; without the second step later
    // tests would divide real counts by the fake frequency.
    plat::InstallFakeClock(nullptr);
    QueryClockFrequency();
    SurfaceMaterialTest::TearDown();
  }
  // c30.x of one waterfall draw at the counter's microseconds.
  float ScrollAt(TREWaterfallM& waterfall, int64_t microseconds) {
    // The count is set before queuing and drawing, so both see the same moment.
    clock_.count = microseconds;
    device_.Reset();
    EXPECT_EQ(Queue(waterfall), 0);
    EXPECT_EQ(DrawRow(1), 0);
    ResetRenderList(&renderer_.GetRenderList());
    const auto scroll = device_.Registers(false, 30);
    // A missing upload becomes NaN. It compares equal to nothing, so the calling test fails
    // instead of passing on a made-up 0.
    return scroll.empty() ? std::nanf("") : scroll[0].x;
  }
  // InstallFakeClock is given the address of this object. Being static, it outlives the fixture of
  // a single test.
  static plat::FakeClock clock_;
};

plat::FakeClock WaterfallClock::clock_;

TEST_F(WaterfallClock, TheScrollAdvancesByTheSpeedEverySecondOfTheWholeCounter) {
  TERef holder;
  auto* waterfall = Make<TREWaterfallM>(holder);
  waterfall->speed = 2.5f;
  // One second apart at speed 2.5. The difference is compared, so the starting point of the scroll
  // does not matter.
  EXPECT_FLOAT_EQ(ScrollAt(*waterfall, 2000000) - ScrollAt(*waterfall, 1000000), 2.5f);
  // Past 2^32 microseconds (71.6 minutes) the scroll goes on: the whole
  // counter, not its low 32 bits.
  const int64_t late = (int64_t{1} << 32) + 500000;
  // The count is 4295467296, or about 4295.47 seconds, which puts the scroll near 10738.67. The
  // low 32 bits alone would be 500000, half a second, and give 1.25. The tolerance of 0.01 leaves
  // room for float rounding at this size.
  EXPECT_NEAR(ScrollAt(*waterfall, late), static_cast<double>(late) * 1e-6 * 2.5, 0.01);
  ASSERT_FALSE(device_.drawn.empty());
  EXPECT_EQ(device_.drawn.back().vertexShader, "Waterfall/1");
  EXPECT_EQ(device_.drawn.back().pixelShader, "Waterfall/1");
}

TEST_F(SurfaceMaterialTest, AWaterfallWritesDepthOnlyWhenOpaque) {
  // The blended modes 1 and 6 go to row 4 and leave the depth alone. Modes 0 and 127 go to row 1
  // and write it.
  struct {
    uint8_t mode;
    int32_t depthWriteMode;
    int32_t row;
    uint8_t depthWrite;
  } cases[] = {{1, 0, 4, 0}, {6, 0, 4, 0}, {0, 1, 1, 1}, {127, 1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TERef holder;
    auto* waterfall = Make<TREWaterfallM>(holder);
    waterfall->blendMode = c.mode;
    waterfall->depthWriteMode = c.depthWriteMode;
    device_.drawn.clear();
    ASSERT_EQ(Queue(*waterfall), 0);
    ASSERT_EQ(Rows(), std::vector<int32_t>{c.row});
    ASSERT_EQ(DrawRow(c.row), 0);
    ASSERT_EQ(device_.drawn.size(), 1u);
    EXPECT_EQ(device_.drawn[0].depthWrite, c.depthWrite);
    ResetRenderList(&renderer_.GetRenderList());
  }
  // Without colour writing the vertex-lit programs draw it.
  TERef holder;
  auto* waterfall = Make<TREWaterfallM>(holder);
  ASSERT_EQ(Queue(*waterfall), 0);
  // Colour writing is turned off after the material is queued, so the choice of programs falls at
  // draw time: the same queued object draws with the plain vertex-lit pair.
  device_.colorWriteEnable = 0;
  device_.drawn.clear();
  ASSERT_EQ(DrawRow(1), 0);
  // Put back before the checks, so a failed one does not leave the device without colour writing.
  device_.colorWriteEnable = 1;
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "DefaultVL/1");
}

}  // namespace
}  // namespace surfacematerialdrawtest

namespace surfacematerialdrawtest {
namespace {

// Lists the property names in the order the object reports them. If a type vector is given, the
// type words are appended to it in the same order, so a name and its type share an index.
std::vector<std::string> PropertyNames(TEObject& object, std::vector<uint32_t>* types = nullptr) {
  TEPropertyInfoList list;
  EnumerateObjectProperties(&object, &list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) {
    names.push_back(list.items[i].name);
    if (types) types->push_back(list.items[i].type);
  }
  return names;
}

// The editor's names in their order: the custom-default ones, then the
// family's (the vision's ranges in their names); fur offers only its ten.
TEST(SurfaceMaterialProperties, EachFamilyOffersItsPropertiesInOrder) {
  TREVisionMR vision;
  std::vector<std::string> names = PropertyNames(vision);
  ASSERT_GE(names.size(), 13u);
  // The last 13 names are the vision's own. Those before them come from the custom-default list,
  // which ends with "Blend Value"; a property added in either place shifts these checks.
  const std::vector<std::string> own(names.end() - 13, names.end());
  EXPECT_EQ(own, (std::vector<std::string>{
                     "Water Color", "Water Alpha (0.0-1.0)", "Image Preview Alpha (0.0-1.0)", "Wave Strength (>=0.0)",
                     "Wave Ratio (0.0-1.0)", "Wave Distortion (>=0.0)", "Wave Shading (0.0-1.0)",
                     "Wave A Speed (>=0.0)", "Wave B Speed (>=0.0)", "Wave A Scale (>=0.0)", "Wave B Scale (>=0.0)",
                     "Specular Color", "Specular Power (1.0-64.0)"}));
  EXPECT_EQ(names[names.size() - 14], "Blend Value");

  TREFurMR fur;
  std::vector<uint32_t> types;
  // The whole list is compared, not its tail as for the vision: a property that reached the fur
  // from a shared base would make this fail.
  EXPECT_EQ(PropertyNames(fur, &types),
            (std::vector<std::string>{"ColorMap", "FurMap", "MaskMap", "FurMap Scale", "Hair Root Color",
                                      "Hair End Color", "Wind Factor", "Wind Pertubation", "Hair Length",
                                      "Detail Level"}));
  // One type word per name above, in the same order. The three maps share one word and the two
  // colours another.
  EXPECT_EQ(types, (std::vector<uint32_t>{0x410801, 0x410801, 0x410801, 0x400201, 0x400207, 0x400207, 0x400201,
                                          0x400201, 0x400201, 0x400200}));

  TREReliefMR relief;
  names = PropertyNames(relief);
  ASSERT_EQ(names.size(), 15u) << "five custom ones, then ten";
  EXPECT_EQ(std::vector<std::string>(names.begin() + 5, names.end()),
            (std::vector<std::string>{"Diffuse Texture", "NormalMap", "Specular Color", "Mask (Alpha/Spec/Relief)",
                                      "Specular Size", "Relief Strength", "Blend Mode", "Blend Value",
                                      "Material Fade Start", "Material Fade Range"}));
  // 0x17F is 383, and its low byte 0x7F is 127. The mode is cut to eight bits, not clamped or
  // refused.
  ASSERT_TRUE(SetObjectProperty(&relief, "Blend Mode", 0x17F));
  EXPECT_EQ(relief.blendMode, 127) << "the low byte";

  TREWaterfallMR waterfall;
  names = PropertyNames(waterfall);
  EXPECT_EQ(names.back(), "Speed");
  EXPECT_EQ(names[names.size() - 2], "Blend Value");
}

// The rows of the relief and waterfall draws: the custom rows' rules.
TEST_F(SurfaceMaterialTest, ReliefAndWaterfallEnterTheCustomRows) {
  // The pass flags add up: 1 is the colour pass, 2 the reflection (row 10) and 4 the shimmer (row
  // 12). Shadow bit 1 adds row 6 and bit 2 adds row 7. Flags 7 with shadow bit 2 therefore give 2,
  // 7, 10 and 12, while flags 0 with shadow bit 1 leave row 6 alone, without a colour row.
  struct {
    const char* what;
    bool relief;
    uint8_t mode;
    float alpha;
    uint8_t passFlags;
    int32_t shadowBits;
    bool early;
    std::vector<int32_t> rows;
    uint8_t objectMode;
  } cases[] = {
      {"waterfall opaque", false, 0, 1.0f, 1, 0, false, {1}, 0},
      {"waterfall mode 0 at alpha 0.5 draws as mode 1", false, 0, 0.5f, 1, 0, false, {4}, 1},
      {"waterfall mode 6 stays 6", false, 6, 1.0f, 1, 0, false, {4}, 6},
      {"waterfall early transparent", false, 1, 1.0f, 1, 0, true, {14}, 1},
      {"relief mode 127 at alpha 0.5 draws as mode 1", true, 127, 0.5f, 1, 0, false, {4}, 1},
      {"relief with reflection, shimmer and the second shadow map", true, 0, 1.0f, 7, 2, false, {2, 7, 10, 12}, 0},
      {"relief with the first shadow map alone", true, 0, 1.0f, 0, 1, false, {6}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TERef holder;
    TRECustomM* material = nullptr;
    if (c.relief) {
      auto* relief = Make<TREReliefM>(holder);
      relief->blendMode = c.mode;
      material = relief;
    } else {
      auto* waterfall = Make<TREWaterfallM>(holder);
      waterfall->blendMode = c.mode;
      material = waterfall;
    }
    // An early transparent material enters row 14 in place of row 4.
    material->earlyTransparent = c.early;
    // The draw's alpha is not its fade. An alpha of 0.5 turns the opaque modes 0 and 127 into
    // blended mode 1 in row 4, while a fade of 0.5 leaves an opaque relief in row 2 with an alpha
    // test.
    info_.tint[3] = c.alpha;
    info_.drawFlags = c.passFlags;
    info_.shadowValue = c.shadowBits;
    ASSERT_EQ(Queue(*material), 0);
    EXPECT_EQ(Rows(), c.rows);
    // The first listed row is enough to find the object; the mode is checked there even when that
    // row is a shadow row.
    EXPECT_EQ(Object(c.rows[0])->blendMode, c.objectMode);
    ResetRenderList(&renderer_.GetRenderList());
  }
  info_.opacity = 0.0f;
  TERef holder;
  EXPECT_EQ(Queue(*Make<TREWaterfallM>(holder)), 0);
  EXPECT_TRUE(Rows().empty()) << "fade 0";
}

// The sort keys of the colour rows: vertex program, declaration and pixel
// program; the waterfall's skinned key 24 below its program's id. Other
// rows sort as every custom object.
TEST_F(SurfaceMaterialTest, EachFamilysSortKeysInTheColourRows) {
  const TRESurfacePrograms& p = SurfacePrograms();
  // The vertex program's id fills the top byte and the pixel program's id bits 8 to 15. Ids 0x12
  // and 0x34, for example, give 0x12003400.
  const auto key = [](int32_t vertex, int32_t pixel) {
    return (static_cast<uint32_t>(vertex & 0xFF) << 24) | (static_cast<uint32_t>(pixel & 0xFF) << 8);
  };
  TRERenderList& list = renderer_.GetRenderList();
  // The objects are built directly and not queued, so PrepareForBucket can be tried for any row
  // without a draw.
  TREFurS fur(&list);
  TREVisionS vision(&list);
  TREReliefS relief(&list);
  TREWaterfallS waterfall(&list);
  for (TRECustomS* s : std::initializer_list<TRECustomS*>{&fur, &vision, &relief, &waterfall}) {
    s->mesh = Mesh();
    s->cameraDistance = -3.0f;
  }
  // These four are the colour rows. The same objects are prepared again and again, so each call
  // must set the whole key and not add to the last one.
  for (const int32_t row : {0, 1, 2, 10}) {
    SCOPED_TRACE(row);
    fur.PrepareForBucket(&renderer_, row);
    vision.PrepareForBucket(&renderer_, row);
    relief.PrepareForBucket(&renderer_, row);
    waterfall.PrepareForBucket(&renderer_, row);
    EXPECT_EQ(fur.sortState, key(p.furVertex, p.furPixel));
    EXPECT_EQ(vision.sortState, key(p.visionVertex, p.visionPixel));
    EXPECT_EQ(relief.sortState, key(p.reliefVertex, p.reliefPixel));
    EXPECT_EQ(waterfall.sortState, key(p.waterfallVertex, p.waterfallPixel));
  }
  // Two weights make the shared mesh a skinned one, so this comes after the checks for the plain
  // mesh.
  Mesh()->weightCount = 2;
  fur.PrepareForBucket(&renderer_, 1);
  waterfall.PrepareForBucket(&renderer_, 1);
  EXPECT_EQ(fur.sortState, key(p.furW2Vertex, p.furPixel));
  // The subtraction wraps within one byte: an id of 10 would give -14, which is 0xF2. The mask
  // keeps a negative number from spilling into the rest of the key.
  EXPECT_EQ(waterfall.sortState, key((p.waterfallVertex - 24) & 0xFF, p.waterfallPixel));
  for (TRECustomS* s : std::initializer_list<TRECustomS*>{&fur, &vision, &relief, &waterfall}) {
    // Row 4 sorts by depth: a distance of -3 gives -9, the square with its sign kept. The program
    // key from the earlier rows has to be cleared to 0.
    s->PrepareForBucket(&renderer_, 4);
    EXPECT_EQ(s->sortDepth, -9.0f) << "row 4: the signed square of the distance";
    EXPECT_EQ(s->sortState, 0u);
  }
}

// The fur's textures on stages 0-2, the material's values from its
// resource, and the vision's world rows.
TEST_F(SurfaceMaterialTest, FurAndVisionStagesValuesAndWorldRows) {
  TREFurMR resource;
  resource.rootColour = 0xff010203u;
  resource.endColour = 0xff040506u;
  resource.hairLength = 3.0f;
  resource.detailLevel = 2;
  resource.windFactor = 0.5f;
  resource.windPerturbation = 0.25f;
  resource.furMapScale = 6.0f;
  // The blend value and the alpha of the draw are both 0.5, so applying it would show as 0.25 in
  // the queued colour.
  resource.blendValue = 0.5f;
  TERef holder;
  ASSERT_EQ(resource.CreateMaterial(holder), 0);
  auto* fur = holder.As<TREFurM>();
  ASSERT_NE(fur, nullptr);
  EXPECT_EQ(fur->rootColour, 0xff010203u);
  EXPECT_EQ(fur->endColour, 0xff040506u);
  EXPECT_EQ(fur->hairLength, 3.0f);
  EXPECT_EQ(fur->detailLevel, 2);
  EXPECT_EQ(fur->windFactor, 0.5f);
  EXPECT_EQ(fur->windPerturbation, 0.25f);
  EXPECT_EQ(fur->furMapScale, 6.0f);
  EXPECT_EQ(fur->blendMode, 1);
  fur->furMap = NewTexture();
  fur->colourMap = NewTexture();
  fur->maskMap = NewTexture();
  info_.tint[3] = 0.5f;
  ASSERT_EQ(Queue(*fur), 0);
  EXPECT_EQ(Object(3)->colour.w, 0.5f) << "the blend value is not applied";
  ASSERT_EQ(DrawRow(3), 0);
  // A detail level of 2 makes two colour shells and two depth shells.
  ASSERT_EQ(device_.drawn.size(), 4u);
  // The fur map comes before the colour map on the stages, although the property list names the
  // colour map first.
  EXPECT_EQ(device_.drawn[0].stages[0], fur->furMap.Get());
  EXPECT_EQ(device_.drawn[0].stages[1], fur->colourMap.Get());
  EXPECT_EQ(device_.drawn[0].stages[2], fur->maskMap.Get());
  ResetRenderList(&renderer_.GetRenderList());

  TERef visionHolder;
  auto* vision = Make<TREVisionM>(visionHolder);
  // The uploads of the fur are dropped first: its block starts at c16 too, and its six registers
  // could be taken for the vision's rows.
  device_.Reset();
  ASSERT_EQ(Queue(*vision), 0);
  ASSERT_EQ(DrawRow(4), 0);
  const auto rows = device_.Registers(false, 16);
  ASSERT_EQ(rows.size(), 3u) << "c16-c18 only";
  // The three w values differ, so rows in the wrong order would be noticed.
  EXPECT_EQ(rows[0].w, 1.0f);
  EXPECT_EQ(rows[1].w, 2.0f);
  EXPECT_EQ(rows[2].w, 3.0f);
}

}  // namespace
}  // namespace surfacematerialdrawtest
