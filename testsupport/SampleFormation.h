// The sample map's troop formation (tools/SampleFormation.cpp writes it): a
// pack with the formation resource, a formation placed in the map and the
// group it drives, named by alias, as the program's tests name them.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kFormationPackFile = "SampleFormation.rpk";
constexpr const char* kFormationPackPath = "Resources\\SampleFormation.rpk";
constexpr int32_t kFormationPackNumber = 32;
constexpr const char* kFormationResourceName = "SAMPLE_FORMATION";

// The formation and its group: the group has no members yet, so the
// formation binds it and lays out nobody.
constexpr int32_t kFormationId = 4201;
constexpr int32_t kFormationGroupId = 4202;
constexpr const char* kFormationGroupName = "FORMATION_TROOP";
constexpr float kFormationPosition[2] = {30.0f, 30.0f};
// The resource's values the sample sets apart from the defaults.
constexpr float kFormationSpacing = 1.5f;
constexpr float kFormationMaxBreakPoints = 12.0f;
constexpr int32_t kFormationMinimumMembers = 3;

}  // namespace sample
