// The sample map's script-driven movers (tools/SampleMovers.cpp writes
// them), as the program's tests name them: a gate wing that the sample
// "OnTick" turns open once the sample quest's first task is done, a platform
// that the post-load script sends round a circular move path of four points
// without end, and a quest marker standing on the gate that the wing's
// finish script moves on. They stand east of the hill, out of the other
// pictures' views, and draw nothing from the simulation's generator.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kMoverPackFile = "SampleMovers.rpk";
constexpr const char* kMoverPackPath = "Resources\\SampleMovers.rpk";
constexpr int32_t kMoverPackNumber = 177;

// The wing: a board 2 m long, 2 m high and 0.2 m thick hinged at its
// origin, running along +x when shut; open, it stands turned 90 degrees
// about the up axis (running along -z).
constexpr int32_t kGateWingId = 7701;
constexpr const char* kGateWingAlias = "SAMPLE_GATE_WING";
constexpr float kGateWingPosition[2] = {114.0f, 46.0f};  // the hinge; x, z
constexpr float kGateWingLength = 2.0f;
constexpr float kGateWingHeight = 2.0f;
constexpr float kGateWingOpenDegrees = 90.0f;
constexpr float kGateWingDegreesPerSecond = 45.0f;
// The map script the wing runs when it stands open, and the global it sets.
constexpr const char* kGateWingOpenedScript = "Sample wing opened";
constexpr const char* kGateWingOpenGlobal = "SampleWingOpen";

// The platform: a slab 2 m square and 0.3 m thick on the path's points.
constexpr int32_t kPlatformId = 7702;
constexpr const char* kPlatformAlias = "SAMPLE_PLATFORM";
constexpr const char* kPlatformPathAlias = "SAMPLE_PLATFORM_PATH";
constexpr int32_t kPlatformPointCount = 4;
// The circular path's points in their order (x, z, on the ground), a square
// of 4 m sides travelled at 4 m/s: a loop every 4 s.
constexpr float kPlatformPoints[kPlatformPointCount][2] = {
    {118.0f, 42.0f}, {122.0f, 42.0f}, {122.0f, 46.0f}, {118.0f, 46.0f}};
constexpr const char* kPlatformPointAliases[kPlatformPointCount] = {"P1", "P2", "P3", "P4"};
constexpr float kPlatformSpeed = 4.0f;  // m/s

// The quest marker: a marker object (nothing drawn) with a minimap marker
// of its own, on the wing's middle and linked to the quest's first task;
// once the wing is open its script moves it into the platform's square and
// links it to the quest.
constexpr int32_t kQuestMarkerId = 7703;
constexpr const char* kQuestMarkerAlias = "SAMPLE_QUEST_MARKER";
constexpr const char* kQuestMarkerName = "Quest";  // the minimap marker's second name
constexpr float kQuestMarkerPosition[2] = {115.0f, 46.0f};
constexpr float kQuestMarkerMovedPosition[2] = {120.0f, 44.0f};

// The sample "OnTick" counts the enemies the shrine's enumerator holds (the
// characters in its sphere that are neither minions nor the avatar: the two
// archers and their captain) into this global when it opens the wing.
constexpr const char* kEnumeratedEnemiesGlobal = "SampleEnumeratedEnemies";
constexpr int32_t kEnumeratedEnemies = 3;

}  // namespace sample
