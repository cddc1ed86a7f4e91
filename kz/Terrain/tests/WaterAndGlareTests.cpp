#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/System/EDebug.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Terrain/KZWaterRipples.h"
#include "render/Device/REHelpers.h"
#include "render/Device/RERenderTarget.h"
#include "render/Frame/RERenderer.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REWaterSettings.h"
#include "render/Surface/RECustomSurface.h"
#include "kz/Terrain/tests/FakePrograms.h"
#include "kz/Terrain/tests/TinyTextures.h"
#include "testsupport/DebugCapture.h"

namespace {

constexpr int64_t kRippleSecond = 1000000;

// The only live ripple's quad.
const TKZWaterRipples::Vertex* OnlyQuad(const TKZWaterRipples& ripples) {
  EXPECT_EQ(1, ripples.GetQuadCount());
  return ripples.GetQuadCount() == 1 ? ripples.GetQuad(0) : nullptr;
}

// Makes render targets of the size asked for and lists their names.
struct TargetDevice : TRecordingDevice {
  HRESULT CreateRenderTarget(TERef& out, const TRERenderTargetRequest& request) override {
    targets.push_back(request.name.CStr());
    sharing.push_back(request.sharing);
    out.Adopt(new TRERenderTarget);
    out.As<TRERenderTarget>()->width = request.width;
    out.As<TRERenderTarget>()->height = request.height;
    return 0;
  }
  std::vector<std::string> targets;
  std::vector<int32_t> sharing;
};

}  // namespace

// The reflection surface "Water" is made with the device objects at 384 x
// 384 and kept while it has that size; a surface of another size is made
// anew; without a device nothing is made.
TEST(WaterScene, ReflectionSurfaceIsKeptAt384) {
  TKZWaterScene water;
  EXPECT_EQ(0, water.ValidateReflectionSurface());
  EXPECT_EQ(nullptr, water.GetReflectionSurface());
  TargetDevice device;
  ASSERT_EQ(0, water.CreateDeviceObjects(&device));
  water.Update(0);
  ASSERT_EQ((std::vector<std::string>{"Water", "WaterNormalMap"}), device.targets);
  auto* surface = dynamic_cast<TRERenderTarget*>(water.GetReflectionSurface());
  ASSERT_NE(nullptr, surface);
  EXPECT_EQ(384, surface->width);
  EXPECT_EQ(384, surface->height);
  EXPECT_NE(-1, device.sharing[0]) << "tagged for the device's tracking";
  surface->width = 256;
  water.Update(0);
  EXPECT_EQ(3u, device.targets.size());
  // The old surface is gone (its address may be handed out again): the new one has the kept size.
  auto* remade = dynamic_cast<TRERenderTarget*>(water.GetReflectionSurface());
  ASSERT_NE(nullptr, remade);
  EXPECT_EQ(384, remade->width);
  water.ReleaseDeviceObjects();
  EXPECT_EQ(nullptr, water.GetReflectionSurface());
}

// The glare's target "Sunglare" follows the viewport's size: made once per
// size, absent for an empty viewport.
TEST(SunGlare, RenderTargetFollowsTheViewport) {
  TKZSunGlare glare;
  TargetDevice device;
  ASSERT_EQ(0, glare.CreateDeviceObjects(&device));
  const int32_t viewport[2] = {640, 480};
  glare.Update(0, viewport);
  glare.Update(0, viewport);
  ASSERT_EQ(std::vector<std::string>{"Sunglare"}, device.targets);
  auto* target = dynamic_cast<TRERenderTarget*>(glare.GetRenderTarget());
  ASSERT_NE(nullptr, target);
  EXPECT_EQ(640, target->width);
  EXPECT_EQ(480, target->height);
  const int32_t empty[2] = {0, 480};
  glare.Update(0, empty);
  EXPECT_EQ(nullptr, glare.GetRenderTarget());
  EXPECT_EQ(1u, device.targets.size());
}

// A size-2 ripple spans half-extent 0.2 at once, grows 0.4 a second, keeps
// fade 0.8 until age 1/3 and is gone after 4.5 s.
TEST(WaterRipples, ARippleGrowsFadesAndEnds) {
  TKZWaterRipples ripples;
  ripples.waterHeight = 3.5f;
  ripples.AddRipple(5.0f, 7.0f, 2.0f);
  ripples.Update(0);
  const TKZWaterRipples::Vertex* quad = OnlyQuad(ripples);
  ASSERT_NE(nullptr, quad);
  const float corners[4][4] = {{4.8f, 6.8f, 0, 0}, {4.8f, 7.2f, 0, 1}, {5.2f, 6.8f, 1, 0}, {5.2f, 7.2f, 1, 1}};
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(corners[k][0], quad[k].x) << k;
    EXPECT_FLOAT_EQ(corners[k][1], quad[k].z) << k;
    EXPECT_EQ(corners[k][2], quad[k].u) << k;
    EXPECT_EQ(corners[k][3], quad[k].v) << k;
    EXPECT_EQ(3.5f, quad[k].y);
    EXPECT_FLOAT_EQ(0.8f, quad[k].fade);
  }
  struct Step {
    int64_t time;
    float half, fade;
  };
  // Cumulative 1 s, 1.5 s, 4.4 s.
  const Step steps[] = {{kRippleSecond, 0.6f, 0.8f}, {kRippleSecond / 2, 0.8f, 0.72f}, {2900000, 1.96f, 0.024f}};
  for (const Step& step : steps) {
    ripples.Update(step.time);
    quad = OnlyQuad(ripples);
    ASSERT_NE(nullptr, quad);
    EXPECT_NEAR(5.0f + step.half, quad[3].x, 1e-4f) << step.time;
    EXPECT_NEAR(step.fade, quad[0].fade, 1e-4f) << step.time;
  }
  ripples.Update(90000);  // 4.49 s
  EXPECT_EQ(1, ripples.GetLiveCount());
  ripples.Update(20000);  // 4.51 s
  EXPECT_EQ(0, ripples.GetLiveCount());
  EXPECT_EQ(0, ripples.GetQuadCount());
  EXPECT_EQ(0.0f, ripples.GetSlot(0).age) << "the slot is free again";
}

