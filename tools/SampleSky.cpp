#include "tools/SampleSky.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kz/Terrain/KZTerrainSet.h"
#include "render/Resources/REMeshResource.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"

namespace sample {
namespace {

constexpr float kPi = 3.14159265f;
// Segments around the rings and the hemisphere (one more column closes the
// texture's seam).
constexpr int32_t kSegments = 32;
// The textures wrap: their first and last rows are sampled short of the
// edges so that neither bleeds into the other.
constexpr float kFirstRow = 0.02f, kLastRow = 0.98f;

struct SkyVertex {
  float x, y, z, u, v;
};

struct SkyMesh {
  std::vector<SkyVertex> vertices;
  std::vector<uint16_t> indices;
  // A grid of `columns` x `rows` vertices made of quads.
  void Grid(int32_t first, int32_t columns, int32_t rows) {
    for (int32_t r = 0; r + 1 < rows; ++r)
      for (int32_t c = 0; c + 1 < columns; ++c) {
        const auto at = [&](int32_t cc, int32_t rr) { return static_cast<uint16_t>(first + rr * columns + cc); };
        indices.insert(indices.end(), {at(c, r), at(c + 1, r), at(c, r + 1), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)});
      }
  }
};

// Position, colour (white; the far clouds' colours are written by the sky)
// and texture coordinates; faces not culled.
TERef NewMesh(const SkyMesh& made, std::vector<std::vector<uint16_t>>* indexStore) {
  TERef held;
  held.Adopt(new TREMeshResource);
  auto* mesh = held.As<TREMeshResource>();
  TREVertexFormat format;
  format.AddElement(kElementPosition);
  format.AddElement(kElementColor);
  format.AddElement(kElementTexCoord);
  mesh->vertices.SetFormat(format);
  const int32_t stride = format.GetVertexSize();
  const int32_t colourAt = format.OffsetOf(kElementColor), uvAt = format.OffsetOf(kElementTexCoord);
  uint8_t* vertex = mesh->vertices.AddVertices(static_cast<int32_t>(made.vertices.size()));
  if (!vertex || colourAt < 0 || uvAt < 0) return TERef();
  TEVector3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
  for (const SkyVertex& v : made.vertices) {
    const float position[3] = {v.x, v.y, v.z}, uv[2] = {v.u, v.v};
    const uint32_t white = 0xFFFFFFFF;
    std::memcpy(vertex, position, sizeof position);
    std::memcpy(vertex + colourAt, &white, sizeof white);
    std::memcpy(vertex + uvAt, uv, sizeof uv);
    vertex += stride;
    low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
    high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
  }
  indexStore->push_back(made.indices);
  std::vector<uint16_t>& kept = indexStore->back();
  mesh->triangles.SetExternalData(kept.data(), static_cast<int32_t>(kept.size()), TREIndexList::kFormat16);
  float box[15] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  box[9] = 0.5f * (high.x - low.x), box[10] = 0.5f * (high.y - low.y), box[11] = 0.5f * (high.z - low.z);
  box[12] = 0.5f * (high.x + low.x), box[13] = 0.5f * (high.y + low.y), box[14] = 0.5f * (high.z + low.z);
  std::memcpy(mesh->box, box, sizeof box);
  std::memcpy(mesh->boxA, box, sizeof box);
  mesh->cullFaces = 0;
  mesh->stripify = 0;
  return held;
}

// The far clouds: a unit sphere (below the horizon the horizon's colour),
// the texture twice around, its top row at the zenith.
SkyMesh Hemisphere() {
  SkyMesh mesh;
  constexpr int32_t kRings = 17;
  for (int32_t r = 0; r < kRings; ++r) {
    const float elevation = -kPi / 2.0f + kPi * static_cast<float>(r) / (kRings - 1);
    for (int32_t c = 0; c <= kSegments; ++c) {
      const float a = 2.0f * kPi * static_cast<float>(c) / kSegments;
      mesh.vertices.push_back({std::cos(elevation) * std::cos(a), std::sin(elevation), std::cos(elevation) * std::sin(a),
                               2.0f * static_cast<float>(c) / kSegments,
                               kFirstRow + (kLastRow - kFirstRow) *
                                               (1.0f - std::clamp(elevation / (kPi / 2.0f), 0.0f, 1.0f))});
    }
  }
  mesh.Grid(0, kSegments + 1, kRings);
  return mesh;
}

// A landscape ring of the radius from `low` to `high`, the texture `repeat`
// times around, its top row at the top; a skirt of its bottom row reaches
// on down so that no gap shows under it.
SkyMesh Ring(float radius, float low, float high, float repeat) {
  SkyMesh mesh;
  const float heights[3] = {high, low, -0.5f};
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c <= kSegments; ++c) {
      const float a = 2.0f * kPi * static_cast<float>(c) / kSegments;
      mesh.vertices.push_back({radius * std::cos(a), heights[r], radius * std::sin(a),
                               repeat * static_cast<float>(c) / kSegments, r == 0 ? kFirstRow : kLastRow});
    }
  mesh.Grid(0, kSegments + 1, 3);
  return mesh;
}

