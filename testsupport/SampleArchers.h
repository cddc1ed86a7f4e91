// The sample map's archers (tools/SampleArchers.cpp writes them), as the
// program's tests name them: on the flat ground north of the stage, out of
// the start camera's view and far from the other characters, two archers
// and their captain face two practice minions a few metres north of them.
// The archers' bolt behaviour shoots an arrow (a generated projectile
// resource) at a minion in view, once per refire delay, paying the skill's
// mana at the trigger; the captain's multi-bolt fires a short burst, each
// shot a trigger of its own. Their mana does not come back, so they fall
// silent when it runs out.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kArcherPackFile = "SampleArchers.rpk";
constexpr const char* kArcherPackPath = "Resources\\SampleArchers.rpk";
constexpr int32_t kArcherPackNumber = 36;

constexpr int32_t kFirstArcherId = 4701;  // 4701 and 4702
constexpr int32_t kArcherCount = 2;
constexpr int32_t kArcherCaptainId = 4703;
constexpr int32_t kFirstPracticeMinionId = 4711;  // 4711 and 4712
constexpr int32_t kPracticeMinionCount = 2;
// The characters the map gains.
constexpr int32_t kArcherCharacterCount = kArcherCount + 1 + kPracticeMinionCount;

// Where they stand (x, z; metres), all facing +z (facing 0): the shooters
// see the minions ahead of them.
constexpr float kArcherPositions[kArcherCount][2] = {{52.0f, 114.0f}, {55.0f, 114.0f}};
constexpr float kArcherCaptainPosition[2] = {53.5f, 112.0f};
constexpr float kPracticeMinionPositions[kPracticeMinionCount][2] = {{52.0f, 122.0f}, {55.0f, 122.0f}};

// Both kinds: 100 mana that does not regenerate, the gesture as the skill's
// animation (1 s) with the trigger halfway through it.
constexpr float kArcherMana = 100.0f;
constexpr float kSkillTriggerMoment = 0.5f;
// The archer's bolt: 10 mana a shot, one shot every 2 s at most.
constexpr int32_t kBoltSkillId = 1;
constexpr int32_t kBoltMana = 10;
constexpr float kBoltRefireSeconds = 2.0f;
// The captain's multi-bolt: 10 mana a shot, 3 shots 0.25 s apart, one
// burst every 3 s at most.
constexpr int32_t kMultiBoltSkillId = 2;
constexpr int32_t kMultiBoltMana = 10;
constexpr int32_t kMultiBoltShots = 3;
constexpr float kMultiBoltRepeatSeconds = 0.25f;
constexpr float kMultiBoltRefireSeconds = 3.0f;
// The arrow: 20 m/s under gravity, within 15 m, 1 physical damage a hit.
constexpr float kArrowSpeed = 20.0f;
constexpr float kArrowMaxRange = 15.0f;
constexpr float kArrowDamage = 1.0f;
// The practice minions' life: far more than every arrow of the archers'
// mana takes.
constexpr float kPracticeMinionLife = 1000.0f;

// The behaviours as a trace shows them (the running behaviour's class).
constexpr int32_t kBoltBehaviorClass = 0x464054;
constexpr int32_t kMultiBoltBehaviorClass = 0x464087;

}  // namespace sample
