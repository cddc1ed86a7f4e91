// Low-detail block tables from hostile bytes: the archive of a
// "LowTerrainBlocks" resource over a mesh whose index count the first two
// bytes give. What was read must write and read back to the same bytes, the
// table must hold blocks across x down records, and every block kept when
// loaded must lie within the mesh's indices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "kz/Terrain/KZLowTerrain.h"

namespace {

TEObject* BlocksMake(uint8_t) { return new TKZLowTerrainBlockInfoR; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1 << 16)) return 0;
  const int32_t indices = data[0] | data[1] << 8;
  const TERef object = fuzzarchive::ReadStable(&BlocksMake, 0, data + 2, size - 2, false);
  auto* info = object.As<TKZLowTerrainBlockInfoR>();
  if (static_cast<int64_t>(info->blocks.size()) != static_cast<int64_t>(info->blocksAcross) * info->blocksDown) abort();
  TKZLowTerrain low;
  low.LoadBlocks(*info, indices, 512, 512);
  for (const TKZLowTerrainBlock& block : low.GetBlocks())
    if (block.firstIndex < 0 || block.triangleCount < 0 ||
        static_cast<int64_t>(block.firstIndex) + 3 * static_cast<int64_t>(block.triangleCount) > indices)
      abort();
  return 0;
}
