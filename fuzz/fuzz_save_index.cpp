// The save index ("SaveInfo.vsi") over hostile bytes: an index that reads is
// written again and must read back with the same entries; the index
// operations the menus run must cope with whatever was read, and so must the
// game's save slots once the index is installed (duplicate slots, slots
// outside 0-9, packs without names).
#include <cstddef>
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Storage/EStream.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZSaveGameManager.h"
#include "game/App/Client/SaveGameManager.h"

namespace {

bool SaveIndexRegistered() {
  RegisterSaveGameClasses();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = SaveIndexRegistered();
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

  TSaveGameManager manager;
  manager.Initialize(nullptr);
  manager.InstallIndex(&list);
  if (manager.GetIndex().GetCount() != list.GetCount()) __builtin_trap();
  struct Codes {
    int32_t last = -1;
    static void Record(int32_t code, void* self) { static_cast<Codes*>(self)->last = code; }
  } codes;
  for (int32_t slot = -1; slot <= 10; ++slot) {
    TKZSaveGameIndex* entry = manager.GetSlotEntry(slot);
    if (entry && entry->slotNumber != slot) __builtin_trap();
    manager.SelectSlot(nullptr, slot, false, nullptr);
    manager.SetCallback(&Codes::Record, &codes);
    // No core here: a slot that may load fails with 1 at the request; every
    // other slot ends with 1 (outside 0-9) or 7 (no entry, missing packs).
    manager.LoadSlot();
    if (codes.last != 1 && codes.last != 7) __builtin_trap();
    if (manager.IsBusy() || manager.HasCallback()) __builtin_trap();
    if (!entry && codes.last == 1 && TSaveGameManager::IsSlotValid(slot)) __builtin_trap();
  }

  RemoveDuplicateSlots(&list);
  return 0;
}
