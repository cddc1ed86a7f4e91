#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Resource/EResourceManager.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Terrain/KZTerrainShaders.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"
#include "render/Scene/RECamera.h"
#include "testsupport/DebugCapture.h"

namespace {

constexpr int64_t kSkySecond = 1000000;

// The thread's generator with a slot of its own while a test runs, so that
// seeds take effect; the slot goes again when the test made it.
class SkyGeneratorSlot {
 public:
  SkyGeneratorSlot() : made_(GetRandomSlotIndex() < 0 && AllocRandomSlot()) {}
  ~SkyGeneratorSlot() {
    if (made_) FreeRandomSlot();
  }

 private:
  bool made_;
};

// A terrain set with thunder ranges and lightnings whose textures resolve.
struct ThunderSet {
  SkyGeneratorSlot slot;
  ThunderSet() { TECreateObject<TRETextureResource>(texture), manager.RegisterResource(texture.As<TEResource>(), "Bolt", -1); }
  ~ThunderSet() {
    for (TERef& look : looks) look.As<TKZThunderLightning>()->texture.Detach();
  }
  void AddRange(float angle, float width) {
    TERef range;
    TECreateObject<TKZThunderRange>(range);
    range.As<TKZThunderRange>()->skyAngle = angle;
    range.As<TKZThunderRange>()->thunderRange = width;
    set.thunderRanges.SetItem(set.thunderRanges.GetCount(), range.Get());
  }
  TKZThunderLightning* AddLightning(uint8_t highOnly, bool resolves = true) {
    looks.emplace_back();
    TECreateObject<TKZThunderLightning>(looks.back());
    auto* look = looks.back().As<TKZThunderLightning>();
    look->spawnAtHighIntensity = highOnly;
    look->framesWide = 4;
    look->totalFrames = 16;
    look->texture.Attach(look, &manager, nullptr);
    if (resolves) look->texture.SetTarget(texture.As<TEResource>());
    set.thunderLightnings.SetItem(set.thunderLightnings.GetCount(), look);
    return look;
  }

  TEResourceManager manager;
  TERef texture;
  std::vector<TERef> looks;
  TKZTerrainSet set;
};

}  // namespace

// At 0.7 a lightning for high intensity only is no candidate; at 0.71 it is.
// A set without thunder ranges, or whose lightning's texture does not
// resolve, never spawns.
TEST(Skydome, SpawnCandidatesByIntensity) {
  ThunderSet thunder;
  TKZSkydome sky;
  thunder.AddLightning(1);
  sky.SetTerrainSet(&thunder.set);
  sky.SpawnLightning(1.0f, {});
  EXPECT_EQ(0, sky.GetLightningCount()) << "no thunder ranges";
  thunder.AddRange(1.0f, -0.5f);
  thunder.AddRange(2.0f, 0.25f);
  sky.SetTerrainSet(&thunder.set);
  EXPECT_FLOAT_EQ(0.75f, sky.thunderRangeTotal);
  SeedRandom(7);
  sky.SpawnLightning(0.7f, {});
  EXPECT_EQ(0, sky.GetLightningCount());
  sky.SpawnLightning(0.71f, {});
  ASSERT_EQ(1, sky.GetLightningCount());
  const TKZSkydomeLightning* flash = sky.GetLightning(0);
  EXPECT_EQ(thunder.looks[0].Get(), flash->lightning);
  EXPECT_GE(flash->scale, 0.16f);
  EXPECT_LE(flash->scale, 0.5f);
  EXPECT_EQ(flash->scale > 0.35f ? 1 : 0, flash->pass);

  TKZSkydome other;
  ThunderSet unresolved;
  unresolved.AddRange(0.0f, 1.0f);
  unresolved.AddLightning(0, false);
  other.SetTerrainSet(&unresolved.set);
  other.SpawnLightning(1.0f, {});
  EXPECT_EQ(0, other.GetLightningCount());
}

