// The reflective, pool and Vorthane draws on the recording device: the rows
// they enter, their programs, stages and registers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "render/Materials/REPoolMaterial.h"
#include "render/Materials/REReflectiveMaterial.h"
#include "render/Materials/REVorthaneMaterial.h"
#include "render/Materials/tests/MaterialFixture.h"
#include "render/Scene/REWaterSettings.h"

namespace reflectivematerialtest {
namespace {

using materialtest::MaterialTest;

// Makes a material owned by the caller's holder and returns a plain pointer for setting its
// fields. The pointer is good only as long as the holder keeps the material, so the holder has to
// outlive the queueing and drawing.
template <class M>
M* Make(TERef& holder) {
  holder.Adopt(new M);
  return holder.As<M>();
}

// Releasing the reference that came with new leaves the returned TERef as the only owner.
TERef NewTexture() {
  TERef texture(new TRETexture);
  texture->Release();
  return texture;
}

// Per-pixel materials draw with their own programs only while this bit is set. With it off they
// fall back to vertex-lit draws. The other flags in the byte are kept.
void SwitchPerPixel(TRERenderer& renderer, bool on) {
  if (on)
    renderer.effectFlags[1] |= TRERenderer::kLitMaterials;
  else
    renderer.effectFlags[1] &= static_cast<uint8_t>(~TRERenderer::kLitMaterials);
}

// Adds two things to the material fixture: a draw helper for rows that must produce exactly one
// draw, and a reset of the water settings after each test.
class ReflectiveTest : public MaterialTest {
 protected:
  void TearDown() override {
    // The published water settings live outside the fixture, so values and texture pointers set by
    // one test would otherwise reach the next one.
    PublishedWaterSettings() = TREWaterSceneSettings();
    MaterialTest::TearDown();
  }
  // The one draw of the row.
  const materialtest::TMaterialDevice::Drawn& DrawOnly(int32_t row) {
    // Earlier draws are dropped first, so the count below covers this row only. This also ends the
    // life of a reference returned by an earlier call.
    device_.drawn.clear();
    EXPECT_EQ(DrawRow(row), 0);
    EXPECT_EQ(device_.drawn.size(), 1u);
    // Google Test's ASSERT macros can't be used in a function that returns a value, so a row with
    // no draw has to return something. The static blank record keeps the reference valid and lets
    // the caller's checks fail normally.
    static materialtest::TMaterialDevice::Drawn none{};
    return device_.drawn.empty() ? none : device_.drawn.back();
  }
};

// ---- Reflective ----------------------------------------------------------------------------

TEST_F(ReflectiveTest, VertexLitReflectiveSelectsTheMaskedProgramOnlyWithAMask) {
  for (const bool masked : {false, true}) {
    SCOPED_TRACE(masked ? "with a mask" : "without a mask");
    TERef holder;
    auto* m = Make<TREReflectiveVLM>(holder);
    m->diffuse = NewTexture();
    m->reflectionMap = NewTexture();
    if (masked) m->reflectionMask = NewTexture();
    ASSERT_EQ(Queue(*m), 0);
    ASSERT_EQ(Rows(), std::vector<int32_t>{1}) << "opaque vertex-lit: row 1";
    const auto& drawn = DrawOnly(1);
    EXPECT_EQ(drawn.vertexShader, "ReflectiveVL/1");
    EXPECT_EQ(drawn.pixelShader, masked ? "ReflectiveVLEx/1" : "ReflectiveVL/1");
    EXPECT_EQ(drawn.stages[0], m->diffuse.Get());
    // Serves both passes: without a mask the member is empty, so the line then checks that stage 1
    // has nothing bound.
    EXPECT_EQ(drawn.stages[1], m->reflectionMask.Get());
    EXPECT_EQ(drawn.stages[2], m->reflectionMap.Get());
    // The next pass queues into the same list, so this pass's item has to go or row 1 would draw
    // twice.
    ResetRenderList(&renderer_.GetRenderList());
  }
}

TEST_F(ReflectiveTest, PerPixelReflectiveDrawsInRowTwoWithItsStagesAndParameters) {
  TERef holder;
  auto* m = Make<TREReflectivePPLM>(holder);
  m->normalMap = NewTexture();
  m->reflectionMap = NewTexture();
  m->reflectionMask = NewTexture();
  m->firstParameter = 0.25f;
  m->secondParameter = 3.0f;
  // Two bone weights on the mesh pick the _W2 vertex program. The pixel program doesn't depend on
  // the weights.
  Mesh()->weightCount = 2;
  SwitchPerPixel(renderer_, true);
  ASSERT_EQ(Queue(*m), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{2});
  const auto& drawn = DrawOnly(2);
  EXPECT_EQ(drawn.vertexShader, "ReflectivePPL_W2/1");
  EXPECT_EQ(drawn.pixelShader, "ReflectivePPL/1");
  EXPECT_EQ(drawn.stages[1], m->normalMap.Get());
  EXPECT_EQ(drawn.stages[2], m->reflectionMap.Get());
  EXPECT_EQ(drawn.stages[3], m->reflectionMask.Get());
  // Two registers go up together from 10: the fade first, then the material's two parameters in x
  // and y of the next one.
  const auto pixel = device_.Registers(true, 10);
  ASSERT_EQ(pixel.size(), 2u);
  EXPECT_EQ(pixel[0].x, 1.0f) << "the fade constant, always";
  EXPECT_EQ(pixel[1].x, 0.25f);
  EXPECT_EQ(pixel[1].y, 3.0f);
}

TEST_F(ReflectiveTest, PerPixelReflectiveWithTheSwitchOffIsTheVertexLitDefaultWithoutReflection) {
  TERef holder;
  auto* m = Make<TREReflectivePPLM>(holder);
  // The map and the mask are set so that the empty stages below mean something: the fallback draw
  // ignores both.
  m->reflectionMap = NewTexture();
  m->reflectionMask = NewTexture();
  SwitchPerPixel(renderer_, false);
  ASSERT_EQ(Queue(*m), 0);
  // Row 1, where the vertex-lit draws go, and not the row 2 that the same material takes with the
  // switch on.
  ASSERT_EQ(Rows(), std::vector<int32_t>{1});
  const auto& drawn = DrawOnly(1);
  EXPECT_EQ(drawn.vertexShader, "DefaultVL/1");
  EXPECT_EQ(drawn.pixelShader, "DefaultVL/1") << "no mask";
  for (int32_t stage = 1; stage < 4; ++stage) EXPECT_EQ(drawn.stages[stage], nullptr) << stage;
}

TEST_F(ReflectiveTest, FadingReflectiveDrawsSelectTheFadedVariantsAndUploadTheFade) {
  TERef holder;
  auto* m = Make<TREReflectiveVLM>(holder);
  info_.opacity = 0.5f;
  ASSERT_EQ(Queue(*m), 0);
  // Half opacity doesn't move the draw to another row. It only changes the program variants,
  // vertex 8 and pixel 2 in place of 1 and 1.
  ASSERT_EQ(Rows(), std::vector<int32_t>{1});
  const auto& drawn = DrawOnly(1);
  EXPECT_EQ(drawn.vertexShader, "ReflectiveVL/8");
  EXPECT_EQ(drawn.pixelShader, "ReflectiveVL/2");
  const auto fade = device_.Registers(true, 10);
  // One register only: the vertex-lit draw uploads the fade without the parameter register that
  // follows it in the per-pixel draw.
  ASSERT_EQ(fade.size(), 1u);
  EXPECT_EQ(fade[0].x, 0.5f);
}

// A reflection link that names no texture leaves the draw on the profile's
// map, else the renderer's default reflection.
TEST_F(ReflectiveTest, WithoutItsOwnMapTheDrawTakesTheProfilesThenTheDefaultReflection) {
  const TERef profileMap = NewTexture(), defaultMap = NewTexture();
  renderer_.systemTextures[kDefaultReflection] = defaultMap;
  for (const bool profileHasMap : {true, false}) {
    SCOPED_TRACE(profileHasMap ? "profile map" : "default map");
    // An empty TERef takes the profile's map away, so the second pass has to go on to the
    // renderer's default.
    renderer_.activeProfile->reflectionMap = profileHasMap ? profileMap : TERef();
    TERef holder;
    auto* m = Make<TREReflectiveVLM>(holder);
    ASSERT_EQ(Queue(*m), 0);
    EXPECT_EQ(DrawOnly(1).stages[2], profileHasMap ? profileMap.Get() : defaultMap.Get());
    ResetRenderList(&renderer_.GetRenderList());
  }
  renderer_.activeProfile->reflectionMap = TERef();
}

TEST_F(ReflectiveTest, BareReflectiveResourceMakesAReflectiveMaterialThatQueuesNothing) {
  TRECustomReflectiveMR bare;
  bare.blendMode = 6;
  bare.blendValue = 0.5f;
  TERef holder;
  ASSERT_EQ(bare.CreateMaterial(holder), 0);
  auto* m = holder.As<TRECustomReflectiveM>();
  ASSERT_NE(m, nullptr);
  // The class id must be that of the bare class itself. The pointer check above would not tell it
  // from a class derived from it.
  EXPECT_EQ(m->GetClassId(), TRECustomReflectiveM::kClassId);
  EXPECT_EQ(m->blendMode, 6);
  EXPECT_EQ(m->blendValue, 0.5f);
  // Creating the material works and carries the blend fields over, but this class has no draw of
  // its own, so queueing reports failure and leaves the rows empty.
  EXPECT_LT(Queue(*m), 0);
  EXPECT_TRUE(Rows().empty());
}

// Lists an object's property names in the order it offers them, and on request their type words at
// matching positions. Types are appended, so a caller that reuses the vector has to clear it
// first. An object with five properties or fewer gives an empty list.
std::vector<std::string> OwnPropertyNames(TEObject& object, std::vector<uint32_t>* types = nullptr) {
  TEPropertyInfoList list;
  EnumerateObjectProperties(&object, &list);
  std::vector<std::string> names;
  for (int32_t i = 5; i < list.count; ++i) {  // after the five custom ones
    names.push_back(list.items[i].name);
    if (types) types->push_back(list.items[i].type);
  }
  return names;
}

// The editor's names in their order after the five custom ones.
TEST(ReflectiveMaterialProperties, EachFamilyOffersItsPropertiesInOrder) {
  TREReflectivePPLMR reflective;
  EXPECT_EQ(OwnPropertyNames(reflective), (std::vector<std::string>{"Diffuse Texture", "Reflection Mask", "Blend Mode",
                                                                    "Blend Value", "Reflection Map", "NormalMap"}));
  ASSERT_TRUE(SetObjectProperty(&reflective, "Blend Mode", 0x201));
  EXPECT_EQ(reflective.blendMode, 1) << "the low byte";
  TREPoolMR pool;
  std::vector<uint32_t> types;
  EXPECT_EQ(OwnPropertyNames(pool, &types),
            (std::vector<std::string>{"Reflection Map", "Use custom water settings", "Water Color",
                                      "Water Min Alpha (0.0-1.0)", "Water Max Alpha (0.0-1.0)",
                                      "Water Alpha Delta (> 0.0)", "Wave Strength (>=0.0)", "Wave Ratio (0.0-1.0)",
                                      "Wave Distortion (>=0.0)", "Wave Shading (0.0-1.0)", "Wave A Speed (>=0.0)",
                                      "Wave B Speed (>=0.0)", "Wave A Scale (>=0.0)", "Wave B Scale (>=0.0)",
                                      "Specular Color", "Specular Power (1.0-64.0)",
                                      "Water Reflectiveness (0.0-1.0)"}));
  ASSERT_EQ(types.size(), 17u);
  EXPECT_EQ(types[0], 0x410801u);
  EXPECT_EQ(types[1], 0x400206u);
  EXPECT_EQ(types[2], 0x400207u);
  EXPECT_EQ(types[3], 0x400201u);
  TREVorthaneMR vorthane;
  // Without this the pool's 17 type words would still stand in front of the Vorthane ones.
  types.clear();
  EXPECT_EQ(OwnPropertyNames(vorthane, &types),
            (std::vector<std::string>{"Diffuse Texture", "Normal Map", "Reflection Map", "Mask", "Specular Color",
                                      "Specular Size", "Specular Strength", "Reflection Strength", "Blend Mode",
                                      "Blend Value"}));
  EXPECT_EQ(types, (std::vector<uint32_t>{0x410801, 0x410801, 0x410801, 0x410801, 0x400207, 0x400201, 0x400201,
                                          0x400201, 0x410804, 0x400201}));
  EXPECT_STREQ(reflective.GetDisplayName(), "Reflective Per Pixel Lighting");
  EXPECT_STREQ(TREReflectiveVLMR().GetDisplayName(), "Reflective Vertex Lighting");
  EXPECT_STREQ(pool.GetDisplayName(), "Pool");
  EXPECT_STREQ(vorthane.GetDisplayName(), "Vorthane");
}

// ---- Pool ----------------------------------------------------------------------------------

TREWaterSceneSettings SceneWater() {
  // Nearly every setting gets a value of its own, so a register filled from the wrong one shows
  // up. Both colours have a zero top byte, which lets the pool test see where the water colour's
  // alpha comes from.
  TREWaterSceneSettings s;
  s.waterColour = 0x00804020;
  s.specularColour = 0x00102040;
  s.waveStrength = 2.0f;
  s.waveDistortion = 3.0f;
  s.specularPower = 16.0f;
  s.waveAScale = 4.0f;
  s.waveBScale = 5.0f;
  s.waveRatio = 0.25f;
  s.waveShading = 0.125f;
  s.minAlpha = 0.5f;
  s.maxAlpha = 0.75f;
  s.alphaDelta = 6.0f;
  s.waves = {0.1f, 0.2f, 0.3f, 0.4f};
  return s;
}

TEST_F(ReflectiveTest, PoolWithoutCustomSettingsDrawsTheWaterScenesValues) {
  PublishedWaterSettings() = SceneWater();
  TERef holder;
  auto* pool = Make<TREPoolM>(holder);
  pool->water.waterColour = 0xff0000ff;  // edited, but not in use
  pool->water.specularPower = 2.0f;
  pool->water.reflectiveness = 0.1f;
  for (const bool custom : {false, true}) {
    SCOPED_TRACE(custom ? "custom" : "the water scene's");
    // The same pool is drawn twice and only this switch changes. Its edited values are there in
    // both passes, so the first pass shows that they are ignored, not that they are missing.
    pool->useCustom = custom ? 1 : 0;
    ASSERT_EQ(Queue(*pool), 0);
    ASSERT_EQ(Rows(), std::vector<int32_t>{13});
    const auto& drawn = DrawOnly(13);
    EXPECT_EQ(drawn.vertexShader, "Pool/1");
    EXPECT_EQ(drawn.pixelShader, "Pool/1");
    const auto r = device_.Registers(true, 11);
    // Seven pixel registers from 11 to 17, so r[0] is register 11 and r[6] is register 17.
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[6].x, 1.0f) << "the pool layout";
    if (custom) {
      // Colour bytes are divided by 256, not 255, so a full channel is 0.99609375 and never quite
      // 1. The low byte goes to x: 0xff0000ff gives 255/256 in x and 0 in z.
      EXPECT_EQ(r[0].x, 255.0f / 256.0f);
      EXPECT_EQ(r[0].z, 0.0f);
      EXPECT_EQ(r[1].x, 0.1f);
      EXPECT_EQ(r[1].w, 2.0f);
    } else {
      // From 0x00804020 the low byte 0x20 gives 0.125 in x, 0x40 gives 0.25 in y and 0x80 gives
      // 0.5 in z.
      EXPECT_EQ(r[0].x, 0x20 / 256.0f);
      EXPECT_EQ(r[0].y, 0x40 / 256.0f);
      EXPECT_EQ(r[0].z, 0x80 / 256.0f);
      // The scene colour's top byte is 0, so this 1 is not taken from the colour.
      EXPECT_EQ(r[0].w, 1.0f);
      EXPECT_EQ(r[1].x, 0.8f) << "reflectiveness 0.8 when not custom";
      // The rest of this register is wave strength, wave distortion and specular power, in that
      // order.
      EXPECT_EQ(r[1].y, 2.0f);
      EXPECT_EQ(r[1].z, 3.0f);
      EXPECT_EQ(r[1].w, 16.0f);
      // The next two registers hold both wave scales, the ratio and the shading, then the lowest
      // alpha, the highest alpha and the alpha delta.
      EXPECT_EQ(r[2].x, 4.0f);
      EXPECT_EQ(r[2].y, 5.0f);
      EXPECT_EQ(r[2].z, 0.25f);
      EXPECT_EQ(r[2].w, 0.125f);
      EXPECT_EQ(r[3].x, 0.5f);
      EXPECT_EQ(r[3].y, 0.75f);
      EXPECT_EQ(r[3].z, 6.0f);
      // The specular colour is unpacked like the water colour: 0x00102040 gives 0x40/256 = 0.25 in
      // x and 0x10/256 = 0.0625 in z.
      EXPECT_EQ(r[5].x, 0x40 / 256.0f);
      EXPECT_EQ(r[5].z, 0x10 / 256.0f);
    }
    EXPECT_EQ(r[4].x, 0.1f) << "the wave values always come from the water scene";
    EXPECT_EQ(r[4].w, 0.4f);
    ResetRenderList(&renderer_.GetRenderList());
  }
}

TEST_F(ReflectiveTest, PoolDrawsOnlyInTheWaterRowWithAlphaOne) {
  TERef holder;
  auto* pool = Make<TREPoolM>(holder);
  // Sets a part-transparent tint, a shadow value and draw flags, which could each be expected to
  // change the rows or the alpha. The pool ignores all three and still queues one item.
  info_.tint[3] = 0.3f;
  info_.shadowValue = 3;
  info_.drawFlags = 7;
  ASSERT_EQ(Queue(*pool), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{13}) << "never transparent, shadow, reflection or shimmer rows";
  DrawOnly(13);
  // Five vertex registers from 140. The first three are the world rows with the position in w, so
  // row 0 ends in the object's x of 1. The fourth ends in the alpha.
  const auto object = device_.Registers(false, 140);
  ASSERT_EQ(object.size(), 5u);
  EXPECT_EQ(object[0].w, 1.0f) << "world row 0 carries x";
  EXPECT_EQ(object[3].w, 1.0f) << "alpha 1 whatever the draw's";
  EXPECT_EQ(object[4].x, 0.0f);
}

TEST_F(ReflectiveTest, PoolReflectionFromTheMaterialThenTheWaterThenTheRenderersMap) {
  const TERef own = NewTexture(), first = NewTexture(), second = NewTexture(), fallback = NewTexture();
  // The pool's last resort is the renderer's second reflection slot, not the default slot that the
  // reflective materials and the default water shader use.
  renderer_.systemTextures[kSecondReflection] = fallback;
  // Each case leaves the lower-ranked sources in place, so it proves the order: the material's map
  // wins with both water maps present, and the water's first map wins over its second.
  struct {
    const char* what;
    bool own, first, second;
    const TERef* expected;
  } cases[] = {
      {"the material's", true, true, true, &own},
      {"the water's first", false, true, true, &first},
      {"the water's second", false, false, true, &second},
      {"the renderer's", false, false, false, &fallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The settings are given plain pointers. The TERefs at the top of the test keep the textures
    // alive while they are used.
    PublishedWaterSettings().reflections[0] = c.first ? first.As<TRETexture>() : nullptr;
    PublishedWaterSettings().reflections[1] = c.second ? second.As<TRETexture>() : nullptr;
    TERef holder;
    auto* pool = Make<TREPoolM>(holder);
    if (c.own) pool->reflection = own;
    ASSERT_EQ(Queue(*pool), 0);
    EXPECT_EQ(DrawOnly(13).stages[1], c.expected->Get());
    ResetRenderList(&renderer_.GetRenderList());
  }
}

TEST_F(ReflectiveTest, DefaultWaterShaderTakesTheSecondReflectionAndTheScenesValues) {
  PublishedWaterSettings() = SceneWater();
  const TERef second = NewTexture(), fallback = NewTexture();
  renderer_.systemTextures[kDefaultReflection] = fallback;
  // Three world rows with the position in the last column, so the 7 of the third row is expected
  // in w of the third register.
  const float rows[3][4] = {{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}};
  for (const bool withSecond : {true, false}) {
    SCOPED_TRACE(withSecond ? "second reflection" : "default reflection");
    PublishedWaterSettings().reflections[1] = withSecond ? second.As<TRETexture>() : nullptr;
    // Nothing is queued or drawn here, so the earlier uploads are dropped by hand. Registers then
    // reports only what this call sent.
    device_.uploads.clear();
    ASSERT_EQ(SetupDefaultWaterShader(&renderer_, &device_, rows), 0);
    // Read from the device's current stages, because the setup only binds its state and leaves no
    // draw to inspect.
    EXPECT_EQ(device_.stages[1].texture, withSecond ? second.Get() : fallback.Get());
    const auto object = device_.Registers(false, 140);
    ASSERT_EQ(object.size(), 5u);
    EXPECT_EQ(object[2].w, 7.0f);
    EXPECT_EQ(object[3].x, 1.0f);
    EXPECT_EQ(object[3].w, 1.0f);
    const auto water = device_.Registers(true, 11);
    ASSERT_EQ(water.size(), 7u);
    // The same layout as the pool's registers, with the fixed reflectiveness of 0.8 that a pool
    // without custom settings gets, and the scene's specular power in w.
    EXPECT_EQ(water[1].x, 0.8f);
    EXPECT_EQ(water[1].w, 16.0f);
  }
}

TEST_F(ReflectiveTest, PoolPropertiesHoldTheirValuesToTheRangesTheirNamesGive) {
  // A pointer to member lets one loop check a different field for each name. Power is held at both
  // ends, so 100 becomes 64 and 0.5 becomes 1. Negative speeds and scales become 0, and a value
  // already in range, such as the reflectiveness of 0.25, is stored as written.
  struct {
    const char* name;
    float written, stored;
    float TREPoolWater::*field;
  } cases[] = {
      {"Specular Power (1.0-64.0)", 100.0f, 64.0f, &TREPoolWater::specularPower},
      {"Specular Power (1.0-64.0)", 0.5f, 1.0f, &TREPoolWater::specularPower},
      {"Wave A Speed (>=0.0)", -1.0f, 0.0f, &TREPoolWater::waveASpeed},
      {"Wave B Scale (>=0.0)", -2.0f, 0.0f, &TREPoolWater::waveBScale},
      {"Water Min Alpha (0.0-1.0)", 1.5f, 1.0f, &TREPoolWater::minAlpha},
      {"Wave Ratio (0.0-1.0)", -0.5f, 0.0f, &TREPoolWater::waveRatio},
      {"Water Alpha Delta (> 0.0)", -3.0f, -3.0f, &TREPoolWater::alphaDelta},
      {"Water Reflectiveness (0.0-1.0)", 0.25f, 0.25f, &TREPoolWater::reflectiveness},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pool for each case, so a stored value can't be left over from the case before.
    TREPoolMR pool;
    ASSERT_TRUE(SetObjectProperty(&pool, c.name, PropertyWordFromFloat(c.written)));
    EXPECT_EQ(pool.water.*c.field, c.stored);
  }
  TREPoolMR pool;
  // The switch is stored as 1 and not as the 7 that was written, so later code can compare it with
  // 1.
  ASSERT_TRUE(SetObjectProperty(&pool, "Use custom water settings", 7));
  EXPECT_EQ(pool.useCustom, 1);
}

// ---- Vorthane ------------------------------------------------------------------------------

TEST_F(ReflectiveTest, VorthaneDrawsUnfadedWithBothShadowMapsWhateverTheDrawSays) {
  TERef holder;
  auto* v = Make<TREVorthaneM>(holder);
  v->normalMap = NewTexture();
  v->reflectionMap = NewTexture();
  v->mask = NewTexture();
  v->specularSize = 8.0f;
  v->specularStrength = 2.0f;
  v->reflectionStrength = 0.5f;
  // Opacity, shadow value and draw flags are all set to hold the draw back. Vorthane ignores them:
  // it still queues its colour row and the two shadow rows 6 and 7, with a fade of 1.
  info_.opacity = 0.3f;
  info_.shadowValue = 0;
  info_.drawFlags = 0;  // not even the colour pass
  ASSERT_EQ(Queue(*v), 0);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{1, 6, 7}));
  EXPECT_EQ(Object(1)->fade, 1.0f);
  const auto& drawn = DrawOnly(1);
  EXPECT_EQ(drawn.vertexShader, "Vorthane/1");
  EXPECT_EQ(drawn.pixelShader, "Vorthane/1");
  EXPECT_EQ(drawn.stages[1], v->normalMap.Get());
  EXPECT_EQ(drawn.stages[2], v->reflectionMap.Get());
  EXPECT_EQ(drawn.stages[3], v->mask.Get());
  const auto values = device_.Registers(true, 10);
  // One register: size in x, reflection strength in y and specular strength in w. There is no fade
  // register in front of it as there is for the reflective draws.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].x, 8.0f);
  EXPECT_EQ(values[0].y, 0.5f);
  EXPECT_EQ(values[0].w, 2.0f);
  EXPECT_EQ(device_.Registers(false, 16).size(), 4u) << "world rows and colour";
  for (const int32_t row : {6, 7}) {
    // DrawRow adds to the record, so it is emptied before each shadow row to keep the count at
    // one.
    device_.drawn.clear();
    ASSERT_EQ(DrawRow(row), 0);
    ASSERT_EQ(device_.drawn.size(), 1u);
    EXPECT_EQ(device_.drawn[0].pixelShader, "ShadowMap/1") << "unfaded shadow";
  }
}

