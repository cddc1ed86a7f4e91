// The sample's effects: a pack of one effect resource (fire, splash, dust
// burst) and sound-event lists over the sample sounds. vtpack's "sample"
// command writes it after the map and lists it in the map's packs.
#pragma once
#include "testsupport/SampleEffects.h"

namespace sample {

// Writes the pack at kEffectPackPath and adds its record to the map file at
// `mapPath`. 0, or 1 after a message on stderr.
int WriteSampleEffects(const char* mapPath);

}  // namespace sample
