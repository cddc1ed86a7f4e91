// Particle vertices in both layouts, pies, numbers and the batch draw on a
// recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/Storage/EDataBuffer.h"
#include "render/Device/REShaderProgram.h"
#include "render/Effects/tests/EffectDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"
#include "testsupport/DebugCapture.h"

namespace {

// The map bytes have to be pending before Initialize, which loads the frame table from them. The
// system has room for 4 pies and 64 particles, so the first back slot is 63.
struct ParticleDraw : ::testing::Test {
  ParticleDraw() {
    RegisterEngineShaderNames();
    RegisterRendererShaderNames();
    // One hundred frames make 0 to 99 valid, which covers the digit frames and the pie face used
    // below.
    const std::vector<uint8_t> bytes = ParticleMapBytes(100, 100);
    TEDataBuffer& data = PendingParticleMapData();
    data.Allocate(static_cast<int32_t>(bytes.size()));
    std::memcpy(data.GetData(), bytes.data(), bytes.size());
    EXPECT_EQ(system.Initialize(&device, 4, 64, nullptr), 0);
  }
  TREParticleSubset& pool() { return system.pool; }
  // Fills the vertices without a scale; the screen layout test makes the call itself where it
  // needs one.
  HRESULT Prepare() { return pool().PrepareParticleVertices(&camera, nullptr, system.FrameTable().GetFrames()); }
  const TREEffectVertex* Vertices() const {
    return reinterpret_cast<const TREEffectVertex*>(
        system.pool.vertexBuffer.As<TMemoryVertexBuffer>()->bytes.data());
  }
  const TREEffectVertex* PieVertices() const {
    return reinterpret_cast<const TREEffectVertex*>(
        system.pool.pieVertexBuffer.As<TMemoryVertexBuffer>()->bytes.data());
  }
  // The smallest pie: a frame of -1 leaves a layer out, so only the main particle and the wiped
  // face remain. The centre stays at the origin, which the wipe test relies on.
  TREPieDescription Pie(float fraction) const {
    TREPieDescription d = {};
    d.mainFrame = 3;
    d.backFrame = d.innerFrame = d.glowFrame = -1;
    d.halfWidth = d.halfHeight = 1.0f;
    // The colour bytes all differ, so an exchange of red and blue shows up: 0x80112233 becomes
    // 0x80332211.
    d.pieColour = 0x80112233;
    d.mainColour = 0x40AABBCC;
    d.fraction = fraction;
    d.iconFrame = -1;
    d.number = -1;
    return d;
  }

