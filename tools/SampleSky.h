// The sample terrain set's sky: generated meshes and textures of its five
// layers (the far clouds hemisphere, the far and near landscape rings, the
// near clouds and a landmark) and the plane the thunder lightnings flash
// on ("LightningPlane").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Object/EObject.h"

class TKZTerrainSet;

namespace sample {

struct SkyResource {
  std::string name;  // in the pack, and after "[library]" in links
  TERef resource;
};

// The sky's meshes and textures (unit sized around the eye; the sky lowers
// each layer by 0.075 of its size at height factor 0, which the rings'
// heights allow for), the sun's disc and glare, the water's wave and
// ripple textures and the soil cover's texture and meshes; the meshes' indices are kept in `indexStore` until the
// pack is written.
std::vector<SkyResource> NewSky(std::vector<std::vector<uint16_t>>* indexStore);
// The set's sky, sun and water textures and sky meshes linked by name in
// the library.
void LinkSky(TKZTerrainSet* set, const std::string& library);
// The set's soil cover texture and covers: two grasses on the grass and
// meadow types, pebbles on the gravel.
void AddSoilCovers(TKZTerrainSet* set, const std::string& library);

}  // namespace sample
