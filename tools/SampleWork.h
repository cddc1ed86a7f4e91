// The sample's work objects: a pack with the pushable's and the axle's
// resources on the crates' model, and the two placed in the map. vtpack's
// "sample" command writes them.
#pragma once

#include "testsupport/SampleWork.h"

namespace sample {

// Writes the pack at kWorkPackPath, places the objects and lists the pack
// in the map at `mapPath`. 0, or 1 after a message on stderr.
int WriteSampleWork(const char* mapPath);

}  // namespace sample
