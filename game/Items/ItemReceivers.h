// What the collected items (life force, treasure, potions, equipment
// pick-ups) and the flags ask of the players and of the characters' item
// containers. Players, their script controls and the item container sit
// above the items, so they install these operations; without them a
// character belongs to no player and holds no items.
//
// Simulation thread only, except `localPlayerId` (render side).
#pragma once
#include <cstdint>

class TEObject;
class TKZEntity;
class TKZScriptData;
class TPlayerStatusList;
class TKZWorld;
class TPlayerTower;

struct TItemPlayerServices {
  // The character's player entity; none when it belongs to none.
  TKZEntity* (*playerOf)(TKZEntity* character) = nullptr;
  TPlayerTower* (*towerOf)(TKZEntity* player) = nullptr;
  // 1 is hard.
  int32_t (*difficultyOf)(TKZEntity* player) = nullptr;
  // The possessed character when there is one, else the player's own.
  TKZEntity* (*controlledCharacterOf)(TKZEntity* player) = nullptr;
  TKZEntity* (*avatarOf)(TKZEntity* player) = nullptr;
  int32_t (*playerIdOf)(TKZEntity* player) = nullptr;
  // The world's players in its order; none past the last.
  TKZEntity* (*worldPlayer)(TKZWorld* world, int32_t index) = nullptr;
  // The running multiplayer game's type (1 and 4 survival, 2 pillage, 3
  // dominate); 0 outside multiplayer games.
  int32_t (*multiplayerGameType)() = nullptr;
  // The player's script control runs its trigger set (0 the first) with the
  // player acting.
  void (*runTriggerSet)(TKZEntity* player, int32_t set) = nullptr;
  // The player's script control runs the script for the event with the
  // item as the other entity.
  void (*runGlobalScript)(TKZEntity* player, const TKZScriptData* script, const char* event,
                          TKZEntity* item) = nullptr;
  // Posts the game settings' sound of that name to the player's image.
  void (*playSound)(TKZEntity* player, const char* soundName) = nullptr;
  // The player of this machine (render side); -1 when none.
  int32_t (*localPlayerId)() = nullptr;
  // Whether the player's current flag (its guard task's) is that flag.
  bool (*isCurrentFlag)(TKZEntity* player, TKZEntity* flag) = nullptr;
  // A multiplayer game runs (networked or split screen).
  bool (*isMultiplayer)() = nullptr;
  // The player's status list; none when it has none.
  TPlayerStatusList* (*statusListOf)(TKZEntity* player) = nullptr;
  // Whether a player task (a flag's guard task) is marked finished.
  bool (*isTaskFinished)(TEObject* task) = nullptr;
  // A player task's priority value (not installed: every task counts 1).
  int32_t (*taskPriority)(TEObject* task) = nullptr;
};
void SetItemPlayerServices(const TItemPlayerServices& services);
const TItemPlayerServices& GetItemPlayerServices();

// The character's item container: add (the item becomes Carried; its index,
// negative on failure), equip the carried item at an index (negative on
// failure) and remove (the item becomes Released; -1 when absent).
struct TItemContainerServices {
  int32_t (*addItem)(TKZEntity* character, TKZEntity* item) = nullptr;
  int32_t (*equipItem)(TKZEntity* character, int32_t index) = nullptr;
  int32_t (*removeItem)(TKZEntity* character, TKZEntity* item) = nullptr;
};
void SetItemContainerServices(const TItemContainerServices& services);
const TItemContainerServices& GetItemContainerServices();

// Helpers over the services (none, 0 or nothing when not installed).
TKZEntity* PlayerOfCharacter(TKZEntity* character);
TPlayerTower* TowerOfPlayer(TKZEntity* player);
int32_t DifficultyOfPlayer(TKZEntity* player);
