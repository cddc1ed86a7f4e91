#include "game/Machines/WorkObjects.h"

void RegisterWorkObjectClasses() {
  RegisterObjectClass<TPushableOE>();
  RegisterObjectClass<TWheelAxleOE>();
  RegisterObjectClass<TMinionConverterOE>();
  RegisterObjectClass<TMinionChangingRoomOE>();
}

void TPossessionObeliskOE::SetMinionCount(int32_t count) {
  minionCount = count;
  if (count < minionsToActivate) {
    active = 0;
  } else if (!active) {
    active = 1;
    ++activations;
  }
}

void TPossessionObeliskOE::OnMinionStands(TKZEntity* minion) {
  standingMinion = minion;
  ++stands;
}

void TPossessionObeliskOE::OnAllMinionsLeft() {
  ++leaves;
  standingMinion = nullptr;
  minionCount = 0;
}
