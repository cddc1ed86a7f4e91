#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kz/Grid/KZHeightGrid.h"
#include "kz/Terrain/KZTerrain.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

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
// up to node 2 x size - 4; nodes past it take that node's height and nodes
// before 0 node 0's. A terrain one sample wide reads its samples clamped.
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
        const int32_t nx = std::max(0, std::min(x, 2 * width - 4));
        const int32_t nz = std::max(0, std::min(z, 2 * depth - 4));
        const float node = data.GetSubCellHeight(x, z);
        if (width == 1) {
          // Column 0 alone: the height along z between the samples.
          const float along = data.GetHeight(0.0f, static_cast<float>(nz) * 0.5f + 0.25f);
          ASSERT_NEAR(along, node, 1e-4f) << "node " << x << "," << z;
          continue;
        }
        const float at = data.GetHeight(static_cast<float>(nx) * 0.5f + 0.25f, static_cast<float>(nz) * 0.5f + 0.25f);
        ASSERT_EQ(0, std::memcmp(&at, &node, sizeof at)) << width << " wide, node " << x << "," << z;
      }
  }
}

namespace {

// A terrain of the size with seeded samples and type bytes.
void Seeded(TKZTerrainData* data, int32_t width, int32_t depth, uint32_t seed) {
  TKZTerrainCreateRecord record;
  record.width = width;
  record.depth = depth;
  ASSERT_EQ(data->Create(record), 0);
  uint32_t* cells = data->GetCells();
  for (int32_t n = 0; n < width * depth; ++n) {
    seed = seed * 1664525u + 1013904223u;
    cells[n] = (seed >> 8) & 0xFFFFFFFFu;
  }
}

}  // namespace

// The heights' edge rules as one table: positions before the terrain read
// its first sample, past the far corner its last, and from width - 1 to
// width the height stays level; node 2 width - 1 reads as node 2 width - 4.
TEST(TerrainData, EdgeRulesOfTheHeightReads) {
  TKZTerrainData empty;
  EXPECT_EQ(0.0f, empty.GetHeight(3.0f, 3.0f));
  EXPECT_EQ(0.0f, empty.GetSubCellHeight(3, 3));
  EXPECT_EQ(0u, empty.GetTerrainType(1, 1));

  TKZTerrainData data;
  Seeded(&data, 16, 8, 99u);
  const uint32_t* cells = data.GetCells();
  const float last = static_cast<float>(cells[8 * 16 - 1] & 0xFFFu) * TKZTerrainData::kHeightScale;
  EXPECT_EQ(data.GetHeight(-5.0f, -5.0f), data.GetHeight(0.0f, 0.0f));
  EXPECT_FLOAT_EQ(last, data.GetHeight(40.0f, 30.0f));
  EXPECT_FLOAT_EQ(last, data.GetHeight(16.0f, 8.0f));
  for (const float z : {0.0f, 2.5f, 7.0f}) {
    EXPECT_NEAR(data.GetHeight(15.0f, z), data.GetHeight(15.5f, z), 1e-4f) << z;
    EXPECT_NEAR(data.GetHeight(15.0f, z), data.GetHeight(16.0f, z), 1e-4f) << z;
  }
  for (int32_t z = 0; z < 16; ++z) EXPECT_EQ(data.GetSubCellHeight(31, z), data.GetSubCellHeight(28, z)) << z;
  // Type bytes: the column clamped, a row before 0 reads row 0, past the end
  // the last row.
  struct Case {
    int32_t column, row, x, z;
  } cases[] = {{3, 2, 3, 2}, {-4, 1, 0, 1}, {99, 1, 15, 1}, {5, -3, 5, 0}, {5, 40, 5, 7}};
  for (const Case& c : cases)
    EXPECT_EQ((cells[c.z * 16 + c.x] >> 16) & 0xFFu, data.GetTerrainType(c.column, c.row)) << c.column << "," << c.row;
}

