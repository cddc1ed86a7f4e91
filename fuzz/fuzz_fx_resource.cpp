// Effect resources over hostile bytes: the first byte picks the byte-swapping
// reader (bit 7); the rest is read as an effect resource's archive (the three
// settings lists and their records). What was read must write and read back
// to the same bytes; its links then resolve and release, and its counts stay
// sane.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "effects/FXResource.h"
#include "fuzz/FuzzArchive.h"

namespace {

TEObject* Make(uint8_t) { return new TFXResource; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterEffectResourceClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TERef object = fuzzarchive::ReadStable(&Make, data[0], data + 1, size - 1, (data[0] & 0x80) != 0);
  auto* resource = object.As<TFXResource>();
  if (!resource) return 0;
  const int32_t effects = resource->GetEffectCount();
  if (effects < resource->particles.GetCount() || resource->GetMemoryUsage() < 4) abort();
  if (resource->ResolveLinks() != 0) abort();
  for (int32_t i = 0; i < resource->particles.GetCount(); ++i)
    if (const TESettings* item = resource->particles.GetSettings(i))
      if (item->id >= resource->particles.GetNextId() && item->id < INT32_MAX) abort();
  if (resource->ReleaseLinks() != 0) abort();
  if (resource->lightnings.GetCount() != 0 || resource->trails.GetCount() != 0) abort();
  return 0;
}
