// The troop formation of the sample map and the group it drives.
#pragma once
#include "testsupport/SampleFormation.h"

namespace sample {

// Writes the formation's pack beside the map and places the formation and
// its group in the map; 0, or 1 with a message.
int WriteSampleFormation(const char* mapPath);

}  // namespace sample
