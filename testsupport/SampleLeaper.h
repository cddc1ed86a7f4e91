// The sample map's leaping creature and the two enemies it leaps at
// (tools/SampleLeaper.cpp writes them), as the program's tests name them: on
// dry flat ground in the west of the map, about 25 m from every other
// character. The
// leaper's attack-move behaviour leaps by jump to a spot 1 to 4 m away in a
// random direction (the simulation's draws), dealing a burst of area damage at the
// take-off and another at the landing; its take-off and land states have no
// animation, so each lasts no time. The enemies belong to a side of their
// own and stand still.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kLeaperPackFile = "SampleLeaper.rpk";
constexpr const char* kLeaperPackPath = "Resources\\SampleLeaper.rpk";
constexpr int32_t kLeaperPackNumber = 137;

constexpr int32_t kLeaperId = 5701;
constexpr int32_t kLeaperEnemyIds[2] = {5702, 5703};
constexpr int32_t kLeaperGroupId = 5711;
constexpr int32_t kLeaperEnemyGroupId = 5712;
constexpr int32_t kLeaperSideId = 5721;
constexpr int32_t kLeaperEnemySideId = 5722;
constexpr const char* kLeaperGroupName = "LEAPER_PACK";
constexpr const char* kLeaperEnemyGroupName = "LEAPER_PREY";
constexpr const char* kLeaperSideName = "LEAPERS";
constexpr const char* kLeaperEnemySideName = "LEAPER_PREY_SIDE";
// The characters the map gains.
constexpr int32_t kLeaperCharacterCount = 3;

// Where they stand (x, z; metres), facing +z: the enemies a few metres
// ahead of the leaper, either side of its line.
constexpr float kLeaperPosition[2] = {6.0f, 76.0f};
constexpr float kLeaperEnemyPositions[2][2] = {{8.0f, 80.0f}, {4.0f, 80.0f}};

// The leaper's actions and behaviour; each area damage: 1 physical within
// 10 m of the leaper (both enemies wherever it lands). The enemies: 1000 life.
constexpr int32_t kLeaperJumpActionId = 5731;
constexpr int32_t kLeaperAttackMoveActionId = 5732;
constexpr int32_t kLeaperBehaviorId = 5741;
constexpr float kLeaperDamage = 1.0f;
constexpr float kLeaperDamageRadius = 10.0f;
constexpr float kLeaperEnemyLife = 1000.0f;

// The enemies' kind has two looks (appearance 1 the one they wear, 2 a
// beast's) and a morph time; the second enemy is named and leads their
// group. A level script's morph turns it into the beast of its own kind
// after the morph time; the first is the one an enchantment is laid on.
constexpr const char* kMorphlingName = "LEAPER_PREY_TWO";
constexpr int32_t kMorphlingId = kLeaperEnemyIds[1];
constexpr int32_t kEnchantedPreyId = kLeaperEnemyIds[0];
constexpr int32_t kMorphBeastAppearance = 2;
constexpr float kMorphTime = 0.5f;

}  // namespace sample
