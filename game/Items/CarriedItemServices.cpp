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

// A potion is of use when its own test accepts the taker; other pick-ups
// always are.
bool CanReceive(TKZEntity* entity, TKZEntity* taker) {
  if (!entity || !entity->IsKindOf(TPotionIE::kClassId)) return true;
  return CanReceivePotion(static_cast<TItemE*>(entity), taker);
}

// Each pick-up's own receive: the orb and the potion with the taker, the
// treasure with the taker's player. 0 when taken.
int32_t Receive(TKZEntity* entity, TKZEntity* taker, TKZEntity* player) {
  TItemE* item = AsItem(entity);
  if (!item) return -1;
  if (item->IsKindOf(TLifeForceIE::kClassId)) return ReceiveLifeForce(item, taker);
  if (item->IsKindOf(TTreasureIE::kClassId)) return OnTreasureReceive(player, item);
  if (item->IsKindOf(TPotionIE::kClassId)) return ReceivePotion(item, taker);
  return -1;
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
