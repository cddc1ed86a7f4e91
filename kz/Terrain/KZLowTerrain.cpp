/*
 * Builds, loads and draws a coarse triangle mesh of the terrain, cut into blocks that are culled
 * one by one. Generate makes the mesh from the height cells: it splits quads where they fit badly,
 * welds their corners, closes the cracks between quads of different size and sorts the triangles
 * by block; CreateDeviceObjects then uploads the result. The other way in is LoadBlocks with the
 * ranges of a ready mesh, whose buffers UseMeshBuffers supplies. Both Generate and LoadBlocks
 * begin with Release, which drops the buffers, so buffers must be made or set after them. Draw
 * works the same for either source.
 */
#include "kz/Terrain/KZLowTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Terrain/KZTerrain.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REDevice.h"
#include "render/Device/REStateRecord.h"
#include "render/Device/REVertexFormat.h"

namespace {

// Bounds the block count read from storage, before memory is reserved for it.
constexpr int32_t kMaxBlocks = 65536;

// A rectangle of cells with both ends included, so neighbours share their border cells. The vertex
// indices stay -1 until Generate welds the corners.
struct Quad {
  int32_t x0, x1, z0, z1;
  float h[4];     // (x0, z0), (x1, z0), (x0, z1), (x1, z1)
  int32_t v[4];   // vertex indices in the same order
};

// A mesh vertex in the making; count is the number of triangle normals averaged into normal so
// far.
struct Vertex {
  int32_t x, z;
  float height;
  TEVector3 normal;
  float count;
};

class Heights {
 public:
  // Keeps a reference, so the terrain data must outlive this object.
  explicit Heights(const TKZTerrainData& data) : data_(data) {}
  // A cell's 12-bit height x 0.03125, the cell clamped into the terrain.
  float At(int32_t x, int32_t z) const {
    // Needs a terrain of at least one cell, since the clamp's upper bound would otherwise be -1;
    // Generate returns early for an empty one.
    x = std::clamp(x, 0, data_.GetWidth() - 1);
    z = std::clamp(z, 0, data_.GetDepth() - 1);
    const uint32_t cell = data_.GetCells()[static_cast<size_t>(z) * static_cast<size_t>(data_.GetWidth()) +
                                           static_cast<size_t>(x)];
    return static_cast<float>(cell & TKZTerrainData::kSampleHeightMask) * 0.03125f;
  }
  Quad Make(int32_t x0, int32_t x1, int32_t z0, int32_t z1) const {
    return Quad{x0, x1, z0, z1, {At(x0, z0), At(x1, z0), At(x0, z1), At(x1, z1)}, {-1, -1, -1, -1}};
  }

