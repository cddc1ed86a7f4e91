/*
 * Stores usable items and equipment pick-ups, shows their properties, and carries out what happens
 * when they are used or received. Each resource creates its matching entity, and the entity goes
 * back to that resource for its effects or its linked item. Beer and food share one path and
 * differ in the class looked for in the hand and the interaction offered. The entity flags inUse
 * and received make each item work once: they are tested first, then set, and nothing here clears
 * them.
 */
#include "game/Items/Usables.h"

#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Items/ItemReceivers.h"
#include "game/Items/Weapons.h"
#include "kz/World/KZWorldClock.h"

namespace {

constexpr uint32_t kUsablesPropertyTypeEffectList = 0x46b00b;

// The class id picks which held item counts, so drinking with food in hand returns false and
// leaves the food unused. The id must name a class derived from TUseIE, because the cast below
// relies on it.
bool UseHeldItem(TKZEntity* minion, uint32_t itemClassId) {
  TKZEntity* held = GetWornItem(minion, kEquipSlotHand);
  if (!held || !held->IsKindOf(itemClassId)) return false;
  auto* item = static_cast<TUseIE*>(held);
  if (item->inUse) return false;
  // A holder that is no character, or an item without a usable resource, adds no effects, yet the
  // item is still marked used and the answer is true.
  if (minion->IsKindOf(TCharacterE::kClassId) && item->resource && item->resource->IsKindOf(TUseIR::kClassId))
    static_cast<TCharacterE*>(minion)->effects.AddEffectsFromResources(
        &static_cast<TUseIR*>(item->resource)->effects, nullptr);
  item->inUse = 1;
  return true;
}

}  // namespace

// --- Usable items ----------------------------------------------------------------------------

void TUseIR::SerializeFields(TEStorageStream* stream) {
  TItemR::SerializeFields(stream);
  stream->SerializeEmbedded(&effects, this, 40);
}

void TUseIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Effects", "", kUsablesPropertyTypeEffectList, &effects);
}

HRESULT TUseIR::CreateEntity(TERef& out) { return CreateItemObject<TUseIE>(out); }

void TBeerIR::SerializeFields(TEStorageStream* stream) {
  TUseIR::SerializeFields(stream);
  stream->SerializeFloatDefault(drunkenTime, 3.0f, 50);
}

void TBeerIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TUseIR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Drunken Time", "", &drunkenTime);
}

HRESULT TBeerIR::CreateEntity(TERef& out) { return CreateItemObject<TBeerIE>(out); }

void TFoodIR::SerializeFields(TEStorageStream* stream) {
  TUseIR::SerializeFields(stream);
  stream->SerializeFloatDefault(fedTime, 3.0f, 50);
}

void TFoodIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TUseIR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Fed Time", "", &fedTime);
}

HRESULT TFoodIR::CreateEntity(TERef& out) { return CreateItemObject<TFoodIE>(out); }

int32_t TUseIE::ListInteractions(TEIntList* list) {
  // Zero means the item has no use of its own, so it keeps the ordinary item interactions.
  if (GetUseInteraction() == 0) return TItemE::ListInteractions(list);
  if (!list || !IsLockoutAllowedForWorld(nullptr, this)) return -1;
  if (!visible || state != kItemPlaced || inUse || GetUseInteraction() == 0) return -1;
  list->Add(GetUseInteraction());
  return 0;
}

int32_t TUseIE::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  if (GetUseInteraction() == 0) return TItemE::QueryComponentInteraction(query, out);
  TLocalEntity* asking = query ? query->asking : nullptr;
  if (!IsLockoutAllowedForWorld(asking, this)) return -1;
  TItemR* res = GetItemResource();
  if (visible && state == kItemPlaced && !inUse && res && GetUseInteraction() != 0) {
    // The answer points at this entity's own record, which is refilled on each successful query. A
    // caller that keeps the pointer sees later changes and must not outlive the entity.
    interaction.kind = GetUseInteraction();
    interaction.prioritySet = res->task.priorityLink.GetSet();
    interaction.spawnRadius = res->task.spawnRadius;
    interaction.sweepEnabled = res->task.sweepEnabled;
    if (out) out->record = &interaction;
    return 0;
  }
  // Goes past TItemE to TLocalEntity, so a beer or food that cannot be used now does not fall back
  // to the item's own answer.
  return TLocalEntity::QueryComponentInteraction(query, out);
}

