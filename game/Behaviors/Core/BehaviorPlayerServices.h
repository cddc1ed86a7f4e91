// What behaviours ask of players, filled by the player module at start-up
// (the behaviours do not link it). Entries arrive with the behaviours that
// ask them.
//
// Simulation thread only; no locks.
#pragma once

#include <cstdint>

#include "base/Math/EMath.h"

class TCharacterE;
class TKZEntity;
class TKZWorld;

struct TBehaviorPlayerServices {
  // The avatar (main character) of a player entity; null for anything else.
  TCharacterE* (*playerAvatar)(TKZEntity* player) = nullptr;
  // Whether the player's tower has the minion type (1 brown, 2 red, 4
  // green, 8 blue) unlocked; false for anything that is no player.
  bool (*minionTypeUnlocked)(TKZEntity* player, int32_t type) = nullptr;
  // Whether the player's control is in machine control (control mode 1);
  // false for anything that is no player.
  bool (*controlsMachine)(TKZEntity* player) = nullptr;
  // The minion into the player's tower: the tower's answer (negative when
  // it refuses: a locked type, a full tower).
  int32_t (*storeMinion)(TKZEntity* player, TCharacterE* minion) = nullptr;
  // A minion of the player died: the death kind (128 a quiet death by an
  // avatar) and the killer, or none.
  void (*reportDeadMinion)(TKZEntity* player, TCharacterE* minion, int32_t kind, TKZEntity* killer) = nullptr;
  // Whether the match's respawn rules hold the dead avatar back (its body
  // kept in the world); false when unset: a map without a match.
  bool (*respawnHeld)(TCharacterE* avatar) = nullptr;
};

void SetBehaviorPlayerServices(const TBehaviorPlayerServices& services);
const TBehaviorPlayerServices& GetBehaviorPlayerServices();

// The characters the world's players control: filled by the game world at
// start-up. Without it a stroll keeps its distance from the avatars.
struct TBehaviorPlayerCharacters {
  // The distance from the point to the nearest character a player of the
  // world controls; negative when there is none.
  float (*nearestDistance)(TKZWorld* world, const TEVector3& point) = nullptr;
  // The world's players in list order and the character each controls
  // (null for none or an index out of range).
  int32_t (*playerCount)(TKZWorld* world) = nullptr;
  TCharacterE* (*playerCharacter)(TKZWorld* world, int32_t index) = nullptr;
  // The world's player entity at the index; null out of range.
  TKZEntity* (*player)(TKZWorld* world, int32_t index) = nullptr;
};

void SetBehaviorPlayerCharacters(const TBehaviorPlayerCharacters& services);
const TBehaviorPlayerCharacters& GetBehaviorPlayerCharacters();
