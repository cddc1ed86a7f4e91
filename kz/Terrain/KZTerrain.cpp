/*
 * Keeps the terrain as a grid of packed 32-bit cells, with the height in the low 12 bits, the type
 * in bits 16 to 23 and flags in others, beside a bitmap of four nodes per cell. Reads between
 * samples go through one bilinear blend and are held at the edges. TKZTerrainHeightManager divides
 * the bound data into regions of 32 x 32 cells, and TKZTerrain hands those near a ray, sphere or
 * frustum to the HeightRegion functions. Edited samples do not reach flat flags or regions by
 * themselves: UpdateFlatFlag and Refresh have to follow, and a new size needs Setup again.
 */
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
  // Blends along x in both rows first, then along z. Reordering the arithmetic could change the
  // last bits of the result.
  return ((1.0f - fx) * h00 + fx * h10) * (1.0f - fz) + ((1.0f - fx) * h01 + fx * h11) * fz;
}

// The 8 x 8 node heights of a 4 x 4-cell block from its 5 x 5 samples (12-bit
// values): node (a, b) at 0.25 or 0.75 between samples a / 2 and a / 2 + 1.
void NodeHeights(const float h[5][5], float out[64]) {
  for (int32_t dz = 0; dz < 8; ++dz) {
    const int32_t j = dz >> 1;
    const float fz = (dz & 1) ? 0.75f : 0.25f;
    for (int32_t dx = 0; dx < 8; ++dx) {
      const int32_t i = dx >> 1;
      const float fx = (dx & 1) ? 0.75f : 0.25f;
      // The scale is applied after the blend, as in the single reads; scaling the samples first
      // could round differently. Node dx = 5 lies at 2.75 samples: i is 2 and fx 0.75.
      out[dx + 8 * dz] = Bilinear(h[j][i], h[j][i + 1], h[j + 1][i], h[j + 1][i + 1], fx, fz) * TKZTerrainData::kHeightScale;
    }
  }
}

}  // namespace

TKZTerrainData::~TKZTerrainData() { Free(); }

// The sizes go to zero together with the pointers, since loops such as Fill's rely on the cell
// count alone to stay off a null array.
void TKZTerrainData::Free() {
  ThreadHeapFree(cells_);
  ThreadHeapFree(nodeBits_);
  ThreadHeapFree(extras_);
  cells_ = nullptr;
  nodeBits_ = nullptr;
  extras_ = nullptr;
  width_ = 0;
  depth_ = 0;
  shift_ = 0;
}

// A size out of range or a failed allocation leaves the terrain empty, not at its old size. A zero
// width or depth is accepted and also leaves it empty, but returns true.
bool TKZTerrainData::SetSize(int32_t width, int32_t depth) {
  if (width < 0 || depth < 0 || width > kMaxSize || depth > kMaxSize) {
    Free();
    return false;
  }
  const size_t oldCells = static_cast<size_t>(width_) * static_cast<size_t>(depth_);
  const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(depth);
  uint32_t* newCells = nullptr;
  uint8_t* newBits = nullptr;
  if (cells > 0) {
    newCells = static_cast<uint32_t*>(ThreadHeapAlloc(cells * 4));
    // Four node bits per cell make half a byte, and the extra byte holds the odd half: 5 cells
    // need 20 bits, and 5 / 2 + 1 gives 3 bytes.
    newBits = static_cast<uint8_t*>(ThreadHeapAlloc(cells / 2 + 1));
    if (!newCells || !newBits) {
      ThreadHeapFree(newCells);
      ThreadHeapFree(newBits);
      Free();
      return false;
    }
    // The leading bytes of the old blocks stay, the rest is zero.
    std::memset(newCells, 0, cells * 4);
    std::memset(newBits, 0, cells / 2 + 1);
    // The copy is linear, not row by row, so a new width moves cells: going from width 4 to 8, the
    // cell at column 0 of row 1 (index 4) lands at column 4 of row 0. Only a change of depth keeps
    // the layout.
    if (cells_) std::memcpy(newCells, cells_, std::min(cells, oldCells) * 4);
    if (nodeBits_) std::memcpy(newBits, nodeBits_, std::min(cells, oldCells) / 2);
  }
  // Free comes after the copies because it releases the old blocks, and before the assignments
  // because it clears the fields they set.
  Free();
  cells_ = newCells;
  nodeBits_ = newBits;
  width_ = width;
  depth_ = depth;
  // floor(log2(width)) by a bounded loop: widths that are not powers of two
  // get the shift of the power below.
  for (shift_ = 0; shift_ < 31 && (int64_t{2} << shift_) <= width; ++shift_) {
  }
  RebuildExtras();
  return true;
}

