// Terrain as far as the map and the world hold it: the map owns its terrain
// data (height samples 1 m apart with their walkable bit, the blocked-node
// bitmap, the saved form, water level and the names of its environment
// sets), the world's terrain is bound to the data of its map, keeps the
// height regions over it and guards it for readers on other threads. The
// ground model reads heights, the regions' height ranges and their walks
// from here. Drawing follows with the terrain subsystem.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "kz/Grid/KZHeightRegion.h"

struct TKZHeightGrid;

// What Create is given.
struct TKZTerrainCreateRecord {
  int32_t width = 0;  // cells (metres); 0 and 0 keep the present size
  int32_t depth = 0;
  float height = 0.0f;
  uint8_t type = 0;
};

// Cell word: bits 0-11 the height sample (x 128 / 4095 m), bit 12 kept,
// bit 13 the flat flag (soil cover grows there; the grid reads it as
// walkable), bit 14 the hole flag, bit 15 the node flag copied into the
// cell's four node bits by RebuildFlags, byte 2 the terrain type, byte 3
// written as 3 by Fill.
class TKZTerrainData : public TEObject {
  TE_CLASS_INFO(TKZTerrainData, TEObject, 0x400004E)

 public:
  // Largest width or depth a terrain takes (cells).
  static constexpr int32_t kMaxSize = 4096;

  TKZTerrainData() = default;
  TKZTerrainData(const TKZTerrainData&) = delete;
  TKZTerrainData& operator=(const TKZTerrainData&) = delete;
  ~TKZTerrainData() override;

  // 30 width, 31 depth, 33 cells (width x depth x 4 bytes), 34 indoor set
  // name, 35 outdoor set name, 36 water level, 37 node bits (width x depth /
  // 2 bytes), 38 flags-valid byte; a flags-valid byte of 0 read rebuilds the
  // flags, and the cell extras are rebuilt. A size outside 0..kMaxSize (or
  // one whose blocks cannot be allocated) reads as an empty terrain; a block
  // absent or of another length leaves the present bytes.
  void SerializeFields(TEStorageStream* stream) override;

  // Sizes the terrain (width and depth 0 keep the present size), fills it at
  // the record's height truncated to whole metres with its type and rebuilds
  // the cell extras. 0, or -1 for a size outside 0..kMaxSize or when memory
  // runs out (the terrain is then empty).
  virtual int32_t Create(const TKZTerrainCreateRecord& record);
  // Resizes both blocks keeping their leading bytes; false (and an empty
  // terrain) for a size outside 0..kMaxSize or when memory runs out.
  bool SetSize(int32_t width, int32_t depth);
  // Every cell: height trunc(metres x 31.9921875) (0 for metres <= 0), bits
  // 12-15 kept, byte 2 the type, byte 3 = 3, the flat flag set.
  void Fill(int32_t metres, uint8_t type);
  // The flat flag of every cell (UpdateFlatFlag) and the node bits from bit
  // 15; flags-valid becomes 1.
  void RebuildFlags();
  // Sets the flat flag of a cell whose neighbourhood (the cell and its four
  // neighbours, a missing one taken as the cell) lies at sample 422 or above
  // and whose summed triangle normal points up by at least 0.75; clears it
  // otherwise.
  void UpdateFlatFlag(int32_t column, int32_t row);
  // Frees the cells, node bits and extras; the terrain is empty.
  void Clear() { Free(); }

  int32_t GetWidth() const { return width_; }
  int32_t GetDepth() const { return depth_; }
  int32_t GetCellCount() const { return width_ * depth_; }
  // floor(log2(width)) (0 for an empty terrain) and one more for node rows.
  int32_t GetShift() const { return shift_; }
  int32_t GetNodeShift() const { return shift_ + 1; }
  // A width that is a power of two and both sizes multiples of 16: the
  // sizes the patches and the low-detail terrain are cut from.
  bool HasDrawableSize() const;
  const uint32_t* GetCells() const { return cells_; }
  uint32_t* GetCells() { return cells_; }
  const uint8_t* GetNodeBits() const { return nodeBits_; }
  // One zeroed four-byte record per cell, rebuilt with the size; not stored.
  const uint32_t* GetCellExtras() const { return extras_; }
  // The surface byte (the third byte of the stored cell) of the cell in row z,
  // column x, both clamped into the terrain; 0 for an empty terrain.
  uint32_t GetCellSurface(int32_t z, int32_t x) const;
  // The type byte of a cell, column and row clamped into the terrain; 0 for
  // an empty terrain.
  uint8_t GetTerrainType(int32_t column, int32_t row) const {
    return static_cast<uint8_t>(GetCellSurface(row, column));
  }

