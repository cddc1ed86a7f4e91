// The sample map's drunkard with its beer and the bomb avoider with its bomb
// (testsupport/SampleFlight.h names them). vtpack's "sample" command writes
// them after the characters.
#pragma once

namespace sample {

// Writes the pack at kFlightPackPath, then adds the characters, the beer and
// the bomb and the pack's record to the map file at `mapPath`. 0, or 1 after
// a message on stderr.
int WriteSampleFlight(const char* mapPath);

}  // namespace sample
