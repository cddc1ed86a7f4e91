/*
 * Turns the terrain's cells into what a 16 x 16-cell patch draws and is culled by: vertex bytes,
 * height ranges, boxes and flags. BuildVertexData samples heights and normals, blends texture
 * layers quad by quad and writes the result into the pool entry the patch holds, so
 * AttachVertexSlot has to come first. It also leaves the terrain pointer and height range that
 * ComputeBounds reads, so bounds are computed after a build. Both end in UpdateBoxes, whose
 * sub-boxes IsSubBlockVisible tests. Pool entries and cliff patches point back at their patch, and
 * the attach, reset and destructor paths keep those links in step.
 */
#include "kz/Terrain/KZTerrainPatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kz/Terrain/KZCliffData.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "render/Device/REDevice.h"
#include "render/Device/REStateRecord.h"

namespace {

// 16 cells have 17 corner samples a side; the last row and column are also the first ones of the
// next patch.
constexpr int32_t kSamples = kPatchCells + 1;

// Local column and row of quad q's first corner.
void QuadCorner(int32_t q, int32_t* x, int32_t* z) {
  // Quad 100, for example: k = 1, x = 8 + (100 & 7) = 12, z = 0 + (36 >> 3) = 4.
  const int32_t k = q >> 6;
  *x = 8 * (k & 1) + (q & 7);
  *z = 8 * (k >> 1) + ((q & 63) >> 3);
}

// Corner c of a quad: (0, 0), (1, 0), (1, 1), (0, 1).
constexpr int32_t kCornerX[4] = {0, 1, 1, 0};
constexpr int32_t kCornerZ[4] = {0, 0, 1, 1};

// What a build keeps of a sample.
struct Sample {
  float y;  // the normal's up component, negative on a hole cell
  uint8_t normalX, normalZ;
  uint8_t heightLow, heightHigh;
};

// Maps -1..1 onto 0..255 by truncation: -1 gives 0, 0 gives 127 and 1 gives 255. The clamp keeps a
// rounding overshoot from wrapping in the cast.
uint8_t NormalByte(float n) {
  return static_cast<uint8_t>(std::clamp((n + 1.0f) * 127.5f, 0.0f, 255.0f));
}

// The texture layer of a cell: its type byte in the set's list, a byte at or
// beyond the list's count read as type 0.
uint8_t CellLayer(const TKZTerrainData& data, const TKZTerrainSet* set, int32_t x, int32_t z) {
  // Layer 0 is the fallback for a missing set as well as for a null entry.
  if (!set) return 0;
  const int32_t type = static_cast<int32_t>(data.GetTerrainType(x, z));
  const TKZTerrainType* entry = set->GetTerrainType(type < set->types.GetCount() ? type : 0);
  return entry ? entry->textureIndex : 0;
}

// The layers of a quad and their weights at its four corners.
struct Blend {
  int32_t distinct = 0;
  uint8_t ids[4] = {};
  uint8_t weights[4][4] = {};  // [corner][slot]
};

// Counts the layers of the 4 x 4 cells around the quad, gives the four commonest a slot each, then
// weighs the slots at each corner over the 3 x 3 cells centred on that corner's cell. Cells off
// the terrain repeat its edge. `distinct` counts layers before the limit of four, so it can reach
// 16.
Blend BlendQuad(const TKZTerrainData& data, const TKZTerrainSet* set, int32_t x, int32_t z, const bool flat[4]) {
  Blend blend;
  // With every corner too steep for soil the quad counts as one layer, with id 0 and zero weights
  // throughout.
  if (!flat[0] && !flat[1] && !flat[2] && !flat[3]) {
    blend.distinct = 1;
    return blend;
  }
  uint8_t cells[4][4];
  uint8_t layers[16];
  int32_t counts[16] = {};
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 4; ++c) {
      const uint8_t layer = CellLayer(data, set, std::clamp(x - 1 + c, 0, data.GetWidth() - 1),
                                      std::clamp(z - 1 + r, 0, data.GetDepth() - 1));
      cells[r][c] = layer;
      int32_t n = 0;
      while (n < blend.distinct && layers[n] != layer) ++n;
      if (n == blend.distinct) layers[blend.distinct++] = layer;
      ++counts[n];
    }
  // Largest count first; a later layer passes an earlier one only on a
  // strictly larger count.
  int32_t order[16];
  for (int32_t n = 0; n < blend.distinct; ++n) order[n] = n;
  // Stability keeps equal counts in the order they were met: counts 4, 8, 4 give the order 1, 0,
  // 2.
  std::stable_sort(order, order + blend.distinct, [&](int32_t a, int32_t b) { return counts[a] > counts[b]; });
  const int32_t slots = std::min(blend.distinct, 4);
  for (int32_t s = 0; s < slots; ++s) blend.ids[s] = layers[order[s]];
  for (int32_t corner = 0; corner < 4; ++corner) {
    // A flat corner gets 28 from each of its nine cells, 252 in all, so a weight byte cannot
    // overflow even when one slot takes everything. A steep corner gets nothing.
    const uint8_t w = flat[corner] ? 255 / 9 : 0;
    for (int32_t r = kCornerZ[corner]; r < kCornerZ[corner] + 3; ++r)
      for (int32_t c = kCornerX[corner]; c < kCornerX[corner] + 3; ++c) {
        int32_t s = 0;
        while (s < slots && blend.ids[s] != cells[r][c]) ++s;
        // A cell whose layer won no slot adds its weight to slot 0, the commonest layer, so a flat
        // corner's total stays 252.
        blend.weights[corner][s < slots ? s : 0] = static_cast<uint8_t>(blend.weights[corner][s < slots ? s : 0] + w);
      }
  }
  // This catches unused slots and also layers found only in cells that reach steep corners. It
  // must follow the weighting, which looks layers up by these ids.
  for (int32_t s = 0; s < 4; ++s)
    if (!blend.weights[0][s] && !blend.weights[1][s] && !blend.weights[2][s] && !blend.weights[3][s])
      blend.ids[s] = kEmptyLayer;
  return blend;
}

}  // namespace