  // Samples: 1 m apart, sample (x, z) at x, z metres; the height is the low
  // 12 bits of the first 16-bit word times 128 / 4095, bit 13 of that word
  // the walkable flag. Coordinates are clamped into the terrain; an empty
  // terrain reads 0 and not walkable.
  static constexpr float kHeightScale = 0.031257633f;
  static constexpr uint32_t kSampleHeightMask = 0x0FFFu;
  static constexpr uint32_t kSampleWalkable = 0x2000u;
  static constexpr uint32_t kCellFlat = 0x2000u;
  static constexpr uint32_t kCellHole = 0x4000u;
  static constexpr uint32_t kCellNode = 0x8000u;
  float GetSampleHeight(int32_t x, int32_t z) const;
  bool IsSampleWalkable(int32_t x, int32_t z) const;
  // Writes a sample's height bits (the height rounded to the nearest step,
  // clamped into 0..128 m) and its walkable bit; nothing outside the terrain.
  void SetSample(int32_t x, int32_t z, float height, bool walkable);
  // The height at (x, z) metres: the position clamped to [0, width] x
  // [0, depth] (NaN reads 0), then SampleHeight.
  float GetHeight(float x, float z) const;
  // The bilinear height of the samples around (x, z), x and z not negative:
  // the cell is limited to the last one and a neighbour past the last row or
  // column reads the cell's own sample, so the height stays level from
  // width - 1 to width. 0 for an empty terrain.
  float SampleHeight(float x, float z) const;
  // The height of node (x, z) (half metres): the node limited to 2 width - 4
  // and 2 depth - 4 (and to 0 below), then the samples of cell (x / 2, z / 2)
  // at 0.25 for an even node and 0.75 for an odd one, which is the height at
  // the node's centre. 0 for an empty terrain.
  float GetSubCellHeight(int32_t x, int32_t z) const;
  // GetSubCellHeight of the 8 x 8 nodes from node (x0, z0), row by row into
  // out[dx + 8 dz]: the same values, each sample read once where no node
  // needs limiting.
  void GetSubCellHeights8x8(int32_t x0, int32_t z0, float out[64]) const;
  // The 8 x 8 node heights of the 4 x 4-cell block (4 blockColumn, 4
  // blockRow) from its 5 x 5 samples, rows and columns clamped into the
  // terrain, node row by node row.
  void GetBlockNodeHeights(int32_t blockRow, int32_t blockColumn, float out[64]) const;
  // The 10 x 10 node heights of node block (blockX, blockZ) and its one-node
  // ring into the grid, its node flags zeroed.
  void FillNodeHeightPatch(TKZHeightGrid* grid, int32_t blockX, int32_t blockZ) const;

  // The blocked-node bitmap: one bit per half-metre node, bit z x (nodes per
  // row) + x. Nodes off the terrain read as blocked and are not written.
  bool IsNodeBlocked(int32_t x, int32_t z) const;
  void SetNodeBlocked(int32_t x, int32_t z, bool blocked);

  TEString indoorSetName = "IndoorSet";
  TEString outdoorSetName = "OutdoorSet";
  float waterLevel = 15.0f;
  // Two values set at construction and neither stored nor read here.
  float extraValueA = 0.6f;
  float extraValueB = 2.0f;
  // Ground lying more than these depths below the water level is deep or
  // shallow water; set by the game world from its environment, not stored.
  float deepWaterDepth = 0.0f;
  float shallowWaterDepth = 0.0f;
  uint8_t flagsValid = 1;

