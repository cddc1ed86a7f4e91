// Texture resources over hostile bytes: the resource with its surface chain,
// quality levels and usage type read from an archive, its memory figures, the
// device texture made from it on the program's Direct3D 9 device over the
// graphics stand-in, and a write and read back.
#include <cstddef>
#include <cstdint>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "fuzz/FuzzDevice.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  for (int cube = 0; cube < 2; ++cube) {
    TERef ref;
    ref.Adopt(cube ? new TRECubeTextureResource : new TRETextureResource);
    auto* resource = static_cast<TRETextureResource*>(ref.Get());
    ReadObjectFromMemory(resource, input, static_cast<int32_t>(size));
    resource->GetMemoryUsage();
    resource->GetDataSize();
    for (int32_t detail = 0; detail <= 2; ++detail) resource->LevelsToDrop(detail);
    TERef none;
    if (resource->GetTexture(none) == 0) __builtin_trap();  // no device: nothing is made
    TREResourceManager manager;
    if (manager.RegisterResource(resource, "Fuzzed", -1) == S_OK) {
      manager.AttachDevice(fuzzdevice::Device());
      resource->AddUse();
      TERef made;
      resource->GetTexture(made);
      made = nullptr;
      resource->ReleaseUse();
      manager.DetachDevice();
      manager.UnregisterResource(resource);
    }
    TEMemoryStream stream;
    if (Failed(WriteObjectToStream(resource, &stream))) continue;
    TRETextureResource copy;
    stream.Seek(0, 0);
    ReadObjectFromStream(&copy, &stream);
    if (copy.surfaces.GetCount() != resource->surfaces.GetCount()) __builtin_trap();
  }
  return 0;
}
