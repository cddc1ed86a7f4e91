// The sample map's first player (tools/SampleCharacters.cpp writes its
// parts): the avatar's walk and run, and the enemy creature in view of the
// start camera that the player's lock takes.
#pragma once
#include <cstdint>

namespace sample {

// The avatar's moves, found by their modes (1 walk, 2 run).
constexpr int32_t kAvatarWalkActionId = 1282;
constexpr int32_t kAvatarRunActionId = 1283;

// The enemy creature: ahead of the avatar as the start camera looks, of a
// kind in a pack of its own whose task's priority set (in the system pack's
// minion settings) lets the player lock on it.
constexpr int32_t kEnemyCreatureId = 1281;
constexpr int32_t kEnemyCreatureCount = 1;
constexpr int32_t kEnemyPrioritySetId = 1281;
constexpr const char* kEnemyPackFile = "SamplePlayer.rpk";
constexpr const char* kEnemyPackPath = "Resources\\SamplePlayer.rpk";
constexpr int32_t kEnemyPackNumber = 14;

}  // namespace sample