// Fifty ripples at most; the 51st is ignored, and a freed slot is the
// first taken again.
TEST(WaterRipples, FiftySlotsTheFirstFreeReused) {
  TKZWaterRipples ripples;
  for (int32_t n = 0; n < 51; ++n) ripples.AddRipple(static_cast<float>(n), 0.0f, 1.0f);
  EXPECT_EQ(50, ripples.GetLiveCount());
  EXPECT_EQ(49.0f, ripples.GetSlot(49).x);
  ripples.Update(kRippleSecond);
  EXPECT_EQ(50, ripples.GetQuadCount());
  ripples.Clear();
  ripples.AddRipple(1.0f, 0.0f, 1.0f);
  ripples.AddRipple(2.0f, 0.0f, 1.0f);
  ripples.Update(3 * kRippleSecond);  // age 0.7
  ripples.AddRipple(3.0f, 0.0f, 1.0f);
  ripples.Update(2 * kRippleSecond);  // the first two end, the third is at 0.5
  EXPECT_EQ(1, ripples.GetLiveCount());
  EXPECT_EQ(3.0f, ripples.GetSlot(2).x);
  ripples.AddRipple(4.0f, 0.0f, 1.0f);
  EXPECT_EQ(4.0f, ripples.GetSlot(0).x);
  EXPECT_EQ(0.1f, ripples.GetSlot(0).age);
  ripples.Update(0);
  EXPECT_EQ(2, ripples.GetQuadCount()) << "live ripples past a free slot are still aged";
}

// The water height is never negative; a change rebuilds the fixed plane
// once, and only with a device.
TEST(WaterScene, WaterHeightAndFixedPlane) {
  TKZWaterScene water;
  TRECamera camera;
  camera.SetFar(100.0f);
  water.camera = &camera;
  water.mapWidth = 128;
  water.mapDepth = 64;
  EXPECT_EQ(15.0f, water.GetWaterHeight());
  water.SetWaterHeight(-3.0f);
  EXPECT_EQ(0.0f, water.GetWaterHeight());
  EXPECT_EQ(0, water.planeBuilds) << "no device";
  TRecordingDevice device;
  water.CreateDeviceObjects(&device);
  EXPECT_EQ(1, water.planeBuilds) << "with the device objects";
  water.SetWaterHeight(4.0f);
  water.SetWaterHeight(4.0f);
  EXPECT_EQ(2, water.planeBuilds);
  const TKZWaterScene::PlaneVertex* plane = water.GetFixedPlane();
  const float expected[4][5] = {{-142, 4.015625f, -142, 0, 0}, {142, 4.015625f, -142, 16, 0},
                                {-142, 4.015625f, 142, 0, 8}, {142, 4.015625f, 142, 16, 8}};
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(expected[k][0], plane[k].x) << k;
    EXPECT_EQ(expected[k][1], plane[k].y) << k;
    EXPECT_FLOAT_EQ(expected[k][2], plane[k].z) << k;
    EXPECT_EQ(expected[k][3], plane[k].u) << k;
    EXPECT_EQ(expected[k][4], plane[k].v) << k;
  }
  water.ReleaseDeviceObjects();
}

// The camera plane follows the camera by whole metres of its reach; the
// waves' phases advance by their speeds.
TEST(WaterScene, CameraPlaneAndWaves) {
  TKZWaterScene water;
  TRECamera camera;
  camera.SetFar(100.7f);
  camera.SetPosition({10.5f, 30.0f, -4.0f});
  water.camera = &camera;
  water.SetWaterHeight(2.0f);
  water.Update(2 * kRippleSecond);
  const TKZWaterScene::PlaneVertex* plane = water.GetCameraPlane();
  const float reach = 142.0f;  // trunc(100.7 x 1.42)
  const float corners[4][2] = {{10.5f - reach, -4.0f - reach}, {10.5f + reach, -4.0f - reach},
                               {10.5f - reach, -4.0f + reach}, {10.5f + reach, -4.0f + reach}};
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(corners[k][0], plane[k].x) << k;
    EXPECT_FLOAT_EQ(corners[k][1], plane[k].z) << k;
    EXPECT_EQ(2.015625f, plane[k].y);
    EXPECT_FLOAT_EQ(corners[k][0] / 8.0f, plane[k].u) << k;
    EXPECT_FLOAT_EQ(corners[k][1] / 8.0f, plane[k].v) << k;
  }
  EXPECT_FLOAT_EQ(1.2f, water.wavePhaseA);
  EXPECT_FLOAT_EQ(0.6f, water.wavePhaseB);
  EXPECT_FLOAT_EQ(0.12f, water.waveOffsets.x);
  EXPECT_FLOAT_EQ(0.012f, water.waveOffsets.y);
  EXPECT_FLOAT_EQ(-0.015f, water.waveOffsets.z);
  EXPECT_FLOAT_EQ(-0.078f, water.waveOffsets.w);
}

