// Terrain data from hostile bytes: the archive of a map's terrain (sizes,
// cell and node blocks, set names, water level, flags-valid byte). What was
// read must write and read back to the same bytes, and every height, node
// and type read, the flag rebuild and the node patches must stay inside the
// cells whatever the sizes and however short the blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <cstring>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "kz/Grid/KZHeightGrid.h"
#include "kz/Terrain/KZTerrain.h"
#include "testsupport/ArchiveFixture.h"

namespace {

TEObject* TerrainDataMake(uint8_t) { return new TKZTerrainData; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 17)) return 0;
  // Sizes up to 4096 x 4096 read as they should but cost seconds each: the
  // target keeps to terrains of at most 16,384 cells.
  int64_t cells = 1;
  for (const auto& [id, value] : testsupport::ArchiveEntries(std::vector<uint8_t>(data, data + size))) {
    if ((id != 30 && id != 31) || value.size() != 4) continue;
    int32_t n = 0;
    std::memcpy(&n, value.data(), 4);
    cells *= n < 0 ? 0 : n;
  }
  if (cells > 16384) return 0;
  const TERef object = fuzzarchive::ReadStable(&TerrainDataMake, 0, data, size, false);
  auto* terrain = object.As<TKZTerrainData>();
  const int32_t w = terrain->GetWidth();
  const int32_t d = terrain->GetDepth();
  if (w < 0 || d < 0 || w > TKZTerrainData::kMaxSize || d > TKZTerrainData::kMaxSize) abort();
  if ((w == 0 || d == 0) != (terrain->GetCells() == nullptr)) abort();
  volatile float sink = 0.0f;
  for (const float x : {-3.0f, 0.0f, 0.5f, static_cast<float>(w) - 0.5f, static_cast<float>(w), 1e9f})
    for (const float z : {-1.0f, 0.25f, static_cast<float>(d), 7.5f}) {
      const float h = terrain->GetHeight(x, z);
      if (!(h >= 0.0f && h <= 128.01f)) abort();
      sink = sink + h + terrain->GetTerrainType(static_cast<int32_t>(x), static_cast<int32_t>(z));
    }
  float block[64];
  TKZHeightGrid grid;
  for (const int32_t n : {-1, 0, 1, w / 4, 2 * w}) {
    sink = sink + terrain->GetSubCellHeight(n, 2 * d - 1 - n);
    terrain->GetBlockNodeHeights(n, w / 4 - n, block);
    terrain->GetSubCellHeights8x8(8 * n, 8 * n, block);
    terrain->FillNodeHeightPatch(&grid, n, d / 4);
    sink = sink + block[63] + grid.heights[99];
  }
  terrain->RebuildFlags();
  TKZTerrain bound;
  bound.Bind(terrain);
  float low = 0.0f, high = 0.0f;
  bound.GetHeightRange(0, w, 0, d, &low, &high);
  (void)sink;
  return 0;
}
