// The sample map's rider and the host it rides.
#pragma once
#include "testsupport/SampleAttach.h"

namespace sample {

// Writes the attach pack beside the map and places the two, their group
// and its side in the map; 0, or 1 with a message.
int WriteSampleAttach(const char* mapPath);

}  // namespace sample
