// The sample map's terrain: the relief written into its terrain data, and a
// pack with its terrain set and the cliff data of its steep patches, which
// the map lists and links. vtpack's "map --relief" writes the relief, its
// "sample" command the pack after the map.
#pragma once
#include <cstdint>

#include "testsupport/SampleTerrain.h"

class TKZTerrainData;

namespace sample {

// Heights of ReliefHeight, the type of each cell by its height and slope,
// then the flags (the flat flag where the ground is walkable).
void WriteRelief(TKZTerrainData& data);
// The terrain type of cell (x, z) of the relief, 0..kTerrainTypeCount - 1.
uint8_t ReliefType(int32_t x, int32_t z);

// Writes the pack at kTerrainPackPath, then links its terrain set from the
// map file at `mapPath` and adds the pack's record. 0, or 1 after a message
// on stderr.
int WriteSampleTerrain(const char* mapPath);

}  // namespace sample
