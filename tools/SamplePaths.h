// The sample map's path markers: a pack of the marker resources and the
// markers placed in the sample map's base layer (testsupport/SamplePaths.h).
#pragma once

namespace sample {

// Writes the pack at kPathPackPath, then adds the markers and the pack's
// record to the map file at `mapPath`. 0, or 1 after a message on stderr.
int WriteSamplePaths(const char* mapPath);

}  // namespace sample
