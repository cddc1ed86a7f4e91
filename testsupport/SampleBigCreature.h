// The sample map's big creature and the two villagers of another side it
// seizes (tools/SampleBigCreature.cpp writes them), as the program's tests
// name them: on the south-east of the map, away from the other characters.
// The creature dozes off 2 to 3 s after its sleep starts, and grasps a
// villager within its reach whenever its grasp has rested, waking up for
// it; a villager held in the grasp is devoured. The villagers stand still.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kBigCreaturePackFile = "SampleBigCreature.rpk";
constexpr const char* kBigCreaturePackPath = "Resources\\SampleBigCreature.rpk";
constexpr int32_t kBigCreaturePackNumber = 134;

constexpr int32_t kBigCreatureId = 5600;
constexpr int32_t kBigCreatureVictimIds[2] = {5601, 5602};
constexpr int32_t kBigCreatureGroupId = 5611;
constexpr int32_t kBigCreatureVictimGroupId = 5612;
constexpr int32_t kBigCreatureSideId = 5621;
constexpr int32_t kBigCreatureVictimSideId = 5622;
constexpr const char* kBigCreatureGroupName = "BIG_CREATURES";
constexpr const char* kBigCreatureVictimGroupName = "BIG_CREATURE_VILLAGERS";
constexpr const char* kBigCreatureSideName = "BIG_CREATURE_SIDE";
constexpr const char* kBigCreatureVictimSideName = "BIG_CREATURE_VILLAGER_SIDE";
// The characters and groups the map gains.
constexpr int32_t kBigCreatureCharacterCount = 3;
constexpr int32_t kBigCreatureGroupCount = 2;

// It knows everyone within its 8 m contact sphere.
// Where they stand (x, z; metres): the creature faces +z, one villager a
// metre and a half ahead of it (within its hand), the other three metres to
// its side (within its reach, beyond its hand: grasped at, never held).
constexpr float kBigCreaturePosition[2] = {96.0f, 16.0f};
constexpr float kBigCreatureVictimPositions[2][2] = {{96.0f, 17.5f}, {99.0f, 16.0f}};

// Its actions and behaviours as the trace shows them. The grasp reaches 2 m
// ("Far") beyond its 1.5 m hand on its right arm, from 2 m below its feet; it rests 5 s after each
// run ("Post Success Sleep Time"); the sleep's delay is 2 s plus up to 1 s.
constexpr int32_t kBigCreatureGraspActionId = 5631;
constexpr int32_t kBigCreatureDevourActionId = 5632;
constexpr int32_t kBigCreatureHibernateActionId = 5633;
constexpr int32_t kBigCreatureWakeUpActionId = 5634;
constexpr int32_t kBigCreatureGraspBehaviorId = 5641;
constexpr int32_t kBigCreatureSleepBehaviorId = 5642;
constexpr float kBigCreatureGraspFar = 2.0f;
constexpr float kBigCreatureGraspRadius = 1.5f;
constexpr float kBigCreatureGraspLow = -2.0f;
constexpr float kBigCreatureContactRadius = 8.0f;
constexpr float kBigCreatureRestSeconds = 5.0f;
constexpr int32_t kBigCreatureGraspClass = 0x464099;
constexpr int32_t kBigCreatureSleepClass = 0x46409b;

}  // namespace sample
