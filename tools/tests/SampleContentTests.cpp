// The sample's generated content: the system textures' sizes and what they
// hold, the pictures as DDS files the device reads, and the title song's
// file.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/Graphics/GfxImage.h"
#include "tools/SampleContent.h"

namespace {

// Every pixel of a picture as B, G, R, A.
std::vector<uint32_t> Words(const sample::Picture& picture) {
  std::vector<uint32_t> words(static_cast<size_t>(picture.width) * picture.height);
  std::memcpy(words.data(), picture.pixels.data(), words.size() * 4);
  return words;
}

TEST(SampleContent, TexturesHoldWhatTheirNamesSay) {
  const sample::Picture perlin = sample::PerlinNoise(64);
  ASSERT_EQ(perlin.width, 64);
  ASSERT_EQ(perlin.pixels.size(), 64u * 64 * 4);
  // Smooth and tileable: neighbours differ little, across the wrap too.
  auto* p = const_cast<sample::Picture*>(&perlin);
  int largest = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const int here = p->At(x, y)[0], right = p->At((x + 1) % 64, y)[0], below = p->At(x, (y + 1) % 64)[0];
      largest = std::max({largest, std::abs(here - right), std::abs(here - below)});
      EXPECT_EQ(p->At(x, y)[3], 255);
    }
  EXPECT_LT(largest, 40);
  const std::vector<uint32_t> smooth = Words(perlin);
  EXPECT_GT(std::set<uint32_t>(smooth.begin(), smooth.end()).size(), 20u);

  // The stereo noise: every pixel of its own, the last row and column too.
  sample::Picture stereo = sample::StereoNoise(16);
  const std::vector<uint32_t> noise = Words(stereo);
  EXPECT_GT(std::set<uint32_t>(noise.begin(), noise.end()).size(), 200u);
  EXPECT_NE(noise.back(), 0u);

  // The dither map: sixteen levels in a 4 x 4 cell, repeated.
  sample::Picture dither = sample::Dither(8);
  std::set<int> levels;
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      levels.insert(dither.At(x, y)[0]);
      EXPECT_EQ(dither.At(x, y)[0], dither.At(x + 4, y + 4)[0]);
    }
  EXPECT_EQ(levels.size(), 16u);

  // Flat textures are their colour everywhere, opaque.
  const std::vector<uint32_t> white = Words(sample::Flat(4, 255, 255, 255));
  for (uint32_t w : white) EXPECT_EQ(w, 0xFFFFFFFFu);
  const std::vector<uint32_t> black = Words(sample::Flat(4, 0, 0, 0));
  for (uint32_t w : black) EXPECT_EQ(w, 0xFF000000u);

  // Spots, strips and streaks fade out at their edges.
  sample::Picture particle = sample::Particle(64);
  EXPECT_GT(particle.At(4, 4)[3], 150);  // near a cell's centre
  EXPECT_EQ(particle.At(0, 0)[3], 0);    // its corner
  // The lightning sheet: a beam's texture index draws the strip across it
  // from v0 to v1 (eighths, then quarters), so each strip is brightest and
  // most opaque at its own centre and clear at its edges; the top third is
  // the tip, fading toward the top row.
  sample::Picture lightning = sample::Lightning(64, 256);
  const struct {
    int32_t index;
    double v0, v1;
  } kStrips[] = {{0, 0.0, 0.125}, {1, 0.125, 0.25}, {2, 0.25, 0.375}, {3, 0.375, 0.5}, {4, 0.5, 0.75}, {5, 0.75, 1.0}};
  for (const auto& strip : kStrips) {
    const auto column = [&](double u) { return static_cast<int32_t>(u * 64.0); };
    const uint8_t* centre = lightning.At(column(0.5 * (strip.v0 + strip.v1)), 200);
    const uint8_t* edge = lightning.At(column(strip.v0), 200);
    EXPECT_GT(centre[3], 200) << "strip " << strip.index;
    EXPECT_GT(centre[0], 200) << "strip " << strip.index;
    EXPECT_LT(edge[3], 60) << "strip " << strip.index;
    EXPECT_LT(lightning.At(column(0.5 * (strip.v0 + strip.v1)), 0)[3], 10) << "strip " << strip.index;
  }
  sample::Picture trail = sample::SwordTrail(32, 8);
  EXPECT_GT(trail.At(0, 4)[3], trail.At(31, 4)[3]);
  // The reflection: sky above, ground below.
  sample::Picture up = sample::ReflectionFace(8, 2), down = sample::ReflectionFace(8, 3);
  EXPECT_GT(up.At(4, 4)[0], down.At(4, 4)[0]);
}

