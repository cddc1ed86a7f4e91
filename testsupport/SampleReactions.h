// The sample map's timid villagers and their prowler (tools/SampleReactions.cpp
// writes them), as the program's tests name them: on flat ground beyond the
// stage's far side, out of the start camera's view, two villagers of one group stand a few metres
// from a prowler of no side (so hostile to them); each runs its smart-avoid
// behaviour to a safe spot of its own search (they stand closer to each
// other than the search's minimum, so neither settles beside the other)
// and turns back to face the way it faced.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kReactionPackFile = "SampleReactions.rpk";
constexpr const char* kReactionPackPath = "Resources\\SampleReactions.rpk";
constexpr int32_t kReactionPackNumber = 139;

constexpr int32_t kFirstTimidId = 5901;  // 5901 and 5902
constexpr int32_t kTimidCount = 2;
constexpr int32_t kProwlerId = 5903;
constexpr int32_t kTimidGroupId = 5910;
// A captive villager on a subdue stone east of them: the stone's one
// subdue hit brings it to its knees for the spell's 2 s, it kneels as a
// victim for the window (the world allows no carrying off: its
// become-enslaved script runs at once), stands up and plays its
// become-enslaved phase. It sees the prowler as an enemy on the way.
constexpr int32_t kCaptiveId = 5904;
constexpr int32_t kSubdueStoneId = 5905;
constexpr float kCaptivePosition[2] = {27.0f, 57.0f};
constexpr float kSubdueStoneRadius = 1.0f;
constexpr float kSubdueStoneDamage = 150.0f;  // above the default 100 "SubduePoints"
constexpr int32_t kSubduedClass = 0x46414a;
constexpr int32_t kEnemySpottedClass = 0x46bc51;
// A villager on the edge of the plateau east of the formation's field (24 m
// above the plain): the sample timer's second tick pushes it off the ledge
// toward the captive ("MakeCharacterPlummetTowards", 6 m/s out and 3 m/s
// up, clearing the slope); it falls, lands on the plain south-west of the
// plateau and stands up.
constexpr int32_t kFallerId = 5906;
constexpr const char* kFallerAlias = "FALLER";
constexpr const char* kCaptiveAlias = "CAPTIVE";
constexpr float kFallerPosition[2] = {66.75f, 90.0f};
// Landing from the plateau is faster than the default 20 m/s survives.
constexpr float kFallerSurvivableSpeed = 30.0f;
constexpr int32_t kFallClass = 0x46405c;
constexpr int32_t kDefaultClass = 0x464038;  // standing
// A second villager of the faller's kind on the plateau's southern edge,
// above a chute at the cliff's foot: a forced slide 8 m wide and 20 m long
// running south, sloping down 1.6 m. The timer's second tick pushes the
// slider off the edge toward the chute; it lands on it, slides down it to
// its southern end and drops off onto the plain.
constexpr int32_t kSliderId = 5907;
constexpr int32_t kChuteId = 5908;
constexpr const char* kSliderAlias = "SLIDER";
constexpr const char* kChuteAlias = "CHUTE";
constexpr float kSliderPosition[2] = {68.0f, 79.0f};
// The chute's owner on the plain; the chute spans x 64 .. 72, z 52 .. 72.
constexpr float kChutePosition[3] = {70.0f, 20.0f, 62.0f};
constexpr float kChuteWestEnd = 64.0f;
constexpr float kChuteEastEnd = 72.0f;
constexpr float kChuteSouthEnd = 52.0f;
constexpr float kChuteNorthEnd = 72.0f;
constexpr float kChuteSpeed = 3.0f;
constexpr int32_t kChuteDirection = 3;  // along the plane's -z: south
constexpr int32_t kSlideClass = 0x464330;
// A charger and its mark on the plain east of the chute, north of the hill
// and more than 25 m from the rider and its host: the charger faces east
// toward its mark 8 m off (the chute's slider beyond its range), charges it
// (once) and its stumbler, bursting around it at an interval, makes the mark
// stumble back when the charge comes within the burst's radius.
constexpr int32_t kChargerId = 5920;
constexpr int32_t kMarkId = 5921;
constexpr float kChargerPosition[2] = {78.0f, 56.0f};
constexpr float kMarkPosition[2] = {86.0f, 56.0f};
constexpr float kChargeRange = 8.5f;
constexpr float kChargeStartDistance = 3.0f;
constexpr float kBurstRadius = 3.0f;
constexpr float kBurstInterval = 0.2f;
constexpr int32_t kChargeClass = 0x464069;
constexpr int32_t kStumbleBackClass = 0x46bcda;
constexpr int32_t kReactionCharacterCount = kTimidCount + 6;

constexpr float kTimidPositions[kTimidCount][2] = {{22.0f, 56.0f}, {23.0f, 57.5f}};
constexpr float kProwlerPosition[2] = {24.0f, 54.0f};

// The villagers' smart avoid: "Avoid Distance" 6 m, a search between 3 and
// 10 m, clustering within 5 m.
constexpr float kTimidAvoidDistance = 6.0f;
constexpr float kTimidMinSearchRadius = 3.0f;
constexpr int32_t kSmartAvoidClass = 0x464131;

}  // namespace sample
