// The level-script commands that ask what an entity is and how entities
// belong together: kind tests, groups and their members, the relation
// between two sides, contact modes and radii, behaviour modes, way-point
// indices and links, non-rendering markers, a treasure's gold, the last
// damager, distances, the event being handled and the recovery of layer
// entities. Machine and lock-out groups wait for the machines
// (GetUnavailableScriptCommands).
#pragma once
#include <cstdint>

struct lua_State;
class TSideE;

// Both directions of the relation between two different sides take the code
// (each only when it differs, announced to the side's characters); the same
// side given twice changes nothing.
void SetMutualSideRelation(TSideE* first, TSideE* second, uint8_t code);

void RegisterGroupQueryScriptCommands(lua_State* state);
