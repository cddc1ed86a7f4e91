// What behaviours ask of players, filled by the player module at start-up
// (the behaviours do not link it). Entries arrive with the behaviours that
// ask them.
//
// Simulation thread only; no locks.
#pragma once

class TCharacterE;
class TKZEntity;

struct TBehaviorPlayerServices {
  // The avatar (main character) of a player entity; null for anything else.
  TCharacterE* (*playerAvatar)(TKZEntity* player) = nullptr;
};

void SetBehaviorPlayerServices(const TBehaviorPlayerServices& services);
const TBehaviorPlayerServices& GetBehaviorPlayerServices();
