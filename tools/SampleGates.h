// The stray minion of the first player and the minion gate it goes back to
// the tower through.
#pragma once
#include "testsupport/SampleGates.h"

namespace sample {

// Writes the gates' pack beside the map and places the stray minion and the
// gate in the map; 0, or 1 with a message.
int WriteSampleGates(const char* mapPath);

}  // namespace sample
