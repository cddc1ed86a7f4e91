// The sample map's archers, their captain and the practice minions they
// shoot at.
#pragma once
#include "testsupport/SampleArchers.h"

namespace sample {

// Writes the archers' pack beside the map and places the characters in the
// map; 0, or 1 with a message.
int WriteSampleArchers(const char* mapPath);

}  // namespace sample
