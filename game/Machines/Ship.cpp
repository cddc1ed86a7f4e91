#include "game/Machines/Ship.h"

void RegisterShipClasses() { RegisterObjectClass<TShipOE>(); }
