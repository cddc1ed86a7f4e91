// What the pack tool writes of progression events and quests into the
// sample, as the program's tests read it back.
#pragma once
#include <cstdint>

namespace sampleprogression {

// Group 50 is active at start; the sample map names group 51.
constexpr int32_t kStartGroup = 50;
constexpr int32_t kMapGroup = 51;
constexpr int32_t kGateId = (kStartGroup << 16) | 1;     // boolean
constexpr int32_t kCounterId = (kStartGroup << 16) | 2;  // counter, threshold 3
constexpr int32_t kBothId = (kStartGroup << 16) | 3;     // dependency on both
constexpr int32_t kMapSeenId = (kMapGroup << 16) | 1;    // boolean
constexpr const char* kGate = "SAMPLE_GATE";
constexpr const char* kCounter = "SAMPLE_COUNTER";
constexpr const char* kBoth = "SAMPLE_BOTH";
constexpr const char* kMapSeen = "SAMPLE_MAP_SEEN";
constexpr int32_t kThreshold = 3;
// The counter's "OnTriggered" resource script sets this map global.
constexpr int32_t kTriggeredScriptId = 1350;
constexpr const char* kCounterTriggered = "SampleCounterTriggered";
// The quest the sample map's scripts enable, count and complete.
constexpr const char* kQuest = "SampleQuest";
constexpr const char* kGateTask = "OpenTheGate";
constexpr const char* kCountTask = "CountThree";

}  // namespace sampleprogression
