// The sample map's pursuit and its sleeper (tools/SampleCharacters.cpp writes
// them into the characters' pack and the map), as the program's tests name
// them.
//
// On the north-east plateau, out of every stage camera's view behind its
// cliff edge and far beyond any other character's reach: a guard at home, a
// chaser a few metres north of it and, farther north, a strolling villager
// (the sample's stroller kind) that the chaser runs after and strikes; its
// blow holds the villager for a while. The
// guard goes for intruders near its home: it runs after the chaser while the
// chaser is within its reach of home, then walks back home. The guard is
// immune to physical damage and the chaser leaves immune characters alone:
// it never turns on the guard behind it.
//
// Behind the hill east of the stage, out of view of the stage's cameras: a
// sleeper, a villager of the stroller's kind whose suspend behaviour stands
// it still while every player's character is far. The avatar's walk along
// its lane from its place brings it near: "Distance From Player" is the
// distance of the avatar's entry (its placed node's centre) from the
// sleeper less kSleeperWakeMargin.
#pragma once
#include <cstdint>

namespace sample {

constexpr int32_t kPursuitGuardId = 2801;
constexpr int32_t kChaserId = 2802;
constexpr int32_t kChasedVillagerId = 2803;
constexpr int32_t kSleeperId = 2811;
// The characters the map gains: the three of the pursuit and the sleeper.
constexpr int32_t kPursuitCharacterCount = 4;

// Where they stand (x, z; metres) and face (radians about y, 0 facing +z).
constexpr float kPursuitGuardPosition[2] = {84.0f, 92.0f};
constexpr float kChaserPosition[2] = {84.0f, 99.0f};
constexpr float kChasedVillagerPosition[2] = {84.0f, 118.0f};
constexpr float kPursuitFacing = 0.0f;
constexpr float kSleeperPosition[2] = {118.0f, 34.0f};

// The guard kind: its guard-home behaviour ("HomeRadius (m)" 5, a maximum
// range of 14 m without spread) beside a default behaviour, and a run.
constexpr float kGuardHomeRadius = 5.0f;
constexpr float kGuardMaxRange = 14.0f;
// The chaser kind: a chase (stop ranges 0: it stops at its strike reach),
// an attack of one strike of 1 physical damage, a default behaviour and a
// run. Its strike reach: the kind's strike range (1 m) and default weapon
// range (0.5 m) at scale 1.
constexpr float kChaserStrikeReach = 1.5f;
constexpr float kChaserStrikeDamage = 1.0f;
// A blow that lands carries an "Immobilized" effect: the villager is held
// for 2 s.
constexpr int32_t kChaserHoldSeconds = 2;
// Behaviour ids within the two kinds ("DEFAULT" holds them all).
constexpr int32_t kPursuitDefaultBehaviorId = 1;
constexpr int32_t kPursuitGuardBehaviorId = 2;
constexpr int32_t kChaseBehaviorId = 2;
constexpr int32_t kChaserAttackBehaviorId = 3;
// Their actions beside the pose and the gesture: a run (move mode 2, the
// mode target behaviours move in) and the chaser's strike.
constexpr int32_t kPursuitRunActionId = 6;
constexpr int32_t kChaserStrikeActionId = 7;

// The sleeper's suspend behaviour (id 2 beside its stroll, id 1): a distance
// check every 0.25 s, no time between suspends (it suspends at the first
// check that finds it far, before its stroll has taken it more than a few
// steps from its place), suspended for 120 s.
constexpr int32_t kSleeperSuspendBehaviorId = 2;
constexpr float kSleeperWakeMargin = 1.0f;
constexpr float kSleeperCheckSeconds = 0.25f;
constexpr float kSleeperGapSeconds = 0.0f;
constexpr float kSleeperSuspendSeconds = 120.0f;

}  // namespace sample
