// The characters of the pack tool's sample map (tools/SampleCharacters.cpp
// writes them), as the program's tests and scripts name them.
#pragma once
#include <cstdint>

namespace sample {

// The characters' pack, its number and name, as the map lists it.
constexpr const char* kCharacterPackFile = "SampleCharacters.rpk";
constexpr const char* kCharacterPackPath = "Resources\\SampleCharacters.rpk";
constexpr int32_t kCharacterPackNumber = 8;

// The placed characters' entity ids run from here, one per character.
constexpr int32_t kFirstCharacterId = 1001;
constexpr int32_t kPlacedCharacterCount = 7;
// Among them: the avatar; two brown minions, the first in the look "Plain",
// the second in "Knight", which the red minions' kind lacks; a red minion in
// "Plain"; two enemies; and a mount.
constexpr int32_t kAvatarId = 1001;
constexpr int32_t kPlainBrownMinionId = 1002;
constexpr int32_t kKnightBrownMinionId = 1003;
constexpr int32_t kRedMinionId = 1004;
constexpr int32_t kMountId = 1007;
// The brown minions' "Knight" look is their outfit 1 as well; the
// sample's voice script dresses the plain brown minion in it.
constexpr int32_t kKnightOutfit = 1;
constexpr int32_t kKnightAppearanceId = 2;
// The minion kinds' types (their resources' "Type").
constexpr int32_t kBrownMinionType = 1;
constexpr int32_t kRedMinionType = 2;

// The placed objects beside them, with entity ids from here: six crates (a
// custom object with a low-detail box, scale 0.8 to 1.2, a sphere footprint
// of 1 m and a looping multimedia item), the second raised 0.5 m, the third
// disabled; then two plain markers.
constexpr int32_t kFirstCrateId = 1101;
constexpr int32_t kCrateCount = 6;
constexpr int32_t kRaisedCrateId = 1102;
constexpr int32_t kDisabledCrateId = 1103;
constexpr int32_t kFirstMarkerId = 1111;
constexpr int32_t kMarkerCount = 2;
constexpr float kCrateScaleMin = 0.8f;
constexpr float kCrateScaleMax = 1.2f;
constexpr float kCrateFootprintRadius = 1.0f;
// The crates' placed scale bytes (the map keeps them, in crate order).
constexpr uint8_t kCrateScaleBytes[kCrateCount] = {40, 200, 128, 0, 254, 90};

// The action id of the gesture each kind lists: a trigger action that raises
// the right arm (an entity event of this number starts it in test builds).
constexpr int32_t kGestureActionId = 2;

// Every kind's behaviour resources: a default behaviour "Default", alone in
// the default mode "DEFAULT", and an overriding one "Attack", alone in the
// mode "ATTACK".
constexpr int32_t kDefaultBehaviorId = 1;
constexpr int32_t kAttackBehaviorId = 2;
// The group minions' send behaviour resource.
constexpr int32_t kSendBehaviorId = 3;
// The group minions' follow of their leader and defence of the player (in
// "DEFAULT", the follow in place of the default behaviour), their sweep,
// their search (never chosen), but for the blue their drowning in deep
// water, and their search for the leader when lost (alone in "LOST").
constexpr int32_t kDefendBehaviorId = 7;
constexpr int32_t kSearchBehaviorId = 8;
constexpr int32_t kDrownBehaviorId = 9;
constexpr int32_t kFollowBehaviorId = 10;
constexpr int32_t kSweepBehaviorId = 11;
constexpr int32_t kLostBehaviorId = 12;
constexpr const char* kDefaultModeName = "DEFAULT";
constexpr const char* kLostModeName = "LOST";
constexpr const char* kAttackModeName = "ATTACK";

// Every kind's effect defences: a burn ignites once its points reach 100
// (they drain 10 a second before), then takes 10 health a second from a
// pool of 30; poison the same; a stun ignites at 50 and holds 2 +- 0.5 s.
constexpr float kBurnPoints = 100.0f;
constexpr float kBurnRegen = 10.0f;
constexpr float kBurnPool = 30.0f;
constexpr float kBurnHealthPerSecond = 10.0f;
constexpr float kStunPoints = 50.0f;
constexpr float kStunSeconds = 2.0f;
constexpr float kStunDeltaSeconds = 0.5f;

// The red minions' kind also lists a strike (an entity event of this number
// starts it in test builds, at the nearest enemy): a blow of the kind's base
// damage whose hit sets the victim burning at once and stuns it (stun
// damage past the stun points). A long default weapon reaches the enemy
// beside the red minion from where it stands.
constexpr int32_t kStrikeActionId = 1261;
constexpr float kStrikeBaseDamage = 5.0f;
constexpr float kStrikeStunDamage = 60.0f;
constexpr float kRedMinionWeaponRange = 3.5f;

// Three characters of kinds with behaviours of their own, out of the first
// camera's view beyond the stage's far side, each kind with a "_DEFAULT_"
// action set and its one behaviour alone in "DEFAULT": a villager that
// strolls 10 +- 2 steps of half a metre from home with a walk, then looks
// around twice (its idle, the one-second gesture); a guard that plays its
// idle action by its animation behaviour for 2.0 +- 0.5 s a time; an attacker with a strike whose attack
// behaviour strikes the enemy placed before it, within its weapon's range.
constexpr int32_t kStrollerId = 1231;
constexpr int32_t kGuardId = 1232;
constexpr int32_t kAttackerId = 1233;
constexpr int32_t kAttackedEnemyId = 1234;
constexpr int32_t kBehaviorCharacterCount = 4;
// The attacker's blow: five take the enemy's 100 points of life (each below
// the hard-hit share of a quarter), and the
// enemy dies (its dead behaviour plays the death, keeps the body for the
// corpse time, then takes it out of the world).
constexpr float kAttackerStrikeDamage = 20.0f;
// The attacker's strike shakes the view of every player whose camera is
// within this many metres of it, once a strike, near its end (this share of
// the strike's length in), briefly: the shake relaxes within a tenth of a
// second.
constexpr float kStrikeShakeRange = 150.0f;
constexpr float kStrikeShakeProgress = 0.9f;
// The enemy kind's death action (the gesture, a second) and corpse time.
constexpr int32_t kEnemyDeathActionId = 8;
constexpr float kEnemyCorpseSeconds = 2.0f;
// The attacker's blow knocks the enemy back (its knock-back points, 100, at
// once): the enemy falls up to a quarter metre, lies the knock-back time,
// then stands up.
constexpr float kAttackerKnockBackDamage = 100.0f;
constexpr int32_t kEnemyFallActionId = 9;
constexpr int32_t kEnemyStandUpActionId = 10;
constexpr float kEnemyKnockBackFall = 0.25f;
constexpr float kStrollSteps = 10.0f;
constexpr float kStrollStepsSpread = 2.0f;
constexpr int32_t kStrollIdles = 2;
constexpr int64_t kStrollIdleLength = 1000000;  // microseconds: the gesture each idle plays
constexpr float kGuardAnimSeconds = 2.0f;
constexpr float kGuardAnimSpread = 0.5f;
// Two characters of kinds whose behaviours carry condition lists, far
// from the others (beyond any target range): a sapper whose attack strikes
// the creeper before it with a blow that sets it burning at once and starts
// its self-destruct ("Duration (s)" 3: it goes off at its third tick, a
// blast of physical damage around it); and the creeper, a brown minion of a
// kind of its own in no group, whose "DEFAULT"
// mode lists its default behaviour, a panic (a short walk) whose "Status"
// condition holds while it burns, a flee whose "Health" condition holds
// below 30, and an overriding stand-still whose "Subdued" condition holds
// while it is subdued.
constexpr int32_t kSapperId = 1235;
constexpr int32_t kCreeperId = 1236;
constexpr int32_t kConditionCharacterCount = 2;
constexpr int32_t kPanicBehaviorId = 2;
constexpr int32_t kFleeBehaviorId = 3;
constexpr int32_t kSubduedBehaviorId = 4;
constexpr int32_t kFleeHealth = 30;
constexpr float kSelfDestructDamage = 20.0f;
constexpr float kSelfDestructRadius = 10.0f;
constexpr int32_t kSelfDestructTicks = 3;
// The kinds' action ids beside the pose and the gesture.
constexpr int32_t kWalkActionId = 3;
constexpr int32_t kIdleActionId = 4;
constexpr int32_t kAttackerStrikeActionId = 5;

}  // namespace sample
