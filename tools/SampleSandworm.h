// The sample map's sandworm and its prey (testsupport/SampleSandworm.h names
// them). vtpack's "sample" command writes them after the characters.
#pragma once

namespace sample {

// Writes the pack at kSandwormPackPath, then adds the sandworm, its prey and
// the pack's record to the map file at `mapPath`. 0, or 1 after a message on
// stderr.
int WriteSampleSandworm(const char* mapPath);

}  // namespace sample
