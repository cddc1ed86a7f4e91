// The sample map's scripted movers: two groups of walkers that the sample
// level script sends along the waypoint loop and to the rally point.
#pragma once
#include "testsupport/SampleScriptMoves.h"

namespace sample {

// Writes the walkers' pack beside the map and places their side, groups and
// walkers in the map; 0, or 1 with a message.
int WriteSampleScriptMoves(const char* mapPath);

}  // namespace sample