// The same seed spawns the same flash, drawn from the caller's generator.
TEST(Skydome, SpawnsRepeatWithTheSeed) {
  ThunderSet thunder;
  thunder.AddRange(1.0f, 0.5f);
  thunder.AddLightning(0);
  thunder.AddLightning(0)->skyLightingIntensity = 0.9f;
  TKZSkydome first, second;
  first.SetTerrainSet(&thunder.set);
  second.SetTerrainSet(&thunder.set);
  SeedRandom(1234);
  for (int i = 0; i < 8; ++i) first.SpawnLightning(0.5f, {});
  SeedRandom(1234);
  for (int i = 0; i < 8; ++i) second.SpawnLightning(0.5f, {});
  for (int32_t n = 0; n < 8; ++n) {
    EXPECT_EQ(first.GetLightning(n)->angle, second.GetLightning(n)->angle);
    EXPECT_EQ(first.GetLightning(n)->mirrored, second.GetLightning(n)->mirrored);
    EXPECT_EQ(first.GetLightning(n)->lightning, second.GetLightning(n)->lightning);
    EXPECT_GE(first.GetLightning(n)->angle, 0.5f);
    EXPECT_LE(first.GetLightning(n)->angle, 1.5f);
  }
  EXPECT_EQ(0.9f, first.flashIntensity);
}

// 16 frames 4 wide: frames 0-15 row by row, then frame 15 until the life
// ends; mirrored the u step runs right to left.
TEST(Skydome, FramesRowByRowAndMirrored) {
  ThunderSet thunder;
  thunder.AddRange(0.0f, 0.0f);
  TKZThunderLightning* look = thunder.AddLightning(0);
  look->frameDuration = 10;
  look->fadeDelay = 1000;
  look->fadeDuration = 0;
  TKZSkydome sky;
  sky.SetTerrainSet(&thunder.set);
  for (int32_t spawn = 0; spawn < 20 && sky.GetLightningCount() < 2; ++spawn) {
    sky.SpawnLightning(0.5f, {});
    if (sky.GetLightningCount() == 2 && sky.GetLightning(0)->mirrored == sky.GetLightning(1)->mirrored)
      sky.ClearLightnings();
    else if (sky.GetLightningCount() == 2)
      break;
  }
  ASSERT_EQ(2, sky.GetLightningCount());
  for (int32_t frame = 0; frame < 18; ++frame) {
    for (int32_t n = 0; n < 2; ++n) {
      const TKZSkydomeLightning* flash = sky.GetLightning(n);
      const int32_t shown = std::min(frame, 15);
      ASSERT_EQ(shown, flash->frameIndex) << frame;
      const float left = 0.25f * static_cast<float>(shown % 4);
      EXPECT_FLOAT_EQ(flash->mirrored ? left + 0.25f : left, flash->originU) << frame;
      EXPECT_FLOAT_EQ(flash->mirrored ? -0.25f : 0.25f, flash->stepU);
      EXPECT_FLOAT_EQ(0.25f * static_cast<float>(shown / 4), flash->originV) << frame;
      EXPECT_FLOAT_EQ(0.25f, flash->stepV);
    }
    sky.Update(10011);  // a frame is 10 ms; the first 10 microseconds longer
  }
  EXPECT_EQ(2, sky.GetLightningCount()) << "alive until its life ends";

  // The first frame lasts its duration plus the 10 it starts with; the next
  // one shows when that time has run out exactly, not a microsecond earlier.
  sky.ClearLightnings();
  sky.SpawnLightning(0.5f, {});
  ASSERT_EQ(1, sky.GetLightningCount());
  sky.Update(10009);
  EXPECT_EQ(0, sky.GetLightning(0)->frameIndex);
  sky.Update(1);
  EXPECT_EQ(1, sky.GetLightning(0)->frameIndex);
}

