// The sample map's player group (tools/SampleGroup.cpp writes it): the player
// "PLAYER1" (stored index 0, the local client's), led by the placed avatar (a member too), with seven level-1
// minions of their own pack, as the program's tests and later samples name
// them.
#pragma once
#include <cstdint>

namespace sample {

// The group minions' kinds: their pack, its number and name.
constexpr const char* kMinionPackFile = "SampleMinions.rpk";
constexpr const char* kMinionPackPath = "Resources\\SampleMinions.rpk";
constexpr int32_t kMinionPackNumber = 13;

// The group entity (a player), its name and alias; its stored leader is the avatar,
// which joins it by its group id.
constexpr int32_t kPlayerGroupId = 1201;
constexpr const char* kPlayerGroupName = "PLAYER1";
// The group's side.
constexpr int32_t kPlayerSideId = 1209;
constexpr const char* kPlayerSideName = "PLAYER1_SIDE";
// Its minions, with entity ids from here (on the move grid, south of the
// avatar's lane), in joining order: four brown, two red and one blue, each
// at level 1.
constexpr int32_t kFirstGroupMinionId = 1202;
constexpr int32_t kGroupMinionCount = 7;
constexpr int32_t kGroupMinionTypes[kGroupMinionCount] = {1, 1, 1, 1, 2, 2, 8};
constexpr int32_t kGroupMinionLevel = 1;
// A level-1 minion's strength: 100 percent.
constexpr int32_t kGroupMinionLevelPercent = 100;

}  // namespace sample
