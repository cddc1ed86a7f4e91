// The sample map's driven bodies: crates that settle, a rock the level
// script kicks and a barrel floating in the basin, and the benchmark's slab.
#pragma once

#include "testsupport/SampleBodies.h"

namespace sample {

// Writes the bodies' pack beside the map and places the crates, the rock,
// its kick's target and the barrel in the map; 0, or 1 with a message.
int WriteSampleBodies(const char* mapPath);

}  // namespace sample
