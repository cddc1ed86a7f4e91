// The sample map's scripted movers: two groups of walkers that the sample
// level script sends along the waypoint loop and to the rally point.
#pragma once
#include <string>

#include "testsupport/SampleScriptMoves.h"

namespace sample {

// Writes the walkers' pack beside the map and places their sides, groups and
// walkers, and the ambush with its volume, whose script is read from the
// scripts' folder, in the map; 0, or 1 with a message.
int WriteSampleScriptMoves(const char* mapPath, const std::string& scriptFolder);

}  // namespace sample
