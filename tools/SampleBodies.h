// The sample map's physics bodies: crates that settle, a rock the level
// script kicks, a barrel floating in the basin, two PX objects with the
// weights that wake them, a ruin with a static presence and an urn that
// bursts, and the benchmark's slab.
#pragma once

#include "testsupport/SampleBodies.h"

namespace sample {

// Writes the bodies' pack beside the map and places the crates, the rock,
// its kick's target, the barrel, the PX objects, the weights, the ruin and
// the urn in the map; 0, or 1 with a message.
int WriteSampleBodies(const char* mapPath);

}  // namespace sample
