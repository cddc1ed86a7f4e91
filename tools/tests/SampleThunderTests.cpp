// The sample terrain set's thunder lightnings as the sky draws them: each
// flash shows its strip frame by frame on the lightning plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/Math/ERandom.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"
#include "render/Scene/RECamera.h"
#include "render/Surface/RECustomSurface.h"
#include "tools/SampleSky.h"

namespace {

constexpr int32_t kBlendSourceAlphaAdd = 6;  // the lightnings' blending

// Per indexed draw: the blending, the stage 0 texture and the frame
// rectangle and colour last written to vertex registers 40 and 19.
struct ThunderDevice : TRecordingDevice {
  struct Drawn {
    int32_t blend;
    TRETexture* texture;
    TEVector4 frame, colour;
  };
  HRESULT DrawIndexedPrimitives(int32_t, int32_t, int32_t, int32_t, int32_t) override {
    Drawn drawn{blendMode, stages[0].texture, {}, {}};
    for (const Upload& upload : uploads) {
      if (upload.pixel || upload.registers.empty()) continue;
      if (upload.first == 40) drawn.frame = upload.registers[0];
      if (upload.first == 19) drawn.colour = upload.registers[0];
    }
    drawn_.push_back(drawn);
    return 0;
  }
  std::vector<Drawn> Lightnings() const {
    std::vector<Drawn> out;
    for (const Drawn& d : drawn_)
      if (d.blend == kBlendSourceAlphaAdd) out.push_back(d);
    return out;
  }
  std::vector<Drawn> drawn_;
};

// The sample's sky resources under the names the pack gives them, in a
// manager on the recording device, and the terrain set linking them as
// the sample's does.
struct SampleSky : TKZTerrainResources {
  static constexpr const char* kLibrary = "1423";
  SampleSky() {
    RegisterTerrainModule();
    RegisterObjectClass<TREVertexList>();
    RegisterObjectClass<TREIndexList>();
    if (GetRandomSlotIndex() < 0) madeSlot = AllocRandomSlot();
    EXPECT_EQ(S_OK, manager.AttachDevice(&device));
    for (sample::SkyResource& made : sample::NewSky(&indices)) {
      resources.push_back(made.resource);
      EXPECT_EQ(S_OK, manager.RegisterResource(made.resource.As<TEResource>(),
                                               ("[" + std::string(kLibrary) + "]" + made.name).c_str(), -1))
          << made.name;
    }
    sample::LinkSky(&set, kLibrary);
    sample::AddThunder(&set, kLibrary);
    set.AttachOwner(&manager);
    EXPECT_EQ(0, set.ResolveLinks());
  }
  ~SampleSky() override {
    set.ReleaseLinks();
    if (madeSlot) FreeRandomSlot();
  }
  TEResource* FindByName(const char* name) override {
    return manager.FindResource(("[" + std::string(kLibrary) + "]" + name).c_str());
  }
  TEResource* FindBySecondName(const char*) override { return nullptr; }
  TKZThunderLightning* Look(int32_t n) { return static_cast<TKZThunderLightning*>(set.thunderLightnings.GetItem(n)); }
  // The pixels of the look's strip as its texture resource holds them.
  const TRECustomSurface* Strip(int32_t n) {
    auto* texture = dynamic_cast<TRETextureResource*>(Look(n)->texture.GetResource());
    return texture ? dynamic_cast<TRECustomSurface*>(texture->surfaces.GetItem(0)) : nullptr;
  }

  bool madeSlot = false;
  ThunderDevice device;
  TREResourceManager manager;  // after the device: it detaches from it
  std::vector<std::vector<uint16_t>> indices;
  std::vector<TERef> resources;
  TKZTerrainSet set;
};

// Whether the strip's cell (column, row) holds the frame's pixels.
bool CellHolds(const TRECustomSurface& strip, int32_t column, int32_t row, const sample::Picture& frame) {
  const int32_t size = sample::kThunderFrameSize;
  for (int32_t y = 0; y < size; ++y)
    if (std::memcmp(strip.GetPixels() + static_cast<size_t>(row * size + y) * strip.GetPitch() + column * size * 4,
                    &frame.pixels[static_cast<size_t>(y * size) * 4], static_cast<size_t>(size) * 4) != 0)
      return false;
  return true;
}

// The strongest alpha of a picture.
int32_t Brightest(const sample::Picture& picture) {
  int32_t most = 0;
  for (size_t n = 3; n < picture.pixels.size(); n += 4) most = std::max<int32_t>(most, picture.pixels[n]);
  return most;
}

}  // namespace

// The set's three lightnings each name a strip of their frames, a bolt
// lit in every frame (a quarter of full light at least) and changing from
// one to the next; only the last is
// kept for strong thunder.
TEST(SampleThunder, ThreeLightningsWithAStripOfFramesEach) {
  SampleSky sky;
  ASSERT_EQ(sample::kThunderLookCount, sky.set.thunderLightnings.GetCount());
  for (int32_t n = 0; n < sample::kThunderLookCount; ++n) {
    const TKZThunderLightning* look = sky.Look(n);
    ASSERT_NE(nullptr, look);
    EXPECT_EQ(n == 2 ? 1 : 0, look->spawnAtHighIntensity) << n;
    ASSERT_GT(look->framesWide, 1) << n;
    ASSERT_GT(look->totalFrames, look->framesWide) << n << ": more than one row";
    const TRECustomSurface* strip = sky.Strip(n);
    ASSERT_NE(nullptr, strip) << n;
    const int32_t rows = (look->totalFrames + look->framesWide - 1) / look->framesWide;
    EXPECT_EQ(look->framesWide * sample::kThunderFrameSize, strip->GetWidth()) << n;
    EXPECT_EQ(rows * sample::kThunderFrameSize, strip->GetHeight()) << n;
    // The frames play within the flash's life at the longest frame step
    // the sky sees (one frame an update, 33 ms apart).
    EXPECT_LE(look->totalFrames * std::max(look->frameDuration, 33), look->fadeDelay + look->fadeDuration) << n;
    sample::Picture last;
    for (int32_t frame = 0; frame < look->totalFrames; ++frame) {
      sample::Picture picture = sample::ThunderFrame(n, frame);
      EXPECT_GT(Brightest(picture), 64) << n << " frame " << frame;
      EXPECT_NE(last.pixels, picture.pixels) << n << " frame " << frame;
      last = std::move(picture);
    }
  }
}

