// The sample map's healer and the ailing friend it heals.
#pragma once
#include "testsupport/SampleHealer.h"

namespace sample {

// Writes the healer's pack beside the map and places the two, their group
// and its side in the map; 0, or 1 with a message.
int WriteSampleHealer(const char* mapPath);

}  // namespace sample
