// Damage values: scaling and adding keep every channel within 0..1,000,000.
#include <gtest/gtest.h>

#include <limits>

#include "game/Entity/Damage.h"

namespace {

TEST(DamageValues, ScaleAndAddToPositiveClampEveryChannel) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float start, factor, amount;
    float scaled, added;  // after Scale(factor); after AddToPositive(amount) on the start
  };
  const Case cases[] = {
      {10.0f, 2.5f, 5.0f, 25.0f, 15.0f},
      {10.0f, -1.0f, -20.0f, 0.0f, 0.0f},
      {900000.0f, 2.0f, 200000.0f, 1000000.0f, 1000000.0f},
      {0.0f, 3.0f, 5.0f, 0.0f, 0.0f},  // a channel without damage gains nothing
      {10.0f, nan, nan, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start * 1000 + c.factor);
    TDamageValues scaled;
    for (float& channel : scaled.channels) channel = c.start;
    TDamageValues added = scaled;
    scaled.Scale(c.factor);
    added.AddToPositive(c.amount);
    for (int32_t i = 0; i < kDamageChannelCount; ++i) {
      EXPECT_EQ(scaled.channels[i], c.scaled) << i;
      EXPECT_EQ(added.channels[i], c.added) << i;
    }
  }
}

}  // namespace
