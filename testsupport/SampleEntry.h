// The sample map's default entry point (tools/SampleEntry.cpp writes it), as
// the program's tests name it: a marker where the first player's avatar
// stands, facing along its lane (+x), which the player "PLAYER1" links as
// its default entry point.
#pragma once
#include <cstdint>

namespace sample {

constexpr int32_t kEntryPointId = 1851;
constexpr const char* kEntryPointAlias = "SAMPLE_ENTRY";
// The node it stands on (the placed avatar's, at 7.0, 2.5 metres).
constexpr int32_t kEntryPointNodeX = 14;
constexpr int32_t kEntryPointNodeZ = 5;
// Radians about the vertical (0 faces +z): +x.
constexpr float kEntryPointFacing = 1.5707964f;

}  // namespace sample