// One zeroed 32-bit word per cell; whatever was there is lost. A failed allocation is not reported
// and leaves extras_ null, so readers have to check it.
void TKZTerrainData::RebuildExtras() {
  ThreadHeapFree(extras_);
  extras_ = nullptr;
  const size_t cells = static_cast<size_t>(width_) * static_cast<size_t>(depth_);
  if (cells == 0) return;
  extras_ = static_cast<uint32_t*>(ThreadHeapAlloc(cells * 4));
  if (extras_) std::memset(extras_, 0, cells * 4);
}

// The width must be a power of two and at least 16, the depth only a multiple of 16: 64 x 48
// passes, 48 x 64 does not.
bool TKZTerrainData::HasDrawableSize() const {
  return width_ > 0 && depth_ > 0 && (width_ & (width_ - 1)) == 0 && width_ % 16 == 0 && depth_ % 16 == 0;
}

int32_t TKZTerrainData::Create(const TKZTerrainCreateRecord& record) {
  // Only both sizes at zero mean "keep the current size"; a single zero goes to SetSize as it is
  // and empties the terrain.
  const bool keep = record.width == 0 && record.depth == 0;
  if (!SetSize(keep ? width_ : record.width, keep ? depth_ : record.depth)) return -1;
  // Whole metres; heights past the terrain's range (and NaN) end at its ends.
  const float metres = record.height > 0.0f ? std::min(record.height, 4096.0f) : 0.0f;
  Fill(static_cast<int32_t>(metres), record.type);
  RebuildExtras();
  return 0;
}

// Bits 12 to 15 of each cell survive, and the rest is rewritten. A height of 10 metres gives 319
// steps (319.92 truncated), and 128 metres or more give 4095. Node bits are not touched.
void TKZTerrainData::Fill(int32_t metres, uint8_t type) {
  const size_t cells = static_cast<size_t>(width_) * static_cast<size_t>(depth_);
  uint32_t height = 0;
  if (metres > 0)
    height = static_cast<uint32_t>(std::min(4095.0f, std::trunc(static_cast<float>(metres) * 31.9921875f)));
  for (size_t n = 0; n < cells; ++n)
    cells_[n] = (cells_[n] & 0xF000u) | height | static_cast<uint32_t>(type) << 16 | 0x03000000u | kCellFlat;
}

