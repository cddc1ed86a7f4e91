// The sample map's way back to the tower (tools/SampleGates.cpp writes it):
// a minion strayed far from its group's leader, beside a minion gate, as the
// program's tests name them.
#pragma once
#include <cstdint>

namespace sample {

// The stray's kind and the gate's resource: their pack, its number and name.
constexpr const char* kGatePackFile = "SampleGates.rpk";
constexpr const char* kGatePackPath = "Resources\\SampleGates.rpk";
constexpr int32_t kGatePackNumber = 15;

// A brown minion of the group "STRAYS", whose leader (a minion of the same
// kind) stands more than 64 m away, out of the first camera's view; the
// kind's "DEFAULT" mode holds the return to the tower beside the default
// behaviour. A minion gate object nearer to the stray than 10 m.
constexpr int32_t kStrayMinionId = 1501;
constexpr int32_t kMinionGateId = 1502;
constexpr int32_t kStrayGroupId = 1503;
constexpr int32_t kStrayLeaderId = 1504;
constexpr const char* kStrayGroupName = "STRAYS";
// The characters the map gains: the stray (until it goes into the tower)
// and its leader.
constexpr int32_t kStrayCharacterCount = 2;
constexpr float kStrayMinionPosition[2] = {40.0f, 64.0f};
constexpr float kMinionGatePosition[2] = {42.5f, 64.0f};
constexpr float kStrayLeaderPosition[2] = {8.0f, 126.0f};
// The return to the tower's behaviour id in the stray's kind.
constexpr int32_t kReturnToTowerBehaviorId = 3;
// Pushed hard (the windmill's sails), the kind stumbles back: its "Stumble
// Back" behaviour draws from a set of four stumble actions, one a direction
// (forward, right, backward, left), each the gesture for 1-2 m.
constexpr int32_t kStumbleBehaviorId = 4;
constexpr int32_t kFirstStumbleActionId = 40;
constexpr float kStumbleDistance[2] = {1.0f, 2.0f};

}  // namespace sample
