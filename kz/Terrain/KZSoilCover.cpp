/*
 * Plants small ground-cover meshes on the terrain in blocks of 8 by 8 cells and draws those around
 * the camera. Binding a terrain set converts its plant meshes. Update, under the terrain's read
 * access, finds the blocks within the view distance and builds the ones no pool entry holds, and
 * Render then draws the entries marked in range and visible. A block's plants come from a random
 * sequence seeded by its column and row, so a block that is dropped and built again gets the same
 * layout from the same data. The pool and the generator's state are shared by building and
 * drawing, so both put that state back when done.
 */
#include "kz/Terrain/KZSoilCover.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Terrain/KZTerrainShaders.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REDevice.h"
#include "render/Device/REStateRecord.h"
#include "render/Frame/RERenderer.h"
#include "render/Resources/REMeshResource.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"
#include "render/Scene/REWindField.h"

// A linear congruential step modulo 2^31 in wrapping unsigned arithmetic; subtracting the product
// equals state * 1103515245 + 12345. From state 0 it gives 12345 and returns about 0.0000057. The
// largest states round up to exactly 1.0 as a float, so callers that turn the result into an index
// must cap it.
float TKZSoilCoverManager::NextRandom() {
  randomState = (12345u - randomState * 1043968403u) & 0x7FFFFFFFu;
  return static_cast<float>(static_cast<double>(randomState) / 2147483648.0);
}

int32_t TKZSoilCoverManager::AddMesh(Mesh mesh) {
  meshes_.push_back(std::move(mesh));
  return static_cast<int32_t>(meshes_.size()) - 1;
}

// The type of a cell, or null when no set is bound, the position lies outside the data or the cell
// lacks the flat bit. Callers pass neighbours of border cells, so coordinates of -1 or the full
// width are normal input here. Bits 16 to 23 of the cell hold the type's index.
TKZTerrainType* TKZSoilCoverManager::TypeOf(const TKZTerrainData& data, int32_t x, int32_t z) const {
  if (!set_ || x < 0 || z < 0 || x >= data.GetWidth() || z >= data.GetDepth() || !data.GetCells()) return nullptr;
  const uint32_t cell = data.GetCells()[static_cast<size_t>(z) * static_cast<size_t>(data.GetWidth()) +
                                        static_cast<size_t>(x)];
  if ((cell & TKZTerrainData::kCellFlat) == 0) return nullptr;
  return set_->GetTerrainType(static_cast<int32_t>((cell >> 16) & 0xFF));
}

// Averages the plant density over the cell and its eight neighbours, so cover thins out across a
// border between types instead of stopping at it. Cells without a type add nothing but still count
// in the ninth. With four of the nine at 6 the sum is about 2.67, which gives 2 attempts. The
// types are left in `types`, nulls included, for BuildBlock to draw from.
int32_t TKZSoilCoverManager::CountAttempts(const TKZTerrainData& data, int32_t x, int32_t z,
                                           TKZTerrainType* types[9]) const {
  float sum = 0.0f;
  for (int32_t k = 0; k < 9; ++k) {
    types[k] = TypeOf(data, x - 1 + k % 3, z - 1 + k / 3);
    if (types[k]) sum += static_cast<float>(types[k]->soilCoverPerSquareMetre) * 0.11111111f;
  }
  return std::clamp(static_cast<int32_t>(sum), 0, 255);
}

// A weighted choice: the first cover whose running sum reaches a random share of the total. With
// weights 1 and 3, a draw of 0.2 makes the target 0.8 and takes the first, while 0.5 makes it 2
// and takes the second. An empty list returns before drawing a number, which matters to the
// sequence of the block being built.
TKZSoilCover* TKZSoilCoverManager::PickSoilCover(const TKZSoilCoverList& covers) {
  if (covers.GetCount() == 0) return nullptr;
  float sum = 0.0f;
  for (int32_t n = 0; n < covers.GetCount(); ++n)
    if (const TKZSoilCover* cover = covers.GetCover(n)) sum += cover->weight;
  const float target = sum * NextRandom();
  float running = 0.0f;
  for (int32_t n = 0; n < covers.GetCount(); ++n)
    if (TKZSoilCover* cover = covers.GetCover(n)) {
      running += cover->weight;
      if (running >= target) return cover;
    }
  return nullptr;
}

