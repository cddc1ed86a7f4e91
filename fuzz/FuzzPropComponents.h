// The prop components the component-resource fuzz target makes, by the
// record's class byte: a water floater, a ship dock or pusher or a walk
// plane, a pressure plate, the three multimedia components; null for the
// other bytes.
#pragma once
#include <cstdint>

#include "game/Components/MultimediaComponents.h"
#include "game/Components/PressurePlate.h"
#include "game/Components/ShipDock.h"
#include "game/Components/ShipPusher.h"
#include "game/Components/WalkPlanes.h"
#include "game/Components/WaterFloater.h"

inline TKZEComponentR* MakePropComponent(uint8_t kind) {
  switch ((kind >> 3) & 0x7) {
    case 4:
      if (kind & 1) return new TWaterFloaterCR;
      if (kind & 2) return kind & 4 ? static_cast<TKZEComponentR*>(new TForcedSlideDWPCR) : new TDynamicWalkplaneCR;
      return kind & 4 ? static_cast<TKZEComponentR*>(new TShipPushCR) : new TShipDockComponentCR;
    case 5:
      return new TPressurePlateCR;
    case 6:
      return kind & 1 ? static_cast<TKZEComponentR*>(new TMultimediaComponentR) : new TSplashMultimediaCR;
    case 7:
      return new TObjectMoverMultimediaCR;
    default:
      return nullptr;
  }
}

// Every scheduled pass and transform change of the entity's components.
inline void RunPropComponentPasses(TKZEntity* entity) {
  for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext()) {
    c->ScheduledTick(33333);
    c->ScheduledTick(2000000000);
    if (c->IsKindOf(TKZLocalEntityComponentE::kClassId)) static_cast<TKZLocalEntityComponentE*>(c)->OnTransformChanged();
  }
}
