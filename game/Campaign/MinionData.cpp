/*
 * Passes a minion's kind and a list's four kind counts through the archive stream, and rebuilds
 * the counts from the items when one comes out as -1.
 */
#include "game/Campaign/MinionData.h"

#include "base/Storage/EStorageStream.h"

void TMinionData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEnumDefault(&kind, 4, 1, 25);
}

void TMinionDataList::SerializeItems(TEStorageStream* stream) {
  TEObjectList::SerializeItems(stream);
  bool missing = false;
  for (int32_t i = 0; i < 4; ++i) {
    stream->SerializeIntDefault(counts[i], -1, 11 + i);
    missing = missing || counts[i] == -1;
  }
  // Waits for the end of the loop, since a recount overwrites all four counts, and needs the items
  // the base call has handled.
  if (missing) Recount();
}

void TMinionDataList::Recount() {
  for (int32_t& count : counts) count = 0;
  for (int32_t i = 0; i < GetCount(); ++i) {
    TEObject* item = GetItem(i);
    if (!item || !item->IsKindOf(TMinionData::kClassId)) continue;
    switch (static_cast<TMinionData*>(item)->kind) {
      case 1: ++counts[0]; break;
      case 2: ++counts[1]; break;
      case 4: ++counts[2]; break;
      case 8: ++counts[3]; break;
      default: break;
    }
  }
}
