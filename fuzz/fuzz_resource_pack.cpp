// Pack files over hostile bytes: the 176-byte header, the pack object of the
// header's class read from the archive behind it (built-in libraries with
// their categories, carried language files, dependencies), a load into and
// unload from a resource manager of what was read, activation, and an
// archive round trip.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/Object/EObject.h"
#include "base/Object/EVersion.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZResourceManager.h"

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
  if (Failed(ReadPackHeader(&stream, "C:\\RESOURCES\\in.rpk", ref))) {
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
  // Built-in libraries: three, named after the pack number, every resource
  // numbered and owned by its library.
  TKZResourcePackLibraryList& libraries = pack->GetBuiltInLibraries();
  if (libraries.GetCount() != 3) __builtin_trap();
  for (int32_t l = 0; l < 3; ++l) {
    TKZResourcePackLibrary* library = libraries.GetPackLibrary(l);
    if (!library || library->GetPack() != pack) __builtin_trap();
    TEString expected(PackLibraryNameNumber(library->GetLibraryNumber(), pack->GetPackNumber()));
    if (!(library->GetName() == expected.CStr())) __builtin_trap();
    for (int32_t r = 0; r < library->GetResources().GetCount(); ++r) {
      TEResource* resource = library->GetResources().GetResource(r);
      if (!resource || resource->GetId() == -1) __builtin_trap();
    }
    for (int32_t c = 0; c < library->GetCategories().GetCount(); ++c) {
      TKZCategory* category = library->GetCategories().GetCategory(c);
      if (!category || category->index < 0) __builtin_trap();
    }
  }
  // Lists hold only their own kind; carried blocks are no larger than the input.
  for (int32_t i = 0; i < pack->GetDependencies().GetCount(); ++i)
    if (!pack->GetDependencies().GetDependency(i)) __builtin_trap();
  for (int32_t i = 0; i < pack->GetLanguageFiles().GetCount(); ++i) {
    TKZResourcePackLanguageFile* file = pack->GetLanguageFiles().GetFile(i);
    if (!file || file->GetSize() > static_cast<int32_t>(size)) __builtin_trap();
  }
  if (pack->GetOwnLanguageFile().GetSize() > static_cast<int32_t>(size)) __builtin_trap();
  TEStringList dependencyPaths;
  pack->CollectDependencyPaths("C:\\", dependencyPaths);
  for (int32_t i = 0; i < dependencyPaths.GetCount(); ++i)
    if (!IsSafeContentFileName(dependencyPaths.GetItem(i)->CStr() + 3)) __builtin_trap();
  pack->NextResourceId();

  // No root folder is set: library names resolve to nothing on disk, so the
  // load exercises registration of the archived own resources only.
  TKZResourceManager manager;
  pack->Load(&manager);
  for (int32_t i = 0; i < pack->GetRegisteredResources().GetCount(); ++i) {
    TEResource* resource = pack->GetRegisteredResources().GetResource(i);
    if (resource && !pack->ContainsResource(resource)) __builtin_trap();
  }
  pack->ActivateResources();
  pack->DeactivateResources();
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
