// The sample map's hazards: the spike trap, the windmill and the fire pit.
#pragma once
#include "testsupport/SampleHazards.h"

namespace sample {

// Writes the hazards' pack beside the map and places them in the map; 0, or
// 1 with a message.
int WriteSampleHazards(const char* mapPath);

}  // namespace sample
