/*
 * Finds the nearest entity along a ray by sending a probe through the world's octree, with a
 * callback that turns down unwanted candidates. The line test is a pick without a target whose
 * answer is read back from the filter's recast ray.
 */
#include "kz/World/KZEntityPick.h"

#include <algorithm>
#include <cmath>

#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "kz/World/KZWorld.h"

namespace {

struct PickContext {
  const TKZEntityRayFilter* filter;
  TKZLocalEntity* target;
};

// The target is accepted before the excluded ids and the reject callback are looked at, so neither
// can hide it.
bool AcceptCandidate(TEObject* candidate, void* user) {
  const auto* c = static_cast<const PickContext*>(user);
  auto* entity = static_cast<TKZLocalEntity*>(candidate);
  if (entity == c->target) return true;
  for (int32_t id : c->filter->excluded)
    if (id == entity->id) return false;
  return !(c->filter->reject && c->filter->reject(entity, c->filter->user));
}

}  // namespace

TKZLocalEntity* PickEntityAlongRay(TKZWorld* world, const TEVector3& direction, const TEVector3& origin,
                                   float maxLength, TKZEntityRayFilter* filter, TKZLocalEntity* target) {
  if (!world) return nullptr;
  TKZEntityRayFilter defaults;
  TKZEntityRayFilter* f = filter ? filter : &defaults;
  PickContext context{f, target};
  TKZPickProbe probe;
  probe.origin = origin;
  probe.direction = direction;
  probe.length = maxLength;
  probe.accept = &AcceptCandidate;
  probe.acceptUser = &context;
  TKZPickResult result;
  world->GetEntityManager().GetEntityOctree().PickRay(probe, &result);
  auto* hit = static_cast<TKZLocalEntity*>(result.object);
  // This return comes before the ray is stored, so a blocking entity leaves the filter's ray as it
  // was.
  if (target && hit && hit != target) return hit;
  if (f->storeDistance) {
    f->ray.origin = origin;
    f->ray.direction = direction;
    // An infinite distance stands for no hit and stores the full length.
    f->ray.maxLength = std::isinf(result.distance) ? maxLength : std::min(result.distance, maxLength);
  }
  return hit;
}

float WorldLineTest(TKZWorld* world, const TEVector3& origin, const TEVector3& direction, float length,
                    const std::vector<int32_t>& excluded) {
  TKZEntityRayFilter filter;
  filter.excluded = excluded;
  filter.storeDistance = 1;
  // Written as a negation so that a length that is not a number also counts as no hit.
  if (!world || !(length > 0.0f)) return __builtin_huge_valf();
  if (!PickEntityAlongRay(world, direction, origin, length, &filter, nullptr)) return __builtin_huge_valf();
  return filter.ray.maxLength;
}
