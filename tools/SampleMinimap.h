// The sample's minimap: the generated "[MINIMAP]" textures, the marker
// resources (the avatar's and the treasure's) and the treasure placed in the
// sample map with its marker.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "base/Object/EObject.h"
#include "testsupport/SampleMinimap.h"

class TSystemResourcePack;

namespace sample {

// The "[MINIMAP]" textures, by number.
std::vector<std::pair<int32_t, TERef>> MinimapTextures();

// Writes the marker pack at kMinimapPackPath, then adds the treasure and the
// pack's record to the map file at `mapPath`. 0, or 1 after a message on
// stderr.
int WriteSampleMinimap(const char* mapPath);

// The minimap settings' view radii.
void FillSampleMinimapSettings(TSystemResourcePack& pack);

}  // namespace sample
