// The level-script commands on the tower's campaign state: buyables
// unlocked and bought, the tower banner, forge plans and their count, the
// tower's minion counts, how far the avatar's equipment is imbued with
// minions, the minion type the interface shows, and the tower's buyable,
// throne and graveyard screens. Buyables are found by name in the gameplay
// settings; the state is the tower of the world's first player unless a
// command names a player.
#pragma once

struct lua_State;

// Registers the commands in the order of the command index.
void RegisterTowerCampaignScriptCommands(lua_State* state);
