// A node manager on a square terrain of `metres`, its samples at height 0
// and walkable, its terrain links computed.
#pragma once
#include <cstdint>

#include "kz/Grid/KZNodeManager.h"
#include "kz/Terrain/KZTerrain.h"

namespace groundtest {

struct TerrainGround {
  explicit TerrainGround(int32_t metres, float water = 0.0f) {
    TKZTerrainCreateRecord size;
    size.width = size.depth = metres;
    data.Create(size);
    data.waterLevel = water;
    for (int32_t z = 0; z < metres; ++z)
      for (int32_t x = 0; x < metres; ++x) data.SetSample(x, z, 0.0f, true);
    terrain.Bind(&data);
    nodes.SetTerrain(&terrain);
    nodes.SetNodeSize(2 * metres, 2 * metres);
    nodes.Init(metres / 4, metres / 4);
    nodes.UpdateAllTerrainLinks();
  }
  // Sets the samples of a square of metres (ends included), rebuilds the
  // regions and the terrain links.
  void Raise(int32_t x0, int32_t z0, int32_t x1, int32_t z1, float height, bool walkable = true) {
    for (int32_t z = z0; z <= z1; ++z)
      for (int32_t x = x0; x <= x1; ++x) data.SetSample(x, z, height, walkable);
    terrain.Bind(&data);
    nodes.UpdateAllTerrainLinks();
  }

  TKZTerrainData data;
  TKZTerrain terrain;
  TKZNodeManager nodes;
};

}  // namespace groundtest
