// The metal, WaterfallV2 and default-specular materials: their stored
// forms, the distance levels under the distance-detail switch, the forward
// programs, the rows, the reflection map's fallbacks and the glow-only
// pass, on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "render/Materials/REMetalMaterial.h"
#include "render/Materials/tests/MaterialFixture.h"
#include "render/Resources/REResourceManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace metalmaterialtest {
namespace {

using materialtest::MaterialTest;
using materialtest::TTestTextureResource;
using testsupport::ArchiveChunk;

// Sends one set request through AccessProperty and hands back the status the object left in the
// reply. The status starts at -1, which reads as 0xFFFFFFFF here, so an object that ignores the
// name can't be mistaken for one that answered 0.
uint32_t SetProperty(TEObject* object, const char* name, uintptr_t word) {
  TEPropertyRequest request{kPropertySet, name};
  TEPropertyValue value;
  value.value = word;
  value.status = -1;
  object->AccessProperty(&request, &value);
  return value.status;
}

// The TERef takes its own reference, so the one that came with new is released at once. The
// returned holder is then the sole owner, and the texture dies with the last TERef that names it.
TERef NewTexture() {
  TERef texture(new TRETexture);
  texture->Release();
  return texture;
}

// Puts a camera on the renderer for every test, because the metal's distance level is chosen from
// the camera's distance to the object. Tests call At and DistanceDetail before Queue, since both
// are read while the draw is being queued.
class MetalTest : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    renderer_.camera = &camera_;
    At(0.0f);
  }
  void TearDown() override {
    // The camera is a member of this fixture and is destroyed before the base class's members, so
    // the renderer must let go of it first.
    renderer_.camera = nullptr;
    MaterialTest::TearDown();
  }
  // The camera `distance` metres from the object's origin (1, 2, 3).
  void At(float distance) { camera_.SetPosition({1.0f, 2.0f, 3.0f + distance}); }
  // Touches the one metal bit and leaves the other effect flags in the byte as they were. The cast
  // is needed because ~ widens the flag to int.
  void DistanceDetail(bool on) {
    if (on)
      renderer_.effectFlags[1] |= TRERenderer::kMetalFlag;
    else
      renderer_.effectFlags[1] &= static_cast<uint8_t>(~TRERenderer::kMetalFlag);
  }
  // An unchecked cast of the row's first item. Check Rows() before calling it: an empty row has no
  // item 0, and the row must hold a metal draw.
  TREMetalS* Metal(int32_t row) { return static_cast<TREMetalS*>(Row(row).items[0]); }
  // A negative id means no program was chosen. It becomes "none" instead of being looked up, so a
  // failed comparison still prints something readable.
  static std::string PixelName(int32_t id) { return id >= 0 ? GetPixelShaderName(id) : "none"; }

  TRECamera camera_;
};

