/*
 * Collects the local entities that a view frustum touches, and tells world queries which entities
 * to ignore. Setup stores the frustum and world that Scan relies on. Scan fills the caller's list
 * from a coarse sphere query, then narrows that same list through Accept. The exclusion functions
 * are separate and keep no state.
 */
#include "kz/Grid/KZPyramidScanner.h"

#include "base/Object/EObjectList.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZWorld.h"

int32_t TKZPyramidVolumeScanner::Setup(const TREViewFrustum* frustum, TKZWorld* w, void* ownerValue) {
  world = nullptr;
  owner = nullptr;
  // Clearing comes before the argument check, so a failed Setup also drops the earlier world and
  // Scan then returns -1.
  volume = TREViewFrustum{};
  for (float& v : values) v = 0.0f;
  if (!w || !frustum) return -1;
  volume = *frustum;
  world = w;
  owner = ownerValue;
  return 0;
}

int32_t TKZPyramidVolumeScanner::Scan(TEObjectList* list) {
  if (!world || !list) return -1;
  TRESphere bounds;
  ViewFrustumBoundingSphere(volume, &bounds);
  world->GetEntityManager().GetEntityOctree().CollectSphere(bounds, list, nullptr);
  int32_t kept = 0;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TEObject* item = list->GetItem(i);
    auto* entity = item && item->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(item) : nullptr;
    if (!entity || !Accept(entity)) continue;
    // Compacts in place: kept never passes i, so no unread item is overwritten. If items 0 and 2
    // of three pass, item 2 moves to slot 1 and the count becomes 2.
    if (kept != i) list->SetItem(kept, entity);
    ++kept;
  }
  list->SetCount(kept);
  return 0;
}

bool TKZPyramidVolumeScanner::Accept(TKZLocalEntity* entity) { return entity && entity->IntersectsFrustum(volume); }

bool IsEntityExcluded(const TKZEntityExclusion& settings, TKZEntity* entity) {
  if (!entity) return true;
  if (settings.skipFlagged && entity->IsKindOf(TKZLocalEntity::kClassId) && (entity->flags & 0x1)) return true;
  if (entity == settings.excludedEntity) return true;
  if (settings.excludedEntities) {
    for (int32_t i = 0; i < settings.excludedEntities->GetCount(); ++i)
      if (settings.excludedEntities->GetItem(i) == entity) return true;
  }
  int32_t count = settings.classIdCount;
  if (count > TKZEntityExclusion::kMaxClassIds) count = TKZEntityExclusion::kMaxClassIds;
  for (int32_t i = 0; i < count; ++i)
    if (entity->IsKindOf(settings.classIds[i])) return true;
  return false;
}

bool WorldQueryAcceptsEntity(const TKZEntityExclusion& settings, TKZEntity* target, TKZEntity* entity) {
  // The target is tested first, so it passes even when the settings exclude it.
  if (entity && entity == target) return true;
  if (IsEntityExcluded(settings, entity)) return false;
  return !settings.extraTest || !settings.extraTest(entity, settings.extraUser);
}