// Fade delay 0 and duration 0: alive until the next update. Flash 0.8 falls
// to 0 in 0.16 s.
TEST(Skydome, LivesAndFlashDecay) {
  ThunderSet thunder;
  thunder.AddRange(0.0f, 0.0f);
  TKZThunderLightning* look = thunder.AddLightning(0);
  look->fadeDelay = 0;
  look->fadeDuration = 0;
  look->skyLightingIntensity = 0.8f;
  TKZSkydome sky;
  sky.SetTerrainSet(&thunder.set);
  sky.SpawnLightning(0.5f, {});
  ASSERT_EQ(1, sky.GetLightningCount());
  EXPECT_EQ(0.8f, sky.flashIntensity);
  const float angle = sky.GetLightning(0)->angle;
  EXPECT_NEAR(std::cos(angle), sky.flashDirection.x, 1e-5f) << "a quarter turn from the flash";
  sky.Update(1);
  EXPECT_EQ(0, sky.GetLightningCount());
  sky.Update(kSkySecond * 8 / 100);
  EXPECT_NEAR(0.4f, sky.flashIntensity, 1e-5f);
  sky.Update(kSkySecond * 8 / 100);
  EXPECT_NEAR(0.0f, sky.flashIntensity, 1e-5f);
  sky.Update(kSkySecond);
  EXPECT_EQ(0.0f, sky.flashIntensity);
}

// Frames wide and total frames of 0 (their defaults) draw as one frame
// instead of dividing by zero.
TEST(Skydome, ZeroFrameCountsDrawOneFrame) {
  TERef look;
  TECreateObject<TKZThunderLightning>(look);
  TKZSkydomeLightning flash;
  flash.SetLightning(look.As<TKZThunderLightning>());
  flash.AdvanceFrame();
  EXPECT_EQ(1.0f, flash.stepU);
  EXPECT_EQ(1.0f, flash.stepV);
  EXPECT_EQ(0.0f, flash.originU);
  EXPECT_EQ(0, look.As<TKZThunderLightning>()->framesWide) << "stored unchanged";
  EXPECT_EQ(50000, flash.frameTimer);
}

// Each far clouds vertex: the fraction of its direction (0-8 around the
// vertical axis from -x), its height band, the direction and the intensity
// within the band.
TEST(Skydome, FarCloudsBandsAndDirections) {
  struct Case {
    float y;
    uint32_t band, intensity;
  };
  const Case cases[] = {{0.05f, 0, 0}, {0.3f, 1, 139}, {0.52f, 2, 71}, {0.8f, 3, 127}, {0.95f, 3, 254}};
  // At 0.3 radians from +x: d = (0.3 + pi) x 4 / pi = 4.382, fraction 97.
  const float x = std::cos(0.3f), z = std::sin(0.3f);
  for (const Case& c : cases)
    EXPECT_EQ(97u | c.band << 8 | 4u << 16 | c.intensity << 24, TKZSkydome::EncodeFarCloudsVertex(x, c.y, z)) << c.y;
  EXPECT_EQ(97u, TKZSkydome::EncodeFarCloudsVertex(-std::cos(0.3f), 0.0f, -std::sin(0.3f)))
      << "the opposite side: d = 0.382";
}

// Band colours as floats, a ninth entry per row repeating the first.
TEST(Skydome, BandColoursRepeatTheFirstDirection) {
  TKZSkydome sky;
  EXPECT_EQ(255.0f / 256.0f, sky.bandColours[44].x);
  uint8_t bytes[TKZSkydome::kBands * TKZSkydome::kDirections * 4] = {};
  bytes[8 * 4 * 2] = 128;       // band 2, direction 0, red
  bytes[8 * 4 * 2 + 7 * 4 + 1] = 64;  // band 2, direction 7, green
  sky.SetBandColours(bytes);
  EXPECT_EQ(0.5f, sky.bandColours[18].x);
  EXPECT_EQ(0.25f, sky.bandColours[25].y);
  EXPECT_EQ(0.5f, sky.bandColours[26].x) << "the ninth repeats the first";
  EXPECT_EQ(1.0f, sky.bandColours[26].w);
}