// Sets or clears the cell's flat bit from its own sample and the four beside it. Since a flag
// depends on its neighbours, changing one sample calls for this on that cell and on the four
// around it.
void TKZTerrainData::UpdateFlatFlag(int32_t column, int32_t row) {
  if (!cells_ || column < 0 || row < 0 || column >= width_ || row >= depth_) return;
  uint32_t& cell = cells_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(column)];
  const auto sample = [this](int32_t x, int32_t z) { return static_cast<int32_t>(CellAt(x, z) & kSampleHeightMask); };
  const int32_t h = static_cast<int32_t>(cell & kSampleHeightMask);
  // A neighbour past the edge counts as level with the cell, so a border cell is judged by the
  // neighbours it has.
  const int32_t hl = column > 0 ? sample(column - 1, row) : h;
  const int32_t hr = column + 1 < width_ ? sample(column + 1, row) : h;
  const int32_t hu = row > 0 ? sample(column, row - 1) : h;
  const int32_t hd = row + 1 < depth_ ? sample(column, row + 1) : h;
  bool flat = false;
  // One of the five samples below 422 steps is enough to make the cell not flat, however level the
  // ground.
  if (std::min({h, hl, hr, hu, hd}) >= 422) {
    const TEVector3 left{-1.0f, static_cast<float>(hl) / 32.0f, 0.0f};
    const TEVector3 right{1.0f, static_cast<float>(hr) / 32.0f, 0.0f};
    const TEVector3 down{0.0f, static_cast<float>(hd) / 32.0f, 1.0f};
    const TEVector3 up{0.0f, static_cast<float>(hu) / 32.0f, -1.0f};
    const TEVector3 centre{0.0f, static_cast<float>(h) / 32.0f, 0.0f};
    TEVector3 sum{0.0f, 0.0f, 0.0f};
    // The unit normal of a triangle: (third - first) x (first - second).
    const auto add = [&sum](const TEVector3& p0, const TEVector3& p1, const TEVector3& p2) {
      const TEVector3 a{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
      const TEVector3 b{p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
      const TEVector3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
      const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      if (length <= 0.0f) return;
      sum.x += n.x / length;
      sum.y += n.y / length;
      sum.z += n.z / length;
    };
    // The corner order makes all four normals point up; swapping two corners would turn that
    // normal down and spoil the sum.
    add(down, centre, left);
    add(down, right, centre);
    add(centre, up, left);
    add(right, up, centre);
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    // The averaged normal may lean about 41 degrees. An even slope of 24 steps per cell is 0.75,
    // whose normal has y = 0.8, so it is flat; 32 steps per cell give 0.707, which is not.
    flat = length > 0.0f && sum.y / length >= 0.75f;
  }
  cell = flat ? (cell | kCellFlat) : (cell & ~kCellFlat);
}

void TKZTerrainData::RebuildFlags() {
  if (width_ > 0 && depth_ > 0 && cells_) {
    for (int32_t z = 0; z < depth_; ++z)
      for (int32_t x = 0; x < width_; ++x) {
        UpdateFlatFlag(x, z);
        // All four nodes of a cell take its one kCellNode bit, so bits set singly through
        // SetNodeBlocked are overwritten here.
        const bool node = (CellAt(x, z) & kCellNode) != 0;
        for (int32_t b = 0; b < 2; ++b)
          for (int32_t a = 0; a < 2; ++a) SetNodeBlocked(2 * x + a, 2 * z + b, node);
      }
  }
  flagsValid = 1;
}

// The row comes first here, unlike in CellAt and the sample reads. Positions outside take the
// nearest cell, and an empty terrain gives 0.
uint32_t TKZTerrainData::GetCellSurface(int32_t z, int32_t x) const {
  if (!cells_ || width_ <= 0 || depth_ <= 0) return 0;
  x = x < 0 ? 0 : (x >= width_ ? width_ - 1 : x);
  // A row above the terrain reads the first row rather than memory before it.
  z = z < 0 ? 0 : (z >= depth_ ? depth_ - 1 : z);
  return (CellAt(x, z) >> 16) & 0xFFu;
}

void TKZTerrainData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The stream fills copies, so that a size just read can still be compared with the current one
  // and handed to SetSize.
  int32_t width = width_;
  int32_t depth = depth_;
  stream->SerializeInt(width, 30);
  stream->SerializeInt(depth, 31);
  const bool reading = stream->HasMode(kStorageModeRead);
  // The arrays must have the stored size before the bytes are read into them. If SetSize fails,
  // the terrain is empty, cells becomes 0 and both array reads are skipped.
  if (reading && (width != width_ || depth != depth_)) SetSize(width, depth);
  const int32_t cells = width_ * depth_;
  if (cells > 0) stream->SerializeBytes(cells_, cells * 4, 33, "i");
  stream->SerializeString(indoorSetName, 34);
  stream->SerializeString(outdoorSetName, 35);
  stream->SerializeFloatDefault(waterLevel, 15.0f, 36);
  if (cells > 0) stream->SerializeBytes(nodeBits_, cells / 2, 37, "c");
  stream->SerializeByteDefault(flagsValid, 0, 38);
  if (reading) {
    // Data stored without valid flags gets flat flags and node bits derived from its cells,
    // replacing the node bits just read. The extras are not stored, so they start at zero after
    // each load.
    if (flagsValid == 0) RebuildFlags();
    RebuildExtras();
  }
}

// Numbers outside 0 to 255 are ignored. Setting entry 5 of an empty table makes six entries, of
// which 0 to 4 are defaults marked not present.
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

