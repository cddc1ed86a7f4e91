// The sample map's swaying materials: a pack of wind grass and two trees
// (testsupport/SampleSwaying.h), placed in the sample map's base layer.
#pragma once

namespace sample {

// Writes the pack at kSwayingPackPath, then adds the objects and the pack's
// record to the map file at `mapPath`. 0, or 1 after a message on stderr.
int WriteSampleSwaying(const char* mapPath);

}  // namespace sample