namespace {

// The sky's indexed draws with the pixel program, the blend mode, the alpha
// test, the stage 0 texture and the stream 0 buffer of each.
struct SkyDevice : TRecordingDevice {
  struct SkyDraw {
    std::string pixel;
    int32_t blend, alphaTest, depthWrite, primitives;
    TRETexture* texture;
    TREVertexBuffer* buffer;
  };
  HRESULT SelectPixelShader(int32_t id, int32_t variant) override {
    const char* name = id >= 0 ? GetPixelShaderName(id) : nullptr;
    pixel = name ? name : "none";
    return TRecordingDevice::SelectPixelShader(id, variant);
  }
  HRESULT DrawIndexedPrimitives(int32_t, int32_t, int32_t, int32_t, int32_t count) override {
    skyDraws.push_back({pixel, blendMode, alphaTestEnable, depthWriteEnable, count, stages[0].texture, boundVertexBuffer});
    return 0;
  }
  std::string pixel = "none";
  std::vector<SkyDraw> skyDraws;
};

// A unit mesh of three vertices (position, colour, texture coordinates)
// registered with a manager that has the device.
struct SkyMeshes : TKZTerrainResources {
  SkyMeshes() {
    RegisterTerrainModule();
    RegisterObjectClass<TREVertexList>();
    RegisterObjectClass<TREIndexList>();
    EXPECT_EQ(S_OK, manager.AttachDevice(&device));
  }
  ~SkyMeshes() override {
    for (TREMeshLink& link : set.meshes) link.Detach();
  }
  TREMeshResource* Add(const char* name) {
    held.emplace_back();
    held.back().Adopt(new TREMeshResource);
    auto* mesh = held.back().As<TREMeshResource>();
    TREVertexFormat format;
    format.AddElement(kElementPosition);
    format.AddElement(kElementColor);
    format.AddElement(kElementTexCoord);
    mesh->vertices.SetFormat(format);
    uint8_t* vertex = mesh->vertices.AddVertices(3);
    const float positions[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.5f, -1.0f}, {0.0f, 1.0f, 0.0f}};
    for (const auto& p : positions) {
      std::memcpy(vertex, p, sizeof p);
      vertex += format.GetVertexSize();
    }
    mesh->triangles.SetExternalData(indices, 3, TREIndexList::kFormat16);
    EXPECT_EQ(S_OK, manager.RegisterResource(mesh, name, -1));
    return mesh;
  }
  void Link(TKZTerrainSet::Mesh slot, TREMeshResource* mesh) {
    set.meshes[slot].Attach(&set, &manager, nullptr);
    set.meshes[slot].SetTarget(mesh);
  }
  TEResource* FindByName(const char* name) override {
    return std::strcmp(name, "LightningPlane") == 0 ? plane : nullptr;
  }
  TEResource* FindBySecondName(const char*) override { return nullptr; }

  SkyDevice device;
  TREResourceManager manager;  // after the device: it detaches from it
  uint16_t indices[3] = {0, 1, 2};
  std::vector<TERef> held;
  TEResource* plane = nullptr;
  TKZTerrainSet set;
};

// The world matrix's rows as they reach registers 16 to 18 (transposed):
// the layer's x axis is column 0 of the upload.
TEVector4 Row(const std::vector<TRecordingDevice::Upload>& uploads, size_t worldUpload, int32_t row) {
  return uploads[worldUpload].registers[static_cast<size_t>(row)];
}

}  // namespace

