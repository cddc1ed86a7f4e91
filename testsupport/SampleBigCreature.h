// The sample map's big creature and the two villagers of another side it
// seizes (tools/SampleBigCreature.cpp writes them), as the program's tests
// name them: on the south-east of the map, away from the other characters.
// The creature dozes off 2 to 3 s after its sleep starts, and grasps a
// villager within its reach whenever its grasp has rested, waking up for
// it; a villager held in the grasp is devoured. The villagers stand still.
// West of it a brute of the same side uses its skills on three villagers
// around it: its shockwave drives them back (each falls and stands up
// again), and it consumes one within its bite, who dies in its mouth.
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
// The brute and its three villagers: one before it, the others to its
// sides, all within its shockwave.
constexpr int32_t kBruteId = 5603;
constexpr int32_t kBruteVictimIds[3] = {5604, 5605, 5606};
constexpr float kBrutePosition[2] = {84.0f, 16.0f};
constexpr float kBruteVictimPositions[3][2] = {{84.0f, 17.5f}, {81.5f, 16.0f}, {86.5f, 16.0f}};
// The characters and groups the map gains.
constexpr int32_t kBigCreatureCharacterCount = 7;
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
// The brute's skills and their behaviours: the shockwave ("Min Targets" 2)
// reaches 4 m round it and drives back whom it hits, falling for sure; the
// consume holds its victim 2 s at its mouth; the shake throws off riders.
constexpr int32_t kBruteShockwaveSkillId = 5661;
constexpr int32_t kBruteConsumeSkillId = 5662;
constexpr int32_t kBruteShakeSkillId = 5663;
constexpr int32_t kBruteShockwaveBehaviorId = 5671;
constexpr int32_t kBruteConsumeBehaviorId = 5672;
constexpr int32_t kBruteShakeBehaviorId = 5673;
constexpr float kBruteShockwaveRadius = 4.0f;
constexpr float kBruteConsumeSeconds = 2.0f;
constexpr float kBruteStrikeRange = 2.0f;
// Seconds: the shockwave's rest after a blast (once a run), and how long
// after the map starts the consume and the shake may first run.
constexpr float kBruteShockwaveRestSeconds = 60.0f;
constexpr float kBruteConsumeDelaySeconds = 6.5f;
constexpr float kBruteShakeDelaySeconds = 9.5f;
// The villagers' fall and stand-up (the drive-back's), the gesture each.
constexpr int32_t kBigCreatureVillagerFallActionId = 5681;
constexpr int32_t kBigCreatureVillagerStandUpActionId = 5682;
constexpr int32_t kShockwaveBehaviorClass = 0x464062;
constexpr int32_t kConsumeBehaviorClass = 0x464064;
constexpr int32_t kDriveBackBehaviorClass = 0x46406d;
constexpr int32_t kConsumedBehaviorClass = 0x464084;
constexpr int32_t kDeadBehaviorClass = 0x46407d;
constexpr int32_t kBigCreatureGraspClass = 0x464099;
constexpr int32_t kBigCreatureSleepClass = 0x46409b;

}  // namespace sample
