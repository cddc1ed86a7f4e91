// Shadow maps: settings, enable bits and targets, sphere classification,
// slices and the trapezoid fit.
#include <gtest/gtest.h>

#include <cmath>

#include "render/Frame/REShadowMaps.h"
#include "render/Frame/RERenderer.h"
#include "render/Frame/tests/FrameDevice.h"
#include "render/Scene/RECamera.h"

namespace {

// The bits go straight into enableBits: 1 asks for the near map, 2 for the far map, 3 for both.
// The slices run from 2 to 10 and from 12 to 50, and the two maps differ in size, so a test that
// mixed them up would fail.
TREShadowSettings Settings(uint32_t bits, float strength) {
  TREShadowSettings s;
  s.enableBits = bits;
  s.strength = strength;
  s.nearWidth = s.nearHeight = 256;
  s.farWidth = s.farHeight = 128;
  s.nearSliceNear = 2.0f;
  s.nearSliceFar = 10.0f;
  s.farSliceNear = 12.0f;
  s.farSliceFar = 50.0f;
  // 0.36 + 0.64 = 1, so the direction has unit length.
  s.lightDirection[0] = 0.0f;
  s.lightDirection[1] = -0.6f;
  s.lightDirection[2] = -0.8f;
  return s;
}

struct ShadowFixture : ::testing::Test {
  ShadowFixture() {
    renderer.device = &device;
    camera.SetPosition({0.0f, 10.0f, 0.0f});
    camera.SetDirection({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    camera.UpdateProjection();
  }
  ~ShadowFixture() override {
    // This body runs before any member is destroyed, so the device is still alive when the targets
    // go back. Clearing the pointer leaves the renderer without a device during its own
    // destruction.
    maps.ReleaseTargets();
    renderer.device = nullptr;
  }

  // Declared first and therefore destroyed last, since the renderer holds its address.
  TFrameDevice device;
  TRERenderer renderer;
  TRECamera camera;
  TREShadowMaps maps;
};

TEST_F(ShadowFixture, EnableBitsDecideWhichTargetsExist) {
  // The settings come before the device here; the near target has to exist once both have been
  // given.
  maps.SetShadowSettings(Settings(1, 0.0f), &renderer);
  maps.SetShadowDevice(&device);
  ASSERT_NE(maps.GetShadowTarget(maps.nearMap), nullptr);
  EXPECT_EQ(maps.GetShadowTarget(maps.farMap), nullptr);
  EXPECT_EQ(device.requests.back().colorFormat, 17);
  EXPECT_STREQ(device.requests.back().name.CStr(), "Shadow map");
  // Strength 0: the targets stay, nothing is drawn.
  device.Clear();
  EXPECT_EQ(maps.PrepareShadowMaps(camera), 0);
  EXPECT_EQ(device.Find("BeginRenderTarget"), -1);

  // The device is still set, so this call alone must bring the far target into being.
  maps.SetShadowSettings(Settings(3, 1.0f), &renderer);
  ASSERT_NE(maps.GetShadowTarget(maps.farMap), nullptr);
  EXPECT_EQ(maps.GetShadowTarget(maps.farMap)->width, 128);
  device.Clear();
  EXPECT_EQ(maps.PrepareShadowMaps(camera), 0);
  EXPECT_EQ(device.CountPrefix("BeginRenderTarget Shadow map"), 2);

  // The settings passed last had both maps on; after this call the far target must be gone.
  maps.SetShadowsEnabled(1);
  EXPECT_EQ(maps.GetShadowTarget(maps.farMap), nullptr);
  EXPECT_NE(maps.GetShadowTarget(maps.nearMap), nullptr) << "the near map keeps a target";
}

// The device is set first here, the reverse of the test above. Bits of 2 must give the far map a
// target, and 64 instead of the helper's 128 shows that the size comes from these settings.
TEST_F(ShadowFixture, NewEnableBitsMakeTargetsOfTheNewSizes) {
  maps.SetShadowDevice(&device);
  TREShadowSettings settings = Settings(2, 1.0f);
  settings.farWidth = settings.farHeight = 64;
  maps.SetShadowSettings(settings, &renderer);
  ASSERT_NE(maps.GetShadowTarget(maps.farMap), nullptr);
  EXPECT_EQ(maps.GetShadowTarget(maps.farMap)->width, 64);
}

// The factor applies to three of the four offsets; the near map's own near offset stays at 2. Mode
// 0 gives 15, 18 and 75, mode 1 gives 8, 9.6 and 40, and mode 5 stands for a mode that leaves the
// offsets unscaled.
TEST_F(ShadowFixture, SliceModesScaleTheOffsets) {
  const struct {
    int32_t mode;
    float factor;
  } cases[] = {{0, 1.5f}, {1, 0.8f}, {5, 1.0f}};
  for (const auto& c : cases) {
    TREShadowSettings settings = Settings(0, 1.0f);
    settings.sliceMode = c.mode;
    maps.SetShadowSettings(settings, &renderer);
    EXPECT_FLOAT_EQ(maps.nearMap.sliceNear, 2.0f) << c.mode;
    EXPECT_FLOAT_EQ(maps.nearMap.sliceFar, 10.0f * c.factor) << c.mode;
    EXPECT_FLOAT_EQ(maps.farMap.sliceNear, 12.0f * c.factor) << c.mode;
    EXPECT_FLOAT_EQ(maps.farMap.sliceFar, 50.0f * c.factor) << c.mode;
  }
}

TEST_F(ShadowFixture, SpheresAreClassifiedAndOnlySmallOnesWidenTheDepthRange) {
  for (TREShadowMapRecord* record : {&maps.nearMap, &maps.farMap}) {
    const TEVector2 corners[4] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    for (int32_t i = 0; i < 4; ++i) record->quad.corners[i] = corners[i];
    // Edge i runs from corner i - 1 to corner i; the inside is on its left.
    record->quad.edges[0] = {0, -1};
    record->quad.edges[1] = {1, 0};
    record->quad.edges[2] = {0, 1};
    record->quad.edges[3] = {-1, 0};
  }
  // Moving the corners leaves the edge directions valid: side 2 now runs from (0, -10) to (0, 10),
  // which is still (0, 1).
  maps.farMap.quad.corners[1] = {0, -10};  // the far map covers x <= 0 only
  maps.farMap.quad.corners[2] = {0, 10};
  // Bit 1 is the near map, bit 2 the far map. At x = 5 with radius 1 the sphere misses the far
  // map's half, and its z of 3 give or take the radius makes the near range 2 to 4.
  EXPECT_EQ(maps.ClassifySphere({5.0f, 0.0f, 3.0f}, 1.0f), 1u);
  EXPECT_FLOAT_EQ(maps.nearMap.depthStart, 2.0f);
  EXPECT_FLOAT_EQ(maps.nearMap.depthEnd, 4.0f);
  // Radius 150 reaches both maps, hence 3, yet the far range keeps the start it had, as no smaller
  // sphere has met that map.
  EXPECT_EQ(maps.ClassifySphere({-5.0f, 0.0f, 3.0f}, 150.0f), 3u);
  EXPECT_FLOAT_EQ(maps.farMap.depthStart, 1000.0f) << "a radius of 100 or more never widens";
  EXPECT_EQ(maps.ClassifySphere({50.0f, 0.0f, 0.0f}, 1.0f), 0u);
}

TEST_F(ShadowFixture, SlicesHaveEightPointsOrTwelveWithAnExtension) {
  TREShadowPoints points;
  // The camera looks along +z, so a difference in z is the depth past the near plane. The first
  // pair holds the near offset at index 0 and the far offset at index 1.
  SliceFrustumPoints(camera, 2.0f, 10.0f, 0.0f, &points);
  EXPECT_EQ(points.count, 8);
  // Both points of an edge lie at the offsets' depths beyond the near plane.
  EXPECT_NEAR(points.points[0].z - camera.GetFrustum().nearCorners[0].z, 2.0f, 1e-4f);
  EXPECT_NEAR(points.points[1].z - camera.GetFrustum().nearCorners[0].z, 10.0f, 1e-4f);
  SliceFrustumPoints(camera, 2.0f, 10.0f, 0.5f, &points);
  EXPECT_EQ(points.count, 12);
}

TEST_F(ShadowFixture, ALightAlongZUsesTheYAxis) {
  TREShadowMapRecord record;
  record.lightDirection = {0.0f, 0.0f, 1.0f};
  record.sliceFar = 20.0f;
  FitShadowMap(&record, camera);
  // With the z axis as auxiliary axis the up vector would be zero and the
  // light matrix NaN.
  for (const auto& row : record.orthographicLight.Get().m)
    for (float v : row) EXPECT_TRUE(std::isfinite(v));
  EXPECT_LT(record.depthStart, record.depthEnd);
}

TEST_F(ShadowFixture, RatioOneFitsParallelSides) {
  TREShadowPoints points;
  SliceFrustumPoints(camera, 2.0f, 30.0f, 0.0f, &points);
  TREShadowMapRecord record;
  record.lightDirection = {0.0f, -0.6f, -0.8f};
  record.sliceNear = 2.0f;
  record.sliceFar = 30.0f;
  record.blendFactor = 1.0f;  // w = 1, so the ratio is 1
  FitShadowMap(&record, camera);
  // This points into the record, so the second fit below changes what it shows; the checks on it
  // have to come first.
  const TEVector2* e = record.quad.edges;
  // Sides 0 (corner 3 to 0) and 2 (corner 1 to 2) are parallel, opposite.
  EXPECT_NEAR(e[0].x * e[2].y - e[0].y * e[2].x, 0.0f, 1e-3f);
  // The cross product near 0 shows the sides parallel; a dot product near -1 shows that they also
  // run in opposite directions.
  EXPECT_LT(e[0].x * e[2].x + e[0].y * e[2].y, -0.99f);
  // A wider far end with a larger blend factor.
  record.blendFactor = 4.0f;
  FitShadowMap(&record, camera);
  const TEVector2* c = record.quad.corners;
  const float nearWidth = std::hypot(c[1].x - c[0].x, c[1].y - c[0].y);
  const float farWidth = std::hypot(c[2].x - c[3].x, c[2].y - c[3].y);
  EXPECT_GT(farWidth, nearWidth * 1.5f);
}

// What the slice covers lands inside the map: on its face and within the
// depth it keeps (0 to 1), nearer the light smaller.
TEST_F(ShadowFixture, TheSliceLandsInsideTheMapsFaceAndDepth) {
  // The view along the light, across it and towards it.
  for (const TEVector3 light : {TEVector3{0.0f, -0.6f, 0.8f}, TEVector3{0.8f, -0.6f, 0.0f}, TEVector3{0.0f, -0.6f, -0.8f}}) {
  SCOPED_TRACE(light.z);
  TREShadowSettings settings = Settings(3, 1.0f);
  settings.lightDirection[0] = light.x, settings.lightDirection[1] = light.y, settings.lightDirection[2] = light.z;
  // The two maps get different blends, 0 and 4, so each light direction is tried with both.
  settings.nearBlend = 0.0f; settings.farBlend = 4.0f;
  maps.SetShadowSettings(settings, &renderer);
  maps.FitShadowMaps(camera);
  for (const TREShadowMapRecord* record : {&maps.nearMap, &maps.farMap}) {
    TREShadowPoints points;
    SliceFrustumPoints(camera, record->sliceNear, record->sliceFar, record->extensionFactor, &points);
    ASSERT_GT(points.count, 0);
    for (int32_t i = 0; i < points.count; ++i) {
      const TEVector3& p = points.points[i];
      TEVector4 clip;
      TransformVector4(record->shadowLight.Get(), {p.x, p.y, p.z, 1.0f}, &clip);
      // Checked before the divisions, because with w at 0 or below the quotients would say nothing
      // about the face.
      ASSERT_GT(clip.w, 0.0f);
      EXPECT_LE(std::fabs(clip.x / clip.w), 1.001f) << i;
      EXPECT_LE(std::fabs(clip.y / clip.w), 1.001f) << i;
      EXPECT_GT(clip.z / clip.w, 0.0f) << i;
      EXPECT_LT(clip.z / clip.w, 1.0f) << i;
    }
    // Two points on one light ray: the one nearer the light has the
    // smaller depth.
    const TEVector3 light = record->lightDirection;
    // The light direction points away from the light, so subtracting it moves towards the light.
    const TEVector3 at = points.points[0];
    TEVector4 nearer, farther;
    TransformVector4(record->depthLight.Get(), {at.x - light.x, at.y - light.y, at.z - light.z, 1.0f}, &nearer);
    TransformVector4(record->depthLight.Get(), {at.x + light.x, at.y + light.y, at.z + light.z, 1.0f}, &farther);
    EXPECT_LT(nearer.z, farther.z);
  }
  }
}

TEST_F(ShadowFixture, MatricesAndConstants) {
  TREShadowSettings settings = Settings(3, 0.5f);
  settings.colour = 0x00FF0000;  // red full, green and blue none
  maps.SetShadowSettings(settings, &renderer);
  maps.FitShadowMaps(camera);
  maps.ComputeShadowMatrices(camera);
  // The light's y is -0.6, so the constant holds the negated direction.
  EXPECT_FLOAT_EQ(maps.constants[0].y, 0.6f);
  EXPECT_FLOAT_EQ(maps.constants[13].x, 1.0f / 256.0f);
  // The expected values fit strength times one minus the channel: 0.5 * (1 - 0) = 0.5 for blue and
  // 0.5 * (1 - 1) = 0 for red.
  EXPECT_FLOAT_EQ(maps.constants[17].x, 0.5f);  // blue 0
  EXPECT_FLOAT_EQ(maps.constants[17].z, 0.0f);  // red 255
  EXPECT_FLOAT_EQ(maps.constants[18].w, 0.0025f);
  EXPECT_GT(maps.farShadowDepth, 0.0f);
  EXPECT_LT(maps.farShadowDepth, 1.0f);
  maps.SetShadowDevice(&device);
  // Drops whatever setting the device recorded, so the two uploads counted below belong to the two
  // calls.
  device.Clear();
  EXPECT_EQ(maps.UploadShadowConstants(), 0);
  EXPECT_EQ(maps.UploadShadowLightVector(), 0);
  ASSERT_EQ(device.uploads.size(), 2u);
  EXPECT_EQ(device.uploads[0].registers.size(), 20u);
  EXPECT_EQ(device.uploads[1].first, 29);
}

}  // namespace
