// The sample map's breakable wall.
#pragma once
#include "testsupport/SampleWall.h"

namespace sample {

// Writes the wall's pack beside the map and places the wall in the map's
// base layer; 0, or 1 with a message.
int WriteSampleWall(const char* mapPath);

}  // namespace sample
