// Soil cover: grass, flowers and pebbles scattered near the camera, filled
// block by block (8 x 8 cells) from the terrain types' soil covers. A block's
// plants depend only on its coordinates and the terrain: the manager's own
// generator is seeded from them and restored after.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "kz/Terrain/KZTerrainDevice.h"

class TKZSoilCover;
class TKZSoilCoverList;
class TKZTerrain;
class TKZTerrainData;
class TKZTerrainSet;
class TKZTerrainType;
class TRECamera;
class TRERenderer;

class TKZSoilCoverManager : public TEObject, public TKZTerrainDeviceObjects {
  TE_CLASS_INFO(TKZSoilCoverManager, TEObject, 0x400007D)

 public:
  static constexpr int32_t kMaxBlockVertices = 65530;
  // A block vertex, 24 bytes: the plant's position (y the ground under its
  // origin), fade start and length in half metres, the source's bytes 15 and
  // 13 (the latter times the plant's colour factor), the texture
  // coordinates and the height above the ground.
  struct Vertex {
    float x, y, z;
    uint8_t fadeStart, shade, colour, fadeLength;
    uint8_t texture[4];
    float height;
  };
  // A mesh in the block format: placement reads the position, bytes 13 and
  // 15 (`shade` and `fadeLength` of the source) and the texture.
  struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
  };
  struct Block {
    int32_t column = -1, row = -1;
    float height = 0.0f;
    uint8_t inRange = 0, visible = 0;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
  };

  void Initialize(TEObject* boundCore, TEObject* boundScene) { core = boundCore, scene = boundScene; }
  void Bind(TKZTerrain* bound) { terrain = bound; }
  void Unbind() { terrain = nullptr; }
  void Update(TRECamera*) {}
  HRESULT Draw(TRERenderer*, float range) {
    lastRange = range;
    ++draws;
    return drawResult;
  }

  // The set whose terrain types' soil covers grow (null: none).
  void SetTerrainSet(TKZTerrainSet* set) { set_ = set; }
  // Adds a prepared mesh; its index in the table.
  int32_t AddMesh(Mesh mesh);
  // Fills the block at (column, row) from the terrain's cells, seeding the
  // generator with column + row x 10000 and restoring it after.
  void BuildBlock(Block& block, int32_t column, int32_t row, const TKZTerrainData& data);
  // The attempts a cell makes: over its nine neighbours inside the terrain
  // whose flat flag is set, the sum of their types' soil cover per square
  // metre x 0.11111111, truncated. `types` receives each neighbour's type
  // (null: none), row by row.
  int32_t CountAttempts(const TKZTerrainData& data, int32_t x, int32_t z, TKZTerrainType* types[9]) const;
  // The first cover whose running weight reaches the sum x a draw; none for
  // an empty list (and no draw).
  TKZSoilCover* PickSoilCover(const TKZSoilCoverList& covers);
  // The next draw of the manager's own 31-bit generator, in [0, 1).
  float NextRandom();

  TEObject* core = nullptr;
  TEObject* scene = nullptr;
  TKZTerrain* terrain = nullptr;
  float viewDistance = 24.0f;
  uint32_t randomState = 0;
  float lastRange = 0.0f;
  int32_t draws = 0;
  HRESULT drawResult = 0;

 private:
  TKZTerrainType* TypeOf(const TKZTerrainData& data, int32_t x, int32_t z) const;
  void Place(Block& block, const TKZSoilCover& cover, const Mesh& mesh, int32_t x, int32_t z,
             const TKZTerrainData& data);

  TKZTerrainSet* set_ = nullptr;  // not counted
  std::vector<Mesh> meshes_;
};
