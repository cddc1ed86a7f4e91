// What behaviours ask of players, filled by the player module at start-up
// (the behaviours do not link it). Entries arrive with the behaviours that
// ask them.
//
// Simulation thread only; no locks.
#pragma once

#include "base/Math/EMath.h"

class TCharacterE;
class TKZEntity;
class TKZWorld;

struct TBehaviorPlayerServices {
  // The avatar (main character) of a player entity; null for anything else.
  TCharacterE* (*playerAvatar)(TKZEntity* player) = nullptr;
};

void SetBehaviorPlayerServices(const TBehaviorPlayerServices& services);
const TBehaviorPlayerServices& GetBehaviorPlayerServices();

// The characters the world's players control, as the player entity knows
// them: filled by it at start-up. Until then a stroll keeps its distance
// from the avatars.
struct TBehaviorPlayerCharacters {
  // The distance from the point to the nearest character a player of the
  // world controls; negative when there is none.
  float (*nearestDistance)(TKZWorld* world, const TEVector3& point) = nullptr;
};

void SetBehaviorPlayerCharacters(const TBehaviorPlayerCharacters& services);
const TBehaviorPlayerCharacters& GetBehaviorPlayerCharacters();
