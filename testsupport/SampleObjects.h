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
// Its FX spawner lighting the effects pack's fire, run when triggered.
constexpr const char* kBrazierFireComponent = "FIRE";
// What its death throws (an effect of the effects pack's effect resource)
// and which of the pack's sound-event lists each hit plays.
constexpr int32_t kBrazierBurstIndex = 2;        // the dust burst
constexpr int32_t kBrazierClangEventsIndex = 3;  // "HIT"
// Both effects start on top of it (their links' offset): its 1 m box would
// hide them at its foot.
constexpr float kBrazierEffectHeight = 1.0f;

}  // namespace sample
