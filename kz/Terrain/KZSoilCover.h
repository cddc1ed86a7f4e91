// Soil cover: grass, flowers and pebbles scattered near the camera, filled
// block by block (8 x 8 cells) from the terrain types' soil covers. A block's
// plants depend only on its coordinates and the terrain: the manager's own
// generator is seeded from them and restored after.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "kz/Terrain/KZTerrainDevice.h"

class SceneWindField;
class TKZSoilCover;
class TKZSoilCoverList;
class TKZTerrainAccess;
class TREMeshResource;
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
  // A pool entry: free while its column is -1; its plants and their copy
  // on the device (buffers of at least 1000 vertices and 3000 indices).
  struct Block {
    int32_t column = -1, row = -1;
    float height = 0.0f;
    uint8_t inRange = 0, visible = 0;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    TERef vertexBuffer, indexBuffer;
    int32_t vertexCapacity = 0, indexCapacity = 0;
  };
  // What a block of the square around the camera is this frame.
  struct Candidate {
    int32_t column, row;
    float height;
    uint8_t visible;
  };
  static constexpr int32_t kBlockVertices = 1000;
  static constexpr int32_t kBlockIndices = 3000;

  void Initialize(TEObject* boundCore, TEObject* boundScene) { core = boundCore, scene = boundScene; }
  void Bind(TKZTerrain* bound) { terrain = bound; }
  void Unbind() { terrain = nullptr; }
  // The scene's shared reads of the world's terrain (null: the bound
  // terrain's own lock).
  void SetTerrainAccess(TKZTerrainAccess* shared) { access = shared; }
  // The device and the declaration of the block vertex (position, the four
  // fade and shade bytes, the four texture bytes, the height above the
  // ground); the device's failure.
  HRESULT CreateDeviceObjects(TREDevice* device);
  // Every block's buffers (the blocks become free), the declaration, the
  // texture and the device.
  void ReleaseDeviceObjects();
  // Once a frame while enabled and active: the blocks of the square of the
  // view distance around the camera whose centres lie within it become
  // this frame's candidates; each visible one without a block takes a free
  // one and is built at once, and when none was built one candidate out of
  // view is. Nothing without the terrain.
  void Update(TRECamera* camera);
  // With the renderer's soil cover option, enabled, active, a candidate and
  // a device: the blocks in range and in view with plants, with the set's
  // "Soil Cover" texture, alpha tested at 0.55, the "SoilCover" programs
  // and the wind at vertex register 90; a block whose cell of the scene's
  // wind field holds pulses takes "SoilCover_Pulse5" with them at 92-96.
  // The generator is left as it was.
  HRESULT Render(TRERenderer* renderer, float option);
  // The pulses in use of the wind field's cell holding the point (x, y, z,
  // current radius; each in its slot, zero where free); their count, 0
  // without a field or off its grid.
  static int32_t CellPulses(const SceneWindField* field, const TEVector3& point, TEVector4 out[5]);

  // The set whose terrain types' soil covers grow: enabled, the pool of
  // (2 x view distance / 8)^2 blocks, the mesh table rebuilt. Null: as
  // Deactivate.
  void SetTerrainSet(TKZTerrainSet* set);
  // Every block freed, the mesh table emptied, the set and the texture let
  // go; not enabled.
  void Deactivate();
  // The mesh table from the covers of the set's 64 terrain types whose mesh
  // resolves: each distinct mesh once, each cover given its entry.
  void PrepareMeshes();
  // A mesh resource in the block format: its position, its colour's
  // brightness as the shade to scale (white without colours) and its
  // first texture coordinates as bytes.
  static Mesh ConvertMesh(const TREMeshResource& mesh);
  // Adds a prepared mesh; its index in the table.
  int32_t AddMesh(Mesh mesh);
  int32_t GetMeshCount() const { return static_cast<int32_t>(meshes_.size()); }
  int32_t GetPoolSize() const { return static_cast<int32_t>(pool_.size()); }
  const Block& GetBlock(int32_t n) const { return pool_[static_cast<size_t>(n)]; }
  int32_t GetCandidateCount() const { return candidateCount_; }
  // The set's "Soil Cover" texture on the device, once drawn.
  TEObject* GetTexture() const { return texture_.Get(); }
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
  TKZTerrainAccess* access = nullptr;  // not owned
  float viewDistance = 24.0f;
  uint32_t randomState = 0;
  uint8_t active = 1;
  uint8_t enabled = 0;
  // Seconds of frames since the set came, advanced by the scene: what the
  // plants sway by.
  float windTime = 0.0f;
  // Blocks built and blocks drawn since construction.
  int32_t builds = 0;
  int32_t blockDraws = 0;

 private:
  TKZTerrainType* TypeOf(const TKZTerrainData& data, int32_t x, int32_t z) const;
  void Place(Block& block, const TKZSoilCover& cover, const Mesh& mesh, int32_t x, int32_t z,
             const TKZTerrainData& data);
  void EnsurePool(int32_t count);
  // The block built for the candidate and its plants copied to the device.
  void BuildCandidate(Block& block, const Candidate& candidate, const TKZTerrainData& data);
  HRESULT Upload(Block& block);
  void FreeBlock(Block& block);

  TKZTerrainSet* set_ = nullptr;  // not counted
  std::vector<Mesh> meshes_;
  std::vector<Block> pool_;
  int32_t candidateCount_ = 0;
  TERef declaration_;
  TERef texture_;
};