// Each lightning's flash, drawn at 33 ms a frame, shows its strip's cells
// in order from the first, one frame a step while its frame time runs,
// its pixels those of the frame (mirrored flashes read the cell right to
// left), and stays on the last until it has faded; a flash of strong
// thunder only never comes at intensity 0.7.
TEST(SampleThunder, FlashesShowTheirStripsFrameByFrame) {
  SampleSky sky;
  TKZSkydome dome;
  dome.SetResources(&sky);
  ASSERT_EQ(0, dome.CreateDeviceObjects(&sky.device));
  dome.SetTerrainSet(&sky.set);
  dome.active = 1;
  dome.Update(0);
  ASSERT_TRUE(dome.HasLightningPlane());
  TRECamera camera;
  camera.SetFar(600.0f);
  TRERenderer renderer;
  renderer.camera = &camera;

  SeedRandom(11);
  for (int32_t spawn = 0; spawn < 200; ++spawn) {
    dome.SpawnLightning(0.7f, {});
    ASSERT_EQ(1, dome.GetLightningCount());
    EXPECT_NE(sky.Look(2), dome.GetLightning(0)->lightning);
    dome.ClearLightnings();
  }
  for (int32_t pick = 0; pick < 2 * sample::kThunderLookCount; ++pick) {
    const int32_t n = pick / 2;
    const bool mirrored = pick % 2 != 0;
    const TKZThunderLightning* look = sky.Look(n);
    const auto wanted = [&] {
      return dome.GetLightningCount() == 1 && dome.GetLightning(0)->lightning == look &&
             (dome.GetLightning(0)->mirrored != 0) == mirrored;
    };
    for (int32_t spawn = 0; spawn < 300 && !wanted(); ++spawn) {
      dome.ClearLightnings();
      dome.SpawnLightning(1.0f, {});
    }
    ASSERT_TRUE(wanted()) << n << (mirrored ? " mirrored" : "");
    const TRETexture* texture = dome.GetLightning(0)->texture.As<TRETexture>();
    ASSERT_NE(nullptr, texture) << n;
    const TRECustomSurface* strip = sky.Strip(n);
    ASSERT_NE(nullptr, strip);
    const int32_t wide = look->framesWide, rows = (look->totalFrames + wide - 1) / wide;
    std::vector<sample::Picture> frames;
    for (int32_t frame = 0; frame < look->totalFrames; ++frame) frames.push_back(sample::ThunderFrame(n, frame));
    int32_t shown = 0, steps = 0;
    float lastAlpha = 1.0f;
    while (dome.GetLightningCount() > 0) {
      sky.device.drawn_.clear();
      sky.device.uploads.clear();
      ASSERT_EQ(0, dome.Render(nullptr, &renderer));
      const std::vector<ThunderDevice::Drawn> drawn = sky.device.Lightnings();
      ASSERT_EQ(1u, drawn.size()) << n << " step " << steps;
      const ThunderDevice::Drawn& flash = drawn[0];
      EXPECT_EQ(texture, flash.texture);
      EXPECT_FLOAT_EQ(mirrored ? -1.0f / wide : 1.0f / wide, flash.frame.x);
      EXPECT_FLOAT_EQ(1.0f / rows, flash.frame.y);
      const float left = mirrored ? flash.frame.z + flash.frame.x : flash.frame.z;
      const auto column = static_cast<int32_t>(std::lround(left * wide));
      const auto row = static_cast<int32_t>(std::lround(flash.frame.w * rows));
      const int32_t frame = row * wide + column;
      EXPECT_FLOAT_EQ(left, static_cast<float>(column) / wide) << "a cell's edge";
      // One frame more at most each step, from the first to the last.
      ASSERT_TRUE(frame == shown || frame == shown + 1) << n << ": frame " << frame << " after " << shown;
      ASSERT_LT(frame, look->totalFrames);
      if (steps == 0) {
        ASSERT_EQ(0, frame);
      }
      shown = frame;
      EXPECT_TRUE(CellHolds(*strip, column, row, frames[static_cast<size_t>(frame)])) << n << " frame " << frame;
      EXPECT_LE(flash.colour.w, lastAlpha) << "fading out, never back";
      lastAlpha = flash.colour.w;
      dome.Update(33000);
      ++steps;
    }
    EXPECT_EQ(look->totalFrames - 1, shown) << n << ": every frame shown";
    EXPECT_LT(lastAlpha, 1.0f) << n << ": faded before it went";
    EXPECT_EQ((look->fadeDelay + look->fadeDuration + 32) / 33, steps) << n << ": lives its fade delay and duration";
  }
}
