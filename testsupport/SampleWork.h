// The work objects of the pack tool's sample map (tools/SampleWork.cpp
// writes them), as the program's tests name them: a pushable and a wheel
// axle on the crates' model beside the props, away from the start camera
// (so that the program's reference pictures stay as they are), which lay
// their pusher and turner points as they enter the world.
#pragma once
#include <cstdint>

#include "testsupport/SampleTerrain.h"

namespace sample {

constexpr const char* kWorkPackFile = "SampleWork.rpk";
constexpr const char* kWorkPackPath = "Resources\\SampleWork.rpk";
constexpr int32_t kWorkPackNumber = 33;
constexpr int32_t kPushableId = 4301;
constexpr float kPushablePosition[3] = {116.0f, kStageHeight, 4.0f};
constexpr int32_t kWheelAxleId = 4302;
constexpr float kWheelAxlePosition[3] = {120.0f, kStageHeight, 4.0f};

}  // namespace sample
