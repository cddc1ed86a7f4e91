// The placed objects of the pack tool's sample map (tools/SampleObjects.cpp
// writes them), as the program's tests name them.
#pragma once
#include <cstdint>

#include "testsupport/SampleTerrain.h"

namespace sample {

// The objects' pack, its number and name, as the map lists it.
constexpr const char* kObjectPackFile = "SampleObjects.rpk";
constexpr const char* kObjectPackPath = "Resources\\SampleObjects.rpk";
constexpr int32_t kObjectPackNumber = 12;

// The breakable brazier: a custom object with a life tracker component, an
// FX spawner on its death and an SFX spawner on each hit, placed in view of
// the play state's first camera beside the characters.
constexpr int32_t kBrazierId = 1121;
constexpr float kBrazierLife = 30.0f;
constexpr float kBrazierPosition[3] = {8.0f, kStageHeight, 0.4f};

}  // namespace sample
