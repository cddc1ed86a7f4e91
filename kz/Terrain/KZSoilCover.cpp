#include "kz/Terrain/KZSoilCover.h"

#include <algorithm>

#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/KZTerrainSet.h"

float TKZSoilCoverManager::NextRandom() {
  randomState = (12345u - randomState * 1043968403u) & 0x7FFFFFFFu;
  return static_cast<float>(static_cast<double>(randomState) / 2147483648.0);
}

int32_t TKZSoilCoverManager::AddMesh(Mesh mesh) {
  meshes_.push_back(std::move(mesh));
  return static_cast<int32_t>(meshes_.size()) - 1;
}

TKZTerrainType* TKZSoilCoverManager::TypeOf(const TKZTerrainData& data, int32_t x, int32_t z) const {
  if (!set_ || x < 0 || z < 0 || x >= data.GetWidth() || z >= data.GetDepth() || !data.GetCells()) return nullptr;
  const uint32_t cell = data.GetCells()[static_cast<size_t>(z) * static_cast<size_t>(data.GetWidth()) +
                                        static_cast<size_t>(x)];
  if ((cell & TKZTerrainData::kCellFlat) == 0) return nullptr;
  return set_->GetTerrainType(static_cast<int32_t>((cell >> 16) & 0xFF));
}

int32_t TKZSoilCoverManager::CountAttempts(const TKZTerrainData& data, int32_t x, int32_t z,
                                           TKZTerrainType* types[9]) const {
  float sum = 0.0f;
  for (int32_t k = 0; k < 9; ++k) {
    types[k] = TypeOf(data, x - 1 + k % 3, z - 1 + k / 3);
    if (types[k]) sum += static_cast<float>(types[k]->soilCoverPerSquareMetre) * 0.11111111f;
  }
  return std::clamp(static_cast<int32_t>(sum), 0, 255);
}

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
        TKZTerrainType* type = types[std::min(static_cast<int32_t>(9.0f * NextRandom()), 8)];
        if (!type) continue;
        const int32_t roll = std::min(static_cast<int32_t>(100.0f * NextRandom()), 99);
        if (roll >= type->soilCoverProbability) continue;
        const TKZSoilCover* cover = PickSoilCover(type->soilCovers);
        if (!cover || cover->meshIndex < 0 || cover->meshIndex >= static_cast<int32_t>(meshes_.size())) continue;
        const Mesh& mesh = meshes_[static_cast<size_t>(cover->meshIndex)];
        if (block.vertices.size() + mesh.vertices.size() > static_cast<size_t>(kMaxBlockVertices)) continue;
        Place(block, *cover, mesh, x, z, data);
      }
    }
  block.inRange = 1;
  randomState = saved;
}

void TKZSoilCoverManager::Place(Block& block, const TKZSoilCover& cover, const Mesh& mesh, int32_t x, int32_t z,
                                const TKZTerrainData& data) {
  const auto base = static_cast<uint16_t>(block.vertices.size());
  for (const uint16_t index : mesh.indices)
    block.indices.push_back(index == 0xFFFF ? index : static_cast<uint16_t>(index + base));
  (void)NextRandom();  // which of the eight copies: all alike
  const float scale = cover.sizeMin + (cover.sizeMax - cover.sizeMin) * NextRandom();
  const float px = static_cast<float>(x) + NextRandom();
  const float pz = static_cast<float>(z) + NextRandom();
  const float py = data.SampleHeight(px, pz);
  const float r = NextRandom();
  const float colourFactor = (1.0f - r) + r * static_cast<float>(cover.colorVariation & 0xFF) / 255.0f;
  const auto fadeStart = static_cast<uint8_t>(static_cast<int32_t>(cover.fadeStart / 24.0f * viewDistance * 2.0f));
  const auto fadeLength = static_cast<uint8_t>(static_cast<int32_t>((cover.fadeEnd - cover.fadeStart) * 2.0f));
  for (const Vertex& v : mesh.vertices) {
    Vertex out{};
    out.x = px + scale * v.x;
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