// The water keeps its own limits on what it is handed, and values it has
// no use for leave it as it was.
TEST(WaterScene, LightingIsClampedToTheWatersLimits) {
  TKZWaterScene water;
  TKZTerrainLighting lighting;
  for (float& v : lighting.values) v = -5.0f;
  lighting.values[7] = 65.0f;
  lighting.values[8] = 10.5f;
  lighting.values[10] = 1.25f;
  lighting.color2 = 0x00FF8000;
  water.SetLighting(lighting);
  EXPECT_EQ(64.0f, water.specularPower);
  EXPECT_EQ(10.0f, water.distortion);
  EXPECT_EQ(1.0f, water.mixValues[0]);
  EXPECT_EQ(0.0f, water.mixValues[1]);
  EXPECT_EQ(0.0f, water.depthValues[0]);
  EXPECT_EQ(0.0f, water.depthValues[1]);
  EXPECT_EQ(0x0080FFu, water.GetSpecularColour());
  EXPECT_EQ(TKZWaterScene().GetWaterColour(), water.GetWaterColour());
  lighting.values[7] = 0.0f;
  water.SetLighting(lighting);
  EXPECT_EQ(1.0f, water.specularPower);
}

TEST(WaterScene, ColoursPackRedLowest) {
  TKZWaterScene water;
  EXPECT_EQ(102u + 256u * 114u + 65536u * 102u, water.GetWaterColour()) << "0.4, 0.45, 0.4";
  EXPECT_EQ(0xFFFFFFu, water.GetSpecularColour());
  const float colour[3] = {0.0f, 1.0f, 0.5f};
  EXPECT_EQ(256u * 255u + 65536u * 127u, TKZWaterScene::PackColour(colour));
}

TEST(SunGlare, TintBytesAboveTwentyCapAndZeroSwitchesTheGlareOff) {
  TKZSunGlare glare;
  EXPECT_EQ(5.0f / 256.0f, glare.glareTint[0]);
  glare.SetGlareTint(21, 20, 255);
  EXPECT_EQ(20.0f / 256.0f, glare.glareTint[0]);
  EXPECT_EQ(20.0f / 256.0f, glare.glareTint[1]);
  EXPECT_EQ(0.078125f, glare.glareTint[2]);
  EXPECT_EQ(1, glare.glareOn);
  glare.SetGlareTint(0, 0, 0);
  EXPECT_EQ(0.0f, glare.glareTint[0]);
  EXPECT_EQ(0, glare.glareOn);
  glare.SetGlareTint(0, 1, 0);
  EXPECT_EQ(1.0f / 256.0f, glare.glareTint[1]);
  EXPECT_EQ(1, glare.glareOn);
}

TEST(SunGlare, SunDirectionFacesAwayFromTheLight) {
  TKZSunGlare glare;
  glare.direction.y = 0.25f;
  glare.SetSunDirection(0.0f, 0.0f);
  EXPECT_NEAR(-3.14159265f, glare.azimuth, 1e-6f);
  EXPECT_NEAR(0.0f, glare.direction.x, 1e-6f);
  EXPECT_EQ(-1.0f, glare.direction.z);
  EXPECT_EQ(0.25f, glare.direction.y) << "y is the environment's";
  glare.SetSunDirection(1.0f, 0.0f);
  EXPECT_NEAR(-1.0f, glare.direction.x, 1e-6f);
  EXPECT_NEAR(0.0f, glare.direction.z, 1e-6f);
  // Light along one axis only: the sun faces it from the other side.
  glare.SetSunDirection(0.0f, -1.0f);
  EXPECT_NEAR(0.0f, glare.direction.x, 1e-6f);
  EXPECT_NEAR(1.0f, glare.direction.z, 1e-6f);
  glare.SetSunDirection(0.0f, 2.0f);
  EXPECT_NEAR(-1.0f, glare.direction.z, 1e-6f);
}

// Through an identity view and projection the half-screen offset is half
// the sun's x: 0.61 is off screen, 0.59 on; a sun behind (w <= 0) is off.
TEST(SunGlare, ProjectSunWithinSixTenthsOfHalfTheScreen) {
  TKZSunGlare glare;
  TEMatrix4x4 identity;
  MatrixIdentity(&identity);
  const TEVector3 eye{0.0f, 0.0f, 0.0f};
  glare.direction = {1.22f, 0.0f, 0.0f};
  EXPECT_FALSE(glare.ProjectSun(eye, 1.0f, identity, identity));
  EXPECT_EQ(0, glare.onScreen);
  glare.direction = {1.18f, -0.4f, 0.6f};
  ASSERT_TRUE(glare.ProjectSun(eye, 1.0f, identity, identity));
  EXPECT_FLOAT_EQ(0.59f, glare.projected.x);
  EXPECT_FLOAT_EQ(0.2f, glare.projected.y) << "y is flipped";
  EXPECT_FLOAT_EQ(0.3f, glare.projected.z);
  EXPECT_EQ(1, glare.onScreen);
  // w = z: a sun behind the camera.
  TEMatrix4x4 perspective = identity;
  perspective.m[2][3] = 1.0f;
  perspective.m[3][3] = 0.0f;
  glare.direction = {0.0f, 0.0f, -1.0f};
  EXPECT_FALSE(glare.ProjectSun(eye, 10.0f, identity, perspective));
  glare.direction = {0.0f, 0.0f, 1.0f};
  EXPECT_TRUE(glare.ProjectSun(eye, 10.0f, identity, perspective));
  // w exactly 0 (the sun on the eye's plane, here at the eye): off screen,
  // not a projection through 0 / 0.
  glare.direction = {0.0f, 0.0f, 0.0f};
  EXPECT_FALSE(glare.ProjectSun(eye, 10.0f, identity, perspective));
  EXPECT_EQ(0, glare.onScreen);
}

