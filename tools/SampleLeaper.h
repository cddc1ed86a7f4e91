// The sample map's leaping creature and its two enemies.
#pragma once
#include "testsupport/SampleLeaper.h"

namespace sample {

// Writes the leaper's pack beside the map and places the three, their
// groups and sides in the map; 0, or 1 with a message.
int WriteSampleLeaper(const char* mapPath);

}  // namespace sample
