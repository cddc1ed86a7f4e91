// The work objects of the pack tool's sample map (tools/SampleWork.cpp
// writes them), as the program's tests name them: a pushable and a wheel
// axle on the crates' model near the avatar, which lay their pusher and
// turner points as they enter the world.
#pragma once
#include <cstdint>

#include "testsupport/SampleTerrain.h"

namespace sample {

constexpr const char* kWorkPackFile = "SampleWork.rpk";
constexpr const char* kWorkPackPath = "Resources\\SampleWork.rpk";
constexpr int32_t kWorkPackNumber = 33;
constexpr int32_t kPushableId = 4301;
constexpr float kPushablePosition[3] = {4.0f, kStageHeight, 3.0f};
constexpr int32_t kWheelAxleId = 4302;
constexpr float kWheelAxlePosition[3] = {12.0f, kStageHeight, 3.0f};

}  // namespace sample
