// The sample terrain set's sky: generated meshes and textures of its five
// layers (the far clouds hemisphere, the far and near landscape rings, the
// near clouds and a landmark), the plane the thunder lightnings flash on
// ("LightningPlane") and the lightnings' animation strips.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Object/EObject.h"
#include "tools/SampleContent.h"

class TKZTerrainSet;

namespace sample {

struct SkyResource {
  std::string name;  // in the pack, and after "[library]" in links
  TERef resource;
};

// The sky's meshes and textures (unit sized around the eye; the sky lowers
// each layer by 0.075 of its size at height factor 0, which the rings'
// heights allow for), the sun's disc and glare, the water's wave and
// ripple textures, the soil cover's texture and meshes and the thunder
// lightnings' strips; the meshes' indices are kept in `indexStore` until
// the pack is written.
std::vector<SkyResource> NewSky(std::vector<std::vector<uint16_t>>* indexStore);
// The set's sky, sun and water textures and sky meshes linked by name in
// the library.
void LinkSky(TKZTerrainSet* set, const std::string& library);
// A thunder lightning of the set: its strip of frames (`framesWide` across,
// left to right, then row by row; cells after the last frame empty), how
// long each frame shows and the flash fades (milliseconds), how bright it
// lights the sky and whether only strong thunder flashes it.
struct ThunderLook {
  const char* texture;  // the strip's name in the pack
  int32_t framesWide, totalFrames;
  int32_t frameDuration, fadeDelay, fadeDuration;
  float skyLighting;
  uint8_t strongOnly;
};
constexpr int32_t kThunderLookCount = 3;
extern const ThunderLook kThunderLooks[kThunderLookCount];
// Pixels on a side of one frame.
constexpr int32_t kThunderFrameSize = 128;
// Frame `frame` of look `look`: the bolt's leader reaching down, the stroke
// at full light, then flickering out.
Picture ThunderFrame(int32_t look, int32_t frame);
// The look's strip of all its frames.
Picture ThunderStrip(int32_t look);
// The set's two thunder ranges and the three lightnings, their strips
// linked by name in the library, each sounding the effects pack's thunder
// list.
void AddThunder(TKZTerrainSet* set, const std::string& library);

// The set's soil cover texture and covers: two grasses on the grass and
// meadow types, pebbles on the gravel.
void AddSoilCovers(TKZTerrainSet* set, const std::string& library);

}  // namespace sample
