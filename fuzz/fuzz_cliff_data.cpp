// Cliff patches from hostile bytes: the archive of one cliff patch (vertex
// list, four index lists). What was read must write and read back to the
// same bytes, and a patch whose indices pass its vertices must be found out
// before anything binds it; binding one that passes gives each slot its
// list's triangles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzArchive.h"
#include "kz/Terrain/KZCliffData.h"
#include "kz/Terrain/KZTerrainPatch.h"

namespace {

TEObject* CliffMake(uint8_t) { return new TKZCliffPatchDataResource; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterObjectClass<TREVertexList>();
  RegisterObjectClass<TREIndexList>();
  RegisterObjectClass<TREVertexFormat>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const TERef object = fuzzarchive::ReadStable(&CliffMake, 0, data + 1, size - 1, (data[0] & 0x80) != 0);
  auto* cliff = object.As<TKZCliffPatchDataResource>();
  if (!cliff->HasValidIndices()) return 0;
  // Every index of a list that passed lies within the vertices.
  for (const TREIndexList& list : cliff->indexLists)
    for (int32_t n = 0; n < list.GetCount(); ++n) {
      uint16_t index;
      std::memcpy(&index, list.GetData() + 2 * n, 2);
      if (index >= cliff->vertexList.GetCount()) abort();
    }
  TKZTerrainPatch patch;
  patch.SetCliffBuffers(cliff);
  for (int32_t i = 0; i < 4; ++i)
    if (patch.cliffTriangleCounts[i / 2 + 2 * (i % 2)] != cliff->indexLists[i].GetCount() / 3) abort();
  patch.SetCliffBuffers(nullptr);
  return 0;
}
