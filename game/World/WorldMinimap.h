// Who the minimap's level-script operations act on in the game's world: the
// player of a table index, a player entity or a local entity by name.
#pragma once

// Fills the minimap hooks (start-up).
void InstallWorldMinimapHooks();