// Fills the block's vertices and indices in memory only; Upload moves them to the device. Block
// column 3, row 2 covers x 24 to 31 and z 16 to 23 and starts from seed 20003. Adding, removing or
// reordering a NextRandom call in here, in PickSoilCover or in Place moves the plants that follow
// in the block.
void TKZSoilCoverManager::BuildBlock(Block& block, int32_t column, int32_t row, const TKZTerrainData& data) {
  block.column = column;
  block.row = row;
  block.vertices.clear();
  block.indices.clear();
  const uint32_t saved = randomState;
  randomState = static_cast<uint32_t>(column + row * 10000) & 0x7FFFFFFFu;
  for (int32_t z = 8 * row; z < 8 * row + 8; ++z)
    for (int32_t x = 8 * column; x < 8 * column + 8; ++x) {
      TKZTerrainType* types[9];
      const int32_t attempts = CountAttempts(data, x, z, types);
      for (int32_t a = 0; a < attempts; ++a) {
        // The cap keeps a draw of 1.0 from reading types[9]. Picking a null neighbour uses up the
        // attempt, which thins the cover further beside bare cells.
        TKZTerrainType* type = types[std::min(static_cast<int32_t>(9.0f * NextRandom()), 8)];
        if (!type) continue;
        const int32_t roll = std::min(static_cast<int32_t>(100.0f * NextRandom()), 99);
        // The roll runs from 0 to 99, so a probability of 100 lets every roll through and 0 lets
        // none through.
        if (roll >= type->soilCoverProbability) continue;
        const TKZSoilCover* cover = PickSoilCover(type->soilCovers);
        if (!cover || cover->meshIndex < 0 || cover->meshIndex >= static_cast<int32_t>(meshes_.size())) continue;
        const Mesh& mesh = meshes_[static_cast<size_t>(cover->meshIndex)];
        // Skips just this plant when it would overfill the block; a smaller mesh picked by a later
        // attempt may still fit.
        if (block.vertices.size() + mesh.vertices.size() > static_cast<size_t>(kMaxBlockVertices)) continue;
        Place(block, *cover, mesh, x, z, data);
      }
    }
  block.inRange = 1;
  randomState = saved;
}

// Appends one copy of the mesh, its indices shifted by the vertices already in the block. The base
// must therefore be taken before any vertex is added. The index 0xFFFF is a marker and is copied
// unshifted.
void TKZSoilCoverManager::Place(Block& block, const TKZSoilCover& cover, const Mesh& mesh, int32_t x, int32_t z,
                                const TKZTerrainData& data) {
  const auto base = static_cast<uint16_t>(block.vertices.size());
  for (const uint16_t index : mesh.indices)
    block.indices.push_back(index == 0xFFFF ? index : static_cast<uint16_t>(index + base));
  (void)NextRandom();  // which of the eight copies: all alike
  // The draw above is unused but keeps its place in the sequence; without it the size, position
  // and colour of the plants would change.
  const float scale = cover.sizeMin + (cover.sizeMax - cover.sizeMin) * NextRandom();
  const float px = static_cast<float>(x) + NextRandom();
  const float pz = static_cast<float>(z) + NextRandom();
  const float py = data.SampleHeight(px, pz);
  const float r = NextRandom();
  // Lies between colorVariation / 255 and 1. With a variation of 51 and r at 0.5 the factor is
  // 0.6, so a mesh brightness of 201 becomes 120.
  const float colourFactor = (1.0f - r) + r * static_cast<float>(cover.colorVariation & 0xFF) / 255.0f;
  // Kept in half units and scaled by the view distance over 24: a start of 12 at a view distance
  // of 48 is stored as 48. The length below is doubled but not scaled. Both are baked into the
  // vertices when the block is built.
  const auto fadeStart = static_cast<uint8_t>(static_cast<int32_t>(cover.fadeStart / 24.0f * viewDistance * 2.0f));
  const auto fadeLength = static_cast<uint8_t>(static_cast<int32_t>((cover.fadeEnd - cover.fadeStart) * 2.0f));
  for (const Vertex& v : mesh.vertices) {
    Vertex out{};
    out.x = px + scale * v.x;
    // All vertices of a plant carry the ground height at its root; their own height above it goes
    // into `height`, apart from the position.
    out.y = py;
    out.z = pz + scale * v.z;
    out.fadeStart = fadeStart;
    out.shade = v.fadeLength;  // the source's byte 15
    out.colour = static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(v.shade) * colourFactor));
    out.fadeLength = fadeLength;
    std::copy(v.texture, v.texture + 4, out.texture);
    out.height = v.y * scale;
    block.vertices.push_back(out);
  }
}

