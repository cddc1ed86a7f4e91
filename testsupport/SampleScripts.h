// What the pack tool writes of level scripts into the sample map, as the
// program's tests read it back.
#pragma once
#include <cstdint>

namespace samplescripts {

constexpr int32_t kTickScriptId = 3001;
constexpr int32_t kLateScriptId = 3002;
constexpr int32_t kTimerId = 3011;
constexpr int32_t kLateTimerId = 3012;
constexpr const char* kTimerAlias = "SAMPLE_TIMER";
constexpr const char* kLateTimerAlias = "SAMPLE_LATE_TIMER";
// Map globals the scripts set.
constexpr const char* kTicks = "SampleTicks";
constexpr const char* kLateTicks = "SampleLateTicks";
constexpr const char* kActivateRan = "SampleActivateRan";
constexpr const char* kPostLoadRan = "SamplePostLoadRan";
constexpr const char* kResourcePackLoadRan = "SampleResourcePackLoadRan";

}  // namespace samplescripts