namespace {

// Records the glare's clears, copies and draws with the programs, blending,
// depth test, depth write and stage-0 texture they were drawn with.
struct GlareDevice : TargetDevice {
  struct GlareDraw {
    std::string program;
    int32_t blend;
    uint8_t depth;
    uint8_t depthWrite;
    TRETexture* texture;
  };
  HRESULT SelectPixelShader(int32_t id, int32_t variant) override {
    const char* name = id >= 0 ? GetPixelShaderName(id) : nullptr;
    program = name ? name : "none";
    return TRecordingDevice::SelectPixelShader(id, variant);
  }
  HRESULT DrawPrimitives(int32_t type, int32_t first, int32_t count) override {
    glareDraws.push_back({program, blendMode, depthEnable, depthWriteEnable, stages[0].texture});
    return TRecordingDevice::DrawPrimitives(type, first, count);
  }
  HRESULT Clear(int32_t flags, uint32_t colour, float depth, int32_t) override {
    clears.push_back({flags, colour, depth});
    return 0;
  }
  HRESULT CopyCurrentTargetTo(TRERenderTarget* target, int32_t, int32_t) override {
    copies.push_back(target);
    return 0;
  }
  // The placements of the glare draws (vertex registers 16-18).
  std::vector<std::vector<TEVector4>> Placements() const {
    std::vector<std::vector<TEVector4>> out;
    for (const Upload& upload : uploads)
      if (!upload.pixel && upload.first == 16) out.push_back(upload.registers);
    return out;
  }
  struct ClearCall {
    int32_t flags;
    uint32_t colour;
    float depth;
  };
  std::string program = "none";
  std::vector<GlareDraw> glareDraws;
  std::vector<ClearCall> clears;
  std::vector<TRERenderTarget*> copies;
};

// A glare on a device, its set's textures resolving through a manager on
// the device, the camera at the origin looking down +z with the sun ahead.
struct GlareRig {
  GlareRig() {
    RegisterTerrainModule();
    EXPECT_EQ(0, device.CreateDevice(nullptr));
    RegisterTinyTextures(manager, {"SunDisc", "SunHalo"}, textures);
    EXPECT_EQ(S_OK, manager.Activate());
    EXPECT_EQ(S_OK, manager.AttachDevice(&device));
    camera.SetFar(300.0f);
    camera.SetFieldOfView(1.0f);
    camera.SetAspect(2.0f);
    camera.SetPosition({0.0f, 0.0f, 0.0f});
    camera.SetDirection({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    glare.camera = &camera;
    glare.active = 1;
    glare.direction = {0.05f, 0.1f, 1.0f};
    EXPECT_EQ(0, glare.CreateDeviceObjects(&device));
  }
  ~GlareRig() {
    glare.ReleaseDeviceObjects();
    for (TRETextureLink& link : set.textures) link.Detach();
  }
  void Link(TKZTerrainSet::Texture slot, int32_t n) {
    set.textures[slot].Attach(&set, &manager, nullptr);
    set.textures[slot].SetTarget(textures[n]);
  }
  void Update() {
    const int32_t viewport[2] = {640, 320};
    glare.Update(33000, viewport);
  }

  GlareDevice device;
  TREResourceManager manager;  // after the device: it detaches from it
  TEResource* textures[2] = {};
  TKZTerrainSet set;
  TRECamera camera;
  TKZSunGlare glare;
};

}  // namespace

// The set's "Sun" and "Sun Glare" load with the update after the set comes;
// each missing one is logged; without a set both go.
TEST(SunGlareDrawing, TexturesComeFromTheSetAndMissingOnesAreLogged) {
  GlareRig rig;
  {
    testsupport::DebugCapture log;
    rig.glare.SetTerrainSet(&rig.set);
    rig.Update();
    EXPECT_TRUE(log.Contains(kDebugWarning, "Sun missing!"));
    EXPECT_TRUE(log.Contains(kDebugWarning, "SunGlare missing!"));
  }
  rig.Link(TKZTerrainSet::kSun, 0);
  testsupport::DebugCapture log;
  rig.glare.SetTerrainSet(&rig.set);
  rig.Update();
  rig.Update();
  EXPECT_FALSE(log.Contains(kDebugWarning, "Sun missing!"));
  EXPECT_TRUE(log.Contains(kDebugWarning, "SunGlare missing!"));
  ASSERT_NE(nullptr, rig.glare.GetSunTexture());
  EXPECT_EQ(nullptr, rig.glare.GetGlareTexture());
  rig.glare.SetTerrainSet(nullptr);
  EXPECT_EQ(nullptr, rig.glare.GetSunTexture());
}

// The sun quad faces the camera along the sun's direction, its corners at
// the far distance; the glare quad's corners and texture coordinates follow
// the field of view, the aspect and the sun's size.
TEST(SunGlareDrawing, QuadsFollowTheDirectionAndTheCamera) {
  GlareRig rig;
  rig.glare.direction = {0.0f, 0.0f, 2.0f};
  rig.Update();
  EXPECT_EQ(1.0f, rig.glare.direction.z) << "normalised";
  EXPECT_FLOAT_EQ(300.0f, rig.glare.sunPosition.z);
  EXPECT_FLOAT_EQ(2.0f, rig.glare.distanceFactor);
  const TKZSunGlare::QuadVertex* sun = rig.glare.GetSunQuad();
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(300.0f, std::sqrt(sun[k].x * sun[k].x + sun[k].y * sun[k].y + sun[k].z * sun[k].z), 1e-3f);
    // Half-size 20 at 100 m, carried out to 300 m.
    EXPECT_NEAR(300.0f * 20.0f / std::sqrt(100.0f * 100.0f + 2.0f * 400.0f), std::fabs(sun[k].x), 1e-3f);
    EXPECT_NEAR(std::fabs(sun[k].x), std::fabs(sun[k].y), 1e-3f);
  }
  EXPECT_NE(sun[0].x, sun[1].x);
  EXPECT_NE(sun[0].y, sun[2].y);
  const float k = 1.0f / 12.0f, a = 0.35f * k, b = 1.25f * 0.35f, e = b / 2.0f;
  const TKZSunGlare::QuadVertex expected[4] = {{a / 2, -a, -0.5f, (6 + e) * k, (6 + b) * k},
                                               {-a / 2, -a, -0.5f, (6 - e) * k, (6 + b) * k},
                                               {a / 2, a, -0.5f, (6 + e) * k, (6 - b) * k},
                                               {-a / 2, a, -0.5f, (6 - e) * k, (6 - b) * k}};
  for (int32_t n = 0; n < 4; ++n) {
    const TKZSunGlare::QuadVertex& v = rig.glare.GetGlareQuad()[n];
    EXPECT_FLOAT_EQ(expected[n].x, v.x) << n;
    EXPECT_FLOAT_EQ(expected[n].y, v.y) << n;
    EXPECT_EQ(-0.5f, v.z);
    EXPECT_FLOAT_EQ(expected[n].u, v.u) << n;
    EXPECT_FLOAT_EQ(expected[n].v, v.v) << n;
  }
  rig.glare.sunSize = 0.5f;  // the corners keep the size of 1, the texture span halves
  rig.Update();
  EXPECT_FLOAT_EQ(expected[0].x, rig.glare.GetGlareQuad()[0].x);
  EXPECT_FLOAT_EQ((6 + b / 2) * k, rig.glare.GetGlareQuad()[0].v);
}

// The pre-pass clears to black, draws the glare texture where the sun is
// with "SunTexture" and copies the frame into "Sunglare"; the states it
// changed are put back.
TEST(SunGlareDrawing, PrePassDrawsTheGlareTextureIntoTheTarget) {
  GlareRig rig;
  rig.Link(TKZTerrainSet::kSunGlare, 1);
  rig.glare.SetTerrainSet(&rig.set);
  rig.glare.sunSize = 2.0f;
  rig.Update();
  rig.device.SetBlendMode(kBlendAlpha);
  rig.device.Reset();
  ASSERT_EQ(0, rig.glare.RenderPrePass(nullptr));
  ASSERT_EQ(1u, rig.device.clears.size());
  EXPECT_EQ(0u, rig.device.clears[0].colour);
  EXPECT_EQ(1.0f, rig.device.clears[0].depth);
  ASSERT_EQ(1u, rig.device.glareDraws.size());
  EXPECT_EQ("SunTexture", rig.device.glareDraws[0].program);
  EXPECT_EQ(rig.glare.GetGlareTexture(), rig.device.glareDraws[0].texture);
  EXPECT_EQ(kBlendOff, rig.device.glareDraws[0].blend);
  EXPECT_EQ(0, rig.device.glareDraws[0].depth);
  EXPECT_EQ(0, rig.device.glareDraws[0].depthWrite);
  ASSERT_EQ(1u, rig.device.copies.size());
  EXPECT_EQ(rig.glare.GetRenderTarget(), rig.device.copies[0]);
  ASSERT_FALSE(rig.device.uploads.empty());
  const TRecordingDevice::Upload& at = rig.device.uploads.back();
  EXPECT_EQ(123, at.first);
  EXPECT_FLOAT_EQ(rig.glare.sunPosition.z, at.registers[0].z);
  EXPECT_FLOAT_EQ(0.2f, at.registers[1].x);
  EXPECT_EQ(1.0f, at.registers[1].w);
  EXPECT_EQ(kBlendAlpha, rig.device.blendMode);
  rig.glare.enabled = 0;
  rig.device.Reset();
  rig.device.glareDraws.clear();
  EXPECT_EQ(0, rig.glare.RenderPrePass(nullptr));
  EXPECT_TRUE(rig.device.glareDraws.empty());
}

// The post pass adds the sun disc in its colour, then, with the sun on
// screen and the glare tinted, fourteen glare copies growing by 0.22 of the
// glare size from 1.22 of it, moved to the projected sun; a sun 0.61
// half-screens off centre or an untinted glare leaves only the disc.
TEST(SunGlareDrawing, PostPassAddsTheDiscThenFourteenGrowingGlares) {
  struct Case {
    const char* name;
    TEVector3 direction;
    uint8_t tint;
    size_t draws;
  };
  // x' = 0.5 x / w = 0.5 x / (z tan(fov / 2) x aspect): 0.61 half-screens
  // off centre takes x = 1.22 z tan(0.5) x 2.
  const float offCentre = 1.22f * std::tan(0.5f) * 2.0f;
  const Case cases[] = {{"ahead", {0.05f, 0.1f, 1.0f}, 10, 15},
                        {"untinted", {0.05f, 0.1f, 1.0f}, 0, 1},
                        {"0.61 off centre", {offCentre, 0.0f, 1.0f}, 10, 1},
                        {"behind", {0.0f, 0.1f, -1.0f}, 10, 1}};
  for (const Case& c : cases) {
    GlareRig rig;
    rig.Link(TKZTerrainSet::kSun, 0);
    rig.glare.SetTerrainSet(&rig.set);
    rig.glare.direction = c.direction;
    rig.glare.glareSize = 2.0f;
    rig.glare.SetGlareTint(c.tint, 0, 0);
    rig.Update();
    rig.device.Reset();
    ASSERT_EQ(0, rig.glare.RenderPostPass(nullptr)) << c.name;
    ASSERT_EQ(c.draws, rig.device.glareDraws.size()) << c.name;
    EXPECT_EQ("Sun", rig.device.glareDraws[0].program);
    EXPECT_EQ(kBlendAdd, rig.device.glareDraws[0].blend);
    EXPECT_EQ(1, rig.device.glareDraws[0].depth) << "the disc stays behind the frame";
    EXPECT_EQ(0, rig.device.glareDraws[0].depthWrite) << c.name;
    EXPECT_EQ(rig.glare.GetSunTexture(), rig.device.glareDraws[0].texture);
    if (c.draws == 1) continue;
    const auto placements = rig.device.Placements();
    ASSERT_EQ(14u, placements.size());
    for (size_t k = 0; k < 14; ++k) {
      const float s = 2.0f + 0.22f * 2.0f * static_cast<float>(k + 1);
      EXPECT_NEAR(s, placements[k][0].x, 1e-4f) << k;
      EXPECT_NEAR(s, placements[k][1].y, 1e-4f) << k;
      EXPECT_EQ(rig.glare.projected.x, placements[k][0].w);
      EXPECT_EQ(rig.glare.projected.y, placements[k][1].w);
      EXPECT_EQ("SunGlare", rig.device.glareDraws[k + 1].program);
      EXPECT_EQ(kBlendAdd, rig.device.glareDraws[k + 1].blend);
    }
    EXPECT_LT(rig.glare.projected.y, 0.0f) << "a sun above the centre is up, y flipped";
  }
}

// The water's three wave textures and the ripples' texture come from the
// set: each whose link resolves is made on the device (a missing one stays
// empty), with the device if the set came first, and all go without a set
// or with the device.
TEST(WaterScene, WaveAndRippleTexturesComeFromTheSet) {
  GlareRig rig;  // its manager's two textures, on its device
  rig.Link(TKZTerrainSet::kWaterWaves1, 0);
  rig.Link(TKZTerrainSet::kTidalWave, 1);
  rig.Link(TKZTerrainSet::kWaterRipple, 1);
  TKZWaterScene water;
  TKZWaterRipples ripples;
  water.SetTerrainSet(&rig.set);
  ripples.SetTerrainSet(&rig.set);
  EXPECT_EQ(nullptr, water.GetWaveTexture(TKZWaterScene::kWaves1Texture)) << "no device yet";
  EXPECT_EQ(nullptr, ripples.GetTexture());
  ASSERT_EQ(0, water.CreateDeviceObjects(&rig.device));
  ASSERT_EQ(0, ripples.CreateDeviceObjects(&rig.device));
  EXPECT_NE(nullptr, water.GetWaveTexture(TKZWaterScene::kWaves1Texture));
  EXPECT_NE(nullptr, water.GetWaveTexture(TKZWaterScene::kTidalWaveTexture));
  EXPECT_NE(water.GetWaveTexture(TKZWaterScene::kWaves1Texture), water.GetWaveTexture(TKZWaterScene::kTidalWaveTexture));
  EXPECT_EQ(nullptr, water.GetWaveTexture(TKZWaterScene::kWaves2Texture));
  EXPECT_EQ(water.GetWaveTexture(TKZWaterScene::kTidalWaveTexture), ripples.GetTexture());
  water.SetTerrainSet(nullptr);
  ripples.SetTerrainSet(nullptr);
  EXPECT_EQ(nullptr, water.GetWaveTexture(TKZWaterScene::kWaves1Texture));
  EXPECT_EQ(nullptr, ripples.GetTexture());
  water.SetTerrainSet(&rig.set);
  ripples.SetTerrainSet(&rig.set);
  EXPECT_NE(nullptr, water.GetWaveTexture(TKZWaterScene::kWaves1Texture)) << "at once with a device";
  EXPECT_NE(nullptr, ripples.GetTexture());
  water.ReleaseDeviceObjects();
  ripples.ReleaseDeviceObjects();
  EXPECT_EQ(nullptr, water.GetWaveTexture(TKZWaterScene::kWaves1Texture));
  EXPECT_EQ(nullptr, ripples.GetTexture());
}

namespace {

// The glare's device with colour textures on its targets and the targets
// begun, each with its clear flags.
struct WaterDevice : GlareDevice {
  HRESULT CreateRenderTarget(TERef& out, const TRERenderTargetRequest& request) override {
    const HRESULT result = TargetDevice::CreateRenderTarget(out, request);
    out.As<TRERenderTarget>()->colorTexture.Adopt(new TRETexture);
    return result;
  }
  HRESULT BeginRenderTarget(TRERenderTarget* target, const TREBindingRecord& binding) override {
    begun.push_back({target, binding.clearFlags});
    return 0;
  }
  struct Begun {
    TRERenderTarget* target;
    uint32_t clearFlags;
  };
  std::vector<Begun> begun;
  // The last upload into the vertex register, or null.
  const std::vector<TEVector4>* LastUpload(bool pixelRegister, int32_t first) const {
    for (auto at = uploads.rbegin(); at != uploads.rend(); ++at)
      if (at->pixel == pixelRegister && at->first == first) return &at->registers;
    return nullptr;
  }
};

// A water scene at height 15 on a device under a camera 30 m up.
struct WaterRig {
  WaterRig() {
    RegisterTerrainModule();
    EXPECT_EQ(0, device.CreateDevice(nullptr));
    // The renderer's shared registers, as its frame sets them.
    device.SetVertexShaderConstantCount(TRERenderer::kVertexConstantCount);
    camera.SetFar(200.0f);
    camera.SetPosition({10.0f, 30.0f, 20.0f});
    camera.SetDirection({0.0f, -0.5f, 1.0f}, {0.0f, 1.0f, 0.0f});
    water.camera = &camera;
    water.Bind(nullptr, 15.0f);
    water.ripples = &ripples;
    EXPECT_EQ(0, water.CreateDeviceObjects(&device));
    EXPECT_EQ(0, ripples.CreateDeviceObjects(&device));
    water.Update(33000);
    renderer.camera = &camera;
  }
  ~WaterRig() {
    ripples.ReleaseDeviceObjects();
    water.ReleaseDeviceObjects();
  }
  TRERenderTarget* Surface() const { return dynamic_cast<TRERenderTarget*>(water.GetReflectionSurface()); }
  TRERenderTarget* NormalMap() const { return dynamic_cast<TRERenderTarget*>(water.GetNormalMapTarget()); }
  // The camera's y in the renderer's shared register 10.
  float SharedEyeY() const {
    const TREConstantList& shared = device.vertexConstants.registers;
    return shared.GetCount() > 10 ? shared.GetRegisters()[10].y : -1.0f;
  }