// ---------------------------------------------------------------------------
// The pool, its update and its drawing

namespace {

// The block vertex's elements: position, the fade and shade bytes (a
// packed colour), the texture bytes, the height above the ground.
constexpr uint32_t kSoilElements[4][2] = {{0x2010000, 0}, {0xf060000, 12}, {0xf1b0000, 16}, {0x000a0000, 20}};

// Blocks in a square of twice the view distance: 50 gives 100 / 8 = 12 a side, so 144. This is at
// least as many as Update's window can hold for the same distance.
int32_t PoolCount(float viewDistance) {
  const int32_t side = static_cast<int32_t>(2.0f * viewDistance) / 8;
  return side * side;
}

}  // namespace

HRESULT TKZSoilCoverManager::CreateDeviceObjects(TREDevice* device) {
  TKZTerrainDeviceObjects::CreateDeviceObjects(device);
  if (!device) return 0;
  TREVertexDeclarationDesc layout;
  // The same element table describes the vertex buffers made in Upload. It must match the layout
  // of Vertex, since the vertices are copied there byte for byte.
  for (const auto& element : kSoilElements) layout.AddElement(element[0], static_cast<int32_t>(element[1]), 0);
  return device->CreateVertexDeclaration(declaration_, layout);
}

// A column of -1 marks an unused entry, and inRange at 0 lets Update hand it out again. The device
// buffers and their capacities stay, so the next block placed here can reuse them.
void TKZSoilCoverManager::FreeBlock(Block& block) {
  block.column = block.row = -1;
  block.inRange = block.visible = 0;
  block.vertices.clear();
  block.indices.clear();
}

void TKZSoilCoverManager::ReleaseDeviceObjects() {
  for (Block& block : pool_) {
    // The blocks must be emptied along with their buffers: Update takes an entry that still has
    // its column and row as built and would not upload it again.
    FreeBlock(block);
    block.vertexBuffer.ReleaseRef();
    block.indexBuffer.ReleaseRef();
    block.vertexCapacity = block.indexCapacity = 0;
  }
  declaration_.ReleaseRef();
  texture_.ReleaseRef();
  TKZTerrainDeviceObjects::ReleaseDeviceObjects();
}

// Only grows. Growing may move the entries, so no pointer or reference to a block may be kept
// across this call.
void TKZSoilCoverManager::EnsurePool(int32_t count) {
  if (static_cast<int32_t>(pool_.size()) < count) pool_.resize(static_cast<size_t>(count));
}

void TKZSoilCoverManager::SetTerrainSet(TKZTerrainSet* set) {
  if (!set) {
    Deactivate();
    return;
  }
  enabled = 1;
  windTime = 0.0f;
  EnsurePool(PoolCount(viewDistance));
  // Has to be set before PrepareMeshes, which reads the covers from it and returns at once while
  // it is null.
  set_ = set;
  PrepareMeshes();
}

void TKZSoilCoverManager::Deactivate() {
  for (Block& block : pool_) FreeBlock(block);
  meshes_.clear();
  enabled = 0;
  set_ = nullptr;
  texture_.ReleaseRef();
  candidateCount_ = 0;
}

