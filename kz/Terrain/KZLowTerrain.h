// The low-detail terrain: the whole terrain beyond the patches' range as one
// simplified mesh, cut into blocks of 128 x 128 cells, each one run of
// triangles with its own box. Generated from the heights by an adaptive
// quadtree with crack filling, or taken from the map's prepared block table.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "render/Geometry/REGeometry.h"
#include "render/Resources/REResource.h"

class TKZTerrainData;
class TREDevice;

// One block: its run of triangles in the index list and its box.
struct TKZLowTerrainBlock {
  int32_t firstIndex = 0;
  int32_t triangleCount = 0;
  TEVector3 minimum{0.0f, 1e8f, 0.0f};
  TEVector3 maximum{0.0f, -1e8f, 0.0f};
};

// The block table of a prepared low-detail mesh ("LowTerrainBlocks").
class TKZLowTerrainBlockInfoR : public TREResource {
  TE_CLASS_INFO(TKZLowTerrainBlockInfoR, TREResource, 0x400a027)

 public:
  // The resource's fields, 100 blocks across, 101 blocks down, then per
  // block k 102 + 4k first index, 103 + 4k triangles, 104 + 4k box minimum,
  // 105 + 4k box maximum. A table past 65,536 blocks or sizes below 0 read
  // as none.
  void SerializeFields(TEStorageStream* stream) override;
  // Frees the table.
  HRESULT ReleaseLinks() override;

  int32_t blocksAcross = 0;
  int32_t blocksDown = 0;
  std::vector<TKZLowTerrainBlock> blocks;
};

class TKZLowTerrain {
 public:
  static constexpr int32_t kBlockCells = 128;
  static constexpr int32_t kMaxQuads = 40000;

  // Builds the mesh from the heights: 1024 initial quads of 16 cells over the
  // first 512 x 512 cells (corners clamped into the terrain), split while
  // their error passes the level (1.6 down to 0.8), cracks filled, the
  // triangles regrouped by block; logs the level-3 line. Present after.
  void Generate(const TKZTerrainData& data);
  // Takes a prepared block table over a mesh of the index count; a block
  // whose triangles pass the index list is emptied (logged).
  void LoadBlocks(const TKZLowTerrainBlockInfoR& info, int32_t meshIndexCount, int32_t width, int32_t depth);
  // Frees the table and the mesh, the device's buffers with them.
  void Release();
  // The generated mesh's buffers on the device: the declaration (position
  // at 0, normal at 12), a vertex buffer of 24-byte vertices and a 16-bit
  // index buffer. Nothing without a mesh or once made; the device's failure.
  HRESULT CreateDeviceObjects(TREDevice* device);
  // A prepared mesh's buffers and declaration in place of the generated
  // ones (counted).
  void UseMeshBuffers(TEObject* vertexBuffer, TEObject* indexBuffer, TEObject* declaration, int32_t vertexCount);
  bool HasDeviceObjects() const { return vertexBuffer_.Get() && indexBuffer_.Get(); }
  // Opaque, depth tested and written, counter-clockwise culling; vertex
  // register 49 = (1 / width, 0, 1 / depth, 0); then each block whose box
  // meets the frustum as one call. Nothing without the buffers; the first
  // device failure.
  HRESULT Draw(TREDevice* device, const TREViewFrustum& frustum);

  bool IsPresent() const { return present_ != 0; }
  int32_t GetBlocksAcross() const { return blocksAcross_; }
  int32_t GetBlocksDown() const { return blocksDown_; }
  const std::vector<TKZLowTerrainBlock>& GetBlocks() const { return blocks_; }
  // Position (three floats) and normal (three floats) per vertex.
  const std::vector<float>& GetVertices() const { return vertices_; }
  int32_t GetVertexCount() const { return static_cast<int32_t>(vertices_.size() / 6); }
  const std::vector<uint16_t>& GetIndices() const { return indices_; }
  int32_t GetTriangleCount() const { return static_cast<int32_t>(indices_.size() / 3); }
  // What the last generation did.
  int32_t GetQuadCount() const { return quads_; }
  float GetErrorLevel() const { return errorLevel_; }
  int32_t GetSmallHoles() const { return smallHoles_; }
  int32_t GetLargeHoles() const { return largeHoles_; }

 private:
  uint8_t present_ = 0;
  int32_t width_ = 0;
  int32_t depth_ = 0;
  int32_t blocksAcross_ = 0;
  int32_t blocksDown_ = 0;
  std::vector<TKZLowTerrainBlock> blocks_;
  std::vector<float> vertices_;
  std::vector<uint16_t> indices_;
  int32_t quads_ = 0;
  float errorLevel_ = 0.0f;
  int32_t smallHoles_ = 0;
  int32_t largeHoles_ = 0;
  int32_t bufferVertices_ = 0;
  TERef vertexBuffer_, indexBuffer_, declaration_;
};

void RegisterLowTerrainClasses();