  WaterDevice device;
  TRECamera camera;
  TKZWaterRipples ripples;
  TKZWaterScene water;
  TRERenderer renderer;
};

float g_reflectedEyeY = 0.0f;
int32_t g_reflectedPasses = 0;
HRESULT ProbeReflectedPass(void* rig) {
  ++g_reflectedPasses;
  g_reflectedEyeY = static_cast<WaterRig*>(rig)->SharedEyeY();
  return 0;
}

}  // namespace

// The reflection and the water pass run only while switches A and D are
// set; the reflection clears its surface (colour too without a sky) and
// draws the reflected pass from the eye mirrored in the plane 0.05 above
// the water, then puts the eye back; the plane is drawn with the "Water"
// programs over the normal map and the reflection, one over inverse source
// alpha, or with "Pool" while the reflection switch is off.
TEST(WaterDrawing, ReflectionAndPlaneWhileTheSceneRenders) {
  WaterRig rig;
  g_reflectedPasses = 0;
  EXPECT_EQ(0, rig.water.RenderReflection(&rig.renderer, ProbeReflectedPass, &rig));
  EXPECT_EQ(0, rig.water.Render(&rig.renderer));
  EXPECT_TRUE(rig.device.begun.empty());
  EXPECT_TRUE(rig.device.glareDraws.empty());
  EXPECT_EQ(0, g_reflectedPasses);

  rig.water.switchD = 1;
  ASSERT_EQ(0, rig.water.RenderReflection(&rig.renderer, ProbeReflectedPass, &rig));
  ASSERT_EQ(1u, rig.device.begun.size());
  EXPECT_EQ(rig.Surface(), rig.device.begun[0].target);
  EXPECT_EQ(3u, rig.device.begun[0].clearFlags) << "colour and depth: no sky covers it";
  EXPECT_EQ(1, g_reflectedPasses);
  EXPECT_FLOAT_EQ(2.0f * 15.05f - 30.0f, g_reflectedEyeY);
  EXPECT_EQ(30.0f, rig.SharedEyeY()) << "the eye put back";
  EXPECT_NE(nullptr, rig.device.LastUpload(false, 125)) << "the mirrored view";

  ASSERT_EQ(0, rig.water.Render(&rig.renderer));
  ASSERT_EQ(1u, rig.device.glareDraws.size());
  EXPECT_EQ("Water", rig.device.glareDraws[0].program);
  EXPECT_EQ(12, rig.device.glareDraws[0].blend);
  EXPECT_EQ(rig.NormalMap()->GetColorTexture(), rig.device.glareDraws[0].texture);
  EXPECT_NE(nullptr, rig.device.LastUpload(false, 41)) << "the reflection's projection";
  EXPECT_NE(nullptr, rig.device.LastUpload(false, 47)) << "the normal map's projection";
  rig.water.reflection = 0;
  const auto programs = FakeVertexPrograms(rig.device);
  ASSERT_EQ(0, rig.water.Render(&rig.renderer));
  ASSERT_EQ(2u, rig.device.glareDraws.size());
  EXPECT_EQ("Pool", rig.device.glareDraws[1].program);
  EXPECT_EQ("Pool", VertexProgramName(programs, rig.device.draws.back().vertexShader));
  g_reflectedPasses = 0;
  ASSERT_EQ(0, rig.water.RenderReflection(&rig.renderer, ProbeReflectedPass, &rig));
  EXPECT_EQ(0, g_reflectedPasses) << "the reflected pass only with the reflection switch";
}

// The water pass publishes its values and reflection for the pool
// material; without the reflection the plane draws "Pool" in the world
// (identity object rows) with its own values (layout c17.x 0). Letting the
// device objects go withdraws the reflection.
TEST(WaterDrawing, ThePassPublishesTheWaterForPools) {
  PublishedWaterSettings() = TREWaterSceneSettings();
  {
    WaterRig rig;
    rig.water.switchD = 1;
    rig.water.waterColour[0] = 1.0f;
    rig.water.specularPower = 12.0f;
    rig.water.mixValues[0] = 0.25f;
    rig.water.depthValues[0] = 3.0f;
    ASSERT_EQ(0, rig.water.Render(&rig.renderer));
    const TREWaterSceneSettings& published = PublishedWaterSettings();
    EXPECT_EQ(rig.water.GetWaterColour(), published.waterColour);
    EXPECT_EQ(0xFFu, published.waterColour & 0xFFu);
    EXPECT_EQ(rig.water.GetSpecularColour(), published.specularColour);
    EXPECT_EQ(12.0f, published.specularPower);
    EXPECT_EQ(0.25f, published.minAlpha);
    EXPECT_EQ(3.0f, published.alphaDelta);
    EXPECT_EQ(rig.water.waveOffsets.x, published.waves.x);
    EXPECT_EQ(rig.water.waveOffsets.w, published.waves.w);
    EXPECT_EQ(rig.Surface()->GetColorTexture(), published.reflections[0]);
    rig.water.reflection = 0;
    ASSERT_EQ(0, rig.water.Render(&rig.renderer));
    const auto* rows = rig.device.LastUpload(false, 140);
    ASSERT_NE(nullptr, rows);
    ASSERT_EQ(3u, rows->size());
    EXPECT_EQ(1.0f, (*rows)[0].x);
    EXPECT_EQ(0.0f, (*rows)[0].w);
    EXPECT_EQ(1.0f, (*rows)[2].z);
    const auto* layout = rig.device.LastUpload(true, 17);
    ASSERT_NE(nullptr, layout);
    EXPECT_EQ(0.0f, (*layout)[0].x);
  }
  EXPECT_EQ(nullptr, PublishedWaterSettings().reflections[0]);
  PublishedWaterSettings() = TREWaterSceneSettings();
}

// The normal map: the two wave textures through the camera's view into the
// "WaterNormalMap" target, then the live ripples' quads blended over them.
TEST(WaterDrawing, NormalMapHoldsTheWavesAndTheRipples) {
  WaterRig rig;
  // Registers 12-14 carry the camera's rows for the draw; the renderer's
  // shared values there come back after.
  const TEVector4 shared[3] = {{0.25f, 0.5f, 0.75f, 1.0f}, {1, 0, 0, 0}, {0, 1, 0, 0}};
  rig.device.WriteVertexShaderConstants(12, shared, 3);
  ASSERT_EQ(0, rig.water.RenderNormalMap(&rig.renderer));
  EXPECT_EQ(0.75f, rig.device.vertexConstants.registers.GetRegisters()[12].z);
  bool rowsUploaded = false;
  for (const auto& upload : rig.device.uploads)
    rowsUploaded |= !upload.pixel && upload.first <= 12 && upload.first + static_cast<int32_t>(upload.registers.size()) >= 15 &&
                    upload.registers[static_cast<size_t>(12 - upload.first)].z != 0.75f;
  EXPECT_TRUE(rowsUploaded) << "the camera's rows reached registers 12-14";
  ASSERT_EQ(1u, rig.device.begun.size());
  EXPECT_EQ(rig.NormalMap(), rig.device.begun[0].target);
  EXPECT_EQ(1u, rig.device.begun[0].clearFlags) << "cleared to the level normal first";
  ASSERT_EQ(1u, rig.device.glareDraws.size());
  EXPECT_EQ("WaterNormalMap", rig.device.glareDraws[0].program);
  const std::vector<TEVector4>* offsets = rig.device.LastUpload(false, 46);
  ASSERT_NE(nullptr, offsets);
  EXPECT_EQ(rig.water.waveOffsets.x, (*offsets)[0].x);
  EXPECT_NE(0.0f, (*offsets)[0].x) << "the waves moved";

  rig.ripples.AddRipple(12.0f, 40.0f, 2.0f);
  rig.ripples.Update(33000);
  ASSERT_EQ(0, rig.water.RenderNormalMap(&rig.renderer));
  ASSERT_EQ(3u, rig.device.glareDraws.size());
  EXPECT_EQ("WaterRipples", rig.device.glareDraws[2].program);
  EXPECT_EQ(kBlendAlpha, rig.device.glareDraws[2].blend);
  // The quad's corners 0, 1, 3, 0, 3, 2 as the draw's six vertices, the
  // fade in their alpha.
  const TRecordingDevice::Draw& drawn = rig.device.draws.back();
  ASSERT_EQ(2, drawn.primitives);
  const TKZWaterRipples::Vertex* quad = rig.ripples.GetQuad(0);
  const uint8_t* ring = rig.device.Ring()->bytes.data() + static_cast<size_t>(drawn.first) * sizeof(TREDynamicVertex);
  const int32_t corners[6] = {0, 1, 3, 0, 3, 2};
  for (int32_t k = 0; k < 6; ++k) {
    TREDynamicVertex v;
    std::memcpy(&v, ring + k * sizeof v, sizeof v);
    EXPECT_EQ(quad[corners[k]].x, v.x) << k;
    EXPECT_EQ(quad[corners[k]].z, v.z) << k;
    EXPECT_EQ(quad[corners[k]].u, v.u) << k;
    EXPECT_EQ(static_cast<uint32_t>(0.8f * 255.0f), v.color >> 24) << k;
  }
  EXPECT_EQ(rig.ripples.GetTexture(), rig.device.glareDraws[2].texture);
  rig.ripples.enabled = 0;
  ASSERT_EQ(0, rig.water.RenderNormalMap(&rig.renderer));
  EXPECT_EQ(4u, rig.device.glareDraws.size()) << "no ripples while disabled";
}
