#include "game/Items/ItemRecords.h"

#include "base/Object/EObjectList.h"
#include "base/Resource/EResource.h"
#include "game/Items/Item.h"
#include "game/Settings/CampaignData.h"

void SetItemDataFromItem(TItemE* item, TItemData* record) {
  if (!record) return;
  TKZEntityResource* resource = item ? item->GetResource() : nullptr;
  if (!item || !resource) {
    record->resourceId = -1;
    for (int32_t& value : record->values) value = 0;
    return;
  }
  record->resourceId = resource->GetId();
  record->values[0] = item->GetItemDataValue0();
  record->values[1] = item->GetItemDataValue1();
  record->values[2] = item->GetItemDataValue2();
  record->values[3] = item->GetItemDataValue3();
}

void SetItemDataFromResource(TItemR* resource, TItemData* record) {
  if (!record) return;
  if (!resource) {
    record->resourceId = -1;
    for (int32_t& value : record->values) value = 0;
    return;
  }
  record->resourceId = resource->GetId();
  record->values[0] = resource->GetForgeBrowns();
  record->values[1] = resource->GetForgeReds();
  record->values[2] = resource->GetForgeGreens();
  record->values[3] = resource->GetForgeBlues();
}

int32_t SpawnItemFromData(const TEObjectList* resources, const TItemData& record, TERef& out) {
  if (!resources || record.resourceId == -1) return -1;
  TItemR* found = nullptr;
  for (int32_t i = resources->GetCount() - 1; i >= 0 && !found; --i) {
    TEObject* candidate = resources->GetItem(i);
    if (!candidate || !candidate->IsKindOf(TEResource::kClassId)) continue;
    if (static_cast<TEResource*>(candidate)->GetId() != record.resourceId) continue;
    if (!candidate->IsKindOf(TItemR::kClassId)) return -1;
    found = static_cast<TItemR*>(candidate);
  }
  if (!found) return -1;
  TERef spawned;
  if (Failed(found->SpawnEntity(spawned)) || !spawned || !spawned->IsKindOf(TItemE::kClassId)) return -1;
  static_cast<TItemE*>(spawned.Get())->SetItemData(record.values);
  out = spawned;
  return 0;
}
