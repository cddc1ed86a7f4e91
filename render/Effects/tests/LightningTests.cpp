// Lightning and sword-trail buffers: additions, batch limits, vertices,
// drawing and a frame of the renderer.
#include <gtest/gtest.h>

#include "render/Device/REShaderProgram.h"
#include "render/Effects/tests/EffectDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"

namespace {

// The device is declared before the two buffers, so it is destroyed after them.
struct StripFixture : ::testing::Test {
  StripFixture() {
    RegisterEngineShaderNames();
    RegisterRendererShaderNames();
    EXPECT_EQ(lightning.Initialize(&device), 0);
    EXPECT_EQ(trails.Initialize(&device), 0);
  }
  // A vertical segment 10 units tall at the given x. The first offset is 1 along x and the second
  // 2 along z, which puts the two quads at right angles: for x = 5 the first spans x 4 to 6 and
  // the second z -2 to 2.
  static TRELightningSegment Segment(float x) {
    TRELightningSegment s = {};
    s.start[0] = x;
    s.end[0] = x;
    s.end[1] = 10.0f;
    s.firstOffsetStart[0] = s.firstOffsetEnd[0] = 1.0f;
    s.secondOffsetStart[2] = s.secondOffsetEnd[2] = 2.0f;
    s.u0 = 0.0f;
    s.u1 = 1.0f;
    s.vStart = 0.25f;
    s.vEnd = 0.75f;
    s.startColour = 0xFF0000FF;
    s.endColour = 0x00FF0000;
    return s;
  }
  // One whole batch, opened and closed here. Sample i sits at x = i with its two points at y 0 and
  // y 1, so the y of a vertex tells which of the two points it came from.
  void Trail(int samples, float z = 0.0f) {
    TRESwordTrailSubset& b = trails.buffer;
    b.BeginEffectBatch({0, 0, z});
    const float white[4] = {1, 1, 1, 1};
    for (int i = 0; i < samples; ++i)
      b.AddSwordTrailSample({static_cast<float>(i), 0, z}, white, white, 0, 0, 1, 1, {static_cast<float>(i), 1, z});
    b.EndSwordTrailBatch();
  }
  // Reads the memory buffer's bytes directly, so it needs a successful Initialize and shows
  // vertices only after a fill.
  const TREEffectVertex* Vertices(TREEffectSubset& b) {
    return reinterpret_cast<const TREEffectVertex*>(b.vertexBuffer.As<TMemoryVertexBuffer>()->bytes.data());
  }

