// What characters ask of the items they carry, drop, throw and pick up,
// answered by the item classes (installed with the item class table).
#include "game/Characters/Character.h"
#include "game/Entity/WornItems.h"
#include "game/Items/ItemClasses.h"

namespace {

TItemE* AsItem(TKZEntity* entity) {
  return entity && entity->IsKindOf(TItemE::kClassId) ? static_cast<TItemE*>(entity) : nullptr;
}

int32_t GetState(TKZEntity* entity) {
  TItemE* item = AsItem(entity);
  return item ? item->state : 0;
}

void SetState(TKZEntity* entity, int32_t state) {
  if (TItemE* item = AsItem(entity)) item->SetState(state);
}

int32_t GetItemType(TKZEntity* entity) {
  TItemE* item = AsItem(entity);
  return item ? item->GetItemType() : kItemTypeOther;
}

int32_t GetWeaponKind(TKZEntity* entity) {
  TItemE* item = AsItem(entity);
  TItemR* resource = item ? item->GetItemResource() : nullptr;
  return resource ? resource->GetWeaponKind() : 0;
}

void SetCarrier(TKZEntity* entity, TKZEntity* carrier) {
  if (TItemE* item = AsItem(entity)) item->SetCarrier(carrier);
}

void PlaceLoose(TKZEntity* entity) {
  if (TItemE* item = AsItem(entity)) item->loosePlacement = 1;
}

bool GetMotionDescription(TKZEntity* entity, float out[2]) {
  TItemE* item = AsItem(entity);
  TItemR* resource = item ? item->GetItemResource() : nullptr;
  if (!resource || !resource->hasMotionDescription) return false;
  out[0] = resource->motionDescription[0];
  out[1] = resource->motionDescription[1];
  return true;
}

// A potion is of use while its taker's life or mana is below the maximum.
bool CanReceive(TKZEntity* entity, TKZEntity* taker) {
  if (!entity || !entity->IsKindOf(TPotionIE::kClassId)) return true;
  auto* character = taker && taker->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(taker) : nullptr;
  if (!character) return false;
  return character->lifeTracker.life < character->lifeTracker.maximumLife || character->mana < character->GetMaxMana();
}

// A pick-up is received once: 0, and -1 ever after.
int32_t Receive(TKZEntity* entity, TKZEntity* taker, TKZEntity* player) {
  (void)taker;
  (void)player;
  TItemE* item = AsItem(entity);
  if (!item || item->received) return -1;
  if (!item->IsKindOf(TLifeForceIE::kClassId) && !item->IsKindOf(TTreasureIE::kClassId) &&
      !item->IsKindOf(TPotionIE::kClassId))
    return -1;
  item->received = 1;
  if (item->IsKindOf(TLifeForceIE::kClassId)) item->SetState(kItemCarried);
  return 0;
}

void TakeFromWorld(TKZEntity* entity) {
  if (TItemE* item = AsItem(entity)) item->TakeFromWorld();
}

}  // namespace

void RegisterCarriedItemServices() {
  TCarriedItemOperations operations;
  operations.getState = &GetState;
  operations.setState = &SetState;
  operations.getItemType = &GetItemType;
  operations.getWeaponKind = &GetWeaponKind;
  operations.setCarrier = &SetCarrier;
  operations.placeLoose = &PlaceLoose;
  operations.getMotionDescription = &GetMotionDescription;
  operations.canReceive = &CanReceive;
  operations.receive = &Receive;
  operations.takeFromWorld = &TakeFromWorld;
  SetCarriedItemOperations(operations);
}
