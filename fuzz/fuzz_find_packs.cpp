// The game folder's pack search and the pack header reader over files on
// disk: the input is cut into up to three "*.rpk" files (each piece a 16-bit
// length and its bytes, the last one taking the rest), FindPacks lists them,
// and each is read back through LoadPackHeaderFromFile. Whatever the bytes,
// the selection holds one entry per pack id, each naming one of the files
// with a name of at most 30 bytes, and a header that does not read leaves
// no pack behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Object/EVersion.h"
#include "base/Resource/EResource.h"
#include "fuzz/FuzzFolder.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/World/KZResourceManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzfolder::Prepare();
  RegisterObjectClass<TEDataResource>();
  RegisterObjectClass<TEVersionData>();
  RegisterResourcePackClasses();
  RegisterResourceManagerClass();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  static const char* const kNames[] = {"A.rpk", "B.rpk", "C.rpk"};
  int32_t files = 0;
  for (size_t at = 0; files < 3;) {
    size_t length = size - at;
    if (files < 2 && size - at >= 2) {
      length = static_cast<size_t>(input[at]) | static_cast<size_t>(input[at + 1]) << 8;
      at += 2;
      if (length > size - at) length = size - at;
    }
    fuzzfolder::WriteFile(kNames[files++], input + at, length);
    at += length;
    if (at >= size) break;
  }
  for (int32_t i = files; i < 3; ++i) std::remove((fuzzfolder::Root() + "/" + kNames[i]).c_str());

  TKZResourceManager manager;
  if (manager.FindPacks("F:\\") != S_OK) __builtin_trap();
  TKZResourcePackSelection& selection = manager.GetPackSelection();
  if (selection.GetCount() > files) __builtin_trap();
  for (int32_t i = 0; i < selection.GetCount(); ++i) {
    TKZResourcePackItem* item = selection.GetPackItem(i);
    if (!item || item->packName.Length() > 30) __builtin_trap();
    bool known = false;
    for (int32_t f = 0; f < files; ++f) known |= std::strcmp(item->fileName.CStr(), kNames[f]) == 0;
    if (!known) __builtin_trap();
    for (int32_t j = 0; j < i; ++j)
      if (selection.GetPackItem(j)->packNumber == item->packNumber) __builtin_trap();
  }

  for (int32_t f = 0; f < files; ++f) {
    const std::string path = std::string("F:\\") + kNames[f];
    TERef pack;
    const HRESULT result = LoadPackHeaderFromFile(path.c_str(), pack);
    if (Failed(result) != (pack.Get() == nullptr)) __builtin_trap();
    if (pack.Get() && !pack.Get()->IsKindOf(TKZResourcePack::kClassId)) __builtin_trap();
  }
  return 0;
}
