/*
 * Adapts the game's items, custom objects and player-range test to the plain function pointers
 * that the water floater calls. The install step fills one services record and hands it over
 * whole. The adapters accept a null entity or one of another class, so the floater need not know
 * its owner's type.
 */
#include "game/App/Engine/WaterFloaterServices.h"

#include "game/Components/WaterFloater.h"
#include "game/Items/Item.h"
#include "game/Objects/CustomObject.h"
#include "game/World/PlayerRange.h"
#include "game/World/World.h"

namespace {

TCustomOE* AsCustom(TKZEntity* entity) {
  return entity && entity->IsKindOf(TCustomOE::kClassId) ? static_cast<TCustomOE*>(entity) : nullptr;
}

// Gives -1 for an owner that is not an item, otherwise the item's state.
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
  // A world that is not a TWorld casts to null, and the answer is then false.
  auto* game = dynamic_cast<TWorld*>(world);
  auto* local = entity && entity->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(entity) : nullptr;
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
