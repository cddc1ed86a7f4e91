// The avatar's services beside its entity (TAvatarE, Character.h): the
// session timer as of the tick, banner names, the plunder share, the stored
// data it keeps between maps, and what it asks of items, which sit above
// this library.
#pragma once
#include <cstdint>

class TAvatarData;
class TAvatarE;
class TCharacterE;
class TLookAtConfiguration;
class TERef;
class TEResourceManager;
class TKZEntity;

// The match's session timer as the current tick sees it (the tick queue's
// value when the tick was released): every station reads the same on the
// same tick. 0 outside network play.
float SessionTimerOfTick();
// 0-6 for the seven banner names (case ignored), 8 for any other or none.
int32_t BannerIndexFromName(const char* name);
// The gold a pillage death drops: a tenth, truncated; 0 for none.
int64_t PlunderShare(int32_t gold);

struct TAmbientEffectRequest;
// The death's ambient-effect request: basePath + "amBXData\\Effects\\" +
// "VorthaneDeath_" + "Gibbed" or "Normal" + ".xml", kind 3. False (request
// reset) when the path does not fit.
bool BuildDeathAmbientEffect(const char* basePath, bool gibbed, TAmbientEffectRequest* out);

// What the avatar asks of items, installed by the items layer.
struct TAvatarItemServices {
  // The item's resource id and four data values; false for no item.
  bool (*describe)(TKZEntity* item, int32_t* resourceId, int32_t values[4]) = nullptr;
  // A new item from the manager's item resource with the id (the list
  // searched from its end) into `out`; negative when there is none.
  int32_t (*spawn)(TEResourceManager* manager, int32_t resourceId, TERef& out) = nullptr;
  // The equip slot of the item's resource class: 1 weapon, else 0 shield, 2
  // armour, 3 helmet; -1 for other items.
  int32_t (*slotOf)(TKZEntity* item) = nullptr;
  void (*setValues)(TKZEntity* item, const int32_t values[4]) = nullptr;
  // Spawns the multiplayer settings' "Plunder Gold Drop Item" worth the value
  // at the avatar's position, node and rotation.
  void (*dropPlunder)(TAvatarE* avatar, int32_t value) = nullptr;
  // Whether the character's current player task is a guard task.
  bool (*isGuarding)(TKZEntity* character) = nullptr;
};
void SetAvatarItemServices(const TAvatarItemServices& services);
const TAvatarItemServices& GetAvatarItemServices();

// Hook points of the entity (Avatar.cpp) into the services.
void DropPlunderItem(TAvatarE* avatar, int32_t value);
bool IsGuarding(TKZEntity* character);
// The items re-apply their slots after a respawn.
void RefreshAvatarItems(TAvatarE* avatar);

// Fills the data from the avatar: the four equipped items' ids and values,
// health, mana and armour set, and the ids of the other items it carries
// (each carried entity that is not equipped, so a second item of an equipped
// kind is kept).
void StoreAvatar(TAvatarData* data, TAvatarE* avatar);
// Re-creates the stored items, then health (the stored value up to the
// maximum, else full), mana (likewise, full whenever health was not stored)
// and the armour set.
void RestoreAvatar(TAvatarData* data, TAvatarE* avatar);
// A new item from the resource with the id; replace takes the item of its
// equip slot out first; values go to the new item; equip wears it.
void RecreateItem(TEResourceManager* manager, int32_t resourceId, bool equip, bool replace,
                  const int32_t* values, TAvatarE* avatar);

// The look-at deformation of any character (behaviours use these too). The
// set keeps a deformation that already uses the configuration; otherwise the
// current one goes, and for a configuration a new one is configured, added
// to the mixer and bound to the character. 0; -1 without a character.
int32_t SetLookAtDeformation(TCharacterE* character, TLookAtConfiguration* configuration);
// Unbinds the character's look-at deformation and takes it out of its mixer.
void RemoveLookAtDeformation(TCharacterE* character);
// The avatar's look-at upkeep each update: nothing while a behaviour runs;
// none while it moves or sends; else the resource's combat configuration
// while a hostile is near, the idle one otherwise.
void UpdateAvatarLookAt(TAvatarE* avatar);
