// The surface materials of the pack tool's sample map (tools/SampleSurfaces.cpp
// writes them), as the program's tests name them: four placed custom
// objects whose models draw in the fur, vision, relief and waterfall
// materials, with generated textures.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kSurfacePackFile = "SampleSurfaces.rpk";
constexpr const char* kSurfacePackPath = "Resources\\SampleSurfaces.rpk";
constexpr int32_t kSurfacePackNumber = 27;

// A furred creature (a crouching body in fur shells), a vision pool (a flat
// basin of the vision water), a relief wall (bricks with a normal map, a
// mask and a specular colour) and a waterfall (a tall blended strip whose
// texture scrolls by the wall clock), on the plateau in the map's north-east,
// far from the other sample content and the start camera.
constexpr int32_t kFurCreatureId = 1471;
constexpr int32_t kVisionPoolId = 1472;
constexpr int32_t kReliefWallId = 1473;
constexpr int32_t kWaterfallId = 1474;
// The creature's body under its fur: a vertex-lit box inside the shells.
constexpr int32_t kFurCreatureBodyId = 1475;
constexpr float kFurCreaturePosition[2] = {106.0f, 86.0f};  // x, z; on the ground
constexpr float kVisionPoolPosition[2] = {114.0f, 84.0f};
constexpr float kReliefWallPosition[2] = {112.0f, 98.0f};  // faces along -z
constexpr float kWaterfallPosition[2] = {122.0f, 98.0f};   // faces along -z
// The boxes' extents about their places: the waterfall's strip, for masking.
constexpr float kWaterfallHalfWidth = 0.75f;
constexpr float kWaterfallHeight = 3.0f;

}  // namespace sample
