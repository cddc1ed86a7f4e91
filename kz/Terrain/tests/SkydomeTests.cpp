#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Resource/EResourceManager.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "render/Resources/RETextureResource.h"

namespace {

constexpr int64_t kSkySecond = 1000000;

// The thread's generator with a slot of its own while a test runs, so that
// seeds take effect; the slot goes again when the test made it.
class SkyGeneratorSlot {
 public:
  SkyGeneratorSlot() : made_(GetRandomSlotIndex() < 0 && AllocRandomSlot()) {}
  ~SkyGeneratorSlot() {
    if (made_) FreeRandomSlot();
  }

 private:
  bool made_;
};

// A terrain set with thunder ranges and lightnings whose textures resolve.
struct ThunderSet {
  SkyGeneratorSlot slot;
  ThunderSet() { TECreateObject<TRETextureResource>(texture), manager.RegisterResource(texture.As<TEResource>(), "Bolt", -1); }
  ~ThunderSet() {
    for (TERef& look : looks) look.As<TKZThunderLightning>()->texture.Detach();
  }
  void AddRange(float angle, float width) {
    TERef range;
    TECreateObject<TKZThunderRange>(range);
    range.As<TKZThunderRange>()->skyAngle = angle;
    range.As<TKZThunderRange>()->thunderRange = width;
    set.thunderRanges.SetItem(set.thunderRanges.GetCount(), range.Get());
  }
  TKZThunderLightning* AddLightning(uint8_t highOnly, bool resolves = true) {
    looks.emplace_back();
    TECreateObject<TKZThunderLightning>(looks.back());
    auto* look = looks.back().As<TKZThunderLightning>();
    look->spawnAtHighIntensity = highOnly;
    look->framesWide = 4;
    look->totalFrames = 16;
    look->texture.Attach(look, &manager, nullptr);
    if (resolves) look->texture.SetTarget(texture.As<TEResource>());
    set.thunderLightnings.SetItem(set.thunderLightnings.GetCount(), look);
    return look;
  }

  TEResourceManager manager;
  TERef texture;
  std::vector<TERef> looks;
  TKZTerrainSet set;
};

}  // namespace

// At 0.7 a lightning for high intensity only is no candidate; at 0.71 it is.
// A set without thunder ranges, or whose lightning's texture does not
// resolve, never spawns.
TEST(Skydome, SpawnCandidatesByIntensity) {
  ThunderSet thunder;
  TKZSkydome sky;
  thunder.AddLightning(1);
  sky.SetTerrainSet(&thunder.set);
  sky.SpawnLightning(1.0f, {});
  EXPECT_EQ(0, sky.GetLightningCount()) << "no thunder ranges";
  thunder.AddRange(1.0f, -0.5f);
  thunder.AddRange(2.0f, 0.25f);
  sky.SetTerrainSet(&thunder.set);
  EXPECT_FLOAT_EQ(0.75f, sky.thunderRangeTotal);
  SeedRandom(7);
  sky.SpawnLightning(0.7f, {});
  EXPECT_EQ(0, sky.GetLightningCount());
  sky.SpawnLightning(0.71f, {});
  ASSERT_EQ(1, sky.GetLightningCount());
  const TKZSkydomeLightning* flash = sky.GetLightning(0);
  EXPECT_EQ(thunder.looks[0].Get(), flash->lightning);
  EXPECT_GE(flash->scale, 0.16f);
  EXPECT_LE(flash->scale, 0.5f);
  EXPECT_EQ(flash->scale > 0.35f ? 1 : 0, flash->pass);

  TKZSkydome other;
  ThunderSet unresolved;
  unresolved.AddRange(0.0f, 1.0f);
  unresolved.AddLightning(0, false);
  other.SetTerrainSet(&unresolved.set);
  other.SpawnLightning(1.0f, {});
  EXPECT_EQ(0, other.GetLightningCount());
}

// The same seed spawns the same flash, drawn from the caller's generator.
TEST(Skydome, SpawnsRepeatWithTheSeed) {
  ThunderSet thunder;
  thunder.AddRange(1.0f, 0.5f);
  thunder.AddLightning(0);
  thunder.AddLightning(0)->skyLightingIntensity = 0.9f;
  TKZSkydome first, second;
  first.SetTerrainSet(&thunder.set);
  second.SetTerrainSet(&thunder.set);
  SeedRandom(1234);
  for (int i = 0; i < 8; ++i) first.SpawnLightning(0.5f, {});
  SeedRandom(1234);
  for (int i = 0; i < 8; ++i) second.SpawnLightning(0.5f, {});
  for (int32_t n = 0; n < 8; ++n) {
    EXPECT_EQ(first.GetLightning(n)->angle, second.GetLightning(n)->angle);
    EXPECT_EQ(first.GetLightning(n)->mirrored, second.GetLightning(n)->mirrored);
    EXPECT_EQ(first.GetLightning(n)->lightning, second.GetLightning(n)->lightning);
    EXPECT_GE(first.GetLightning(n)->angle, 0.5f);
    EXPECT_LE(first.GetLightning(n)->angle, 1.5f);
  }
  EXPECT_EQ(0.9f, first.flashIntensity);
}