// The layers draw back to front around the eye: the far clouds with their
// own program, no blending and their vertices re-encoded into a buffer of
// their own, then the landscapes cut out by the alpha test and blended, each
// scaled to 0.85 of the far distance, lowered by its height factor and
// turned by its angle; no depth writes; a missing layer is skipped and the
// others still draw; nothing draws while the sky is inactive.
TEST(SkydomeDrawing, LayersDrawBackToFront) {
  SkyMeshes meshes;
  TREMeshResource* farClouds = meshes.Add("Hemisphere");
  meshes.Link(TKZTerrainSet::kFarCloudsMesh, farClouds);
  meshes.Link(TKZTerrainSet::kNearLandscapeMesh, meshes.Add("Hills"));
  TKZSkydome sky;
  ASSERT_EQ(0, sky.CreateDeviceObjects(&meshes.device));
  sky.SetTerrainSet(&meshes.set);
  sky.Update(0);
  ASSERT_TRUE(sky.HasLayerMesh(TKZSkydome::kFarClouds));
  EXPECT_FALSE(sky.HasLayerMesh(TKZSkydome::kFarLandscape));
  TRECamera camera;
  camera.SetFar(1000.0f);
  camera.SetPosition({10.0f, 20.0f, 30.0f});
  TRERenderer renderer;
  renderer.camera = &camera;
  EXPECT_EQ(0, sky.Render(nullptr, &renderer));
  EXPECT_TRUE(meshes.device.skyDraws.empty()) << "inactive";

  sky.active = 1;
  sky.nearLandscapeHeight = 0.5f;
  sky.nearLandscapeAngle = 90.0f;
  meshes.device.uploads.clear();
  ASSERT_EQ(0, sky.Render(nullptr, &renderer));
  const auto& draws = meshes.device.skyDraws;
  ASSERT_EQ(2u, draws.size());
  EXPECT_EQ("Skydome", draws[0].pixel);
  EXPECT_EQ(0, draws[0].blend);
  EXPECT_EQ(0, draws[0].alphaTest);
  EXPECT_EQ("Clouds", draws[1].pixel);
  EXPECT_EQ(1, draws[1].blend);
  EXPECT_EQ(1, draws[1].alphaTest);
  for (const auto& draw : draws) {
    EXPECT_EQ(0, draw.depthWrite);
    EXPECT_EQ(1, draw.primitives);
  }
  // The far clouds' own buffer carries each vertex's band and direction.
  auto* encoded = dynamic_cast<TMemoryVertexBuffer*>(draws[0].buffer);
  ASSERT_NE(nullptr, encoded);
  const TREVertexFormat& format = farClouds->vertices.GetFormat();
  const int32_t stride = format.GetVertexSize(), colourAt = format.OffsetOf(kElementColor);
  ASSERT_EQ(static_cast<size_t>(3 * stride), encoded->bytes.size());
  const float positions[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.5f, -1.0f}, {0.0f, 1.0f, 0.0f}};
  for (int32_t n = 0; n < 3; ++n) {
    uint32_t colour;
    std::memcpy(&colour, &encoded->bytes[static_cast<size_t>(n * stride + colourAt)], 4);
    EXPECT_EQ(TKZSkydome::EncodeFarCloudsVertex(positions[n][0], positions[n][1], positions[n][2]), colour) << n;
  }
  // The hills: s = 850, lowered by s x (1 - 0.5) x 0.075, turned by 90
  // degrees (x becomes -z).
  std::vector<size_t> worlds;
  for (size_t n = 0; n < meshes.device.uploads.size(); ++n)
    if (!meshes.device.uploads[n].pixel && meshes.device.uploads[n].first == 16) worlds.push_back(n);
  ASSERT_EQ(2u, worlds.size());
  const auto& uploads = meshes.device.uploads;
  EXPECT_NEAR(0.0f, Row(uploads, worlds[1], 0).x, 1e-3f);
  EXPECT_NEAR(-850.0f, Row(uploads, worlds[1], 2).x, 1e-3f);
  EXPECT_NEAR(10.0f, Row(uploads, worlds[1], 0).w, 1e-4f);
  EXPECT_NEAR(20.0f - 850.0f * 0.5f * 0.075f, Row(uploads, worlds[1], 1).w, 1e-3f);
  EXPECT_NEAR(30.0f, Row(uploads, worlds[1], 2).w, 1e-4f);
  EXPECT_NEAR(850.0f, Row(uploads, worlds[1], 1).y, 1e-3f);
}

// A layer without its texture is told once per binding of a set: the
// textures load again when the device objects are made again, silently.
TEST(SkydomeDrawing, AMissingLayerTextureIsLoggedOnceAcrossDeviceRestores) {
  testsupport::DebugCapture log;
  SkyMeshes meshes;
  meshes.Link(TKZTerrainSet::kFarCloudsMesh, meshes.Add("Hemisphere"));
  TKZSkydome sky;
  ASSERT_EQ(0, sky.CreateDeviceObjects(&meshes.device));
  sky.SetTerrainSet(&meshes.set);
  sky.Update(0);
  sky.ReleaseDeviceObjects();
  ASSERT_EQ(0, sky.CreateDeviceObjects(&meshes.device));
  sky.Update(0);
  const auto told = [&](const char* text) {
    int32_t count = 0;
    for (const std::string& message : log.Messages())
      if (message.rfind(std::to_string(kDebugWarning) + ":", 0) == 0 && message.find(text) != std::string::npos) ++count;
    return count;
  };
  EXPECT_EQ(1, told("SkyHorizon missing!"));
  EXPECT_EQ(1, told("SkyHemisphere missing!"));
  // A set bound again is told again.
  sky.SetTerrainSet(&meshes.set);
  sky.Update(0);
  EXPECT_EQ(2, told("SkyHorizon missing!"));
}

