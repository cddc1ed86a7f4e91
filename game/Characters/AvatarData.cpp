// The avatar's stored data: what it takes from one map to the next and gets
// back after a respawn.
#include <algorithm>
#include <vector>

#include "game/Characters/Avatar.h"
#include "game/Characters/Character.h"
#include "game/Settings/Game.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

// Copies an avatar's equipped items, life, mana and armour set into a TAvatarData record and
// applies such a record to an avatar. StoreAvatar and RestoreAvatar must agree on the slot order:
// shield, weapon, armour, helmet for slots 0 to 3. Item work goes through one shared table of
// callbacks, which SetAvatarItemServices replaces as a whole. Each callback is tested before its
// call, so an unset one skips its part of the work while life, mana and armour set are still
// handled.
TAvatarItemServices g_itemServices;

// The avatar's item container. Until the character's item component is in
// this library, it offers the equipped-item lookup only: no carried list, and
// adding, equipping and removing do nothing (negative).
struct AvatarItems {
  explicit AvatarItems(TAvatarE* owner) : avatar(owner) {}
  TKZEntity* Equipped(int32_t slot) const { return avatar->GetEquippedItem(slot); }
  void Carried(std::vector<TKZEntity*>* out) const { out->clear(); }
  int32_t Add(TKZEntity* item) const {
    (void)item;
    return -1;
  }
  int32_t Equip(int32_t index) const {
    (void)index;
    return -1;
  }
  int32_t Remove(TKZEntity* item) const {
    (void)item;
    return -1;
  }
  void SetCarried(TKZEntity* item) const { (void)item; }
  TAvatarE* avatar;
};

// Both outputs are written before the checks, so an empty slot or an unset callback leaves id -1
// and four zeros; RestoreAvatar takes the negative id as nothing to spawn.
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
const TAvatarItemServices& GetAvatarItemServices() { return g_itemServices; }

void DropPlunderItem(TAvatarE* avatar, int32_t value) {
  if (g_itemServices.dropPlunder) g_itemServices.dropPlunder(avatar, value < 0 ? 0 : value);
}

bool IsGuarding(TKZEntity* character) { return g_itemServices.isGuarding && g_itemServices.isGuarding(character); }

void RefreshAvatarItems(TAvatarE* avatar) { (void)AvatarItems(avatar); }

void StoreAvatar(TAvatarData* data, TAvatarE* avatar) {
  if (!data || !avatar) return;
  const AvatarItems items(avatar);
  // The record may be reused, so ids from an earlier store are dropped first.
  data->items.SetCount(0);
  int32_t* const ids[4] = {&data->shield, &data->weapon, &data->armour, &data->helmet};
  TKZEntity* equipped[4] = {};
  for (int32_t slot = 0; slot < 4; ++slot) {
    equipped[slot] = items.Equipped(slot);
    Describe(equipped[slot], ids[slot], data->itemValues[slot]);
  }
  data->hitPoints = avatar->lifeTracker.life;
  data->mana = avatar->mana;
  data->armourSet = avatar->GetArmorKind();
  // The equipped entities are skipped, not their ids: a second item of an
  // equipped kind is carried and kept.
  std::vector<TKZEntity*> carried;
  items.Carried(&carried);
  for (TKZEntity* item : carried) {
    if (std::find(equipped, equipped + 4, item) != equipped + 4) continue;
    int32_t id = -1;
    int32_t values[4];
    if (Describe(item, &id, values)) data->items.Add(id);
  }
}

void RecreateItem(TEResourceManager* manager, int32_t resourceId, bool equip, bool replace,
                  const int32_t* values, TAvatarE* avatar) {
  if (!avatar || !g_itemServices.spawn) return;
  TERef held;
  if (g_itemServices.spawn(manager, resourceId, held) < 0) return;
  auto* item = held.As<TKZEntity>();
  if (!item) return;
  const AvatarItems items(avatar);
  if (replace && g_itemServices.slotOf) {
    const int32_t slot = g_itemServices.slotOf(item);
    if (TKZEntity* old = slot >= 0 ? items.Equipped(slot) : nullptr) {
      // Holds the old item across both removals, since its manager is still read after it has left
      // the container.
      TERef keep(old);
      items.Remove(old);
      if (old->manager) old->manager->GetRoot().RemoveEntity(old);
    }
  }
  // Values go onto the item before it is added and equipped. A null pointer leaves the item as it
  // was spawned.
  if (values && g_itemServices.setValues) g_itemServices.setValues(item, values);
  const int32_t index = items.Add(item);
  if (equip && index >= 0) items.Equip(index);
}

void RestoreAvatar(TAvatarData* data, TAvatarE* avatar) {
  if (!data || !avatar) return;
  TEResourceManager* manager = ManagerOf(avatar);
  const int32_t ids[4] = {data->shield, data->weapon, data->armour, data->helmet};
  for (int32_t slot = 0; slot < 4; ++slot)
    if (ids[slot] >= 0) RecreateItem(manager, ids[slot], true, true, data->itemValues[slot], avatar);
  const AvatarItems items(avatar);
  // Only ids are kept for these items, so they are added without stored values and without
  // replacing anything.
  for (int32_t i = 0; i < data->items.GetCount() && g_itemServices.spawn; ++i) {
    TERef held;
    if (g_itemServices.spawn(manager, data->items.GetAt(i), held) < 0) continue;
    auto* item = held.As<TKZEntity>();
    if (item && items.Add(item) >= 0) items.SetCarried(item);
  }

  TLifeTrackerE& life = avatar->lifeTracker;
  const bool stored = data->hitPoints > 0.0f;
  // Stored life of zero or less counts as no stored life and gives the full maximum. Otherwise the
  // maximum caps it: 80 stored with a maximum of 60 gives 60.
  life.life = stored ? std::min(data->hitPoints, life.maximumLife) : life.maximumLife;
  const float maxMana = avatar->GetAvatarMaxMana();
  // Mana is taken from the record only along with stored life. An avatar stored at 0 life gets
  // full mana even if the record holds 5, and a negative maximum then reads as 0.
  if (stored && data->mana >= 0.0f)
    avatar->mana = std::min(data->mana, maxMana);
  else
    avatar->mana = maxMana < 0.0f ? 0.0f : maxMana;
  avatar->SetArmorSetIndex(data->armourSet);
}
