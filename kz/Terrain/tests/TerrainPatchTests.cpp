#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/tests/LevelTerrain.h"
#include "kz/Terrain/KZTerrainPatch.h"
#include "kz/Terrain/KZTerrainSet.h"

namespace {

using terraintest::Level;

using Vertex = std::array<uint8_t, 12>;

// A set whose type n shows texture layer layers[n].
void TypesWithLayers(TKZTerrainSet* set, const std::vector<uint8_t>& layers) {
  for (const uint8_t layer : layers) {
    TERef made;
    made.Adopt(new TKZTerrainType);
    made.As<TKZTerrainType>()->textureIndex = layer;
    set->types.Add(made.Get());
  }
}

Vertex VertexAt(const TKZTerrainPoolEntry& entry, int32_t n) {
  Vertex v;
  std::memcpy(v.data(), entry.vertices.data() + 12 * n, 12);
  return v;
}

// Quad q's index from its local column and row.
int32_t Quad(int32_t x, int32_t z) { return 64 * (2 * (z / 8) + x / 8) + 8 * (z % 8) + x % 8; }

}  // namespace

// The shared streams: quads by sub-block, row by row, corners in order, six
// indices a quad.
TEST(TerrainPatch, SharedPositionsAndIndicesFollowTheQuadOrder) {
  std::vector<float> positions(1024 * 3);
  BuildPatchPositions(positions.data());
  std::vector<uint16_t> indices(1536);
  BuildPatchIndices(indices.data());
  const int32_t q = Quad(9, 3);  // sub-block 1, row 3, column 1
  EXPECT_EQ(64 + 8 * 3 + 1, q);
  EXPECT_EQ(9.0f, positions[3 * (4 * q)]);
  EXPECT_EQ(3.0f, positions[3 * (4 * q) + 2]);
  EXPECT_EQ(10.0f, positions[3 * (4 * q + 2)]);
  EXPECT_EQ(4.0f, positions[3 * (4 * q + 2) + 2]);
  EXPECT_EQ(9.0f, positions[3 * (4 * q + 3)]);
  const uint16_t a = static_cast<uint16_t>(4 * q);
  const std::vector<uint16_t> six(indices.begin() + 6 * q, indices.begin() + 6 * q + 6);
  EXPECT_EQ((std::vector<uint16_t>{a, uint16_t(a + 1), uint16_t(a + 3), uint16_t(a + 2), uint16_t(a + 3),
                                   uint16_t(a + 1)}),
            six);
}

// The second stream of a level patch: normal bytes 127, the height split
// into its bytes, layer 0 weighing 252 at every corner, the empty slots 16
// and the corner marks (+32) on layers 1 and 0.
TEST(TerrainPatch, FlatPatchVertices) {
  TKZTerrainData data;
  Level(&data, 32, 32, 0x0300A258u);  // bit 15 is not a hole
  TKZTerrainPoolEntry entry;
  TKZTerrainPatch patch;
  patch.SetOrigin(16, 0);
  patch.BuildVertexData(data, nullptr);
  EXPECT_EQ(0, entry.builds) << "without a pool entry nothing is built";
  patch.AttachVertexSlot(&entry);
  patch.age = 3.0f;
  patch.BuildVertexData(data, nullptr);
  EXPECT_EQ(1, entry.builds);
  EXPECT_EQ(0.0f, patch.age);
  const Vertex expected[4] = {{127, 127, 0x58, 0x02, 0, 0, 252, 0, 16, 16, 0, 16},
                              {127, 127, 0x58, 0x02, 0, 0, 252, 0, 16, 16, 32, 16},
                              {127, 127, 0x58, 0x02, 0, 0, 252, 0, 16, 48, 32, 16},
                              {127, 127, 0x58, 0x02, 0, 0, 252, 0, 16, 48, 0, 16}};
  for (const int32_t q : {0, 77, 255})
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(expected[c], VertexAt(entry, 4 * q + c)) << q << "/" << c;
  EXPECT_EQ(0, patch.hasHoles);
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(1, patch.layerCounts[k]);
  const float h = 0x258 * TKZTerrainData::kHeightScale;
  EXPECT_EQ(h, patch.minimum);
  EXPECT_EQ(h, patch.maximum);
}