// Each quad has its own four vertices, because layer ids and corner marks in the second stream
// differ from quad to quad. The y of 0 is a placeholder, the height being in that second stream.
void BuildPatchPositions(float out[kPatchVertices * 3]) {
  for (int32_t q = 0; q < 256; ++q) {
    int32_t x, z;
    QuadCorner(q, &x, &z);
    for (int32_t c = 0; c < 4; ++c) {
      float* v = out + 3 * (4 * q + c);
      v[0] = static_cast<float>(x + kCornerX[c]);
      v[1] = 0.0f;
      v[2] = static_cast<float>(z + kCornerZ[c]);
    }
  }
}

// Both triangles share the edge a + 1 to a + 3 and turn the same way. The highest index, 1023,
// fits 16 bits.
void BuildPatchIndices(uint16_t out[kPatchIndices]) {
  for (int32_t q = 0; q < 256; ++q) {
    const auto a = static_cast<uint16_t>(4 * q);
    const uint16_t six[6] = {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3),
                             static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 1)};
    std::memcpy(out + 6 * q, six, sizeof six);
  }
}

// Works in two passes: the 17 x 17 samples first, since neighbouring quads share them, then the
// quads. The hole flags and layer counts are cleared even when the early return skips the rest.
void TKZTerrainPatch::BuildVertexData(const TKZTerrainData& data, const TKZTerrainSet* set) {
  hasHoles = 0;
  std::fill(subBlockHoles, subBlockHoles + 4, 0);
  std::fill(layerCounts, layerCounts + 4, 0);
  if (!poolEntry || data.GetWidth() <= 0 || data.GetDepth() <= 0) return;
  terrain = &data;
  minimum = 3.3028235e38f;
  maximum = -3.3028235e38f;
  const uint32_t* cells = data.GetCells();
  const int32_t w = data.GetWidth();
  const int32_t d = data.GetDepth();
  const auto cellAt = [&](int32_t x, int32_t z) {
    return cells[static_cast<size_t>(std::clamp(z, 0, d - 1)) * static_cast<size_t>(w) +
                 static_cast<size_t>(std::clamp(x, 0, w - 1))];
  };
  const auto metres = [](uint32_t cell) {
    return static_cast<float>(cell & TKZTerrainData::kSampleHeightMask) * TKZTerrainData::kHeightScale;
  };
  Sample samples[kSamples][kSamples];
  for (int32_t j = 0; j < kSamples; ++j)
    for (int32_t i = 0; i < kSamples; ++i) {
      // A patch reaching past the terrain repeats the last column and row, so its far samples stay
      // readable.
      const int32_t x = std::min(xOrigin + i, w - 1);
      const int32_t z = std::min(zOrigin + j, d - 1);
      const uint32_t cell = cellAt(x, z);
      const float h = metres(cell);
      minimum = std::min(minimum, h);
      maximum = std::max(maximum, h);
      // A neighbour missing at the terrain's edge takes the sample's own height, which makes the
      // ground level in that direction.
      const float hl = x > 0 ? metres(cellAt(x - 1, z)) : h;
      const float hr = x + 1 < w ? metres(cellAt(x + 1, z)) : h;
      const float hu = z > 0 ? metres(cellAt(x, z - 1)) : h;
      const float hd = z + 1 < d ? metres(cellAt(x, z + 1)) : h;
      const TEVector3 left{-1.0f, hl, 0.0f}, right{1.0f, hr, 0.0f}, up{0.0f, hu, -1.0f}, down{0.0f, hd, 1.0f};
      const TEVector3 centreSample{0.0f, h, 0.0f};
      TEVector3 sum{0.0f, 0.0f, 0.0f};
      // Adds the unit normal of one triangle, so the four around a sample count equally however
      // steep they are. The corner order makes each normal point up.
      const auto add = [&sum](const TEVector3& a, const TEVector3& b, const TEVector3& c) {
        const TEVector3 u{c.x - a.x, c.y - a.y, c.z - a.z};
        const TEVector3 v{a.x - b.x, a.y - b.y, a.z - b.z};
        const TEVector3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length <= 0.0f) return;
        sum.x += n.x / length, sum.y += n.y / length, sum.z += n.z / length;
      };
      add(down, centreSample, left);
      add(down, right, centreSample);
      add(centreSample, up, left);
      add(right, up, centreSample);
      const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
      if (length > 0.0f) sum = TEVector3{sum.x / length, sum.y / length, sum.z / length};
      Sample& s = samples[j][i];
      // Every triangle's up component is positive, so the sum's is too, and its sign is free to
      // carry the hole flag.
      s.y = (cell & TKZTerrainData::kCellHole) ? -sum.y : sum.y;
      s.normalX = NormalByte(sum.x);
      s.normalZ = NormalByte(sum.z);
      // The 12-bit height is split over two bytes: sample 480 (0x1E0) is stored as 224 and 1.
      s.heightLow = static_cast<uint8_t>(cell & 0xFFu);
      s.heightHigh = static_cast<uint8_t>((cell >> 8) & 0x0Fu);
    }

  uint8_t* out = poolEntry->vertices.data();
  for (int32_t q = 0; q < 256; ++q) {
    int32_t x, z;
    QuadCorner(q, &x, &z);
    const int32_t k = q >> 6;
    bool flat[4];
    // fabs drops the hole mark, so a corner on a hole cell is still judged by its slope alone.
    for (int32_t c = 0; c < 4; ++c) flat[c] = std::fabs(samples[z + kCornerZ[c]][x + kCornerX[c]].y) >= 0.75f;
    // The quad's first corner is the sample of its own cell, so that one sign decides whether the
    // quad is a hole.
    const bool hole = samples[z][x].y < 0.0f;
    Blend blend;
    if (hole) {
      hasHoles = 1;
      subBlockHoles[k] = 1;
      std::fill(blend.ids, blend.ids + 4, kEmptyLayer);
    } else {
      blend = BlendQuad(data, set, xOrigin + x, zOrigin + z, flat);
      // Keeps the largest count of the sub-block. Hole quads add nothing, so a sub-block made only
      // of holes stays at 0.
      layerCounts[k] = std::max(layerCounts[k], blend.distinct);
    }
    for (int32_t c = 0; c < 4; ++c) {
      const Sample& s = samples[z + kCornerZ[c]][x + kCornerX[c]];
      uint8_t* v = out + kPatchVertexSize * (4 * q + c);
      v[0] = hole ? 0 : s.normalZ;
      v[1] = hole ? 0 : s.normalX;
      v[2] = s.heightLow;
      v[3] = s.heightHigh;
      v[4] = blend.weights[c][2];
      v[5] = blend.weights[c][1];
      v[6] = blend.weights[c][0];
      v[7] = blend.weights[c][3];
      v[8] = blend.ids[2];
      // Adding 32 marks a corner on the quad's far z side here and on its far x side in the next
      // byte. Corner 2, (1, 1), has both marks.
      v[9] = static_cast<uint8_t>(blend.ids[1] + (c >= 2 ? 32 : 0));
      v[10] = static_cast<uint8_t>(blend.ids[0] + (c == 1 || c == 2 ? 32 : 0));
      v[11] = blend.ids[3];
    }
  }
  ++poolEntry->builds;
  UpdateBoxes();
  age = 0.0f;
}

