// The sample's minimap (tools/SampleMinimap.cpp writes it), as the program's
// tests name it: the markers, and the view radii of the system pack's minimap
// settings (the sample map has no minimap of its own, so the player explores
// one automatic minimap whose picture comes from the terrain).
#pragma once
#include <cstdint>

#include "testsupport/SampleTerrain.h"

namespace sample {

constexpr const char* kMinimapPackFile = "SampleMinimap.rpk";
constexpr const char* kMinimapPackPath = "Resources\\SampleMinimap.rpk";
constexpr int32_t kMinimapPackNumber = 42;

// The marker the avatar asks for by second name, and the treasure's: a
// pulsing, sticky marker shown above the fog.
constexpr const char* kAvatarMarkerName = "Avatar";
constexpr const char* kTreasureMarkerName = "Treasure";
// The treasure: a chest (a crate's box) a few steps from the characters.
constexpr int32_t kTreasureId = 5401;
constexpr float kTreasurePosition[2] = {14.0f, 6.0f};

// The minimap textures of "[MINIMAP]TX\<n>": 0 the compass frame, 1 its round
// mask, 2 the fog brush, 22 the camera arrow; 3 the treasure's icon, 4 the
// avatar's arrow icon, 5 the pulse ring.
constexpr int32_t kTreasureIconTexture = 3;
constexpr int32_t kAvatarIconTexture = 4;
constexpr int32_t kPulseTexture = 5;

// "Vorthane View Radius" and "Minion View Radius", metres.
constexpr float kAvatarViewRadius = 24.0f;
constexpr float kMinionViewRadius = 12.0f;

}  // namespace sample
