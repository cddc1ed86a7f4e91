// The gust draw's mix: 40 of 70 buckets weak, 20 medium, 10 strong.
#include <gtest/gtest.h>

#include "render/Scene/REWindField.h"

namespace {

TEST(WindGustShare, WeakMediumAndStrongGustsComeInFourSeventhsTwoSeventhsAndOneSeventh) {
  SceneWindField field;
  constexpr int kDraws = 70000;
  int weak = 0, medium = 0, strong = 0;
  for (int i = 0; i < kDraws; ++i) {
    const float strength = field.NewGust();
    if (strength < 0.57f)
      ++weak;
    else if (strength < 0.86f)
      ++medium;
    else
      ++strong;
  }
  // One bucket more or less moves a share by 1/70 (0.014); the tolerance is
  // well inside that and well outside the sampling noise (about 0.002).
  EXPECT_NEAR(40.0 / 70.0, static_cast<double>(weak) / kDraws, 0.006);
  EXPECT_NEAR(20.0 / 70.0, static_cast<double>(medium) / kDraws, 0.006);
  EXPECT_NEAR(10.0 / 70.0, static_cast<double>(strong) / kDraws, 0.006);
}

}  // namespace