void TKZTerrainPatch::ComputeBounds(float waterLevel) {
  extendedMaximum = maximum;
  // With water at 15 m and a range of 10 to 30 m the mirrored top lies at 0 m, so the minimum
  // drops to 0. With a top of 12 m the mirror is at 18 m and a lower minimum stands.
  extendedMinimum = std::min(minimum, 2.0f * waterLevel - maximum);
  centre = TEVector3{static_cast<float>(xOrigin) + 8.5f, (maximum + minimum) * 0.5f,
                     static_cast<float>(zOrigin) + 8.5f};
  // 128 is 8 x 8 + 8 x 8, and the full height range enters, not half of it: a range of 4 m gives
  // sqrt(16 + 128) = 12.
  radius = std::sqrt((maximum - minimum) * (maximum - minimum) + 128.0f);
  if (terrain && terrain->GetWidth() > 0 && terrain->GetDepth() > 0) {
    // Gives the half, 0 or 1, that a cell index falls in. Sample 8 borders cells 7 and 8 and so
    // counts for both halves, while samples 0 and 16 stay in their single half.
    const auto half = [](int32_t k) { return std::min(std::min(std::max(k, 0), 16) / 8, 1); };
    for (int32_t j = 0; j < kSamples; ++j)
      for (int32_t i = 0; i < kSamples; ++i) {
        const float h = terrain->GetSampleHeight(xOrigin + i, zOrigin + j);
        for (const int32_t column : {half(i - 1), half(i)})
          for (const int32_t row : {half(j - 1), half(j)}) {
            const int32_t k = 2 * row + column;
            subMinimum[k] = std::min(subMinimum[k], h);
            subMaximum[k] = std::max(subMaximum[k], h);
          }
      }
  }
  UpdateBoxes();
}

