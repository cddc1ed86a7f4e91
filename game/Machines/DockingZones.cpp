/*
 * Tests whether an entity is held by a docking zone: first horizontal distance, then an owner that
 * is holding still, then facing. One finder applies that test down a zone list, while the other
 * compares owners only, so position and movement don't matter to it. Both skip null entries.
 */
#include "game/Machines/DockingZones.h"

#include <algorithm>
#include <cmath>

#include "base/Math/EMatrix.h"
#include "game/Machines/Ship.h"

namespace {

constexpr float kDockPi = 3.14159265358979f;

bool IsMovingShip(const TKZEntity* entity) {
  // A zone with no owner, or one owned by something other than a ship, is never blocked by
  // movement.
  if (!entity || !entity->IsKindOf(TShipOE::kClassId)) return false;
  const auto* ship = static_cast<const TShipOE*>(entity);
  const float speedSquared = ship->velocity.x * ship->velocity.x + ship->velocity.z * ship->velocity.z;
  return speedSquared > kDockOwnerMaxSpeedSquared || ship->turnRate > kDockOwnerMaxTurnRate;
}

}  // namespace

bool IsInDockingZone(const TDockingZone& zone, TKZLocalEntity* ship) {
  if (!ship) return false;
  TEVector3 centre, direction;
  zone.GetWorldPlacement(&centre, &direction);
  const TKZTransform& at = ship->GetWorldTransform();
  const float dx = at.position.x - centre.x, dz = at.position.z - centre.z;
  // Written as a negated "less than", so a NaN distance is turned away too.
  if (!(std::sqrt(dx * dx + dz * dz) < zone.radius)) return false;
  if (IsMovingShip(zone.owner)) return false;
  TEVector3 forward;
  QuaternionRotateVector(at.rotation, {0.0f, 0.0f, 1.0f}, &forward);
  if (ship->IsKindOf(TShipOE::kClassId)) {
    // A dot product a hair past +-1 (rounding) still names an angle.
    const float dot = std::clamp(forward.x * direction.x + forward.y * direction.y + forward.z * direction.z, -1.0f,
                                 1.0f);
    const float a = std::acos(dot);
    // With a threshold of 0.5, an angle of 0.3 passes the first test and 3.0 the second (0.14 left
    // to pi), while 1.5 fails both.
    return a < zone.angleThreshold || zone.angleThreshold > kDockPi - a;
  }
  const float heading = std::atan2(forward.z, forward.x), zoneHeading = std::atan2(direction.z, direction.x);
  return std::fabs(heading - zoneHeading) < zone.angleThreshold;
}

TDockingZone* FindDockingZone(const std::vector<TDockingZone*>& zones, TKZLocalEntity* ship) {
  for (TDockingZone* zone : zones)
    if (zone && IsInDockingZone(*zone, ship)) return zone;
  return nullptr;
}

TDockingZone* FindEntityDockingZone(const std::vector<TDockingZone*>& zones, const TKZEntity* entity) {
  for (TDockingZone* zone : zones)
    if (zone && entity && zone->owner == entity) return zone;
  return nullptr;
}
