// The greens' map: a small map of its own beside the sample map, with the
// first player's avatar (of the characters' pack) at its entry point, its
// group of green minions and a brown, the large enemy the greens ride and a
// mount for the brown, the three kinds and the mount's rider kind in a pack
// of their own.
#pragma once
#include "testsupport/SampleGreens.h"

namespace sample {

// Writes the greens' pack and fills the map at `mapPath` (written before,
// empty), taking the avatar's and the marker's kinds from the finished
// sample map at `sampleMapPath`; 0, or 1 with a message.
int WriteSampleGreens(const char* mapPath, const char* sampleMapPath);

}  // namespace sample
