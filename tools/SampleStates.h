// The sample map's state objects: a gate and a lever.
#pragma once
#include "testsupport/SampleStates.h"

namespace sample {

// Writes the state objects' pack beside the map and places them in the
// map's base layer; 0, or 1 with a message.
int WriteSampleStates(const char* mapPath);

}  // namespace sample
