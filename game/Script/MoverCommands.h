// The level-script commands that turn placed objects and move them along
// the map's move paths through the world's object movers: timed, snapped,
// endless and wheel-linked rotations (angles absolute against the object's
// base orientation), path points, endless circuits and wheel-linked places,
// each with an optional map script run when the movement ends.
#pragma once

struct lua_State;

void RegisterMoverScriptCommands(lua_State* state);
