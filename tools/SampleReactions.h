// The sample map's timid villagers and their prowler (testsupport/SampleReactions.h
// names them). vtpack's "sample" command writes them after the characters.
#pragma once

namespace sample {

// Writes the pack at kReactionPackPath, then adds the group, the characters
// and the pack's record to the map file at `mapPath`. 0, or 1 after a
// message on stderr.
int WriteSampleReactions(const char* mapPath);

}  // namespace sample
