// The water scene's current shading values, published by its draw each
// frame so that placed water (the pool material) can match the level's
// water; and the water's current reflection textures. Program-wide and
// unlocked, main (rendering) thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"

class TRETexture;

struct TREWaterSceneSettings {
  uint32_t waterColour = 0x00667266;     // packed R + 256 G + 65536 B (0.4, 0.45, 0.4)
  uint32_t specularColour = 0x00ffffff;  // packed as the water colour
  float waveStrength = 1.0f;
  float waveDistortion = 1.0f;
  float specularPower = 64.0f;
  float waveAScale = 1.0f, waveBScale = 1.0f;
  float waveRatio = 0.5f;
  float waveShading = 0.05f;
  float minAlpha = 0.0f, maxAlpha = 1.0f;
  float alphaDelta = 7.5f;
  TEVector4 waves = {0.0f, 0.0f, 0.0f, 0.0f};  // the four current wave offsets
  // The water's reflection textures (not owned; cleared by the water when
  // it lets them go): the pool draw takes the first, else the second.
  TRETexture* reflections[2] = {nullptr, nullptr};
};

TREWaterSceneSettings& PublishedWaterSettings();
