// Picking the nearest entity along a ray through the world's entity octree.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "kz/Grid/KZNodeManager.h"

class TKZLocalEntity;
class TKZWorld;

// What a pick may refuse: entities whose ids are excluded and those the
// callback refuses (a true answer); with storeDistance the filter's ray is
// recast along the pick, its length the hit's distance.
struct TKZEntityRayFilter {
  std::vector<int32_t> excluded;
  bool (*reject)(TKZLocalEntity* entity, void* user) = nullptr;
  void* user = nullptr;
  uint8_t storeDistance = 1;
  TKZNodeRayQuery ray;
};

// The nearest entity the ray (unit direction) meets within the maximum
// length that the filter does not refuse (a default filter when none is
// given); the target entity is never refused, and with a target a nearer
// other entity is answered as it is. Null without a hit.
TKZLocalEntity* PickEntityAlongRay(TKZWorld* world, const TEVector3& direction, const TEVector3& origin,
                                   float maxLength, TKZEntityRayFilter* filter, TKZLocalEntity* target);

// The distance along the line (unit direction) from the origin to the
// nearest entity it passes through within the length, the entities of the
// excluded ids left out; +infinity without a hit.
float WorldLineTest(TKZWorld* world, const TEVector3& origin, const TEVector3& direction, float length,
                    const std::vector<int32_t>& excluded);
