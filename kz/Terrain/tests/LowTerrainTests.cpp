#include <gtest/gtest.h>

#include <vector>

#include "kz/Terrain/KZLowTerrain.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/tests/LevelTerrain.h"
#include "testsupport/ArchiveIO.h"

namespace {

using terraintest::Level;

// Every index names a vertex and every triangle sits in its block's run.
void ExpectWellFormed(const TKZLowTerrain& low) {
  for (const uint16_t index : low.GetIndices()) ASSERT_LT(index, low.GetVertexCount());
  int32_t triangles = 0;
  for (const TKZLowTerrainBlock& block : low.GetBlocks()) {
    EXPECT_EQ(3 * triangles, block.firstIndex);
    triangles += block.triangleCount;
  }
  EXPECT_EQ(low.GetTriangleCount(), triangles);
}

}  // namespace

// A level 512 x 512 terrain stays at its 1024 initial quads: 33 x 33
// vertices, two triangles a quad, no cracks, 16 blocks of 128 cells.
TEST(LowTerrain, FlatTerrainKeepsTheInitialGrid) {
  TKZTerrainData data;
  Level(&data, 512, 512, 640);
  TKZLowTerrain low;
  low.Generate(data);
  ASSERT_TRUE(low.IsPresent());
  EXPECT_EQ(1024, low.GetQuadCount());
  EXPECT_EQ(33 * 33, low.GetVertexCount());
  EXPECT_EQ(2048, low.GetTriangleCount());
  EXPECT_EQ(0, low.GetSmallHoles() + low.GetLargeHoles());
  EXPECT_NEAR(0.8f, low.GetErrorLevel(), 1e-4f);
  ASSERT_EQ(16u, low.GetBlocks().size());
  EXPECT_EQ(20.0f, low.GetBlocks()[5].minimum.y);
  EXPECT_EQ(20.0f, low.GetBlocks()[5].maximum.y);
  EXPECT_EQ(128.0f, low.GetBlocks()[5].minimum.x);
  EXPECT_EQ(0.0f, low.GetVertices()[3]);
  EXPECT_EQ(1.0f, low.GetVertices()[4]) << "normals point up";
  ExpectWellFormed(low);
}

// Uneven ground splits quads and fills the cracks along their smaller
// neighbours; past cell 512 the blocks stay empty; a terrain smaller than
// 512 cells generates from its own cells only.
TEST(LowTerrain, SplitsCracksAndSizes) {
  TKZTerrainData data;
  Level(&data, 640, 512, 640);
  uint32_t seed = 3u;
  for (int32_t z = 100; z < 140; ++z)
    for (int32_t x = 60; x < 90; ++x) {
      seed = seed * 1664525u + 1013904223u;
      data.GetCells()[z * 640 + x] = 640 + (seed >> 24);
    }
  TKZLowTerrain low;
  low.Generate(data);
  EXPECT_GT(low.GetQuadCount(), 1024);
  EXPECT_GT(low.GetSmallHoles() + low.GetLargeHoles(), 0);
  ASSERT_EQ(20u, low.GetBlocks().size());
  const TKZLowTerrainBlock& beyond = low.GetBlocks()[4];
  EXPECT_EQ(0, beyond.triangleCount);
  EXPECT_EQ(1e8f, beyond.minimum.y);
  EXPECT_EQ(-1e8f, beyond.maximum.y);
  ExpectWellFormed(low);

  for (const auto& [w, d] : {std::pair{128, 128}, std::pair{100, 64}}) {
    TKZTerrainData small;
    Level(&small, w, d, 300);
    for (int32_t n = 0; n < w * d; n += 7) small.GetCells()[n] = static_cast<uint32_t>(n % 4096);
    TKZLowTerrain part;
    part.Generate(small);
    ASSERT_TRUE(part.IsPresent()) << w;
    ExpectWellFormed(part);
    for (int32_t v = 0; v < part.GetVertexCount(); ++v) {
      ASSERT_LE(part.GetVertices()[6 * v], static_cast<float>(w - 1));
      ASSERT_LE(part.GetVertices()[6 * v + 2], static_cast<float>(d - 1));
    }
  }
}

// A lone peak at an odd node is reached by splitting down to one-cell
// quads: the mesh has a vertex on it.
TEST(LowTerrain, SplitsReachOneCellQuads) {
  TKZTerrainData data;
  Level(&data, 512, 512, 640);
  data.GetCells()[65 * 512 + 65] = 640 + 2000;
  TKZLowTerrain low;
  low.Generate(data);
  bool onPeak = false;
  for (int32_t v = 0; v < low.GetVertexCount(); ++v)
    onPeak |= low.GetVertices()[6 * v] == 65.0f && low.GetVertices()[6 * v + 2] == 65.0f;
  EXPECT_TRUE(onPeak);
  ExpectWellFormed(low);
}

// The block table's stored form (100, 101, then 102 + 4k ... 105 + 4k) reads
// back; a block whose run passes the mesh's indices is emptied when loaded.
TEST(LowTerrain, BlockTableStoredFormAndLoading) {
  TKZLowTerrainBlockInfoR info;
  info.blocksAcross = 2;
  info.blocksDown = 1;
  info.blocks.resize(2);
  info.blocks[0] = {0, 10, {0.0f, 1.0f, 0.0f}, {128.0f, 9.0f, 128.0f}};
  info.blocks[1] = {30, 20, {128.0f, 2.0f, 0.0f}, {256.0f, 3.0f, 128.0f}};
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(info);
  TKZLowTerrainBlockInfoR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  ASSERT_EQ(2u, back.blocks.size());
  EXPECT_EQ(20, back.blocks[1].triangleCount);
  EXPECT_EQ(9.0f, back.blocks[0].maximum.y);
  EXPECT_EQ(bytes, testsupport::WriteArchive(back));

  TKZLowTerrain low;
  low.LoadBlocks(back, 60, 256, 128);  // block 1 would reach index 90
  ASSERT_TRUE(low.IsPresent());
  EXPECT_EQ(10, low.GetBlocks()[0].triangleCount);
  EXPECT_EQ(0, low.GetBlocks()[1].triangleCount);
  low.Release();
  EXPECT_FALSE(low.IsPresent());
}
