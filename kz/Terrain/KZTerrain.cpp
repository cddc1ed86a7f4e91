#include "kz/Terrain/KZTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Grid/KZHeightGrid.h"
#include "kz/Grid/KZNodeManager.h"
#include "render/Geometry/REGeometry.h"

namespace {

// The bilinear blend of four samples; the one expression every height read
// uses, so batched and single reads agree to the bit.
inline float Bilinear(float h00, float h10, float h01, float h11, float fx, float fz) {
  return ((1.0f - fx) * h00 + fx * h10) * (1.0f - fz) + ((1.0f - fx) * h01 + fx * h11) * fz;
}

}  // namespace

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

// --- Samples and node bits -----------------------------------------------------

float TKZTerrainData::GetSampleHeight(int32_t x, int32_t z) const {
  if (!cells_ || width_ <= 0 || depth_ <= 0) return 0.0f;
  x = std::clamp(x, 0, width_ - 1);
  z = std::clamp(z, 0, depth_ - 1);
  const uint32_t cell = cells_[static_cast<size_t>(z) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  return static_cast<float>(cell & kSampleHeightMask) * kHeightScale;
}

bool TKZTerrainData::IsSampleWalkable(int32_t x, int32_t z) const {
  if (!cells_ || width_ <= 0 || depth_ <= 0) return false;
  x = std::clamp(x, 0, width_ - 1);
  z = std::clamp(z, 0, depth_ - 1);
  return (cells_[static_cast<size_t>(z) * static_cast<size_t>(width_) + static_cast<size_t>(x)] & kSampleWalkable) != 0;
}

void TKZTerrainData::SetSample(int32_t x, int32_t z, float height, bool walkable) {
  if (!cells_ || x < 0 || z < 0 || x >= width_ || z >= depth_) return;
  uint32_t& cell = cells_[static_cast<size_t>(z) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  const float steps = std::clamp(std::round(height / kHeightScale), 0.0f, static_cast<float>(kSampleHeightMask));
  cell = (cell & ~(kSampleHeightMask | kSampleWalkable)) | static_cast<uint32_t>(steps) |
         (walkable ? kSampleWalkable : 0u);
}

float TKZTerrainData::GetHeight(float x, float z) const {
  if (!cells_ || width_ <= 0 || depth_ <= 0) return 0.0f;
  if (!(x >= 0.0f)) x = 0.0f;  // NaN reads the first sample
  if (!(z >= 0.0f)) z = 0.0f;
  x = std::min(x, static_cast<float>(width_ - 1));
  z = std::min(z, static_cast<float>(depth_ - 1));
  const int32_t i = static_cast<int32_t>(x);
  const int32_t j = static_cast<int32_t>(z);
  const float fx = x - static_cast<float>(i);
  const float fz = z - static_cast<float>(j);
  // Inside the last row and column the four samples are read in place; on
  // them the reads clamp.
  if (i + 1 < width_ && j + 1 < depth_) {
    const uint32_t* at = cells_ + static_cast<size_t>(j) * static_cast<size_t>(width_) + static_cast<size_t>(i);
    const auto height = [](uint32_t cell) { return static_cast<float>(cell & kSampleHeightMask) * kHeightScale; };
    return Bilinear(height(at[0]), height(at[1]), height(at[width_]), height(at[width_ + 1]), fx, fz);
  }
  return Bilinear(GetSampleHeight(i, j), GetSampleHeight(i + 1, j), GetSampleHeight(i, j + 1),
                  GetSampleHeight(i + 1, j + 1), fx, fz);
}

float TKZTerrainData::GetSubCellHeight(int32_t x, int32_t z) const {
  if (width_ <= 0 || depth_ <= 0) return 0.0f;
  // Node x sits at x * 0.5 + 0.25 m: sample x >> 1 and the next one, weights
  // 0.25 / 0.75 exactly, as GetHeight finds them. Up to node 2 * width - 3
  // the position needs no clamping and the samples are read in place.
  if (cells_ && x >= 0 && z >= 0 && x <= 2 * width_ - 3 && z <= 2 * depth_ - 3) {
    const uint32_t* at =
        cells_ + static_cast<size_t>(z >> 1) * static_cast<size_t>(width_) + static_cast<size_t>(x >> 1);
    const auto height = [](uint32_t cell) { return static_cast<float>(cell & kSampleHeightMask) * kHeightScale; };
    return Bilinear(height(at[0]), height(at[1]), height(at[width_]), height(at[width_ + 1]), (x & 1) ? 0.75f : 0.25f,
                    (z & 1) ? 0.75f : 0.25f);
  }
  x = std::clamp(x, 0, 2 * width_ - 1);
  z = std::clamp(z, 0, 2 * depth_ - 1);
  return GetHeight(static_cast<float>(x) * 0.5f + 0.25f, static_cast<float>(z) * 0.5f + 0.25f);
}

void TKZTerrainData::GetSubCellHeights8x8(int32_t x0, int32_t z0, float out[64]) const {
  // Node x sits at x * 0.5 + 0.25 m: sample x >> 1 and the next one, weights
  // 0.25 / 0.75 exactly. Nodes up to 2 * width - 3 need no clamping of the
  // position or of the samples; other blocks take the node-by-node path.
  const bool inside = cells_ && x0 >= 0 && z0 >= 0 && (x0 & 1) == 0 && (z0 & 1) == 0 && x0 + 7 <= 2 * width_ - 3 &&
                      z0 + 7 <= 2 * depth_ - 3;
  if (!inside) {
    for (int32_t dz = 0; dz < 8; ++dz)
      for (int32_t dx = 0; dx < 8; ++dx) out[dx + 8 * dz] = GetSubCellHeight(x0 + dx, z0 + dz);
    return;
  }
  float h[5][5];
  const size_t w = static_cast<size_t>(width_);
  const uint32_t* row = cells_ + static_cast<size_t>(z0 >> 1) * w + static_cast<size_t>(x0 >> 1);
  for (int32_t j = 0; j < 5; ++j, row += w)
    for (int32_t i = 0; i < 5; ++i) h[j][i] = static_cast<float>(row[i] & kSampleHeightMask) * kHeightScale;
  for (int32_t dz = 0; dz < 8; ++dz) {
    const int32_t j = dz >> 1;
    const float fz = (dz & 1) ? 0.75f : 0.25f;
    for (int32_t dx = 0; dx < 8; ++dx) {
      const int32_t i = dx >> 1;
      const float fx = (dx & 1) ? 0.75f : 0.25f;
      out[dx + 8 * dz] = Bilinear(h[j][i], h[j][i + 1], h[j + 1][i], h[j + 1][i + 1], fx, fz);
    }
  }
}

bool TKZTerrainData::IsNodeBlocked(int32_t x, int32_t z) const {
  if (!nodeBits_ || x < 0 || z < 0 || x >= 2 * width_ || z >= 2 * depth_) return true;
  const size_t bit = static_cast<size_t>(z) * static_cast<size_t>(2 * width_) + static_cast<size_t>(x);
  return (nodeBits_[bit >> 3] >> (bit & 7)) & 1u;
}

void TKZTerrainData::SetNodeBlocked(int32_t x, int32_t z, bool blocked) {
  if (!nodeBits_ || x < 0 || z < 0 || x >= 2 * width_ || z >= 2 * depth_) return;
  const size_t bit = static_cast<size_t>(z) * static_cast<size_t>(2 * width_) + static_cast<size_t>(x);
  const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
  nodeBits_[bit >> 3] = static_cast<uint8_t>(blocked ? (nodeBits_[bit >> 3] | mask) : (nodeBits_[bit >> 3] & ~mask));
}

// --- Height regions --------------------------------------------------------------

void TKZTerrainHeightManager::Setup(const TKZTerrainData* data) {
  data_ = data;
  regions_.clear();
  columns_ = rows_ = 0;
  if (!data || data->GetWidth() <= 0 || data->GetDepth() <= 0) return;
  columns_ = (data->GetWidth() + 31) / 32;
  rows_ = (data->GetDepth() + 31) / 32;
  regions_.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
  for (int32_t r = 0; r < rows_; ++r)
    for (int32_t c = 0; c < columns_; ++c) {
      TKZHeightRegion& region = regions_[static_cast<size_t>(c + r * columns_)];
      region.column = c;
      region.row = r;
    }
  Refresh(0, data->GetWidth(), 0, data->GetDepth());
}

void TKZTerrainHeightManager::Refresh(int32_t xFrom, int32_t xTo, int32_t zFrom, int32_t zTo) {
  if (!data_) return;
  const TKZFieldSquare square{xFrom >> 2, (xTo + 3) >> 2, zFrom >> 2, (zTo + 3) >> 2};
  for (TKZHeightRegion& region : regions_) {
    const TKZHeightRegionNode root = HeightRegionRoot(&region);
    if (square.xFrom > root.xTo || square.xTo < root.xFrom || square.zFrom > root.zTo || square.zTo < root.zFrom)
      continue;
    HeightRegionRefreshHeights(root, square, *data_);
  }
}

void TKZTerrain::Bind(TKZTerrainData* data) {
  data_ = data;
  heights_.Setup(data);
}

void TKZTerrain::GetHeightRange(int32_t xFrom, int32_t xTo, int32_t zFrom, int32_t zTo, float* lowest,
                                float* highest) {
  *lowest = 3.3028235e38f;
  *highest = -3.3028235e38f;
  const TKZFieldSquare square{xFrom >> 2, (xTo + 3) >> 2, zFrom >> 2, (zTo + 3) >> 2};
  const int32_t c1 = std::min(heights_.GetColumns(), (xTo + 31) >> 5);
  const int32_t r1 = std::min(heights_.GetRows(), (zTo + 31) >> 5);
  for (int32_t r = std::max(0, zFrom >> 5); r < r1; ++r)
    for (int32_t c = std::max(0, xFrom >> 5); c < c1; ++c)
      HeightRegionGetHeightRange(HeightRegionRoot(heights_.GetRegion(c, r)), square, lowest, highest);
}

namespace {

// Region columns (or rows) from..to (exclusive) over a span of metres.
void RegionSpan(float from, float to, int32_t count, int32_t* first, int32_t* end) {
  // Spans far outside the terrain are cut before converting.
  const auto cut = [](float v) { return v >= -1.0f ? std::min(v, 1.0e6f) : -1.0f; };  // NaN too
  from = cut(from);
  to = cut(to);
  *first = std::max(0, static_cast<int32_t>(from) >> 5);
  *end = std::min(count, (static_cast<int32_t>(to) + 32) >> 5);
}

}  // namespace

void TKZTerrain::WalkRay(const TKZNodeRayQuery& query, TKZTerrainFieldVisitor visit, void* user) {
  if (!(query.maxLength >= 0.0f)) return;
  const float length = std::min(query.maxLength, 1.0e6f);
  const float ex = query.origin.x + query.direction.x * length;
  const float ez = query.origin.z + query.direction.z * length;
  int32_t c0, c1, r0, r1;
  RegionSpan(std::min(query.origin.x, ex), std::max(query.origin.x, ex), heights_.GetColumns(), &c0, &c1);
  RegionSpan(std::min(query.origin.z, ez), std::max(query.origin.z, ez), heights_.GetRows(), &r0, &r1);
  for (int32_t r = r0; r < r1; ++r)
    for (int32_t c = c0; c < c1; ++c) HeightRegionVisitRay(HeightRegionRoot(heights_.GetRegion(c, r)), query, visit, user);
}

void TKZTerrain::WalkSphere(const TEVector3& centre, float radius, TKZTerrainFieldVisitor visit, void* user) {
  if (!(radius >= 0.0f)) return;
  int32_t c0, c1, r0, r1;
  RegionSpan(centre.x - radius, centre.x + radius, heights_.GetColumns(), &c0, &c1);
  RegionSpan(centre.z - radius, centre.z + radius, heights_.GetRows(), &r0, &r1);
  for (int32_t r = r0; r < r1; ++r)
    for (int32_t c = c0; c < c1; ++c) HeightRegionVisitSphere(heights_.GetRegion(c, r), centre, radius, visit, user);
}

void TKZTerrain::WalkFrustum(const TREViewFrustum& frustum, TKZTerrainFieldVisitor visit, void* user) {
  TEVector3 hi, lo;
  ViewFrustumGetBounds(frustum, &hi, &lo);
  int32_t c0, c1, r0, r1;
  RegionSpan(lo.x, hi.x, heights_.GetColumns(), &c0, &c1);
  RegionSpan(lo.z, hi.z, heights_.GetRows(), &r0, &r1);
  for (int32_t r = r0; r < r1; ++r)
    for (int32_t c = c0; c < c1; ++c) HeightRegionVisitFrustum(heights_.GetRegion(c, r), frustum, visit, user);
}

void TKZTerrain::BuildFieldGrid(int32_t column, int32_t row, TKZHeightGrid* grid) const {
  grid->column = column;
  grid->row = row;
  for (int32_t i = 0; i < 10; ++i)
    for (int32_t j = 0; j < 10; ++j) {
      grid->heights[i * 10 + j] = data_ ? data_->GetSubCellHeight(8 * column - 1 + j, 8 * row - 1 + i) : 0.0f;
      grid->blocked[i * 10 + j] = 0;
    }
}
