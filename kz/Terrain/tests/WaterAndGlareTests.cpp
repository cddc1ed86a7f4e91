#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Math/EMatrix.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/Terrain/KZWaterRipples.h"
#include "render/Device/RERenderTarget.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Scene/RECamera.h"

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
  ASSERT_EQ(std::vector<std::string>{"Water"}, device.targets);
  auto* surface = dynamic_cast<TRERenderTarget*>(water.GetReflectionSurface());
  ASSERT_NE(nullptr, surface);
  EXPECT_EQ(384, surface->width);
  EXPECT_EQ(384, surface->height);
  EXPECT_NE(-1, device.sharing[0]) << "tagged for the device's tracking";
  surface->width = 256;
  water.Update(0);
  EXPECT_EQ(2u, device.targets.size());
  EXPECT_NE(surface, water.GetReflectionSurface());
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
  glare.Update(viewport);
  glare.Update(viewport);
  ASSERT_EQ(std::vector<std::string>{"Sunglare"}, device.targets);
  auto* target = dynamic_cast<TRERenderTarget*>(glare.GetRenderTarget());
  ASSERT_NE(nullptr, target);
  EXPECT_EQ(640, target->width);
  EXPECT_EQ(480, target->height);
  const int32_t empty[2] = {0, 480};
  glare.Update(empty);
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
  water.SetWaterHeight(4.0f);
  water.SetWaterHeight(4.0f);
  EXPECT_EQ(1, water.planeBuilds);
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
}