// A plain TEST without the fixture, so it starts and stops the render module itself. The inner
// block makes sure all the resources are destroyed before the module shuts down.
TEST(MetalStoredForm, FieldsFortyToFiftySixAndTheRaisedFadeScale) {
  ASSERT_GE(InitRenderEngineModule(), 0);
  {
    // A new resource's spare floats are 0, which is not written.
    TREWaterfallV2MR fresh;
    EXPECT_EQ(fresh.spare[0], 0.0f);
    // Only the second spare is set, and it comes out as field 46. The first stays 0 and has no
    // entry in the expected list.
    fresh.spare[1] = 4.0f;
    fresh.blendMode = 1;
    fresh.blendValue = 0.5f;
    fresh.normalMap.SetTargetByName("[T]N");
    fresh.specularSize = 12.0f;
    fresh.specularStrength = 2.0f;
    fresh.fadeScale = 3.0f;
    fresh.reflectionStrength = 0.25f;
    fresh.diffuseScroll = {0.5f, -1.0f};
    const std::vector<uint8_t> written = testsupport::WriteArchive(fresh);
    ArchiveChunk expected;
    // Links are written even when they name nothing, as the empty chunks 43, 44 and 49 show, while
    // a float at its default is left out. A named link holds its name as string 20. The normal
    // scroll was never set, so it has no entry either.
    expected.Byte(40, 1)
        .Float(41, 0.5f)
        .Chunk(42, ArchiveChunk().String(20, "[T]N"))
        .Chunk(43, ArchiveChunk())
        .Chunk(44, ArchiveChunk())
        .Float(46, 4.0f)
        .Float(47, 12.0f)
        .Chunk(49, ArchiveChunk())
        .Float(52, 2.0f)
        .Float(53, 3.0f)
        .Float(54, 0.25f)
        .Vec2(55, 0.5f, -1.0f);
    // Compares only ids 40 to 56, so what the base classes write outside that range doesn't have
    // to be spelled out here.
    EXPECT_EQ(testsupport::ArchiveEntriesBetween(written, 40, 56), testsupport::ArchiveEntries(expected.Bytes()));

    // A fade scale below 1 (or NaN) in data reads 1; so does one set.
    for (float stored : {0.5f, std::numeric_limits<float>::quiet_NaN()}) {
      ArchiveChunk small;
      small.Float(53, stored).Float(54, 0.5f);
      TREMetalMR read;
      ASSERT_TRUE(testsupport::ReadArchive(read, small.Bytes()));
      // NaN is the reason for the second pass of the loop. Every ordered comparison with NaN is
      // false, so a floor written as "if below 1, use 1" would let it through.
      EXPECT_EQ(read.fadeScale, 1.0f);
      // Field 54 follows the raised value in the chunk, so this shows that reading carries on
      // normally after the correction.
      EXPECT_EQ(read.reflectionStrength, 0.5f);
      EXPECT_EQ(read.specularStrength, 1.0f);
    }
    TREMetalMR metal;
    // The editor's path has the same floor as the archive: 0.5 is accepted with status 0 but
    // stored as 1, while 2.5 is stored unchanged.
    EXPECT_EQ(SetProperty(&metal, "Material fade scale", PropertyWordFromFloat(0.5f)), 0u);
    EXPECT_EQ(metal.fadeScale, 1.0f);
    EXPECT_EQ(SetProperty(&metal, "Material fade scale", PropertyWordFromFloat(2.5f)), 0u);
    EXPECT_EQ(metal.fadeScale, 2.5f);
    // The word's low byte is 1 and the whole word is 257, so a mode stored unreduced would fail
    // the next check.
    EXPECT_EQ(SetProperty(&metal, "Blend Mode", 0x101), 0u);
    EXPECT_EQ(metal.blendMode, 1);

    // The default-specular face: size 8 after any reading, no field of its
    // own for it, scale raised.
    TREDefaultSpecularMR specular;
    // Both fields are assigned directly, which skips the floor that the property applies.
    specular.specularSize = 3.0f;
    specular.fadeScale = 0.5f;
    const std::vector<uint8_t> bytes = testsupport::WriteArchive(specular);
    EXPECT_TRUE(testsupport::ArchiveEntriesBetween(bytes, 47, 47).empty());
    TREDefaultSpecularMR back;
    // Starts from 5 so that the 8 below must come from reading. A value left over from
    // construction would not prove that.
    back.specularSize = 5.0f;
    ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
    EXPECT_EQ(back.specularSize, 8.0f);
    EXPECT_EQ(back.fadeScale, 1.0f);
    EXPECT_EQ(SetProperty(&back, "Material fade scale", PropertyWordFromFloat(0.5f)), 0u);
    EXPECT_EQ(back.fadeScale, 1.0f);
  }
  ShutdownRenderEngineModule();
}

TEST(MetalFade, ComputeFallsFromOneOverTheRange) {
  // The fade starts at 10 and runs over 5. At 12 the weight is 1 - (12 - 10) / 5 = 0.6, and at 10
  // it is still exactly 1. At 20 the same sum gives -1, which is held at 0.
  const TREShaderFadeValues fade(10.0f, 5.0f);
  EXPECT_EQ(fade.Compute(3.0f), 1.0f);
  EXPECT_EQ(fade.Compute(10.0f), 1.0f);
  EXPECT_FLOAT_EQ(fade.Compute(12.0f), 0.6f);
  EXPECT_EQ(fade.Compute(20.0f), 0.0f);
}

