// The player's part in its minimap: the embedded manager joins the world's
// entities and binds to the map's minimaps when the player is activated,
// leaves them on deactivation, is saved with the player, and explores around
// the character the player controls.
#pragma once
#include <cstdint>

class TEObjectList;
class TEStorageStream;
class TKZWorld;
class TMinimapManagerE;
class TPlayerE;

// The manager embedded under managerId, the current minimap's name under
// currentId (a reader selects it again once the player is bound).
void SerializePlayerMinimap(TEStorageStream* stream, TPlayerE& player, int32_t managerId, int32_t currentId);
// A player activated with an empty list first takes the exploration the
// game keeps for the world's map (the data source), then binds to the map.
void ActivatePlayerMinimap(TPlayerE& player, TKZWorld* world);
// Where a player's kept exploration comes from: fills `out` with the game's
// TMinimapData of the world's map; filled at start-up.
using PlayerMinimapDataSource = void (*)(TKZWorld* world, TEObjectList* out);
void SetPlayerMinimapDataSource(PlayerMinimapDataSource source);
void DeactivatePlayerMinimap(TPlayerE& player);
// The owning player's selected quest (0 without a player).
int32_t PlayerSelectedQuest(const TMinimapManagerE* manager);
// The radius the controlled character explores with: the minimap settings'
// "Vorthane View Radius" for an avatar, "Minion View Radius" for a minion,
// 0 for anything else or without settings.
float PlayerRevealRadius(TPlayerE* player, const TKZEntity* character);
// The reveal the player's control runs after every 2 m of movement;
// installed at start-up.
void InstallPlayerMinimapReveal();