void TKZTerrainPatch::MarkBelowWater(const TKZTerrainData& data, float waterLevel) {
  flags = static_cast<uint16_t>(flags & ~kFlagBelowWater);
  const uint32_t* cells = data.GetCells();
  if (!cells) return;
  // Compares in sample steps of about 1/32 m: 15 m becomes 480, and only samples strictly below
  // that count.
  const auto level = static_cast<int32_t>(waterLevel * 32.0f);
  for (int32_t j = 0; j < kSamples; ++j)
    for (int32_t i = 0; i < kSamples; ++i) {
      const int32_t x = xOrigin + i;
      const int32_t z = zOrigin + j;
      if (x >= data.GetWidth() - 1 || z >= data.GetDepth() - 1) continue;
      const uint32_t cell = cells[static_cast<size_t>(z) * static_cast<size_t>(data.GetWidth()) + static_cast<size_t>(x)];
      if (static_cast<int32_t>(cell & TKZTerrainData::kSampleHeightMask) < level) {
        flags = static_cast<uint16_t>(flags | kFlagBelowWater);
        return;
      }
    }
}

// The whole box uses the extended range with the water mirror, the sub-boxes the plain sample
// ranges. Run it after any change to the origin or these ranges.
void TKZTerrainPatch::UpdateBoxes() {
  const auto x0 = static_cast<float>(xOrigin);
  const auto z0 = static_cast<float>(zOrigin);
  box = TREAABBox(TEVector3{x0, extendedMinimum, z0}, TEVector3{x0 + 16.0f, extendedMaximum, z0 + 16.0f});
  for (int32_t k = 0; k < 4; ++k) {
    const float x = x0 + 8.0f * static_cast<float>(k & 1);
    const float z = z0 + 8.0f * static_cast<float>(k >> 1);
    subBoxes[k] = TREAABBox(TEVector3{x, subMinimum[k], z}, TEVector3{x + 8.0f, subMaximum[k], z + 8.0f});
  }
}