 private:
  const TKZTerrainData& data_;
};

// The squared error of the quad's two planes against its cells, per column.
float QuadError(const Quad& q, const Heights& heights) {
  // Both sides must be longer than 0 because they divide below; Generate tests for sides under 2
  // before it calls.
  float sum = 0.0f;
  const float du = static_cast<float>(q.x1 - q.x0);
  const float dv = static_cast<float>(q.z1 - q.z0);
  for (int32_t z = q.z0; z <= q.z1; ++z)
    for (int32_t x = q.x0; x <= q.x1; ++x) {
      const float u = static_cast<float>(x - q.x0) / du;
      const float v = static_cast<float>(z - q.z0) / dv;
      // The quad is cut along the diagonal from corner 0 to corner 3, as the triangles are later.
      // With heights 0, 0, 0, 4, the point u = 0.5, v = 0.25 lies on the side of corner 1 and gets
      // 0 + 0.5 x 0 + 0.25 x 4 = 1.
      const float plane = u >= v ? q.h[0] + u * (q.h[1] - q.h[0]) + v * (q.h[3] - q.h[1])
                                 : q.h[0] + v * (q.h[2] - q.h[0]) + u * (q.h[3] - q.h[2]);
      const float d = heights.At(x, z) - plane;
      sum += d * d;
    }
  // Dividing by the columns and not by all cells makes large quads split sooner. A mean squared
  // error of 0.16 gives 2.72 over 17 x 17 cells, above the first limit of 1.6 x 1.6 = 2.56, but
  // 1.44 over 9 x 9.
  return sum / static_cast<float>(q.x1 - q.x0 + 1);
}

TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TEVector3 Minus(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The unit vector, or false for a zero one.
bool Normalised(TEVector3* v) {
  const float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  // Written as a negation so that a NaN length fails too; the vector is then left as it was.
  if (!(length > 0.0f)) return false;
  *v = {v->x / length, v->y / length, v->z / length};
  return true;
}

// Running mean: with two normals already in, the old mean weighs 2/3 and the new one 1/3. The mean
// is generally shorter than 1, so Generate normalises it at the end.
void Average(Vertex* vertex, const TEVector3& n) {
  const float c = vertex->count;
  vertex->normal = {(vertex->normal.x * c + n.x) / (c + 1.0f), (vertex->normal.y * c + n.y) / (c + 1.0f),
                    (vertex->normal.z * c + n.z) / (c + 1.0f)};
  vertex->count = c + 1.0f;
}

}  // namespace

void TKZLowTerrainBlockInfoR::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeInt(blocksAcross, 100);
  stream->SerializeInt(blocksDown, 101);
  if (stream->HasMode(kStorageModeRead)) {
    blocks.clear();
    // The product is taken in 64 bits so that two large counts cannot wrap round below the limit.
    // A refused size leaves an empty grid, and no block fields are read.
    if (blocksAcross < 0 || blocksDown < 0 || static_cast<int64_t>(blocksAcross) * blocksDown > kMaxBlocks) {
      blocksAcross = blocksDown = 0;
      return;
    }
    blocks.resize(static_cast<size_t>(blocksAcross) * static_cast<size_t>(blocksDown));
  }
  for (size_t k = 0; k < blocks.size(); ++k) {
    TKZLowTerrainBlock& block = blocks[k];
    // Each block takes four ids in a row: block 0 has 102 to 105, block 1 has 106 to 109.
    const auto id = static_cast<int32_t>(102 + 4 * k);
    stream->SerializeInt(block.firstIndex, id);
    stream->SerializeInt(block.triangleCount, id + 1);
    stream->SerializeVector3(block.minimum, id + 2);
    stream->SerializeVector3(block.maximum, id + 3);
  }
}

HRESULT TKZLowTerrainBlockInfoR::ReleaseLinks() {
  blocks.clear();
  return TREResource::ReleaseLinks();
}

// The terrain size, error level and quad and hole counts are kept; the callers set what they need
// afterwards.
void TKZLowTerrain::Release() {
  blocks_.clear();
  blocksAcross_ = blocksDown_ = 0;
  vertices_.clear();
  indices_.clear();
  present_ = 0;
  vertexBuffer_.ReleaseRef();
  indexBuffer_.ReleaseRef();
  declaration_.ReleaseRef();
  bufferVertices_ = 0;
}

HRESULT TKZLowTerrain::CreateDeviceObjects(TREDevice* device) {
  // Blocks loaded for a ready mesh leave both arrays empty, so nothing is made for them here.
  if (!device || HasDeviceObjects() || vertices_.empty() || indices_.empty()) return 0;
  TREVertexDeclarationDesc layout;
  // Must match the six floats per vertex that Generate writes: the position at byte 0 and the
  // normal at byte 12, 24 bytes in all, since the array is copied as it stands.
  layout.AddElement(0x2010000, 0, 0);
  layout.AddElement(0x2040000, 12, 0);
  HRESULT result = device->CreateVertexDeclaration(declaration_, layout);
  TREVertexFormat format;
  format.AddElement(0x2010000);
  format.AddElement(0x2040000);
  TREVertexBufferRequest vertices;
  vertices.usage = 2;
  vertices.format = &format;
  vertices.vertexCount = GetVertexCount();
  if (result >= 0) result = device->CreateVertexBuffer(vertexBuffer_, vertices);
  auto* vertexBuffer = vertexBuffer_.As<TREVertexBuffer>();
  TREBufferLock lock;
  // A failed lock is stored in result, which skips the index buffer and leads to the clean-up
  // below.
  if (result >= 0 && vertexBuffer && (result = vertexBuffer->Lock(&lock)) >= 0) {
    std::memcpy(lock.data, vertices_.data(), vertices_.size() * sizeof(float));
    vertexBuffer->Unlock(&lock);
  }
  TREIndexBufferRequest indices;
  indices.usage = 2;
  indices.count = static_cast<int32_t>(indices_.size());
  if (result >= 0) result = device->CreateIndexBuffer(indexBuffer_, indices);
  auto* indexBuffer = indexBuffer_.As<TREIndexBuffer>();
  TREIndexBufferLock indexLock;
  if (result >= 0 && indexBuffer && (result = indexBuffer->Lock(&indexLock)) >= 0) {
    std::memcpy(indexLock.data, indices_.data(), indices_.size() * sizeof(uint16_t));
    indexBuffer->Unlock();
  }
  // All three go together, so a later call starts from nothing and Draw never finds half a mesh.
  if (result < 0) {
    vertexBuffer_.ReleaseRef();
    indexBuffer_.ReleaseRef();
    declaration_.ReleaseRef();
    return result;
  }
  bufferVertices_ = GetVertexCount();
  return 0;
}

