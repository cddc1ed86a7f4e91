// The sample map's big creature and the villagers it grasps.
#pragma once
#include "testsupport/SampleBigCreature.h"

namespace sample {

// Writes the creature's pack beside the map and places the three, their
// groups and sides in the map; 0, or 1 with a message.
int WriteSampleBigCreature(const char* mapPath);

}  // namespace sample
