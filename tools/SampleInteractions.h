// The sample map's timed crate and enumerating shrine.
#pragma once
#include "testsupport/SampleInteractions.h"

class TSystemResourcePack;

namespace sample {

// Writes their pack beside the map and places them in the map; 0, or 1 with
// a message.
int WriteSampleInteractions(const char* mapPath);

// The system pack's interaction type and type set of the well; 0, or 1 with
// a message.
int FillSampleInteractionSettings(TSystemResourcePack& pack);

}  // namespace sample
