// The sample map's script-driven movers: a gate wing, a platform on a
// circular move path and a quest marker.
#pragma once

class TKZMap;
class TMovePathManager;

#include "testsupport/SampleMovers.h"

namespace sample {

// Writes the movers' pack beside the map and places the wing, the platform
// and the marker, and the platform's move path, in the map; 0, or 1 with a
// message. The map's move paths are those `movePathsOf` gives (null when
// the map holds none).
int WriteSampleMovers(const char* mapPath, TMovePathManager* (*movePathsOf)(TKZMap* map));

}  // namespace sample
