// The sample's changing room and mount gate: a pack with their resources
// on the crates' model, and the two placed in the map. vtpack's "sample"
// command writes them.
#pragma once

#include "testsupport/SampleRooms.h"

namespace sample {

// Writes the pack at kRoomsPackPath, places the objects and lists the pack
// in the map at `mapPath`. 0, or 1 after a message on stderr.
int WriteSampleRooms(const char* mapPath);

}  // namespace sample
