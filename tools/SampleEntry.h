// The sample map's default entry point of the first player.
#pragma once
#include "testsupport/SampleEntry.h"

namespace sample {

// Places the entry point at the avatar's place and links it as the
// player's default entry point; 0, or 1 with a message.
int WriteSampleEntryPoint(const char* mapPath);

}  // namespace sample
