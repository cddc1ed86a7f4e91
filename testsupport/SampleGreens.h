// The greens' map (tools/SampleGreens.cpp writes it beside the sample map),
// as the program's tests name it: a small flat map of its own with the first
// player's avatar at its entry point, the player's group of green minions
// and a brown, a large enemy the player's lock takes and the greens ride,
// and a mount a brown may ride. A map apart, so the sample map's
// simulation stays as it is.
#pragma once
#include <cstdint>

namespace sample {

// In a folder of its own: the maps the game lists and the campaign takes
// are the ones in the maps folder itself.
constexpr const char* kGreensMapPath = "C:\\Maps\\Greens\\Greens.vmp";
constexpr const char* kGreensPackFile = "SampleGreens.rpk";
constexpr const char* kGreensPackPath = "Resources\\SampleGreens.rpk";
constexpr int32_t kGreensPackNumber = 48;
// Its level ground lies at 0 m, its water level well below.
constexpr float kGreensWaterLevel = -10.0f;

// The player's minions, in joining order after the avatar: four greens,
// then the brown; south of the avatar's lane, facing the camera.
constexpr int32_t kFirstGreenId = 7001;
constexpr int32_t kGreenCount = 4;
constexpr int32_t kGreensBrownId = 7005;
constexpr float kGreensBrownPosition[2] = {9.0f, 5.5f};

// The large enemy ahead of the avatar along its lane, where the sample's
// enemy creature stands, of a kind whose task's priority set lets the
// player lock on it; its two attach points hang from its head, so two
// greens ride it while the others circle it.
constexpr int32_t kLargeEnemyId = 7011;
constexpr float kLargeEnemyPosition[2] = {18.5f, 2.5f};
constexpr float kLargeEnemyScale = 2.0f;
constexpr float kLargeEnemyLife = 5000.0f;
constexpr int32_t kLargeEnemyAttachPoints = 2;

// The mount beside the brown, in a group of its own on the player's side:
// friendly, neutral and hostile masters may ride it; its one rider kind
// ("being mounted") is the brown, who turns into the mounted brown.
constexpr int32_t kGreensMountId = 7012;
constexpr int32_t kGreensStableGroupId = 7021;
constexpr const char* kGreensStableGroupName = "STABLE";
constexpr float kGreensMountPosition[2] = {9.0f, 7.0f};

// The greens' actions beside the group minions': the jumps onto a host, across
// walk planes and of a sneak attack, the hop round the victim and the
// side-step.
constexpr int32_t kGreenAttachJumpActionId = 7101;
constexpr int32_t kGreenCrossJumpActionId = 7102;
constexpr int32_t kGreenSneakJumpActionId = 7103;
constexpr int32_t kGreenHopActionId = 7104;
constexpr int32_t kGreenSideStepActionId = 7105;

}  // namespace sample