// Call after LoadBlocks, which would drop these again. The vertex count is kept because each draw
// call passes it on.
void TKZLowTerrain::UseMeshBuffers(TEObject* vertexBuffer, TEObject* indexBuffer, TEObject* declaration,
                                   int32_t vertexCount) {
  vertexBuffer_ = vertexBuffer;
  indexBuffer_ = indexBuffer;
  declaration_ = declaration;
  bufferVertices_ = vertexCount;
}

HRESULT TKZLowTerrain::Draw(TREDevice* d, const TREViewFrustum& frustum) {
  auto* vertexBuffer = vertexBuffer_.As<TREVertexBuffer>();
  auto* indexBuffer = indexBuffer_.As<TREIndexBuffer>();
  if (!d || !vertexBuffer || !indexBuffer) return 0;
  d->SetBlendMode(kBlendOff);
  d->SetAlphaTestEnable(0);
  d->SetDepthEnable(1);
  d->SetDepthWriteEnable(1);
  d->SetCullMode(kCullCounterClockwise);
  d->FlushVertexShaderConstants();
  d->FlushPixelShaderConstants();
  // Scales cell positions to the range 0 to 1 across the terrain: at a width of 512, x = 256 gives
  // 0.5. An empty side gives 0 and avoids a division by zero.
  const TEVector4 scale{width_ > 0 ? 1.0f / static_cast<float>(width_) : 0.0f, 0.0f,
                        depth_ > 0 ? 1.0f / static_cast<float>(depth_) : 0.0f, 0.0f};
  HRESULT result = d->SetVertexShaderConstants(49, &scale, 1);
  d->SetVertexDeclaration(declaration_.As<TREVertexDeclaration>());
  if (result >= 0) result = d->SetIndexBuffer(indexBuffer);
  if (result >= 0) result = d->SetVertexBuffer(0, vertexBuffer);
  for (const TKZLowTerrainBlock& block : blocks_) {
    if (result < 0) break;
    // The count is tested first: a generated block without triangles still has its upside-down
    // height bounds, which mean nothing to the frustum test. The test takes the maximum before the
    // minimum.
    if (block.triangleCount <= 0 || !ViewFrustumTestBox(frustum, block.maximum, block.minimum)) continue;
    result = d->DrawIndexedPrimitives(kPrimitiveTriangleList, 0, bufferVertices_, block.firstIndex,
                                      block.triangleCount);
  }
  return result < 0 ? result : 0;
}

void TKZLowTerrain::LoadBlocks(const TKZLowTerrainBlockInfoR& info, int32_t meshIndexCount, int32_t width,
                               int32_t depth) {
  Release();
  width_ = width;
  depth_ = depth;
  blocksAcross_ = info.blocksAcross;
  blocksDown_ = info.blocksDown;
  blocks_ = info.blocks;
  for (size_t k = 0; k < blocks_.size(); ++k) {
    TKZLowTerrainBlock& block = blocks_[k];
    // Computed in 64 bits so that a huge triangle count cannot overflow. With 100 mesh indices, a
    // block from index 90 with 4 triangles ends at 102 and is refused.
    const int64_t end = static_cast<int64_t>(block.firstIndex) + 3 * static_cast<int64_t>(block.triangleCount);
    if (block.firstIndex < 0 || block.triangleCount < 0 || end > meshIndexCount) {
      char line[128];
      std::snprintf(line, sizeof line, "LowTerrainBlocks: block %d passes the mesh's indices and is not drawn",
                    static_cast<int32_t>(k));
      DebugWrite(kDebugWarning, line);
      // The block stays in the list with no triangles, so the other blocks keep their places and
      // Draw passes it over.
      block.firstIndex = 0;
      block.triangleCount = 0;
    }
  }
  present_ = 1;
  DebugWrite(kDebugInfo, "Low-detail terrain loaded from mesh.");
}

