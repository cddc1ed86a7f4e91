// The sample map's timed and enumerating objects (tools/SampleInteractions.cpp
// writes them), as the program's tests name them: a crate whose timer runs
// its "On Timeout" script 5 s after the crate enters the world, the script
// setting the crate's own user-data value, and beside it a shrine whose enumerator collects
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
// The crate's user-data value, false in its resource, that its timeout
// script sets true.
constexpr const char* kTimedCrateUserData = "TIMED_OUT";

// The shrine: a custom object with an entity enumerator.
constexpr int32_t kShrineId = 4402;
constexpr float kShrinePosition[2] = {56.0f, 110.0f};
constexpr float kShrineRadius = 6.0f;
constexpr const char* kShrineComponent = "SEEKER";

// The well: a custom object with a character interaction that the well
// minion (an idle minion whose only task is the well) walks to, turns to and
// plays through: lead-in, loop and lead-out, each raising its character
// event (48-50) and the success (51) at the end.
constexpr int32_t kWellId = 5051;
constexpr const char* kWellAlias = "SAMPLE_WELL";
constexpr float kWellPosition[2] = {60.0f, 122.0f};
constexpr const char* kWellComponent = "DRAW_WATER";
constexpr int32_t kWellMinionId = 5052;
constexpr float kWellMinionPosition[2] = {60.0f, 120.0f};
constexpr const char* kWellMinionKind = "WELL_MINION";
// Smaller than the well: its scale follows the well's through the
// interaction ("Sync Scale") and comes back after it.
constexpr float kWellMinionScale = 0.8f;
constexpr int32_t kWellCharacterCount = 1;
// The system pack's interaction type and the set the minion's behaviour uses.
constexpr const char* kWellInteractionType = "Draw Water";
constexpr const char* kWellInteractionTypeSet = "Well Users";
constexpr int32_t kWellInteractionBehaviorId = 61;
constexpr int32_t kWellInteractionActionId = 61;
constexpr float kWellLureDistance = 6.0f;   // m
constexpr float kWellTriggerDistance = 0.5f;  // m
constexpr int32_t kWellLoopCycles = 2;
// The global the minion's character-event script counts its events in.
constexpr const char* kWellEventsGlobal = "SampleWellEvents";

}  // namespace sample
