// The artist materials of the pack tool's sample map (tools/SampleArtist.cpp
// writes them), as the program's tests name them: two placed custom objects
// whose models draw in artist custom materials.
#pragma once
#include <cstdint>

namespace sample {

// Their pack, its number and name, as the map lists it.
constexpr const char* kArtistPackFile = "SampleArtist.rpk";
constexpr const char* kArtistPackPath = "Resources\\SampleArtist.rpk";
constexpr int32_t kArtistPackNumber = 17;

// A prop (a crate-sized block) with specular highlights, relief and the
// level-of-detail fade (start 10 m, range 10 m), and a banner (a tall thin
// panel) with wind pulses, dithering and skinned variants; the materials'
// shader names "ArtistProp" and "ArtistBanner". Both are saved without
// variants, so the program generates and compiles them the first time it
// makes the materials.
constexpr int32_t kArtistPropId = 1461;
constexpr int32_t kArtistBannerId = 1462;
constexpr float kArtistPropPosition[2] = {7.0f, -3.4f};  // x, z; on the ground
constexpr float kArtistBannerPosition[2] = {9.0f, -3.2f};
constexpr float kArtistPropFadeStart = 10.0f;
constexpr float kArtistPropFadeRange = 10.0f;

}  // namespace sample
