// The swaying materials of the pack tool's sample map (tools/SampleSwaying.cpp
// writes them), as the program's tests name them: a patch of wind grass
// about the strolling villager's home, which it walks through (its steps
// bend the blades), and two trees beside it.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kSwayingPackFile = "SampleSwaying.rpk";
constexpr const char* kSwayingPackPath = "Resources\\SampleSwaying.rpk";
constexpr int32_t kSwayingPackNumber = 26;

// The grass: kGrassClumps clumps in a square of kGrassSide a side, a clump
// every kGrassSpacing metres, centred on kGrassCentre (x, z), each a placed
// custom object in "Wind Vertex Lighting"; their ids from kFirstGrassId.
constexpr int32_t kGrassSide = 5;
constexpr int32_t kGrassClumps = kGrassSide * kGrassSide;
constexpr float kGrassSpacing = 0.8f;
constexpr float kGrassCentre[2] = {8.0f, 32.0f};
constexpr int32_t kFirstGrassId = 1781;
// Two trees ("Tree" material) north-west and north-east of the grass.
constexpr int32_t kFirstTreeId = 1811;
constexpr float kTreePositions[2][2] = {{5.0f, 35.5f}, {11.5f, 36.0f}};

}  // namespace sample
