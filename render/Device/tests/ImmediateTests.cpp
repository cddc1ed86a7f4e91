/*
 * Checks the immediate drawing calls of the device (ring draws, rectangles, sprites, target
 * copies, blur passes) by what they leave behind in memory. The drawing tests go through a
 * TRecordingDevice, then read the vertices back from the ring's bytes, and the constants, draws
 * and setter calls from the device's logs. Ring contents and the write position carry over from
 * draw to draw within a test, while Reset empties only the logs, so the vertex index to read
 * depends on the draws before it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/Device/REDevice.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/tests/RecordingDevice.h"

// Stands at global scope, outside the unnamed namespace below: EXPECT_EQ compares inside gtest's
// own namespace, where the operator is found only through the namespace TRERect belongs to.
static bool operator==(const TRERect& a, const TRERect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

class Immediate : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so tests may use Ring() without a null
  // check. The final Reset drops the calls logged while the device was created.
  void SetUp() override {
    RegisterEngineShaderNames();
    ASSERT_EQ(device_.CreateDevice(nullptr), 0);
    ASSERT_NE(device_.Ring(), nullptr);
    // Viewport values run left, right, top, bottom, then the depth range, unlike TRERect, which
    // runs left, top, right, bottom. Clip-space numbers in the tests follow from this 640 x 480
    // size.
    device_.SetViewport({0, 640, 0, 480, 0.0f, 1.0f});
    device_.Reset();
  }
  // Vertex i of the ring.
  TREDynamicVertex RingVertex(int32_t i) const {
    TREDynamicVertex vertex;
    // i counts from the start of the ring, not from the last draw: with 24-byte vertices, vertex
    // 10 starts at byte 240.
    std::memcpy(&vertex, device_.Ring()->bytes.data() + static_cast<size_t>(i) * kDynamicVertexSize,
                sizeof(vertex));
    return vertex;
  }
  TRETexture* Texture(int32_t width, int32_t height) {
    TERef out;
    TRETextureRequest request;
    request.width = width;
    request.height = height;
    device_.CreateTexture(out, request);
    textures_.push_back(out);
    return out.As<TRETexture>();
  }
  TRERenderTarget* Target(int32_t width, int32_t height) {
    auto* target = new TRERenderTarget;
    target->width = width;
    target->height = height;
    target->colorTexture = Texture(width, height);
    targets_.emplace_back(target);
    // The list took its own reference just above, so this gives up only the one from new.
    target->Release();
    return target;
  }

  std::vector<TERef> textures_;
  std::vector<TERef> targets_;
  // Declared last and therefore destroyed first, while the two lists above still hold their
  // textures and targets.
  TRecordingDevice device_;
};

TEST_F(Immediate, TheRingAppendsUntilADrawNoLongerFits) {
  std::vector<TREInputVertex> vertices(16380, TREInputVertex{1, 2, 3, 4, 5});
  EXPECT_EQ(device_.DrawDynamic(kPrimitiveLineList, vertices.data(), 10, 5, 0), 0);
  EXPECT_EQ(device_.DrawDynamic(kPrimitiveLineList, vertices.data(), 10, 5, 0), 0);
  ASSERT_EQ(device_.draws.size(), 2u);
  EXPECT_EQ(device_.draws[0].first, 0);
  EXPECT_EQ(device_.draws[1].first, 10);
  EXPECT_EQ(device_.draws[1].buffer, device_.Ring());
  EXPECT_EQ(device_.draws[1].declaration, device_.positionTextureColorDeclaration.Get());
  const auto& locks = device_.Ring()->locks;
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[1].offset, 240);
  EXPECT_EQ(locks[1].size, 240);
  EXPECT_EQ(locks[1].append, 1);
  // Vertex 10 is the first of the second draw. Input vertices hold x, y, z, u and v but no colour,
  // so the draw fills in opaque white.
  const TREDynamicVertex tenth = RingVertex(10);
  EXPECT_EQ(tenth.x, 1.0f);
  EXPECT_EQ(tenth.v, 5.0f);
  EXPECT_EQ(tenth.color, 0xFFFFFFFFu);

  // From position 10 the draw would end at 16390, past the end of the ring, so it starts over at 0
  // with a lock that does not append. 16380 vertices make 5460 whole triangles.
  device_.dynamicPosition = 10;
  EXPECT_EQ(device_.DrawDynamic(kPrimitiveTriangleList, vertices.data(), 16380, 5460, 0), 0);
  EXPECT_EQ(device_.draws.back().first, 0);
  EXPECT_EQ(locks.back().offset, 0);
  EXPECT_EQ(locks.back().append, 0);  // discarded
  EXPECT_EQ(device_.dynamicPosition, 16380);
  EXPECT_FALSE(device_.Ring()->locked);
}

TEST_F(Immediate, PreformattedColoursAreSwappedInTheRingOnly) {
  TREDynamicVertex vertices[2] = {{0, 0, 0, 0, 0, 0x11223344}, {1, 1, 1, 1, 1, 0xAABBCCDD}};
  // Red and blue trade places while alpha and green stay: 0x11223344 becomes 0x11443322. The
  // second round would get the swapped values as input if the swap were done in the caller's
  // array.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(device_.DrawDynamic(kPrimitiveLineList, vertices, 2, 1, 1), 0);
    EXPECT_EQ(vertices[0].color, 0x11223344u);
    EXPECT_EQ(vertices[1].color, 0xAABBCCDDu);
    EXPECT_EQ(RingVertex(2 * round).color, 0x11443322u) << round;
    EXPECT_EQ(RingVertex(2 * round + 1).color, 0xAADDCCBBu) << round;
  }
}

TEST_F(Immediate, AFailedLockIsReturnedAndNothingIsDrawn) {
  TREInputVertex vertex = {};
  device_.Ring()->failLocks = true;
  EXPECT_LT(device_.DrawDynamic(kPrimitiveLineList, &vertex, 1, 1, 0), 0);
  device_.Ring()->failLocks = false;
  // One vertex more than the ring holds: starting over at 0 cannot make it fit.
  std::vector<TREInputVertex> tooMany(kDynamicVertexCount + 1);
  EXPECT_EQ(device_.DrawDynamic(kPrimitiveLineList, tooMany.data(), kDynamicVertexCount + 1, 1, 0),
            kDeviceFailed);
  EXPECT_EQ(device_.DrawDynamic(kPrimitiveLineList, nullptr, 3, 1, 0), kDeviceFailed);
  EXPECT_TRUE(device_.draws.empty());
  EXPECT_EQ(device_.dynamicPosition, 0);
  // Without the ring nothing can be drawn either.
  device_.ReleaseInternalObjects();
  EXPECT_EQ(device_.DrawDynamic(kPrimitiveLineList, &vertex, 1, 1, 0), kDeviceFailed);
}

TEST_F(Immediate, RectanglesCoverTheViewportInClipSpace) {
  TRERectangleRecord record;
  record.right = 640;
  record.bottom = 480;
  record.vertexProgram = g_engineShaders.overlayVertex;
  device_.stages[0].addressMode = kAddressWrap;
  ASSERT_EQ(device_.DrawRectangle(record), 0);
  ASSERT_EQ(device_.draws.size(), 1u);
  EXPECT_EQ(device_.draws[0].type, kPrimitiveTriangleStrip);
  EXPECT_EQ(device_.draws[0].primitives, 2);
  // The strip starts at the bottom right corner and ends at the top left. Pixels map to x = 2 * px
  // / 640 - 1 and y = 1 - 2 * py / 480, so (640, 480) gives (1, -1).
  const TREDynamicVertex first = RingVertex(0), last = RingVertex(3);
  EXPECT_EQ(first.x, 1.0f);
  EXPECT_EQ(first.y, -1.0f);
  EXPECT_EQ(first.u, 1.0f);
  EXPECT_EQ(first.v, 1.0f);
  EXPECT_EQ(last.x, -1.0f);
  EXPECT_EQ(last.y, 1.0f);
  EXPECT_EQ(last.u, 0.0f);
  // Both texture matrices go to registers 20-27; without a matrix the
  // rectangle's own (transposed).
  ASSERT_EQ(device_.uploads.size(), 1u);
  EXPECT_EQ(device_.uploads[0].first, 20);
  ASSERT_EQ(device_.uploads[0].registers.size(), 8u);
  TEMatrix4x4 own;
  SetTextureRectMatrix(&own, {0, 0, 640, 480}, 640.0f, 480.0f);
  // Two 4 x 4 matrices fill eight registers. A register holds a column of the matrix, so m[3][0]
  // arrives in w of the first one.
  EXPECT_EQ(device_.uploads[0].registers[0].x, own.m[0][0]);
  EXPECT_EQ(device_.uploads[0].registers[0].w, own.m[3][0]);
  // States come back; the declaration is unbound.
  EXPECT_EQ(device_.stages[0].addressMode, kAddressWrap);
  EXPECT_EQ(device_.vertexDeclaration, nullptr);
  EXPECT_EQ(device_.depthEnable, 1);
  EXPECT_EQ(device_.Count("SetDepthEnable"), 2);  // the record's test (0), then on again

  // Depth testing off stays off whatever the record says.
  device_.depthEnable = 0;
  device_.Reset();
  record.depthTest = 1;
  ASSERT_EQ(device_.DrawRectangle(record), 0);
  EXPECT_EQ(device_.Count("SetDepthEnable"), 0);
  EXPECT_EQ(device_.depthEnable, 0);
}

TEST_F(Immediate, ColouredRectanglesDrawTheirColourWithoutDepthTesting) {
  TRERectangleRecord record;
  record.right = 320;
  record.bottom = 240;
  record.depthTest = 1;  // not read
  ASSERT_EQ(device_.DrawColoredRectangle(record, 0x80FF0000), 0);
  EXPECT_EQ(RingVertex(1).color, 0x800000FFu);
  EXPECT_EQ(RingVertex(1).x, -1.0f);
  EXPECT_EQ(RingVertex(0).x, 0.0f);
  EXPECT_EQ(device_.calls[device_.IndexOf("SetDepthEnable")], "SetDepthEnable");
  EXPECT_EQ(device_.depthEnable, 1);
  EXPECT_EQ(device_.Count("SetDepthEnable"), 2);
  // A failed draw is returned at once.
  device_.Ring()->failLocks = true;
  EXPECT_LT(device_.DrawColoredRectangle(record, 0), 0);
}

TEST_F(Immediate, TextureRectanglesNeedAStageZeroTexture) {
  EXPECT_EQ(DrawTextureRect(&device_, {0, 0, 10, 10}, {0, 0, 4, 4}, 0), kDeviceFailed);
  EXPECT_EQ(DrawStageTexture(&device_), kDeviceFailed);
  EXPECT_TRUE(device_.draws.empty());
  device_.SetTexture(0, Texture(256, 128));
  device_.Reset();
  ASSERT_EQ(DrawStageTexture(&device_), 0);
  ASSERT_EQ(device_.uploads.size(), 1u);
  TEMatrix4x4 expected;
  SetTextureRectMatrix(&expected, {0, 0, 256, 128}, 256.0f, 128.0f);
  EXPECT_EQ(device_.uploads[0].registers[1].y, expected.m[1][1]);
  EXPECT_EQ(RingVertex(0).x, 1.0f);  // the whole viewport
}

TEST_F(Immediate, SpritesMapTheirPixelsAndStageRectangles) {
  device_.SetTexture(1, Texture(64, 32));
  const TRERectF rect = {0, 0, 32, 16};
  // Positions are viewport pixels: (320, 240) is the centre and maps to (0, 0), (640, 480) maps to
  // y = -1. The depth of 9 is stored as 0.
  const TREInputVertex vertices[3] = {{320, 240, 9, 0.25f, 0.5f}, {0, 0, 0, 0, 0}, {640, 480, 0, 1, 1}};
  TRESpriteBatch batch;
  batch.primitiveType = kPrimitiveTriangleList;
  batch.vertices = vertices;
  batch.vertexCount = 3;
  batch.primitiveCount = 1;
  batch.textureRects[1] = &rect;
  batch.textureRects[2] = &rect;  // stage 2 has no texture: identity
  batch.color1 = 0xFF0000FF;
  batch.color2 = 0x00FF0000;
  device_.SetCullMode(kCullClockwise);
  device_.Reset();
  ASSERT_EQ(device_.DrawScreenSprites(batch), 0);
  EXPECT_EQ(RingVertex(0).x, 0.0f);
  EXPECT_EQ(RingVertex(0).z, 0.0f);
  EXPECT_EQ(RingVertex(0).u, 0.25f);
  EXPECT_EQ(RingVertex(2).y, -1.0f);
  ASSERT_EQ(device_.uploads.size(), 3u);
  EXPECT_EQ(device_.uploads[0].first, 20);
  // Four stages with four registers each: stage n starts at registers[4 * n], so stage 2 is at 8.
  ASSERT_EQ(device_.uploads[0].registers.size(), 16u);
  EXPECT_EQ(device_.uploads[0].registers[8].x, 1.0f);  // stage 2: identity
  TEMatrix4x4 stage1;
  SetTextureRectMatrixF(&stage1, rect, 64.0f, 32.0f);
  EXPECT_EQ(device_.uploads[0].registers[4].x, stage1.m[0][0]);
  // color1 goes to register 0 and color2 to register 1, with the lowest byte in x and the highest
  // in w: 0xFF0000FF gives x = 1 and w = 1, 0x00FF0000 gives z = 1.
  EXPECT_EQ(device_.uploads[1].first, 0);
  EXPECT_EQ(device_.uploads[1].registers[0].x, 1.0f);
  EXPECT_EQ(device_.uploads[1].registers[0].w, 1.0f);
  EXPECT_EQ(device_.uploads[2].first, 1);
  EXPECT_EQ(device_.uploads[2].registers[0].z, 1.0f);
  EXPECT_EQ(device_.cullMode, kCullClockwise);
  EXPECT_EQ(device_.depthEnable, 1);
  EXPECT_EQ(device_.vertexDeclaration, nullptr);
}

// Layout 1 puts two views side by side, 2 stacks them, 3 makes quarters counted along the rows;
// another layout, or a view the layout lacks, gives the full size. The gap is taken from heights
// only, half of it (rounded down) on each side: 720 with a gap of 5 splits into 0-358 and 362-720.
// Odd sizes halve downwards, so 721 splits at 360 and the lower view is one row taller.
TEST_F(Immediate, SplitViewRectangles) {
  struct Case {
    int32_t width, height, layout, view, gap;
    TRERect expected;
  } cases[] = {
      {1280, 720, 3, 3, 0, {640, 360, 1280, 720}}, {1280, 720, 2, 1, 5, {0, 362, 1280, 720}},
      {1280, 720, 2, 0, 5, {0, 0, 1280, 358}},     {1280, 720, 1, 1, 5, {640, 0, 1280, 720}},
      {1280, 720, 3, 1, 4, {640, 0, 1280, 358}},   {1280, 720, 1, 2, 0, {0, 0, 1280, 720}},
      {1280, 720, 0, 0, 0, {0, 0, 1280, 720}},     {1280, 720, 7, 0, 0, {0, 0, 1280, 720}},
      {1281, 721, 3, 2, 0, {0, 360, 640, 721}},
  };
  for (const Case& c : cases) {
    device_.splitScreenGap = c.gap;
    EXPECT_EQ(GetSplitViewRect(&device_, c.width, c.height, c.layout, c.view), c.expected)
        << c.layout << " " << c.view << " " << c.gap;
  }
  device_.splitScreenGap = 0;
  device_.BeginRenderTarget(Target(1280, 720), TREBindingRecord());
  ASSERT_EQ(SetSplitViewport(&device_, 1, 1), 0);
  EXPECT_EQ(device_.viewport.left, 640);
  EXPECT_EQ(device_.viewport.right, 1280);
  EXPECT_EQ(device_.viewport.bottom, 720);
  EXPECT_EQ(device_.viewport.maxDepth, 1.0f);
}

TEST_F(Immediate, CopiesTakeTheViewportOrTheTexturesSize) {
  device_.BeginRenderTarget(Target(640, 480), TREBindingRecord());
  device_.SetViewport({0, 640, 0, 480, 0.0f, 1.0f});
  // As large as the target: the viewport's region.
  ASSERT_EQ(device_.CopyRenderTarget(Texture(640, 480), nullptr, 0, -1, 0), 0);
  EXPECT_EQ(RingVertex(1).x, -1.0f);
  EXPECT_EQ(RingVertex(0).x, 1.0f);
  EXPECT_EQ(device_.cullMode, kCullCounterClockwise);  // ends in the default state
  // Smaller, height -1: {0, offset, W, H + offset}.
  ASSERT_EQ(device_.CopyRenderTarget(Texture(256, 128), nullptr, 10, -1, 0), 0);
  // The ring goes on after the first copy's four vertices, so this rectangle is vertices 4 to 7.
  // It spans rows 10 to 138: the bottom is 1 - 276 / 480 = 0.425 and the right edge 512 / 640 - 1
  // = -0.2.
  EXPECT_FLOAT_EQ(RingVertex(4).x, 2.0f * 256 / 640 - 1);     // right
  EXPECT_FLOAT_EQ(RingVertex(4).y, 1.0f - 2.0f * 138 / 480);  // bottom
  EXPECT_FLOAT_EQ(RingVertex(7).y, 1.0f - 2.0f * 10 / 480);   // top
  // Depth only: colour writes off, the depth texture on both stages.
  TRETexture* depth = Texture(640, 480);
  device_.Reset();
  ASSERT_EQ(device_.CopyRenderTarget(nullptr, depth, 0, -1, 0), 0);
  EXPECT_EQ(device_.Count("SetColorWriteEnable"), 2);  // off, then the default record's on
  EXPECT_EQ(device_.CopyRenderTarget(nullptr, nullptr, 0, -1, 0), kDeviceFailed);
}

TEST_F(Immediate, BlurPassesRenderThroughTheIntermediateTarget) {
  TRERenderTarget* final = Target(256, 256);
  TRERenderTarget* intermediate = Target(128, 64);
  TRETexture* source = Texture(128, 64);
  TREBlurParameters parameters;
  parameters.size = 4.0f;
  parameters.weightScale = 2.0f;
  parameters.horizontalOnly = 1;
  device_.SetAlphaTestEnable(1);
  device_.Reset();
  ASSERT_EQ(device_.BlurTexture(source, final, intermediate, parameters, nullptr), 0);
  EXPECT_EQ(device_.renderTarget.Get(), intermediate);
  EXPECT_EQ(device_.Count("ResolveCurrentTargetIfAny"), 1);
  EXPECT_EQ(device_.draws.size(), 1u);
  // Register 4: the horizontal step in the target's width; 5: the weight;
  // then the rectangle's matrices.
  ASSERT_EQ(device_.uploads.size(), 3u);
  EXPECT_EQ(device_.uploads[0].first, 4);
  // 4 * 0.25 / 128 = 0.0078125, a step along x only. The weight stays 0.2 although weightScale is
  // 2: the scale enters in the second pass.
  EXPECT_EQ(device_.uploads[0].registers[0].x, 4.0f * 0.25f / 128.0f);
  EXPECT_EQ(device_.uploads[0].registers[0].y, 0.0f);
  EXPECT_EQ(device_.uploads[1].first, 5);
  EXPECT_EQ(device_.uploads[1].registers[0].x, 0.2f);
  EXPECT_EQ(device_.uploads[2].first, 20);
  EXPECT_EQ(device_.alphaTestEnable, 1);
  EXPECT_EQ(device_.stages[0].texture, nullptr);

  device_.Reset();
  parameters.horizontalOnly = 0;
  ASSERT_EQ(device_.BlurTexture(source, final, intermediate, parameters, nullptr), 0);
  EXPECT_EQ(device_.renderTarget.Get(), final);
  EXPECT_EQ(device_.draws.size(), 2u);
  EXPECT_EQ(device_.Count("ResolveCurrentTargetIfAny"), 2);
  // Three uploads a pass, so the vertical pass starts at index 3. Its step runs along y in the
  // final target's height, 4 * 0.25 / 256, and its weight is 2 * 0.2 = 0.4.
  ASSERT_EQ(device_.uploads.size(), 6u);
  EXPECT_EQ(device_.uploads[3].first, 4);
  EXPECT_EQ(device_.uploads[3].registers[0].x, 0.0f);
  EXPECT_EQ(device_.uploads[3].registers[0].y, 4.0f * 0.25f / 256.0f);
  EXPECT_EQ(device_.uploads[4].registers[0].x, 2.0f * 0.2f);
}

}  // namespace
