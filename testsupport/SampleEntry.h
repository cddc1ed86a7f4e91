// The sample map's default entry point (tools/SampleEntry.cpp writes it), as
// the program's tests name it: a marker where the first player's avatar
// stands, facing as it faces, which the player "PLAYER1" links as its
// default entry point.
#pragma once
#include <cstdint>

namespace sample {

constexpr int32_t kEntryPointId = 1851;
constexpr const char* kEntryPointAlias = "SAMPLE_ENTRY";

}  // namespace sample
