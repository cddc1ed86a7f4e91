// The level-script commands on an entity's physics driver:
// "KickPhysicsDriverForwards" (entity, strength, level),
// "KickPhysicsDriver" (entity, x, y, z), "KickPhysicsDriverTowards"
// (entity, target, strength, level) and "SetPhysicsDriverContactIgnoreTime"
// (entity, seconds). Each takes the entity's first physics driver component
// and reports when there is none or it has no actor. They run with the
// script, in the simulation tick.
#pragma once

struct lua_State;

void RegisterPhysicsDriverScriptCommands(lua_State* state);
