#include <gtest/gtest.h>

#include "kz/Terrain/KZTerrain.h"

// The surface byte is the stored cell's third byte; rows and columns outside
// the terrain read its nearest edge cell.
TEST(TerrainData, CellSurfaceReadsTheThirdByteOfTheClampedCell) {
  TKZTerrainData data;
  EXPECT_EQ(data.GetCellSurface(0, 0), 0u) << "an empty terrain";
  TKZTerrainCreateRecord record;
  record.width = 4;
  record.depth = 3;
  ASSERT_EQ(data.Create(record), 0);
  uint32_t* cells = data.GetCells();
  for (int32_t z = 0; z < 3; ++z)
    for (int32_t x = 0; x < 4; ++x) cells[z * 4 + x] = 0xAA000055u | static_cast<uint32_t>(10 * z + x) << 16;

  struct Case {
    int32_t z, x;
    uint32_t surface;
  } cases[] = {
      {1, 2, 12}, {0, 0, 0}, {2, 3, 23},
      {1, -3, 10},  // a column left of the terrain reads column 0
      {1, 9, 13},   // right of it the last column
      {7, 1, 21},   // below it the last row
      {-1, 1, 1},   // above it the first row, not memory before the cells
  };
  for (const Case& c : cases) EXPECT_EQ(data.GetCellSurface(c.z, c.x), c.surface) << c.z << "," << c.x;
}
