// The sample map's sandworm and thief (tools/SampleSandworm.cpp writes
// them), as the program's tests name them: on the stage east of the start, a
// burrowing predator that hibernates at its home spot, hunts the characters
// it perceives, shakes the near players' views with its tremor and erupts
// under its prey, a villager standing still a few metres away; farther east
// a thief that walks to an item lying on the ground and picks it up, and
// beyond it a walker that pees on a villager, who strikes back.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kSandwormPackFile = "SampleSandworm.rpk";
constexpr const char* kSandwormPackPath = "Resources\\SampleSandworm.rpk";
constexpr int32_t kSandwormPackNumber = 47;

constexpr int32_t kSandwormId = 5800;
constexpr int32_t kSandwormPreyId = 5801;
constexpr int32_t kSandwormCharacterCount = 5;  // with the thief, the walker and its victim
constexpr float kSandwormPosition[2] = {30.0f, 12.0f};
constexpr float kSandwormPreyPosition[2] = {30.0f, 15.0f};

// The sandworm's data: it perceives within "Contact Radius" 8 m (the avatar
// at the start lies farther), shakes players within "Tremor Radius" 30 m
// (the avatar lies within), erupts 1.5 s into its tremor and rests 4 s.
constexpr float kSandwormContactRadius = 8.0f;
constexpr float kSandwormTremorRadius = 30.0f;
constexpr float kSandwormTremorSeconds = 1.5f;
constexpr float kSandwormIdleSeconds = 4.0f;
// It stands half as tall again as the villagers. Its grasp reaches 2 m
// ("Far"). The prey's footprint stands in no enemy's
// way: the sandworm comes up on the prey's own node.
constexpr float kSandwormGraspFar = 2.0f;
constexpr float kSandwormScale = 1.5f;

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

// The walker finds the villager 3 m east within its 5 m "Search Radius",
// runs up to it (its walk to a target is a run) and pees there: its "Pee",
// the gesture played over 3 s (shorter than the 4 s "Max. Walk Duration"),
// an animation the trace shows as no action. Half a second into the pee the
// villager's response is queued; it strikes back at the walker (chance
// 100 %), again after each strike, until the pee ends. The walker pees once
// in a run: its "RepeatDelay" is longer.
constexpr int32_t kPeeWalkerId = 5850;
constexpr int32_t kPeeVictimId = 5851;
constexpr float kPeeWalkerPosition[2] = {80.0f, 6.0f};
constexpr float kPeeVictimPosition[2] = {83.0f, 6.0f};
constexpr float kPeeSearchRadius = 5.0f;
constexpr float kPeeSeconds = 3.0f;
constexpr float kPeeVictimStrikeSeconds = 1.0f;  // the gesture
constexpr float kPeeResponseDelay = 0.5f;
constexpr float kPeeRepeatDelay = 60.0f;
constexpr int32_t kPeeOnTargetActionId = 65;
constexpr int32_t kPeeWalkerRunActionId = 67;
constexpr int32_t kPeeVictimStrikeActionId = 66;
constexpr int32_t kPeeOnTargetClass = 0x46410b;
constexpr int32_t kPeeResponseClass = 0x46410f;

}  // namespace sample
