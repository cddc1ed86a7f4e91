// What goes with every change of an entity's resource: a name saying what the
// change is for and three options that a character honours when it takes on
// the new resource. The declaring step owns the record and its name; no
// resource change keeps it past the call.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"

struct TKZResourceChangeRequest {
  TEString name;             // "Mounting", "Dismounting"
  uint8_t keepLife = 0;      // a character keeps its life and its life values
  uint8_t takeResists = 0;   // its life tracker takes the new resource's resists
  uint8_t keepMana = 0;      // it keeps its mana
};

// Empties the name (no buffer) and clears the three flags; answers the request.
TKZResourceChangeRequest* InitResourceChangeRequest(TKZResourceChangeRequest* request);