// Positions outside answer for the nearest edge sample, whereas IsNodeBlocked treats them as
// blocked.
bool TKZTerrainData::IsSampleWalkable(int32_t x, int32_t z) const {
  if (!cells_ || width_ <= 0 || depth_ <= 0) return false;
  x = std::clamp(x, 0, width_ - 1);
  z = std::clamp(z, 0, depth_ - 1);
  return (cells_[static_cast<size_t>(z) * static_cast<size_t>(width_) + static_cast<size_t>(x)] & kSampleWalkable) != 0;
}

// Outside positions are ignored, not clamped as in the reads, so a stray write cannot alter an
// edge cell. The type and the other flags stay, the flat bit included, even if the new height no
// longer fits it.
void TKZTerrainData::SetSample(int32_t x, int32_t z, float height, bool walkable) {
  if (!cells_ || x < 0 || z < 0 || x >= width_ || z >= depth_) return;
  uint32_t& cell = cells_[static_cast<size_t>(z) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  // Rounds to the nearest step and clamps before the conversion, so a height too large cannot
  // spill into the flag bits.
  const float steps = std::clamp(std::round(height / kHeightScale), 0.0f, static_cast<float>(kSampleHeightMask));
  cell = (cell & ~(kSampleHeightMask | kSampleWalkable)) | static_cast<uint32_t>(steps) |
         (walkable ? kSampleWalkable : 0u);
}

float TKZTerrainData::GetHeight(float x, float z) const {
  if (!cells_ || width_ <= 0 || depth_ <= 0) return 0.0f;
  if (!(x >= 0.0f)) x = 0.0f;  // NaN reads the first sample
  if (!(z >= 0.0f)) z = 0.0f;
  return SampleHeight(std::min(x, static_cast<float>(width_)), std::min(z, static_cast<float>(depth_)));
}

float TKZTerrainData::SampleHeight(float x, float z) const {
  if (!cells_ || width_ <= 0 || depth_ <= 0) return 0.0f;
  // Positions are cut to the terrain's range before converting: callers pass
  // coordinates inside it, and nothing past it may reach the conversion.
  x = std::clamp(x, 0.0f, static_cast<float>(kMaxSize));
  z = std::clamp(z, 0.0f, static_cast<float>(kMaxSize));
  // The fractions are taken before the indices are cut to the last sample. At x equal to the
  // width, i drops back to the last column, and with no right neighbour the fraction has no
  // effect.
  int32_t i = static_cast<int32_t>(x);
  int32_t j = static_cast<int32_t>(z);
  const float fx = x - static_cast<float>(i);
  const float fz = z - static_cast<float>(j);
  i = std::min(i, width_ - 1);
  j = std::min(j, depth_ - 1);
  const bool right = i + 1 < width_;
  const bool below = j + 1 < depth_;
  const uint32_t* at = cells_ + static_cast<size_t>(j) * static_cast<size_t>(width_) + static_cast<size_t>(i);
  const uint32_t h00 = at[0] & kSampleHeightMask;
  // A missing neighbour repeats the sample beside it, so the blend flattens across the edge but
  // still runs along it. No address past the row or the last row is read.
  const uint32_t h10 = right ? at[1] & kSampleHeightMask : h00;
  const uint32_t h01 = below ? at[width_] & kSampleHeightMask : h00;
  const uint32_t h11 = right ? (below ? at[width_ + 1] & kSampleHeightMask : h10) : h01;
  return Bilinear(static_cast<float>(h00), static_cast<float>(h10), static_cast<float>(h01), static_cast<float>(h11),
                  fx, fz) *
         kHeightScale;
}

float TKZTerrainData::GetSubCellHeight(int32_t x, int32_t z) const {
  if (!cells_ || width_ <= 0 || depth_ <= 0) return 0.0f;
  // Nodes past 2 width - 4 take that node's height, which keeps the four
  // samples inside the terrain; nodes before 0 take node 0's.
  x = std::max(0, std::min(x, 2 * width_ - 4));
  z = std::max(0, std::min(z, 2 * depth_ - 4));
  // Two nodes share a cell, at a quarter and three quarters of it: node 5 gives i = 2 and u =
  // 0.75, position 2.75.
  const int32_t i = x >> 1;
  const int32_t j = z >> 1;
  const float u = (x & 1) ? 0.75f : 0.25f;
  const float v = (z & 1) ? 0.75f : 0.25f;
  // A terrain under two samples wide or deep reads its samples clamped.
  const int32_t i1 = std::min(i + 1, width_ - 1);
  const int32_t j1 = std::min(j + 1, depth_ - 1);
  const auto sample = [this](int32_t cx, int32_t cz) { return static_cast<float>(CellAt(cx, cz) & kSampleHeightMask); };
  return Bilinear(sample(i, j), sample(i1, j), sample(i, j1), sample(i1, j1), u, v) * kHeightScale;
}

void TKZTerrainData::GetSubCellHeights8x8(int32_t x0, int32_t z0, float out[64]) const {
  // Blocks at even nodes up to 2 width - 4 read their 5 x 5 samples once;
  // other blocks take the node-by-node path.
  const bool inside = cells_ && x0 >= 0 && z0 >= 0 && (x0 & 1) == 0 && (z0 & 1) == 0 && x0 + 7 <= 2 * width_ - 4 &&
                      z0 + 7 <= 2 * depth_ - 4;
  // With a width of 64 the last start for the fast path is node 116, which reads samples 58 to 62.
  // An odd start would split cells between node pairs, which NodeHeights does not handle.
  if (!inside) {
    for (int32_t dz = 0; dz < 8; ++dz)
      for (int32_t dx = 0; dx < 8; ++dx) out[dx + 8 * dz] = GetSubCellHeight(x0 + dx, z0 + dz);
    return;
  }
  float h[5][5];
  for (int32_t j = 0; j < 5; ++j)
    for (int32_t i = 0; i < 5; ++i)
      h[j][i] = static_cast<float>(CellAt((x0 >> 1) + i, (z0 >> 1) + j) & kSampleHeightMask);
  NodeHeights(h, out);
}

// The block's row comes before its column. Samples are clamped here, not nodes, so the last nodes
// differ from GetSubCellHeight: with a width of 64, node 127 gives sample 63 here, while there it
// takes node 124, at 62.25.
void TKZTerrainData::GetBlockNodeHeights(int32_t blockRow, int32_t blockColumn, float out[64]) const {
  if (!cells_ || width_ <= 0 || depth_ <= 0) {
    std::fill(out, out + 64, 0.0f);
    return;
  }
  float h[5][5];
  for (int32_t j = 0; j < 5; ++j)
    for (int32_t i = 0; i < 5; ++i)
      h[j][i] = static_cast<float>(CellAt(std::clamp(4 * blockColumn + i, 0, width_ - 1),
                                          std::clamp(4 * blockRow + j, 0, depth_ - 1)) &
                                   kSampleHeightMask);
  NodeHeights(h, out);
}

void TKZTerrainData::FillNodeHeightPatch(TKZHeightGrid* grid, int32_t blockX, int32_t blockZ) const {
  grid->column = blockX;
  grid->row = blockZ;
  for (int32_t r = 0; r < 10; ++r)
    for (int32_t c = 0; c < 10; ++c) {
      // The patch is the block's 8 x 8 nodes with a border of one: for block 2, columns 0 to 9 are
      // nodes 15 to 24. Past the terrain the border repeats edge heights.
      const int32_t x = std::min(2 * width_, std::max(0, 8 * blockX + c - 1));
      const int32_t z = std::min(2 * depth_, std::max(0, 8 * blockZ + r - 1));
      grid->heights[r * 10 + c] = GetSubCellHeight(x, z);
      // Blocking is cleared, not taken from the node bits.
      grid->blocked[r * 10 + c] = 0;
    }
}

// Without node bits, or outside the terrain, a node counts as blocked, so a search cannot leave
// the grid.
bool TKZTerrainData::IsNodeBlocked(int32_t x, int32_t z) const {
  if (!nodeBits_ || x < 0 || z < 0 || x >= 2 * width_ || z >= 2 * depth_) return true;
  // Rows are packed without padding: with a width of 16, node (3, 1) is bit 35, which is bit 3 of
  // byte 4.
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
  // The data is referenced, not copied, so it has to outlive this manager or be replaced by
  // another Setup. The region count is fixed here from its size.
  data_ = data;
  regions_.clear();
  columns_ = rows_ = 0;
  if (!data || data->GetWidth() <= 0 || data->GetDepth() <= 0) return;
  // Rounds up, so a width of 40 gets two columns, the second only partly over the terrain.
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
  // The square counts in blocks of 4 cells, widened to whole blocks: cells 5 to 9 become 1 to 3.
  const TKZFieldSquare square{xFrom >> 2, (xTo + 3) >> 2, zFrom >> 2, (zTo + 3) >> 2};
  for (TKZHeightRegion& region : regions_) {
    const TKZHeightRegionNode root = HeightRegionRoot(&region);
    // The strict comparisons let regions that merely touch the square through. A block's node
    // heights also read the first samples of the next block, so an edit at a border concerns both
    // sides.
    if (square.xFrom > root.xTo || square.xTo < root.xFrom || square.zFrom > root.zTo || square.zTo < root.zFrom)
      continue;
    HeightRegionRefreshHeights(root, square, *data_);
  }
}

// A null pointer empties the regions, after which the walks visit nothing. Binding again is also
// how the regions follow a changed size.
void TKZTerrain::Bind(TKZTerrainData* data) {
  data_ = data;
  heights_.Setup(data);
}

void TKZTerrain::GetHeightRange(int32_t xFrom, int32_t xTo, int32_t zFrom, int32_t zTo, float* lowest,
                                float* highest) {
  *lowest = 3.3028235e38f;
  *highest = -3.3028235e38f;
  // When no region is covered, the two results keep their starting values, lowest above highest,
  // which is how a caller can tell.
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
  // After the cut a span wholly below zero ends at -1, and (-1 + 32) >> 5 is 0, so it covers no
  // region. A span from 30 to 50 gives regions 0 and 1.
  from = cut(from);
  to = cut(to);
  *first = std::max(0, static_cast<int32_t>(from) >> 5);
  *end = std::min(count, (static_cast<int32_t>(to) + 32) >> 5);
}

}  // namespace

