// The world's sphere and capsule collections as components and other code
// below the world ask them: the entities inside the shape (their collision
// models meet it), the excluded one left out, kept only when the filter
// accepts them. The game's world installs them at start-up; without them
// nothing is found.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"

class TEObjectList;
class TEntityFilter;
class TKZEntity;
class TKZWorld;

struct TEntityAreaQueries {
  // The list is emptied first; -1 without a list, else 0.
  int32_t (*inSphere)(TKZWorld* world, const TEVector3& centre, float radius, TEntityFilter* filter,
                      TKZEntity* excluded, TEObjectList* list) = nullptr;
  // The capsule runs from start to start + segment.
  int32_t (*inCapsule)(TKZWorld* world, const TEVector3& start, const TEVector3& segment, float radius,
                       TEntityFilter* filter, TKZEntity* excluded, TEObjectList* list) = nullptr;
};
void SetEntityAreaQueries(const TEntityAreaQueries& queries);

// Through the installed queries: the list emptied, -1 without a list or
// without queries, else the query's answer.
int32_t CollectWorldEntitiesInSphere(TKZWorld* world, const TEVector3& centre, float radius, TEntityFilter* filter,
                                     TKZEntity* excluded, TEObjectList* list);
int32_t CollectWorldEntitiesInCapsule(TKZWorld* world, const TEVector3& start, const TEVector3& segment, float radius,
                                      TEntityFilter* filter, TKZEntity* excluded, TEObjectList* list);
