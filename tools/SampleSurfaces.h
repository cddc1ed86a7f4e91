// The sample map's surface materials: a pack of a furred creature, a
// vision pool, a relief wall and a waterfall, placed in the map's base
// layer (testsupport/SampleSurfaces.h names them). vtpack's "sample" command
// writes them after the map.
#pragma once

namespace sample {

// Writes the pack at kSurfacePackPath, then adds the objects and the pack's
// record to the map file at `mapPath`. 0, or 1 after a message on stderr.
int WriteSampleSurfaces(const char* mapPath);

}  // namespace sample