// The near clouds: a grid over the eye, bending down towards its rim.
SkyMesh CloudLayer() {
  SkyMesh mesh;
  constexpr int32_t kCells = 8;
  for (int32_t r = 0; r <= kCells; ++r)
    for (int32_t c = 0; c <= kCells; ++c) {
      const float x = -1.0f + 2.0f * static_cast<float>(c) / kCells, z = -1.0f + 2.0f * static_cast<float>(r) / kCells;
      mesh.vertices.push_back({x, 0.3f - 0.12f * (x * x + z * z), z, 1.5f * (x + 1.0f), 1.5f * (z + 1.0f)});
    }
  mesh.Grid(0, kCells + 1, kCells + 1);
  return mesh;
}

// An upright quad along +x at `distance`: `half` wide across z, from `low`
// to `high`, the texture's top row at the top.
SkyMesh Upright(float distance, float half, float low, float high) {
  SkyMesh mesh;
  mesh.vertices = {{distance, high, -half, 0, kFirstRow}, {distance, high, half, 1, kFirstRow},
                   {distance, low, -half, 0, kLastRow}, {distance, low, half, 1, kLastRow}};
  mesh.indices = {0, 1, 2, 1, 3, 2};
  return mesh;
}

uint8_t Mix(uint8_t a, uint8_t b, double t) {
  return static_cast<uint8_t>(std::clamp(a + (b - a) * t, 0.0, 255.0));
}

double Smooth(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// Blue from the zenith (top row) to a pale horizon, with soft clouds.
Picture HemisphereTexture() {
  constexpr int32_t kSize = 128;
  Picture noise = PerlinNoise(kSize), out(kSize, kSize);
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const double down = static_cast<double>(y) / (kSize - 1);
      const double cloud = 0.7 * Smooth(0.5, 0.8, noise.At(x, y)[0] / 255.0) * (1.0 - down * 0.6);
      const uint8_t r = Mix(62, 176, down), g = Mix(104, 204, down), b = Mix(184, 228, down);
      out.Set(x, y, Mix(r, 244, cloud), Mix(g, 246, cloud), Mix(b, 250, cloud), 255);
    }
  return out;
}

// A ridge across the picture (tiling in x) from the noise's middle row: the
// colour below it, clear above.
Picture RidgeTexture(int32_t width, int32_t height, double top, double depth, const uint8_t colour[3]) {
  Picture noise = PerlinNoise(width), out(width, height);
  for (int32_t x = 0; x < width; ++x) {
    const double ridge = height * (top + depth * noise.At(x, width / 2)[0] / 255.0);
    for (int32_t y = 0; y < height; ++y) {
      const double shade = 0.8 + 0.2 * noise.At(x, (y * 3) % width)[0] / 255.0;
      const bool solid = y >= ridge;
      out.Set(x, y, static_cast<uint8_t>(colour[0] * shade), static_cast<uint8_t>(colour[1] * shade),
              static_cast<uint8_t>(colour[2] * shade), solid ? 255 : 0);
    }
  }
  return out;
}