// Turns a mesh resource into the plant vertex format. Without positions or vertex data the result
// is empty; missing texture coordinates count as 0 and a missing colour as full brightness. The
// elements are copied with memcpy because their offsets come from the resource's own format.
TKZSoilCoverManager::Mesh TKZSoilCoverManager::ConvertMesh(const TREMeshResource& mesh) {
  Mesh out;
  const TREVertexList& list = mesh.vertices;
  const TREVertexFormat& format = list.GetFormat();
  const int32_t at = format.OffsetOf(kElementPosition), uvAt = format.OffsetOf(kElementTexCoord);
  const int32_t colourAt = format.OffsetOf(kElementColor);
  if (at < 0 || !list.GetData()) return out;
  const uint8_t* vertex = list.GetData();
  for (int32_t n = 0; n < list.GetCount(); ++n, vertex += list.GetStride()) {
    Vertex v{};
    std::memcpy(&v.x, vertex + at, 3 * sizeof(float));
    float uv[2] = {0.0f, 0.0f};
    if (uvAt >= 0) std::memcpy(uv, vertex + uvAt, sizeof uv);
    uint8_t brightness = 255;
    // The colour is reduced to its strongest channel; the hue is dropped.
    if (colourAt >= 0) brightness = std::max({vertex[colourAt], vertex[colourAt + 1], vertex[colourAt + 2]});
    v.shade = brightness;  // byte 13: scaled by the plant's colour factor
    v.fadeLength = 255;    // byte 15: the shade the plant keeps
    // The texture bytes in packed-colour order: u the third, v the second.
    v.texture[2] = static_cast<uint8_t>(std::clamp(uv[0], 0.0f, 1.0f) * 255.0f);
    // Coordinates are clamped to 0..1 and cut to a byte, so 0.5 becomes 127 and a texture cannot
    // repeat across a plant.
    v.texture[1] = static_cast<uint8_t>(std::clamp(uv[1], 0.0f, 1.0f) * 255.0f);
    out.vertices.push_back(v);
  }
  const TREIndexList& indices = mesh.triangles;
  if (indices.GetFormat() == TREIndexList::kFormat16 && indices.GetData()) {
    out.indices.resize(static_cast<size_t>(indices.GetCount()));
    std::memcpy(out.indices.data(), indices.GetData(), out.indices.size() * sizeof(uint16_t));
  }
  return out;
}

// Gives covers that share a mesh resource one converted mesh. `sources` and `meshes_` start empty
// and grow together, so a resource's position in the first is its mesh index in the second.
void TKZSoilCoverManager::PrepareMeshes() {
  meshes_.clear();
  if (!set_) return;
  std::vector<const TEResource*> sources;
  for (int32_t t = 0; t < TKZTerrainSet::kDefaultTypeCount; ++t) {
    TKZTerrainType* type = set_->GetTerrainType(t);
    if (!type) continue;
    for (int32_t n = 0; n < type->soilCovers.GetCount(); ++n) {
      TKZSoilCover* cover = type->soilCovers.GetCover(n);
      TEResource* resource = cover ? cover->mesh.GetResource() : nullptr;
      if (!resource || !resource->IsKindOf(TREMeshResource::kClassId)) continue;
      const auto known = std::find(sources.begin(), sources.end(), resource);
      if (known != sources.end()) {
        cover->meshIndex = static_cast<int32_t>(known - sources.begin());
        continue;
      }
      cover->meshIndex = AddMesh(ConvertMesh(*static_cast<TREMeshResource*>(resource)));
      sources.push_back(resource);
    }
  }
}

HRESULT TKZSoilCoverManager::Upload(Block& block) {
  TREDevice* d = GetDevice();
  const auto vertices = static_cast<int32_t>(block.vertices.size());
  const auto indices = static_cast<int32_t>(block.indices.size());
  HRESULT result = 0;
  // Buffers are replaced only when absent or too small, and are made with at least the standard
  // block size so that later blocks seldom need new ones. The capacity is noted only after the
  // creation succeeded.
  if (vertices > block.vertexCapacity || !block.vertexBuffer.Get()) {
    TREVertexFormat format;
    for (const auto& element : kSoilElements) format.AddElement(element[0]);
    TREVertexBufferRequest request;
    request.format = &format;
    request.vertexCount = std::max(vertices, kBlockVertices);
    if ((result = d->CreateVertexBuffer(block.vertexBuffer, request)) < 0) return result;
    block.vertexCapacity = request.vertexCount;
  }
  if (indices > block.indexCapacity || !block.indexBuffer.Get()) {
    TREIndexBufferRequest request;
    request.count = std::max(indices, kBlockIndices);
    if ((result = d->CreateIndexBuffer(block.indexBuffer, request)) < 0) return result;
    block.indexCapacity = request.count;
  }
  auto* vertexBuffer = block.vertexBuffer.As<TREVertexBuffer>();
  auto* indexBuffer = block.indexBuffer.As<TREIndexBuffer>();
  // A block without plants is a success with nothing to copy; Render passes over it because it has
  // no indices.
  if (!vertexBuffer || !indexBuffer || vertices == 0) return 0;
  TREBufferLock lock;
  if ((result = vertexBuffer->Lock(&lock)) < 0) return result;
  std::memcpy(lock.data, block.vertices.data(), block.vertices.size() * sizeof(Vertex));
  vertexBuffer->Unlock(&lock);
  TREIndexBufferLock indexLock;
  if ((result = indexBuffer->Lock(&indexLock)) < 0) return result;
  std::memcpy(indexLock.data, block.indices.data(), block.indices.size() * sizeof(uint16_t));
  indexBuffer->Unlock();
  return 0;
}

