// The level-script commands that order troop formations and read and push
// their morale: group binding, moves, follows, patrols, stops, shapes, the
// controller's tactical values and the break points. They change the
// formation only while the script runs; the formation carries the orders
// out in its own update.
#pragma once

struct lua_State;

void RegisterFormationScriptCommands(lua_State* state);
