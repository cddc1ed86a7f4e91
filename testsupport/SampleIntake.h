// The objects of the pack tool's sample map that take minions in
// (tools/SampleIntake.cpp writes them), as the program's tests name them: a
// minion converter and a sacrificial altar on the crates' model beside the
// work objects, away from the start camera.
#pragma once
#include <cstdint>

#include "testsupport/SampleTerrain.h"

namespace sample {

constexpr const char* kIntakePackFile = "SampleIntake.rpk";
constexpr const char* kIntakePackPath = "Resources\\SampleIntake.rpk";
constexpr int32_t kIntakePackNumber = 39;
constexpr int32_t kConverterId = 5201;
constexpr float kConverterPosition[3] = {124.0f, kStageHeight, 4.0f};
constexpr int32_t kAltarId = 5202;
constexpr float kAltarPosition[3] = {128.0f, kStageHeight, 4.0f};

}  // namespace sample