void TKZSoilCoverManager::BuildCandidate(Block& block, const Candidate& candidate, const TKZTerrainData& data) {
  if (!HasDevice()) return;
  BuildBlock(block, candidate.column, candidate.row, data);
  block.height = candidate.height;
  block.visible = candidate.visible;
  ++builds;
  // Freeing the entry after a failed upload makes the block count as not held, so a later update
  // tries it again.
  if (Upload(block) < 0) FreeBlock(block);
}

void TKZSoilCoverManager::Update(TRECamera* camera) {
  if (!enabled || !active || !camera) return;
  // The texture is made outside the frame's drawing, where the device
  // takes new textures.
  if (!texture_.Get() && HasDevice()) LoadSetTexture(set_, TKZTerrainSet::kSoilCover, texture_);
  // Cleared before the terrain is requested: if access is refused, the count stays 0 and Render
  // draws nothing.
  candidateCount_ = 0;
  TEObject* object = nullptr;
  if (access) {
    // From here on the terrain is held for reading until the end of the method, since building
    // samples its cells and heights. A return added in between would have to end the access or the
    // lock first.
    if (access->BeginTerrainAccess(&object) < 0) return;
  } else if (terrain) {
    terrain->GetLock().BeginRead();
    object = terrain;
  } else {
    return;
  }
  auto* shared = static_cast<TKZTerrain*>(object);
  const TKZTerrainData* data = shared ? shared->GetData() : nullptr;
  if (data && data->GetCells() && data->GetWidth() > 0 && data->GetDepth() > 0) {
    const TEVector3 eye = camera->GetPosition();
    const float distance2 = viewDistance * viewDistance;
    for (Block& block : pool_) {
      if (block.column != -1) {
        const float dx = 8.0f * static_cast<float>(block.column) + 4.0f - eye.x;
        const float dy = block.height - eye.y;
        const float dz = 8.0f * static_cast<float>(block.row) + 4.0f - eye.z;
        // The distance is taken to the block's centre at the height noted when it was built.
        // Entries out of range become free for reuse but keep their contents until one is needed.
        block.inRange = dx * dx + dy * dy + dz * dz < distance2 ? 1 : 0;
      }
      // Cleared for all entries; the passes below set it again for held blocks that are in view.
      // Hidden ones are thus right even when the second pass does not run.
      block.visible = 0;
    }
    const int32_t reach = static_cast<int32_t>(viewDistance);
    const int32_t span = 2 * reach / 8;
    const int32_t cx = std::clamp(static_cast<int32_t>(eye.x), 0, data->GetWidth() - 1);
    const int32_t cz = std::clamp(static_cast<int32_t>(eye.z), 0, data->GetDepth() - 1);
    const int32_t c0 = std::max(0, cx / 8 - reach / 8), r0 = std::max(0, cz / 8 - reach / 8);
    // With a view distance of 50 and the eye at x 100, the columns start at 100 / 8 - 50 / 8 = 6
    // and end before 18. Near the low edge the window shifts instead of shrinking, and the
    // distance test drops what is too far. A last strip narrower than 8 cells gets no block.
    const int32_t c1 = std::min(c0 + span, data->GetWidth() / 8), r1 = std::min(r0 + span, data->GetDepth() / 8);
    std::vector<Candidate> candidates;
    candidates.reserve(static_cast<size_t>(span * span));
    for (int32_t r = r0; r < r1; ++r)
      for (int32_t c = c0; c < c1; ++c) {
        const float x = 8.0f * static_cast<float>(c) + 4.0f, z = 8.0f * static_cast<float>(r) + 4.0f;
        const float y = data->SampleHeight(x, z);
        const float dx = x - eye.x, dy = y - eye.y, dz = z - eye.z;
        if (!(dx * dx + dy * dy + dz * dz < distance2)) continue;
        float lowest = y, highest = y;
        shared->GetHeightRange(8 * c, 8 * c + 8, 8 * r, 8 * r + 8, &lowest, &highest);
        // An inverted range falls back to the height sampled at the centre, so the box stays
        // valid.
        if (lowest > highest) lowest = highest = y;
        const TEVector3 minimum{8.0f * static_cast<float>(c), lowest, 8.0f * static_cast<float>(r)};
        const TEVector3 maximum{minimum.x + 8.0f, highest + 0.5f, minimum.z + 8.0f};
        const uint8_t visible = ViewFrustumTestBox(camera->GetFrustum(), maximum, minimum) ? 1 : 0;
        candidates.push_back({c, r, y, visible});
      }
    candidateCount_ = static_cast<int32_t>(candidates.size());
    // The view distance may have grown since the pool was sized. This must come before the passes,
    // which hold references into the pool.
    EnsurePool(candidateCount_);
    const auto pass = [&](bool visible, bool once) {
      bool built = false;
      for (const Candidate& candidate : candidates) {
        if ((candidate.visible != 0) != visible) continue;
        Block* held = nullptr;
        for (Block& block : pool_)
          if (block.column == candidate.column && block.row == candidate.row) held = &block;
        if (held) {
          held->visible = candidate.visible;
          continue;
        }
        // Takes the first entry out of range; building sets inRange, so it is not taken twice in
        // one update. With none free the candidate waits for a later update.
        for (Block& block : pool_)
          if (!block.inRange) {
            BuildCandidate(block, candidate, *data);
            built = true;
            break;
          }
        if (built && once) break;
      }
      return built;
    };
    // Visible blocks are all built at once so that no gaps show. Only when none was needed is a
    // single hidden block prepared, which spreads that work over the updates.
    if (!pass(true, false)) pass(false, true);
  }
  if (access)
    access->EndTerrainAccess();
  else
    terrain->GetLock().EndRead();
}