// Clears the back pointers in the pool entry and the cliff patch, which would otherwise point at a
// destroyed patch.
TKZTerrainPatch::~TKZTerrainPatch() {
  AttachVertexSlot(nullptr);
  SetCliffBuffers(nullptr);
}

void TKZTerrainPatch::SetCliffBuffers(TKZCliffPatchDataResource* cliff) {
  // Checked before cliffPatch is overwritten, and only if the link still names this patch: a cliff
  // patch since bound to another keeps its new one.
  if (cliffPatch && cliffPatch->boundPatch == this) cliffPatch->boundPatch = nullptr;
  cliffPatch = cliff;
  for (int32_t i = 0; i < 4; ++i) {
    // Lists 0, 1, 2, 3 go to slots 0, 2, 1, 3. The swap is its own inverse, which is why
    // DrawCliffs finds the list with the same formula.
    const int32_t slot = i / 2 + 2 * (i % 2);
    cliffStartIndices[slot] = 0;
    cliffTriangleCounts[slot] = cliff ? cliff->GetTriangleCount(i) : 0;
  }
}

// Without `bind` the draw relies on the buffers already set on the device, and the index buffer
// differs per slot. Success codes above 0 come back as 0.
HRESULT TKZTerrainPatch::DrawCliffs(TREDevice* device, int32_t axis, int32_t kind, bool bind) {
  const int32_t slot = 2 * axis + kind;
  if (!device || slot < 0 || slot > 3 || !cliffPatch) return 0;
  // Slot s holds list 2 x (s mod 2) + s / 2 of the cliff patch.
  auto* vertices = cliffPatch->vertexBuffer.As<TREVertexBuffer>();
  auto* indices = cliffPatch->indexBuffers[2 * (slot % 2) + slot / 2].As<TREIndexBuffer>();
  HRESULT result = 0;
  if (bind) {
    if (!vertices || !indices) return 0;
    result = device->SetVertexBuffer(0, vertices);
    if (result >= 0) result = device->SetIndexBuffer(indices);
  }
  if (result >= 0 && cliffTriangleCounts[slot] > 0)
    result = device->DrawIndexedPrimitives(kPrimitiveTriangleList, 0, cliffPatch->vertexList.GetCount(),
                                           cliffStartIndices[slot], cliffTriangleCounts[slot]);
  return result < 0 ? result : 0;
}

// Clearing the old owner first also makes attaching the same entry again work, as the last line
// restores it. A patch that loses its entry here writes no vertices until it gets another.
void TKZTerrainPatch::AttachVertexSlot(TKZTerrainPoolEntry* entry) {
  if (poolEntry) poolEntry->owner = nullptr;
  if (entry && entry->owner && entry->owner != this) entry->owner->poolEntry = nullptr;
  poolEntry = entry;
  if (entry) entry->owner = this;
}

void TKZTerrainPatch::Reset() {
  AttachVertexSlot(nullptr);
  // The inverted range lets the first sample set both ends. The origin and the cliff binding are
  // left as they are.
  minimum = 3.3028235e38f;
  maximum = -3.3028235e38f;
  active = 0;
  extendedMinimum = 0.0f;
  extendedMaximum = 0.0f;
}

bool TKZTerrainPatch::IsSubBlockVisible(int32_t k, const TREViewFrustum& frustum) const {
  if (!active || k < 0 || k > 3) return false;
  // The test takes the maximum corner before the minimum.
  return ViewFrustumTestBox(frustum, subBoxes[k].maximum_, subBoxes[k].minimum_);
}
