// Heat-distortion particles and the small render maths helpers.
#include <gtest/gtest.h>

#include "render/Frame/REDistortion.h"
#include "render/Frame/RERenderer.h"
#include "render/Frame/tests/FrameDevice.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"

namespace {

// Clip x, y, z, w, screen u, v, corner u, v.
struct TVertex {
  // Mirrors one vertex as the pass writes it into the buffer, so the tests can read the results by
  // name.
  float clip[4];
  float screen[2];
  float corner[2];
};
// Eight floats of 4 bytes. Vertices() lays this struct over raw buffer bytes, so another size
// would shift every vertex after the first.
static_assert(sizeof(TVertex) == 32);

// Wires the renderer by hand, without Initialize: just the device, the camera, the scene and the
// distortion objects are set. The destructor has to undo the same pieces itself.
struct DistortionFixture : ::testing::Test {
  DistortionFixture() {
    auto* camera = new TRECamera;
    camera->SetPosition({0.0f, 0.0f, 0.0f});
    // Looking down -z: view space is world space.
    camera->SetDirection({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
    camera->UpdateProjection();
    scene.camera = camera;
    camera->Release();
    renderer.device = &device;
    renderer.camera = scene.GetCamera();
    renderer.scene = &scene;
    // An EXPECT, because a gtest ASSERT returns from its function and cannot be used in a
    // constructor.
    EXPECT_EQ(CreateDistortionDeviceObjects(&renderer.distortion, &device), 0);
    // Drops the calls that creating the objects logged, so a test can check for an empty call
    // list.
    device.Clear();
  }
  ~DistortionFixture() override {
    ReleaseDistortionDeviceObjects(&renderer.distortion);
    renderer.device = nullptr;
  }
  void Add(float x, float y, float z, float sx, float sy) {
    const float position[3] = {x, y, z}, size[2] = {sx, sy};
    AddDistortionParticle(position, &renderer.distortion, size);
  }
  // Points into the vertex buffer's memory, so it shows what the latest pass copied there. Six
  // vertices belong to each particle.
  const TVertex* Vertices() const {
    return reinterpret_cast<const TVertex*>(renderer.distortion.vertexBuffer.As<TMemoryVertexBuffer>()->bytes.data());
  }

  TFrameDevice device;
  TREScene scene;
  TRERenderer renderer;
};

// With the bit off the pass answers 0, touches nothing on the device and leaves the particle
// queued. With the bit on, the records are consumed.
TEST_F(DistortionFixture, NothingHappensWithoutTheEffectBit) {
  renderer.effectFlags[1] &= static_cast<uint8_t>(~TRERenderer::kHeatDistortion);
  Add(0, 0, 10, 1, 1);
  EXPECT_EQ(RenderDistortionPass(&renderer), 0);
  EXPECT_TRUE(device.calls.empty());
  EXPECT_EQ(renderer.distortion.GetCount(), 1);

  // With the bit but no particles: the record is applied, nothing copied.
  renderer.effectFlags[1] |= TRERenderer::kHeatDistortion;
  // Removes the particle that the first half left in the list.
  renderer.distortion.Clear();
  EXPECT_EQ(RenderDistortionPass(&renderer), 0);
  EXPECT_FALSE(device.calls.empty());
  EXPECT_EQ(device.Find("CopyCurrentTargetToTexture"), -1);
  EXPECT_EQ(device.Count("DrawPrimitives"), 0);
}

TEST_F(DistortionFixture, ParticlesAreDrawnInDepthOrderWithTheirCorners) {
  renderer.effectFlags[1] |= TRERenderer::kHeatDistortion;
  // Filed in reverse on purpose: the pass must sort, since the list keeps 20 before 5. Both points
  // lie behind the camera, which looks down -z, and are drawn all the same.
  Add(0, 0, 20, 1, 1);
  Add(0, 0, 5, 1, 1);
  EXPECT_EQ(RenderDistortionPass(&renderer), 0);
  EXPECT_GE(device.Find("CopyCurrentTargetToTexture"), 0);
  ASSERT_EQ(device.draws.size(), 1u);
  // Two triangles for each of the two particles.
  EXPECT_EQ(device.draws[0].primitives, 4);
  EXPECT_EQ(renderer.distortion.GetCount(), 0) << "the pass consumes the records";
  // The projection's w is the negated view depth.
  EXPECT_FLOAT_EQ(Vertices()[0].clip[3], -5.0f) << "depth 5 first";
  // Vertex 6 starts the second particle. The order is by rising view z, here 5 and then 20; for
  // points in front of the camera that same order means farthest first.
  EXPECT_FLOAT_EQ(Vertices()[6].clip[3], -20.0f);

  device.Clear();
  Add(0, 0, -10, 1, 2);  // in front, on the view axis
  EXPECT_EQ(RenderDistortionPass(&renderer), 0);
  const TVertex* v = Vertices();
  // Vertices A, B, D, C, A, D: A carries (0, 0) and sits upper left, D
  // carries (1, 1) and sits lower right.
  EXPECT_EQ(v[0].corner[0], 0.0f);
  EXPECT_EQ(v[0].corner[1], 0.0f);
  EXPECT_EQ(v[2].corner[0], 1.0f);
  EXPECT_EQ(v[2].corner[1], 1.0f);
  // A particle on the view axis is centred on screen position 0.5, and v grows downwards, so the
  // upper left corner is below 0.5 in both coordinates.
  EXPECT_LT(v[0].screen[0], 0.5f);
  EXPECT_LT(v[0].screen[1], 0.5f);
  EXPECT_GT(v[2].screen[0], 0.5f);
  EXPECT_GT(v[2].screen[1], 0.5f);
}

TEST_F(DistortionFixture, PastTheBufferTheNearestAreDrawn) {
  renderer.effectFlags[1] |= TRERenderer::kHeatDistortion;
  const int32_t max = TREDistortionParticles::kMaxParticles;
  // The bound is inclusive, so this files max + 1 particles at depths 1 to max + 1, one more than
  // the buffer takes.
  for (int32_t i = 0; i <= max; ++i) Add(0, 0, -1.0f - static_cast<float>(i), 1, 1);
  EXPECT_EQ(RenderDistortionPass(&renderer), 0);
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].primitives, 2 * max);
  // The farthest (at depth max + 1) is left out; the nearest is drawn last.
  EXPECT_FLOAT_EQ(Vertices()[0].clip[3], static_cast<float>(max));
  // The first vertex of the last quad.
  EXPECT_FLOAT_EQ(Vertices()[6 * (max - 1)].clip[3], 1.0f);
}

TEST_F(DistortionFixture, PhasesGrowByTheirSpeeds) {
  // The phases live outside the fixture and can carry values from earlier uploads, so the test
  // writes all four before it measures.
  float* phases = DistortionPhases();
  const float start[4] = {0.5f, 0.25f, 0.5f, 0.85f};
  for (int32_t i = 0; i < 4; ++i) phases[i] = start[i];
  // A step of 0 uploads the phases without moving them. Had they moved here, the sums after the
  // second call would be off.
  ASSERT_EQ(UploadDistortionConstants(renderer.distortion.settings, &device, 0.0f), 0);
  ASSERT_EQ(device.uploads.size(), 4u);
  EXPECT_EQ(device.uploads[0].first, 10);
  EXPECT_FLOAT_EQ(device.uploads[0].registers[0].w, 0.85f);
  EXPECT_FLOAT_EQ(device.uploads[3].registers[0].x, 1.0f / (1.0f - 0.64f));
  ASSERT_EQ(UploadDistortionConstants(renderer.distortion.settings, &device, 1.0f), 0);
  // Each start value plus one unit of its speed: 0.5 + 0.2, 0.25 + 0.4, 0.5 + 0.3 and 0.85 + 0.5.
  // The last one passes 1 and is not wrapped.
  const float expected[4] = {0.7f, 0.65f, 0.8f, 1.35f};
  for (int32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(phases[i], expected[i]) << i;
}

TEST(RenderMaths, RemaindersAndAlignedMatrices) {
  // The remainder keeps the dividend's sign: -5 is -1 times 3 with -2 left over, where a floored
  // remainder would give 1.
  EXPECT_FLOAT_EQ(FloatMod(-5.0f, 3.0f), -2.0f);
  EXPECT_FLOAT_EQ(FloatMod(5.5f, 2.0f), 1.5f);

  TREAlignedMatrix holder;
  SetScaleMatrix(&holder, 2, 3, 4);
  TEMatrix4x4 move;
  MatrixIdentity(&move);
  move.m[3][0] = 10;
  // The added matrix acts after the one in the holder: x goes 1 to 2 by the scale and to 12 by the
  // move. In the other order it would be (1 + 10) * 2 = 22.
  AlignedMatrixMultiply(&holder, move);
  TEVector3 p = {1, 1, 1};
  TransformPointByMatrix(holder.Get(), &p);
  EXPECT_FLOAT_EQ(p.x, 12.0f);
  EXPECT_FLOAT_EQ(p.y, 3.0f);
  EXPECT_FLOAT_EQ(p.z, 4.0f);
}

}  // namespace
