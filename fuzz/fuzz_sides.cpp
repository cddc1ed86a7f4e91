// Sides and their relation lists over hostile bytes: the first byte picks a
// side or a bare relation list (bit 0) and the byte-swapping reader (bit 7);
// the rest is read as its archive. Relations must answer consistently with
// the items read (the last item for a side decides), and what was read must
// write and read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/Settings/Maps/Sides.h"

namespace {

using fuzzarchive::Read;
using fuzzarchive::Write;

void Check(TSideRelationList& list) {
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* item = list.GetItem(i);
    if (!item || !item->IsKindOf(TSideRelationItem::kClassId)) continue;
    const int32_t sideId = static_cast<TSideRelationItem*>(item)->sideId;
    const uint8_t before = list.GetRelation(sideId);
    list.SetRelation(sideId, TSideRelationList::kFriendly);
    if (list.GetRelation(sideId) != TSideRelationList::kFriendly) abort();
    list.SetRelation(sideId, before);
  }
  // Hostile removes the side's last item only: an earlier item for the side,
  // which data may hold, decides from then on.
  const int32_t far = 0x7fffffff;
  std::vector<uint8_t> codes;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* item = list.GetItem(i);
    if (item && item->IsKindOf(TSideRelationItem::kClassId) && static_cast<TSideRelationItem*>(item)->sideId == far)
      codes.push_back(static_cast<TSideRelationItem*>(item)->relation);
  }
  list.SetRelation(far, TSideRelationList::kHostile);
  const uint8_t expected = codes.size() > 1 ? codes[codes.size() - 2] : TSideRelationList::kHostile;
  if (list.GetRelation(far) != expected) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterSideClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  const bool swapping = (data[0] & 0x80) != 0;
  TERef object;
  if (data[0] & 1)
    object.Adopt(new TSideRelationList);
  else
    object.Adopt(new TSideE);
  Read(object.Get(), data + 1, size - 1, swapping);
  if (object->GetRefCount() != 1) abort();
  const std::vector<uint8_t> first = Write(object.Get());
  TERef again;
  again.Adopt(data[0] & 1 ? static_cast<TEObject*>(new TSideRelationList) : new TSideE);
  Read(again.Get(), first.data(), first.size(), false);
  if (Write(again.Get()) != first) abort();
  Check(data[0] & 1 ? *object.As<TSideRelationList>() : object.As<TSideE>()->relations);
  return 0;
}