 private:
  void Free();
  void RebuildExtras();
  uint32_t CellAt(int32_t x, int32_t z) const {
    return cells_[static_cast<size_t>(z) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  }

  uint32_t* cells_ = nullptr;
  uint8_t* nodeBits_ = nullptr;
  uint32_t* extras_ = nullptr;
  int32_t width_ = 0;
  int32_t depth_ = 0;
  int32_t shift_ = 0;
};

// One kind of terrain surface: the physics material index and the footstep
// kind of the cells whose surface byte names it.
struct TKZTerrainSurface {
  int32_t physicsMaterialIndex = 0;
  int32_t footstepType = 0;
};

// The world's table of terrain surface kinds, by surface byte. Places that
// were never set are empty.
class TKZTerrainSurfaceTable {
 public:
  int32_t GetCount() const { return static_cast<int32_t>(entries_.size()); }
  // Entry n; null for n outside the table or an empty entry.
  const TKZTerrainSurface* GetEntry(int32_t n) const {
    return n >= 0 && n < GetCount() && present_[static_cast<size_t>(n)] ? &entries_[static_cast<size_t>(n)] : nullptr;
  }
  // Fills entry n (0-255), growing the table; other numbers are ignored.
  void SetEntry(int32_t n, const TKZTerrainSurface& surface);

 private:
  std::vector<TKZTerrainSurface> entries_;
  std::vector<uint8_t> present_;
};

// The terrain's height regions: one per 32 m square, region (c, r) at index
// c + r x columns; a terrain whose size is not a multiple of 32 m gets the
// partial squares too.
class TKZTerrainHeightManager {
 public:
  // Frees the old regions, builds them over the data and refreshes them over
  // the whole terrain. Null data leaves none.
  void Setup(const TKZTerrainData* data);
  // Refreshes the regions over a rectangle of metres after its samples
  // changed.
  void Refresh(int32_t xFrom, int32_t xTo, int32_t zFrom, int32_t zTo);
  int32_t GetColumns() const { return columns_; }
  int32_t GetRows() const { return rows_; }
  TKZHeightRegion* GetRegion(int32_t column, int32_t row) {
    return column >= 0 && row >= 0 && column < columns_ && row < rows_ ? &regions_[column + row * columns_] : nullptr;
  }

 private:
  const TKZTerrainData* data_ = nullptr;
  std::vector<TKZHeightRegion> regions_;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
};

class TKZTerrain : public TEObject {
  TE_CLASS_INFO(TKZTerrain, TEObject, 0x400004F)

 public:
  TKZTerrain() = default;
  ~TKZTerrain() override = default;

  void SetWorld(TEObject* world) { world_ = world; }
  // Binds the terrain to a map's data (not counted: the map owns it); null
  // unbinds. Builds the height regions over it.
  void Bind(TKZTerrainData* data);
  TKZTerrainData* GetData() const { return data_; }
  TEShareReadLock& GetLock() { return lock_; }
  TKZTerrainHeightManager& GetHeights() { return heights_; }

  // The lowest and highest height over a rectangle of whole metres:
  // 3.3028235e38 and -3.3028235e38 when no region lies under it.
  void GetHeightRange(int32_t xFrom, int32_t xTo, int32_t zFrom, int32_t zTo, float* lowest, float* highest);
  // The terrain fields along a ray (within its maximum length) and near a
  // sphere, by the regions that overlap them.
  void WalkRay(const TKZNodeRayQuery& query, TKZTerrainFieldVisitor visit, void* user);
  void WalkSphere(const TEVector3& centre, float radius, TKZTerrainFieldVisitor visit, void* user);
  // The regions over the frustum's bounding box, each walked with the
  // box-against-frustum test.
  void WalkFrustum(const TREViewFrustum& frustum, TKZTerrainFieldVisitor visit, void* user);
  // The 10 x 10 grid of node-centre heights of terrain field (column, row)
  // and the ring of nodes around it.
  void BuildFieldGrid(int32_t column, int32_t row, TKZHeightGrid* grid) const;

 private:
  TEObject* world_ = nullptr;  // not counted
  TEShareReadLock lock_;
  TKZTerrainData* data_ = nullptr;
  TKZTerrainHeightManager heights_;
};
