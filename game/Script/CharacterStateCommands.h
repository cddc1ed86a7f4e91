// The level-script commands that bring characters and objects into a map
// and switch a character's state for a scripted scene: spawning objects,
// characters and an item spawner's set, cloning characters (with their
// plain group), entities and the first player's kept minions, concealing
// frozen entities, puppets, the next behaviour, appearances,
// invulnerability, the move-speed multiplier, walk-away and the sleep
// command.
//
// Simulation thread: the spawns and clones run in the script's step and
// draw only from the simulation's generator.
#pragma once
#include <cstdint>

class TKZWorld;
struct lua_State;
struct TEQuaternion;
struct TEVector3;

// The rotation that looks from `from` at `at`: the rows right, up and
// forward of a basis with (0, 1, 0) as the up hint. False (the rotation
// untouched) when there is no such basis (the points meet, or `at` lies
// straight above or below) or it is the identity.
bool ScriptLookAtRotation(const TEVector3& from, const TEVector3& at, TEQuaternion* out);

// Conceals every frozen projectile of the world's entities that is not yet
// concealed, in the manager's order (the cut-scene player's call); 0.
int32_t ConcealFrozenProjectiles(TKZWorld* world);

// SendCharacterCommand's sleep command.
constexpr int32_t kCharacterCommandSleep = 1;

void RegisterCharacterStateScriptCommands(lua_State* state);