void TKZLowTerrain::Generate(const TKZTerrainData& data) {
  Release();
  width_ = data.GetWidth();
  depth_ = data.GetDepth();
  quads_ = smallHoles_ = largeHoles_ = 0;
  errorLevel_ = 0.0f;
  if (width_ <= 0 || depth_ <= 0 || !data.GetCells()) return;
  // Rounds up, so a partial block at the far edge counts as a whole one.
  blocksAcross_ = (width_ + kBlockCells - 1) / kBlockCells;
  blocksDown_ = (depth_ + kBlockCells - 1) / kBlockCells;
  const Heights heights(data);

  // The initial grid over the first 512 x 512 cells, its corners clamped
  // into the terrain; quads that the clamping flattens to a line are left out.
  std::vector<Quad> quads;
  quads.reserve(1024);
  for (int32_t x0 = 0; x0 <= 496; x0 += 16)
    for (int32_t z0 = 0; z0 <= 496; z0 += 16) {
      // At 512 cells the last quad runs from 496 to 511. At a width of 100 the quad from 96 ends
      // at 99, and the next starts and ends at 99 and is dropped.
      const int32_t x1 = std::min(x0 + 16, width_ - 1), z1 = std::min(z0 + 16, depth_ - 1);
      const int32_t cx0 = std::min(x0, width_ - 1), cz0 = std::min(z0, depth_ - 1);
      if (cx0 < x1 && cz0 < z1) quads.push_back(heights.Make(cx0, x1, cz0, z1));
    }

  // The allowed error falls in steps of 0.2 from 1.6 to 0.8, and each level goes on splitting the
  // quads of the one before. The loop ends early once there are kMaxQuads quads; that is tested
  // only after a whole level, so the count can pass the limit.
  float level = 1.6f;
  for (;;) {
    bool split = true;
    // New quads are tested in the next pass, so the passes repeat until one splits nothing.
    while (split) {
      split = false;
      std::vector<Quad> next;
      next.reserve(quads.size());
      for (const Quad& q : quads) {
        // A side of 1 has no cell between its ends, and halving it would give a quad of no width.
        if (q.x1 - q.x0 < 2 || q.z1 - q.z0 < 2 || QuadError(q, heights) < level * level) {
          next.push_back(q);
          continue;
        }
        // Both halves include the middle cell: a side from 0 to 15 becomes 0 to 7 and 7 to 15, so
        // no gap opens between them.
        const int32_t xm = q.x0 + (q.x1 - q.x0) / 2, zm = q.z0 + (q.z1 - q.z0) / 2;
        next.push_back(heights.Make(q.x0, xm, q.z0, zm));
        next.push_back(heights.Make(xm, q.x1, q.z0, zm));
        next.push_back(heights.Make(q.x0, xm, zm, q.z1));
        next.push_back(heights.Make(xm, q.x1, zm, q.z1));
        split = true;
      }
      quads.swap(next);
    }
    errorLevel_ = level;
    // The margin of 0.001 absorbs the rounding of the repeated subtraction, so a level of about
    // 0.8 is the last.
    if (static_cast<int32_t>(quads.size()) >= kMaxQuads || !(level - 0.001f > 0.8f)) break;
    level -= 0.2f;
  }
  quads_ = static_cast<int32_t>(quads.size());

  // Corners on the same cell become one vertex. This smooths the normals across quads and lets the
  // crack search below find a vertex by its cell.
  std::vector<Vertex> vertices;
  std::unordered_map<int64_t, int32_t> map;
  // Distinct for each cell as long as z stays below 65536: (1, 2) gives 65538.
  const auto key = [](int32_t x, int32_t z) { return static_cast<int64_t>(x) * 65536 + z; };
  for (Quad& q : quads) {
    const int32_t xs[4] = {q.x0, q.x1, q.x0, q.x1}, zs[4] = {q.z0, q.z0, q.z1, q.z1};
    for (int32_t c = 0; c < 4; ++c) {
      const auto found = map.find(key(xs[c], zs[c]));
      if (found != map.end()) {
        q.v[c] = found->second;
        continue;
      }
      q.v[c] = static_cast<int32_t>(vertices.size());
      map.emplace(key(xs[c], zs[c]), q.v[c]);
      vertices.push_back(Vertex{xs[c], zs[c], q.h[c], {0.0f, 0.0f, 0.0f}, 0.0f});
    }
  }
  std::vector<int32_t> triangles;
  const auto point = [&](int32_t v) {
    const Vertex& p = vertices[static_cast<size_t>(v)];
    return TEVector3{static_cast<float>(p.x), p.height, static_cast<float>(p.z)};
  };
  for (const Quad& q : quads) {
    const TEVector3 c0 = point(q.v[0]), c1 = point(q.v[1]), c2 = point(q.v[2]), c3 = point(q.v[3]);
    // The factors are ordered so that both normals of a flat quad point up; swapping them would
    // turn the normal over.
    TEVector3 na = Cross(Minus(c2, c0), Minus(c3, c0));
    if (Normalised(&na))
      for (const int32_t c : {3, 2, 0}) Average(&vertices[static_cast<size_t>(q.v[c])], na);
    TEVector3 nb = Cross(Minus(c0, c1), Minus(c3, c1));
    if (Normalised(&nb))
      for (const int32_t c : {3, 0, 1}) Average(&vertices[static_cast<size_t>(q.v[c])], nb);
    // Both triangles turn the same way, which matters because Draw culls by winding.
    triangles.insert(triangles.end(), {q.v[3], q.v[2], q.v[0], q.v[3], q.v[0], q.v[1]});
  }

  // Cracks: vertices of smaller neighbours lying inside a quad's edges.
  for (const Quad& q : quads) {
    // The four edges run once round the quad in one direction, so the filling triangles are wound
    // alike on every side.
    const int32_t edges[4][2] = {{0, 1}, {3, 2}, {2, 0}, {1, 3}};
    for (const auto& edge : edges) {
      const int32_t s = q.v[edge[0]], e = q.v[edge[1]];
      // Copies, not references: the push_back further down can move the vertex array.
      const Vertex start = vertices[static_cast<size_t>(s)], end = vertices[static_cast<size_t>(e)];
      // Edges run along x or z, so one of dx and dz is 0 and steps is the edge's length in cells.
      // The walk leaves out both ends.
      const int32_t steps = std::max(std::abs(end.x - start.x), std::abs(end.z - start.z));
      const int32_t dx = (end.x > start.x) - (end.x < start.x), dz = (end.z > start.z) - (end.z < start.z);
      std::vector<int32_t> inner;
      std::vector<float> along;
      for (int32_t t = 1; t < steps; ++t) {
        const auto found = map.find(key(start.x + t * dx, start.z + t * dz));
        if (found == map.end()) continue;
        inner.push_back(found->second);
        along.push_back(static_cast<float>(t) / static_cast<float>(steps));
      }
      const size_t n = inner.size();
      if (n == 0) continue;
      // The neighbour's edge bends at one vertex, so a single triangle between the bend and the
      // straight edge closes the gap.
      if (n == 1) {
        triangles.insert(triangles.end(), {s, inner[0], e});
        ++smallHoles_;
        continue;
      }
      // With several bends, each gets a partner on the straight edge at the same cell, and a strip
      // of 2n triangles joins the two lines: 3 bends give 6. The partners are not entered in the
      // map, so later edges find only quad corners.
      std::vector<int32_t> made(n);
      for (size_t j = 0; j < n; ++j) {
        const Vertex& at = vertices[static_cast<size_t>(inner[j])];
        const float f = along[j];
        TEVector3 normal{start.normal.x + f * (end.normal.x - start.normal.x),
                         start.normal.y + f * (end.normal.y - start.normal.y),
                         start.normal.z + f * (end.normal.z - start.normal.z)};
        Normalised(&normal);
        made[j] = static_cast<int32_t>(vertices.size());
        // The height lies on the quad's own edge: from 10 to 14, a quarter of the way along gives
        // 11.
        vertices.push_back(Vertex{at.x, at.z, start.height + f * (end.height - start.height), normal, 1.0f});
      }
      triangles.insert(triangles.end(), {s, inner[0], made[0]});
      for (size_t j = 1; j < n; ++j)
        triangles.insert(triangles.end(), {made[j - 1], inner[j - 1], inner[j], made[j - 1], inner[j], made[j]});
      triangles.insert(triangles.end(), {made[n - 1], inner[n - 1], e});
      ++largeHoles_;
    }
  }

  present_ = 1;
  // A terrain one cell wide has no quads; it counts as present but leaves nothing to upload or
  // draw.
  if (vertices.empty()) return;
  // Indices run from 0 to 65535, so exactly 65536 vertices still fit. The check comes before the
  // arrays are filled, so a mesh that is too large leaves them empty.
  if (vertices.size() > 65536) {
    DebugWrite(kDebugWarning, "Low-detail terrain has more vertices than 16-bit indices reach: not drawn");
    present_ = 0;
    return;
  }
  vertices_.reserve(vertices.size() * 6);
  for (const Vertex& v : vertices) {
    TEVector3 normal = v.normal;
    // A vertex that got no usable normal ends with a zero vector instead of a division by zero.
    if (!Normalised(&normal)) normal = {0.0f, 0.0f, 0.0f};
    vertices_.insert(vertices_.end(), {static_cast<float>(v.x), v.height, static_cast<float>(v.z), normal.x,
                                       normal.y, normal.z});
  }

  // The triangles regrouped by the block their centroid lies in.
  blocks_.assign(static_cast<size_t>(blocksAcross_) * static_cast<size_t>(blocksDown_), TKZLowTerrainBlock{});
  indices_.reserve(triangles.size());
  for (int32_t bz = 0; bz < blocksDown_; ++bz)
    for (int32_t bx = 0; bx < blocksAcross_; ++bx) {
      TKZLowTerrainBlock& block = blocks_[static_cast<size_t>(bz * blocksAcross_ + bx)];
      const auto x0 = static_cast<float>(kBlockCells * bx), z0 = static_cast<float>(kBlockCells * bz);
      // The heights start upside down so that the first vertex sets both bounds.
      block.minimum = {x0, 1e8f, z0};
      block.maximum = {x0 + kBlockCells, -1e8f, z0 + kBlockCells};
      // A block's indices are appended in one run, so a first index and a count are enough to draw
      // it.
      block.firstIndex = static_cast<int32_t>(indices_.size());
      for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        float cx = 0.0f, cz = 0.0f;
        for (size_t c = 0; c < 3; ++c) {
          cx += static_cast<float>(vertices[static_cast<size_t>(triangles[t + c])].x);
          cz += static_cast<float>(vertices[static_cast<size_t>(triangles[t + c])].z);
        }
        cx *= 0.33333334f;
        cz *= 0.33333334f;
        // The lower bounds are included and the upper ones are not, so a centroid right on a
        // border belongs to the block beyond it and no triangle is drawn twice.
        if (!(x0 <= cx && cx < block.maximum.x && z0 <= cz && cz < block.maximum.z)) continue;
        for (size_t c = 0; c < 3; ++c) {
          const Vertex& v = vertices[static_cast<size_t>(triangles[t + c])];
          indices_.push_back(static_cast<uint16_t>(triangles[t + c]));
          block.minimum.y = std::min(block.minimum.y, v.height);
          block.maximum.y = std::max(block.maximum.y, v.height);
        }
        ++block.triangleCount;
      }
    }
  char line[256];
  std::snprintf(line, sizeof line,
                "Low-detail terrain generated.  Errorlevel: %f,  Quads: %i,  Vertices: %i,  Indices: %i,  Memory: %i "
                "bytes,  Small holes fixed: %i,  Large holes fixed: %i",
                static_cast<double>(errorLevel_), quads_, GetVertexCount(), static_cast<int32_t>(indices_.size()),
                static_cast<int32_t>(indices_.size()) * 2 + GetVertexCount() * 32, smallHoles_, largeHoles_);
  DebugWrite(kDebugInfo, line);
}

void RegisterLowTerrainClasses() { RegisterObjectClass<TKZLowTerrainBlockInfoR>(); }
