// Docking-zone queries: the radius edge, facing along and against the zone
// for ships and other machines, owner ships moving or steady at the limits,
// a dot product rounded past -1, and lists that hold no match.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Machines/DockingZones.h"
#include "game/Machines/Ship.h"

namespace dockingzonetest {

constexpr float kHalfTurn = 3.14159265358979f;

// A rotation about y by the angle: forward (0, 0, 1) turns to (sin, 0, cos).
TEQuaternion Heading(float angle) { return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)}; }

// The zone faces +z and gets no owner here, so a mover turned by Heading(a) stands at exactly the
// angle a to it.
TDockingZone ZoneAt(float x, float z, float radius, float threshold) {
  TDockingZone zone;
  zone.centre = {x, 0.0f, z};
  zone.radius = radius;
  zone.direction = {0.0f, 0.0f, 1.0f};
  zone.angleThreshold = threshold;
  return zone;
}

TEST(DockingZones, RadiusFacingAndKinds) {
  struct Case {
    const char* name;
    float x, z, heading, threshold;
    bool ship;
    bool inside;
  };
  // Facing is tried with a threshold of 0.4: a heading of 0.2 lies within it, a quarter turn does
  // not. A ship may also dock facing against the zone, while another machine may not; with
  // threshold 0 the reversed ship is refused too.
  const Case cases[] = {
      {"centre, along", 10.0f, 10.0f, 0.0f, 0.4f, true, true},
      {"just inside", 12.99f, 10.0f, 0.0f, 0.4f, true, true},
      {"on the radius", 13.0f, 10.0f, 0.0f, 0.4f, true, false},
      {"height does not count", 10.0f, 12.9f, 0.0f, 0.4f, true, true},
      {"ship against the zone", 10.0f, 10.0f, kHalfTurn, 0.4f, true, true},
      {"ship against, threshold 0", 10.0f, 10.0f, kHalfTurn, 0.0f, true, false},
      {"machine against the zone", 10.0f, 10.0f, kHalfTurn, 0.4f, false, false},
      {"machine along", 10.0f, 10.0f, 0.2f, 0.4f, false, true},
      {"ship across", 10.0f, 10.0f, kHalfTurn * 0.5f, 0.4f, true, false},
      {"machine across", 10.0f, 10.0f, kHalfTurn * 0.5f, 0.4f, false, false},
  };
  for (const Case& c : cases) {
    // With the centre at x 10 and radius 3, x 12.99 is 2.99 away and counts as inside, while 13.0
    // is exactly 3 away and does not: the edge itself is outside.
    TDockingZone zone = ZoneAt(10.0f, 10.0f, 3.0f, c.threshold);
    TShipOE ship;
    TMachineOE machine;
    TKZLocalEntity* mover = c.ship ? static_cast<TKZLocalEntity*>(&ship) : &machine;
    // The height of 7 is more than the radius away from the zone's height of 0, so the cases
    // expected inside pass only if height is left out of the distance.
    mover->worldTransform.position = {c.x, 7.0f, c.z};
    mover->worldTransform.rotation = Heading(c.heading);
    EXPECT_EQ(IsInDockingZone(zone, mover), c.inside) << c.name;
  }
  EXPECT_FALSE(IsInDockingZone(ZoneAt(0.0f, 0.0f, 3.0f, 0.4f), nullptr));
}

TEST(DockingZones, AMovingOwnerShipHoldsNoneAndTheLimitsAreSteady) {
  struct Case {
    float vx, vz, turn;
    bool holds;
  };
  // The limits themselves still hold: a speed of 0.5, also as (0.3, 0.4) whose length is 0.5, and
  // a turn rate of 0.1. Just above them, 0.51 and 0.11, the zone holds nothing.
  const Case cases[] = {{0.0f, 0.0f, 0.0f, true},  {0.5f, 0.0f, 0.0f, true},  {0.3f, 0.4f, 0.0f, true},
                        {0.0f, 0.51f, 0.0f, false}, {0.0f, 0.0f, 0.1f, true}, {0.0f, 0.0f, 0.11f, false},
                        {0.0f, 0.0f, -3.0f, true}};
  for (const Case& c : cases) {
    TShipOE owner;
    owner.worldTransform.position = {10.0f, 0.0f, 10.0f};
    owner.worldTransform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    // The vertical speed of 5 is far above the limit in every row, so only the x and z parts may
    // count.
    owner.velocity = {c.vx, 5.0f, c.vz};
    owner.turnRate = c.turn;
    // With an owner the centre is relative to it: (0, 2) from the owner at (10, 10) lies at (10,
    // 12), and the ship at z 12.5 is 0.5 away. Read as a world position it would be about 14.5
    // away and no row could hold.
    TDockingZone zone = ZoneAt(0.0f, 2.0f, 3.0f, 0.4f);
    zone.owner = &owner;
    TShipOE ship;
    ship.worldTransform.position = {10.0f, 0.0f, 12.5f};
    ship.worldTransform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(IsInDockingZone(zone, &ship), c.holds) << c.vx << " " << c.vz << " " << c.turn;
  }
}

TEST(DockingZones, ADotProductRoundedPastMinusOneStillDocks) {
  // The ship stands about 0.71 from the centre, well within the radius, so only the facing can
  // decide. An arc cosine of a value past -1 or 1 is NaN, which fails every ordered comparison and
  // would lose the ship.
  TDockingZone zone = ZoneAt(0.0f, 0.0f, 3.0f, 0.4f);
  TShipOE ship;
  ship.worldTransform.position = {0.5f, 0.0f, 0.5f};
  // A rotation a little longer than unit: its forward is a little longer
  // than 1, so the dot product lies a hair past -1 (and +1).
  ship.worldTransform.rotation = {0.0f, 1.002f, 0.0f, 0.0f};
  EXPECT_TRUE(IsInDockingZone(zone, &ship)) << "against the zone";
  ship.worldTransform.rotation = {0.0f, 0.0f, 0.0f, 1.002f};
  EXPECT_TRUE(IsInDockingZone(zone, &ship)) << "along it";
}

TEST(DockingZones, FindTheFirstThatHoldsAndTheEntitysOwn) {
  std::vector<TDockingZone*> none;
  TShipOE ship;
  ship.worldTransform.position = {10.0f, 0.0f, 10.0f};
  ship.worldTransform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(FindDockingZone(none, &ship), nullptr);
  EXPECT_EQ(FindEntityDockingZone(none, &ship), nullptr);
  TDockingZone far = ZoneAt(50.0f, 50.0f, 3.0f, 0.4f), first = ZoneAt(10.0f, 11.0f, 3.0f, 0.4f),
               second = ZoneAt(10.0f, 9.0f, 3.0f, 0.4f);
  TMachineOE dock;
  second.owner = &dock;
  // The null entry comes first, so both searches must step over it before they reach a match.
  std::vector<TDockingZone*> zones = {nullptr, &far, &first, &second};
  EXPECT_EQ(FindDockingZone(zones, &ship), &first);
  // This search goes by the zone's owner, not by where the entity stands: the ship lies in the
  // first zone but owns none, so it gets null below.
  EXPECT_EQ(FindEntityDockingZone(zones, &dock), &second);
  EXPECT_EQ(FindEntityDockingZone(zones, &ship), nullptr);
  EXPECT_EQ(FindEntityDockingZone(zones, nullptr), nullptr) << "unowned zones are nobody's";
}

}  // namespace dockingzonetest
