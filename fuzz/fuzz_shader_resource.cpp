// Shader resources over hostile bytes: vertex, pixel and include resources
// read from an archive (with the older layout's conversion), their memory
// figures, and a write and read back that keeps the variants.
#include <cstddef>
#include <cstdint>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REShaderResource.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

namespace {

template <class T>
void ShaderResourceCheck(const uint8_t* input, size_t size) {
  T resource;
  ReadObjectFromMemory(&resource, input, static_cast<int32_t>(size));
  resource.GetMemoryUsage();
  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&resource, &stream))) return;
  T copy;
  stream.Seek(0, 0);
  ReadObjectFromStream(&copy, &stream);
  if (copy.variants.GetCount() != resource.variants.GetCount()) __builtin_trap();
  if (copy.variantKeys != resource.variantKeys) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  ShaderResourceCheck<TREVertexShaderResource>(input, size);
  ShaderResourceCheck<TREPixelShaderResource>(input, size);
  TREIncludeShaderResource include;
  ReadObjectFromMemory(&include, input, static_cast<int32_t>(size));
  return 0;
}