  TEffectDevice device;
  TRELightning lightning;
  TRESwordTrails trails;
};

TEST(EffectColour, PacksFloatsInVertexOrder) {
  struct Case {
    float rgba[4];
    uint32_t packed;
  };
  // Channels are clamped to 0..1, scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 0x7F,
  // 0.999 gives 254.7 and so 0xFE, while 2 and -1 end at 0xFF and 0. The result holds alpha, red,
  // green, blue from the top byte down.
  const Case cases[] = {{{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},
                        {{0.0f, 0.0f, 1.0f, 0.5f}, 0x7F0000FFu},
                        {{2.0f, -1.0f, 0.999f, 0.0f}, 0x00FF00FEu}};
  for (const Case& c : cases) EXPECT_EQ(PackEffectColour(c.rgba), c.packed);
}

TEST_F(StripFixture, SetUpMakesTheBuffersTheirSizes) {
  EXPECT_EQ(lightning.buffer.capacity, 2048);
  // Eight vertices a segment, four for each of its two quads; at six indices a quad that makes
  // 2048 x 12 = 24576 indices.
  EXPECT_EQ(lightning.buffer.vertexBuffer.As<TMemoryVertexBuffer>()->vertexCount, 8 * 2048);
  auto* indices = lightning.buffer.indexBuffer.As<TMemoryIndexBuffer>();
  ASSERT_NE(indices, nullptr);
  EXPECT_EQ(indices->count, 24576);
  const auto* i16 = reinterpret_cast<const uint16_t*>(indices->bytes.data());
  // The last of the 4096 quads starts at vertex 4095 x 4 = 16380, and its two triangles use
  // corners 0 1 3 and 0 3 2.
  const uint16_t last[6] = {16380, 16381, 16383, 16380, 16383, 16382};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(i16[24570 + k], last[k]);
  EXPECT_EQ(trails.buffer.capacity, 1000);
  EXPECT_EQ(trails.buffer.vertexBuffer.As<TMemoryVertexBuffer>()->vertexCount, 2000);

  TRELightning none;
  EXPECT_LT(none.Initialize(nullptr), 0);
  // The add reports 0 even though nothing is stored, so only usedCount shows that the segment was
  // dropped.
  EXPECT_EQ(none.buffer.AddLightningSegment(Segment(0)), 0);
  EXPECT_EQ(none.buffer.usedCount, 0) << "no device, nothing added";
}

TEST_F(StripFixture, AFullLightningBufferDropsTheNextSegment) {
  TRELightningSubset& b = lightning.buffer;
  for (int i = 0; i < 2048; ++i) b.AddLightningSegment(Segment(static_cast<float>(i)));
  EXPECT_EQ(b.usedCount, 2048);
  // The x of -1 occurs nowhere else, so the check of the last slot below would catch an overwrite.
  b.AddLightningSegment(Segment(-1.0f));
  EXPECT_EQ(b.usedCount, 2048);
  EXPECT_EQ(b.secondCount, 2048);
  EXPECT_FLOAT_EQ(b.segments[2047].start[0], 2047.0f);
}

TEST_F(StripFixture, LightningWritesTwoCrossedQuadsAndDrawsOnlyTheFirstBatch) {
  TRELightningSubset& b = lightning.buffer;
  b.BeginEffectBatch({0, 0, 0});
  b.AddLightningSegment(Segment(0.0f));
  b.AddLightningSegment(Segment(5.0f));
  b.EndLightningBatch();
  b.BeginEffectBatch({0, 0, 0});  // a second bolt in the same frame
  b.AddLightningSegment(Segment(9.0f));
  // Left open: the fill closes it.
  ASSERT_EQ(lightning.FillLightningVertices(), 0);
  // Only one lightning batch is kept for a frame. The second bolt's segment still takes a slot and
  // gets vertices, but no batch refers to it.
  EXPECT_EQ(b.batchCount, 1);
  EXPECT_EQ(b.drawableBatchCount, 1);
  EXPECT_EQ(b.batches[0].secondCount, 2);
  EXPECT_EQ(b.batches[0].secondStart, 0);

  const TREEffectVertex* v = Vertices(b) + 8;  // the second segment
  EXPECT_FLOAT_EQ(v[0].x, 4.0f);  // start - first offset
  EXPECT_FLOAT_EQ(v[1].x, 6.0f);
  EXPECT_FLOAT_EQ(v[3].y, 10.0f);
  EXPECT_FLOAT_EQ(v[4].z, -2.0f);  // the second quad
  // Unlike the particle colours, which have red and blue exchanged, the segment colours go into
  // the vertices unchanged: vertex 0 takes the start colour and vertex 2 the end colour.
  EXPECT_EQ(v[0].colour, 0xFF0000FFu) << "written as stored";
  EXPECT_EQ(v[2].colour, 0x00FF0000u);
  EXPECT_FLOAT_EQ(v[1].u, 1.0f);
  EXPECT_FLOAT_EQ(v[1].v, 0.25f);
  EXPECT_FLOAT_EQ(v[2].v, 0.75f);
  // Segment 2 starts at vertex 16, and its first corner is at 9 - 1 = 8.
  EXPECT_FLOAT_EQ(Vertices(b)[16].x, 8.0f) << "the unkept batch is still written";

  // Depth writes are switched on first so that the closing "depthwrite 1" has a known state to
  // return to; clearing the trace then drops this call and those of the set-up.
  device.SetDepthWriteEnable(1);
  device.trace.clear();
  ASSERT_EQ(b.DrawBatch(0, nullptr), 0);
  // The draw covers two segments: 16 vertices, starting at index 0, with 2 x 4 = 8 triangles. The
  // entries after it put the states back.
  const std::vector<std::string> expected = {"pixel Lightning", "depthwrite 0", "cull 0", "fog 0", "blend 1",
                                             "blend 6", "indexed 0 0 16 0 8", "depthwrite 1", "blend 0",
                                             "cull 2", "fog 1"};
  EXPECT_EQ(device.trace, expected);
  device.trace.clear();
  // An index past the drawable batches is not an error: it returns 0 and touches no state.
  EXPECT_EQ(b.DrawBatch(1, nullptr), 0);
  EXPECT_TRUE(device.trace.empty());
}

TEST_F(StripFixture, ATrailDrawsAStripFromItsSecondSample) {
  // The three trails take samples 0, 1 to 2 and 3 to 5. With two vertices a sample, their strips
  // start at vertices 0, 2 and 6.
  Trail(1);
  Trail(2);
  Trail(3);
  ASSERT_EQ(trails.FillSwordTrailVertices(), 0);
  ASSERT_EQ(trails.buffer.drawableBatchCount, 3);
  const TREEffectVertex* v = Vertices(trails.buffer);
  EXPECT_FLOAT_EQ(v[3].y, 1.0f);  // sample 1's point B
  EXPECT_EQ(v[3].colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(v[3].u, 1.0f);

  // A strip of n samples has 2 x (n - 1) triangles: two samples give 2, three give 4, and a single
  // sample gives none, so its draw call is left out.
  const char* const expected[] = {nullptr, "draw 1 2 2", "draw 1 6 4"};
  for (int batch = 0; batch < 3; ++batch) {
    device.trace.clear();
    ASSERT_EQ(trails.buffer.DrawBatch(batch, nullptr), 0);
    EXPECT_EQ(device.Entries("draw"), expected[batch] ? 1 : 0) << batch;
    if (expected[batch]) {
      EXPECT_GE(device.At(expected[batch]), 0) << batch;
    }
    // The shader is the first thing set, even for the one-sample trail that goes on to draw
    // nothing.
    EXPECT_EQ(device.At("pixel SwordTrail"), 0);
  }
}

TEST_F(StripFixture, TheHundredthTrailIsWrittenButNotDrawn) {
  for (int i = 0; i < 100; ++i) Trail(2);
  // The hundredth batch isn't kept, yet its two samples are counted among the 200.
  EXPECT_EQ(trails.buffer.batchCount, 99);
  EXPECT_EQ(trails.buffer.usedCount, 200);
  ASSERT_EQ(trails.FillSwordTrailVertices(), 0);
  // Vertex 399 is the second point of sample 199, the last sample of the unkept trail, so y = 1
  // shows that it was written.
  EXPECT_FLOAT_EQ(Vertices(trails.buffer)[399].y, 1.0f);
  device.trace.clear();
  EXPECT_EQ(trails.buffer.DrawBatch(99, nullptr), 0);
  EXPECT_TRUE(device.trace.empty());

  // A lock failure ends the fill: nothing becomes drawable.
  trails.ResetCounters();
  // One trail is added again so that the fill has something to write when the lock is refused.
  Trail(2);
  trails.buffer.vertexBuffer.As<TMemoryVertexBuffer>()->failLocks = true;
  EXPECT_LT(trails.FillSwordTrailVertices(), 0);
  EXPECT_EQ(trails.buffer.drawableBatchCount, 0);
}

// ---- Through the renderer ------------------------------------------------------------------

struct RendererStrips : ::testing::Test {
  RendererStrips() {
    RegisterEngineShaderNames();
    RegisterRendererShaderNames();
    auto* camera = new TRECamera;
    camera->UpdateProjection();
    scene.camera = camera;
    // Gives up the creating reference; from here on the camera is held through the scene.
    camera->Release();
    EXPECT_EQ(renderer.Initialize(nullptr, &device), 0);
    device.trace.clear();
  }
  // Shutdown runs before the members are destroyed, while the device and scene are still there.
  // The renderer is declared last and so is destroyed first.
  ~RendererStrips() override { renderer.Shutdown(); }
  HRESULT Frame() {
    const HRESULT begun = renderer.BeginScene(&scene);
    // A failed BeginScene is returned as it is, and EndScene is not called for a scene that never
    // began.
    return begun < 0 ? begun : renderer.EndScene();
  }

  TEffectDevice device;
  TREScene scene;
  TRERenderer renderer;
};

TEST_F(RendererStrips, AFrameDrawsTheBuffersInBucketFourAndEmptiesThem) {
  TRELightningSubset& bolt = renderer.lightning.buffer;
  bolt.BeginEffectBatch({0, 0, -5});
  bolt.AddLightningSegment(StripFixture::Segment(0.0f));
  bolt.EndLightningBatch();
  TRESwordTrailSubset& trail = renderer.swordTrails.buffer;
  trail.BeginEffectBatch({0, 0, -5});
  const float colour[4] = {1, 0, 0, 1};
  // The samples all lie in one place because only their number matters here: three samples give a
  // strip of 4 triangles.
  for (int i = 0; i < 3; ++i) trail.AddSwordTrailSample({0, 0, 0}, colour, colour, 0, 0, 0, 0, {0, 1, 0});
  trail.EndSwordTrailBatch();

  ASSERT_EQ(Frame(), 0);
  // One entry comes from each buffer, as both hold a single batch.
  EXPECT_EQ(renderer.lastBucketCounts[4], 2);
  EXPECT_GE(device.At("indexed 0 0 8 0 4"), 0);
  EXPECT_GE(device.At("draw 1 0 4"), 0);
  // The casts give both pointers the common base type that the braced list needs.
  for (TREEffectSubset* b : {static_cast<TREEffectSubset*>(&bolt), static_cast<TREEffectSubset*>(&trail)}) {
    EXPECT_EQ(b->usedCount, 0);
    EXPECT_EQ(b->secondCount, 0);
    EXPECT_EQ(b->batchCount, 0);
    EXPECT_EQ(b->drawableBatchCount, 0);
  }

  // Disabled, a buffer is neither filled nor queued.
  renderer.lightning.enabled = 0;
  bolt.BeginEffectBatch({0, 0, -5});
  bolt.AddLightningSegment(StripFixture::Segment(0.0f));
  bolt.EndLightningBatch();
  device.trace.clear();
  ASSERT_EQ(Frame(), 0);
  // The trail buffer was emptied by the first frame, so a count of 0 means that the disabled
  // lightning buffer queued nothing.
  EXPECT_EQ(renderer.lastBucketCounts[4], 0);
  EXPECT_EQ(device.Entries("indexed"), 0);
}

}  // namespace