// The level and its weight by distance, switch and fade scale.
TEST_F(MetalTest, DistanceLevelsUnderTheDistanceDetailSwitch) {
  // With the switch on, 12 m gives 0.6, as a fade from 10 over 5 does, and 33 m gives 0.4, which
  // fits a fade from 30 over 5. At 15.5 the first fade has ended, so the next level has full
  // weight. A fade scale of 2 stretches the distances: 24 m then behaves like 12 m. With the
  // switch off, 40 m still draws the full program.
  struct Case {
    bool detail;
    float scale, distance;
    const char* pixel;
    float weight;
  } cases[] = {
      {true, 1.0f, 12.0f, "Metal", 0.6f},          {true, 1.0f, 33.0f, "MetalNoTexNormals", 0.4f},
      {true, 1.0f, 40.0f, "MetalNaked", 1.0f},     {true, 2.0f, 24.0f, "Metal", 0.6f},
      {true, 1.0f, 5.0f, "Metal", 1.0f},           {false, 1.0f, 40.0f, "Metal", 1.0f},
      {true, 1.0f, 15.5f, "MetalNoTexNormals", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.distance) + (c.detail ? " on" : " off"));
    DistanceDetail(c.detail);
    At(c.distance);
    TREMetalM metal;
    metal.fadeScale = c.scale;
    // Both strengths are zero so that the draw lands in row 1 at every level. With either one up,
    // the full level would go to row 2.
    metal.specularStrength = 0.0f;
    metal.reflectionStrength = 0.0f;
    ASSERT_EQ(Queue(metal), 0);
    ASSERT_EQ(Rows(), std::vector<int32_t>{1});
    EXPECT_EQ(PixelName(Metal(1)->pixelShader), c.pixel);
    EXPECT_NEAR(Metal(1)->detailFade, c.weight, 1e-5f);
    // The recorded distance is the real one, not divided by the fade scale: the scale 2 case keeps
    // 24.
    EXPECT_FLOAT_EQ(Metal(1)->cameraDistance, c.distance);
    EXPECT_FALSE(Metal(1)->forward);
    DrawRow(1);
    ASSERT_EQ(device_.drawn.size(), 1u);
    // The vertex program is the same at every level; only the pixel program changes with distance.
    EXPECT_EQ(device_.drawn[0].vertexShader, "Metal/1");
    EXPECT_EQ(device_.Registers(true, 11).at(0).w, Metal(1)->detailFade);
    // The device and the render list outlive the loop pass, so both are emptied here. Otherwise
    // the next case would count this one's draw and row as well.
    device_.drawn.clear();
    ResetRenderList(&renderer_.GetRenderList());
  }
}

