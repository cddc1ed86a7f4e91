// The sample map's sandworm and thief (tools/SampleSandworm.cpp writes
// them), as the program's tests name them: on the stage east of the start, a
// burrowing predator that hibernates at its home spot, hunts the characters
// it perceives, shakes the near players' views with its tremor and erupts
// under its prey, a villager standing still a few metres away; farther east
// a thief that walks to an item lying on the ground and picks it up.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kSandwormPackFile = "SampleSandworm.rpk";
constexpr const char* kSandwormPackPath = "Resources\\SampleSandworm.rpk";
constexpr int32_t kSandwormPackNumber = 47;

constexpr int32_t kSandwormId = 5800;
constexpr int32_t kSandwormPreyId = 5801;
constexpr int32_t kSandwormCharacterCount = 3;  // with the thief
constexpr float kSandwormPosition[2] = {30.0f, 12.0f};
constexpr float kSandwormPreyPosition[2] = {30.0f, 15.0f};

// The sandworm's data: it perceives within "Contact Radius" 8 m (the avatar
// at the start lies farther), shakes players within "Tremor Radius" 30 m
// (the avatar lies within), erupts 1.5 s into its tremor and rests 4 s.
constexpr float kSandwormContactRadius = 8.0f;
constexpr float kSandwormTremorRadius = 30.0f;
constexpr float kSandwormTremorSeconds = 1.5f;
constexpr float kSandwormIdleSeconds = 4.0f;
// Its grasp reaches 2 m ("Far"). The prey's footprint stands in no enemy's
// way: the sandworm comes up on the prey's own node.
constexpr float kSandwormGraspFar = 2.0f;

// Its actions as the trace shows them, and its behaviour's class.
constexpr int32_t kSandwormHibernateActionId = 60;
constexpr int32_t kSandwormEruptActionId = 61;
constexpr int32_t kSandwormGraspActionId = 62;
constexpr int32_t kSandwormDevourActionId = 63;
constexpr int32_t kSandwormClass = 0x4640d1;

// The thief perceives within 8 m; its loot lies 4 m east of it.
constexpr int32_t kThiefId = 5802;
constexpr int32_t kThiefLootId = 5803;
constexpr float kThiefPosition[2] = {70.0f, 12.0f};
constexpr float kThiefLootPosition[2] = {74.0f, 12.0f};
constexpr float kThiefContactRadius = 8.0f;
constexpr int32_t kThiefPickupActionId = 64;
constexpr int32_t kStealClass = 0x46bc6d;

}  // namespace sample
