#include "kz/Terrain/KZTerrain.h"

#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Storage/EStorageStream.h"

TKZTerrainData::~TKZTerrainData() { Free(); }

void TKZTerrainData::Free() {
  ThreadHeapFree(cells_);
  ThreadHeapFree(nodeBits_);
  cells_ = nullptr;
  nodeBits_ = nullptr;
  width_ = 0;
  depth_ = 0;
}

bool TKZTerrainData::Resize(int32_t width, int32_t depth) {
  Free();
  if (width < 0 || depth < 0 || width > kMaxSize || depth > kMaxSize) return false;
  const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(depth);
  if (cells > 0) {
    cells_ = static_cast<uint32_t*>(ThreadHeapAlloc(cells * 4));
    nodeBits_ = static_cast<uint8_t*>(ThreadHeapAlloc(cells / 2 + 1));
    if (!cells_ || !nodeBits_) {
      Free();
      return false;
    }
    std::memset(cells_, 0, cells * 4);
    std::memset(nodeBits_, 0, cells / 2 + 1);
  }
  width_ = width;
  depth_ = depth;
  return true;
}

int32_t TKZTerrainData::Create(const TKZTerrainCreateRecord& record) {
  const bool keep = record.width == 0 && record.depth == 0;
  return Resize(keep ? width_ : record.width, keep ? depth_ : record.depth) ? 0 : -1;
}

uint32_t TKZTerrainData::GetCellSurface(int32_t z, int32_t x) const {
  if (!cells_ || width_ <= 0 || depth_ <= 0) return 0;
  x = x < 0 ? 0 : (x >= width_ ? width_ - 1 : x);
  // A row above the terrain reads the first row rather than memory before it.
  z = z < 0 ? 0 : (z >= depth_ ? depth_ - 1 : z);
  return (cells_[static_cast<size_t>(z) * static_cast<size_t>(width_) + static_cast<size_t>(x)] >> 16) & 0xFFu;
}

float TKZTerrainData::GetHeight(float x, float z) const {
  if (!cells_ || width_ <= 0 || depth_ <= 0) return 0.0f;
  const float w = static_cast<float>(width_), d = static_cast<float>(depth_);
  x = x >= 0.0f ? (x <= w ? x : w) : 0.0f;
  z = z >= 0.0f ? (z <= d ? z : d) : 0.0f;
  return SampleHeight(x, z);
}

float TKZTerrainData::SampleHeight(float x, float z) const {
  if (!cells_ || width_ <= 0 || depth_ <= 0) return 0.0f;
  int32_t i = static_cast<int32_t>(x), j = static_cast<int32_t>(z);
  const float fx = x - static_cast<float>(i), fz = z - static_cast<float>(j);
  if (i > width_ - 1) i = width_ - 1;
  if (j > depth_ - 1) j = depth_ - 1;
  const auto sample = [&](int32_t ci, int32_t cj) {
    return static_cast<float>(cells_[static_cast<size_t>(cj) * static_cast<size_t>(width_) + static_cast<size_t>(ci)] &
                              0xFFFu);
  };
  const bool lastColumn = i + 1 >= width_, lastRow = j + 1 >= depth_;
  const float h00 = sample(i, j);
  const float h10 = lastColumn ? h00 : sample(i + 1, j);
  const float h01 = lastRow ? h00 : sample(i, j + 1);
  const float h11 = lastColumn ? (lastRow ? h00 : h01) : (lastRow ? h10 : sample(i + 1, j + 1));
  return ((h00 * (1.0f - fx) + h10 * fx) * (1.0f - fz) + (h01 * (1.0f - fx) + h11 * fx) * fz) * (128.0f / 4095.0f);
}

void TKZTerrainData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  int32_t width = width_;
  int32_t depth = depth_;
  stream->SerializeInt(width, 30);
  stream->SerializeInt(depth, 31);
  if (stream->HasMode(kStorageModeRead) && (width != width_ || depth != depth_) && !Resize(width, depth)) Free();
  const int32_t cells = width_ * depth_;
  if (cells > 0) stream->SerializeBytes(cells_, cells * 4, 33, "i");
  stream->SerializeString(indoorSetName, 34);
  stream->SerializeString(outdoorSetName, 35);
  stream->SerializeFloatDefault(waterLevel, 15.0f, 36);
  if (cells > 0) stream->SerializeBytes(nodeBits_, cells / 2, 37, "c");
  stream->SerializeByteDefault(flagsValid, 0, 38);
}

void TKZTerrainSurfaceTable::SetEntry(int32_t n, const TKZTerrainSurface& surface) {
  if (n < 0 || n > 255) return;
  if (n >= GetCount()) {
    entries_.resize(static_cast<size_t>(n) + 1);
    present_.resize(static_cast<size_t>(n) + 1, 0);
  }
  entries_[static_cast<size_t>(n)] = surface;
  present_[static_cast<size_t>(n)] = 1;
}
