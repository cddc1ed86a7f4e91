// A ship pushed from a point gains velocity away from it by the pusher's
// fall-off, measured from its hull.
#include <gtest/gtest.h>

#include "game/Machines/Ship.h"

namespace shippushtest {

TEST(ShipPush, AwayFromThePointByTheFallOff) {
  TShipOE ship;
  ship.worldTransform.position = {13.0f, 0.0f, 14.0f};  // 5 m from (10, 10)
  ship.ApplyPush(10.0f, 10.0f, 5.0f, 50.0f, 100.0f);
  EXPECT_FLOAT_EQ(ship.velocity.x, 60.0f);
  EXPECT_FLOAT_EQ(ship.velocity.z, 80.0f);
  EXPECT_EQ(ship.velocity.y, 0.0f);
  // A pull, and halfway through the fall-off.
  TShipOE far;
  far.worldTransform.position = {10.0f, 0.0f, 37.5f};
  far.ApplyPush(10.0f, 10.0f, 5.0f, 50.0f, -100.0f);
  EXPECT_FLOAT_EQ(far.velocity.z, -50.0f);
  // Beyond the maximum, or at the point itself: no push.
  TShipOE beyond;
  beyond.worldTransform.position = {70.0f, 0.0f, 10.0f};
  beyond.ApplyPush(10.0f, 10.0f, 5.0f, 50.0f, 100.0f);
  TShipOE on;
  on.worldTransform.position = {10.0f, 3.0f, 10.0f};
  on.ApplyPush(10.0f, 10.0f, 5.0f, 50.0f, 100.0f);
  EXPECT_EQ(beyond.velocity.x + on.velocity.x + on.velocity.z, 0.0f);
}

}  // namespace shippushtest
