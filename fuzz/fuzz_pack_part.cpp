// Compressed pack data as the resource-pack manager takes it from the file
// thread, over hostile bytes. The first byte picks the form: a first ".rzx"
// part (trailer check, one zlib stream, then the pack header and object), a
// later ".rzx" part (the inflated bytes appended to a pack as a resource
// list), a single-stream ".rzf" pack file (trailer, size prefix, stream,
// then the pack), or a whole ".rzx" container as the pack file reader takes
// it (header, every part inflated, the pack read and the lists appended).
#include <cstddef>
#include <cstdint>

#include "base/Memory/EHeap.h"
#include "base/Object/EObject.h"
#include "base/Object/EVersion.h"
#include "base/Resource/EResource.h"
#include "base/Storage/ECompressor.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZPackLibrary.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterCompressors();
  RegisterObjectClass<TEDataResource>();
  RegisterObjectClass<TEVersionData>();
  RegisterResourcePackClasses();
  RegisterPackLibraryClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t mode = input[0] % 4;
  const uint8_t* data = input + 1;
  const int32_t n = static_cast<int32_t>(size - 1);
  if (mode == 3) {
    TERef pack;
    const HRESULT result = ReadPackContainer(data, n, "C:\\RESOURCES\\in.rpk", pack);
    if (Succeeded(result) != (pack.Get() != nullptr)) __builtin_trap();
    if (pack && !pack->IsKindOf(TKZResourcePack::kClassId)) __builtin_trap();
    return 0;
  }
  if (mode == 2) {
    uint8_t* inflated = nullptr;
    const int32_t length = InflatePackFile(nullptr, FindCompressor(".rzf"), data, n, &inflated);
    if ((length < 0) != (inflated == nullptr)) __builtin_trap();
    if (inflated) {
      TEDataReadStream stream(static_cast<const void*>(inflated), length);
      TERef pack;
      ReadPackHeader(&stream, "C:\\RESOURCES\\in.rpk", pack);
      ThreadHeapFree(inflated);
    }
    return 0;
  }
  TEMemoryStream stream;
  const int32_t length = InflatePackPart(data, n, &stream);
  if (length < 0) return 0;
  if (length != stream.GetSize()) __builtin_trap();
  stream.SetPosition(0);
  if (mode == 0) {
    TERef pack;
    if (Succeeded(ReadPackHeader(&stream, "C:\\RESOURCES\\in.rpk", pack)) &&
        !(pack && pack->IsKindOf(TKZResourcePack::kClassId)))
      __builtin_trap();
  } else {
    TKZResourcePack pack;
    pack.AddRef();  // lives on the stack: never released to the heap
    pack.AppendResources(&stream);
  }
  return 0;
}
