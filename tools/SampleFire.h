// The sample map's fire: a haystack on the spike plate, a pine beside it,
// vegetation, a prop, a chest and a rock.
#pragma once
#include "testsupport/SampleFire.h"

namespace sample {

// Writes the fire's pack beside the map and places its objects in the
// map's base layer; 0, or 1 with a message.
int WriteSampleFire(const char* mapPath);

}  // namespace sample