void TKZTerrain::WalkRay(const TKZNodeRayQuery& query, TKZTerrainFieldVisitor visit, void* user) {
  // Written as a negation so that NaN is turned away along with negative lengths.
  if (!(query.maxLength >= 0.0f)) return;
  const float length = std::min(query.maxLength, 1.0e6f);
  const float ex = query.origin.x + query.direction.x * length;
  const float ez = query.origin.z + query.direction.z * length;
  int32_t c0, c1, r0, r1;
  // The smaller end comes first because the ray may run towards lower x or z. The regions are
  // those of the box around the ray, so some are passed on that it never crosses;
  // HeightRegionVisitRay gets the full query for each.
  RegionSpan(std::min(query.origin.x, ex), std::max(query.origin.x, ex), heights_.GetColumns(), &c0, &c1);
  RegionSpan(std::min(query.origin.z, ez), std::max(query.origin.z, ez), heights_.GetRows(), &r0, &r1);
  for (int32_t r = r0; r < r1; ++r)
    for (int32_t c = c0; c < c1; ++c) HeightRegionVisitRay(HeightRegionRoot(heights_.GetRegion(c, r)), query, visit, user);
}

// The regions are chosen by x and z alone; the height of the centre only matters inside
// HeightRegionVisitSphere.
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
  // The upper corner is passed before the lower one; swapping them would leave the spans reversed.
  ViewFrustumGetBounds(frustum, &hi, &lo);
  int32_t c0, c1, r0, r1;
  RegionSpan(lo.x, hi.x, heights_.GetColumns(), &c0, &c1);
  RegionSpan(lo.z, hi.z, heights_.GetRows(), &r0, &r1);
  for (int32_t r = r0; r < r1; ++r)
    for (int32_t c = c0; c < c1; ++c) HeightRegionVisitFrustum(heights_.GetRegion(c, r), frustum, visit, user);
}

void TKZTerrain::BuildFieldGrid(int32_t column, int32_t row, TKZHeightGrid* grid) const {
  // With data bound, the patch fills the whole grid. Without it, the grid is reset to its defaults
  // and keeps only its place.
  if (data_) return data_->FillNodeHeightPatch(grid, column, row);
  *grid = TKZHeightGrid{};
  grid->column = column;
  grid->row = row;
}
