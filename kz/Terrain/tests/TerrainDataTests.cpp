#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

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

// Heights are the cells' 12-bit samples (x 128 / 4095) interpolated
// bilinearly; positions are clamped into the terrain and its last row and
// column repeat; an empty terrain is flat at 0.
TEST(TerrainData, HeightInterpolatesTheCellSamples) {
  TKZTerrainData data;
  EXPECT_EQ(0.0f, data.GetHeight(1.0f, 1.0f)) << "no terrain data";
  TKZTerrainCreateRecord record;
  record.width = 3;
  record.depth = 2;
  ASSERT_EQ(data.Create(record), 0);
  uint32_t* cells = data.GetCells();
  // Samples 0, 4095 and 2048 in row 0 and 1000, 3000, 0 in row 1; the high
  // bits (surface, flags) never count.
  const uint32_t samples[6] = {0, 4095, 2048, 1000, 3000, 0};
  for (int32_t n = 0; n < 6; ++n) cells[n] = samples[n] | 0xFF00F000u;
  const float unit = 128.0f / 4095.0f;
  struct Case {
    float x, z, height;
  } cases[] = {
      {0.0f, 0.0f, 0.0f},
      {1.0f, 0.0f, 128.0f},
      {0.5f, 0.0f, 64.0f},
      {0.5f, 0.5f, (0.5f * 2047.5f + 0.5f * 2000.0f) * unit},
      {2.5f, 0.0f, 2048.0f * unit},   // the last column repeats
      {1.0f, 1.5f, 3000.0f * unit},   // the last row repeats
      {-4.0f, -1.0f, 0.0f},           // clamped to the corner
      {9.0f, 9.0f, 0.0f},             // clamped to (3, 2): cell (2, 1)
      {std::nanf(""), 0.0f, 0.0f},    // not a number counts as 0
  };
  for (const Case& c : cases) EXPECT_NEAR(c.height, data.GetHeight(c.x, c.z), 1e-3f) << c.x << "," << c.z;
}

// The block read of node heights gives GetSubCellHeight's values to the bit
// for every 8 x 8 block: inside, along the clamped last rows and columns,
// past the terrain, at odd origins and on an empty terrain.
TEST(TerrainData, BlockOfNodeHeightsMatchesSingleReads) {
  TKZTerrainData data;
  auto same = [&data](int32_t x0, int32_t z0) {
    float block[64];
    data.GetSubCellHeights8x8(x0, z0, block);
    for (int32_t i = 0; i < 64; ++i) {
      const float one = data.GetSubCellHeight(x0 + (i & 7), z0 + (i >> 3));
      if (std::memcmp(&one, &block[i], sizeof one) != 0) {
        ADD_FAILURE() << "block " << x0 << "," << z0 << " node " << i << ": " << block[i] << " vs " << one;
        return;
      }
    }
  };
  same(0, 0);  // empty terrain
  TKZTerrainCreateRecord record;
  record.width = 21;  // not a multiple of 4: the last blocks clamp
  record.depth = 18;
  ASSERT_EQ(data.Create(record), 0);
  uint32_t seed = 12345u;
  for (int32_t z = 0; z < 18; ++z)
    for (int32_t x = 0; x < 21; ++x) {
      seed = seed * 1664525u + 1013904223u;
      data.SetSample(x, z, static_cast<float>(seed >> 20) * (128.0f / 4096.0f), (seed & 1u) != 0);
    }
  for (int32_t z0 = -8; z0 <= 40; z0 += 8)
    for (int32_t x0 = -8; x0 <= 44; x0 += 8) same(x0, z0);
  for (const int32_t odd : {1, 3, 27, 29}) same(odd, odd + 2);
}

// A node's height is the height at its centre ((x + 0.5) / 2 m), to the bit,
// nodes off the terrain taking the nearest one's: every node of an uneven
// terrain of odd sizes and two beyond each side, and a terrain one sample
// wide.
TEST(TerrainData, NodeHeightsAreTheHeightsAtTheNodeCentres) {
  for (const auto& [width, depth] : {std::pair{13, 10}, std::pair{1, 3}}) {
    TKZTerrainData data;
    TKZTerrainCreateRecord record;
    record.width = width;
    record.depth = depth;
    ASSERT_EQ(data.Create(record), 0);
    uint32_t seed = 777u;
    for (int32_t z = 0; z < depth; ++z)
      for (int32_t x = 0; x < width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        data.SetSample(x, z, static_cast<float>(seed >> 20) * (128.0f / 4096.0f), true);
      }
    for (int32_t z = -2; z < 2 * depth + 2; ++z)
      for (int32_t x = -2; x < 2 * width + 2; ++x) {
        const float at = data.GetHeight(static_cast<float>(std::clamp(x, 0, 2 * width - 1)) * 0.5f + 0.25f,
                                        static_cast<float>(std::clamp(z, 0, 2 * depth - 1)) * 0.5f + 0.25f);
        const float node = data.GetSubCellHeight(x, z);
        ASSERT_EQ(0, std::memcmp(&at, &node, sizeof at)) << width << " wide, node " << x << "," << z;
      }
  }
}
