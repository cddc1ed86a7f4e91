// What characters ask of the items they carry, drop, throw and pick up,
// answered by the item classes (installed with the item class table).
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Items/Armour.h"
#include "game/Items/Flags.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemReceivers.h"
#include "game/Items/Item.h"
#include "game/Items/Projectiles.h"
#include "game/Items/Weapons.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/World/KZWorld.h"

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

// The model the resource's model link resolved to (cached with its links).
TREModelResource* GetMotionModel(TKZEntity* entity) {
  TItemE* item = AsItem(entity);
  TItemR* resource = item ? item->GetItemResource() : nullptr;
  return resource ? resource->model : nullptr;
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

// A helmet's or a weapon's "Minion Title" key, the name of a kept minion
// that wears or carries it.
const char* MinionTitleOf(TEResource* resource) {
  if (resource && resource->IsKindOf(THelmetIR::kClassId))
    return static_cast<THelmetIR*>(resource)->minionTitle.GetKey().CStr();
  if (resource && resource->IsKindOf(TWeaponIR::kClassId))
    return static_cast<TWeaponIR*>(resource)->minionTitle.GetKey().CStr();
  return nullptr;
}

// A carried flag's carrying offset.
bool GetCarryingOffset(TKZEntity* entity, TEMatrix4x4* out) {
  if (!entity || !out || !entity->IsKindOf(TFlagIE::kClassId)) return false;
  *out = static_cast<TFlagIE*>(entity)->carryingOffset;
  return true;
}

}  // namespace

namespace {

// What the items ask of the characters that carry them: an avatar's
// equipment colour, and a character's item list for items that put
// themselves into it (the borrowed appearance of a carrier comes with the
// minion entity).
bool AvatarEquipmentColour(TKZEntity* carrier, uint32_t* colour) {
  if (!carrier || !carrier->IsKindOf(TAvatarE::kClassId)) return false;
  *colour = static_cast<TAvatarE*>(carrier)->look.itemColor;
  return true;
}

TCharacterE* CarrierAsCharacter(TKZEntity* entity) {
  return entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
}

int32_t AddCarriedItem(TKZEntity* character, TKZEntity* item) {
  TCharacterE* holder = CarrierAsCharacter(character);
  return holder ? holder->items.AddItem(item) : -1;
}

int32_t EquipCarriedItem(TKZEntity* character, int32_t index) {
  TCharacterE* holder = CarrierAsCharacter(character);
  return holder ? holder->items.EquipItem(index) : -1;
}

int32_t RemoveCarriedItem(TKZEntity* character, TKZEntity* item) {
  TCharacterE* holder = CarrierAsCharacter(character);
  return holder ? holder->items.RemoveItem(item) : -1;
}

// The shooter of a projectile, for effects whose source is one.
TKZEntity* ProjectileShooter(TKZEntity* projectile) {
  if (!projectile || !projectile->IsKindOf(TProjectileE::kClassId)) return nullptr;
  return static_cast<TProjectileE*>(projectile)->owner.As<TKZEntity>();
}

}  // namespace

void RegisterCarriedItemServices() {
  SetProjectileShooterLookup(&ProjectileShooter);
  TItemCarrierServices carrier;
  carrier.getAvatarColour = &AvatarEquipmentColour;
  SetItemCarrierServices(carrier);
  TItemContainerServices container;
  container.addItem = &AddCarriedItem;
  container.equipItem = &EquipCarriedItem;
  container.removeItem = &RemoveCarriedItem;
  SetItemContainerServices(container);
  TCarriedItemOperations operations;
  operations.getState = &GetState;
  operations.setState = &SetState;
  operations.getItemType = &GetItemType;
  operations.getWeaponKind = &GetWeaponKind;
  operations.setCarrier = &SetCarrier;
  operations.placeLoose = &PlaceLoose;
  operations.getMotionModel = &GetMotionModel;
  operations.canReceive = &CanReceive;
  operations.receive = &Receive;
  operations.takeFromWorld = &TakeFromWorld;
  operations.getCarryingOffset = &GetCarryingOffset;
  SetCarriedItemOperations(operations);
  SetItemMinionTitleLookup(&MinionTitleOf);
  RegisterAvatarItemServices();
}

