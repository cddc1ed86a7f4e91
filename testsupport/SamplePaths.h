// The sample map's path markers (tools/SamplePaths.cpp writes them), as the
// program's tests name them: a patrol loop of four waypoint markers with a
// fork, a rally point, a smooth path of three markers, a terrain-export
// marker and a media marker that names the brazier's clang sound.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kPathPackFile = "SamplePaths.rpk";
constexpr const char* kPathPackPath = "Resources\\SamplePaths.rpk";
constexpr int32_t kPathPackNumber = 35;

// The patrol loop: 4501 -> 4502 -> 4503 -> 4504 -> 4501. The fork 4502 has
// two next way-points (#0 4503, #1 4504) and index 1 open, so a walker
// skips 4503 until a script opens #0.
constexpr int32_t kPatrolCount = 4;
constexpr int32_t kFirstPatrolId = 4501;
constexpr int32_t kPatrolForkId = 4502;
constexpr int32_t kPatrolForkOpenIndex = 1;
constexpr int32_t kPatrolForkOpenId = 4504;
constexpr float kPatrolPositions[kPatrolCount][2] = {{20.0f, 20.0f}, {26.0f, 20.0f}, {26.0f, 26.0f}, {20.0f, 26.0f}};
constexpr float kPatrolDelay = 1.5f;  // "Next WP Delay" of the first marker
// The rally point.
constexpr int32_t kRallyPointId = 4505;
constexpr float kRallyPointPosition[2] = {23.0f, 23.0f};
// The smooth path: 4506 -> 4507 -> 4508, along a gentle bend.
constexpr int32_t kSmoothCount = 3;
constexpr int32_t kFirstSmoothId = 4506;
constexpr float kSmoothPositions[kSmoothCount][2] = {{30.0f, 20.0f}, {34.0f, 22.0f}, {38.0f, 20.0f}};
// The terrain-export marker: a box of 6 x 4 x 6 m, local extraction.
constexpr int32_t kTerrainExportId = 4509;
constexpr float kTerrainExportPosition[2] = {34.0f, 28.0f};
constexpr float kTerrainExportSizes[3] = {6.0f, 4.0f, 6.0f};
// The media marker, whose "Sound" names the sound-event list the brazier's
// SFX spawner plays on each hit.
constexpr int32_t kMediaMarkerId = 4510;
constexpr float kMediaMarkerPosition[2] = {22.0f, 30.0f};

}  // namespace sample
