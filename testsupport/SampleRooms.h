// The sample map's changing room and mount gate (tools/SampleRooms.cpp
// writes them), as the program's tests name them: both on the crates'
// model beside the work objects, away from the start camera (so that the
// program's reference pictures stay as they are).
#pragma once
#include <cstdint>

#include "testsupport/SampleTerrain.h"

namespace sample {

constexpr const char* kRoomsPackFile = "SampleRooms.rpk";
constexpr const char* kRoomsPackPath = "Resources\\SampleRooms.rpk";
constexpr int32_t kRoomsPackNumber = 40;
constexpr int32_t kChangingRoomId = 5251;
constexpr float kChangingRoomPosition[3] = {124.0f, kStageHeight, 4.0f};
constexpr int32_t kMountGateId = 5252;
constexpr float kMountGatePosition[3] = {128.0f, kStageHeight, 4.0f};

}  // namespace sample
