// The high-detail terrain near the camera in patches of 16 x 16 cells. All
// patches share one position stream (the 1024 corners of their 256 quads)
// and one index list; what differs per patch is a 12-byte second stream
// built from the cells (packed normal, 12-bit height, up to four texture
// layers with weights, the quad-corner position), kept in an entry of the
// terrain scene's pool while the patch is near the camera. A patch keeps its
// bounds, its hole flags and layer counts per 8 x 8-quad sub-block.
//
// Quad q (0..255) lies in sub-block q / 64 (0: x 0-7 z 0-7, 1: x 8-15 z 0-7,
// 2: x 0-7 z 8-15, 3: x 8-15 z 8-15), row by row within it; its vertices
// 4q..4q+3 are the corners (x, z), (x + 1, z), (x + 1, z + 1), (x, z + 1).
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "render/Geometry/REGeometry.h"

class TKZCliffPatchDataResource;
class TKZTerrainData;
class TKZTerrainSet;
class TKZTerrainPatch;
class TRECamera;
class TREDevice;

constexpr int32_t kPatchCells = 16;
constexpr int32_t kPatchVertices = 1024;
constexpr int32_t kPatchIndices = 1536;
constexpr int32_t kPatchVertexSize = 12;
// The layer id of an empty layer slot and of every slot of a hole quad.
constexpr uint8_t kEmptyLayer = 16;

// The shared position stream: (local x, 0, local z) of each corner.
void BuildPatchPositions(float out[kPatchVertices * 3]);
// The shared index list: a, a + 1, a + 3, a + 2, a + 3, a + 1 for a = 4q.
void BuildPatchIndices(uint16_t out[kPatchIndices]);

// One buffer of the scene's pool: a patch's second stream (1024 vertices of
// 12 bytes), its copy on the device (a vertex buffer of the patch stream
// format, while the scene has a device) and the patch that holds it.
struct TKZTerrainPoolEntry {
  std::vector<uint8_t> vertices = std::vector<uint8_t>(kPatchVertices * kPatchVertexSize);
  TERef buffer;
  TKZTerrainPatch* owner = nullptr;
  int32_t builds = 0;  // how often a patch's data was written into it
};

class TKZTerrainPatch : public TEObject {
  TE_CLASS_INFO(TKZTerrainPatch, TEObject, 0x4000087)

 public:
  static constexpr uint16_t kFlagBelowWater = 0x20;

  TKZTerrainPatch() { Reset(); }
  ~TKZTerrainPatch() override;

  // Places the patch at its first cell.
  void SetOrigin(int32_t x, int32_t z) { xOrigin = x, zOrigin = z; }
  // Writes the 1024 vertices into the pool entry, the hole flags and layer
  // counts, then the boxes; age 0. Type bytes name the set's terrain types
  // (a byte at or beyond its count reads as type 0; without a set every
  // cell shows layer 0). Nothing without a pool entry.
  void BuildVertexData(const TKZTerrainData& data, const TKZTerrainSet* set);
  // The extended range (the minimum lowered to the maximum's mirror about
  // the water level), centre, radius and sub-block ranges, then the boxes.
  void ComputeBounds(float waterLevel);
  // Sets kFlagBelowWater when a sample inside the terrain's last row and
  // column lies below the water level.
  void MarkBelowWater(const TKZTerrainData& data, float waterLevel);
  void UpdateBoxes();
  // The current entry loses its owner, the new entry's owner its entry; then
  // patch and entry point at each other.
  void AttachVertexSlot(TKZTerrainPoolEntry* entry);
  // Leaves the pool entry, resets the height range and the extended range,
  // clears active.
  void Reset();
  // Binds a cliff patch's lists: list i to slot i / 2 + 2 (i % 2), each with
  // start index 0 and its triangle count; the cliff patch bound before
  // forgets this patch. Null unbinds.
  void SetCliffBuffers(TKZCliffPatchDataResource* cliff);
  // One cliff list, slot 2 x axis + kind: with `bind` nothing unless the
  // cliff patch has a vertex buffer and that slot's index buffer, which are
  // bound first (stream 0); then a positive triangle count is drawn over
  // the cliff vertices from the slot's start. The device's failure.
  HRESULT DrawCliffs(TREDevice* device, int32_t axis, int32_t kind, bool bind);
  // False when inactive or sub-box k lies outside the frustum.
  bool IsSubBlockVisible(int32_t k, const TREViewFrustum& frustum) const;

  const TKZTerrainData* terrain = nullptr;  // what the data was last built from
  uint8_t active = 0;
  uint16_t queueSlot = 0;
  uint16_t flags = 0;
  int32_t xOrigin = 0;
  int32_t zOrigin = 0;
  float minimum = 3.3028235e38f;
  float maximum = -3.3028235e38f;
  float extendedMinimum = 0.0f;
  float extendedMaximum = 0.0f;
  float subMinimum[4] = {3.3028235e38f, 3.3028235e38f, 3.3028235e38f, 3.3028235e38f};
  float subMaximum[4] = {-3.3028235e38f, -3.3028235e38f, -3.3028235e38f, -3.3028235e38f};
  TEVector3 centre{};
  float radius = 0.0f;
  TREAABBox box;
  TREAABBox subBoxes[4];
  float age = 0.0f;
  uint8_t hasHoles = 0;
  uint8_t subBlockHoles[4] = {};
  TKZTerrainPoolEntry* poolEntry = nullptr;
  int32_t layerCounts[4] = {};
  TKZCliffPatchDataResource* cliffPatch = nullptr;  // not counted
  int32_t cliffStartIndices[4] = {};
  int32_t cliffTriangleCounts[4] = {};
};
