/*
 * Changes a ship's motion through pushes and starts its boost, which may set off the crew strike
 * through one function shared by all ships.
 */
#include "game/Machines/Ship.h"

#include <cmath>

#include "base/System/EHooks.h"
#include "game/Components/ShipPusher.h"

namespace {

TShipOE::CrewStrikeFn crewStrike = nullptr;

}  // namespace

void TShipOE::SetCrewStrike(CrewStrikeFn strike) { crewStrike = strike; }
VT_HOOK("TShipOE::SetCrewStrike", crewStrike != nullptr)

void TShipOE::StartBoost() {
  // The flag is set even when no strike can follow.
  boost = 1;
  if (steerer && drummer && crewStrike) {
    // Both stay alive through the strike, whatever their actions do.
    TERef heldSteerer = steerer;
    TERef heldDrummer = drummer;
    crewStrike(heldSteerer.Get(), heldDrummer.Get());
  }
}

void TShipOE::ApplyPush(float x, float z, float minRange, float maxRange, float force) {
  const TEVector3& at = GetWorldTransform().position;
  const float dx = at.x - x, dz = at.z - z;
  const float distance = std::sqrt(dx * dx + dz * dz);
  const float push = ShipPushForce(distance, minRange, maxRange, force);
  // At the point itself there is no away.
  if (push == 0.0f || !(distance > 0.0f)) return;
  // Dividing by the distance gives a unit direction: an offset of (3, 4) with a push of 10 adds 6
  // to x and 8 to z.
  velocity.x += dx / distance * push;
  velocity.z += dz / distance * push;
}

void RegisterShipClasses() { RegisterObjectClass<TShipOE>(); }
