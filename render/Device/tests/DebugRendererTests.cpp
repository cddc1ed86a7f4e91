/*
 * Exercises the debug renderer on a recording device that logs draws, locks and state calls and
 * keeps vertex bytes in memory. Lines and triangles are either queued until a flush or drawn at
 * once, and both ways share one dynamic vertex buffer, which splits large amounts into batches.
 * The tests read the recorded draws for the batch sizes and the buffer's bytes for what was
 * written last. Errors are injected by naming a device call in failOn, which makes it return -7,
 * or by making the buffer's locks fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/Device/REDebugRenderer.h"
#include "render/Device/REDevice.h"
#include "render/Device/tests/RecordingDevice.h"

namespace {

class DebugRenderer : public ::testing::Test {
 protected:
  // Creating the device also creates its debug renderer, which debug_ only borrows. The final
  // Reset clears what creation recorded, so a test counts its own calls alone.
  void SetUp() override {
    ASSERT_EQ(device_.CreateDevice(nullptr), 0);
    debug_ = device_.debugRenderers[0].As<TREDXDebugRenderer>();
    ASSERT_NE(debug_->GetVertexBuffer(), nullptr);
    device_.Reset();
  }
  // Fetched anew on each call, because a test may release the renderer's buffer.
  TMemoryVertexBuffer* Buffer() const { return static_cast<TMemoryVertexBuffer*>(debug_->GetVertexBuffer()); }
  std::vector<int32_t> DrawnPrimitives() const {
    std::vector<int32_t> counts;
    for (const auto& draw : device_.draws) counts.push_back(draw.primitives);
    return counts;
  }
  // Point i has x = i, so line n starts at x = 2n and a vertex read back from the buffer tells
  // which line it came from.
  std::vector<TEVector3> Pairs(int32_t lines) const {
    std::vector<TEVector3> points(static_cast<size_t>(lines) * 2);
    for (size_t i = 0; i < points.size(); ++i) points[i] = {static_cast<float>(i), 0.0f, 0.0f};
    return points;
  }

  TRecordingDevice device_;
  TREDXDebugRenderer* debug_ = nullptr;
};

TEST_F(DebugRenderer, ItsBufferIsDynamicAndHoldsTheCapacity) {
  TMemoryVertexBuffer* buffer = Buffer();
  EXPECT_EQ(buffer->vertexCount, TREDXDebugRenderer::kBufferCapacity);
  // The 16-byte vertex is what the raw byte offsets in the tests below rely on.
  EXPECT_EQ(buffer->format.GetVertexSize(), 16);
  EXPECT_EQ(debug_->ReleaseVertexBuffer(), 0);
  EXPECT_EQ(debug_->GetVertexBuffer(), nullptr);
  device_.failOn = "CreateVertexBuffer";
  EXPECT_EQ(debug_->CreateVertexBuffer(), -7);
}

TEST_F(DebugRenderer, QueuedGeometryIsFlushedInBatchesOfTheBuffer) {
  const std::vector<TEVector3> points = Pairs(5000);
  // The last argument chooses the mode: 0 queues the lines, 1 draws them immediately.
  ASSERT_EQ(debug_->DrawLines(points.data(), 5000, 0xFFFFFFFF, 0), 0);
  EXPECT_TRUE(device_.draws.empty());
  // Modes are set before the Reset, so that the flush has something to restore and the counts
  // below cover only its own calls.
  device_.SetCullMode(kCullClockwise);
  device_.SetBlendMode(kBlendAdd);
  device_.Reset();
  ASSERT_EQ(debug_->FlushLines(), 0);
  // The buffer holds 8192 vertices, or 4096 lines; 5000 - 4096 leaves 904 for the second batch.
  EXPECT_EQ(DrawnPrimitives(), (std::vector<int32_t>{4096, 904}));
  for (const auto& draw : device_.draws) {
    EXPECT_EQ(draw.type, kPrimitiveLineList);
    // Each batch overwrites the buffer from its start, so only the last batch can be read back
    // afterwards.
    EXPECT_EQ(draw.first, 0);
    EXPECT_EQ(draw.buffer, Buffer());
    EXPECT_EQ(draw.declaration, debug_->GetDeclaration());
  }
  // The last batch's first vertex is line 4096's.
  float x = -1;
  std::memcpy(&x, Buffer()->bytes.data(), 4);
  EXPECT_EQ(x, 8192.0f);
  EXPECT_EQ(debug_->GetLineQueue().GetCount(), 0);
  // The drawing state: no culling, no blending, no alpha writes meanwhile;
  // cull and blend modes come back.
  EXPECT_EQ(device_.cullMode, kCullClockwise);
  EXPECT_EQ(device_.blendMode, kBlendAdd);
  // Unlike the cull and blend modes, alpha writes stay off after the flush.
  EXPECT_EQ(device_.alphaWriteEnable, 0);
  // One call turns culling off and one restores the earlier mode.
  EXPECT_EQ(device_.Count("SetCullMode"), 2);

  device_.Reset();
  for (int32_t i = 0; i < 2731; ++i) debug_->AddTriangle(points[0], points[1], points[2], 0);
  ASSERT_EQ(debug_->FlushTriangles(), 0);
  // 8192 / 3 gives 2730 whole triangles in a batch, with two vertices of room unused; a triangle
  // is not split between batches. The 2731st goes alone.
  EXPECT_EQ(DrawnPrimitives(), (std::vector<int32_t>{2730, 1}));
  EXPECT_EQ(device_.draws[0].type, kPrimitiveTriangleList);
  EXPECT_EQ(debug_->GetTriangleQueue().GetCount(), 0);
  EXPECT_EQ(debug_->FlushTriangles(), 0);  // empty: nothing
  EXPECT_EQ(device_.draws.size(), 2u);
}

TEST_F(DebugRenderer, AFailedDrawKeepsTheQueue) {
  const std::vector<TEVector3> points = Pairs(3);
  debug_->DrawLines(points.data(), 3, 0, 0);
  device_.failOn = "DrawPrimitives";
  EXPECT_EQ(debug_->FlushLines(), -7);
  // The count is in vertices: three lines make six. They stay queued, so a later flush can draw
  // them.
  EXPECT_EQ(debug_->GetLineQueue().GetCount(), 6);
  device_.failOn = nullptr;
  // A lock that fails skips the batch.
  Buffer()->failLocks = true;
  // In contrast to a failed draw, a failed lock is not reported, and the queue is emptied although
  // nothing was drawn.
  EXPECT_EQ(debug_->FlushLines(), 0);
  EXPECT_EQ(debug_->GetLineQueue().GetCount(), 0);
  EXPECT_TRUE(device_.draws.empty());
}

TEST_F(DebugRenderer, ImmediateLinesBeyondTheBufferDrawInBatches) {
  const std::vector<TEVector3> points = Pairs(5000);
  ASSERT_EQ(debug_->DrawLines(points.data(), 5000, 0xFF00FF00, 1), 0);
  EXPECT_EQ(DrawnPrimitives(), (std::vector<int32_t>{4096, 904}));
  EXPECT_EQ(debug_->GetLineQueue().GetCount(), 0);
  EXPECT_FALSE(Buffer()->locked);
  // One line at once, through the device.
  device_.Reset();
  EXPECT_EQ(device_.DrawDebugLine(points[0], points[1], 0, 1), 0);
  EXPECT_EQ(DrawnPrimitives(), (std::vector<int32_t>{1}));
}

TEST_F(DebugRenderer, UserPrimitivesKeepAPositionOfTheirOwn) {
  std::vector<uint8_t> vertices(16 * 8192, 0);
  ASSERT_EQ(debug_->DrawUserPrimitives(kPrimitiveLineList, vertices.data(), 8190, 4095), 0);
  ASSERT_EQ(debug_->DrawUserPrimitives(kPrimitiveLineList, vertices.data(), 4, 2), 0);
  ASSERT_EQ(device_.draws.size(), 2u);
  EXPECT_EQ(device_.draws[0].first, 0);
  // 8190 + 4 exceeds 8192, so writing restarts at vertex 0 with a lock that does not append.
  EXPECT_EQ(device_.draws[1].first, 0);  // 4 no longer fit after 8190
  EXPECT_EQ(Buffer()->locks.back().append, 0);
  ASSERT_EQ(debug_->DrawUserPrimitives(kPrimitiveLineList, vertices.data(), 2, 1), 0);
  EXPECT_EQ(device_.draws[2].first, 4);
  EXPECT_EQ(Buffer()->locks.back().append, 1);
  // The append starts after the four vertices just written: 4 * 16 bytes = 64.
  EXPECT_EQ(Buffer()->locks.back().offset, 64);
  // More than the buffer holds, or a failed lock: -1 and nothing drawn.
  std::vector<uint8_t> tooMany(16 * 8193, 0);
  // The limit is on the vertex count, 8193 against 8192; the single primitive asked for does not
  // matter.
  EXPECT_EQ(debug_->DrawUserPrimitives(kPrimitiveLineList, tooMany.data(), 8193, 1), -1);
  Buffer()->failLocks = true;
  EXPECT_EQ(debug_->DrawUserPrimitives(kPrimitiveLineList, vertices.data(), 2, 1), -1);
  EXPECT_EQ(device_.draws.size(), 3u);
}

TEST_F(DebugRenderer, ArrowsAreFourImmediateLines) {
  ASSERT_EQ(debug_->DrawArrow2D({0, 0}, {1, 0}, 0xFFFFFFFF), 0);
  ASSERT_EQ(device_.draws.size(), 4u);
  // The last line joins the two head corners: tip - 0.05 d +- 0.05 p with
  // d = (1, 0, 0) and p the unit vector of (0, -1, 0.5).
  TEVector3 corners[2];
  // Each immediate line is written at the buffer's start, so after four draws the first two
  // vertices are the last line's.
  std::memcpy(&corners[0], Buffer()->bytes.data(), 12);
  std::memcpy(&corners[1], Buffer()->bytes.data() + 16, 12);
  // The vector (0, -1, 0.5) has length sqrt(1.25), so scale, about 0.0447, is the y offset of a
  // corner and half of it the z offset. The z expected below shows that the 2D points are drawn at
  // z = 0.5.
  const float scale = 0.05f / std::sqrt(1.25f);
  EXPECT_FLOAT_EQ(corners[0].x, 0.95f);
  EXPECT_FLOAT_EQ(corners[0].y, -scale);
  EXPECT_FLOAT_EQ(corners[0].z, 0.5f + 0.5f * scale);
  EXPECT_FLOAT_EQ(corners[1].y, scale);
  device_.failOn = "DrawPrimitives";
  EXPECT_EQ(debug_->DrawArrow2D({0, 0}, {0, 1}, 0), -7);
}

}  // namespace
