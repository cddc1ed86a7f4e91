#include "game/Machines/WorkObjects.h"

void RegisterWorkObjectClasses() {
  RegisterObjectClass<TPushableOE>();
  RegisterObjectClass<TWheelAxleOE>();
  RegisterObjectClass<TMinionConverterOE>();
  RegisterObjectClass<TMinionChangingRoomOE>();
}
