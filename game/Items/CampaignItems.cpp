// The campaign world's item answers over the game resource manager's item
// list: an item resource described by id, the forge's search among the
// forgeable ones, and items spawned with their four values.
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemRecords.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/Settings/System/ResourceManager.h"

namespace {

const TEObjectList* ItemsOf(TEResourceManager* manager) {
  auto* resources = dynamic_cast<TResourceManager*>(manager);
  return resources ? &resources->GetItems() : nullptr;
}

bool FindItemResource(TEResourceManager* manager, int32_t id, TItemResourceInfo* out) {
  return FindItemResourceInfo(ItemsOf(manager), id, out);
}

int32_t FindForgeableItem(TEResourceManager* manager, int32_t itemKind, const int32_t minions[4]) {
  return FindForgeableItemId(ItemsOf(manager), itemKind, minions);
}

int32_t SpawnItem(TEResourceManager* manager, int32_t resourceId, const int32_t values[4], TERef& out) {
  return SpawnItemById(ItemsOf(manager), resourceId, values, out);
}

}  // namespace

void RegisterCampaignItemServices() {
  TCampaignItemServices services;
  services.findItemResource = &FindItemResource;
  services.findForgeableItem = &FindForgeableItem;
  services.spawnItem = &SpawnItem;
  SetCampaignItemServices(services);
}
