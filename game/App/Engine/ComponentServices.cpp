/*
 * Gives the game's components access to the world and to their owners through functions installed
 * at start-up. Each installer fills a service structure from the helpers above it and passes it to
 * the matching setter; the ship pushers get a single function instead. The helpers take engine
 * base types and test the class themselves before casting, so a null or unsuitable object yields
 * -1, null, false or no action.
 */
#include "game/App/Engine/ComponentServices.h"

#include <algorithm>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Components/ShipDock.h"
#include "game/Components/ShipPusher.h"
#include "game/Components/WalkPlanes.h"
#include "game/Components/WaterFloater.h"
#include "game/Items/Item.h"
#include "game/Machines/Ship.h"
#include "game/Objects/CustomObject.h"
#include "game/World/PlayerRange.h"
#include "game/World/World.h"

namespace {

TCustomOE* AsCustom(TKZEntity* entity) {
  return entity && entity->IsKindOf(TCustomOE::kClassId) ? static_cast<TCustomOE*>(entity) : nullptr;
}

int32_t ItemPlacement(TKZEntity* owner) {
  return owner && owner->IsKindOf(TItemE::kClassId) ? static_cast<TItemE*>(owner)->state : -1;
}

void SetWaterHeight(TKZEntity* owner, float height) {
  if (TCustomOE* custom = AsCustom(owner)) custom->waterHeight = height;
}

void RefreshFootprint(TKZEntity* owner) {
  if (TCustomOE* custom = AsCustom(owner)) custom->footprint.Update();
}

bool WithinPlayerRange(TKZWorld* world, TKZEntity* entity) {
  auto* game = dynamic_cast<TWorld*>(world);
  auto* local = entity && entity->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(entity) : nullptr;
  // Both conversions must succeed before the range test is asked: a null world, a world of another
  // class or an entity that is not a local entity counts as out of range.
  return game && local && IsWithinPlayerRange(game, local);
}

}  // namespace

void InstallWaterFloaterServices() {
  TWaterFloaterServices services;
  services.itemPlacement = &ItemPlacement;
  services.setWaterHeight = &SetWaterHeight;
  services.refreshFootprint = &RefreshFootprint;
  services.withinPlayerRange = &WithinPlayerRange;
  SetWaterFloaterServices(services);
}

namespace {

void AddZone(TKZWorld* world, TDockingZone* zone) {
  // Duplicates are not filtered: a zone added twice stands in the list twice and needs two
  // removals.
  if (auto* game = dynamic_cast<TWorld*>(world); game && zone) game->dockingZones.push_back(zone);
}

void RemoveZone(TKZWorld* world, TDockingZone* zone) {
  auto* game = dynamic_cast<TWorld*>(world);
  if (!game) return;
  auto& zones = game->dockingZones;
  // Erases the first match only and ignores a zone that is not listed; erasing at end() would be
  // undefined behaviour.
  if (auto at = std::find(zones.begin(), zones.end(), zone); at != zones.end()) zones.erase(at);
}

}  // namespace

void InstallDockingZoneServices() {
  TDockingZoneServices services;
  services.add = &AddZone;
  services.remove = &RemoveZone;
  SetDockingZoneServices(services);
}

namespace {

TCharacterE* AsCharacter(TKZEntity* entity) {
  return entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
}

// Characters lend their pose's bones; state objects, machines and pushables
// have no pose to lend yet.
int32_t FindBone(TKZEntity* owner, const char* name, const void** model) {
  TCharacterE* character = AsCharacter(owner);
  // Written before the name is checked, so a caller learns the model even when the bone lookup
  // then fails; for an owner that is not a character it becomes null.
  if (model) *model = character ? character->GetMixer()->model : nullptr;
  if (!character || !name || !*name) return -1;
  const int32_t index = character->GetMixer()->FindBoneMatrixIndex(name);
  return index >= 0 ? index : -1;
}

int32_t BoneMatrix(TKZEntity* owner, int32_t index, TEMatrix4x4* out) {
  TCharacterE* character = AsCharacter(owner);
  if (!character || !out) return -1;
  return character->GetMixer()->CopyPoseMatrixScaled(index, out, character->GetScale()) >= 0 ? 0 : -1;
}

void FootprintChanged(TKZEntity* owner) {
  if (TCharacterE* character = AsCharacter(owner)) {
    // Only marks the footprint, where RefreshFootprint updates it at once; or-ing the bit in keeps
    // the other flags.
    character->footprint.flags |= TCFootprint::kRecompute;
  } else if (owner && owner->IsKindOf(TCustomOE::kClassId)) {
    static_cast<TCustomOE*>(owner)->footprint.flags |= TOFootprint::kPending;
  }
}

}  // namespace

void InstallComponentOwnerServices() {
  TComponentOwnerServices services;
  services.findBone = &FindBone;
  services.boneMatrix = &BoneMatrix;
  services.currentModel = [](TKZEntity* owner) -> const void* {
    TCharacterE* character = AsCharacter(owner);
    return character ? character->GetMixer()->model : nullptr;
  };
  services.footprintChanged = &FootprintChanged;
  SetComponentOwnerServices(services);
}

void InstallShipPushes() {
  SetPushWorldShips([](TKZWorld* world, float x, float z, float minRange, float maxRange, float force) {
    auto* game = dynamic_cast<TWorld*>(world);
    if (!game) return;
    for (int32_t i = 0; i < game->ships.GetCount(); ++i) {
      TKZEntity* ship = game->ships.GetEntity(i);
      // The list hands out plain entities, so the class is tested before the cast. No range test
      // is made here: each ship gets the same point, ranges and force.
      if (ship && ship->IsKindOf(TShipOE::kClassId)) static_cast<TShipOE*>(ship)->ApplyPush(x, z, minRange, maxRange, force);
    }
  });
}
