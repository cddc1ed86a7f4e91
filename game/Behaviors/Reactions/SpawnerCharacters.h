// The character a spawner's set entry brings into the running map: made
// with its appearance, given the entry's mode, scripts and view range, put
// on a free node around the spawner, grouped and placed. Installed into the
// placed objects' services at start-up.
#pragma once
#include <cstdint>

class TCharacterE;
class TCharacterSpawnerOE;
class TKZEntity;
struct TCSpawnRequest;

// The set's entry `index` spawned for the spawner: the character in the
// world, or null (each failure logged as the spawner's).
TKZEntity* SpawnSpawnerCharacter(TCharacterSpawnerOE* spawner, TKZEntity* set, int32_t index, int64_t now);
// A place around the spawner for the character: one drawn point, the nodes
// reachable within 5 steps of its nearest node, the first the character
// fits on. False when none fits.
bool FindSpawnerPlace(TCharacterSpawnerOE* spawner, TCharacterE* character, TCSpawnRequest* out);
// Puts SpawnSpawnerCharacter into the placed objects' services.
void InstallSpawnerCharacters();
