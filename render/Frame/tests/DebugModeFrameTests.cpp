// The shadow-map preview and the shadow debug view (render modes 8 and 9)
// end their frame as a normal frame does: the effect counters reset, the
// bucket and buffer counts kept for statistics and the render list emptied.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "render/Device/REShaderProgram.h"
#include "render/Frame/RERenderer.h"
#include "render/Frame/tests/FrameDevice.h"
#include "render/Frame/tests/ProbeShader.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"

namespace {

// Fixture for frames run straight through the renderer, with the camera 10 units up, looking along
// +z. The scene keeps the camera, so the constructor gives up its own reference.
struct DebugModeFrame : ::testing::Test {
  DebugModeFrame() {
    RegisterEngineShaderNames();
    RegisterRendererShaderNames();
    auto* camera = new TRECamera;
    camera->SetPosition({0.0f, 10.0f, 0.0f});
    camera->SetDirection({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    camera->UpdateProjection();
    scene.camera = camera;
    camera->Release();
  }
  // After a passing test the renderer is already shut down and this call is simply refused. It
  // matters when an ASSERT leaves the test early.
  ~DebugModeFrame() override { renderer.Shutdown(); }

  // Builds the shader inside the render list's own memory with placement new, so it is released
  // through the list and not with delete. An ASSERT here ends this helper and not the calling
  // test.
  void File(const std::string& name, int32_t bucket) {
    void* memory = AllocateRenderListShader(&renderer.GetRenderList(), sizeof(TProbeShader));
    ASSERT_NE(nullptr, memory);
    auto* shader = new (memory) TProbeShader(&renderer.GetRenderList(), name, &log);
    shader->first = false;
    AddToBucket(bucket, shader, &renderer.GetRenderList());
    ReleaseRenderListShader(shader);
  }

  std::vector<std::string> log;
  TFrameDevice device;
  TREScene scene;
  TRERenderer renderer;
};

TEST_F(DebugModeFrame, ModesEightAndNineResetCountersAndTheRenderList) {
  // Both modes share one renderer, initialised and shut down in each round. The frame counter is
  // therefore compared with its value before the frame, not with a fixed number.
  for (const int32_t mode : {8, 9}) {
    SCOPED_TRACE(mode);
    TRERenderer& r = renderer;
    ASSERT_EQ(0, r.Initialize(nullptr, &device));
    // Slots that already hold a program are skipped, so the call can be repeated in the second
    // round.
    device.FakeVertexPrograms();
    TRERenderSettings settings;
    settings.shadows.enableBits = 3;
    settings.shadows.strength = 1.0f;
    settings.shadows.nearWidth = settings.shadows.nearHeight = 256;
    settings.shadows.farWidth = settings.shadows.farHeight = 128;
    settings.shadows.nearSliceFar = 15.0f;
    settings.shadows.farSliceNear = 13.5f;
    settings.shadows.farSliceFar = 80.0f;
    settings.shadows.lightDirection[1] = -0.70710677f;
    settings.shadows.lightDirection[2] = -0.70710677f;
    r.SetRenderSettings(settings);
    r.renderMode = mode;
    // The counts set below have no queued vertices behind them, so both effects stay off while the
    // frame runs over them.
    r.lightning.enabled = 0;
    r.swordTrails.enabled = 0;
    const uint32_t framesBefore = r.frameCount;

    ASSERT_EQ(0, r.BeginScene(&scene));
    File("caster", 6);
    File("opaque", 0);
    File("other", 0);
    // Left over from queuing: the frame's end empties them.
    r.lightning.buffer.usedCount = 5;
    r.lightning.buffer.batchCount = 1;
    r.swordTrails.buffer.usedCount = 7;
    r.swordTrails.buffer.batchCount = 2;
    ASSERT_EQ(0, r.EndScene());

    EXPECT_EQ(framesBefore + 1, r.frameCount);
    EXPECT_EQ(2, r.lastBucketCounts[0]);
    EXPECT_EQ(1, r.lastBucketCounts[6]);
    // The total over the buckets: one shader in bucket 6 and two in bucket 0.
    EXPECT_EQ(3, r.lastBufferCounts[0]);
    for (const TREShaderBucket& bucket : r.GetRenderList().buckets) EXPECT_EQ(0, bucket.count);
    EXPECT_EQ(0, r.GetRenderList().objectUsed);
    EXPECT_EQ(0, r.GetRenderList().objectCount);
    EXPECT_EQ(0, r.lightning.buffer.usedCount);
    EXPECT_EQ(0, r.lightning.buffer.batchCount);
    EXPECT_EQ(0, r.swordTrails.buffer.usedCount);
    EXPECT_EQ(0, r.swordTrails.buffer.batchCount);

    // The next frame starts from the empty list: nothing of this one is drawn again.
    log.clear();
    ASSERT_EQ(0, r.BeginScene(&scene));
    ASSERT_EQ(0, r.EndScene());
    EXPECT_TRUE(log.empty());
    // The statistics are replaced by each frame and not added up: bucket 0 goes from 2 to 0.
    EXPECT_EQ(0, r.lastBucketCounts[0]);
    EXPECT_EQ(0, r.lastBufferCounts[0]);
    r.Shutdown();
  }
}

}  // namespace