TEST_F(ReflectiveTest, TransparentVorthaneGoesToRowFourBlended) {
  // Either condition is enough to make the draw transparent: the mode alone with a blend value of
  // 1, or a blend value below 1 with mode 0. In both, only the colour draw moves, from row 1 to
  // row 4, and the shadow rows stay.
  struct {
    const char* what;
    uint8_t mode;
    float blendValue;
  } cases[] = {{"blend mode 1", 1, 1.0f}, {"blend value 0.5 with mode 0", 0, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TERef holder;
    auto* v = Make<TREVorthaneM>(holder);
    v->blendMode = c.mode;
    v->blendValue = c.blendValue;
    // Three weights still pick the W2 program, so its name does not mean exactly two weights.
    Mesh()->weightCount = 3;
    ASSERT_EQ(Queue(*v), 0);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{4, 6, 7}));
    EXPECT_EQ(Object(4)->blendMode, kMaterialBlendAlpha);
    const auto& drawn = DrawOnly(4);
    EXPECT_EQ(drawn.vertexShader, "VorthaneW2/1");
    EXPECT_EQ(drawn.blendMode, 1);
    ResetRenderList(&renderer_.GetRenderList());
  }
}

TEST_F(ReflectiveTest, VorthaneWithTheSwitchOffIsTheCustomVertexLitDrawWithItsMask) {
  TERef holder;
  auto* v = Make<TREVorthaneM>(holder);
  v->mask = NewTexture();
  SwitchPerPixel(renderer_, false);
  // Opacity is ignored on the fallback path as well: the program below is still the unfaded
  // variant 1.
  info_.opacity = 0.5f;
  ASSERT_EQ(Queue(*v), 0);
  // The fallback queues the colour row alone. Shadow rows 6 and 7 come only with the Vorthane draw
  // itself.
  ASSERT_EQ(Rows(), std::vector<int32_t>{1});
  // The cast checks the kind of item that was queued: a default vertex-lit one, not a Vorthane
  // one.
  auto* fallback = dynamic_cast<TREDefaultVLS*>(Object(1));
  ASSERT_NE(fallback, nullptr);
  // The mask is handed to the fallback, which then picks the masked program. The per-pixel
  // reflective material differs here, as its fallback drops the mask.
  EXPECT_EQ(fallback->mask, v->mask.Get());
  EXPECT_EQ(DrawOnly(1).pixelShader, "DefaultVL_Masked/1");
}

