// The material showcase of the pack tool's sample map (tools/SampleMaterials.cpp
// writes it), as the program's tests name it: three placed custom objects
// whose models draw in the families the characters and crates do not use.
#pragma once
#include <cstdint>

namespace sample {

// The showcase's pack, its number and name, as the map lists it.
constexpr const char* kMaterialPackFile = "SampleMaterials.rpk";
constexpr const char* kMaterialPackPath = "Resources\\SampleMaterials.rpk";
constexpr int32_t kMaterialPackNumber = 19;

// A flagstone dais in "Default Per Pixel Lighting" (a diffuse texture and a
// normal map), a pillar that only casts a shadow ("Shadow") and a floating
// panel in "Interface Custom Blend", in view of the play state's first
// camera in front of the characters.
constexpr int32_t kGroundDaisId = 1441;
constexpr int32_t kShadowBlockerId = 1442;
constexpr int32_t kBlendPanelId = 1443;
constexpr float kGroundDaisPosition[2] = {6.0f, -1.6f};    // x, z; on the ground
constexpr float kShadowBlockerPosition[2] = {10.0f, -1.0f};
constexpr float kBlendPanelPosition[2] = {8.0f, -0.6f};

}  // namespace sample
