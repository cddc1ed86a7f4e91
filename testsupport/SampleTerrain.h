// The terrain of the pack tool's sample map (tools/SampleTerrain.cpp writes
// it), as the program's tests and later sample content name it.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sample {

// The map's size in cells (metres) and the level of the stage where the
// placed characters and cameras stand: dry, flat, walkable ground above the
// water level of 15 m.
constexpr int32_t kMapSize = 128;
constexpr float kStageHeight = 20.0f;
// The stage: x and z from 0 up to these (metres).
constexpr float kStageWidth = 48.0f;
constexpr float kStageDepth = 40.0f;

// The terrain's pack: the terrain set "TerrainSet" with eight terrain types
// and generated textures (the ground's tile atlas with its normal and
// specular maps, two cliff materials, the low-detail ground and cliff), and
// the cliff data "CliffData" of the steep patches.
constexpr const char* kTerrainPackFile = "SampleTerrain.rpk";
constexpr const char* kTerrainPackPath = "Resources\\SampleTerrain.rpk";
constexpr int32_t kTerrainPackNumber = 11;
constexpr int32_t kTerrainTypeCount = 8;

// The relief in metres at (x, z): the stage's level, a hill east of it, a
// cliff slope up to a high plateau in the north-east and a basin below the
// water level in the north-west. The same function everywhere the sample
// needs a height.
inline float ReliefHeight(float x, float z) {
  // 1 at the centre falling smoothly to 0 at the radius.
  const auto bump = [](float dx, float dz, float radius) {
    const float r = std::sqrt(dx * dx + dz * dz);
    return r < radius ? 0.5f * (1.0f + std::cos(3.14159265f * r / radius)) : 0.0f;
  };
  const auto rise = [](float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
  };
  float h = kStageHeight;
  h += 22.0f * bump(x - 92.0f, z - 32.0f, 26.0f);
  h += 24.0f * rise((z - 72.0f) / 6.0f) * rise((x - 60.0f) / 6.0f);
  h -= 13.0f * bump(x - 32.0f, z - 96.0f, 22.0f);
  return h;
}

}  // namespace sample
