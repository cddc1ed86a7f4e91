// Library files over hostile bytes: TELibrary::Load (header, directory size,
// directory archive), the data blocks each resource reads on first use, the
// directory reader on its own, and a save and reload of what loaded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Memory/EHeap.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStream.h"
#include "platform/Path.h"

namespace {

std::string g_root;

bool WriteHostFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

void CheckLibrary(TELibrary* library) {
  const TEResourceList& resources = library->GetResources();
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    TEResource* resource = resources.GetResource(i);
    if (!resource) __builtin_trap();  // null entries are dropped
    if (resource->GetDataOffset() < -1) __builtin_trap();
    if (resource->GetDataSize() < 0) __builtin_trap();
  }
}

void LibraryRemoveFolder() {
  std::remove((g_root + "/in.clb").c_str());
  std::remove((g_root + "/out.clb").c_str());
  std::remove(g_root.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/vt-fuzz-library-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  g_root = pattern;
  std::atexit(&LibraryRemoveFolder);
  if (!plat::SetDriveMapping('C', g_root.c_str())) std::abort();
  RegisterObjectClass<TEDataResource>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  if (!WriteHostFile(g_root + "/in.clb", input, size)) return 0;

  {
    TERef ref;
    ref.Adopt(new TELibrary);
    auto* library = static_cast<TELibrary*>(ref.Get());
    if (Succeeded(library->Load("C:\\in.clb"))) {
      CheckLibrary(library);
      library->AddUse();
      CheckLibrary(library);
      if (library->GetOpenCount() != 0) __builtin_trap();
      library->ReleaseUse();
      // Whatever loaded saves and loads again with the same resources.
      if (Succeeded(library->Save("C:\\out.clb"))) {
        TERef again;
        again.Adopt(new TELibrary);
        auto* reloaded = static_cast<TELibrary*>(again.Get());
        if (Failed(reloaded->Load("C:\\out.clb"))) __builtin_trap();
        if (reloaded->GetResources().GetCount() != library->GetResources().GetCount()) __builtin_trap();
        reloaded->AddUse();
        for (int32_t i = 0; i < reloaded->GetResources().GetCount(); ++i)
          if (reloaded->GetResources().GetResource(i)->GetDataSize() !=
              library->GetResources().GetResource(i)->GetDataSize())
            __builtin_trap();
        reloaded->ReleaseUse();
      }
    }
  }

  // The directory reader alone, over the bytes after a header.
  if (size > static_cast<size_t>(kLibraryHeaderSize)) {
    TELibrary library;
    TEDataReadStream directory(input + kLibraryHeaderSize, static_cast<int32_t>(size) - kLibraryHeaderSize);
    library.ReadDirectory(&directory);
    CheckLibrary(&library);
  }
  return 0;
}