// Blend mode 1 takes the forward programs at any distance and stays in
// the blended row; opaque rows by the strengths.
TEST_F(MetalTest, RowsByBlendModeAndStrengths) {
  DistanceDetail(true);
  // A strength counts only when it is above 0.00001: exactly that value stays in row 1 and 0.00002
  // moves to row 2, whichever of the two strengths it is. The naked level stays in row 1 even with
  // both strengths at 1.
  struct Case {
    uint8_t blend;
    float specular, reflection, distance;
    int32_t row;
    const char* pixel;
  } cases[] = {
      {1, 1.0f, 1.0f, 40.0f, 4, "MetalForward"},  {1, 0.0f, 0.0f, 5.0f, 4, "MetalForward"},
      {0, 0.0f, 0.0f, 5.0f, 1, "Metal"},          {0, 0.00002f, 0.0f, 5.0f, 2, "Metal"},
      {0, 0.0f, 0.00002f, 5.0f, 2, "Metal"},      {0, 0.00001f, 0.0f, 5.0f, 1, "Metal"},
      {0, 1.0f, 1.0f, 40.0f, 1, "MetalNaked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pixel) + " " + std::to_string(c.specular) + " " + std::to_string(c.reflection));
    At(c.distance);
    TREMetalM metal;
    metal.blendMode = c.blend;
    metal.specularStrength = c.specular;
    metal.reflectionStrength = c.reflection;
    ASSERT_EQ(Queue(metal), 0);
    ASSERT_EQ(Rows(), std::vector<int32_t>{c.row});
    EXPECT_EQ(PixelName(Metal(c.row)->pixelShader), c.pixel);
    ResetRenderList(&renderer_.GetRenderList());
  }
  TREWaterfallV2M waterfall;
  waterfall.blendMode = 1;
  // At 40 m, with distance detail still on, an opaque metal would be down to the naked program.
  // The blended waterfall keeps its forward one.
  At(40.0f);
  ASSERT_EQ(Queue(waterfall), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{4});
  EXPECT_EQ(PixelName(Metal(4)->pixelShader), "WaterfallV2ForwardRender");
  DrawRow(4);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "WaterfallV2ForwardRender/1");
  EXPECT_EQ(device_.drawn[0].pixelShader, "WaterfallV2ForwardRender/1");
}

// The material's cube map, else the current profile's map, else the
// renderer's default; the default-specular material binds none.
TEST_F(MetalTest, TheReflectionMapFallsBackToTheProfileThenTheDefault) {
  // Three separate textures, so the pointer found on the stage tells which source won.
  TERef own = NewTexture(), profileMap = NewTexture(), fallback = NewTexture();
  renderer_.systemTextures[kDefaultReflection] = fallback.Get();
  TRERenderProfile profile;
  profile.reflectionMap = profileMap.Get();
  TREMetalM metal;
  // Queues the material, draws row 2 and returns what was bound to stage 3. It depends on the
  // material being opaque with a strength above the threshold, since row 2 stays empty otherwise.
  // A row that draws nothing gives nullptr instead of indexing an empty record.
  const auto stage3 = [&](TREMetalM& m) {
    device_.drawn.clear();
    EXPECT_EQ(Queue(m), 0);
    DrawRow(2);
    ResetRenderList(&renderer_.GetRenderList());
    return device_.drawn.empty() ? nullptr : device_.drawn[0].stages[3];
  };
  EXPECT_EQ(stage3(metal), fallback.As<TRETexture>());
  renderer_.activeProfile = &profile;
  EXPECT_EQ(stage3(metal), profileMap.As<TRETexture>());
  // The profile's map is still in place here, so this shows the order of preference and not just
  // the presence of a map.
  metal.reflection = own.Get();
  EXPECT_EQ(stage3(metal), own.As<TRETexture>());

  // A cube-map link naming no texture leaves the draw on the profile's map.
  TREResourceManager manager;
  TERef resource;
  // Adopt takes over the reference that new returns, so no Release is needed here, unlike in
  // NewTexture.
  resource.Adopt(new TREMetalMR);
  auto* mr = resource.As<TREMetalMR>();
  // Nothing is registered under this name, so resolving finds no target. CreateMaterial must still
  // succeed, unlike when a link is found but its texture can't be made.
  mr->reflection.SetTargetByName("[NOWHERE]TX\\1");
  manager.RegisterResource(mr, "Metal", -1);
  manager.ResolveResourceLinks(mr);
  TERef live;
  ASSERT_GE(mr->CreateMaterial(live), 0);
  EXPECT_EQ(stage3(*live.As<TREMetalM>()), profileMap.As<TRETexture>());
  manager.ReleaseResourceLinks(mr);

  TREDefaultSpecularMR specular;
  TERef made;
  ASSERT_GE(specular.CreateMaterial(made), 0);
  // The default-specular resource makes an ordinary TREMetalM. What sets it apart is its values:
  // reflection strength 0 and size 8. Stage 3 stays empty although the profile's map is still
  // active.
  auto* m = made.As<TREMetalM>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->reflectionStrength, 0.0f);
  EXPECT_EQ(m->specularSize, 8.0f);
  EXPECT_EQ(stage3(*m), nullptr);
  // The profile is a local of this test, so the renderer is pointed back at its own before the
  // local goes away.
  renderer_.activeProfile = &renderer_.renderProfile;
  renderer_.systemTextures[kDefaultReflection] = nullptr;
}

