// The sample map's area markers: a pack of their resources and the markers
// placed in the sample map's base layer.
#pragma once
#include "testsupport/SampleAreas.h"

namespace sample {

// Writes the pack beside the map and places the markers; 0, or 1 with a
// message on stderr.
int WriteSampleAreas(const char* mapPath);

}  // namespace sample
