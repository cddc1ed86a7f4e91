#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "effects/FXBeams.h"
#include "effects/FXManager.h"
#include "effects/FXModule.h"
#include "render/Effects/RELightning.h"
#include "testsupport/ArchiveIO.h"

namespace {

struct TrailDraw {
  TEVector3 farPoint, nearPoint;
  float farColour[4], nearColour[4];
};

struct RecordingBeams : IFXBeamSink {
  void BeginLightningBatch(const TEVector3& at) override {
    ++lightningBatches;
    lightningAt = at;
  }
  void AddLightningSegment(const TRELightningSegment& segment) override { segments.push_back(segment); }
  void EndLightningBatch() override {}
  bool TrailsEnabled() const override { return trailsOn; }
  void BeginTrailBatch(const TEVector3& at) override {
    ++trailBatches;
    trailAt = at;
  }
  void AddTrailSample(const TEVector3& farPoint, const float* farColour, const float* nearColour, const float*,
                      const TEVector3& nearPoint) override {
    TrailDraw d{farPoint, nearPoint, {}, {}};
    for (int32_t c = 0; c < 4; ++c) d.farColour[c] = farColour[c], d.nearColour[c] = nearColour[c];
    trail.push_back(d);
  }
  void EndTrailBatch() override {}
  void Reset() {
    segments.clear();
    trail.clear();
    lightningBatches = trailBatches = 0;
  }
  std::vector<TRELightningSegment> segments;
  std::vector<TrailDraw> trail;
  int32_t lightningBatches = 0, trailBatches = 0;
  TEVector3 lightningAt{0, 0, 0}, trailAt{0, 0, 0};
  bool trailsOn = true;
};

struct Beams : ::testing::Test {
  void SetUp() override {
    RegisterEffectsClasses();
    AllocRandomSlot();  // the thread's generator, which the lightning leaves alone
    SeedRandom(4242);
    SeedLightningRandom(777);
    manager.Initialize(1);
  }
  void TearDown() override {
    manager.Clear();
    resource.ReleaseLinks();
  }
  // A lightning that is visible from its second frame on and stays so for
  // a second: no idle time, a life of one second.
  TFXLightningSettings* AddLightning() {
    TERef made;
    resource.lightnings.CreateItem(made);
    auto* s = made.As<TFXLightningSettings>();
    s->minIdleTime = s->maxIdleTime = 0.0f;
    s->minLife = s->maxLife = 1.0f;
    s->beams = 1;
    s->segments = 8;
    resource.lightnings.Add(s);
    return s;
  }
  TFXSwordTrailSettings* AddTrail() {
    TERef made;
    resource.trails.CreateItem(made);
    auto* s = made.As<TFXSwordTrailSettings>();
    resource.trails.Add(s);
    return s;
  }
  void Frame(int64_t us = 33000) {
    sink.Reset();
    TFXRenderContext context;
    context.frameTime = us;
    context.beams = &sink;
    manager.Render(context);
  }
  TFXManager manager;
  TFXResource resource;
  RecordingBeams sink;
};

float Distance(const float* a, const TEVector3& b) {
  return std::sqrt((a[0] - b.x) * (a[0] - b.x) + (a[1] - b.y) * (a[1] - b.y) + (a[2] - b.z) * (a[2] - b.z));
}

// --- Lightning ---------------------------------------------------------------------

// The zigzag starts at S, each segment starts where the one before ended,
// and the closing spread makes the chain end exactly at E.
TEST_F(Beams, TheChainRunsFromTheStartToExactlyTheEnd) {
  AddLightning();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 3);
  ASSERT_NE(effect, nullptr);
  ASSERT_NE(effect->lightning, nullptr);
  const TEVector3 S{1.0f, 2.0f, 3.0f}, E{7.0f, -4.0f, 12.0f};
  const uint32_t threadState = GetRandomState();
  effect->SetBeamEnds(E, S, {0.0f, 0.0f, 1.0f});
  EXPECT_EQ(effect->position.x, E.x);
  Frame();  // the first idle time (0) is drawn
  Frame();  // rebuilt
  ASSERT_EQ(sink.segments.size(), 8u);
  EXPECT_EQ(sink.lightningBatches, 1);
  EXPECT_LT(Distance(sink.segments.front().start, S), 1e-4f);
  EXPECT_EQ(sink.segments.back().end[0], E.x);
  EXPECT_EQ(sink.segments.back().end[1], E.y);
  EXPECT_EQ(sink.segments.back().end[2], E.z);
  float sideways = 0.0f;
  for (size_t i = 1; i < sink.segments.size(); ++i) {
    for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(sink.segments[i].start[c], sink.segments[i - 1].end[c], 1e-4f);
    sideways = std::fmax(sideways, std::fabs(sink.segments[i].start[0] - (S.x + (E.x - S.x) * i / 8.0f)));
  }
  EXPECT_GT(sideways, 0.01f) << "a straight line is no lightning";
  EXPECT_EQ(GetRandomState(), threadState) << "the lightning draws from its own generator";
  // The same seed builds the same zigzag.
  const std::vector<TRELightningSegment> first = sink.segments;
  manager.Clear();
  SeedLightningRandom(777);
  manager.Initialize(1);
  effect = manager.StartEffect(&resource, 0, {}, 127, 3);
  effect->SetBeamEnds(E, S, {0.0f, 0.0f, 1.0f});
  Frame();
  Frame();
  ASSERT_EQ(sink.segments.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(sink.segments[i].end[1], first[i].end[1]) << i;
}

// Ends never set: from (0, 10, 0) down to (0, 0, 0); colour 0 draws white,
// alpha 0 as 128 (times the full intensity of a fresh life).
TEST_F(Beams, UnsetEndsDrawFromTenUpDownToTheOriginInWhiteAtHalfAlpha) {
  AddLightning();
  manager.StartEffect(&resource, 0, {}, 127, 3);
  Frame();
  Frame();
  ASSERT_EQ(sink.segments.size(), 8u);
  EXPECT_LT(Distance(sink.segments.front().start, {0.0f, 10.0f, 0.0f}), 1e-4f);
  EXPECT_LT(Distance(sink.segments.back().end, {0.0f, 0.0f, 0.0f}), 1e-6f);
  EXPECT_EQ(sink.lightningAt.y, 10.0f);
  EXPECT_EQ(sink.segments.front().startColour, 0x80ffffffu);
  // A colour and an alpha of their own; the intensity fades the alpha.
  TFXLightningSettings* s = static_cast<TFXLightningSettings*>(resource.lightnings.GetItem(0));
  s->startSettings.color = 0xc8102030u;
  Frame(500000);  // half the life left
  ASSERT_FALSE(sink.segments.empty());
  EXPECT_EQ(sink.segments.front().startColour & 0xffffffu, 0x102030u);
  EXPECT_EQ(sink.segments.front().startColour >> 24, 100u);
}

// Equal ends: no rebuild, the beam keeps the shape it had.
TEST_F(Beams, EqualEndsKeepThePreviousShape) {
  TFXLightningSettings* s = AddLightning();
  s->minLife = s->maxLife = 0.05f;  // a new shape every few frames
  s->widening = 0.0f;
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 3);
  effect->SetBeamEnds({5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  Frame();
  Frame();
  ASSERT_EQ(sink.segments.size(), 8u);
  const std::vector<TRELightningSegment> shape = sink.segments;
  TFXLightningBeam* beam = effect->lightning->beams.At(0);
  const int32_t rebuilds = beam->rebuilds;
  effect->SetBeamEnds({2.0f, 2.0f, 2.0f}, {2.0f, 2.0f, 2.0f}, {1.0f, 0.0f, 0.0f});
  for (int32_t i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(beam->rebuilds, rebuilds);
  for (int32_t i = 0; i < 10 && sink.segments.empty(); ++i) Frame();
  ASSERT_EQ(sink.segments.size(), 8u);
  for (size_t i = 0; i < shape.size(); ++i) EXPECT_NEAR(sink.segments[i].end[0], shape[i].end[0], 1e-5f) << i;
}

// Equal idle times give no idle time at all: the next shape follows at
// once; distinct ones draw within them.
TEST_F(Beams, EqualIdleTimesGiveAnIdleTimeOfZero) {
  struct Case {
    float minIdle, maxIdle;
    bool zero;
  } cases[] = {{0.5f, 0.5f, true}, {0.3f, 1.2f, false}};
  for (const Case& c : cases) {
    TFXLightningSettings settings;
    settings.minIdleTime = c.minIdle;
    settings.maxIdleTime = c.maxIdle;
    TFXLightning lightning;
    lightning.Bind(nullptr, &settings);
    ASSERT_EQ(lightning.beams.GetCount(), 5);
    TFXLightningBeam* beam = lightning.beams.At(0);
    beam->Update(lightning.Ends(0.033f));
    if (c.zero) {
      EXPECT_EQ(beam->idle, 0.0f);
    } else {
      EXPECT_GE(beam->idle, 0.3f);
      EXPECT_LE(beam->idle, 1.2f);
    }
  }
}

// Segments come from pack data: fewer than one draws nothing, more than 256
// are drawn as 256.
TEST_F(Beams, SegmentCountsOutsideOneTo256AreCapped) {
  struct Case {
    int32_t segments, drawn;
  } cases[] = {{0, 0}, {-3, 0}, {1, 1}, {256, 256}, {100000, 256}};
  for (const Case& c : cases) {
    manager.Clear();
    resource.lightnings.SetCount(0);
    AddLightning()->segments = c.segments;
    TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 3);
    ASSERT_NE(effect, nullptr);
    effect->SetBeamEnds({0.0f, 0.0f, 30.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    Frame();
    Frame();
    EXPECT_EQ(static_cast<int32_t>(sink.segments.size()), c.drawn) << c.segments;
    if (c.drawn > 0) {
      EXPECT_EQ(sink.segments.back().end[2], 30.0f) << c.segments;
    }
  }
}

// A blade's far minus near end steers the lightning; a zero difference
// leaves its ends alone.
TEST_F(Beams, BladeEndsSteerTheLightningUnlessTheyMeet) {
  AddLightning();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 3);
  effect->SetBladeEnds({0.0f, 4.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5f);
  TFXLightning* lightning = effect->lightning;
  EXPECT_EQ(lightning->start.y, 1.0f);
  EXPECT_EQ(lightning->end.y, 4.0f);
  EXPECT_EQ(lightning->direction.y, 1.0f);
  effect->SetBladeEnds({3.0f, 3.0f, 3.0f}, {3.0f, 3.0f, 3.0f}, 0.5f);
  EXPECT_EQ(lightning->start.y, 1.0f);
  EXPECT_EQ(effect->position.x, 3.0f);
}

// Removing the effect (found by its id though it has no particles) takes
// its lightning away.
TEST_F(Beams, RemovingTheEffectEndsItsLightning) {
  AddLightning();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 3);
  Frame();
  Frame();
  EXPECT_FALSE(sink.segments.empty());
  const int32_t idle = manager.IdleEffectCount();
  manager.RemoveEffect(3, effect->id);
  EXPECT_EQ(manager.IdleEffectCount(), idle + 1);
  EXPECT_EQ(manager.lightningManager.lightnings.GetCount(), 0);
  Frame();
  EXPECT_TRUE(sink.segments.empty());
}

TEST(LightningSettings, ArchiveDefaultsAndOrderedPairs) {
  RegisterEffectsClasses();
  TFXLightningSettings from;
  from.beams = 3;
  from.segments = 17;
  from.widening = 1.5f;
  from.beamWidth = 0.0f;
  from.textureTiling = 0.75f;
  from.startSettings.color = 0x40abcdefu;
  from.endSettings.maxBigOffset = 9.0f;
  TFXLightningSettings to;
  ASSERT_TRUE(testsupport::ReadArchive(to, testsupport::WriteArchive(from)));
  EXPECT_EQ(to.beams, 3);
  EXPECT_EQ(to.segments, 17);
  EXPECT_EQ(to.widening, 1.5f);
  EXPECT_EQ(to.beamWidth, 0.35f);  // a stored 0
  EXPECT_EQ(to.textureTiling, 0.75f);
  EXPECT_EQ(to.startSettings.color, 0x40abcdefu);
  EXPECT_EQ(to.endSettings.maxBigOffset, 9.0f);
  // Colour and alpha touch their own bits of one word.
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&to.startSettings, "Alpha", &word));
  EXPECT_EQ(IntFromPropertyWord(word), 0x40);
  ASSERT_TRUE(SetObjectProperty(&to.startSettings, "Color", 0x123456));
  EXPECT_EQ(to.startSettings.color, 0x40123456u);
  // A Min above its Max stores the Max and the reverse; memory is clamped.
  ASSERT_TRUE(SetObjectProperty(&to, "MinLife", PropertyWordFromFloat(5.0f)));
  EXPECT_EQ(to.minLife, to.maxLife);
  ASSERT_TRUE(SetObjectProperty(&to, "MaxIdleTime", PropertyWordFromFloat(0.1f)));
  EXPECT_EQ(to.maxIdleTime, to.minIdleTime);
  ASSERT_TRUE(SetObjectProperty(&to, "DirectionMemory", PropertyWordFromFloat(3.0f)));
  EXPECT_EQ(to.directionMemory, 1.0f);
}

// --- Sword trails ------------------------------------------------------------------

// The defaults: the newest sample opaque white at the far end and half
// transparent at the near end, the oldest transparent.
TEST_F(Beams, DefaultTrailColoursRunFromOpaqueNewestToTransparentOldest) {
  AddTrail();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 4);
  ASSERT_NE(effect->trail, nullptr);
  for (int32_t i = 0; i < 3; ++i)
    effect->SetBladeEnds({static_cast<float>(i), 2.0f, 0.0f}, {static_cast<float>(i), 1.0f, 0.0f}, 1.0f);
  Frame();
  ASSERT_EQ(sink.trail.size(), 3u);
  EXPECT_EQ(sink.trailBatches, 1);
  EXPECT_EQ(sink.trailAt.y, 1.0f);  // the oldest near point
  const TrailDraw& newest = sink.trail.back();
  const TrailDraw& oldest = sink.trail.front();
  EXPECT_EQ(newest.farPoint.x, 2.0f);
  for (int32_t c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(newest.farColour[c], 1.0f) << c;
  EXPECT_NEAR(newest.nearColour[3], 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(oldest.farColour[3], 0.0f);
  EXPECT_EQ(oldest.nearColour[3], 0.0f);
  EXPECT_FLOAT_EQ(sink.trail[1].farColour[3], 0.5f);
}

// One sample, a lifetime of 0 and samples after dying draw nothing.
TEST_F(Beams, TrailSamplesThatDrawNothing) {
  AddTrail();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 4);
  TFXSwordTrail* trail = effect->trail;
  effect->SetBladeEnds({0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f);
  Frame();
  EXPECT_TRUE(sink.trail.empty()) << "one sample";
  effect->SetBladeEnds({1.0f, 2.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, 0.0f);
  effect->SetBladeEnds({1.0f, 2.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, -1.0f);
  EXPECT_EQ(trail->samples.GetCount(), 1) << "lifetime 0";
  manager.RemoveEffect(4, effect->id);
  EXPECT_EQ(effect->trail, nullptr);
  EXPECT_TRUE(trail->dying);
  trail->AddSample({2.0f, 2.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, 1.0f);
  EXPECT_EQ(trail->samples.GetCount(), 1) << "after dying";
}

// A dying trail fades by 5 a second; its samples expire and, once none is
// left, the manager drops it. The first expired sample stays as the oldest.
TEST_F(Beams, TrailsAgeFadeWhenDyingAndGoWhenEmpty) {
  AddTrail();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 4);
  TFXSwordTrail* trail = effect->trail;
  effect->SetBladeEnds({0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.05f);
  effect->SetBladeEnds({1.0f, 2.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, 0.05f);
  effect->SetBladeEnds({2.0f, 2.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, 1.0f);
  effect->SetBladeEnds({3.0f, 2.0f, 0.0f}, {3.0f, 1.0f, 0.0f}, 1.0f);
  Frame(0);
  EXPECT_EQ(trail->samples.GetCount(), 4) << "a frame of no time changes nothing";
  Frame(100000);
  // Newest first: 3 and 2 live, 1 expired and stays, 0 goes.
  ASSERT_EQ(trail->samples.GetCount(), 3);
  EXPECT_EQ(trail->samples.At(0)->farPoint.x, 1.0f);
  manager.RemoveEffect(4, effect->id);
  Frame(100000);
  EXPECT_FLOAT_EQ(trail->opacity, 0.5f);
  EXPECT_FLOAT_EQ(trail->samples.At(trail->samples.GetCount() - 1)->opacity, 0.5f);
  ASSERT_EQ(manager.trailManager.trails.GetCount(), 1);
  for (int32_t i = 0; i < 40 && manager.trailManager.trails.GetCount() > 0; ++i) Frame();
  EXPECT_EQ(manager.trailManager.trails.GetCount(), 0);
}

TEST(SwordTrailSettings, ArchiveAndColourProperties) {
  RegisterEffectsClasses();
  TFXSwordTrailSettings from;
  EXPECT_EQ(from.startSettings.top, 0xffffffffu);
  EXPECT_EQ(from.startSettings.bottom, 0x80ffffffu);
  EXPECT_EQ(from.endSettings.top, 0x00ffffffu);
  from.endSettings.bottom = 0x11223344u;
  TFXSwordTrailSettings to;
  ASSERT_TRUE(testsupport::ReadArchive(to, testsupport::WriteArchive(from)));
  EXPECT_EQ(to.startSettings.bottom, 0x80ffffffu);
  EXPECT_EQ(to.endSettings.top, 0x00ffffffu);
  EXPECT_EQ(to.endSettings.bottom, 0x11223344u);
  ASSERT_TRUE(SetObjectProperty(&to.endSettings, "Bottom Alpha", PropertyWordFromInt(0x99)));
  ASSERT_TRUE(SetObjectProperty(&to.endSettings, "Top Color", 0xabcdef));
  EXPECT_EQ(to.endSettings.bottom, 0x99223344u);
  EXPECT_EQ(to.endSettings.top, 0x00abcdefu);
}

}  // namespace