TEST(SampleContent, PicturesAreDdsFilesOfTheirPixels) {
  sample::Picture picture(8, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x)
      picture.Set(x, y, static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 60), 7);
  std::vector<uint8_t> file;
  ASSERT_TRUE(sample::EncodeDds(picture, &file));
  plat::gfx::Image image;
  ASSERT_EQ(plat::gfx::DecodeImage(file.data(), file.size(), &image), plat::gfx::kOk);
  ASSERT_EQ(image.levels.size(), 1u);
  EXPECT_EQ(image.format, plat::gfx::kFormatA8R8G8B8);
  ASSERT_EQ(image.levels[0].width, 8);
  ASSERT_EQ(image.levels[0].height, 4);
  for (int32_t y = 0; y < 4; ++y)
    EXPECT_EQ(std::memcmp(image.levels[0].bytes.data() + y * image.levels[0].pitch,
                          picture.pixels.data() + y * 8 * 4, 8 * 4),
              0)
        << y;
}

TEST(SampleContent, TheTitleSongIsAWaveFileOfItsSamples) {
  const std::vector<uint8_t> song = sample::TitleSong();
  ASSERT_GT(song.size(), 44u);
  const auto word = [&](size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(song[at + i]) << (8 * i);
    return value;
  };
  EXPECT_EQ(std::string(song.begin(), song.begin() + 4), "RIFF");
  EXPECT_EQ(word(4, 4), song.size() - 8);
  EXPECT_EQ(std::string(song.begin() + 8, song.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(word(16, 4), 16u);
  EXPECT_EQ(word(20, 2), 1u);      // PCM
  EXPECT_EQ(word(22, 2), 1u);      // mono
  EXPECT_EQ(word(24, 4), 22050u);  // samples a second
  EXPECT_EQ(word(28, 4), 44100u);  // bytes a second
  EXPECT_EQ(word(32, 2), 2u);      // bytes a sample
  EXPECT_EQ(word(34, 2), 16u);     // bits a sample
  EXPECT_EQ(std::string(song.begin() + 36, song.begin() + 40), "data");
  EXPECT_EQ(word(40, 4), song.size() - 44);
  // Not silence.
  int16_t loudest = 0;
  for (size_t at = 44; at + 1 < song.size(); at += 2)
    loudest = std::max<int16_t>(loudest, static_cast<int16_t>(word(at, 2)));
  EXPECT_GT(loudest, 1000);
}

TEST(SampleContent, TextIsSetInTheFontAndAMissingFontIsSaid) {
  sample::Typesetter missing;
  std::string why;
  EXPECT_FALSE(missing.Open("/nonexistent/font.ttf", &why));
  EXPECT_NE(why.find("/nonexistent/font.ttf"), std::string::npos);
  sample::Typesetter type;
  ASSERT_TRUE(type.Open(VT_SAMPLE_FONT, &why)) << why;
  EXPECT_EQ(type.FamilyName(), "DejaVu Sans");
  EXPECT_GT(type.Measure("Loading", 40), type.Measure("Loading", 20));
  // The legal screen carries text: bright glyph pixels on its dark ground.
  sample::Picture legal = sample::LegalScreen(type, "DejaVu Sans");
  int bright = 0;
  for (int32_t y = 0; y < legal.height; ++y)
    for (int32_t x = 0; x < legal.width; ++x) bright += legal.At(x, y)[2] > 200;
  EXPECT_GT(bright, 1000);
}

}  // namespace