bool DrinkHeldBeer(TKZEntity* minion) { return minion && UseHeldItem(minion, TBeerIE::kClassId); }
bool EatHeldFood(TKZEntity* minion) { return minion && UseHeldItem(minion, TFoodIE::kClassId); }

// --- Equipment pick-ups --------------------------------------------------------------------

TEquipmentPickupIR::TEquipmentPickupIR() { equipment.acceptedKinds = TItemLinkR::kAnyItem; }

void TEquipmentPickupIR::SerializeFields(TEStorageStream* stream) {
  TItemR::SerializeFields(stream);
  stream->SerializeEmbedded(&equipment, this, 70);
}

void TEquipmentPickupIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Equipment", "The equipment associated with this class", kPropertyTypeItemLink, &equipment);
}

HRESULT TEquipmentPickupIR::ResolveLinks() {
  const HRESULT result = TItemR::ResolveLinks();
  TELibrary* library = GetLibrary();
  // Attached after the base has resolved its links; a resource outside a library passes a null
  // manager. ReleaseLinks detaches the link again.
  equipment.Attach(this, library ? library->GetManager() : nullptr, nullptr);
  return result;
}

HRESULT TEquipmentPickupIR::ReleaseLinks() {
  const HRESULT result = TItemR::ReleaseLinks();
  equipment.Detach();
  return result;
}

HRESULT TEquipmentPickupIR::CreateEntity(TERef& out) { return CreateItemObject<TEquipmentPickupIE>(out); }

void TEquipmentPickupIE::Activate(TKZWorld* world) {
  TItemE::Activate(world);
  ScheduleNow();
}

void TEquipmentPickupIE::Update(int64_t time, int64_t elapsed) {
  TItemE::Update(time, elapsed);
  ScheduleNow();
  QueueViewUpdate(this);
}

int32_t ReceiveEquipment(TKZEntity* character, TItemE* pickup) {
  if (!character || !pickup || !pickup->IsKindOf(TEquipmentPickupIE::kClassId)) return -1;
  auto* entity = static_cast<TEquipmentPickupIE*>(pickup);
  if (entity->received) return -1;
  // Set before the steps that can fail, so a pick-up with an unusable link or a failed spawn is
  // spent too, and a second call gets -1.
  entity->received = 1;
  auto* res = pickup->resource && pickup->resource->IsKindOf(TEquipmentPickupIR::kClassId)
                  ? static_cast<TEquipmentPickupIR*>(pickup->resource)
                  : nullptr;
  TEResource* target = res ? res->equipment.GetResource() : nullptr;
  // The link accepts any item kind, so the resource class is checked here before the cast and the
  // spawn.
  if (!target || !target->IsKindOf(TKZEntityResource::kClassId)) return -1;
  TERef made;
  if (static_cast<TKZEntityResource*>(target)->SpawnEntity(made) < 0 || !made.As<TKZEntity>()) return -1;
  TKZEntity* item = made.As<TKZEntity>();
  // Read before the new item is equipped, since the slot may hold the new weapon afterwards. It
  // stays null for an item that is no weapon, so receiving armour, say, never removes the weapon.
  TKZEntity* oldWeapon = item->IsKindOf(TWeaponIE::kClassId) ? GetWornItem(character, kEquipSlotWeapon) : nullptr;
  const TItemContainerServices& items = GetItemContainerServices();
  const int32_t index = items.addItem ? items.addItem(character, item) : -1;
  // Each step needs the one before. If addItem answers 4, equipItem is asked for index 4; if that
  // is refused, the old weapon stays. The result is 0 in either case, because the pick-up has been
  // received.
  const int32_t equipped = index >= 0 && items.equipItem ? items.equipItem(character, index) : -1;
  if (equipped >= 0 && oldWeapon && items.removeItem) items.removeItem(character, oldWeapon);
  return 0;
}
