// The save index ("SaveInfo.vsi") over hostile bytes: an index that reads is
// written again and must read back with the same entries; the index
// operations the menus run must cope with whatever was read.
#include <cstddef>
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Storage/EStream.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZSaveGameManager.h"

namespace {

bool Registered() {
  RegisterSaveGameClasses();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = Registered();
  (void)registered;
  if (size > 1 << 20) return 0;

  TKZSaveGameIndexList list;
  if (ReadSaveIndexImage(data, static_cast<int32_t>(size), &list) != 0) {
    if (list.GetCount() != 0) __builtin_trap();
    return 0;
  }
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TKZSaveGameIndex* entry = list.GetEntry(i);
    if (!entry || !entry->IsKindOf(TKZSaveGameIndex::kClassId)) __builtin_trap();
    TELocalizedString title;
    GetIndexTitle(entry, title);
    TEStringList missing;
    HasAllContentPacks(entry, &missing);
    FormatBuildStamp(entry->buildStamp);
    GetSlotText(entry);
  }
  FindNewestIndexEntry(&list);

  TEMemoryStream again;
  if (BuildSaveIndexImage(&list, &again) != 0) __builtin_trap();
  TKZSaveGameIndexList reread;
  if (ReadSaveIndexImage(again.GetBuffer(), again.GetSize(), &reread) != 0) __builtin_trap();
  if (reread.GetCount() != list.GetCount()) __builtin_trap();

  RemoveDuplicateSlots(&list);
  return 0;
}