  TEffectDevice device;
  TRECamera camera;  // side (1, 0, 0), up (0, 1, 0), looking down -z
  TREParticles system;
};

void ExpectAt(const TREEffectVertex& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(ParticleDraw, WorldLayoutSpansTheQuadFromTheCameraAxes) {
  const float half[2] = {0.5f, 0.25f};
  pool().AddBillboardParticle({1, 2, 3}, 0, 7, half, 0.0f, 0x11223344);
  // A tiny angle must give the same corners as no angle at all, so the two paths can't drift
  // apart.
  pool().AddBillboardParticle({1, 2, 3}, 0, 7, half, 1e-7f, 0x11223344);
  pool().AddBillboardParticle({0, 0, 0}, 0, 7, half, 1.5707964f, 0);  // a quarter turn
  // End 1 fills from the back, so this first back particle lands in slot 63 and its vertices start
  // at 4 x 63.
  pool().AddOrientedParticle({0, 0, 0}, 1, 7, {0, 0, 2}, {0, 3, 0}, 0);
  ASSERT_EQ(Prepare(), 0);
  const TREEffectVertex* v = Vertices();

  // The corners run (-,-), (-,+), (+,-), (+,+) along side and up. For corner 0, x is 1 - 0.5 and y
  // is 2 - 0.25.
  ExpectAt(v[0], 0.5f, 1.75f, 3.0f);
  ExpectAt(v[1], 0.5f, 2.25f, 3.0f);
  ExpectAt(v[2], 1.5f, 1.75f, 3.0f);
  ExpectAt(v[3], 1.5f, 2.25f, 3.0f);
  EXPECT_EQ(v[0].colour, 0x11443322u) << "red and blue exchanged";
  // Frame 7's rectangle: (7, 7.5) to (7.25, 7.75).
  EXPECT_FLOAT_EQ(v[0].u, 7.0f);
  EXPECT_FLOAT_EQ(v[1].v, 7.75f);
  EXPECT_FLOAT_EQ(v[2].u, 7.25f);
  EXPECT_FLOAT_EQ(v[2].v, 7.5f);
  for (int k = 0; k < 4; ++k) ExpectAt(v[4 + k], v[k].x, v[k].y, v[k].z);  // 1e-7 agrees with 0
  // A quarter turn: R = -up x half width, U = side x half height.
  ExpectAt(v[8 + 3], 0.25f, -0.5f, 0.0f);
  // Oriented, from the back end: its own axes.
  const TREEffectVertex* o = v + 4 * 63;
  // Corner 0 is the centre less both axes, and corner 3 the centre plus both; the camera's axes
  // play no part.
  ExpectAt(o[0], 0.0f, -3.0f, -2.0f);
  ExpectAt(o[3], 0.0f, 3.0f, 2.0f);
  EXPECT_EQ(pool().particleVerticesCurrent, 1);
}

TEST_F(ParticleDraw, ScreenLayoutMapsUnitsToTheDeviceRange) {
  // An orthographic camera selects the screen layout, where 0..1 maps to -1..1 as 2x - 1. The quad
  // spans 0 to 1 and so fills the whole range, while z is passed through.
  camera.SetOrthographic();
  const float half[2] = {0.5f, 0.5f};
  pool().AddBillboardParticle({0.5f, 0.5f, 0.25f}, 0, 1, half, 2.0f, 0);  // the angle is ignored
  const float scale[3] = {0.5f, 1.0f, 2.0f};
  ASSERT_EQ(pool().PrepareParticleVertices(&camera, nullptr, system.FrameTable().GetFrames()), 0);
  ExpectAt(Vertices()[0], -1.0f, -1.0f, 0.25f);
  ExpectAt(Vertices()[3], 1.0f, 1.0f, 0.25f);
  ASSERT_EQ(pool().PrepareParticleVertices(&camera, scale, system.FrameTable().GetFrames()), 0);
  // The scale is applied before the mapping: x is 1 x 0.5 = 0.5, which maps to 0, and z is 0.25 x
  // 2 = 0.5.
  ExpectAt(Vertices()[3], 0.0f, 1.0f, 0.5f);
}

TEST_F(ParticleDraw, AFrameOutsideTheTableIsDrawnEmptyAndLoggedOnceAFrame) {
  const float half[2] = {1.0f, 1.0f};
  // Frame 100 is the first one past the table, 4000 is far past it, and 99 is the last valid one.
  pool().AddBillboardParticle({5, 5, 5}, 0, 100, half, 0.0f, 0xFFFFFFFF);
  pool().AddBillboardParticle({5, 5, 5}, 0, 4000, half, 0.0f, 0xFFFFFFFF);
  pool().AddBillboardParticle({5, 5, 5}, 0, 99, half, 0.0f, 0xFFFFFFFF);
  testsupport::DebugCapture capture;
  ASSERT_EQ(Prepare(), 0);
  // Preparing a second time in the same frame must not log again, and the two bad particles share
  // one message.
  ASSERT_EQ(Prepare(), 0);
  int logged = 0;
  for (const std::string& m : capture.Messages()) logged += m.find("outside the particle map") != std::string::npos;
  EXPECT_EQ(logged, 1);
  // The bad particles keep their slots with all four corners at the origin, so later particles
  // still sit at slot x 4: the valid one starts at vertex 8.
  for (int k = 0; k < 8; ++k) ExpectAt(Vertices()[k], 0.0f, 0.0f, 0.0f);
  ExpectAt(Vertices()[8], 4.0f, 4.0f, 5.0f);
  // Emptying the pool starts a new frame and allows the message once more. The capture still holds
  // the first one, hence the total of 2.
  pool().Empty();
  pool().AddBillboardParticle({5, 5, 5}, 0, 100, half, 0.0f, 0xFFFFFFFF);
  ASSERT_EQ(Prepare(), 0);
  logged = 0;
  for (const std::string& m : capture.Messages()) logged += m.find("outside the particle map") != std::string::npos;
  EXPECT_EQ(logged, 2) << "once again in the next frame";
}

TEST_F(ParticleDraw, APieFaceIsWipedByItsFraction) {
  // Frame 81 is the face; the table here has 100 frames.
  struct Case {
    float fraction;
    int triangles;
  };
  // Each quarter of the fraction is one triangle and a started quarter counts: 0.375 x 4 = 1.5, so
  // two triangles, the second one partial.
  for (const Case c : {Case{0.0f, 0}, Case{0.25f, 1}, Case{0.375f, 2}, Case{1.0f, 4}}) {
    // Without this each pie would go to the next place in the list, and the checks on the first 12
    // pie vertices would read the wrong one.
    pool().Empty();
    ASSERT_EQ(pool().AddPie(Pie(c.fraction)), 0);
    ASSERT_EQ(Prepare(), 0);
    const TREEffectVertex* v = PieVertices();
    for (int t = 0; t < 4; ++t) {
      bool degenerate = true;
      // An unused triangle has all its corners on the pie's centre. A drawn one has two corners on
      // the edge of the square, so it can't pass for unused.
      for (int k = 0; k < 3; ++k) degenerate = degenerate && v[3 * t + k].x == 0.0f && v[3 * t + k].y == 0.0f;
      EXPECT_EQ(degenerate, t >= c.triangles) << c.fraction << " triangle " << t;
    }
    if (c.triangles >= 1) {
      // Centre, A = (1, -1), then B = (1, 1) reached at a quarter.
      ExpectAt(v[0], 0.0f, 0.0f, 0.0f);
      ExpectAt(v[1], 1.0f, -1.0f, 0.0f);
      if (c.fraction >= 0.25f) ExpectAt(v[2], 1.0f, 1.0f, 0.0f);
      EXPECT_EQ(v[0].colour, 0x80332211u);
      // The centre takes the middle of frame 81's rectangle, whose u runs from 81 to 81.25.
      EXPECT_FLOAT_EQ(v[0].u, (81.0f + 81.25f) / 2.0f);
    }
    if (c.fraction == 0.375f) {
      // Vertex 5 is the moving corner of the second triangle. Half of the second quarter is used,
      // so it lies midway between (1, 1) and (-1, 1).
      ExpectAt(v[5], 0.0f, 1.0f, 0.0f);  // halfway from B to C
      EXPECT_FLOAT_EQ(v[5].u, 81.125f);
    }
  }
}

TEST_F(ParticleDraw, APieAddsItsLayersInOneBatch) {
  // All the optional layers are switched on. The records come in the order back, glow, inner,
  // main, icon, which makes five front particles beside the one pie.
  TREPieDescription d = Pie(0.5f);
  d.layers = 1;
  d.backFrame = 10;
  d.backScale = 2.0f;
  d.glowFrame = 11;
  d.glowScale = 3.0f;
  d.innerFrame = 12;
  d.innerColour = 0x01020304;
  d.layerDrop = 0.5f;
  d.centre[1] = 5.0f;
  d.iconFrame = 13;
  ASSERT_EQ(pool().AddPie(d), 0);
  ASSERT_EQ(pool().batchCount, 1);
  EXPECT_EQ(pool().batches[0].frontCount, 5);
  EXPECT_EQ(pool().batches[0].pieCount, 1);
  const TREParticleRecord* p = pool().particles;
  EXPECT_EQ(p[0].frame, 10);
  // Half width 1 times the back scale of 2.
  EXPECT_FLOAT_EQ(p[0].shape[0], 2.0f);
  EXPECT_EQ(p[1].frame, 11);
  // 5 - 2 x 1 x 0.5 = 4, using the unscaled half height.
  EXPECT_FLOAT_EQ(p[1].position[1], 4.0f) << "lowered by 2 x half height x drop";
  EXPECT_EQ(p[2].colour, 0x01020304u);
  EXPECT_EQ(p[3].frame, 3);
  EXPECT_EQ(p[4].frame, 13);
  EXPECT_EQ(p[4].colour, 0x40FFFFFFu) << "white with the main alpha";
  EXPECT_EQ(pool().pies[0].mainFrame, 81);
  EXPECT_EQ(pool().pies[0].pieColour, 0x80332211u);
  // Adding a pie marks the pie vertices as out of date, so the next prepare writes them.
  EXPECT_EQ(pool().pieVerticesCurrent, 0);

  // Full pie list: no particles, no kept batch.
  for (int i = 0; i < 3; ++i) pool().AddPie(Pie(1.0f));
  const int32_t used = pool().usedCount, batches = pool().batchCount;
  // The refusal has to come before any layer is added, or the pool would keep particles for a pie
  // that has no face.
  pool().AddPie(d);
  EXPECT_EQ(pool().usedCount, used);
  EXPECT_EQ(pool().batchCount, batches);
}

TEST_F(ParticleDraw, NumbersAreDigitParticlesScaledByTheirLength) {
  const float half[2] = {10.0f, 20.0f};
  struct Case {
    int32_t number;
    float scale;
    std::vector<int> frames;
  };
  // A digit's frame is 56 plus the digit, so 7 is frame 63 and 42 is frames 60 and 58, highest
  // digit first. Longer numbers get smaller digits: 0.57 for one, 0.43 for two, 0.25 for four or
  // six.
  const Case cases[] = {{7, 0.57f, {63}},
                        {42, 0.43f, {60, 58}},
                        {1234, 0.25f, {57, 58, 59, 60}},
                        {123456, 0.25f, {57, 58, 59, 60, 61, 62}}};
  for (const Case& c : cases) {
    pool().Empty();
    ASSERT_EQ(pool().AddParticleNumber(c.number, 0xFFFFFFFF, half, {0, 0, 0}, {1, 0, 0}), 0);
    ASSERT_EQ(pool().usedCount, static_cast<int32_t>(c.frames.size())) << c.number;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(pool().particles[i].frame, c.frames[i]) << c.number;
      EXPECT_FLOAT_EQ(pool().particles[i].shape[0], 10.0f * c.scale) << c.number;
      EXPECT_FLOAT_EQ(pool().particles[i].shape[1], 20.0f * c.scale) << c.number;
    }
  }
  // The single 7: total width 25 + 2.85, pen at -13.925.
  pool().Empty();
  pool().AddParticleNumber(7, 0, half, {0, 0, 0}, {1, 0, 0});
  // The pen starts at minus half the total width of 27.85. Adding 32 x 0.57 = 18.24 gives 4.315,
  // and 4.315 / 32 x 10 is about 1.348.
  EXPECT_NEAR(pool().particles[0].position[0], 10.0f * (-13.925f + 32.0f * 0.57f) / 32.0f, 1e-4f);
}

TEST_F(ParticleDraw, ABatchDrawsItsRangesThenItsPiesAndRestoresTheStates) {
  pool().BeginParticleBatch({0, 0, 0});
  const float half[2] = {1.0f, 1.0f};
  for (int i = 0; i < 2; ++i) pool().AddBillboardParticle({0, 0, 0}, 0, 1, half, 0.0f, 0);
  // Three back particles take slots 63, 62 and 61. Their range is drawn upwards from slot 61:
  // vertices 244 to 256, first index 61 x 6 = 366, 6 triangles.
  for (int i = 0; i < 3; ++i) pool().AddBillboardParticle({0, 0, 0}, 1, 1, half, 0.0f, 0);
  pool().EndParticleBatch();
  pool().AddPie(Pie(1.0f));  // batch 1: the pie's main particle and its face
  ASSERT_EQ(Prepare(), 0);
  ASSERT_EQ(pool().drawableBatchCount, 2);

  device.SetDepthWriteEnable(1);
  device.trace.clear();
  ASSERT_EQ(pool().DrawParticleBatch(0, nullptr, false), 0);
  // The front range is drawn first with blend 1, then the back range with blend 6 and the additive
  // shader. Only the back range sets c5.
  const std::vector<std::string> expected = {
      "depthwrite 0",          "cull 0",     "fog 0",         "no texture",
      "blend 1",               "pixel ParticleT",              "indexed 0 0 8 0 4",
      "blend 6",               "pixel ParticleTAdditive",      "c5 0 0 0 1",
      "indexed 0 244 256 366 6", "depthwrite 1", "blend 0",   "cull 2",
      "fog 1"};
  EXPECT_EQ(device.trace, expected);

  device.trace.clear();
  // The pie's main particle is in front slot 2: vertices 8 to 12, first index 12, 2 triangles. The
  // full face is a plain list of 4 triangles.
  ASSERT_EQ(pool().DrawParticleBatch(1, nullptr, true), 0);
  EXPECT_EQ(device.Entries("pixel ParticleI"), 2);
  EXPECT_EQ(device.Entries("c5"), 0) << "the empty back range sets no register";
  EXPECT_GT(device.At("draw 0 0 4"), device.At("indexed 0 8 12 12 2"));
  // At returns -1 for a missing entry, which would satisfy the order check above, so both draws
  // are also checked for presence.
  EXPECT_GE(device.At("indexed 0 8 12 12 2"), 0);
  EXPECT_GE(device.At("draw 0 0 4"), 0);

  device.trace.clear();
  EXPECT_EQ(pool().DrawParticleBatch(2, nullptr, false), 0);
  EXPECT_TRUE(device.trace.empty()) << "not drawable";

  // A failed draw ends the batch with its code; the states are restored.
  device.drawResult = -9;
  device.trace.clear();
  EXPECT_EQ(pool().DrawParticleBatch(0, nullptr, false), -9);
  // The first failure stops the batch: the front draw was tried, the back draw never is.
  EXPECT_EQ(device.Entries("indexed"), 1);
  EXPECT_EQ(device.trace.back(), "fog 1");
}

}  // namespace
