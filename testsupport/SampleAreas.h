// The sample map's areas (tools/SampleAreas.cpp writes them), as the
// program's tests name them: an area marker round the start, whose sphere
// of 6 m holds the player's character and the characters placed about it,
// and whose filter accepts every character; a non-rendering marker in the
// map's quiet south-west, off until a level script switches it on; a
// transition marker at the east edge; an ambient start and end marker; a
// barrier, a two-zone, an ooze and a visibility trigger.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kAreaPackFile = "SampleAreas.rpk";
constexpr const char* kAreaPackPath = "Resources\\SampleAreas.rpk";
constexpr int32_t kAreaPackNumber = 166;

// The start area's global "OnEnter" script counts the entries in this map
// global.
constexpr const char* kAreaEnterCounter = "SampleAreaEnters";
constexpr int32_t kStartAreaId = 6100;
constexpr float kStartAreaPosition[2] = {7.0f, 3.0f};
constexpr float kStartAreaRadius = 6.0f;
constexpr int32_t kHiddenAreaId = 6101;
constexpr float kHiddenAreaPosition[2] = {10.0f, 110.0f};
constexpr float kHiddenAreaRadius = 4.0f;

// The transition marker at the map's east edge: its border sphere brings
// up the cut-scene borders as the player's character nears the exit to the
// campaign's first map.
constexpr int32_t kTransitionId = 6102;
constexpr float kTransitionPosition[2] = {124.0f, 64.0f};
constexpr float kTransitionRadius = 3.0f;
constexpr float kTransitionBorderRadius = 12.0f;
constexpr int32_t kTransitionMapIndex = 0;

// The ambient start marker at the player's character's start and the end
// marker beyond it along +x; the start plays the generated stream below.
constexpr int32_t kAmbientStartId = 6103;
constexpr float kAmbientStartPosition[2] = {7.0f, 2.5f};
constexpr float kAmbientStartRadius = 4.0f;
constexpr const char* kAmbientStreamText = "SampleWind.wav";
constexpr const char* kAmbientStreamFile = "Resources\\Songs\\Ambient\\SampleWind.wav";
constexpr float kAmbientFadeIn = 1.5f;  // seconds
constexpr int32_t kAmbientEndId = 6104;
constexpr float kAmbientEndPosition[2] = {40.0f, 2.5f};
constexpr float kAmbientEndRadius = 4.0f;

// A barrier, a two-zone trigger (its plane faces +z) and an ooze trigger out
// of the characters' ways east of the start, and a visibility trigger in the
// quiet north-east corner: in a match none of them fires unless a player's
// character goes there (each event is a record of the out-of-sync check).
constexpr int32_t kBarrierId = 6210;
constexpr float kBarrierPosition[2] = {60.0f, 20.0f};
constexpr float kBarrierRadius = 2.0f;
constexpr float kBarrierWarningRadius = 20.0f;
constexpr int32_t kTwoZoneId = 6211;
constexpr float kTwoZonePosition[2] = {60.0f, 35.0f};
constexpr int32_t kOozeId = 6212;
constexpr float kOozePosition[2] = {60.0f, 50.0f};
constexpr float kOozeRadius = 3.0f;
constexpr int32_t kVisibilityId = 6213;
constexpr float kVisibilityPosition[2] = {120.0f, 120.0f};

}  // namespace sample
