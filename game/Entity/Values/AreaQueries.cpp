/*
 * Keeps one record of query functions and forwards each sphere or capsule collection to it with
 * the arguments unchanged; installing a new record replaces both functions at once.
 */
#include "game/Entity/Values/AreaQueries.h"

#include "base/Object/EObjectList.h"
#include "base/System/EHooks.h"

namespace {
TEntityAreaQueries g_queries;
}  // namespace
VT_HOOK("SetEntityAreaQueries", IsSetRecord(g_queries))

void SetEntityAreaQueries(const TEntityAreaQueries& queries) { g_queries = queries; }

int32_t CollectWorldEntitiesInSphere(TKZWorld* world, const TEVector3& centre, float radius, TEntityFilter* filter,
                                     TKZEntity* excluded, TEObjectList* list) {
  if (!list) return -1;
  // Emptied before the query is looked up, so a caller that gets -1 for want of a query holds an
  // empty list, not earlier results.
  list->SetCount(0);
  if (!g_queries.inSphere) return -1;
  return g_queries.inSphere(world, centre, radius, filter, excluded, list);
}

int32_t CollectWorldEntitiesInCapsule(TKZWorld* world, const TEVector3& start, const TEVector3& segment, float radius,
                                      TEntityFilter* filter, TKZEntity* excluded, TEObjectList* list) {
  if (!list) return -1;
  list->SetCount(0);
  if (!g_queries.inCapsule) return -1;
  return g_queries.inCapsule(world, start, segment, radius, filter, excluded, list);
}
