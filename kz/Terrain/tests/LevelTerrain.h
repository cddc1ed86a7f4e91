// A terrain of the size at one sample in every cell (type byte 0), for the
// terrain tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "kz/Terrain/KZTerrain.h"

namespace terraintest {

inline void Level(TKZTerrainData* data, int32_t width, int32_t depth, uint32_t sample) {
  TKZTerrainCreateRecord record;
  record.width = width;
  record.depth = depth;
  ASSERT_EQ(0, data->Create(record));
  for (int32_t n = 0; n < width * depth; ++n) data->GetCells()[n] = sample;
}

}  // namespace terraintest
