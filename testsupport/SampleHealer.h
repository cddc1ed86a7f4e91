// The sample map's healer and its ailing friend (tools/SampleHealer.cpp
// writes them), as the program's tests name them: on the far east of the
// north-east plateau, out of every stage camera's view and more than 25 m
// (a character's contact radius) from every other character, a healer and,
// a few metres ahead of it, a friend whose life ebbs away. Both belong to
// one group of a side of their own, so they are friends. The healer's heal
// behaviour casts its heal skill at the friend once the friend has lost a
// quarter of a heal, and the heal puts the life back. South of the healer
// lie two potions for the player's character to take: a healing one and a
// vigour one.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kHealerPackFile = "SampleHealer.rpk";
constexpr const char* kHealerPackPath = "Resources\\SampleHealer.rpk";
constexpr int32_t kHealerPackNumber = 37;

constexpr int32_t kHealerId = 4801;
constexpr int32_t kAilingFriendId = 4802;
constexpr int32_t kHealerGroupId = 4811;
constexpr int32_t kHealerSideId = 4812;
constexpr const char* kHealerGroupName = "HEALER_PARTY";
constexpr const char* kHealerSideName = "HEALERS";
// The characters the map gains (and its one group).
constexpr int32_t kHealerCharacterCount = 2;

// Where they stand (x, z; metres), both facing +z: the friend ahead of the
// healer, within the heal's range.
constexpr float kHealerPosition[2] = {118.0f, 110.0f};
constexpr float kAilingFriendPosition[2] = {118.0f, 113.0f};

// The friend: 100 life, losing 2 a second (a negative regeneration), so it
// lives through a minute unhealed.
constexpr float kAilingFriendLife = 100.0f;
constexpr float kAilingFriendLossPerSecond = 2.0f;
// The heal skill: 20 life, no mana, within 0 to 10 m, the gesture (1 s) as
// its animation with the trigger halfway through it. The behaviour heals a
// friend that has lost a quarter of the heal (5 life) or more.
constexpr int32_t kHealSkillId = 1;
constexpr int32_t kHealHitPoints = 20;
constexpr float kHealRangeMax = 10.0f;
constexpr float kHealTriggerMoment = 0.5f;
constexpr int32_t kHealBehaviorId = 3;

// The potions, lying south (-z) of the healer, farther from each other and
// from the two than a pick-up's reach (7 m). The healing potion heals 25 at once
// and once a second for 3 s (four heals); the vigour potion gives a
// "Bonus (NPC)" raising the maximum life by half for 5 s.
constexpr int32_t kHealingPotionId = 4803;
constexpr int32_t kVigourPotionId = 4804;
constexpr float kHealingPotionPosition[2] = {112.0f, 101.0f};
constexpr float kVigourPotionPosition[2] = {124.0f, 101.0f};
constexpr int32_t kHealingPotionSeconds = 3;
constexpr float kHealingPotionPerTick = 25.0f;
constexpr int32_t kVigourPotionSeconds = 5;
constexpr float kVigourPotionLifeBonus = 0.5f;

}  // namespace sample
