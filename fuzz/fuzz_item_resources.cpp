// Item resources, item data records and set entries over hostile bytes: the
// first byte picks the class (low six bits over the resources, then the
// records) and the byte-swapping reader (bit 7). A resource then resolves
// and releases its links, answers its classification, and its entity binds
// (with a model), counts its life span down, blinks, is picked up and
// dropped; nothing may crash or leak whatever the times read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemRecords.h"
#include "game/Items/ItemSets.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "render/Models/REModelResource.h"

namespace {

std::vector<uint32_t> BuildClassIds() {
  RegisterItemClassTable();
  std::vector<uint32_t> ids;
  int32_t count = 0;
  const TItemClassRow* rows = GetItemClassRows(&count);
  for (int32_t i = 0; i < count; ++i)
    if (IsClassDerivedFrom(rows[i].classId, TItemR::kClassId) || rows[i].classId == TItemR::kClassId)
      ids.push_back(rows[i].classId);
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint32_t> resourceIds = BuildClassIds();
  if (size < 1 || size > (1 << 16)) return 0;
  const bool swapping = (data[0] & 0x80) != 0;
  const size_t pick = (data[0] & 0x3F) % (resourceIds.size() + 2);
  if (pick == resourceIds.size()) {
    TERef record;
    record.Adopt(new TItemData);
    fuzzarchive::Read(record.Get(), data + 1, size - 1, swapping);
    TEObjectList none;
    TERef out;
    if (SpawnItemFromData(&none, *record.As<TItemData>(), out) != -1 || out) abort();
    return 0;
  }
  if (pick == resourceIds.size() + 1) {
    TERef entry;
    entry.Adopt(new TItemSetItem);
    fuzzarchive::Read(entry.Get(), data + 1, size - 1, swapping);
    if (entry.As<TItemSetItem>()->GetItemResource(nullptr)) abort();
    return 0;
  }
  TERef object;
  if (CreateObjectByClassId(resourceIds[pick], object) != S_OK) abort();
  auto* resource = object.As<TItemR>();
  if (!resource) abort();
  fuzzarchive::Read(resource, data + 1, size - 1, swapping);
  resource->ResolveLinks();
  if (resource->GetForgeKind() < 0 || resource->GetForgeKind() > 5) abort();
  TREModelResource model;
  resource->model = &model;
  TERef entity;
  if (resource->SpawnEntity(entity) != 0) abort();
  auto* item = entity.As<TItemE>();
  // Outside a world: the life span counted down, blinking, pick-up and drop.
  item->multimediaObject.Start(&resource->multimedia, nullptr, 0);
  item->PlaceInWorld();
  for (int64_t t = 1; t <= 4; ++t) item->Update(t * 400000, 400000);
  item->TakeFromWorld();
  if (item->remainingLife != -1) abort();
  item->PlaceInWorld();
  item->Update(2000000, 400000);
  if (item->state != kItemPlaced) abort();
  resource->model = nullptr;
  entity.ReleaseRef();
  resource->ReleaseLinks();
  return 0;
}
