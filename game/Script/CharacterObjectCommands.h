// The level-script commands that make characters act and bring minions
// back, ask what a character does and what damage is being dealt, lock
// entities against damage and attachment, and work explosive items and
// area markers with groups.
#pragma once

struct lua_State;

void RegisterCharacterObjectScriptCommands(lua_State* state);