Picture CloudsTexture() {
  constexpr int32_t kSize = 128;
  Picture noise = PerlinNoise(kSize), out(kSize, kSize);
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const double cover = Smooth(0.55, 0.85, noise.At(x, y)[0] / 255.0);
      out.Set(x, y, 236, 238, 242, static_cast<uint8_t>(200.0 * cover));
    }
  return out;
}

// A tower with a crenellated top.
Picture LandmarkTexture() {
  constexpr int32_t kWidth = 32, kHeight = 64;
  Picture out(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool shaft = x >= 11 && x < 21 && y >= 10;
      const bool crown = x >= 8 && x < 24 && y >= 4 && y < 12 && (y >= 7 || (x - 8) % 4 < 2);
      const bool solid = shaft || crown;
      out.Set(x, y, 74, 68, 64, solid ? 255 : 0);
    }
  return out;
}

constexpr uint8_t kFarHills[3] = {112, 128, 156}, kNearHills[3] = {58, 84, 50};

}  // namespace

std::vector<SkyResource> NewSky(std::vector<std::vector<uint16_t>>* indexStore) {
  return {
      {"SkyHemisphere", NewTexture(HemisphereTexture())},
      {"SkyHorizon", NewTexture(RidgeTexture(256, 64, 0.15, 0.5, kFarHills))},
      {"SkyClouds", NewTexture(CloudsTexture())},
      {"SkyLandscape", NewTexture(RidgeTexture(256, 64, 0.35, 0.45, kNearHills))},
      {"SkyLandmark", NewTexture(LandmarkTexture())},
      {"SkyHemisphereMesh", NewMesh(Hemisphere(), indexStore)},
      {"SkyHorizonMesh", NewMesh(Ring(1.0f, -0.05f, 0.24f, 3.0f), indexStore)},
      {"SkyCloudsMesh", NewMesh(CloudLayer(), indexStore)},
      {"SkyLandscapeMesh", NewMesh(Ring(0.9f, -0.05f, 0.16f, 4.0f), indexStore)},
      {"SkyLandmarkMesh", NewMesh(Upright(0.8f, 0.04f, 0.0f, 0.2f), indexStore)},
      {"LightningPlane", NewMesh(Upright(1.0f, 0.5f, 0.0f, 1.0f), indexStore)},
  };
}

void LinkSky(TKZTerrainSet* set, const std::string& library) {
  const struct {
    TKZTerrainSet::Texture texture;
    TKZTerrainSet::Mesh mesh;
    const char* name;
  } layers[] = {
      {TKZTerrainSet::kFarClouds, TKZTerrainSet::kFarCloudsMesh, "SkyHemisphere"},
      {TKZTerrainSet::kFarLandscape, TKZTerrainSet::kFarLandscapeMesh, "SkyHorizon"},
      {TKZTerrainSet::kNearClouds, TKZTerrainSet::kNearCloudsMesh, "SkyClouds"},
      {TKZTerrainSet::kNearLandscape, TKZTerrainSet::kNearLandscapeMesh, "SkyLandscape"},
      {TKZTerrainSet::kLandmark, TKZTerrainSet::kLandmarkMesh, "SkyLandmark"},
  };
  for (const auto& layer : layers) {
    set->textures[layer.texture].SetTargetByName(("[" + library + "]" + layer.name).c_str());
    set->meshes[layer.mesh].SetTargetByName(("[" + library + "]" + layer.name + "Mesh").c_str());
  }
}

}  // namespace sample
