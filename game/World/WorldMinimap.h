// Who the minimap's level-script operations act on in the game's world: the
// player of a table index, a player entity or a local entity by name.
#pragma once

class TGame;
class TKZWorld;

// Fills the minimap hooks (start-up): the script operations' players and
// entities, and the players' kept exploration from the core's saved game.
void InstallWorldMinimapHooks();
// The first player's minimaps into the game's minimap data under the
// world's current location (data of the same location and name replaced).
void CaptureWorldMinimaps(TKZWorld* world, TGame* game);
