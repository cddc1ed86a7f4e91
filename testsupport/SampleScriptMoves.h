// The sample map's scripted movers (tools/SampleScriptMoves.cpp writes
// them): two hostile groups of walkers that the sample level script moves,
// one patrolling the sample's waypoint loop and one sent to the sample's
// rally point, and a group of targets on a side of its own that the level
// script damages, as the program's tests name them.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kScriptMovePackFile = "SampleScriptMoves.rpk";
constexpr const char* kScriptMovePackPath = "Resources\\SampleScriptMoves.rpk";
constexpr int32_t kScriptMovePackNumber = 173;
constexpr const char* kScriptWalkerKind = "SCRIPT_WALKER";
// The walkers' walk and run (move kinds 1 and 2) and their one behaviour,
// the scripted move, in their default mode beside the idle one.
constexpr int32_t kScriptWalkerWalkActionId = 6430;
constexpr int32_t kScriptWalkerRunActionId = 6431;
constexpr int32_t kScriptMoveBehaviorId = 6432;

// The walkers' side, hostile to every other side (no relations).
constexpr int32_t kScriptMoveSideId = 6400;
// The patrol: two walkers west of the loop.
constexpr int32_t kScriptPatrolGroupId = 6401;
constexpr const char* kScriptPatrolGroupName = "SCRIPT_PATROL";
constexpr int32_t kFirstScriptPatrollerId = 6410;
constexpr float kScriptPatrollerPositions[2][2] = {{16.0f, 18.0f}, {16.0f, 20.0f}};
// The rally movers: two walkers north of the loop.
constexpr int32_t kScriptRallyGroupId = 6402;
constexpr const char* kScriptRallyGroupName = "SCRIPT_RALLY";
constexpr int32_t kFirstScriptRallierId = 6420;
constexpr float kScriptRallierPositions[2][2] = {{22.0f, 32.0f}, {24.0f, 32.0f}};
constexpr int32_t kScriptWalkerCount = 2;  // in each group
// The script targets: two walkers of a second side, on the north-east
// plateau beyond the pursuit's reach and apart from the others,
// that the sample "OnTick" counts and damages.
constexpr int32_t kScriptTargetSideId = 6403;
constexpr int32_t kScriptTargetGroupId = 6404;
constexpr const char* kScriptTargetGroupName = "SCRIPT_TARGETS";
constexpr int32_t kFirstScriptTargetId = 6440;
constexpr float kScriptTargetPositions[2][2] = {{104.0f, 84.0f}, {106.0f, 84.0f}};
// Its fifth tick: the group's count and, after the first target is damaged
// to death, its alive count go into map globals.
constexpr int32_t kScriptTargetTick = 5;
constexpr const char* kScriptTargetCountGlobal = "SampleTargetCount";
constexpr const char* kScriptTargetAliveGlobal = "SampleTargetsAlive";

// The ambush: two walkers of a third side east of the script targets, an
// ambush spot and a gate marker beside them, and a trigger volume on the
// avatar's lane (its filter takes only the avatar) whose "OnEnter" springs
// the ambush once: a walker spawns at the gate into the ambush group, the
// group's count goes into a map global, the first walker is damaged to
// death and the living are counted, the second is teleported to the spot
// and shimmers, and the volume disables itself.
constexpr int32_t kScriptAmbushSideId = 6405;
constexpr int32_t kScriptAmbushGroupId = 6406;
constexpr const char* kScriptAmbushGroupName = "SCRIPT_AMBUSH";
constexpr int32_t kFirstScriptAmbusherId = 6450;
constexpr float kScriptAmbusherPositions[2][2] = {{104.0f, 90.0f}, {106.0f, 90.0f}};
constexpr int32_t kScriptAmbushSpotId = 6460;
constexpr const char* kScriptAmbushSpotAlias = "SCRIPT_AMBUSH_SPOT";
constexpr float kScriptAmbushSpotPosition[2] = {100.0f, 92.0f};
constexpr int32_t kScriptAmbushGateId = 6461;
constexpr const char* kScriptAmbushGateAlias = "SCRIPT_AMBUSH_GATE";
constexpr float kScriptAmbushGatePosition[2] = {108.0f, 92.0f};
constexpr int32_t kScriptAmbushVolumeId = 6462;
constexpr const char* kScriptAmbushVolumeAlias = "SCRIPT_AMBUSH_VOLUME";
// 2 m ahead of the avatar's start along its lane (+x).
constexpr float kScriptAmbushVolumePosition[2] = {9.5f, 2.5f};
constexpr float kScriptAmbushVolumeRadius = 1.0f;
constexpr const char* kScriptAmbushScriptFile = "AmbushEnter.lua";
constexpr const char* kScriptAmbushSprungGlobal = "SampleAmbushSprung";
constexpr const char* kScriptAmbushCountGlobal = "SampleAmbushCount";
constexpr const char* kScriptAmbushAliveGlobal = "SampleAmbushAlive";

// The sample "OnTick" gives the orders on its fourth tick: the patrol walks
// the loop from its nearest waypoint, the rally movers walk to within the
// arrival distance of the rally point, and the troop formation takes one
// break point.
constexpr int32_t kScriptMoveTick = 4;
constexpr float kScriptMoveArrival = 2.0f;
constexpr float kScriptMoveBreakPoints = 1.0f;

}  // namespace sample
