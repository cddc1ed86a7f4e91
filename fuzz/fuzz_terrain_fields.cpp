// Terrain data from hostile bytes through the node manager: a header of the
// terrain's width and depth in metres (one byte each, 0..255), the node
// grid's size in fields (one byte each), the water level and the two water
// depths (a byte each, in quarter metres), then samples (two bytes each,
// little-endian, as stored: low 12 bits the height, bit 13 the walkable
// flag) row by row until the bytes run out, then rays of 13 bytes each
// (origin and direction as signed bytes, a length byte). Init,
// UpdateAllTerrainLinks and the ray cast must stay inside the terrain and
// the move system whatever the sizes, and a hit lies within the ray's length.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/KZTerrainField.h"
#include "kz/Terrain/KZTerrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7 || size > 1 << 16) return 0;
  TKZTerrainData terrain;
  TKZTerrainCreateRecord record;
  record.width = data[0];
  record.depth = data[1];
  if (terrain.Create(record) < 0) return 0;
  terrain.waterLevel = data[4] * 0.25f;
  terrain.deepWaterDepth = data[5] * 0.25f;
  terrain.shallowWaterDepth = data[6] * 0.25f;
  size_t at = 7;
  uint32_t* cells = terrain.GetCells();
  const size_t count = static_cast<size_t>(terrain.GetWidth()) * static_cast<size_t>(terrain.GetDepth());
  for (size_t i = 0; i < count && at + 2 <= size; ++i, at += 2) cells[i] = data[at] | data[at + 1] << 8;
  TKZTerrain ground;
  ground.Bind(&terrain);
  TKZNodeManager nodes;
  nodes.SetTerrain(&ground);
  nodes.SetNodeSize(8 * data[2], 8 * data[3]);
  nodes.GetMoveSystem()->BeginLoading();
  nodes.Init(data[2], data[3]);
  nodes.UpdateAllTerrainLinks();
  nodes.GetMoveSystem()->EndLoading();
  for (; at + 13 <= size; at += 13) {
    const auto s = [&](size_t k) { return static_cast<float>(static_cast<int8_t>(data[at + k])); };
    const float length = data[at + 12];
    TEVector3 d = {s(6) + s(7) / 128.0f, s(8) + s(9) / 128.0f, s(10) + s(11) / 128.0f};
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (n > 0.0f) d = {d.x / n, d.y / n, d.z / n};
    TKZNodeRayQuery query;
    InitNodeRayQuery(&query, {s(0) + s(1) / 128.0f + 64.0f, s(2) + s(3) / 128.0f, s(4) + s(5) / 128.0f + 64.0f}, d,
                     length, nullptr);
    TKZNodeRayHit hit;
    if (nodes.RayCastNodes(query, &hit) && !(hit.distance >= 0.0f && hit.distance <= length)) std::abort();
    nodes.SphereHitsTerrain(query.origin, length * 0.05f);
    TKZNode nearest;
    TKZNodeSphereQuery sphere;
    sphere.point = query.origin;
    sphere.radius = length * 0.05f;
    if (nodes.SearchNearestNode(sphere, &nearest) == 0 && !nodes.IsValidNode(nearest) && nearest.layer != 127)
      std::abort();
  }
  return 0;
}