// A fading draw: the fading programs, the fade register and the metal
// values; the sort key of the colour rows.
TEST_F(MetalTest, AFadingDrawUploadsItsValuesAndSortsByItsPrograms) {
  TREMetalM metal;
  metal.specularSize = 16.0f;
  metal.specularStrength = 0.5f;
  metal.reflectionStrength = 0.25f;
  // Half opacity picks the fading variants, vertex 8 and pixel 2 instead of 1 and 1, but the draw
  // stays in row 2 and does not move to the blended row 4.
  info_.opacity = 0.5f;
  ASSERT_EQ(Queue(metal), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{2});
  DrawRow(2);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "Metal/8");
  EXPECT_EQ(device_.drawn[0].pixelShader, "Metal/2");
  const std::vector<TEVector4> c10 = device_.Registers(true, 10);
  ASSERT_EQ(c10.size(), 1u);
  EXPECT_EQ(c10[0].x, 0.5f);
  EXPECT_EQ(c10[0].z, -0.01f);
  // Size, reflection strength and specular strength go to x, y and z, each with a different value
  // so that a swap would show. The detail weight in w is 1 because no fade by distance applies.
  const std::vector<TEVector4> c11 = device_.Registers(true, 11);
  ASSERT_EQ(c11.size(), 1u);
  EXPECT_EQ(c11[0].x, 16.0f);
  EXPECT_EQ(c11[0].y, 0.25f);
  EXPECT_EQ(c11[0].z, 0.5f);
  EXPECT_EQ(c11[0].w, 1.0f);

  TREMetalS* s = Metal(2);
  // The sort key is checked only after this call, which prepares the item for its row.
  s->PrepareForBucket(&renderer_, 2);
  const TREMetalPrograms& p = MetalPrograms();
  // The pixel id is scaled, shifted and cut to one byte. An id of 5 gives 55 - 24 = 31, or 0x1F.
  // An id of 1 gives -13, which wraps to 0xF3, so the conversion to unsigned has to come before
  // the mask.
  const uint32_t byte1 = static_cast<uint32_t>(p.metalPixel[kMetalLevelFull] * 11 - 24) & 0xFFu;
  // The vertex id fills the top byte and the pixel byte sits in bits 8 to 15, with the rest zero.
  // Vertex 3 and pixel 5 would give 0x03001F00.
  EXPECT_EQ(s->sortState, (static_cast<uint32_t>(p.metalVertex & 0xFF) << 24) | (byte1 << 8));
  EXPECT_EQ(s->sortDepth, 0.0f);
}

// Notes the colour and alpha write masks at the moment of each draw. The pass puts colour writing
// back afterwards, so looking at the device later could not show what the draw itself used.
class AlphaWriteDevice : public materialtest::TMaterialDevice {
 public:
  HRESULT DrawIndexedPrimitives(int32_t type, int32_t base, int32_t vertices, int32_t start,
                                int32_t primitives) override {
    writes.emplace_back(colorWriteEnable, alphaWriteEnable);
    return TMaterialDevice::DrawIndexedPrimitives(type, base, vertices, start, primitives);
  }
  std::vector<std::pair<uint8_t, uint8_t>> writes;
};

