/*
 * Drives a whole renderer against a recording device and checks what its passes draw, which state
 * they leave and which targets they ask for. Probe shaders go in through FileShader, which settles
 * the bucket, and a pass then draws them; the log shows the bucket number the renderer held at
 * that moment. Other tests feed in settings, curves and sizes and read back the renderer's fields.
 * The device is attached by hand, and without one a resize only does its bookkeeping.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Frame/tests/ProbeShader.h"

namespace {

struct RendererFixture : ::testing::Test {
  RendererFixture() { renderer.device = &device; }
  // Ends the listed probes and detaches the device before the members go. The renderer is declared
  // last and so destroyed first, while device and log still exist.
  ~RendererFixture() override {
    ResetRenderList(&renderer.GetRenderList());
    renderer.device = nullptr;
  }
  TProbeShader* Make(const std::string& name) {
    void* memory = AllocateRenderListShader(&renderer.GetRenderList(), sizeof(TProbeShader));
    return memory ? new (memory) TProbeShader(&renderer.GetRenderList(), name, &log) : nullptr;
  }
  int32_t Count(int32_t bucket) { return renderer.GetRenderList().buckets[bucket].count; }

  std::vector<std::string> log;
  TRecordingDevice device;
  TRERenderer renderer;
};

TEST_F(RendererFixture, ConstructionSizesTheListAndSetsDefaults) {
  EXPECT_EQ(renderer.GetRenderList().objectCapacity, 750000);
  EXPECT_EQ(renderer.GetRenderList().parameterCapacity, 600000);
  EXPECT_EQ(renderer.effectFlags[0], 0xFA);
  EXPECT_EQ(renderer.effectFlags[1], 0x3B);
  EXPECT_EQ(renderer.currentBucket, kNoRenderBucket);
  // Table 1 holds its values 8 bits up, so entry 7 is 7 << 8 = 1,792.
  EXPECT_EQ(renderer.curveTables[1][7], 7u << 8);
  EXPECT_TRUE(renderer.IsKindOfName("TRERenderer"));
}

// Bucket 14 draws before bucket 4 even though it was filed later, and currentBucket holds the
// other one's number meanwhile: the probe from 14 logs 4.
TEST_F(RendererFixture, TranslucentBucketsReportEachOther) {
  renderer.FileShader(Make("late"), 4);
  renderer.FileShader(Make("early"), 14);
  ASSERT_EQ(renderer.RenderBuckets14And4(), 0);
  const std::vector<std::string> expected = {"early@4", "late@14"};
  EXPECT_EQ(log, expected);
}

// The first answer decides between bucket 0 and the other two. A false one ends the questions, so
// the second stays unasked even when it would be true; after a true one, the second picks bucket 1
// or 2.
TEST_F(RendererFixture, FilingForBucketZeroFollowsTheOutputs) {
  struct Case {
    bool first, second;
    int32_t bucket;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {false, true, 0, {"s first"}},
      {true, false, 1, {"s first", "s second"}},
      {true, true, 2, {"s first", "s second"}},
  };
  for (const Case& c : cases) {
    ResetRenderList(&renderer.GetRenderList());
    log.clear();
    TProbeShader* s = Make("s");
    s->first = c.first;
    s->second = c.second;
    ASSERT_EQ(renderer.FileShader(s, 0), 0);
    EXPECT_EQ(log, c.asked);
    EXPECT_EQ(Count(c.bucket), 1) << c.bucket;
  }
  // Drawn at once: nothing filed, nothing asked.
  ResetRenderList(&renderer.GetRenderList());
  log.clear();
  renderer.drawAtOnce = 1;
  renderer.FileShader(Make("now"), 0);
  for (int32_t b = 0; b < kRenderBucketCount; ++b) EXPECT_EQ(Count(b), 0);
  EXPECT_EQ(log, std::vector<std::string>{"now@15"});
}

TEST_F(RendererFixture, PassesRestoreOrStopAsTheyShould) {
  TProbeShader* glow = Make("glow");
  glow->result = -3;
  renderer.FileShader(glow, 5);
  EXPECT_EQ(renderer.RenderBucket5(), -3);
  // Bucket 5 restores the writes before it answers.
  EXPECT_EQ(device.colorWriteEnable, 1);
  EXPECT_EQ(device.alphaWriteEnable, 0);

  renderer.FileShader(Make("second"), 12);
  ASSERT_EQ(renderer.RenderBucket12Pass(), 0);
  // Additive blending is still set after this pass, while currentBucket is cleared. Bucket 8's
  // pass below leaves currentBucket at 8, so code that runs between passes cannot count on it
  // being reset.
  EXPECT_EQ(device.blendMode, kBlendAdd);
  EXPECT_EQ(renderer.currentBucket, kNoRenderBucket);
  EXPECT_EQ(log.back(), "second@12");

  ASSERT_EQ(renderer.RenderBucket8(), 0);
  EXPECT_EQ(renderer.currentBucket, 8);  // left set

  renderer.FileShader(Make("a"), 0);
  ASSERT_EQ(renderer.RenderBucket0(), 0);
  EXPECT_EQ(device.glowPassActive, 0);
  EXPECT_EQ(device.alphaWriteEnable, 0);
}

TEST_F(RendererFixture, StatisticsCountTheBuckets) {
  for (int32_t bucket : {7, 8, 8, 9, 4, 14, 14, 5}) renderer.FileShader(Make("x"), bucket);
  TProbeShader* opaque = Make("o");
  // A false first output keeps this probe in bucket 0; the default would send it to bucket 1.
  opaque->first = false;
  renderer.FileShader(opaque, 0);
  renderer.GatherStatistics();
  // Nine objects were filed and the six counters add up to 9 as well. The 3 has to cover more than
  // one bucket, since no bucket holds more than two.
  const float expected[6] = {1, 2, 1, 1, 3, 1};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(renderer.statistics[i], expected[i]) << i;
}

TEST_F(RendererFixture, TargetSizeAndCurves) {
  renderer.device = nullptr;  // without a device only the size is kept
  EXPECT_EQ(renderer.SetPostEffectTargetSize(64, 64), 0);
  // 64 / 32 would give 2, so the 1 shows that the size matched the current one and the call
  // returned early.
  EXPECT_EQ(renderer.postEffectWidth32, 1.0f);  // unchanged size: nothing
  EXPECT_EQ(renderer.SetPostEffectTargetSize(640, 480), 0);
  // 640 / 32 = 20 and 480 / 32 = 15.
  EXPECT_EQ(renderer.postEffectWidth32, 20.0f);
  EXPECT_EQ(renderer.postEffectHeight32, 15.0f);

  // Cleared so that the flag raised by the curve call stands alone in the comparison.
  renderer.effectFlags[1] = 0;
  uint32_t table[256];
  for (int32_t i = 0; i < 256; ++i) table[i] = 255u - static_cast<uint32_t>(i);
  renderer.SetColorCurves(table, table, table, 0.5f);
  EXPECT_EQ(renderer.effectFlags[1], TRERenderer::kCurvesChanged);
  // The pointer refers to the renderer's own table, not to the caller's array.
  EXPECT_EQ(renderer.curvePointers[2], renderer.curveTables[2]);
  // The reversed ramp's first entry arrives as the full 255; the 0.5 weight is not multiplied in.
  EXPECT_EQ(renderer.curveTables[2][0], 255u);
  // A weight of 0 switches the curves off by nulling the pointers.
  renderer.SetColorCurves(table, table, table, 0.0f);
  EXPECT_EQ(renderer.curvePointers[0], nullptr);
  EXPECT_EQ(renderer.curveWeight, 0.0f);
}

TEST_F(RendererFixture, SettingsNormaliseAndReachTheEffectFlags) {
  TRERenderSettings record;
  // (3, 4, 0) has length 5, so it is stored as (0.6, 0.8, 0). The zero vector below has no length
  // to divide by and must stay zero.
  record.directionA[0] = 3.0f;
  record.directionA[1] = 4.0f;
  record.directionA[2] = 0.0f;
  record.directionB[0] = record.directionB[1] = record.directionB[2] = 0.0f;
  record.colourB = 0x80FF2010;
  record.effectByte1 = 1;
  record.effectByte3 = 0;
  record.effectByte4 = 1;
  renderer.SetRenderSettings(record);
  EXPECT_FLOAT_EQ(renderer.settings.directionA[0], 0.6f);
  EXPECT_FLOAT_EQ(renderer.settings.directionA[1], 0.8f);
  EXPECT_EQ(renderer.settings.directionB[0], 0.0f);  // no NaN from a zero vector
  EXPECT_EQ(renderer.effectFlags[0] & TRERenderer::kEffectChainFlag, TRERenderer::kEffectChainFlag);
  EXPECT_EQ(renderer.effectFlags[1] & TRERenderer::kLitMaterials, 0);
  EXPECT_EQ(renderer.effectFlags[1] & TRERenderer::kHeatDistortion, TRERenderer::kHeatDistortion);
  EXPECT_EQ(renderer.effectFlags[1] & TRERenderer::kParticles, TRERenderer::kParticles);

  TRELightingSettings lighting;
  // Reads back what was stored, so the direction comes out normalised, not as it was passed in.
  renderer.GetLightingSettings(&lighting);
  EXPECT_EQ(lighting.colourB, 0x80FF2010u);
  EXPECT_FLOAT_EQ(lighting.directionA[1], 0.8f);
}

// Records the render targets asked for.
class TTargetDevice : public TRecordingDevice {
 public:
  HRESULT CreateRenderTarget(TERef& out, const TRERenderTargetRequest& request) override {
    requests.push_back(request);
    // The request is recorded before this test, so failAt counts from 1 and the failing request is
    // logged too. The default -1 matches no count.
    if (static_cast<int32_t>(requests.size()) == failAt) return -5;
    out = &target;
    return 0;
  }
  int32_t GetSplitScreenGap() const override { return 8; }

  std::vector<TRERenderTargetRequest> requests;
  int32_t failAt = -1;
  TEObject target;
};

// Layout 1 halves the width, 2 the height and 3 both. 640 / 2 = 320 is 10 * 32 and stays, while
// 480 / 2 = 240 is 7.5 * 32 and loses half the gap of 8, giving 236.
TEST(RendererTargets, LayoutsDivideTheTargetSize) {
  struct Case {
    int32_t layout;
    int32_t width, height;
    size_t count;
  };
  const Case cases[] = {
      {0, 640, 480, 3},
      {1, 320, 480, 4},
      {2, 640, 236, 4},  // 240 is not a multiple of 32: half the gap comes off
      {3, 320, 236, 4},
  };
  for (const Case& c : cases) {
    TTargetDevice device;
    TRERenderer renderer;
    renderer.device = &device;
    ASSERT_EQ(renderer.SetPostEffectTargetSize(640, 480), 0);
    ASSERT_EQ(device.requests.size(), 3u);
    // Drops the three requests made by the first sizing, so the counts below cover the layout
    // alone.
    device.requests.clear();
    renderer.SetSplitLayout(c.layout);
    ASSERT_EQ(renderer.ApplySplitLayout(), 0);
    EXPECT_EQ(device.requests.size(), c.layout == 0 ? 0u : c.count) << c.layout;
    if (c.layout == 0) {
      EXPECT_EQ(renderer.appliedSplitLayout, 0);
      continue;
    }
    EXPECT_EQ(renderer.appliedSplitLayout, c.layout);
    // The checks depend on request order: 0 is the main target, 2 is half its width with no depth,
    // and 3 shares the main depth format.
    const TRERenderTargetRequest& main = device.requests[0];
    EXPECT_STREQ(main.name.CStr(), "Scratch");
    EXPECT_EQ(main.width, c.width) << c.layout;
    EXPECT_EQ(main.height, c.height) << c.layout;
    EXPECT_EQ(main.colorFormat, 5);
    EXPECT_EQ(main.flags[2], 1);
    EXPECT_EQ(main.flags[3], c.layout == 1 ? 1 : 0);
    EXPECT_EQ(main.extraFloatOutput, 1);
    const TRERenderTargetRequest& halfA = device.requests[2];
    EXPECT_EQ(halfA.width, c.width / 2);
    EXPECT_EQ(halfA.depthFormat, 0);
    EXPECT_EQ(halfA.extraColorOutputs, 0);
    EXPECT_EQ(device.requests[3].depthFormat, main.depthFormat);
    // Applying the same layout again makes nothing.
    device.requests.clear();
    EXPECT_EQ(renderer.ApplySplitLayout(), 0);
    EXPECT_TRUE(device.requests.empty());
    renderer.device = nullptr;
  }

  TTargetDevice device;
  TRERenderer renderer;
  renderer.device = &device;
  // The second of three requests fails, so its -5 is returned and the third is not made.
  device.failAt = 2;
  EXPECT_EQ(renderer.SetPostEffectTargetSize(800, 600), -5);
  EXPECT_EQ(device.requests.size(), 2u);
  device.requests.clear();
  // The new size was kept despite the failure, so repeating it counts as unchanged and returns 0
  // without a request.
  EXPECT_EQ(renderer.SetPostEffectTargetSize(800, 600), 0);  // unchanged: nothing
  EXPECT_TRUE(device.requests.empty());
  renderer.device = nullptr;
}

}  // namespace
