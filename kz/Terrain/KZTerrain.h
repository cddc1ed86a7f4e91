// Terrain as far as the map and the world hold it: the map owns its terrain
// data (cells and node bits with their saved form, water level and the names
// of its environment sets), the world's terrain is bound to the data of its
// map and guards it for readers on other threads. Heights, regions and
// drawing follow with the terrain subsystem.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"

// What Create is given.
struct TKZTerrainCreateRecord {
  int32_t width = 0;  // cells (metres); 0 and 0 keep the present size
  int32_t depth = 0;
  float height = 0.0f;
  uint8_t type = 0;
};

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
  // 2 bytes), 38 flags-valid byte. A size outside 0..kMaxSize (or one whose
  // blocks cannot be allocated) reads as an empty terrain; a block absent or
  // of another length leaves the present bytes.
  void SerializeFields(TEStorageStream* stream) override;

  // Sizes the terrain (width and depth 0 keep the present size) and clears
  // its cells. 0, or -1 for a size outside 0..kMaxSize or when memory runs
  // out (the terrain is then empty).
  virtual int32_t Create(const TKZTerrainCreateRecord& record);

  int32_t GetWidth() const { return width_; }
  int32_t GetDepth() const { return depth_; }
  const uint32_t* GetCells() const { return cells_; }
  uint32_t* GetCells() { return cells_; }
  // The surface byte (the third byte of the stored cell) of the cell in row z,
  // column x, both clamped into the terrain; 0 for an empty terrain.
  uint32_t GetCellSurface(int32_t z, int32_t x) const;
  // The terrain height (metres) at (x, z) in metres: x clamped to [0,
  // width] and z to [0, depth] (what is not a number counts as 0), then
  // SampleHeight. 0 for an empty terrain.
  float GetHeight(float x, float z) const;
  // The bilinear height between the four cells' 12-bit samples (x 128 /
  // 4095) at non-negative (x, z); the last row and column repeat.
  float SampleHeight(float x, float z) const;

  TEString indoorSetName = "IndoorSet";
  TEString outdoorSetName = "OutdoorSet";
  float waterLevel = 15.0f;
  // Ground lying more than these depths below the water level is deep or
  // shallow water; set by the game world from its environment, not stored.
  float deepWaterDepth = 0.0f;
  float shallowWaterDepth = 0.0f;
  uint8_t flagsValid = 1;

 private:
  bool Resize(int32_t width, int32_t depth);
  void Free();

  uint32_t* cells_ = nullptr;
  uint8_t* nodeBits_ = nullptr;
  int32_t width_ = 0;
  int32_t depth_ = 0;
};

// One kind of terrain surface: the physics material index of the cells whose
// surface byte names it.
struct TKZTerrainSurface {
  int32_t physicsMaterialIndex = 0;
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

class TKZTerrain : public TEObject {
  TE_CLASS_INFO(TKZTerrain, TEObject, 0x400004F)

 public:
  TKZTerrain() = default;
  ~TKZTerrain() override = default;

  void SetWorld(TEObject* world) { world_ = world; }
  // Binds the terrain to a map's data (not counted: the map owns it); null
  // unbinds.
  void Bind(TKZTerrainData* data) { data_ = data; }
  TKZTerrainData* GetData() const { return data_; }
  TEShareReadLock& GetLock() { return lock_; }

 private:
  TEObject* world_ = nullptr;  // not counted
  TEShareReadLock lock_;
  TKZTerrainData* data_ = nullptr;
};
