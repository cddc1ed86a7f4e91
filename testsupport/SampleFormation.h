// The sample map's troop formation (tools/SampleFormation.cpp writes it): a
// pack with the formation resource, the soldiers' and the raiders' kinds
// and a waypoint marker's resource; in the map the formation, the group it
// drives (named by alias) with twenty soldiers, a waypoint ahead of it and a
// hostile group of raiders beyond, each group on a side of its own, as the
// program's tests name them.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kFormationPackFile = "SampleFormation.rpk";
constexpr const char* kFormationPackPath = "Resources\\SampleFormation.rpk";
constexpr int32_t kFormationPackNumber = 32;
constexpr const char* kFormationResourceName = "SAMPLE_FORMATION";

// The formation and its group, on the flat ground east of the stage; the
// formation faces +z (north), towards the waypoint and the raiders. It
// stands on a node's centre: a walk along x from a node's lower z border
// steps in z first (ties go to z) and never comes back to its row.
constexpr int32_t kFormationId = 4201;
constexpr int32_t kFormationGroupId = 4202;
constexpr const char* kFormationGroupName = "FORMATION_TROOP";
constexpr float kFormationPosition[2] = {56.25f, 42.25f};
// The resource's values the sample sets apart from the defaults.
constexpr float kFormationSpacing = 1.5f;
constexpr float kFormationMaxBreakPoints = 12.0f;
constexpr int32_t kFormationMinimumMembers = 3;
constexpr float kFormationSafeAreaRadius = 30.0f;

// The soldiers: twenty of one kind, entity ids from here, joining the group
// in id order; they stand in a block behind the formation and take their
// slots when it binds them.
constexpr const char* kFormationSoldierKind = "FORMATION_SOLDIER";
constexpr int32_t kFirstFormationSoldierId = 4951;
constexpr int32_t kFormationSoldierCount = 20;
constexpr int32_t kSoldierWalkActionId = 4951;
constexpr int32_t kSoldierRunActionId = 4952;

// The waypoint the formation is sent to, 14 m ahead: it is also the centre
// of the formation's safe area.
constexpr int32_t kFormationWaypointId = 4980;
constexpr float kFormationWaypointPosition[2] = {56.25f, 56.25f};

// The raiders: a hostile group of three beyond the waypoint, with life to
// spare (nothing in the sample kills them).
constexpr const char* kRaiderKind = "FORMATION_RAIDER";
constexpr int32_t kRaiderGroupId = 4990;
constexpr const char* kRaiderGroupName = "FORMATION_RAIDERS";
constexpr int32_t kFirstRaiderId = 4971;
constexpr int32_t kRaiderCount = 3;
constexpr float kRaiderPosition[2] = {56.25f, 66.25f};
constexpr float kRaiderLife = 5000.0f;

// The two sides: with no relation between them they are hostile.
constexpr int32_t kFormationSideId = 4991;
constexpr int32_t kRaiderSideId = 4992;

}  // namespace sample
