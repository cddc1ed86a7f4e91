/*
 * Fills a character's empty equip slots with the items its appearance links to.
 * EquipAppearanceItems first decides whether the present items stay, then puts a carried object
 * away, and then has SpawnFrom make an item for each slot still empty. All changes run inside a
 * batch counted by refreshDepth.
 */
#include "game/Entity/Core/AttachTracker.h"
#include "game/Characters/Items/AppearanceItems.h"

#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Entity/Values/WornItems.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/World/KZWorld.h"

namespace {

// Spawns an item from the link's resolved item resource; null without one.
TKZEntity* SpawnFrom(TItemLinkR& link, TERef& made) {
  TEResource* resource = link.GetResource();
  if (!resource || !resource->IsKindOf(TKZEntityResource::kClassId)) return nullptr;
  if (static_cast<TKZEntityResource*>(resource)->SpawnEntity(made) < 0) return nullptr;
  // The pointer is borrowed from made, so the caller must keep made alive while using it.
  return made.As<TKZEntity>();
}

}  // namespace

int32_t EquipAppearanceItems(TCAppearance* appearance, TCharacterE* character) {
  if (!appearance || !character) return 0;
  TCItems& items = character->items;
  // The changes below refresh the owner once, when the batch closes.
  ++items.refreshDepth;
  TKZWorld* world = character->manager ? character->manager->GetWorld() : nullptr;
  // A character without a manager or world is treated as not being in a passive world.
  const bool passiveWorld = world && (world->GetFlags() & TKZWorld::kFlagPassive) != 0;
  const bool keeps =
      !passiveWorld && (character->IsKindOf(kMinionClassId) || character->IsKindOf(TAvatarE::kClassId));
  if (!keeps) items.ClearAll();
  if (TKZEntity* carried = items.GetEquipped(TCItems::kSlotCarried)) {
    // Holds the object in case the slot has the last reference to it.
    TERef keep(carried);
    SetCarriedItemState(carried, kCarriedItemCarried);
    items.equipSlots.SetItem(TCItems::kSlotCarried, nullptr);
    if (TKZEntity* weapon = items.GetEquipped(TCItems::kSlotWeapon)) SetCarriedItemState(weapon, kCarriedItemEquipped);
  }
  struct Default {
    TItemLinkR* link;
    int32_t slot;
  };
  const Default defaults[] = {{&appearance->weapon, TCItems::kSlotWeapon},
                              {&appearance->shield, TCItems::kSlotShield},
                              {&appearance->helmet, TCItems::kSlotHelmet},
                              {&appearance->armor, TCItems::kSlotArmour}};
  for (const Default& entry : defaults) {
    // Items that were kept take precedence over the defaults.
    if (items.GetEquipped(entry.slot)) continue;
    TERef made;
    TKZEntity* item = SpawnFrom(*entry.link, made);
    if (!item) continue;
    const int32_t index = items.AddItem(item);
    // A negative index means the item was not added, so the slot stays empty.
    if (index >= 0) items.SetEquipSlot(entry.slot, index, true);
  }
  // Inside an outer batch the depth goes from 1 to 2 and back to 1, leaving the refresh to that
  // batch.
  if (--items.refreshDepth == 0) items.OnItemsChanged();
  return 0;
}
