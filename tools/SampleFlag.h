// The sample's guard flag: a pack with the flag item resource (its pole's
// mesh and model) that the map lists, so that the game's item
// resources hold a flag for its players, and the flag's times in the system
// pack. vtpack's "sample" command writes them.
#pragma once

#include "testsupport/SampleFlag.h"

class TCharacterR;
class TSystemResourcePack;

namespace sample {

// The item classes the pack stores (the flag's resource and entity), unless
// registered.
void RegisterFlagContentClasses();
// Adds the empty kGuardModeName mode to the kind; false when not made.
bool AddGuardMode(TCharacterR* kind);
// "Flag Remove Time" and "Flag Fade Time" of the control settings.
void FillSampleFlagSettings(TSystemResourcePack& pack);
// Writes the pack at kFlagPackPath and lists it in the map at `mapPath`. 0,
// or 1 after a message on stderr.
int WriteSampleFlag(const char* mapPath);

}  // namespace sample
