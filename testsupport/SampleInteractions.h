// The sample map's timed and enumerating objects (tools/SampleInteractions.cpp
// writes them), as the program's tests name them: a crate whose timer runs
// its "On Timeout" script 5 s after the crate enters the world, the script
// setting a map global, and beside it a shrine whose enumerator collects
// what stands around it when asked.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kInteractionPackFile = "SampleInteractions.rpk";
constexpr const char* kInteractionPackPath = "Resources\\SampleInteractions.rpk";
constexpr int32_t kInteractionPackNumber = 34;

// The crate: a custom object with a timer.
constexpr int32_t kTimedCrateId = 4401;
constexpr const char* kTimedCrateAlias = "SAMPLE_TIMED_CRATE";
constexpr float kTimedCratePosition[2] = {60.0f, 110.0f};  // x, z; on the ground
constexpr float kTimedCrateTimeOut = 5.0f;                  // s
constexpr const char* kTimedCrateComponent = "CLOCK";
constexpr int32_t kTimedCrateScriptId = 1;
// The global its timeout script sets true.
constexpr const char* kTimedCrateGlobal = "SampleCrateTimedOut";

// The shrine: a custom object with an entity enumerator.
constexpr int32_t kShrineId = 4402;
constexpr float kShrinePosition[2] = {56.0f, 110.0f};
constexpr float kShrineRadius = 6.0f;
constexpr const char* kShrineComponent = "SEEKER";

}  // namespace sample
