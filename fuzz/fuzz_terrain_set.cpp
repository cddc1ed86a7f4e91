// Terrain sets and their parts from hostile bytes: the first byte picks the
// class (a set, a terrain type, a soil cover or a thunder lightning), the
// rest is read as its archive. What was read must write and read back to the
// same bytes; a set's links resolve and release without a manager, an empty
// type list becoming 64 types.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "kz/Terrain/KZTerrainSet.h"

namespace {

TEObject* TerrainSetMake(uint8_t kind) {
  switch (kind & 3) {
    case 1:
      return new TKZTerrainType;
    case 2:
      return new TKZSoilCover;
    case 3:
      return new TKZThunderLightning;
    default:
      return new TKZTerrainSet;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterTerrainModule();
  RegisterObjectClass<TREMeshLink>();
  RegisterObjectClass<TRETextureLink>();
  RegisterObjectClass<TKZSFXLink>();
  RegisterObjectClass<TKZSFXSettingsLink>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const TERef object = fuzzarchive::ReadStable(&TerrainSetMake, data[0], data + 1, size - 1, (data[0] & 0x80) != 0);
  if (auto* set = object.As<TKZTerrainSet>()) {
    const int32_t before = set->types.GetCount();
    if (set->ResolveLinks() != 0) abort();
    if (set->types.GetCount() != (before == 0 ? 64 : before)) abort();
    for (int32_t n = 0; n <= set->types.GetCount(); ++n) (void)set->GetTerrainType(n);
    if (set->ReleaseLinks() != 0) abort();
  }
  return 0;
}