// Creating fills at trunc(metres x 31.9921875) with the type, byte 3 = 3 and
// the flat flag, keeping bits 12, 14 and 15; at 0 m or below the heights are
// 0 with the same bytes and flags.
TEST(TerrainData, CreateAndFillWriteHeightsTypeAndFlags) {
  TKZTerrainData data;
  TKZTerrainCreateRecord record;
  record.width = 8;
  record.depth = 4;
  record.height = 18.0f;
  ASSERT_EQ(0, data.Create(record));
  for (int32_t n = 0; n < 32; ++n) ASSERT_EQ(0x0300203Fu | (575u & 0xFFFu), data.GetCells()[n] | 0x3Fu) << n;
  EXPECT_EQ(0x0300223Fu, data.GetCells()[0]);
  EXPECT_NEAR(17.97f, data.GetHeight(3.5f, 2.5f), 0.005f);
  ASSERT_NE(nullptr, data.GetCellExtras());
  for (int32_t n = 0; n < 32; ++n) EXPECT_EQ(0u, data.GetCellExtras()[n]);
  EXPECT_EQ(3, data.GetShift());
  EXPECT_EQ(4, data.GetNodeShift());

  data.GetCells()[5] = 0xFFFFFFFFu;
  for (const int32_t metres : {0, -3}) {
    data.Fill(metres, 7);
    EXPECT_EQ(0x0307F000u, data.GetCells()[5]) << "bits 12-15 kept, height 0";
    EXPECT_EQ(0x03072000u, data.GetCells()[6]);
  }
  data.Fill(200, 1);
  EXPECT_EQ(0x03012FFFu, data.GetCells()[6]) << "heights end at 4095";
  for (const float odd : {std::nanf(""), 1e30f, -1e30f}) {
    record.height = odd;
    ASSERT_EQ(0, data.Create(record));
    EXPECT_EQ(odd > 0.0f ? 0x03002FFFu : 0x03002000u, data.GetCells()[9]) << odd;
  }
}

// The flat flag needs the whole neighbourhood at sample 422 or above and
// its summed normal up by 0.75: a level cell at 421 never carries it, a
// level one at 422 does, a steep one does not; node bits follow bit 15.
TEST(TerrainData, RebuildFlagsSetsFlatFlagsAndNodeBits) {
  TKZTerrainData data;
  TKZTerrainCreateRecord record;
  record.width = 8;
  record.depth = 8;
  ASSERT_EQ(0, data.Create(record));
  uint32_t* cells = data.GetCells();
  const auto level = [&](uint32_t sample) {
    for (int32_t n = 0; n < 64; ++n) cells[n] = sample;
  };
  level(421);
  data.RebuildFlags();
  for (int32_t n = 0; n < 64; ++n) ASSERT_EQ(0u, cells[n] & 0x2000u) << n;
  level(422);
  cells[9] |= 0x8000u;
  data.flagsValid = 0;
  data.RebuildFlags();
  EXPECT_EQ(1, data.flagsValid);
  for (int32_t n = 0; n < 64; ++n) ASSERT_EQ(0x2000u, cells[n] & 0x2000u) << n;
  // Cell (1, 1) carries bit 15: its four nodes are set, the others clear.
  for (int32_t z = 0; z < 16; ++z)
    for (int32_t x = 0; x < 16; ++x)
      EXPECT_EQ(x / 2 == 1 && z / 2 == 1, data.IsNodeBlocked(x, z)) << x << "," << z;
  // One low neighbour clears a cell; a 45-degree slope is not flat, a gentle
  // one is.
  cells[2 * 8 + 4] = 421;
  for (int32_t z = 0; z < 8; ++z)
    for (int32_t x = 0; x < 3; ++x) cells[z * 8 + x] = 1000u + 32u * static_cast<uint32_t>(x);  // 1 m per cell
  cells[6 * 8 + 6] = 800;
  cells[6 * 8 + 7] = 805;
  data.RebuildFlags();
  EXPECT_EQ(0u, cells[2 * 8 + 5] & 0x2000u) << "left neighbour at 421";
  EXPECT_EQ(0u, cells[3 * 8 + 1] & 0x2000u) << "steep";
  EXPECT_EQ(0u, cells[6 * 8 + 6] & 0x2000u) << "800 among 422: steep";
  cells[6 * 8 + 6] = 430;
  cells[6 * 8 + 7] = 440;
  data.UpdateFlatFlag(6, 6);
  EXPECT_EQ(0x2000u, cells[6 * 8 + 6] & 0x2000u) << "gentle";
}

