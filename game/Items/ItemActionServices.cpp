// What the item actions ask of the items: slots, power levels, champion
// marks, fresh items from a resource, tints, consuming the held beer or
// food, and the receipts of a player for a given item.
#include "game/Entity/Values/ItemActionServices.h"

#include "game/Characters/Core/Character.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemReceivers.h"

namespace {

// A null entity and an entity of another class both answer null, so the functions below need only
// one check before they use the item.
TItemE* ItemActionServicesAsItem(TKZEntity* entity) {
  return entity && entity->IsKindOf(TItemE::kClassId) ? static_cast<TItemE*>(entity) : nullptr;
}

// A shield answers 0 before its item type is asked, so the type it reports never reaches the
// caller. Anything that is not an item answers kItemTypeOther.
int32_t EquipSlot(TKZEntity* entity) {
  TItemE* item = ItemActionServicesAsItem(entity);
  if (!item) return kItemTypeOther;
  if (item->IsKindOf(TShieldIE::kClassId)) return 0;
  return item->GetItemType();
}

// A pending removal makes an item of any kind busy. The inUse flag is read only after the class
// check, because the cast holds for TUseIE alone.
bool IsBusy(TKZEntity* entity) {
  TItemE* item = ItemActionServicesAsItem(entity);
  if (!item) return false;
  if (item->removePending) return true;
  return item->IsKindOf(TUseIE::kClassId) && static_cast<TUseIE*>(item)->inUse;
}

// An entity that is no item and an item without a resource both answer 0, just like a resource
// whose power level is 0.
int32_t PowerLevel(TKZEntity* entity) {
  TItemE* item = ItemActionServicesAsItem(entity);
  TItemR* resource = item ? item->GetItemResource() : nullptr;
  return resource ? resource->powerLevel : 0;
}

bool IsChampion(TKZEntity* entity) {
  TItemE* item = ItemActionServicesAsItem(entity);
  TItemR* resource = item ? item->GetItemResource() : nullptr;
  return resource && resource->IsChampionItem();
}

// The pickup variant wins when it is set and is an entity resource; otherwise the item resource
// itself is spawned. Null comes back only for a null resource or one that is not an item resource.
TKZEntityResource* SpawnResourceOf(TEResource* resource) {
  if (!resource || !resource->IsKindOf(TItemR::kClassId)) return nullptr;
  auto* item = static_cast<TItemR*>(resource);
  TEResource* variant = item->minionPickupVariant.GetResource();
  if (variant && variant->IsKindOf(TKZEntityResource::kClassId)) return static_cast<TKZEntityResource*>(variant);
  return item;
}

void SetTint(TKZEntity* entity, float alpha, float rate) {
  if (TItemE* item = ItemActionServicesAsItem(entity)) item->SetItemAlpha(alpha, rate);
}

// True means that a receive function was called for the item, not that it reported success. A null
// receiver has no player, so it is turned away before it is dereferenced further down.
bool GiveToPlayer(TKZEntity* entity, TKZEntity* receiver) {
  TItemE* item = ItemActionServicesAsItem(entity);
  TKZEntity* player = PlayerOfCharacter(receiver);
  if (!item || !player) return false;
  if (item->IsKindOf(TTreasureIE::kClassId)) {
    OnTreasureReceive(player, item);
    return true;
  }
  // Treasure is handled above this check, so any character with a player can collect it; life
  // force, equipment and potions need the receiver to be an avatar.
  if (!receiver->IsKindOf(TAvatarE::kClassId)) return false;
  if (item->IsKindOf(TLifeForceIE::kClassId)) {
    ReceiveLifeForce(item, receiver);
    return true;
  }
  if (item->IsKindOf(TEquipmentPickupIE::kClassId)) {
    ReceiveEquipment(receiver, item);
    return true;
  }
  if (item->IsKindOf(TPotionIE::kClassId)) {
    ReceivePotion(item, receiver);
    return true;
  }
  return false;
}

}  // namespace

void RegisterItemActionServices() {
  TItemActionOperations operations;
  operations.equipSlot = &EquipSlot;
  operations.isBusy = &IsBusy;
  operations.powerLevel = &PowerLevel;
  operations.isChampion = &IsChampion;
  operations.spawnResourceOf = &SpawnResourceOf;
  operations.setTint = &SetTint;
  operations.drinkHeld = &DrinkHeldBeer;
  operations.eatHeld = &EatHeldFood;
  operations.giveToPlayer = &GiveToPlayer;
  SetItemActionOperations(operations);
}
