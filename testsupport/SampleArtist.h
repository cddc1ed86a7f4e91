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
// shader names "ArtistProp" and "ArtistBanner". Both are saved with their
// compiled variants (the pack tool generates and compiles them as the
// program would), which the program keeps.
constexpr int32_t kArtistPropId = 1461;
constexpr int32_t kArtistBannerId = 1462;
// On the stage's ground (x, z), out of the start camera's view (it looks
// along +x from near the map's corner); the banner faces along -z.
constexpr float kArtistPropPosition[2] = {22.0f, 30.0f};
constexpr float kArtistBannerPosition[2] = {24.0f, 30.4f};
constexpr float kArtistPropFadeStart = 10.0f;
constexpr float kArtistPropFadeRange = 10.0f;

}  // namespace sample