// Each live lightning of a pass draws on the lightning plane between the
// layers (pass 0 behind the far landscape, pass 1 in front of it), added
// onto the sky, with its frame rectangle at register 40 and its alpha at
// 19; without the plane no lightning draws.
TEST(SkydomeDrawing, LightningsDrawOnThePlaneByPass) {
  ThunderSet thunder;
  thunder.AddRange(0.0f, 0.1f);
  TKZThunderLightning* look = thunder.AddLightning(0);
  look->fadeDelay = 0;
  look->fadeDuration = 100;
  SkyMeshes meshes;
  meshes.Link(TKZTerrainSet::kFarLandscapeMesh, meshes.Add("Ridge"));
  TKZSkydome sky;
  sky.SetResources(&meshes);
  ASSERT_EQ(0, sky.CreateDeviceObjects(&meshes.device));
  thunder.set.meshes[TKZTerrainSet::kFarLandscapeMesh].Attach(&thunder.set, &meshes.manager, nullptr);
  thunder.set.meshes[TKZTerrainSet::kFarLandscapeMesh].SetTarget(meshes.set.meshes[TKZTerrainSet::kFarLandscapeMesh].GetResource());
  sky.SetTerrainSet(&thunder.set);
  sky.active = 1;
  SeedRandom(3);
  for (int32_t n = 0; n < 40 && sky.GetLightningCount() < 2; ++n) {
    sky.SpawnLightning(0.5f, {});
    if (sky.GetLightningCount() == 2 && sky.GetLightning(0)->pass == sky.GetLightning(1)->pass)
      sky.ClearLightnings();
  }
  sky.Update(50000);  // half the fade: alpha 0.5
  TRECamera camera;
  TRERenderer renderer;
  renderer.camera = &camera;
  ASSERT_EQ(0, sky.Render(nullptr, &renderer));
  EXPECT_EQ(1u, meshes.device.skyDraws.size()) << "no lightning plane";

  meshes.plane = meshes.Add("Plane");
  sky.pending = 1;  // the meshes again, with the plane
  sky.Update(0);
  ASSERT_TRUE(sky.HasLightningPlane());
  ASSERT_EQ(2, sky.GetLightningCount());
  meshes.device.skyDraws.clear();
  meshes.device.uploads.clear();
  ASSERT_EQ(0, sky.Render(nullptr, &renderer));
  const auto& draws = meshes.device.skyDraws;
  ASSERT_EQ(3u, draws.size());
  EXPECT_EQ(6, draws[0].blend) << "lightning of pass 0: source alpha onto one";
  EXPECT_EQ(1, draws[1].blend) << "the far landscape";
  EXPECT_EQ(6, draws[2].blend) << "lightning of pass 1";
  std::vector<TEVector4> colours, frames;
  for (const auto& upload : meshes.device.uploads) {
    if (upload.pixel) continue;
    if (upload.first == 19) colours.push_back(upload.registers[0]);
    if (upload.first == 40) frames.push_back(upload.registers[0]);
  }
  ASSERT_EQ(3u, frames.size());
  const TKZSkydomeLightning* behind = sky.GetLightning(sky.GetLightning(0)->pass == 0 ? 0 : 1);
  EXPECT_FLOAT_EQ(behind->stepU, frames[0].x);
  EXPECT_FLOAT_EQ(behind->originV, frames[0].w);
  ASSERT_EQ(3u, colours.size()) << "the lightnings' and the far landscape's";
  EXPECT_NEAR(0.5f, colours[0].w, 1e-4f);
  EXPECT_NEAR(0.5f, colours[2].w, 1e-4f);
  EXPECT_EQ(meshes.device.skyDraws[0].texture, behind->texture.As<TRETexture>());
  thunder.set.meshes[TKZTerrainSet::kFarLandscapeMesh].Detach();
}
