// The props of the pack tool's sample map (tools/SampleProps.cpp writes
// them), as the program's tests name them: a pressure plate whose "On Down"
// script sets a global, and a fountain with timed multimedia, both away
// from the start camera.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kPropPackFile = "SampleProps.rpk";
constexpr const char* kPropPackPath = "Resources\\SampleProps.rpk";
constexpr int32_t kPropPackNumber = 24;
constexpr int32_t kPlateId = 1161;
constexpr int32_t kFountainId = 1162;
constexpr float kPlatePosition[3] = {100.0f, 20.0f, 100.0f};
constexpr float kFountainPosition[3] = {104.0f, 20.0f, 100.0f};
// The plate: two living entities sink it.
constexpr int32_t kPlateEntitiesNeeded = 2;
constexpr int32_t kPlateDownScriptId = 1;
// The global its "On Down" script sets true.
constexpr const char* kPlateDownGlobal = "SamplePlateDown";

}  // namespace sample