TEST_F(ReflectiveTest, VorthaneGlowAddsRowFiveAndItsSortKeyNamesItsPrograms) {
  TERef holder;
  auto* v = Make<TREVorthaneM>(holder);
  v->glow = NewTexture();
  v->glowStrength = 0.5f;
  // The draw without glow and with flags 0 filled rows 1, 6 and 7. Here the glow adds row 5, and
  // rows 10 and 12 appear with these flags.
  info_.drawFlags = 6;
  ASSERT_EQ(Queue(*v), 0);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{1, 5, 6, 7, 10, 12}));
  const TREReflectivePrograms& p = ReflectivePrograms();
  // Has to run before the key is read, as it prepares the item's sort state for the row.
  Object(1)->PrepareForBucket(&renderer_, 1);
  // The vertex id is in the top byte and the pixel id in the one below, both cut to 8 bits: vertex
  // 3 and pixel 5 would give 0x03050000. The metal draws differ, with a reworked pixel byte placed
  // in bits 8 to 15.
  EXPECT_EQ(Object(1)->sortState, (static_cast<uint32_t>(p.vorthaneVertex & 0xFF) << 24) |
                                      (static_cast<uint32_t>(p.vorthanePixel & 0xFF) << 16));
}

}  // namespace
}  // namespace reflectivematerialtest
