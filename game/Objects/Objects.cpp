/*
 * Registers the world-object classes and visits the collision parts of custom objects.
 * Registration comes in two sets, and the full one ends by running the support set, so a caller
 * needs one or the other. The visit prefers the parts of the entity's collision models, which pass
 * through a counter on their way to the caller. When the models report nothing, one enlarged
 * bounding sphere stands in, so success always means that the callback ran at least once.
 */
#include "game/Objects/Objects.h"

#include <algorithm>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "game/Objects/Areas/AmbientMarkers.h"
#include "game/Objects/Areas/AreaMarkers.h"
#include "game/Objects/Areas/BarrierMarkers.h"
#include "game/Objects/Areas/TransitionMarkers.h"
#include "game/Objects/Areas/Triggers.h"
#include "game/Objects/MeshDecals.h"
#include "game/Objects/Props/FlamePillar.h"
#include "game/Objects/Props/Trees.h"
#include "game/Objects/States/Absorbable.h"
#include "game/Objects/States/BoneLinkDamage.h"
#include "game/Objects/States/DamageDealer.h"
#include "game/Objects/States/DamageObject.h"
#include "game/Objects/States/TowerObject.h"
#include "game/Objects/States/Trigger.h"
#include "game/Objects/Transportables.h"
#include "game/Objects/Markers/EntryPointMarkers.h"
#include "game/Objects/Markers/Influencers.h"
#include "game/Objects/Markers/MediaMarkers.h"
#include "game/Objects/Markers/PointLights.h"
#include "game/Objects/Markers/TerrainExportMarkers.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Objects/Spawners/Spawners.h"
#include "game/Objects/States/WebCocoon.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelResource.h"

namespace {

// Counts the parts the collision models report on their way to the caller.
struct PartCounter {
  TKZCollisionPartCallback callback;
  void* user;
  int32_t count;
};

// Counts the part before forwarding it, so a part counts even when the callback answers false.
// That answer goes back unchanged to the walk over the models, and the callback gets its own user
// pointer, not the counter.
bool CountPart(const TKZCollisionPart& part, void* user) {
  auto* counter = static_cast<PartCounter*>(user);
  ++counter->count;
  return counter->callback(part, counter->user);
}

}  // namespace

// Many groups split their registration into a pair, such as RegisterTreeSupportClasses here and
// RegisterTreeClasses in RegisterObjectClasses; a class belongs in the half that matches its set.
void RegisterObjectSupportClasses() {
  RegisterObjectClass<TOFootprintR>();
  RegisterObjectBaseClasses();
  RegisterCustomObjectClasses();
  RegisterMarkerObjectClasses();
  RegisterWaypointMarkerSupportClasses();
  RegisterTerrainExportMarkerSupportClasses();
  RegisterMediaMarkerSupportClasses();
  RegisterInfluencerSupportClasses();
  RegisterPointLightSupportClasses();
  RegisterEntryPointMarkerSupportClasses();
  RegisterStateObjectClasses();
  RegisterTriggerClasses();
  RegisterDamageObjectClasses();
  RegisterTowerObjectSupportClasses();
  RegisterAbsorbableSupportClasses();
  RegisterAreaMarkerSupportClasses();
  RegisterTransitionMarkerSupportClasses();
  RegisterBarrierMarkerSupportClasses();
  RegisterTriggerMarkerSupportClasses();
  RegisterAmbientMarkerSupportClasses();
  RegisterFlammableSupportClasses();
  RegisterPropSupportClasses();
  RegisterTreeSupportClasses();
  RegisterFlamePillarSupportClasses();
}

