// The avatar's stored data: what it takes from one map to the next and gets
// back after a respawn.
#include <algorithm>

#include "base/System/EHooks.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Entity/Values/SharedOperations.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Settings/Campaign/Game.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

TAvatarItemServices g_itemServices;

bool Describe(TKZEntity* item, int32_t* id, int32_t values[4]) {
  *id = -1;
  std::fill(values, values + 4, 0);
  return item && g_itemServices.describe && g_itemServices.describe(item, id, values);
}

TEResourceManager* ManagerOf(TAvatarE* avatar) {
  TCharacterR* resource = avatar->GetCharacterResource();
  return resource ? resource->GetResourceManager() : nullptr;
}

}  // namespace

void SetAvatarItemServices(const TAvatarItemServices& services) { g_itemServices = services; }
VT_HOOK("SetAvatarItemServices", IsSetRecord(g_itemServices))
const TAvatarItemServices& GetAvatarItemServices() { return g_itemServices; }

void DropPlunderItem(TAvatarE* avatar, int32_t value) {
  if (g_itemServices.dropPlunder) g_itemServices.dropPlunder(avatar, value < 0 ? 0 : value);
}

bool IsGuarding(TKZEntity* character) { return g_itemServices.isGuarding && g_itemServices.isGuarding(character); }

void RefreshAvatarItems(TAvatarE* avatar) {
  if (!avatar) return;
  TCItems& items = avatar->items;
  // Every equipped item is shown in use again, then the owner's life and
  // defences are recomputed once for all slots.
  ++items.refreshDepth;
  for (int32_t slot = 0; slot < TCItemSlots::kSlotCount; ++slot)
    SetObjectStateAndMarkDirty(items.GetEquipped(slot), kCarriedItemEquipped);
  --items.refreshDepth;
  items.OnItemsChanged();
}

void StoreAvatar(TAvatarData* data, TAvatarE* avatar) {
  if (!data || !avatar) return;
  const TCItems& items = avatar->items;
  data->items.SetCount(0);
  int32_t* const ids[4] = {&data->shield, &data->weapon, &data->armour, &data->helmet};
  TKZEntity* equipped[4] = {};
  for (int32_t slot = 0; slot < 4; ++slot) {
    equipped[slot] = items.GetEquipped(slot);
    Describe(equipped[slot], ids[slot], data->itemValues[slot]);
  }
  data->hitPoints = avatar->lifeTracker.life;
  data->mana = avatar->mana;
  data->armourSet = avatar->GetArmorKind();
  // The equipped entities are skipped, not their ids: a second item of an
  // equipped kind is carried and kept.
  for (int32_t i = 0; i < items.GetEntityCount(); ++i) {
    TKZEntity* item = items.GetEntity(i);
    if (!item || std::find(equipped, equipped + 4, item) != equipped + 4) continue;
    int32_t id = -1;
    int32_t values[4];
    if (Describe(item, &id, values)) data->items.Add(id);
  }
}

namespace {

// Whether the character's weapon is held in both hands.
bool HoldsTwoHandedWeapon(const TCItems& items) {
  TKZEntity* weapon = items.GetEquipped(TCItems::kSlotWeapon);
  const int32_t kind = weapon ? GetCarriedWeaponKind(weapon) : -1;
  return kind >= 0 && kind < 32 && ((TCItems::kTwoHandedMask >> kind) & 1u) != 0;
}

}  // namespace

void RecreateItem(TEResourceManager* manager, int32_t resourceId, bool equip, bool replace,
                  const int32_t* values, TAvatarE* avatar) {
  if (!avatar || !g_itemServices.spawn) return;
  TERef held;
  if (g_itemServices.spawn(manager, resourceId, held) < 0) return;
  auto* item = held.As<TKZEntity>();
  if (!item) return;
  TCItems& items = avatar->items;
  const int32_t slot = g_itemServices.slotOf ? g_itemServices.slotOf(item) : -1;
  if (replace && slot >= 0) {
    if (TKZEntity* old = items.GetEquipped(slot)) {
      TERef keep(old);
      items.RemoveItem(old);
      if (old->manager) old->manager->GetRoot().RemoveEntity(old);
    }
  }
  if (values && g_itemServices.setValues) g_itemServices.setValues(item, values);
  const int32_t index = items.AddItem(item);
  if (!equip || index < 0) return;
  items.EquipItem(index);
  // A shield answers the item type of loose items, so the unforced equip
  // leaves it carried: the stored shield is worn again in its own slot, and
  // gives way to a two-handed weapon as an equipped one does.
  if (slot == TCItems::kSlotShield && items.GetEquipped(slot) != item) {
    items.SetEquipSlot(slot, index, true);
    if (HoldsTwoHandedWeapon(items)) items.SetEquipSlot(TCItems::kSlotWeapon, -1, false);
  }
}

void RestoreAvatar(TAvatarData* data, TAvatarE* avatar) {
  if (!data || !avatar) return;
  TEResourceManager* manager = ManagerOf(avatar);
  const int32_t ids[4] = {data->shield, data->weapon, data->armour, data->helmet};
  for (int32_t slot = 0; slot < 4; ++slot)
    if (ids[slot] >= 0) RecreateItem(manager, ids[slot], true, true, data->itemValues[slot], avatar);
  // Added as carried (state 2; AddItem marks it).
  for (int32_t i = 0; i < data->items.GetCount() && g_itemServices.spawn; ++i) {
    TERef held;
    if (g_itemServices.spawn(manager, data->items.GetAt(i), held) < 0) continue;
    if (auto* item = held.As<TKZEntity>()) avatar->items.AddItem(item);
  }

  TLifeTrackerE& life = avatar->lifeTracker;
  const bool stored = data->hitPoints > 0.0f;
  life.life = stored ? std::min(data->hitPoints, life.maximumLife) : life.maximumLife;
  const float maxMana = avatar->GetAvatarMaxMana();
  if (stored && data->mana >= 0.0f)
    avatar->mana = std::min(data->mana, maxMana);
  else
    avatar->mana = maxMana < 0.0f ? 0.0f : maxMana;
  avatar->SetArmorSetIndex(data->armourSet);
}
