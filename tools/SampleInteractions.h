// The sample map's timed crate and enumerating shrine.
#pragma once
#include "testsupport/SampleInteractions.h"

namespace sample {

// Writes their pack beside the map and places them in the map; 0, or 1 with
// a message.
int WriteSampleInteractions(const char* mapPath);

}  // namespace sample
