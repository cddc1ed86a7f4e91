// What the campaign state (the tower, the player tower) asks of the game
// world.
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/World/World.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"

namespace {
// The engine hands out its resource manager by its base type, so the game's own kind is asked for
// by a dynamic cast. A null result covers no manager, a manager of another kind and a null pack
// alike, and callers must test for it.
TSystemResourcePack* SystemPackOf(TKZWorld* world) {
  auto* resources = dynamic_cast<TResourceManager*>(world->GetResourceManager());
  return resources ? resources->GetSystemPack() : nullptr;
}
}  // namespace

TGameplayRS* TWorld::GetGameplaySettings() {
  TSystemResourcePack* pack = SystemPackOf(this);
  return pack ? &pack->GetGameplaySettings() : nullptr;
}

void TWorld::GetMinionNameCounts(TMinionNameCounts* out) {
  if (out) *out = TMinionNameCounts{};
}

// Answers 0 on success and -1 for every failure. An appearance name that leads to no look is
// refused, where SpawnMinion falls back to the first look.
int32_t TWorld::SpawnCharacterByName(const char* resource, const char* appearance, TERef& out) {
  TKZResourceManager* resources = GetResourceManager();
  // A kind's name is its full name ("[library]name") or the name it is
  // known by beside it (its second name), which other kinds of resource may
  // share.
  auto* kind = KindCast<TCharacterR>(resources ? resources->FindResourceOfKind(resource, TCharacterR::kClassId) : nullptr);
  if (!kind || !appearance) return -1;
  // Two steps: the name gives a place in the kind's appearance list, and the list gives the look
  // at that place.
  TCAppearance* look = kind->appearances.list.GetAppearance(kind->FindAppearanceByName(appearance));
  if (!look || kind->SpawnWithAppearance(look, out) < 0) return -1;
  return 0;
}

// Rebuilds a minion from its stored record, answering 0 or -1.
int32_t TWorld::SpawnMinion(const TMinionData& record, bool, TERef& out) {
  TKZResourceManager* resources = GetResourceManager();
  auto* kind = KindCast<TMinionR>(resources ? resources->FindResourceById(record.resourceId) : nullptr);
  // The id alone is not enough: the resource must also be of the minion type the record was made
  // with, or nothing is spawned.
  if (!kind || kind->GetMinionType() != record.minionType) return -1;
  TCAppearance* look = kind->FindAppearance(record.appearanceId);
  // A look the kind does not know is no failure; the first one in its list stands in. Only a kind
  // without that one fails.
  if (!look) look = kind->appearances.list.GetAppearance(0);
  if (!look || kind->SpawnWithAppearance(look, out) < 0) return -1;
  TMinionE* minion = KindCast<TMinionE>(out.Get());
  if (!minion) return -1;
  minion->nameIndex = record.nameIndex;
  // Name and level belong to the spawned entity, so they can be set only after the spawn and the
  // cast have succeeded.
  minion->ChooseLevelAppearance(record.level);
  return 0;
}

// An entity that is not a minion is passed over silently, as in SetMinionLevel.
void TWorld::SetMinionNameIndex(TEObject* minion, int32_t nameIndex) {
  if (TMinionE* own = KindCast<TMinionE>(minion)) own->nameIndex = nameIndex;
}

void TWorld::SetMinionLevel(TEObject* minion, int32_t level) {
  if (TMinionE* own = KindCast<TMinionE>(minion)) own->ChooseLevelAppearance(level);
}

// 0 is also the answer for an entity that is not a minion.
int32_t TWorld::GetMinionLevel(TEObject* minion) {
  const TMinionE* own = KindCast<TMinionE>(minion);
  return own ? own->GetMinionLevel() : 0;
}

// The counterpart of SetLocationData, copying the same five fields the other way. False means only
// that out was null.
bool TWorld::GetCurrentLocation(TLocationData* out) {
  if (!out) return false;
  out->kind = location.kind;
  out->domain = location.domain;
  out->map = location.map;
  out->index = location.index;
  out->name = location.name;
  return true;
}

bool TWorld::IsMultiplayer() { return IsNetworkGame(); }

// Without a tick queue the answer is 0, which a caller cannot tell from a timer standing at zero.
float TWorld::GetSessionTimer() {
  const TKZNetTickQueue* queue = GetNetworkControlThread().GetTickQueue();
  return queue ? queue->GetTickSessionTimer() : 0.0f;
}

// The leading :: picks the free function. Without it the name would find this method again and the
// call would never end.
void TWorld::PostNetworkThreadCommand(int32_t command, const void* data, int32_t size) {
  ::PostNetworkThreadCommand(command, data, size);
}

void TWorld::GetRevivePrice(int32_t* base, int32_t* perLevel) {
  if (base) *base = 0;
  if (perLevel) *perLevel = 0;
}

// The item calls go through a table of hooks, each tested before use. An unset hook reads as "not
// found": false here, -1 in the two methods below.
bool TWorld::FindItemResource(int32_t id, TItemResourceInfo* out) {
  const TCampaignItemServices& items = GetCampaignItemServices();
  return items.findItemResource && items.findItemResource(GetResourceManager(), id, out);
}

int32_t TWorld::FindForgeableItem(int32_t itemKind, const int32_t minions[4]) {
  const TCampaignItemServices& items = GetCampaignItemServices();
  return items.findForgeableItem ? items.findForgeableItem(GetResourceManager(), itemKind, minions) : -1;
}

int32_t TWorld::SpawnItem(int32_t resourceId, const int32_t values[4], TERef& out) {
  const TCampaignItemServices& items = GetCampaignItemServices();
  return items.spawnItem ? items.spawnItem(GetResourceManager(), resourceId, values, out) : -1;
}
