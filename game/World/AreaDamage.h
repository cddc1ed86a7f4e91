// The game world's area services: area damage inside a sphere with the
// world's rule of who may be hurt, collection of entities inside a sphere or
// a capsule, the player character nearest a point, the players' view
// distances and visibility, and the choice of a safe respawn gate. All of
// them go through the entity octree first and test shapes only for what it
// yields.
//
// Simulation thread only; they read simulation data and the simulation
// thread's random generator only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "game/Entity/Values/Damage.h"
#include "render/Geometry/REGeometry.h"

class TEntityFilter;
class TKZEntity;
class TKZLocalEntity;
class TCharacterE;
class TPlayerE;
class TWorld;

// Code of the area-damage notification: word 0 the area-damage record the
// life tracker reads, word 1 the event.
constexpr int32_t kNotifyAreaDamage = 0x7000A;

// A capsule of a query: the start point, the vector to the end point, the
// radius.
struct TQueryCapsule {
  TEVector3 start = {0.0f, 0.0f, 0.0f};
  TEVector3 segment = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
};

// The number of victims; 0 in a passive world or without a sphere or event.
int32_t DealAreaDamage(TWorld* world, const TRESphere* sphere, TDamageEvent* event);
// The world's rule of who area damage may hurt.
bool CanInflictAreaDamage(TKZEntity* entity, const TDamageEvent* event);
// The list is emptied; -1 without a list or a shape, else 0.
int32_t CollectEntitiesInSphere(TEObjectList* list, const TRESphere* sphere, TWorld* world, TEntityFilter* filter,
                                TKZEntity* excluded);
int32_t CollectEntitiesInCapsule(TWorld* world, const TQueryCapsule* capsule, TEntityFilter* filter,
                                 TEObjectList* list, TKZEntity* excluded);
// Appends every character of the octree cells the sphere touches (the list is
// not emptied). 0.
int32_t CollectCharactersInSphere(TEObjectList* list, const TRESphere* sphere, TWorld* world);
// The first player's main character strictly nearest to the point, or null.
TCharacterE* FindNearestPlayerCharacter(const TEVector3* point, TWorld* world);
// Smallest squared distance to any player's view entity; +infinity when none.
float GetNearestViewDistanceSq(TKZLocalEntity* entity, TWorld* world);
bool IsVisibleToAnyPlayer(TKZLocalEntity* entity, TWorld* world);
// A random Vorthane gate with no hostile avatar within the gate spawn safe
// range of it; the first of the shuffled order when every gate is unsafe;
// null without gates.
TKZEntity* ChooseRespawnGate(TWorld* world, TPlayerE* player);