// A quad whose first corner's cell has bit 14 is a hole (ids 16, normal bytes
// 0); four steep corners give ids 0 and no weight; a type byte past the
// set's types reads as type 0.
TEST(TerrainPatch, HolesSteepQuadsAndUnknownTypes) {
  TKZTerrainData data;
  Level(&data, 32, 32, 800);
  uint32_t* cells = data.GetCells();
  cells[2 * 32 + 3] |= 0x4000u;  // quad (3, 2) of the patch at (0, 0)
  for (int32_t z = 0; z < 32; ++z)
    for (int32_t x = 16; x < 32; ++x) cells[z * 32 + x] = 64u * static_cast<uint32_t>(x);  // 2 m a cell
  for (int32_t z = 8; z < 16; ++z)
    for (int32_t x = 0; x < 16; ++x) cells[z * 32 + x] = 800u | 200u << 16;
  TKZTerrainSet set;
  TypesWithLayers(&set, {5, 6, 7});
  TKZTerrainPoolEntry entry;
  TKZTerrainPatch patch;
  patch.AttachVertexSlot(&entry);
  patch.BuildVertexData(data, &set);
  EXPECT_EQ(1, patch.hasHoles);
  EXPECT_EQ(1, patch.subBlockHoles[0]);
  EXPECT_EQ(0, patch.subBlockHoles[1]);
  const Vertex hole = VertexAt(entry, 4 * Quad(3, 2) + 2);
  EXPECT_EQ((Vertex{0, 0, 0x20, 0x03, 0, 0, 0, 0, 16, 48, 48, 16}), hole);
  // Type byte 200 of three types reads as type 0: layer 5.
  EXPECT_EQ((Vertex{127, 127, 0x20, 0x03, 0, 0, 252, 0, 16, 16, 5, 16}), VertexAt(entry, 4 * Quad(4, 12)));

  TKZTerrainPatch steep;
  steep.SetOrigin(16, 0);
  steep.AttachVertexSlot(&entry);
  steep.BuildVertexData(data, &set);
  EXPECT_EQ(nullptr, patch.poolEntry) << "the entry went to the other patch";
  const Vertex v = VertexAt(entry, 4 * Quad(5, 5) + 1);
  EXPECT_EQ(0, v[4] + v[5] + v[6] + v[7]);
  EXPECT_EQ(0, v[8]);
  EXPECT_EQ(0, v[9]);
  EXPECT_EQ(32, v[10]);
  EXPECT_EQ(0, v[11]);
  EXPECT_EQ(1, steep.layerCounts[0]);
}

// Nine cells of five layers around a corner: the four most frequent take
// the slots, the fifth's weight goes to layer 0.
TEST(TerrainPatch, LayersBeyondTheFourthAddToLayerZero) {
  TKZTerrainData data;
  Level(&data, 32, 32, 800);
  // Types 0-4 show layers 20-24; the block of cells (3..6, 3..6) around quad
  // (4, 4) holds types A=0, B=1, C=2, D=3, E=4:
  //   A A B C / A A D E / A B B C / A A A A
  const uint8_t block[4][4] = {{0, 0, 1, 2}, {0, 0, 3, 4}, {0, 1, 1, 2}, {0, 0, 0, 0}};
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 4; ++c) data.GetCells()[(3 + r) * 32 + 3 + c] |= static_cast<uint32_t>(block[r][c]) << 16;
  TKZTerrainSet set;
  TypesWithLayers(&set, {20, 21, 22, 23, 24});
  TKZTerrainPoolEntry entry;
  TKZTerrainPatch patch;
  patch.AttachVertexSlot(&entry);
  patch.BuildVertexData(data, &set);
  // Slots by count: A (8), B (3), C (2), D (1, before E).
  // Corner 0: A 5, B 3, D 1 -> 140, 84, 0, 28.
  EXPECT_EQ((Vertex{127, 127, 0x20, 0x03, 0, 84, 140, 28, 22, 21, 20, 23}), VertexAt(entry, 4 * Quad(4, 4)));
  // Corner 1: A 2 + E 1, B 3, C 2, D 1 -> 84, 84, 56, 28.
  EXPECT_EQ((Vertex{127, 127, 0x20, 0x03, 56, 84, 84, 28, 22, 21, 52, 23}), VertexAt(entry, 4 * Quad(4, 4) + 1));
  EXPECT_EQ(5, patch.layerCounts[0]);
}

// The patch at the terrain's last row and column repeats the last samples;
// bounds take the water mirror; the below-water flag skips the last row and
// column.
TEST(TerrainPatch, LastRowAndColumnBoundsAndWater) {
  TKZTerrainData data;
  Level(&data, 32, 32, 640);  // 20 m
  data.GetCells()[31 * 32 + 31] = 0x123;
  data.GetCells()[20 * 32 + 20] = 960;  // 30 m
  TKZTerrainPoolEntry entry;
  TKZTerrainPatch patch;
  patch.SetOrigin(16, 16);
  patch.AttachVertexSlot(&entry);
  patch.BuildVertexData(data, nullptr);
  const Vertex corner = VertexAt(entry, 4 * 255 + 2);  // local (16, 16): cell (31, 31)
  EXPECT_EQ(0x23, corner[2]);
  EXPECT_EQ(0x01, corner[3]);
  EXPECT_EQ(0x123 * TKZTerrainData::kHeightScale, patch.minimum);
  patch.ComputeBounds(15.0f);
  EXPECT_EQ(patch.maximum, patch.extendedMaximum);
  EXPECT_FLOAT_EQ(std::min(patch.minimum, 30.0f - patch.maximum), patch.extendedMinimum);
  EXPECT_FLOAT_EQ(std::sqrt((patch.maximum - patch.minimum) * (patch.maximum - patch.minimum) + 128.0f),
                  patch.radius);
  EXPECT_EQ(960 * TKZTerrainData::kHeightScale, patch.subMaximum[0]);
  EXPECT_EQ(640 * TKZTerrainData::kHeightScale, patch.subMaximum[3]);
  EXPECT_EQ(16.0f, patch.box.minimum_.x);
  EXPECT_EQ(32.0f, patch.box.maximum_.z);
  patch.MarkBelowWater(data, 15.0f);
  EXPECT_EQ(0, patch.flags) << "the low sample lies in the last row and column";
  data.GetCells()[30 * 32 + 30] = 10;
  patch.MarkBelowWater(data, 15.0f);
  EXPECT_EQ(TKZTerrainPatch::kFlagBelowWater, patch.flags);
  patch.Reset();
  EXPECT_EQ(nullptr, entry.owner);
  EXPECT_EQ(0, patch.active);
}
