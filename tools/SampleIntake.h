// The sample's converter and altar: a pack with their resources on the
// crates' model, and the two placed in the map. vtpack's "sample" command
// writes them.
#pragma once

#include "testsupport/SampleIntake.h"

namespace sample {

// Writes the pack at kIntakePackPath, places the objects and lists the pack
// in the map at `mapPath`. 0, or 1 after a message on stderr.
int WriteSampleIntake(const char* mapPath);

}  // namespace sample
