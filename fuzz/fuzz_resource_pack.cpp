// Pack files over hostile bytes: the 176-byte header, the pack object of the
// header's class read from the archive behind it, a load into and unload from
// a resource manager of what was read, and an archive round trip.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/EObject.h"
#include "base/EResource.h"
#include "base/EStorageStream.h"
#include "base/EStream.h"
#include "base/EVersion.h"
#include "kz/KZResourceManager.h"
#include "kz/KZResourcePack.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterObjectClass<TEDataResource>();
  RegisterObjectClass<TEVersionData>();
  RegisterResourcePackClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  TKZPackFileHeader header;
  if (DecodePackHeader(input, static_cast<int32_t>(size), &header) && std::strlen(header.name) > 30)
    __builtin_trap();

  TEDataReadStream stream(input, static_cast<int32_t>(size));
  TERef ref;
  if (Failed(ReadPackHeaderAndObject(&stream, "C:\\RESOURCES\\in.rpk", ref))) {
    if (ref.Get()) __builtin_trap();
    return 0;
  }
  auto* pack = static_cast<TKZResourcePack*>(ref.Get());
  if (!pack || !pack->IsKindOf(TKZResourcePack::kClassId)) __builtin_trap();
  if (pack->GetNextResourceNumber() < kMinNextResourceNumber) __builtin_trap();
  for (int32_t i = 0; i < pack->GetLanguageFileNames().GetCount(); ++i) {
    TEString* name = pack->GetLanguageFileNames().GetItem(i);
    if (!name || name->IsEmpty()) __builtin_trap();
  }
  pack->NextResourceId();

  // No root folder is set: library names resolve to nothing on disk, so the
  // load exercises registration of the archived own resources only.
  TKZResourceManager manager;
  pack->Load(&manager);
  pack->Unload(&manager);
  if (pack->GetRegisteredResources().GetCount() != 0) __builtin_trap();

  TEMemoryStream archive;
  {
    TEWriteStorageStream writer(&archive);
    pack->Serialize(&writer);
    writer.Complete();
  }
  return 0;
}