// --- What the avatar asks of its items ----------------------------------------------

namespace {

bool DescribeAvatarItem(TKZEntity* entity, int32_t* resourceId, int32_t values[4]) {
  TItemE* item = AsItem(entity);
  TKZEntityResource* resource = item ? item->GetResource() : nullptr;
  if (!resource) return false;
  *resourceId = resource->GetId();
  values[0] = item->GetItemDataValue0();
  values[1] = item->GetItemDataValue1();
  values[2] = item->GetItemDataValue2();
  values[3] = item->GetItemDataValue3();
  return true;
}

// The item resource with the id in the manager's item list, searched from
// the list's end, spawns a new item.
int32_t SpawnAvatarItem(TEResourceManager* manager, int32_t resourceId, TERef& out) {
  auto* resources = dynamic_cast<TResourceManager*>(manager);
  if (!resources) return -1;
  const TItemListR& list = resources->GetItems();
  for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
    TEObject* candidate = list.GetItem(i);
    if (!candidate || !candidate->IsKindOf(TItemR::kClassId)) continue;
    auto* resource = static_cast<TItemR*>(candidate);
    if (resource->GetId() != resourceId) continue;
    TERef spawned;
    if (Failed(resource->SpawnEntity(spawned)) || !AsItem(spawned.As<TKZEntity>())) return -1;
    out = spawned;
    return 0;
  }
  return -1;
}

// The equip slot of the item's resource class.
int32_t AvatarItemSlot(TKZEntity* entity) {
  TItemE* item = AsItem(entity);
  TItemR* resource = item ? item->GetItemResource() : nullptr;
  if (!resource) return -1;
  if (resource->IsKindOf(TWeaponIR::kClassId)) return TCItems::kSlotWeapon;
  if (resource->IsKindOf(TShieldIR::kClassId)) return TCItems::kSlotShield;
  if (resource->IsKindOf(TArmorIR::kClassId)) return TCItems::kSlotArmour;
  if (resource->IsKindOf(THelmetIR::kClassId)) return TCItems::kSlotHelmet;
  return -1;
}

void SetAvatarItemValues(TKZEntity* entity, const int32_t values[4]) {
  if (TItemE* item = AsItem(entity)) item->SetItemData(values);
}

// The multiplayer settings' plunder item, worth the value, placed into the
// world where the avatar stands.
void DropAvatarPlunder(TAvatarE* avatar, int32_t value) {
  TCharacterR* own = avatar->GetCharacterResource();
  auto* resources = dynamic_cast<TResourceManager*>(own ? own->GetResourceManager() : nullptr);
  TSystemResourcePack* pack = resources ? resources->GetSystemPack() : nullptr;
  TEResource* target = pack ? pack->GetMultiplayerSettings().plunderGoldDropItem.GetTarget() : nullptr;
  if (!target || !target->IsKindOf(TTreasureIR::kClassId)) return;
  TERef spawned;
  if (Failed(static_cast<TTreasureIR*>(target)->SpawnEntity(spawned))) return;
  auto* treasure = spawned.As<TKZEntity>();
  if (!treasure || !treasure->IsKindOf(TTreasureIE::kClassId)) return;
  static_cast<TTreasureIE*>(treasure)->gold = value;
  TCSpawnRequest request;
  InitSpawnRequest(&request);
  request.position = avatar->GetWorldTransform().position;
  request.rotation = avatar->GetWorldTransform().rotation;
  request.node = avatar->GetNode();
  PlaceEntityInWorld(avatar->GetEntityWorld(), &request, static_cast<TKZLocalEntity*>(treasure));
}

}  // namespace

void RegisterAvatarItemServices() {
  TAvatarItemServices services = GetAvatarItemServices();
  services.describe = &DescribeAvatarItem;
  services.spawn = &SpawnAvatarItem;
  services.slotOf = &AvatarItemSlot;
  services.setValues = &SetAvatarItemValues;
  services.dropPlunder = &DropAvatarPlunder;
  SetAvatarItemServices(services);
}