// Writes one entry per slot of the wind cell around the point: position and current radius, or
// zeros for a slot without a source. Slots keep their places, so the returned count does not mean
// that the first entries are the filled ones.
int32_t TKZSoilCoverManager::CellPulses(const SceneWindField* field, const TEVector3& point,
                                        TEVector4 out[kWindCellEntries]) {
  WindGridCell cell;
  const WindCellRecord* record = field && field->GridCellFromPoint(point, &cell) == 0 ? field->CellRecordFor(cell.index)
                                                                                     : nullptr;
  int32_t count = 0;
  for (int32_t n = 0; n < kWindCellEntries; ++n) {
    const WindDisturbance* pulse = record ? &record->entries[n] : nullptr;
    if (!pulse || !pulse->source) {
      out[n] = {0.0f, 0.0f, 0.0f, 0.0f};
      continue;
    }
    out[n] = {pulse->position.x, pulse->position.y, pulse->position.z, pulse->currentRadius};
    ++count;
  }
  return count;
}

HRESULT TKZSoilCoverManager::Render(TRERenderer*, float option) {
  TREDevice* d = GetDevice();
  if (!(option > 0.0f) || !enabled || !active || candidateCount_ == 0 || !d) return 0;
  d->SetTexture(0, texture_.As<TRETexture>());
  for (int32_t stage = 1; stage <= 3; ++stage) d->SetTexture(stage, nullptr);
  d->SetVertexDeclaration(declaration_.As<TREVertexDeclaration>());
  d->SetBlendMode(kBlendOff);
  // Read before it is changed, so that the device's own value can be put back at the end.
  const float reference = d->alphaReference;
  d->SetAlphaTestEnable(1);
  d->SetAlphaReference(0.55f);
  d->SetCullMode(kCullNone);
  // Marked in the stencil as the soil is: the lighting pass leaves the
  // plants as drawn.
  d->SetStencilEnable(1);
  d->SetStencilFunction({kCompareAlways, 0, 255});
  d->SetStencilOperations({kStencilKeep, kStencilReplace, kStencilReplace});
  d->SelectPixelShader(g_terrainShaders.soilCoverPixel, 1);
  d->FlushVertexShaderConstants();
  d->FlushPixelShaderConstants();
  (void)NextRandom();
  // The loop below overwrites the state with corner seeds; it is restored afterwards so that
  // drawing more or fewer blocks does not affect the sequence.
  const uint32_t kept = randomState;
  // The scene's shading values: the published wind's direction and speed
  // (the environment's, steady; its gusts follow the simulation's clock),
  // and the plants' own wind time (frame times since the set came).
  const TREPublishedWind& wind = PublishedWind();
  const float time = windTime;
  HRESULT result = 0;
  // The scene's wind field holds, cell by cell, the pulses that passing
  // characters leave; the plants of a block whose cell has some bend away
  // from them.
  auto* windScene = scene && scene->IsKindOf(TREScene::kClassId) ? static_cast<TREScene*>(scene) : nullptr;
  const SceneWindField* field = windScene ? &windScene->windField : nullptr;
  for (Block& block : pool_) {
    // The first failure ends the drawing but not the method, so the states below are still
    // restored.
    if (result < 0) break;
    if (!block.inRange || !block.visible || block.indices.empty()) continue;
    TEVector4 pulses[kWindCellEntries] = {};
    const int32_t pulseCount =
        CellPulses(field, {8.0f * static_cast<float>(block.column) + 4.0f, block.height,
                           8.0f * static_cast<float>(block.row) + 4.0f}, pulses);
    d->SelectVertexShader(pulseCount > 0 ? g_terrainShaders.soilCoverPulse5Vertex : g_terrainShaders.soilCoverVertex, 1);
    // A wind value at each corner of the block, from the cyclic table by
    // the corner's seed.
    const int32_t c = block.column, r = block.row;
    const int32_t pairs[4][2] = {{c, r}, {c + 8, r}, {r + 8, c}, {c + 8, r + 8}};
    float values[4];
    for (int32_t k = 0; k < 4; ++k) {
      randomState = (12345u - static_cast<uint32_t>(pairs[k][0] * pairs[k][1]) * 1043968403u) & 0x7FFFFFFFu;
      // The low ten bits become a phase on the full circle, 2 pi / 1024 a step. A product of 0
      // gives the state 12345, whose low bits are 57, a phase of about 0.35. As the seed depends
      // only on the corner, the phase stays the same from frame to frame.
      values[k] = wind.speed * std::sin(time * 2.0f + static_cast<float>(randomState & 1023) * 0.0061359233f);
    }
    const TEVector4 constants[7] = {{wind.directionX, wind.directionZ, wind.speed * 0.015f, time},
                                    {values[0], values[1], values[2], values[3]},
                                    pulses[0], pulses[1], pulses[2], pulses[3], pulses[4]};
    // Seven vectors from register 90: the wind, the four corner values, then five pulses in 92 to
    // 96. The vertex shaders must read them from the same places.
    result = d->SetVertexShaderConstants(90, constants, 7);
    if (result >= 0) result = d->SetVertexBuffer(0, block.vertexBuffer.As<TREVertexBuffer>());
    if (result >= 0) result = d->SetIndexBuffer(block.indexBuffer.As<TREIndexBuffer>());
    if (result >= 0)
      result = d->DrawIndexedPrimitives(kPrimitiveTriangleList, 0, static_cast<int32_t>(block.vertices.size()), 0,
                                        static_cast<int32_t>(block.indices.size()) / 3);
    ++blockDraws;
  }
  randomState = kept;
  d->SetVertexBuffer(0, nullptr);
  d->SetIndexBuffer(nullptr);
  d->SetAlphaReference(reference);
  d->SetStencilOperations({kStencilKeep, kStencilKeep, kStencilKeep});
  d->SetStencilEnable(0);
  d->SetCullMode(kCullCounterClockwise);
  d->SetTexture(0, nullptr);
  return result < 0 ? result : 0;
}
