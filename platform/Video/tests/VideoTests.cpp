// The headless video codec: its container is read safely, real video files
// are refused, frames step at the video's rate and report what they change.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Clock.h"
#include "platform/Video/Video.h"

namespace {

using plat::video::BuildContainer;
using plat::video::ContainerSpec;
using plat::video::OpenMemory;
using plat::video::Rect;
using plat::video::Video;

// The three frames differ on purpose: the first changes the whole picture, the second nothing, the
// third two areas. The stepping test counts on 1, 0 and 2 rectangles in that order.
ContainerSpec ThreeFrames() {
  ContainerSpec spec;
  spec.width = 64;
  spec.height = 32;
  spec.rate = 25;
  spec.frames = {{Rect{0, 0, 64, 32}}, {}, {Rect{2, 4, 10, 12}, Rect{60, 30, 64, 32}}};
  return spec;
}

// Writes the value low byte first, so 5000 (0x1388) is stored as 88 13 00 00. The caller must
// leave four bytes from `at` onwards.
void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(VideoContainer, MalformedAndTruncatedContainersAreRefused) {
  const std::vector<uint8_t> good = BuildContainer(ThreeFrames());
  // The intact container has to open first; otherwise the refusals below could come from a bad
  // base rather than from the damage.
  Video* video = OpenMemory(good.data(), good.size(), 0);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->FrameCount(), 3u);
  plat::video::Close(video);

  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Each row overwrites one 32-bit field of the built container. Offset 32 holds the first frame's
  // rectangle count and 36 the left edge of its first rectangle.
  const Damage damages[] = {
      {"magic", 0, 0x4B494221},         // "BIK!": a real video file
      {"no width", 4, 0},       {"huge height", 8, 5000},
      {"no frames", 12, 0},     {"more frames than bytes", 12, 100000},
      {"no rate", 16, 0},       {"no divisor", 20, 0},
      {"too many tracks", 28, 9},
      {"too many rectangles", 32, 65},  {"rectangle outside", 36, 1},  // left 1 + width 64 > 64
      {"rectangle count past the end", 32, 1000},
  };
  for (const Damage& d : damages) {
    // A fresh copy for each row keeps one damage from hiding the next.
    std::vector<uint8_t> bytes = good;
    Put(bytes, d.at, d.value);
    EXPECT_EQ(OpenMemory(bytes.data(), bytes.size(), 0), nullptr) << d.what;
  }
  // Cuts the container at every shorter length, zero included, so each byte up to the last is
  // shown to be required.
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_EQ(OpenMemory(good.data(), size, 0), nullptr) << "cut at " << size;
  EXPECT_EQ(OpenMemory(nullptr, 100, 0), nullptr);
  const char bink[] = "BIKi\x10\x00\x00\x00 and the rest of a real video file";
  EXPECT_EQ(OpenMemory(bink, sizeof(bink), 0), nullptr);
  // Zero here shows that the good video was closed and that no refused one stayed counted as open.
  EXPECT_EQ(plat::video::OpenVideoCount(), 0);
}

TEST(VideoContainer, FramesStepAtTheRateAndReportTheirRectangles) {
  plat::FakeClock clock;
  // One tick is one microsecond, so 25 frames a second come 1,000,000 / 25 = 40,000 ticks apart.
  clock.frequency = 1000000;
  clock.count = 1000;
  plat::InstallFakeClock(&clock);
  const std::vector<uint8_t> bytes = BuildContainer(ThreeFrames());
  Video* video = OpenMemory(bytes.data(), bytes.size(), 0);
  ASSERT_NE(video, nullptr);
  plat::video::FrameBuffersInfo info;
  video->GetFrameBuffersInfo(&info);
  EXPECT_EQ(info.chromaWidth, 32);
  EXPECT_EQ(info.chromaHeight, 16);
  EXPECT_FALSE(info.planes[0][plat::video::kPlaneAlpha].needed);

  video->Pause(true);
  EXPECT_FALSE(video->IsFrameDue());
  video->Pause(false);
  EXPECT_TRUE(video->IsFrameDue());  // the first frame at once
  video->DoFrame();
  video->NextFrame();
  EXPECT_EQ(video->ChangedRects().size(), 1u);
  EXPECT_FALSE(video->IsFrameDue());
  clock.count += 39999;  // 25 a second: 40,000 microseconds apart
  EXPECT_FALSE(video->IsFrameDue());
  clock.count += 1;
  EXPECT_TRUE(video->IsFrameDue());
  video->DoFrame();
  video->NextFrame();
  EXPECT_TRUE(video->ChangedRects().empty());
  clock.count += 100000;  // late by more than a frame
  EXPECT_TRUE(video->ShouldSkip());
  video->DoFrame();
  // The rectangles belong to the frame last decoded: here they are read before NextFrame, above
  // after it, with no difference.
  ASSERT_EQ(video->ChangedRects().size(), 2u);
  EXPECT_EQ(video->ChangedRects()[1].right, 64);
  video->NextFrame();
  EXPECT_EQ(video->CurrentFrame(), 3u) << "the last frame stays";
  // Frame numbers start at 1, and asking for 0 lands on the first frame.
  video->Goto(0);
  EXPECT_EQ(video->CurrentFrame(), 1u);
  plat::video::Close(video);
  // The clock lives on this test's stack, so it must be uninstalled before the test returns.
  plat::InstallFakeClock(nullptr);
}

}  // namespace
