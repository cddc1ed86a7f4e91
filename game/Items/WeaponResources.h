// The weapon kind a weapon's resource answers (0 none or another kind, 1
// sword, 2 double sword, 3 axe, 4 double axe, 5 spear, 6 bow, 7 bludgeon, 8
// double bludgeon, 9 dagger), as the character actions read it.
#pragma once
#include <cstdint>

#include "game/Items/ItemClasses.h"

// The weapon kind of the item resource in a weapon slot; 0 for none.
int32_t WeaponKindOf(const TEObject* itemResource);
