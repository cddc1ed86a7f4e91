// vtpicture as the scripted program runs start it: a screenshot BMP against
// a reference PNG, whole or only in a box with its own channel tolerance,
// and the exit codes of a match, a mismatch and an unreadable screenshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Graphics/GfxImage.h"
#include "platform/Process.h"
#include "testsupport/PngPicture.h"

namespace {

class Vtpicture : public ::testing::Test {
 protected:
  static constexpr int32_t kEdge = 20;
  void SetUp() override {
    char pattern[] = "/tmp/vt-vtpicture-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The reference: the grey a boxed comparison paints around its box, a
    // white mark in the box [5, 15) x [5, 10).
    testsupport::PngPixels reference{kEdge, kEdge, std::vector<uint32_t>(kEdge * kEdge, 0x303030)};
    for (int32_t y = 5; y < 10; ++y)
      for (int32_t x = 5; x < 15; ++x) reference.pixels[y * kEdge + x] = 0xFFFFFF;
    pixels_ = reference.pixels;
    std::vector<uint8_t> png;
    ASSERT_TRUE(testsupport::EncodePng(reference, &png));
    std::ofstream(folder_ + "/Reference.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // The shot of pixels_ as the program saves it: a 24-bit BMP.
  void WriteShot() {
    std::vector<uint32_t> argb(pixels_);
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(plat::gfx::EncodeBmp(
        {kEdge, kEdge, plat::gfx::kFormatX8R8G8B8, kEdge * 4, reinterpret_cast<uint8_t*>(argb.data())},
        &bmp));
    std::ofstream(folder_ + "/Shot.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  }
  int32_t Run(const std::vector<std::string>& box) {
    plat::ProcessRun run;
    run.program = VT_VTPICTURE_PROGRAM;
    run.args = {folder_ + "/Shot.bmp", folder_ + "/Reference.png"};
    run.args.insert(run.args.end(), box.begin(), box.end());
    run.standardError = folder_ + "/err.txt";
    run.timeoutMs = 60000;
    int32_t exitCode = -1;
    EXPECT_EQ(plat::RunHostProcess(run, &exitCode), plat::ProcessResult::kExited);
    return exitCode;
  }

  std::string folder_;
  std::vector<uint32_t> pixels_;
};

TEST_F(Vtpicture, TheBoxAloneCountsWithItsOwnShareAndChannelTolerance) {
  const std::vector<std::string> box = {"4", "4", "16", "11"};
  const std::vector<std::string> loose = {"4", "4", "16", "11", "64"};
  WriteShot();
  EXPECT_EQ(Run({}), 0) << "the same picture";
  // The whole picture's background changes around the box: only the boxed
  // comparison passes.
  for (int32_t x = 0; x < kEdge; ++x) pixels_[x] = pixels_[(kEdge - 1) * kEdge + x] = 0xFF0000;
  WriteShot();
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(Run(box), 0);
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/Reference.actual.png")) << "the whole run's mismatch";
  // Two pixels of the box's 84 go past the tolerance: beyond its 1 %.
  pixels_[6 * kEdge + 6] = pixels_[7 * kEdge + 7] = 0x000000;
  WriteShot();
  EXPECT_EQ(Run(box), 1);
  EXPECT_EQ(Run(loose), 1) << "a missing mark is beyond any scene's change";
  // The box's background a little lighter: only the channel tolerance lets
  // it pass.
  pixels_[6 * kEdge + 6] = pixels_[7 * kEdge + 7] = 0xFFFFFF;
  for (int32_t x = 4; x < 16; ++x) pixels_[4 * kEdge + x] = pixels_[10 * kEdge + x] = 0x505050;
  WriteShot();
  EXPECT_EQ(Run(box), 1);
  EXPECT_EQ(Run(loose), 0);
}

TEST_F(Vtpicture, AShotThatCannotBeReadOrABadBoxIsNoComparison) {
  std::ofstream(folder_ + "/Shot.bmp", std::ios::binary) << "BM not a picture";
  EXPECT_EQ(Run({}), 2);
  WriteShot();
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"4", "4", "4", "11"},
                                              {"-1", "4", "16", "11"},
                                              {"4", "4", "16", "11", "300"},
                                              {"4", "4", "16"}})
    EXPECT_EQ(Run(bad), 2) << bad.size();
}

}  // namespace
