/*
 * Turns items into records of a resource id and four integers, and turns such records back into
 * spawned items. The two Set functions fill a record, SpawnItemFromData reads one, and
 * SpawnItemById builds one from loose values first. Spawning and describing share one lookup by id
 * over the list the caller passes in. The id -1 marks an empty record, which the lookup rejects,
 * so an empty record never spawns.
 */
#include "game/Items/ItemRecords.h"

#include "base/Object/EObjectList.h"
#include "base/Resource/EResource.h"
#include "game/Items/ForgeItems.h"
#include "game/Items/Item.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Campaign/CampaignWorld.h"

void SetItemDataFromItem(TItemE* item, TItemData* record) {
  if (!record) return;
  TKZEntityResource* resource = item ? item->GetResource() : nullptr;
  // An item without a resource is stored as an empty record, since its values could not be spawned
  // again without an id.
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

// The values are the resource's forge values, not the data of a particular item, so this record
// can differ from one filled from an item of the same resource.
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

namespace {

// The resource of the id, searched from the end, when it is an item
// resource; null otherwise.
TItemR* FindItemResourceById(const TEObjectList* resources, int32_t id) {
  if (!resources || id == -1) return nullptr;
  // Walking backwards lets the later entry win when two resources share an id.
  for (int32_t i = resources->GetCount() - 1; i >= 0; --i) {
    TEObject* candidate = resources->GetItem(i);
    if (!candidate || !candidate->IsKindOf(TEResource::kClassId)) continue;
    if (static_cast<TEResource*>(candidate)->GetId() != id) continue;
    // The first match on the id ends the search even when it is of another kind. With an item
    // resource 7 followed by some other resource 7, a search for 7 answers null.
    return candidate->IsKindOf(TItemR::kClassId) ? static_cast<TItemR*>(candidate) : nullptr;
  }
  return nullptr;
}

}  // namespace

int32_t SpawnItemFromData(const TEObjectList* resources, const TItemData& record, TERef& out) {
  TItemR* found = FindItemResourceById(resources, record.resourceId);
  if (!found) return -1;
  TERef spawned;
  // The result goes to a local reference first, so a failed spawn or an entity of another class
  // leaves the caller's reference untouched.
  if (Failed(found->SpawnEntity(spawned)) || !spawned || !spawned->IsKindOf(TItemE::kClassId)) return -1;
  static_cast<TItemE*>(spawned.Get())->SetItemData(record.values);
  out = spawned;
  return 0;
}

bool FindItemResourceInfo(const TEObjectList* resources, int32_t id, TItemResourceInfo* out) {
  TItemR* found = FindItemResourceById(resources, id);
  if (!found || !out) return false;
  *out = TItemResourceInfo{};
  out->id = id;
  out->itemKind = found->GetForgeKind();
  // The first matching class decides. A resource that matches none of the three keeps the stored
  // kind of a fresh TItemResourceInfo.
  if (found->IsKindOf(0x462027))
    out->storedKind = TStoredItemKind::kWeapon;
  else if (found->IsKindOf(0x46200f))
    out->storedKind = TStoredItemKind::kArmour;
  else if (found->IsKindOf(0x46200b))
    out->storedKind = TStoredItemKind::kHelmet;
  out->gold = found->GetForgeGold();
  out->value2 = found->GetForgeValue2();
  out->value3 = found->GetForgeValue3();
  out->minions[0] = found->GetForgeBrowns();
  out->minions[1] = found->GetForgeReds();
  out->minions[2] = found->GetForgeGreens();
  out->minions[3] = found->GetForgeBlues();
  out->forgeable = found->forgeable != 0;
  out->name = found->GetName().GetCharacters();
  return true;
}

// Null values spawn the item with four zeros.
int32_t SpawnItemById(const TEObjectList* resources, int32_t resourceId, const int32_t values[4], TERef& out) {
  TItemData record;
  record.resourceId = resourceId;
  for (int32_t i = 0; i < 4; ++i) record.values[i] = values ? values[i] : 0;
  return SpawnItemFromData(resources, record, out);
}

int32_t FindForgeableItemId(const TEObjectList* resources, int32_t forgeKind, const int32_t minions[4]) {
  if (!minions) return -1;
  TItemR* found = FindForgeItem(resources, forgeKind, minions[0], minions[1], minions[2], minions[3]);
  return found ? found->GetId() : -1;
}