void RegisterObjectClasses() {
  RegisterObjectClass<TObjectR>();
  RegisterObjectClass<TObjectE>();
  RegisterObjectClass<TCustomOR>();
  RegisterObjectClass<TCustomOE>();
  RegisterObjectClass<TMarkerObjectR>();
  RegisterObjectClass<TMarkerObjectE>();
  RegisterObjectClass<TStateOR>();
  RegisterObjectClass<TTransportableOR>();
  RegisterWebCocoonClasses();
  RegisterBoneLinkDamageClasses();
  RegisterTowerObjectClasses();
  RegisterAbsorbableClasses();
  RegisterObjectClass<TStateOE>();
  RegisterObjectClass<TStateORPD>();
  RegisterObjectClass<TTriggerOR>();
  RegisterObjectClass<TTriggerOE>();
  RegisterObjectClass<TTriggerORPD>();
  RegisterObjectClass<TTriggerSC>();
  RegisterObjectClass<TDamageOE>();
  RegisterObjectClass<TDamageOR>();
  RegisterObjectClass<TDamageORPD>();
  RegisterObjectClass<TDOVaccumGunSupportR>();
  RegisterObjectClass<TDamageDealerOR>();
  RegisterObjectClass<TDamageDealerOE>();
  RegisterObjectClass<TDamageDealerORPD>();
  RegisterPropClasses();
  RegisterTreeClasses();
  RegisterFlamePillarClasses();
  RegisterFlammableClasses();
  RegisterObjectClass<TSOAttributesR>();
  RegisterObjectClass<TSOAttributesE>();
  RegisterObjectClass<TStateObjectSC>();
  RegisterMeshDecalClasses();
  RegisterTransportableClasses();
  RegisterWaypointMarkerClasses();
  RegisterTerrainExportMarkerClasses();
  RegisterMediaMarkerClasses();
  RegisterInfluencerClasses();
  RegisterPointLightClasses();
  RegisterEntryPointMarkerClasses();
  RegisterAreaMarkerClasses();
  RegisterTransitionMarkerClasses();
  RegisterBarrierMarkerClasses();
  RegisterTriggerMarkerClasses();
  RegisterAmbientMarkerClasses();
  RegisterSpawnerClasses();
  RegisterObjectSupportClasses();
}


// --- Collision parts --------------------------------------------------------------------

int32_t VisitCustomCollisionParts(TKZLocalEntity* entity, TKZCollisionPartCallback callback, int32_t mode,
                                  void* user) {
  if (!entity || !callback) return -1;
  if (entity->GetCollisionModelCount() > 0) {
    PartCounter counter = {callback, user, 0};
    // The qualified name bypasses virtual dispatch, so an override of ForEachCollisionPart may
    // call this function without recursing endlessly.
    const int32_t result = entity->TKZLocalEntity::ForEachCollisionPart(&CountPart, mode, &counter);
    // A failed walk ends the visit without the sphere, even if some parts have already reached the
    // callback.
    if (result < 0) return result;
    if (counter.count > 0) return 0;
  }
  // Also reached when models exist but reported no part. The sphere is built for modes 0 and 1
  // only and needs a resource; otherwise the answer is -1 and the callback has not run.
  if (!entity->resource || (mode != 0 && mode != 1)) return -1;
  TKZCollisionPart part;
  part.type = TKZCollisionPart::kSphere;
  part.sphere = entity->GetEntityBoundingSphere();
  part.sphere.radius += 1.0f;
  // Mode 0 makes the centre relative to the entity's position; rotation and scale are not undone.
  // With the position at (10, 0, 5), a sphere at (12, 0, 5) of radius 2 is passed as (2, 0, 0)
  // with radius 3. Mode 1 keeps the centre as the entity gave it.
  if (mode == 0) {
    const TEVector3& at = entity->GetWorldTransform().position;
    part.sphere.centre.x -= at.x;
    part.sphere.centre.y -= at.y;
    part.sphere.centre.z -= at.z;
  }
  // Points into the local part, so it holds only during the callback; a receiver that keeps the
  // part must copy the sphere and not this pointer.
  part.spherePointer = &part.sphere;
  // The callback's answer is ignored, as no further part follows.
  callback(part, user);
  return 0;
}

