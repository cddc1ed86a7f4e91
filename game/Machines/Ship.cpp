#include "game/Machines/Ship.h"

#include "base/System/EHooks.h"

namespace {

TShipOE::CrewStrikeFn crewStrike = nullptr;

}  // namespace

void TShipOE::SetCrewStrike(CrewStrikeFn strike) { crewStrike = strike; }
VT_HOOK("TShipOE::SetCrewStrike", crewStrike != nullptr)

void TShipOE::StartBoost() {
  boost = 1;
  if (steerer && drummer && crewStrike) {
    // Both stay alive through the strike, whatever their actions do.
    TERef heldSteerer = steerer;
    TERef heldDrummer = drummer;
    crewStrike(heldSteerer.Get(), heldDrummer.Get());
  }
}

void RegisterShipClasses() { RegisterObjectClass<TShipOE>(); }