// A glow map on blended metal queued for later adds the row-5 pass, which
// writes alpha only; opaque metal and immediate draws add none.
TEST_F(MetalTest, AGlowMapOnBlendedMetalAddsTheAlphaOnlyPass) {
  TERef glow = NewTexture();
  TREMetalM metal;
  metal.glow = glow.Get();
  metal.glowStrength = 1.0f;
  ASSERT_EQ(Queue(metal), 0);
  EXPECT_EQ(Rows(), std::vector<int32_t>{2}) << "opaque: no glow pass";
  ResetRenderList(&renderer_.GetRenderList());

  metal.blendMode = 1;
  ASSERT_EQ(Queue(metal), 0);
  ASSERT_EQ(Rows(), (std::vector<int32_t>{4, 5}));
  // The glow program has its own field on the item, apart from pixelShader, so one metal draw can
  // sit in row 4 and row 5 with a different program in each.
  EXPECT_EQ(PixelName(Metal(5)->glowPixelShader), "MetalGlowOnly");

  AlphaWriteDevice device;
  device.InstallPrograms();
  // Starts with colour on and alpha off, the reverse of what the pass needs. The pair {0, 1} below
  // then proves that the pass switched both.
  device.colorWriteEnable = 1;
  device.alphaWriteEnable = 0;
  // Draws row 5 alone, so the single draw recorded is the glow pass and not the metal in row 4.
  ASSERT_EQ(DrawRenderListBucket(5, 5, &renderer_.GetRenderList(), &renderer_, &device), 0);
  ASSERT_EQ(device.drawn.size(), 1u);
  EXPECT_EQ(device.drawn[0].pixelShader, "MetalGlowOnly/1");
  EXPECT_EQ(device.drawn[0].stages[6], glow.As<TRETexture>());
  EXPECT_EQ(device.drawn[0].blendMode, 0);
  EXPECT_EQ(device.drawn[0].depthWrite, 0);
  EXPECT_EQ(device.writes.at(0), (std::pair<uint8_t, uint8_t>{0, 1}));
  EXPECT_EQ(device.colorWriteEnable, 1) << "colour writing on again";
  ResetRenderList(&renderer_.GetRenderList());
  // This device was given its own programs and is a local, so they are unloaded before it is
  // destroyed.
  UnloadShaderPrograms(&device);
}

// WaterfallV2: the scroll speeds reach vertex register 21; a failing metal
// part leaves no material to draw.
TEST_F(MetalTest, WaterfallV2ScrollsAndAFailedMetalPartMakesNoMaterial) {
  TREWaterfallV2MR resource;
  resource.diffuseScroll = {0.5f, 0.25f};
  resource.normalScroll = {-1.0f, 2.0f};
  resource.blendMode = 1;
  TERef live;
  ASSERT_GE(resource.CreateMaterial(live), 0);
  auto* m = live.As<TREWaterfallV2M>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->depthWriteMode, 1);
  ASSERT_EQ(Queue(*m), 0);
  DrawRow(4);
  // Both scroll speeds share one register: the diffuse pair in x and y, the normal pair in z and
  // w. The four values differ so that a swapped pair or axis would show.
  const std::vector<TEVector4> c21 = device_.Registers(false, 21);
  ASSERT_EQ(c21.size(), 1u);
  EXPECT_EQ(c21[0].x, 0.5f);
  EXPECT_EQ(c21[0].y, 0.25f);
  EXPECT_EQ(c21[0].z, -1.0f);
  EXPECT_EQ(c21[0].w, 2.0f);

  TREResourceManager manager;
  TERef texture, failing;
  texture.Adopt(new TTestTextureResource);
  texture.As<TTestTextureResource>()->fail = true;
  failing.Adopt(new TREWaterfallV2MR);
  auto* mr = failing.As<TREWaterfallV2MR>();
  // The texture is registered before the links are resolved, so the link does find its target. The
  // failure then comes from making the texture, not from a missing name.
  manager.RegisterResource(texture.As<TEResource>(), "[T]TX", -1);
  mr->diffuse.SetTargetByName("[T]TX");
  manager.RegisterResource(mr, "Waterfall", -1);
  manager.ResolveResourceLinks(mr);
  TERef made;
  EXPECT_LT(mr->CreateMaterial(made), 0);
  // A failed creation must also leave the caller's holder empty, so that no half-built material
  // can be queued.
  EXPECT_EQ(made.Get(), nullptr);
  manager.ReleaseResourceLinks(mr);
}

}  // namespace
}  // namespace metalmaterialtest