// Node patches are the node heights of a field and its one-node ring; block
// node heights are those of a 4 x 4-cell block read from its samples.
TEST(TerrainData, NodePatchesAndBlockNodeHeights) {
  TKZTerrainData data;
  Seeded(&data, 32, 32, 5u);
  TKZHeightGrid grid;
  std::memset(grid.blocked, 1, sizeof grid.blocked);
  for (const auto& [bx, bz] : {std::pair{0, 0}, std::pair{3, 2}, std::pair{7, 7}}) {
    data.FillNodeHeightPatch(&grid, bx, bz);
    EXPECT_EQ(bx, grid.column);
    EXPECT_EQ(bz, grid.row);
    for (int32_t r = 0; r < 10; ++r)
      for (int32_t c = 0; c < 10; ++c) {
        EXPECT_EQ(data.GetSubCellHeight(std::max(0, 8 * bx + c - 1), std::max(0, 8 * bz + r - 1)), grid.heights[r * 10 + c]);
        EXPECT_EQ(0, grid.blocked[r * 10 + c]);
      }
  }
  float block[64];
  data.GetBlockNodeHeights(2, 3, block);
  for (int32_t b = 0; b < 8; ++b)
    for (int32_t a = 0; a < 8; ++a)
      EXPECT_EQ(data.GetSubCellHeight(24 + a, 16 + b), block[a + 8 * b]) << a << "," << b;
  // The last block reads its far edge clamped: its last nodes lie level.
  data.GetBlockNodeHeights(7, 7, block);
  const uint32_t* cells = data.GetCells();
  EXPECT_FLOAT_EQ(static_cast<float>(cells[31 * 32 + 31] & 0xFFFu) * TKZTerrainData::kHeightScale, block[63]);
}

namespace {

// The stored form of a 2 x 2 terrain laid out from the field table.
testsupport::ArchiveChunk StoredTerrain(uint8_t flagsValid) {
  testsupport::ByteFixture cells;
  cells.LE32(0x03012345u).LE32(0x0300A1C0u).LE32(0x03FF0001u).LE32(0x03020FFFu);
  testsupport::ByteFixture nodes;
  nodes.U8(0x0F).U8(0xF0);
  testsupport::ArchiveChunk chunk;
  chunk.Int(30, 2)
      .Int(31, 2)
      .Raw(33, cells)
      .String(34, "Cave")
      .String(35, "Meadow")
      .Float(36, 12.5f)
      .Raw(37, nodes);
  if (flagsValid != 0) chunk.Byte(38, flagsValid);
  return chunk;
}

}  // namespace

// Fields 30, 31, 33-38 in the table's order; written and read back the bytes
// are the same. A stored flags-valid byte of 1 keeps the flags and node bits,
// an absent one (0) rebuilds them from the heights and bit 15.
TEST(TerrainData, StoredFormFollowsTheFieldTable) {
  const std::vector<uint8_t> stored = StoredTerrain(1).Bytes();
  TKZTerrainData data;
  ASSERT_TRUE(testsupport::ReadArchive(data, stored));
  ASSERT_EQ(2, data.GetWidth());
  ASSERT_EQ(2, data.GetDepth());
  EXPECT_EQ(0x0300A1C0u, data.GetCells()[1]);
  EXPECT_EQ("Cave", std::string(data.indoorSetName.CStr()));
  EXPECT_EQ("Meadow", std::string(data.outdoorSetName.CStr()));
  EXPECT_EQ(12.5f, data.waterLevel);
  EXPECT_EQ(0xF0, data.GetNodeBits()[1]);
  EXPECT_EQ(stored, testsupport::WriteArchive(data));

  TKZTerrainData rebuilt;
  ASSERT_TRUE(testsupport::ReadArchive(rebuilt, StoredTerrain(0).Bytes()));
  EXPECT_EQ(1, rebuilt.flagsValid);
  // Bit 15 lies on cell 1 (0xA1C0) only: its nodes (2-3, 0-1), bits 2, 3, 6
  // and 7 of four nodes a row, are set.
  EXPECT_EQ(0xCC, rebuilt.GetNodeBits()[0]);
  EXPECT_EQ(0x00, rebuilt.GetNodeBits()[1]);
  EXPECT_EQ(0u, rebuilt.GetCells()[0] & 0x2000u) << "samples below 422";
  EXPECT_EQ(StoredTerrain(1).Bytes().size(), testsupport::WriteArchive(rebuilt).size());

  // A size outside the terrain's range reads as an empty terrain.
  testsupport::ArchiveChunk huge;
  huge.Int(30, 5000).Int(31, 2).Raw(33, testsupport::ByteFixture().LE32(1));
  TKZTerrainData none;
  testsupport::ReadArchive(none, huge.Bytes());
  EXPECT_EQ(0, none.GetWidth());
  EXPECT_EQ(0.0f, none.GetHeight(1.0f, 1.0f));
}
