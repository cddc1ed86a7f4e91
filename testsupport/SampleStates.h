// The sample map's state objects (tools/SampleStates.cpp writes them), as
// the program's tests name them: a gate with two looks and a lever that the
// map's timer pulls.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kStatePackFile = "SampleStates.rpk";
constexpr const char* kStatePackPath = "Resources\\SampleStates.rpk";
constexpr int32_t kStatePackNumber = 23;

// The gate: state 0 the crate's box, state 1 the dais with a 1 s activation
// animation; it starts in state 1. In view of the start camera, beyond the
// blocker.
constexpr int32_t kStateGateId = 1651;
constexpr float kStateGatePosition[2] = {12.0f, -2.5f};  // x, z
constexpr int32_t kStateGateDefaultState = 1;
constexpr int64_t kStateGateActivation = 1000000;  // microseconds
// The lever: a trigger whose global script counts its pulls in the map's
// global "SampleLeverPulls"; the timer's second tick fires it by alias.
constexpr int32_t kStateLeverId = 1652;
constexpr const char* kStateLeverAlias = "SAMPLE_LEVER";
constexpr float kStateLeverPosition[2] = {4.0f, -2.2f};
constexpr const char* kStateLeverCounter = "SampleLeverPulls";

}  // namespace sample
