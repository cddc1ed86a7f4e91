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

// The voice timer and its script (Voices.lua): the level's song,
// a spawned, stunned enemy and a dressed minion.
constexpr int32_t kVoiceScriptId = 3003;
constexpr int32_t kVoiceTimerId = 3013;
constexpr const char* kVoiceTimerAlias = "SAMPLE_VOICE_TIMER";
constexpr const char* kVoiceTicks = "SampleVoiceTicks";
// The level's song under the songs folder, as the script names it and as
// the pack tool writes it.
constexpr const char* kLevelSongName = "Sample/Level.wav";
constexpr const char* kLevelSongFile = "Sample\\Level.wav";
constexpr float kLevelSongFadeSeconds = 2.0f;
constexpr int32_t kVoiceSongTick = 3;
constexpr int32_t kVoiceStunTick = 4;
// The spawned enemy: the enemy kind's resource id as the script gives it,
// its alias, and its place 6 m north of the first script target.
constexpr int32_t kSpawnedEnemyResourceId = 33574935;
constexpr const char* kSpawnedEnemyAlias = "SCRIPT_SPAWN";
constexpr float kSpawnedEnemyOffsetZ = 6.0f;

// The gate wing's finish script (WingOpened.lua), a map script run by name.
constexpr int32_t kWingOpenedScriptId = 3004;

}  // namespace samplescripts
