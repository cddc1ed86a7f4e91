// The QA menu's frame rate counter: the rate over the last ten frames.
#include <gtest/gtest.h>

#include <vector>

#include "game/Menus/Play/FrameRateWindow.h"

namespace frameratewindowtests {

TEST(FrameRateWindow, TheRateIsTakenOverTheLastTenFrames) {
  const struct {
    std::vector<int64_t> lengths;  // microseconds, in order
    int32_t rate;
  } cases[] = {
      {{}, 0},
      {{0, -5}, 0},                                   // lengths of nothing are not frames
      {{100000}, 10},
      {std::vector<int64_t>(10, 33000), 30},          // 30.3 rounded
      {{50000, 150000}, 10},
      // Twenty short frames, then ten of 100 ms: only the last ten count.
      {[] {
         std::vector<int64_t> v(20, 10000);
         v.insert(v.end(), 10, 100000);
         return v;
       }(),
       10},
  };
  for (const auto& c : cases) {
    TFrameRateWindow window;
    for (int64_t length : c.lengths) window.Update(0, length);
    EXPECT_EQ(window.FramesPerSecond(), c.rate) << c.lengths.size() << " frames";
  }
}

}  // namespace frameratewindowtests