// 16 frames 4 wide: frames 0-15 row by row, then frame 15 until the life
// ends; mirrored the u step runs right to left.
TEST(Skydome, FramesRowByRowAndMirrored) {
  ThunderSet thunder;
  thunder.AddRange(0.0f, 0.0f);
  TKZThunderLightning* look = thunder.AddLightning(0);
  look->frameDuration = 10;
  look->fadeDelay = 1000;
  look->fadeDuration = 0;
  TKZSkydome sky;
  sky.SetTerrainSet(&thunder.set);
  for (int32_t spawn = 0; spawn < 20 && sky.GetLightningCount() < 2; ++spawn) {
    sky.SpawnLightning(0.5f, {});
    if (sky.GetLightningCount() == 2 && sky.GetLightning(0)->mirrored == sky.GetLightning(1)->mirrored)
      sky.ClearLightnings();
    else if (sky.GetLightningCount() == 2)
      break;
  }
  ASSERT_EQ(2, sky.GetLightningCount());
  for (int32_t frame = 0; frame < 18; ++frame) {
    for (int32_t n = 0; n < 2; ++n) {
      const TKZSkydomeLightning* flash = sky.GetLightning(n);
      const int32_t shown = std::min(frame, 15);
      ASSERT_EQ(shown, flash->frameIndex) << frame;
      const float left = 0.25f * static_cast<float>(shown % 4);
      EXPECT_FLOAT_EQ(flash->mirrored ? left + 0.25f : left, flash->originU) << frame;
      EXPECT_FLOAT_EQ(flash->mirrored ? -0.25f : 0.25f, flash->stepU);
      EXPECT_FLOAT_EQ(0.25f * static_cast<float>(shown / 4), flash->originV) << frame;
      EXPECT_FLOAT_EQ(0.25f, flash->stepV);
    }
    sky.Update(10011);  // a frame is 10 ms; the first 10 microseconds longer
  }
  EXPECT_EQ(2, sky.GetLightningCount()) << "alive until its life ends";
}

// Fade delay 0 and duration 0: alive until the next update. Flash 0.8 falls
// to 0 in 0.16 s.
TEST(Skydome, LivesAndFlashDecay) {
  ThunderSet thunder;
  thunder.AddRange(0.0f, 0.0f);
  TKZThunderLightning* look = thunder.AddLightning(0);
  look->fadeDelay = 0;
  look->fadeDuration = 0;
  look->skyLightingIntensity = 0.8f;
  TKZSkydome sky;
  sky.SetTerrainSet(&thunder.set);
  sky.SpawnLightning(0.5f, {});
  ASSERT_EQ(1, sky.GetLightningCount());
  EXPECT_EQ(0.8f, sky.flashIntensity);
  const float angle = sky.GetLightning(0)->angle;
  EXPECT_NEAR(std::cos(angle), sky.flashDirection.x, 1e-5f) << "a quarter turn from the flash";
  sky.Update(1);
  EXPECT_EQ(0, sky.GetLightningCount());
  sky.Update(kSkySecond * 8 / 100);
  EXPECT_NEAR(0.4f, sky.flashIntensity, 1e-5f);
  sky.Update(kSkySecond * 8 / 100);
  EXPECT_NEAR(0.0f, sky.flashIntensity, 1e-5f);
  sky.Update(kSkySecond);
  EXPECT_EQ(0.0f, sky.flashIntensity);
}

// Frames wide and total frames of 0 (their defaults) draw as one frame
// instead of dividing by zero.
TEST(Skydome, ZeroFrameCountsDrawOneFrame) {
  TERef look;
  TECreateObject<TKZThunderLightning>(look);
  TKZSkydomeLightning flash;
  flash.SetLightning(look.As<TKZThunderLightning>());
  flash.AdvanceFrame();
  EXPECT_EQ(1.0f, flash.stepU);
  EXPECT_EQ(1.0f, flash.stepV);
  EXPECT_EQ(0.0f, flash.originU);
  EXPECT_EQ(0, look.As<TKZThunderLightning>()->framesWide) << "stored unchanged";
  EXPECT_EQ(50000, flash.frameTimer);
}

// Each far clouds vertex: the fraction of its direction (0-8 around the
// vertical axis from -x), its height band, the direction and the intensity
// within the band.
TEST(Skydome, FarCloudsBandsAndDirections) {
  struct Case {
    float y;
    uint32_t band, intensity;
  };
  const Case cases[] = {{0.05f, 0, 0}, {0.3f, 1, 139}, {0.52f, 2, 71}, {0.8f, 3, 127}, {0.95f, 3, 254}};
  // At 0.3 radians from +x: d = (0.3 + pi) x 4 / pi = 4.382, fraction 97.
  const float x = std::cos(0.3f), z = std::sin(0.3f);
  for (const Case& c : cases)
    EXPECT_EQ(97u | c.band << 8 | 4u << 16 | c.intensity << 24, TKZSkydome::EncodeFarCloudsVertex(x, c.y, z)) << c.y;
  EXPECT_EQ(97u, TKZSkydome::EncodeFarCloudsVertex(-std::cos(0.3f), 0.0f, -std::sin(0.3f)))
      << "the opposite side: d = 0.382";
}

// Band colours as floats, a ninth entry per row repeating the first.
TEST(Skydome, BandColoursRepeatTheFirstDirection) {
  TKZSkydome sky;
  EXPECT_EQ(255.0f / 256.0f, sky.bandColours[44].x);
  uint8_t bytes[TKZSkydome::kBands * TKZSkydome::kDirections * 4] = {};
  bytes[8 * 4 * 2] = 128;       // band 2, direction 0, red
  bytes[8 * 4 * 2 + 7 * 4 + 1] = 64;  // band 2, direction 7, green
  sky.SetBandColours(bytes);
  EXPECT_EQ(0.5f, sky.bandColours[18].x);
  EXPECT_EQ(0.25f, sky.bandColours[25].y);
  EXPECT_EQ(0.5f, sky.bandColours[26].x) << "the ninth repeats the first";
  EXPECT_EQ(1.0f, sky.bandColours[26].w);
}
